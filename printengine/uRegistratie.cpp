// The produced document in the subject's dossier: its DOCUMENT row, the placement in an
// outside archive, and the path written into the permit, appendix, Bibob, enforcement or
// exemption row the print data links it to. All of it is one transaction.
#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"
#include "printengine/uTekstproductie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

// The text is trimmed because callers compare it with the template's name or convert it to a
// number, where stray blanks or line ends around the XML value would matter.
QString ChildText(xmlNodePtr Node, const char* Name)
{
    return GetXMLChildText(Node, Name).trimmed();
}

// Both paths are made absolute and cleaned first, so "/a/b/../c" and "/a/c/" count as the same
// folder. The comparison itself is textual and case-sensitive, and symbolic links are not
// resolved.
bool SameFolder(const QString& A, const QString& B)
{
    return QDir::cleanPath(QFileInfo(A).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(B).absoluteFilePath());
}

} // namespace

// Runs after the document has been written to FDoelDocument. It gathers the numbers and the
// description, then places the file in an archive, inserts the DOCUMENT row and updates the linked
// rows inside one try block, and opens the document only after the commit. An error in the try
// block rolls the rows back and is passed on to the caller.
void TTekstproductie::RegisterDocument(const QString& Document, const QString& ExtraBeschrijving)
{
    TOraBaseDatabase& db = FData.Db();
    // Without a real process there is nothing to count in, so the sequence number is 0.
    const int volgnummer = FProcesID < 1 ? 0 : FData.GetDocumentvolgnummer(FProcesID);
    Debug(QStringLiteral("executing query"));
    // The case and product type are looked up only when the run has a started file name and at
    // least one of them is still -1. Values that are already set are kept, and a NULL column
    // leaves -1 in place.
    if (!FStartedMRUFilename.isEmpty() && (FProdukttypenr == -1 || FZaakNr == -1)) {
        TQueryHandle q =
            db.OpenQuery(QStringLiteral("SELECT ZAAKNR, PRODUKTTYPENR FROM PROCES WHERE PROCESID = :id"),
                         {{QStringLiteral("id"), FProcesID}});
        if (q->RecordCount() == 1) {
            if (FZaakNr == -1 && !q->Value(0).isNull())
                FZaakNr = q->Value(0).toInt();
            if (FProdukttypenr == -1 && !q->Value(1).isNull())
                FProdukttypenr = q->Value(1).toInt();
        }
    }
    Debug(Format(QStringLiteral("zaaknr: %d, produkttypenr: %d"), FZaakNr, FProdukttypenr));
    // Only the last extension is dropped: "brief.v2.rtf" gives "brief.v2".
    const QString sjabloon = QFileInfo(Document).completeBaseName();
    QString beschrijving;
    {
        // The table is searched by the name with ".doc" added, in capitals, whatever extension the
        // template has: "brief.rtf" is looked up as "BRIEF.DOC".
        TQueryHandle q = db.OpenQuery(
            QStringLiteral("SELECT BESCHRIJVING FROM DOCUMENTBESCHRIJVING WHERE UPPER(NAAM) = :naam"),
            {{QStringLiteral("naam"), (sjabloon + QStringLiteral(".doc")).toUpper()}});
        // No match, or more than one, falls back to the template name followed by today's date.
        beschrijving = q->RecordCount() == 1
                           ? FieldValueToString(q->Value(0))
                           : sjabloon + u' ' + FormatDateTime(QStringLiteral("dd mmmm yyyy"), Date());
    }
    if (!ExtraBeschrijving.isEmpty())
        beschrijving += u' ' + ExtraBeschrijving;
    // This ends the transaction used for the lookups, so that a later rollback or commit concerns
    // just the work of the try block below.
    db.RollbackRetaining();
    // Fill() empties this number at the start of each document. A number given while the tags were
    // being replaced is kept; otherwise the process's own sequence number stands in for it.
    // PutInCorsa needs it, so this must come first.
    if (FCorsaVolgNummer.isEmpty())
        FCorsaVolgNummer = QString::number(volgnummer);

    // The row stores a bare file name when the target lies in the subject's own folder, and the
    // path of FDoelDocument as it stands in other cases. A reader of PAD therefore has to treat a
    // name without a folder as relative to the subject's folder.
    const QString subjectPath = FData.GetSubjectPath(FSubjectID);
    const QString doelMap = QFileInfo(FDoelDocument).path();
    const QString pad =
        SameFolder(doelMap, subjectPath) ? QFileInfo(FDoelDocument).fileName() : FDoelDocument;
    QString externId;
    QString md5;
    try {
        // A document made without a process borrows one of the subject's processes. This branch
        // writes a shorter row without document number, case, product type or checksum, and it
        // neither contacts an archive nor checks links. The borrowed number stays in FProcesID
        // after the call.
        if (FProcesID == -1) {
            FProcesID = FData.GetAnyProcesID(FSubjectID);
            if (FProcesID < 1)
                Debug(QStringLiteral("Geen proces bij het subject: geen documentregel"));
            else
                // The same PAD rule as every other row, so a forced target keeps its folder.
                db.ExecuteSQLStatement(
                    QStringLiteral(
                        "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, BESCHRIJVING, PAD, "
                        "NAAM, DATUM) VALUES (:id, 1, :proces, :subject, :beschrijving, :pad, :naam, "
                        ":datum)"),
                    {{QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_DOCUMENTID"))},
                     {QStringLiteral("proces"), FProcesID},
                     {QStringLiteral("subject"), FSubjectID},
                     {QStringLiteral("beschrijving"), beschrijving},
                     {QStringLiteral("pad"), pad},
                     {QStringLiteral("naam"), sjabloon},
                     {QStringLiteral("datum"), DateTimeToQDateTime(Now())}});
        } else {
            const QString nummer = FData.GetDocumentvolgnummer(FProdukttypenr, volgnummer, FHuidigGebied);
            auto ja = [this](const char* Naam) {
                return Instelling(QLatin1String(Naam)) == QLatin1String("ja");
            };
            // At most one archive receives the document, and Corsa goes first. Corsa is skipped
            // unless "corsa_doc_open" is exactly "nee"; in that case the Squit XO settings are
            // still tried. Both helpers catch standard exceptions themselves and leave the results
            // empty, so a failing archive does not stop the registration.
            if (ja("corsa_koppeling") && Instelling(QStringLiteral("corsa_doc_open")) == QLatin1String("nee"))
                PutInCorsa(Document, beschrijving, externId, md5);
            else if (ja("squit_koppeling_aan") && ja("squit_doc_plaatsen_in_sxo"))
                md5 = PutInSquitXO(nummer, FData.GetSXOZaakNummerFromProces(FProcesID), beschrijving);
            // The insert follows the archive step because MD5CHECKSUM and EXTERNID come from it.
            // An unknown product type is bound as a typed integer NULL instead of -1.
            db.ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, DOCUMENTNUMMER, "
                    "BESCHRIJVING, ZAAKNR, PAD, NAAM, DATUM, PRODUKTTYPENR, MD5CHECKSUM, EXTERNID) VALUES "
                    "(:id, 1, :proces, :subject, :nummer, :beschrijving, :zaak, :pad, :naam, :datum, "
                    ":produkttype, :md5, :externid)"),
                {{QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_DOCUMENTID"))},
                 {QStringLiteral("proces"), FProcesID},
                 {QStringLiteral("subject"), FSubjectID},
                 {QStringLiteral("nummer"), nummer},
                 {QStringLiteral("beschrijving"), beschrijving},
                 {QStringLiteral("zaak"), FZaakNr},
                 {QStringLiteral("pad"), pad},
                 {QStringLiteral("naam"), sjabloon},
                 {QStringLiteral("datum"), DateTimeToQDateTime(Now())},
                 {QStringLiteral("produkttype"),
                  FProdukttypenr == -1 ? QVariant(QMetaType::fromType<int>()) : QVariant(FProdukttypenr)},
                 {QStringLiteral("md5"), md5},
                 {QStringLiteral("externid"), externId}});
            // The links are updated before the commit, so an exception here, such as a permit link
            // without a case number, also undoes the DOCUMENT row just inserted.
            CheckLinks();
        }
        db.CommitRetaining();
    } catch (...) {
        // Catching everything is needed to end the transaction for each kind of exception; the
        // bare rethrow keeps the original type for the caller.
        db.RollbackRetaining();
        throw;
    }

    // From here on the rows are committed. A failure to open the document is only logged, since
    // reporting it as an error would suggest that the registration had failed.
    auto ja = [this](const char* Naam) { return Instelling(QLatin1String(Naam)) == QLatin1String("ja"); };
    if (ja("corsa_koppeling") || (ja("squit_koppeling_aan") && ja("squit_doc_plaatsen_in_sxo"))) {
        try {
            // Only Corsa yields an external number. Once the archive holds the document, the local
            // copy loses its write permissions while the other permission bits stay as they were.
            if (!externId.isEmpty())
                QFile::setPermissions(FDoelDocument,
                                      QFile::permissions(FDoelDocument) &
                                          ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther));
            OpenInWord(FDoelDocument, FDoPrint && FDontOpen);
        } catch (const std::exception& e) {
            Log().AddLog(ltError, MessageOf(e));
        }
    }
}

// Hands the finished file to Corsa and returns its archive number and checksum through the two
// reference parameters. A standard exception is logged, shown to the user and swallowed, with both
// results empty, so that the caller can go on and insert the row.
void TTekstproductie::PutInCorsa(const QString& Document, const QString& Beschrijving, QString& ExternID,
                                 QString& MD5)
{
    UpdateStatus(QStringLiteral("Document plaatsen in Corsa"));
    try {
        TDocumentMetadata meta;
        meta.Onderwerp = FData.GetOnderwerp(QFileInfo(Document).completeBaseName() + QStringLiteral(".doc"));
        meta.Inhoud = Beschrijving;
        // The dashes become slashes: 5 March 2024 goes out as "05/03/2024".
        meta.Datum = FormatDateTime(QStringLiteral("dd-mm-yyyy"), Date()).replace(u'-', u'/');
        meta.Kenmerk = FData.GetRegistratieNummer(FZaakNr);
        meta.Gebruiker = FData.GetInlogNaam(FGebruikerID);
        TCorsaDienst& corsa = *CouplingServices().Corsa;
        // The document is filed under the subject unless the setting asks for filing by case. In
        // the latter case, a process without a running case (0 or less) is not filed at all:
        // ExternID stays empty, so the local file also remains writable.
        if (Instelling(QStringLiteral("corsa_koppeling_op_zaak")) != QLatin1String("ja"))
            ExternID =
                corsa.AddToCorsa(FData, FHuidigGebied, FSubjectID, FDoelDocument, meta, FCorsaVolgNummer);
        else {
            const int zaak = FData.GetLopendZaakID(FProcesID);
            if (zaak > 0)
                ExternID = corsa.AddToCorsaZaak(FData, FHuidigGebied, FSubjectID, zaak, meta,
                                                FCorsaVolgNummer, FDoelDocument);
        }
        // The checksum is taken after the archive call, from the file as it then stands on disk.
        MD5 = FData.GetMD5(FDoelDocument);
    } catch (const std::exception& e) {
        // The call may have failed halfway, after ExternID was filled. Both values are cleared
        // together so that the row never pairs an archive number with a missing checksum.
        ExternID.clear();
        MD5.clear();
        Log().AddLog(ltError, QStringLiteral("Corsa faalt, maar yolengine moet door"));
        UserInteraction().MessageDlg(QStringLiteral("Corsa faalt, yolengine gaat door") +
                                         QStringLiteral("\r\n") + MessageOf(e),
                                     mtError, {mbOK});
    }
    UpdateStatus(QStringLiteral("Corsa is klaar."));
}

// The Squit XO counterpart of PutInCorsa, with the same policy on errors. It returns just the
// checksum, which is empty after a failure; there is no external number, so RegisterDocument
// leaves the file's permissions alone.
QString TTekstproductie::PutInSquitXO(const QString& DocumentNummer, const QString& ZaakNummer,
                                      const QString& Beschrijving)
{
    UpdateStatus(QStringLiteral("Document plaatsen in SquitXO"));
    QString md5;
    try {
        CouplingServices().SquitXO->PutDocument(FHuidigGebied, FDoelDocument, ZaakNummer, Beschrijving,
                                                DocumentNummer, FData.GetInlogNaam(FGebruikerID));
        md5 = FData.GetMD5(FDoelDocument);
    } catch (const std::exception& e) {
        md5.clear();
        Log().AddLog(ltError, QStringLiteral("Squit XO faalt, maar yolengine moet door"));
        UserInteraction().MessageDlg(QStringLiteral("Squit XO faalt, yolengine gaat door") +
                                         QStringLiteral("\r\n") + MessageOf(e),
                                     mtError, {mbOK});
    }
    UpdateStatus(QStringLiteral("Squit XO is klaar."));
    return md5;
}

// Walks the link elements of the print data and writes the document's path into the row each one
// points to. It runs inside the transaction of RegisterDocument and reports a missing case number
// by throwing. FLinkDoc is the starting point and its following siblings are handled as well;
// without link data the loop does nothing.
void TTekstproductie::CheckLinks()
{
    UpdateStatus(QStringLiteral("Checking links to tables"));
    TOraBaseDatabase& db = FData.Db();
    // Links name a template, so they are compared with the source document, whereas the stored
    // path comes from the target document.
    const QString sjabloon = QFileInfo(FBronDocument).completeBaseName();
    const QString bestand = QFileInfo(FDoelDocument).fileName();
    // The last row of a query ordered as the kind asks; -1 when there is none.
    auto last = [&](const QString& Sql, const TSqlParams& Params) {
        TQueryHandle q = db.OpenQuery(Sql, Params);
        if (q->IsEmpty())
            return -1;
        // The queries sort by date and then by key, so the last row is the newest, and the highest
        // key decides between rows of the same date.
        q->Last();
        return q->Value(0).toInt();
    };
    auto update = [&](const QString& Sql, const QString& Pad, int Id) {
        // The -1 of last(), and a number text that converts to 0, end up here and cause no update.
        if (Id > 0)
            db.ExecuteSQLStatement(Sql, {{QStringLiteral("pad"), Pad}, {QStringLiteral("id"), Id}});
    };
    for (xmlNodePtr link = FLinkDoc; link; link = link->next) {
        if (link->type != XML_ELEMENT_NODE)
            continue;
        Debug(QStringLiteral("Checking link"));
        // The description of the document may stand under either of two element names; the
        // singular one is preferred.
        xmlNodePtr td = FindXMLChild(link, "tdocument");
        if (!td)
            td = FindXMLChild(link, "tdocumenten");
        const QString kind = ChildText(td, "islinked");
        const QString name = ChildText(td, "documentname");
        // Most kinds update a row only when the link names the template now being produced,
        // ignoring case. The link elements of other documents are passed over without an error.
        const bool sameName = name.compare(sjabloon, Qt::CaseInsensitive) == 0;
        auto heading = [&](const char* Text) {
            Debug(QLatin1String(Text));
            Debug(QStringLiteral("documentnaam:") + name);
        };
        // The kind is matched as part of a text and the first hit wins, so the order of these
        // branches matters for a text that holds more than one of the words.
        if (kind.contains(QLatin1String("vergunning"))) {
            heading("Verwijzing Naar Vergunning maken");
            // This check comes before the name comparison, so a permit link without a case number
            // stops the registration even when it belongs to another template.
            if (FZaakNr < 1)
                throw ETekstproductie(QStringLiteral("VerwijzingNaarVergunning: geen zaaknummer gevonden!"));
            // Permits and appendices store the bare file name, while the other kinds below store
            // the whole target path.
            if (sameName)
                update(
                    QStringLiteral("UPDATE VERGUNNING SET PAD = :pad WHERE VERGUNNINGID = :id"), bestand,
                    last(QStringLiteral("SELECT VERGUNNINGID FROM VERGUNNING WHERE ZAAKNR = :zaak ORDER BY "
                                        "VERLENINGDATUM, VERGUNNINGID"),
                         {{QStringLiteral("zaak"), FZaakNr}}));
        } else if (kind.contains(QLatin1String("aanhangsel"))) {
            heading("Verwijzing Naar Aanhangsel maken");
            const QString nrText = ChildText(td, "aanhangselnr");
            // An appendix number in the link identifies the row directly and makes the case number
            // unnecessary. Without one, the highest AANHANGSELID of the case is used. A text that
            // is no number converts to 0, and the update is then skipped.
            const int nr = nrText.isEmpty() ? -1 : nrText.toInt();
            if (nr == -1 && FZaakNr < 1)
                throw ETekstproductie(QStringLiteral("VerwijzingNaarAanhangsel: geen zaaknr gevonden!"));
            if (sameName)
                update(QStringLiteral("UPDATE AANHANGSEL SET PAD = :pad WHERE AANHANGSELID = :id"), bestand,
                       nr != -1
                           ? nr
                           : last(QStringLiteral("SELECT AANHANGSELID FROM AANHANGSEL WHERE ZAAKNR = :zaak "
                                                 "ORDER BY AANHANGSELID"),
                                  {{QStringLiteral("zaak"), FZaakNr}}));
        } else if (kind.contains(QLatin1String("bibob"))) {
            // Unlike the other kinds, this one does not compare template names: the newest BIBOB
            // row of the company gets the path whichever template was used.
            heading("Verwijzing Naar BIBOB maken");
            update(QStringLiteral("UPDATE BIBOB SET DOCUMENT = :pad WHERE BIBOBID = :id"), FDoelDocument,
                   last(QStringLiteral(
                            "SELECT BIBOBID FROM BIBOB WHERE BEDRIJFNR = :bedrijf ORDER BY DATUM, BIBOBID"),
                        {{QStringLiteral("bedrijf"), FBedrijfID}}));
        } else if (kind.contains(QLatin1String("handhaving"))) {
            heading("Verwijzing Naar Handhaving maken");
            // The row is the newest one of the company with the enforcement definition named in
            // the link's "id" element, not the newest of the company as a whole.
            if (sameName)
                update(
                    QStringLiteral("UPDATE HANDHAVING SET DOCUMENT = :pad WHERE HANDHAVINGID = :id"),
                    FDoelDocument,
                    last(QStringLiteral("SELECT HANDHAVINGID FROM HANDHAVING WHERE BEDRIJFNR = :bedrijf AND "
                                        "HANDHDEF = :def ORDER BY DATUM, HANDHAVINGID"),
                         {{QStringLiteral("bedrijf"), FBedrijfID},
                          {QStringLiteral("def"), ChildText(td, "id").toInt()}}));
        } else if (kind.contains(QLatin1String("ontheffing"))) {
            // Follows the permit branch, including the case number that is required before names
            // are compared, but stores the whole path.
            heading("Verwijzing Naar Ontheffing maken");
            if (FZaakNr < 1)
                throw ETekstproductie(
                    QStringLiteral("VerwijzingNaarOntheffing: een zaaknummer is verplicht!"));
            if (sameName)
                update(
                    QStringLiteral("UPDATE ONTHEFFING SET PAD = :pad WHERE ONTHEFFINGID = :id"),
                    FDoelDocument,
                    last(QStringLiteral("SELECT ONTHEFFINGID FROM ONTHEFFING WHERE ZAAKNR = :zaak ORDER BY "
                                        "DATUMVERLENING, ONTHEFFINGID"),
                         {{QStringLiteral("zaak"), FZaakNr}}));
        }
    }
}
