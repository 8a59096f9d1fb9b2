/*
 * Reads a document description from XML into a TExternDocument and registers that document in the
 * database, with a local copy of its file when asked. XmlReadEdcObject comes first: it fills the
 * fields and can decode the content to a temporary file. AddToDb then works from those fields,
 * finds the subject, area and product type through the case if the caller has no subject, checks
 * the file name, and does the copy and the insert in one unit. The temporary file is removed only
 * after that unit has ended without an exception. Two small functions translate document types to
 * and from their texts through one table.
 */
#include "domain/uExternDocument.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "domain/dmDataParent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// libxml2 keeps a namespace prefix apart from the name, so comparisons with this result ignore the
// namespace: a prefixed "object" element matches "object". Node must not be null.
QString LocalName(xmlNodePtr Node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(Node->name));
}

// Searches depth first and returns the first match in document order, or null. Node itself is not
// tested, and a null Node gives null, so calls can be chained. A match deep inside an earlier
// child wins over a direct child that comes later.
xmlNodePtr Descendant(xmlNodePtr Node, const QString& Name)
{
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (LocalName(c) == Name)
            return c;
        if (xmlNodePtr found = Descendant(c, Name))
            return found;
    }
    return nullptr;
}

// One area with the coupling on is enough. AddToDb uses this to demand a content type even for a
// document whose own area has the coupling off.
bool EDocsErgensAan(TmodDataParent& Data)
{
    TIntegerList gebieden;
    Data.Db().GetIntegerList(QStringLiteral("select gebiedid from gebied order by gebiedid"), gebieden, -1,
                             true, false);
    for (int gebied : gebieden)
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("edocs_koppeling"), gebied))
            return true;
    return false;
}

// The position in the table is the numeric value of the TDocumentType, so an entry may only be
// added, moved or removed together with the enum. The two escaped bytes are the UTF-8 form of é,
// which is why readers of the table use fromUtf8.
const char* const DocumentTypeTexts[DocumentTypeCount] = {"aanbieding",
                                                          "aangifte",
                                                          "aankondiging",
                                                          "aanslag",
                                                          "aantekening",
                                                          "aanvraag",
                                                          "aanwijzing",
                                                          "actualiteitenverzoek",
                                                          "advies",
                                                          "afspraak",
                                                          "agenda",
                                                          "agendapost",
                                                          "amendement",
                                                          "annulering",
                                                          "antwoordbrief",
                                                          "attenderingsform",
                                                          "basisdocument",
                                                          "beschikking",
                                                          "besluit",
                                                          "besluitenlijst",
                                                          "bevestiging",
                                                          "bezwaar",
                                                          "bijlage",
                                                          "b&w agendapost",
                                                          "conceptbeschikking",
                                                          "contract",
                                                          "correspondentie",
                                                          "doorgeleiding",
                                                          "factuur",
                                                          "foto",
                                                          "fysiek document",
                                                          "gecomprimeerde map",
                                                          "gemeenteblad",
                                                          "initiatiefvoorstel",
                                                          "inkooporder",
                                                          "instemming",
                                                          "interpellatieverzoek",
                                                          "klacht",
                                                          "machtiging",
                                                          "mededeling",
                                                          "melding",
                                                          "motie",
                                                          "notitie",
                                                          "offerte",
                                                          "onderzoek",
                                                          "ontwerpbeschikking",
                                                          "overeenkomst",
                                                          "presentatie",
                                                          "priv\xc3\xa9",
                                                          "raadsvoorstel",
                                                          "rapport",
                                                          "reboundform",
                                                          "reg.v.werkzaam-heden",
                                                          "samenvatting",
                                                          "schriftelijke vraag",
                                                          "secretarisaantek",
                                                          "spreadsheet",
                                                          "tekening",
                                                          "toezegging",
                                                          "uitnodiging",
                                                          "verklaring",
                                                          "verslag",
                                                          "verzoek",
                                                          "vraag",
                                                          "zaak",
                                                          "zienswijze",
                                                          "2 minutendebat"};

} // namespace

// The value indexes the table without a range check, so a Type cast from a number must lie between
// 0 and DocumentTypeCount - 1.
QString DocumentTypeText(TDocumentType Type)
{
    return QString::fromUtf8(DocumentTypeTexts[int(Type)]);
}

// The match is exact, including case: "aangifte" is found at index 1 and sets Type to that value,
// while "Aangifte" is not found. Without a match Type keeps what the caller had in it.
bool DocumentTypeFromText(const QString& Text, TDocumentType& Type)
{
    for (int i = 0; i < DocumentTypeCount; ++i)
        if (Text == QString::fromUtf8(DocumentTypeTexts[i])) {
            Type = TDocumentType(i);
            return true;
        }
    return false;
}

TExternDocument::TExternDocument(TmodDataParent& AData) : FData(AData), FGuid(NewGuidHex()) {}

// An empty TempFileName asks for the descriptive fields only; a filled one also has the content
// decoded to that file. TempFileName is changed when ChangeExtension is set, so the caller must
// use the name it holds afterwards.
bool XmlReadEdcObject(xmlDocPtr Document, QString& TempFileName, TExternDocument& ExternDocument,
                      bool ChangeExtension)
{
    xmlNodePtr root = Document ? xmlDocGetRootElement(Document) : nullptr;
    // Descendant looks only below the node it gets, so a document whose root is itself the object
    // needs this separate test.
    xmlNodePtr object = root && LocalName(root) == QLatin1String("object")
                            ? root
                            : Descendant(root, QStringLiteral("object"));
    // Without an object element there is nothing to read. That counts as success when only the
    // fields were asked for, and as failure when a file was expected.
    if (!object)
        return TempFileName.isEmpty();
    // An element that is absent leaves its field alone, so a TExternDocument used for a second
    // read keeps old values for whatever the new XML omits.
    const auto lees = [object](const char* Naam, QString& Veld) {
        if (xmlNodePtr node = FindXMLChild(object, Naam))
            Veld = GetXMLNodeText(node);
    };
    lees("identificatie", ExternDocument.FIdentificatie);
    Log().AddLog(ltDebug, QStringLiteral("Processing docID: ") + ExternDocument.FIdentificatie);
    lees("titel", ExternDocument.FTitel);
    lees("beschrijving", ExternDocument.FOmschrijving);
    lees("vertrouwelijkheidAanduiding", ExternDocument.FVertrouwelijkheid);
    lees("auteur", ExternDocument.FAuteur);
    lees("link", ExternDocument.FLink);
    // The case's number has the same element name as the document's own, so it is sought only
    // beneath isRelevantVoor, at whatever depth it lies there. If that element is absent the case
    // field stays as it was.
    xmlNodePtr relevant = FindXMLChild(object, QStringLiteral("isRelevantVoor"));
    if (xmlNodePtr id = Descendant(relevant, QStringLiteral("identificatie")))
        ExternDocument.FZaakIdentificatie = GetXMLNodeText(id);
    xmlNodePtr inhoud = FindXMLChild(object, QStringLiteral("inhoud"));
    const auto attribuut = [inhoud](const char* Naam, const QString& Ns, QString& Veld) {
        // The bytes need a named variable because the pointer passed to libxml2 must stay valid
        // during the call.
        const QByteArray ns = Ns.toUtf8();
        // xmlGetNsProp matches the attribute by namespace as well as name and returns an allocated
        // copy, which has to be released with xmlFree. Null means the attribute is absent and
        // leaves the field unchanged.
        if (xmlChar* waarde = xmlGetNsProp(inhoud, reinterpret_cast<const xmlChar*>(Naam),
                                           reinterpret_cast<const xmlChar*>(ns.constData()))) {
            Veld = QString::fromUtf8(reinterpret_cast<const char*>(waarde));
            xmlFree(waarde);
        }
    };
    if (inhoud) {
        attribuut("bestandsnaam", StUFNs, ExternDocument.FBestandnaam);
        attribuut("contentType", XmimeNs, ExternDocument.FContentType);
    }
    if (TempFileName.isEmpty())
        return true;
    // Relies on the bestandsnaam attribute having been read above. Only the extension comes from
    // the document; folder and base name stay the caller's. So /tmp/x1.tmp with a bestandsnaam of
    // brief.pdf becomes /tmp/x1.pdf.
    if (ChangeExtension) {
        QString path, name, ext;
        SplitFileName(TempFileName, path, name, ext);
        TempFileName = path + name + MakeFileNameSafe(ExtractFileExt(ExternDocument.FBestandnaam));
    }
    // A missing inhoud is passed on as empty text, so the result is then SaveBase64ToFile's answer
    // to empty input.
    return SaveBase64ToFile(inhoud ? GetXMLNodeText(inhoud) : QString(), TempFileName);
}

// Returns the new DOCUMENTID; failures leave as exceptions. Pass SubjectID -1 to have the subject,
// area and product type taken from the case, in which case the other two arguments are
// overwritten. With FLokaalOpslaan set, FTempFilePath must already hold the content.
int TExternDocument::AddToDb(int SubjectID, int GebiedID, int ProduktTypeNR)
{
    TOraBaseDatabase& db = FData.Db();
    // Stands before anything is stored, so a refused document leaves no row or copy and can be
    // offered again once its content type has been fetched.
    QorAssert(!(EDocsErgensAan(FData) && FContentType.isEmpty()),
              QStringLiteral("ContentType extern document onbekend. Eerst ophalen?"));
    Log().AddLog(
        ltDebug,
        Format(QStringLiteral("TExternDocument.AddToDb(SubjectID: %d; GebiedID: %d; ProduktTypeNR: %d);"),
               SubjectID, GebiedID, ProduktTypeNR));
    Log().AddLog(ltDebug, Format(QStringLiteral("FZaakIdentificatie: %s; FLokaalOpslaan: %s"),
                                 FZaakIdentificatie, BoolToTrueFalse(FLokaalOpslaan)));
    FSubjectID = SubjectID;
    FGebiedID = GebiedID;
    FProduktTypeNR = ProduktTypeNR;
    // Looked up even when the caller gives a subject, because the case also goes into the row and
    // may supply the process.
    const int zaak = FData.GetZaakIDByExterneZaaksleutel(FZaakIdentificatie);
    Log().AddLog(ltDebug, Format(QStringLiteral("zaakID: %d"), zaak));
    if (FSubjectID == -1) {
        FSubjectID = FData.GetSubjectIDByZaakID(zaak);
        // An unknown case gives -1 here, which the assertion below turns into an error before any
        // file or row is made. Product type 0 is accepted.
        FProduktTypeNR = db.GetInteger(QStringLiteral("select produkttypenr from zaak where zaakid = :zaak"),
                                       {{QStringLiteral("zaak"), zaak}}, -1);
        FGebiedID = FData.GetGebiedID(FSubjectID);
    }
    Log().AddLog(ltDebug, Format(QStringLiteral("FProduktTypeNR: %d"), FProduktTypeNR));
    QorAssert(FProduktTypeNR >= 0, QStringLiteral("TExternDocument.AddToDb: Produkttypenr niet bekend."));

    // The outside name chooses no folder: its base name only, made safe, inside the subject's folder.
    const QString kaal = BareFileName(FBestandnaam);
    // "." and ".." name folders rather than files and would point at the subject's folder or its
    // parent. The message shows the cleaned form of the name, not the raw one.
    if (kaal.isEmpty() || kaal == QLatin1String(".") || kaal == QLatin1String(".."))
        throw EFileError(
            Format(QStringLiteral("Ongeldige bestandsnaam: '%s'."), MakeFileNameSafe(FBestandnaam)));
    const QString naam = MakeFileNameSafe(kaal);
    const QString map = FData.GetSubjectPath(FSubjectID);
    QString pad = FData.GetSubjectFileName(FSubjectID, naam);
    // Checks the finished path, whatever the steps before it did: its folder must be exactly the
    // subject's folder. cleanPath drops a trailing slash, so that /d/12/ and the folder of
    // /d/12/x.pdf both compare as /d/12. The comparison is on text and does not follow symbolic
    // links.
    if (QFileInfo(pad).absolutePath() != QFileInfo(QDir::cleanPath(map)).absoluteFilePath())
        throw EFileError(Format(QStringLiteral("Ongeldige bestandsnaam: '%s'."), naam));

    const int id = db.GetAnyID(QStringLiteral("GEN_DOCUMENTID"));
    // Filled only after a successful copy, and tested after the unit to decide whether the
    // temporary file can go.
    QString opgeslagen;
    // An exception from the number draw, the copy or the insert leaves through AsOneUnit, so the
    // code after it runs only when all of them succeeded.
    FData.AsOneUnit(QStringLiteral("jovik_externdoc"), [&] {
        const bool edocsHier = FData.Ini().InstellingIsJa(db, QStringLiteral("edocs_koppeling"), FGebiedID);
        int proces = -1;
        // These variants are null but carry a type, so a column that the chosen branch does not
        // fill is bound as a typed NULL.
        QVariant nummer(QMetaType::fromType<QString>());
        QVariant md5(QMetaType::fromType<QString>());
        QVariant produkttype(QMetaType::fromType<int>());
        // With the coupling on in this area the process is found through subject and product type,
        // and the row gets neither a document number nor a product type.
        if (edocsHier) {
            proces = FData.GetProcesID(FSubjectID, FProduktTypeNR, 0, false);
            md5 = QStringLiteral("99"); // differs from every real checksum
        } else {
            // Here the process comes from the case alone. Without a case, or with one that has no
            // process, it stays -1 and no document number is drawn.
            proces = zaak > 0
                         ? db.GetInteger(QStringLiteral("select procesnr from zaak where zaakid = :zaak"),
                                         {{QStringLiteral("zaak"), zaak}}, -1)
                         : -1;
            produkttype = FProduktTypeNR;
            // Drawn inside this unit: a refused insert takes the number back with it.
            if (proces > 0)
                nummer = FData.GetDocumentvolgnummer(
                    FProduktTypeNR, FData.TrekDocumentVolgnummer(proces, false) - 1, FGebiedID);
        }
        Log().AddLog(ltDebug, Format(QStringLiteral("procesid: %d"), proces));
        if (FLokaalOpslaan) {
            // mkpath also creates missing parent folders and succeeds when the folder already
            // exists, so a subject's first document needs no preparation.
            if (!QDir().mkpath(map))
                throw EFileError(Format(QStringLiteral("Could not create path %s."), map));
            // The name may change here to avoid a file already present. pad is reassigned so that
            // the copy and the PAD column use the same final name, while NAAM keeps the name the
            // document came with.
            pad = FreeFileNameFor(pad);
            QString fout;
            // Copied rather than moved, and before the insert: a failed copy prevents the row, and
            // a failed insert still leaves the temporary file for another attempt.
            if (!CopyFileChecked(FTempFilePath, pad, fout))
                throw EFileError(fout);
            opgeslagen = pad;
        }
        // Stands in for process, subject and case numbers that are not above 0, so that -1 for
        // "unknown" is stored as NULL instead of as a reference to a row.
        const QVariant noInt(QMetaType::fromType<int>());
        // PAD receives the file name without its folder, so a reader has to combine it with the
        // subject's folder. EXTERNID is filled only when no local copy was made, which lets it
        // mark a document whose content is still outside. A registration date of 0 is stored as
        // NULL.
        db.ExecuteSQLStatement(
            QStringLiteral(
                "insert into document (documentid, stapnr, procesnr, subjectnr, zaaknr, datum, pad, naam, "
                "beschrijving, externid, documentnummer, md5checksum, produkttypenr) values (:id, 1, "
                ":proces, :subject, :zaak, :datum, :pad, :naam, :beschrijving, :externid, :nummer, :md5, "
                ":produkttype)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("proces"), proces > 0 ? QVariant(proces) : noInt},
             {QStringLiteral("subject"), FSubjectID > 0 ? QVariant(FSubjectID) : noInt},
             {QStringLiteral("zaak"), zaak > 0 ? QVariant(zaak) : noInt},
             {QStringLiteral("datum"), FRegistratieDatum > 0
                                           ? QVariant(DateTimeToQDateTime(FRegistratieDatum))
                                           : QVariant(QMetaType::fromType<QDateTime>())},
             {QStringLiteral("pad"), QFileInfo(pad).fileName()},
             {QStringLiteral("naam"), naam},
             {QStringLiteral("beschrijving"), FOmschrijving},
             {QStringLiteral("externid"),
              FLokaalOpslaan ? QVariant(QMetaType::fromType<QString>()) : QVariant(FIdentificatie)},
             {QStringLiteral("nummer"), nummer},
             {QStringLiteral("md5"), md5},
             {QStringLiteral("produkttype"), produkttype}});
    });
    // By now the copy and the row both exist, so a temporary file that cannot be deleted is only
    // logged; raising would report failure for a document that was registered. Without a local
    // copy the temporary file is left to the caller.
    if (!opgeslagen.isEmpty()) {
        if (!TryDeleteFile(FTempFilePath))
            Log().AddLog(ltError,
                         Format(QStringLiteral("TExternDocument.AddToDb: Could not delete temp file '%s'."),
                                FTempFilePath));
        Log().AddLog(ltDebug, Format(QStringLiteral("saved: %s"), opgeslagen));
    }
    return id;
}
