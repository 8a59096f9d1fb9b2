/*
 * Fills a source document with data and writes the result to a target file, while a dialog shows
 * the progress. RunWordFill drives the run: StartWordDocument opens the source and saves a first
 * target, Filling edits the open document in memory, and SaveAndCloseDocument saves again, prints
 * on request and opens the result. The steps share WordBronDocument, which exists only between a
 * successful start and the close. The XML tree that feeds the loops has to be supplied through
 * SetXMLInfo or AddXMLInfo before the run. Text and docx are handled directly; other formats take
 * a detour through LibreOffice.
 */
#include "desk/documents/screens/uPapaTekstProd.h"

#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/Win1252.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "desk/documents/uPrintJob.h"
#include "desk/documents/uTekstTranslator.h"
#include "desk/documents/uWordFill.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "domain/dmProcesControl.h"
#include "platform/uDesktopOpener.h"
#include "platform/uLibreOffice.h"
#include "ui_uPapaTekstProd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <libxml/tree.h>

namespace {

// Loops end long before this; a document that keeps giving loops is broken.
const int MaxLoops = 10000;

// Only the part after the last dot counts, in lower case, so "Brief.v2.DOCX" gives "docx" and the
// callers can compare with lower-case literals.
QString Suffix(const QString& Path)
{
    return QFileInfo(Path).suffix().toLower();
}

// A new document whose root is prints with an empty bedrijf and, when named, the graph.
TXmlDocPtr NewPrints(const QString& GraphName)
{
    TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr prints = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "prints", nullptr);
    xmlDocSetRootElement(doc.get(), prints);
    xmlNewChild(prints, nullptr, BAD_CAST "bedrijf", nullptr);
    if (!GraphName.isEmpty())
        xmlNewChild(prints, nullptr, BAD_CAST GraphName.toUtf8().constData(), nullptr);
    return doc;
}

} // namespace

// FDocMultiple is created here and lives as long as the dialog, so the other methods use it
// without a null check.
TfrmPapaTekstProd::TfrmPapaTekstProd(TmodDataParent& Data, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmPapaTekstProd>()), FData(Data),
      FDocMultiple(std::make_unique<TStringList>())
{
    ui->setupUi(this);
}

// Defined here because destroying the ui pointer needs the complete class from the generated ui
// header.
TfrmPapaTekstProd::~TfrmPapaTekstProd() = default;

// Null until a document has been set or added. The node belongs to FXMLDoc, so callers must not
// free it or keep it across SetXMLInfo, which destroys the previous tree.
xmlNodePtr TfrmPapaTekstProd::XMLInfo() const
{
    return FXMLDoc ? xmlDocGetRootElement(FXMLDoc.get()) : nullptr;
}

void TfrmPapaTekstProd::SetXMLInfo(TXmlDocPtr Value)
{
    FXMLDoc = std::move(Value);
}

// Merges the children of ANode into the print data; ANode itself and its attributes are not taken
// over. With a GraphName they go under the element of that name, otherwise directly under the
// root. A null ANode still creates the document when there is none yet, but leaves an existing one
// unchanged.
void TfrmPapaTekstProd::AddXMLInfo(xmlNodePtr ANode, const QString& GraphName)
{
    // The graph name becomes an element name, so it must be one.
    if (!GraphName.isEmpty() && xmlValidateNCName(BAD_CAST GraphName.toUtf8().constData(), 0) != 0)
        throw Exception(Format("De naam '%s' kan geen element van de printgegevens zijn", GraphName));
    if (!FXMLDoc)
        FXMLDoc = NewPrints(GraphName);
    xmlNodePtr prints = XMLInfo();
    if (!ANode)
        return;
    xmlNodePtr target = prints;
    if (!GraphName.isEmpty()) {
        // Reusing an existing element lets repeated calls with one name collect their children
        // under a single graph element.
        target = FindXMLChild(prints, GraphName);
        if (!target)
            target = xmlNewChild(prints, nullptr, BAD_CAST GraphName.toUtf8().constData(), nullptr);
    }
    // Deep copies, made for FXMLDoc, leave the caller's tree intact and owned by the caller.
    for (xmlNodePtr c = ANode->children; c; c = c->next)
        xmlAddChild(target, xmlDocCopyNode(c, FXMLDoc.get(), 1));
}

// Splits at the first colon: "brief:map/brief_2.docx" stores "map/brief_2.docx" under "brief".
// Text without a colon is ignored.
void TfrmPapaTekstProd::AddDocMultiple(const QString& CombinedFileName)
{
    const int colon = int(CombinedFileName.indexOf(u':'));
    if (colon < 0)
        return;
    FDocMultiple->SetValues(CombinedFileName.left(colon), CombinedFileName.mid(colon + 1));
}

// Returns the stored value without its last suffix, so "map/brief_2.docx" comes back as
// "map/brief_2". The extra 1 removes the dot.
QString TfrmPapaTekstProd::HasDocMultiple(const QString& FileName) const
{
    const QString value = FDocMultiple->Values(FileName);
    const QFileInfo fi(value);
    if (fi.suffix().isEmpty())
        return value;
    return value.left(value.size() - fi.suffix().size() - 1);
}

// True when the docupdate folder beside the program holds an xml file, hidden ones included. A
// missing folder gives an empty list and so false.
bool TfrmPapaTekstProd::HasDocUpdate()
{
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/docupdate"));
    return !dir.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden).isEmpty();
}

// Created on first use, so the ms_word setting is read only once per instance. An object handed in
// through SetLibreOffice takes precedence; handing in null makes the next call build a new one.
TLibreOffice& TfrmPapaTekstProd::LibreOffice()
{
    if (!WordApplication)
        WordApplication = std::make_unique<TLibreOffice>(Setting(QStringLiteral("ms_word")));
    return *WordApplication;
}

void TfrmPapaTekstProd::SetLibreOffice(std::unique_ptr<TLibreOffice> Value)
{
    WordApplication = std::move(Value);
}

QString TfrmPapaTekstProd::Setting(const QString& Name) const
{
    return FData.Ini().InstellingByName(FData.Db(), Name, FHuidigGebied);
}

void TfrmPapaTekstProd::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    ui->gbxStatus->setGeometry(10, 10, width() - 20, height() - 20);
}

// Repaints at once, because a run keeps the thread busy and the new text would otherwise wait for
// the event loop.
void TfrmPapaTekstProd::Status(const QString& Text)
{
    ui->txtStatus->setText(Text);
    repaint();
}

// QProgressBar ignores a value above its maximum, so a full bar is stretched first: at 100 of 100
// the maximum becomes 101 and then the value 101.
void TfrmPapaTekstProd::Step()
{
    if (ui->ProgressBar->value() >= ui->ProgressBar->maximum())
        ui->ProgressBar->setMaximum(ui->ProgressBar->value() + 1);
    ui->ProgressBar->setValue(ui->ProgressBar->value() + 1);
}

// The request borrows FDocMultiple and the XML root without handing over ownership. The signal
// list stays empty unless FData is really a TmodData.
QString TfrmPapaTekstProd::WritePrintJob(const QString& Document, int UserNumber)
{
    TPrintJobRequest request;
    request.DoelDirectory = FDoelDirectory;
    request.SubjectID = FSubjectID;
    request.BedrijfID = FBedrijfID;
    request.SubPersoonID = FSubPersoonID;
    request.ProcesID = FProcesID;
    request.StartedMRUFilename = FStartedMRUFilename;
    request.DocMultiple = FDocMultiple.get();
    request.XMLInfo = XMLInfo();
    request.LinkDoc = FLinkDoc;
    QStringList signalList;
    if (auto* data = dynamic_cast<TmodData*>(&FData)) {
        const TStringList& list = data->ProcesControl().InteralSignals();
        for (int i = 0; i < list.Count(); ++i)
            signalList << list[i];
    }
    return ::WritePrintJob(FData.Db(), request, Document, UserNumber, signalList);
}

// An empty path keeps the one from an earlier call. Returns true or throws; a failed start is
// reported with the stored error as its inner exception.
bool TfrmPapaTekstProd::RunWordFill(const QString& SourcePath, const QString& TargetPath)
{
    if (!SourcePath.isEmpty())
        FBronDocument = SourcePath;
    if (!TargetPath.isEmpty())
        FDoelDocument = TargetPath;
    ui->txtBronDocument->setText(QFileInfo(FBronDocument).fileName());
    ui->txtDoelDocument->setText(QFileInfo(FDoelDocument).fileName());
    Status(QStringLiteral("Start"));
    ui->ProgressBar->setValue(0);
    ui->pgbWord->setValue(0);
    show();
    FStartError.reset();
    if (!StartWordDocument()) {
        // The reason travels along as the inner exception.
        if (FStartError)
            throw Exception(QStringLiteral("StartWordDocument doet het niet"), *FStartError);
        throw Exception(QStringLiteral("StartWordDocument doet het niet"));
    }
    try {
        Filling();
    } catch (...) {
        // Whatever was filled before the failure is still saved and the document closed, after
        // which the original exception goes on to the caller.
        SaveAndCloseDocument();
        throw;
    }
    SaveAndCloseDocument();
    return true;
}

// The order matters: invalid pieces go first, so no work is spent on them, and parts are inserted
// before the loops and tags, so that their contents are handled too.
void TfrmPapaTekstProd::Filling()
{
    Status(QStringLiteral("Vervangen van teksten"));
    Step();
    DeleteInvalidPiece();
    Status(QStringLiteral("Vervangen footer en header"));
    InsertDocumentParts();
    Status(QStringLiteral("Zoeken loops"));
    Step();
    int loops = 0;
    // Each true from DoLoop counts as one loop; the 10000th is still accepted and the 10001st
    // throws.
    while (WordBronDocument->DoLoop(XMLInfo()))
        if (++loops > MaxLoops)
            throw EWordFillError(Format("Meer dan %d loops in %s", MaxLoops, FBronDocument));
    auto translate = [this](const QString& Tag) {
        QString value;
        TranslateTag(FData, FSubPersoonID, FBedrijfID, FSubjectID, value, false, nullptr, Tag, FHuidigGebied,
                     FProcesID);
        return value;
    };
    // The first replacement pass runs without status messages; the counting callback is installed
    // only for the second.
    WordBronDocument->SetStatus(nullptr);
    WordBronDocument->ReplaceTags(translate, true);
    int done = 0;
    ui->pgbWord->setMaximum(1);
    WordBronDocument->SetStatus([&](const QString& Text) {
        ++done;
        // The total is unknown during the pass, so the maximum grows along with the count.
        if (done > ui->pgbWord->maximum())
            ui->pgbWord->setMaximum(done);
        ui->pgbWord->setValue(done);
        Status(Text);
    });
    const int count = WordBronDocument->ReplaceTags(translate, false);
    // The counting callback refers to the local variable done, so it has to be replaced before
    // this method returns.
    WordBronDocument->SetStatus([this](const QString& Text) { Status(Text); });
    Step();
    // At least 1, because a maximum of 0 would turn the bar into a busy indicator.
    ui->pgbWord->setMaximum(std::max(count, 1));
    ui->pgbWord->setValue(ui->pgbWord->maximum());
}

// Returns false with the reason in FStartError instead of throwing an Exception. The new document
// stays local until it has been opened, and only then replaces WordBronDocument.
bool TfrmPapaTekstProd::StartWordDocument()
{
    Status(QStringLiteral("Document openen"));
    Step();
    auto doc = std::make_unique<TWordFillDocument>();
    doc->SetClassName(QString::fromLatin1(metaObject()->className()));
    doc->SetStatus([this](const QString& Text) { Status(Text); });
    doc->SetConvert([this](const QString& Path) {
        // Converted into a folder of the run; the filler reads the result at once.
        FWork = std::make_unique<QTemporaryDir>();
        return LibreOffice().Convert(Path, QStringLiteral("docx"), FWork->path());
    });
    Step();
    Status(QStringLiteral("Openen bronbestand (") + FBronDocument + QStringLiteral(")"));
    QDir().mkpath(QFileInfo(FDoelDocument).absolutePath());
    try {
        const QString suffix = Suffix(FBronDocument);
        if (suffix == QLatin1String("txt")) {
            QFile file(FBronDocument);
            if (!file.open(QIODevice::ReadOnly))
                throw EWordFillError(Format("Kan %s niet openen", FBronDocument));
            const QByteArray bytes = file.readAll();
            QStringDecoder utf8(QStringDecoder::Utf8);
            QString text = utf8.decode(bytes);
            // Bytes that are not valid UTF-8, such as E9 followed by a space, are read as
            // Windows-1252 instead. SaveTarget uses the flag to write text in the same encoding;
            // plain ASCII counts as UTF-8.
            FTextUtf8 = !utf8.hasError();
            if (!FTextUtf8)
                text = Win1252Decode(bytes);
            doc->OpenText(text);
        } else if (suffix == QLatin1String("docx") || suffix == QLatin1String("dotx")) {
            doc->Open(FBronDocument);
        } else {
            // The temporary folder disappears at the end of this branch, so the converted copy is
            // available only while Open runs.
            QTemporaryDir work;
            const QString docx = work.path() + QStringLiteral("/bron.docx");
            LibreOffice().ConvertTo(FBronDocument, docx);
            doc->Open(docx);
        }
    } catch (const Exception& e) {
        Log().AddLog(ltError, QStringLiteral("StartWordDocument: ") + e.Message());
        FStartError = std::make_unique<Exception>(e);
        return false;
    }
    WordBronDocument = std::move(doc);
    Step();
    Status(QStringLiteral("Opslaan doelbestand (") + FDoelDocument + QStringLiteral(")"));
    try {
        Log().AddLog(ltDebug, QStringLiteral("Saving file"));
        QString override = Setting(QStringLiteral("overschrijf_usedot"));
        // The setting is a yes/no setting in this schema: only a file name overrides.
        if (override == QLatin1String("ja") || override == QLatin1String("nee"))
            override.clear();
        WordBronDocument->ApplyUseDot(FBronDirectory, override);
        Log().AddLog(ltDebug, QStringLiteral("saving oledocument"));
        // Saving before the filling makes an unwritable target stop the run here, with the reason
        // kept for RunWordFill.
        SaveTarget();
        Log().AddLog(ltDebug, QStringLiteral("oledocument saved"));
    } catch (const Exception& e) {
        Log().AddLog(ltError, QStringLiteral("StartWordDocument: ") + e.Message());
        FStartError = std::make_unique<Exception>(e);
        WordBronDocument.reset();
        return false;
    }
    Step();
    return true;
}

// The target's suffix picks the format, independently of the source's. Called twice per run: at
// the start and at the close.
void TfrmPapaTekstProd::SaveTarget()
{
    const QString suffix = Suffix(FDoelDocument);
    if (suffix == QLatin1String("txt")) {
        const QString text = WordBronDocument->PlainText().replace(u'\n', QLatin1String("\r\n"));
        // QSaveFile replaces the target only on commit, so a failed write leaves an existing file
        // as it was.
        QSaveFile out(FDoelDocument);
        const QByteArray bytes = FTextUtf8 ? text.toUtf8() : Win1252Encode(text);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw EWordFillError(Format("Kan %s niet schrijven", FDoelDocument));
    } else if (suffix == QLatin1String("docx")) {
        WordBronDocument->Save(FDoelDocument);
    } else {
        // Back into the template's format through LibreOffice.
        QTemporaryDir work;
        const QString docx = work.path() + QStringLiteral("/doel.docx");
        WordBronDocument->Save(docx);
        LibreOffice().ConvertTo(docx, FDoelDocument);
    }
}

void TfrmPapaTekstProd::DeleteInvalidPiece()
{
    WordBronDocument->DeleteInvalidPiece([this](const QString& Name) { return IsValid(Name); });
}

// Only the exact value "ja" selects .docx; an empty or other value means .doc.
void TfrmPapaTekstProd::InsertDocumentParts()
{
    const QString extension = Setting(QStringLiteral("gebruik_van_docx_extensie")) == QLatin1String("ja")
                                  ? QStringLiteral(".docx")
                                  : QStringLiteral(".doc");
    WordBronDocument->InsertDocumentParts(FBronDirectory, extension);
}

void TfrmPapaTekstProd::SaveAndCloseDocument()
{
    Status(QStringLiteral("Resultaat opslaan in doelbestand (") + FDoelDocument + QStringLiteral(")"));
    try {
        SaveTarget();
    } catch (const Exception& e) {
        Log().AddLog(ltError, QStringLiteral("SaveAndCloseDocument: ") + e.Message());
    }
    Step();
    // Printing and opening below work from the file on disk, so the document in memory can be
    // released first.
    WordBronDocument.reset();
    if (FDocPrint) {
        if (FPrinter) {
            LibreOffice().Print(FDoelDocument, *FPrinter);
        } else {
            // Without a chosen printer a default-constructed QPrinter is used, which lives only
            // for this call.
            QPrinter printer;
            LibreOffice().Print(FDoelDocument, printer);
        }
    }
    // The word processor stayed open with the result: the desktop opens it.
    OpenDocument(FDoelDocument);
    Status(QStringLiteral("Doelbestand (") + QFileInfo(FDoelDocument).fileName() +
           QStringLiteral(") is gegenereerd"));
    Step();
    ui->ProgressBar->setValue(ui->ProgressBar->maximum());
}
