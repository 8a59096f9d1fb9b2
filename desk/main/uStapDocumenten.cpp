/*
 * Turns dataset text into an XML tree and hands it to a text production object, either as print
 * data or as one document per record. The production object and the PDF conversion come from two
 * replaceable slots; while a slot is empty, a log line takes its place. For documents, one tree is
 * built per call, its child elements are walked in order, and each is prepared, linked, generated
 * and unlinked. The tree lives no longer than the call that built it, so the production object
 * must not use its nodes afterwards.
 */
#include "desk/main/uStapDocumenten.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/varmodelxml/uVarModelXml.h"

namespace {

// Logs what it would produce, until the program installs the form.
class TStandInTekstProductie : public TStapTekstProductie {
public:
    void ClearMultipleDoc() override {}
    void ClearXMLInfo() override {}
    void AddDocMultiple(const QString&) override {}
    void AddXMLInfo(xmlNodePtr, const QString&) override {}
    void SetLinkDoc(xmlNodePtr) override {}
    // Kept because the log line of GenerateDocument shows the process and subject of the last
    // context set.
    void SetContext(const TStapDocumentContext& Context) override { FContext = Context; }
    void GenerateDocument(const QString& Document) override
    {
        Log().AddLog(ltDebug, Format(QStringLiteral("Documentproductie(%s, %d, %d) (niet gekoppeld)"),
                                     Document, FContext.ProcesID, FContext.SubjectID));
    }

private:
    TStapDocumentContext FContext;
};

TStapTekstProductieMaker& MakerSlot()
{
    // A static inside the function is built at its first use, so a maker can be installed before
    // main starts, whatever the order in which source files initialise.
    static TStapTekstProductieMaker maker;
    return maker;
}

TStapPdfConversie& ConversieSlot()
{
    static TStapPdfConversie conversie;
    return conversie;
}

// The dataset text as the element export with one child per row; null when it holds no model.
TXmlDocPtr ExportXml(const QString& Text, QString* FirstGraph)
{
    std::unique_ptr<TVarModel> model = StringToVarModel(Text);
    if (!model)
        return nullptr;
    TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "export", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    CopyVarModelToXML(*model, root);
    // The name of the first graph is wanted only for print data; a model without graphs gives an
    // empty name, which AddPrintData takes as nothing to add.
    if (FirstGraph)
        *FirstGraph = model->GraphCount() > 0 ? model->GraphRef(0).Name : QString();
    return doc;
}

void ProduceDocument(TStapTekstProductie& Productie, xmlNodePtr Record, const TStapDocumentContext& Context,
                     bool DebugMode, const std::function<void()>& Commit)
{
    QString name = GetXMLChildText(Record, "documentname");
    if (name.isEmpty())
        return;
    try {
        // Productie is reused for all records, so the multi-documents of the previous record are
        // cleared before this one adds its own.
        Productie.ClearMultipleDoc();
        Productie.SetContext(Context);
        // With a documentname "brief:bijlage.rtf" the colon is at 5: the whole text is registered
        // as a multi-document and name is cut to "brief", which is what GenerateDocument receives.
        if (const qsizetype colon = name.indexOf(u':'); colon >= 0) {
            Productie.AddDocMultiple(name);
            name.truncate(colon);
        }
        if (const QString multi = GetXMLChildText(Record, "multidocname"); !multi.isEmpty())
            Productie.AddDocMultiple(multi);
        Productie.SetLinkDoc(Record);
        Commit();
        try {
            Productie.GenerateDocument(name);
        } catch (...) {
            // The link is cleared on the failure path too, since Record is a node of a tree that
            // is freed after the loop. The rethrow leaves the reporting to the outer handler.
            Productie.SetLinkDoc(nullptr);
            Commit();
            throw;
        }
        Productie.SetLinkDoc(nullptr);
        Commit();
    } catch (const std::exception& e) {
        const QString text =
            QStringLiteral("Foutmelding bij documentproductie: ") + ExceptionChainText(e, false);
        Log().AddLog(ltError, text);
        if (!DebugMode)
            UserInteraction().ShowError(text);
        UserInteraction().ShowError(QStringLiteral(
            "Helaas kon het document niet gemaakt worden, het programma gaat desondanks door"));
    }
}

} // namespace

void SetStapTekstProductieMaker(TStapTekstProductieMaker Maker)
{
    MakerSlot() = std::move(Maker);
}

std::unique_ptr<TStapTekstProductie> MaakStapTekstProductie(TmodData& Data)
{
    if (MakerSlot())
        if (std::unique_ptr<TStapTekstProductie> made = MakerSlot()(Data))
            return made;
    return std::make_unique<TStandInTekstProductie>();
}

void SetStapPdfConversie(TStapPdfConversie Conversie)
{
    ConversieSlot() = std::move(Conversie);
}

void ConvertStapDocumentsToPdf(TmodData& Data, int SubjectID, int ProdukttypeNr, QWidget* Parent)
{
    if (ConversieSlot()) {
        ConversieSlot()(Data, SubjectID, ProdukttypeNr, Parent);
        return;
    }
    Log().AddLog(ltDebug, Format(QStringLiteral("ConvertRtfToPdf(%d, %d) (niet gekoppeld)"), SubjectID,
                                 ProdukttypeNr));
}

void AddPrintData(TStapTekstProductie& Productie, const QString& Text)
{
    QString graph;
    TXmlDocPtr doc = ExportXml(Text, &graph);
    if (doc && !graph.isEmpty())
        Productie.AddXMLInfo(xmlDocGetRootElement(doc.get()), graph);
}

void ProduceDocuments(TStapTekstProductie& Productie, const QString& Text,
                      const TStapDocumentContext& Context, bool DebugMode,
                      const std::function<void()>& Commit)
{
    TXmlDocPtr doc = ExportXml(Text, nullptr);
    if (!doc)
        return;
    // Only the direct children of the root are records; text nodes between them are skipped. doc
    // must stay in scope for the whole loop, as it owns each record.
    for (xmlNodePtr record = xmlDocGetRootElement(doc.get())->children; record; record = record->next) {
        if (record->type != XML_ELEMENT_NODE)
            continue;
        // One record's failure does not stop the next.
        try {
            // ProduceDocument reports most failures itself. This handler takes what escapes it,
            // such as an error while reading the name or while showing the message, and only logs
            // it.
            ProduceDocument(Productie, record, Context, DebugMode, Commit);
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QStringLiteral("Foutmelding bij documentproductie: ") +
                                      ExceptionChainText(e, false));
        }
    }
}
