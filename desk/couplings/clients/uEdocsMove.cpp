/*
 * Moves a subject's local files to a document management system, stores the outside key in each
 * row and then deletes the local file. MoveAllToDms lets Prepare choose the client and walks five
 * tables: Rijen reads the rows, MoveRij handles one, MoveFile uploads and commits, and MoveRelated
 * does the same for other rows that name the same file. Subject, base path, client and case number
 * cache are shared members that Prepare must have filled first. An error in one row is logged,
 * rolled back and shown, after which the next row follows. GetFile stands apart and fetches a
 * document with an eDocs client of its own.
 */
#include "desk/couplings/clients/uEdocsMove.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/uZsDmsClient.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Rijen relies on the form of Select: the id is the first column, because the result is ordered by
// column 1, the subject is the parameter :s, and the text ends inside its WHERE clause so that
// further AND conditions can be appended. Alias is the name those conditions use for the table.
struct TTabel {
    const char* Naam;
    const char* Alias;
    const char* Select; // ID, PAD, ZAAKNR, EXTERNID, DATUM, TITEL and BESCHRIJVING of the subject's rows
};

// The tables and columns moved; nothing outside this list reaches a statement.
const TTabel Tabellen[] = {
    {"VERGUNNING", "v",
     "SELECT v.VERGUNNINGID AS ID, v.PAD, v.ZAAKNR, v.EXTERNID, v.VERLENINGDATUM AS DATUM, "
     "p.BESCHRIJVING AS TITEL, '' AS BESCHRIJVING FROM VERGUNNING v LEFT JOIN PRODUKTTYPE p ON "
     "p.PRODUKTTYPEID = v.PRODUKTTYPENR WHERE v.SUBJECTNR = :s"},
    {"AANHANGSEL", "a",
     "SELECT a.AANHANGSELID AS ID, a.PAD, a.ZAAKNR, a.EXTERNID, a.VERLENINGDATUM AS DATUM, "
     "p.BESCHRIJVING AS TITEL, '' AS BESCHRIJVING FROM AANHANGSEL a JOIN ZAAK z ON z.ZAAKID = a.ZAAKNR "
     "LEFT JOIN PRODUKTTYPE p ON p.PRODUKTTYPEID = z.PRODUKTTYPENR WHERE z.SUBJECTNR = :s"},
    {"ONTHEFFING", "o",
     "SELECT o.ONTHEFFINGID AS ID, o.PAD, o.ZAAKNR, o.EXTERNID, o.DATUMVERLENING AS DATUM, "
     "o.BESCHRIJVING AS TITEL, '' AS BESCHRIJVING FROM ONTHEFFING o WHERE o.SUBJECTNR = :s"},
    {"DOCUMENTP", "d",
     "SELECT d.DOCUMENTPID AS ID, d.PAD, -1 AS ZAAKNR, d.EXTERNID, d.DATUM, d.NAAM AS TITEL, "
     "'' AS BESCHRIJVING FROM DOCUMENTP d WHERE d.PERSOONNR IN (SELECT r.PERSOONNR FROM ROLPERSOON r "
     "WHERE r.SUBJECTNR = :s)"},
    {"DOCUMENT", "d",
     "SELECT d.DOCUMENTID AS ID, d.PAD, d.ZAAKNR, d.EXTERNID, d.DATUM, d.NAAM AS TITEL, d.BESCHRIJVING "
     "FROM DOCUMENT d WHERE d.SUBJECTNR = :s AND d.PRODUKTTYPENR >= 0"},
};

// An unknown name throws instead of reaching SQL. Rijen passes through here before it fills a row,
// so the table name that MoveFile later puts in its UPDATE comes from the list above.
const TTabel& Tabel(const QString& Naam)
{
    for (const TTabel& t : Tabellen)
        if (Naam == QLatin1String(t.Naam))
            return t;
    throw Exception(QStringLiteral("Onbekende documenttabel: %1").arg(Naam));
}

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

// Rows of these three tables are filed as dtBesluit, have a future date capped, and get
// MoveRelated before their file is deleted.
bool IsBesluit(const QString& Tabel)
{
    return Tabel == u"VERGUNNING" || Tabel == u"AANHANGSEL" || Tabel == u"ONTHEFFING";
}

} // namespace

TDmsVerplaatsing::TDmsVerplaatsing(TmodDataParent& AData) : FData(AData) {}

TDmsVerplaatsing::~TDmsVerplaatsing() = default;

// Creates exactly one of the two clients for the subject's area. FUseZsDms therefore also tells
// which pointer may be used; the other is null during the run.
void TDmsVerplaatsing::Prepare()
{
    FBasePath = FData.GetSubjectPath(FSubjectID);
    const int gebied = FData.GetGebiedID(FSubjectID);
    FUseZsDms = FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zsdms_externe_service_aan"), gebied);
    FUseEDocs = !FUseZsDms;
    if (FUseZsDms) {
        FZsDmsClient = std::make_unique<TZsDmsClient>(FData, gebied);
        FDmsName = QStringLiteral("DMS");
    } else {
        FeDocsClient = std::make_unique<TeDocsClient>(FData, gebied, QStringLiteral("YOL"));
        FDmsName = QStringLiteral("eDocs");
    }
    // Outcomes hold for one run only: a case skipped earlier for lack of an outside key may have
    // one by now.
    FZaakNummerCache.clear();
    if (OnDmsName)
        OnDmsName(FDmsName);
}

void TDmsVerplaatsing::SetCaption(const QString& Deel)
{
    const QString text = Format(QStringLiteral("Communiceren met %s (%s)"), FDmsName, Deel);
    Debug(Format(QStringLiteral("TfrmEDocsScreen.SetCaption to '%s'"), text));
    if (OnCaption)
        OnCaption(text);
}

// Errors in single rows are handled in MoveRij. What arrives in this catch, such as a failing
// Prepare or row query, ends the run for the remaining tables.
void TDmsVerplaatsing::MoveAllToDms(int SubjectID)
{
    FSubjectID = SubjectID;
    try {
        Prepare();
        SetCaption(QStringLiteral("Vergunning"));
        // The decision tables go before DOCUMENT for a reason. Their rows take along the DOCUMENT
        // rows that share a file, whereas a DOCUMENT row deletes its file without looking for
        // others. In the reverse order a decision row could find its file already gone.
        MoveTable(QStringLiteral("VERGUNNING"), QStringLiteral("TfrmEDocsScreen.MoveVergunningToDms"));
        MoveTable(QStringLiteral("AANHANGSEL"), QStringLiteral("TfrmEDocsScreen.MoveAanhangselToDms"));
        MoveTable(QStringLiteral("ONTHEFFING"), QStringLiteral("TfrmEDocsScreen.MoveOntheffingToDms"));
        SetCaption(QStringLiteral("Personen"));
        MoveTable(QStringLiteral("DOCUMENTP"), QStringLiteral("TfrmEDocsScreen.MoveDocPersonenToDms"));
        SetCaption(QStringLiteral("Documenten"));
        MoveTable(QStringLiteral("DOCUMENT"), QStringLiteral("TfrmEDocsScreen.MoveDocumentToDms"));
    } catch (const std::exception& e) {
        const QString text = Format(QStringLiteral("Fout bij uploaden naar %s. Originele foutmelding: %s"),
                                    FDmsName, ExceptionChainText(e, false));
        Log().AddLog(ltError, text);
        UserInteraction().ShowError(text);
    }
    // Also reached after a caught error, so the next run starts with a new client for its own
    // subject's area.
    FeDocsClient.reset();
    FZsDmsClient.reset();
}

// Extra is pasted into the statement between the WHERE clause and ORDER BY, so it must start with
// AND and carry its values through Params. The subject is added here, which keeps every query
// within FSubjectID.
std::vector<TDmsVerplaatsing::TRij> TDmsVerplaatsing::Rijen(const QString& TabelNaam, const QString& Extra,
                                                            const TSqlParams& Params)
{
    const TTabel& t = Tabel(TabelNaam);
    TSqlParams params = Params;
    params.append({QStringLiteral("s"), FSubjectID});
    TQueryHandle q =
        FData.Db().OpenQuery(QString::fromLatin1(t.Select) + Extra + QStringLiteral(" ORDER BY 1"), params);
    std::vector<TRij> rijen;
    const TDateTime nu = Now();
    const bool besluit = IsBesluit(TabelNaam);
    for (q->First(); !q->Eof(); q->Next()) {
        TRij r;
        r.Tabel = TabelNaam;
        r.ID = q->FieldByName(QStringLiteral("ID")).toInt();
        r.Pad = q->FieldByName(QStringLiteral("PAD")).toString();
        const QVariant zaak = q->FieldByName(QStringLiteral("ZAAKNR"));
        // A missing case becomes -1, the same value the DOCUMENTP select supplies; ZaakNummer
        // treats anything below 0 as no case.
        r.ZaakID = zaak.isNull() ? -1 : zaak.toInt();
        r.ExternID = q->FieldByName(QStringLiteral("EXTERNID")).toString();
        r.Datum = FieldValueToDateTime(q->FieldByName(QStringLiteral("DATUM")));
        const QString titel = q->FieldByName(QStringLiteral("TITEL")).toString();
        r.Documenttype = besluit ? dtBesluit : dtBijlage;
        // A decision dated in the future is sent with the present moment instead: granted for next
        // week, it goes out with today's date. Rows of the other tables keep their date.
        if (besluit && r.Datum > nu)
            r.Datum = nu;
        if (TabelNaam == u"AANHANGSEL")
            r.Titel = Format(QStringLiteral("Aanhangsel %s"), titel);
        else
            r.Titel = titel;
        if (besluit)
            r.Beschrijving = QStringLiteral("Vergunning");
        else if (TabelNaam == u"DOCUMENTP")
            r.Beschrijving = QStringLiteral("Persoondocument");
        else {
            // Only DOCUMENT has a description of its own; the other selects supply an empty text
            // for that column.
            r.Beschrijving = q->FieldByName(QStringLiteral("BESCHRIJVING")).toString();
            if (r.Beschrijving.isEmpty())
                r.Beschrijving = QStringLiteral("Onbekend");
        }
        rijen.push_back(r);
    }
    // The rows are copied and the query closed before anything else happens, so callers can run
    // statements, commit and roll back while they walk the list.
    q.Close();
    for (TRij& r : rijen)
        r.Auteur =
            TabelNaam == u"DOCUMENTP" ? QStringLiteral("Onbekend") : FData.GetGebruikerNaamByZaak(r.ZaakID);
    return rijen;
}

void TDmsVerplaatsing::MoveTable(const QString& TabelNaam, const QString& LogNaam)
{
    Debug(LogNaam);
    // The list is read once, before the first upload. When an earlier row has moved and deleted a
    // shared file, a later row in this list still lacks its key but stops in MoveFile because the
    // file is gone.
    std::vector<TRij> rijen = Rijen(TabelNaam, {}, {});
    if (TabelNaam == u"AANHANGSEL")
        Debug(Format(QStringLiteral("aanhangels gevonden : %d "), int(rijen.size())));
    for (TRij& r : rijen)
        MoveRij(r);
}

// Empty means the row has no usable file name, which MoveFile treats like a missing file. The name
// is put straight behind FBasePath, so that path must end in a separator.
QString TDmsVerplaatsing::FileOf(const TRij& Rij) const
{
    // Only the name part: a row never points outside the subject's folder.
    const QString naam = BareFileName(Rij.Pad.trimmed());
    if (naam.isEmpty() || naam == u"." || naam == u"..")
        return {};
    return FBasePath + naam;
}

void TDmsVerplaatsing::LogRij(const TRij& Rij)
{
    if (Rij.Tabel == u"VERGUNNING")
        Debug(Format(QStringLiteral("vergunning: %s; externid: %s; zaaknr: %d"), Rij.Pad, Rij.ExternID,
                     Rij.ZaakID));
    else if (Rij.Tabel == u"AANHANGSEL")
        Debug(Format(QStringLiteral("aanhangsel: %s; externid: %s; zaakid: %d"), Rij.Pad, Rij.ExternID,
                     Rij.ZaakID));
    else if (Rij.Tabel == u"ONTHEFFING")
        Debug(Format(QStringLiteral("ontheffing: %s; externid: %s; zaakid: %d"), Rij.Pad, Rij.ExternID,
                     Rij.ZaakID));
    else if (Rij.Tabel == u"DOCUMENTP")
        Debug(Format(QStringLiteral("document van persoon: %s; externid: %s"), Rij.Pad, Rij.ExternID));
    else
        Debug(Format(QStringLiteral("Doc: %s; externid: %s; zaakid: %d"), Rij.Pad, Rij.ExternID, Rij.ZaakID));
    Debug(Format(QStringLiteral("Trying %s"), FileOf(Rij)));
}

// Works in a fixed order: upload the row, upload the rows that share its file, delete the file. A
// false answer at either upload step leaves the file in place.
void TDmsVerplaatsing::MoveRij(TRij& Rij)
{
    const QString bestand = FileOf(Rij);
    try {
        LogRij(Rij);
        // Checked ahead of MoveFile to log why a document has no file. For a missing "brief.pdf"
        // it looks for "brief.qormail" beside it, which marks a mail that was not sent yet and
        // stays out of the DMS.
        if (Rij.Tabel == u"DOCUMENT" && !QFileInfo(bestand).isFile()) {
            Debug(Format(QStringLiteral("File does not exist: %s"), bestand));
            if (!bestand.isEmpty() &&
                QFileInfo::exists(QFileInfo(bestand).path() + u'/' + QFileInfo(bestand).completeBaseName() +
                                  QStringLiteral(".qormail")))
                Debug(Format(QStringLiteral("Unsent email. Don't send to %s."), FDmsName));
            return;
        }
        if (!MoveFile(Rij))
            return;
        // The file goes only once every row that refers to it has its outside key committed.
        if (IsBesluit(Rij.Tabel) && !MoveRelated(Rij))
            return;
        // The keys are committed by now, so a file that cannot be deleted is only logged and the
        // move stands.
        if (QFile::remove(bestand))
            Debug(Format(QStringLiteral("deleted locally: %s"), bestand));
        else
            Debug(Format(QStringLiteral("failed to delete locally: %s"), bestand));
    } catch (const std::exception& e) {
        const QString text =
            Format(QStringLiteral("Fout bij uploaden van document %s naar %s. Originele foutmelding: %s"),
                   bestand, FDmsName, ExceptionChainText(e, false));
        Log().AddLog(ltError, text);
        // Rolled back before the dialog opens, so no half-made change stays pending while the user
        // reads. Rows that MoveFile already committed are not affected.
        FData.Db().RollbackRetaining();
        UserInteraction().ShowError(text);
    }
}

// Each row with the same PAD and no outside key gets its own upload. If VERGUNNING 7 and DOCUMENT
// 12 both name "besluit.doc", moving 7 also sends the file for 12 and stores a second key. One
// failure makes the answer false, and the caller then keeps the file.
bool TDmsVerplaatsing::MoveRelated(const TRij& Rij)
{
    bool alle = true;
    for (const char* naam : {"DOCUMENT", "VERGUNNING", "ONTHEFFING", "AANHANGSEL"}) {
        const QString tabel = QString::fromLatin1(naam);
        const QString alias = QString::fromLatin1(Tabel(tabel).Alias);
        // NULL and '' both count as no key, in line with the isEmpty() test in MoveFile. The alias
        // ties the columns to the right table, since some of the selects join others.
        std::vector<TRij> rijen = Rijen(
            tabel,
            QStringLiteral(" AND %1.PAD = :pad AND (%1.EXTERNID IS NULL OR %1.EXTERNID = '')").arg(alias),
            {{QStringLiteral("pad"), Rij.Pad}});
        for (TRij& r : rijen) {
            // Table and id are compared together, because rows of different tables can have the
            // same id.
            if (r.Tabel == Rij.Tabel && r.ID == Rij.ID)
                continue;
            try {
                LogRij(r);
                // MoveFile stands left of && on purpose: the other way round, one failure would
                // keep the remaining rows from being tried.
                alle = MoveFile(r) && alle;
            } catch (const std::exception& e) {
                // Caught per row, so the rows after it still get their turn.
                alle = false;
                const QString text = Format(
                    QStringLiteral("Fout bij uploaden van document %s naar %s. Originele foutmelding: %s"),
                    FileOf(r), FDmsName, ExceptionChainText(e, false));
                Log().AddLog(ltError, text);
                FData.Db().RollbackRetaining();
                UserInteraction().ShowError(text);
            }
        }
    }
    return alle;
}

// Finds the outside number of a case. With ZS-DMS the number must exist already, otherwise
// Overslaan tells the caller to skip the document; with eDocs a missing number is requested,
// stored and registered.
QString TDmsVerplaatsing::ZaakNummer(int ZaakID, bool& Overslaan)
{
    Overslaan = false;
    const auto gevonden = FZaakNummerCache.constFind(ZaakID);
    if (gevonden != FZaakNummerCache.constEnd()) {
        // An empty number is cached only by the ZS-DMS branch, so here it means that the case is
        // to be skipped. The user thus sees the message once per case and not for each of its
        // documents.
        Overslaan = gevonden->isEmpty();
        return *gevonden;
    }
    QString nummer = ZaakID >= 0 ? FData.GetExternZaakIDByZaakID(ZaakID) : QString();
    if (FUseZsDms) {
        if (nummer.isEmpty()) {
            const int produkt =
                FData.Db().GetInteger(QStringLiteral("SELECT PRODUKTTYPENR FROM ZAAK WHERE ZAAKID = :z"),
                                      {{QStringLiteral("z"), ZaakID}}, -1);
            const QString text =
                Format(QStringLiteral("De zaak betreffende \"%s\" heeft geen externe zaaksleutel. "
                                      "De bijbehorende documenten worden niet geüpload."),
                       FData.GetProduktType(produkt));
            Debug(text);
            UserInteraction().ShowMessage(text);
            Overslaan = true;
        }
        FZaakNummerCache.insert(ZaakID, nummer);
        return nummer;
    }
    if (nummer.isEmpty()) {
        const QDate vandaag = DateTimeToQDateTime(Now()).date();
        nummer = CouplingServices().Zakenmagazijn->NieuwZaaknummer(QStringLiteral("YOL"), vandaag.year(),
                                                                   vandaag.month());
        if (nummer.isEmpty())
            throw Exception(QStringLiteral("Het zakenmagazijn gaf geen nieuw zaaknummer."));
        // Committed at once, so that the rollback after a failing upload does not lose a number
        // already given out. Without a case there is no row to keep it in.
        if (ZaakID >= 0) {
            FData.Db().ExecuteSQLStatement(
                QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = :k WHERE ZAAKID = :z"),
                {{QStringLiteral("k"), nummer}, {QStringLiteral("z"), ZaakID}});
            FData.Db().CommitRetaining();
        }
        FeDocsClient->RegistreerZaak(nummer);
        Debug(Format(QStringLiteral("velmark zaak geregistreerd; %s"), nummer));
    }
    Debug(Format(QStringLiteral("TfrmEDocsScreen.GetVmrkZaakID(ZaakID: %d): %s"), ZaakID, nummer));
    // Rows without a case share the key -1: the first one requests a number and the others reuse
    // it for the rest of the run.
    FZaakNummerCache.insert(ZaakID, nummer);
    return nummer;
}

// True means that the row has an outside key and the change is committed, which is what MoveRij
// needs before it deletes the file. False means not uploaded, and the file stays; errors from the
// client or the database are thrown.
bool TDmsVerplaatsing::MoveFile(TRij& Rij)
{
    const QString bestand = FileOf(Rij);
    if (bestand.isEmpty() || !QFileInfo(bestand).isFile()) {
        Debug(Format(QStringLiteral("file does not exist: %s"), bestand));
        return false;
    }
    if (!FData.DocIsAccessible(bestand))
        return false;
    // Gives the key column: "DOCUMENT" becomes "DOCUMENTID". Table and column names cannot be
    // bound as parameters, so they are written into the statement, while the values are bound.
    const QString id = Format(QStringLiteral("%sID"), Rij.Tabel);
    // A row that already has a key updates the existing document and keeps that key; no case
    // number is needed for it.
    if (!Rij.ExternID.isEmpty()) {
        Debug(Format(QStringLiteral("update in %s: %s"), FDmsName, bestand));
        if (FUseZsDms)
            TZsDmsClient::UpdateDocument(bestand, Rij.ExternID); // refuses: ZS-DMS takes no versions
        else
            FeDocsClient->UpdateDocument(bestand, Rij.ExternID);
    } else {
        Debug(Format(QStringLiteral("write to %s: %s"), FDmsName, bestand));
        bool overslaan = false;
        const QString nummer = ZaakNummer(Rij.ZaakID, overslaan);
        if (overslaan)
            return false;
        QString extern_;
        const bool gelukt =
            FUseZsDms ? FZsDmsClient->AddDocument(extern_, nummer, bestand, Rij.Beschrijving, Rij.Auteur,
                                                  Rij.Titel, int(Rij.Documenttype), Rij.Datum)
                      : FeDocsClient->AddDocument(extern_, nummer, bestand, Rij.Documenttype,
                                                  Rij.Beschrijving, rvVertrouwelijk);
        // Success without an id counts as a failure: the row would have no key to find the
        // document by, while the caller would go on to delete the local file.
        if (!gelukt || extern_.isEmpty()) {
            Debug(Format(QStringLiteral("  adding to %s failed"), FDmsName));
            return false;
        }
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE %1 SET EXTERNID = :e WHERE %2 = :id").arg(Rij.Tabel, id),
            {{QStringLiteral("e"), extern_}, {QStringLiteral("id"), Rij.ID}});
        Rij.ExternID = extern_;
        Debug(QStringLiteral("  done"));
    }
    // The checksum is taken here because the file still exists; MoveRij deletes it after this
    // method returns.
    if (Rij.Tabel == u"DOCUMENT")
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = :m WHERE DOCUMENTID = :id"),
            {{QStringLiteral("m"), FData.GetMD5(bestand)}, {QStringLiteral("id"), Rij.ID}});
    // One commit covers both the new key and the checksum, so they are stored together.
    FData.Db().CommitRetaining();
    return true;
}

// Needs no Prepare: it makes its own client for the subject's area and uses eDocs whatever the
// ZS-DMS setting says.
QString TDmsVerplaatsing::GetFile(int SubjectId, const QString& ExternID, const QString& FileName)
{
    const QString naam = BareFileName(FileName);
    if (naam.isEmpty() || naam == u"." || naam == u"..")
        throw EFileError(Format(QStringLiteral("Ongeldige bestandsnaam: %s"), FileName));
    const QString map = GetUserAppFolder(QStringLiteral("yoledocs"));
    QDir().mkpath(map);
    // The subject number keeps files with equal names apart: subject 12 and "brief.doc" give
    // "12_brief.doc". The same subject and name lead to the same path again.
    const QString pad = Format(QStringLiteral("%s/%d_%s"), map, SubjectId, naam);
    TeDocsClient client(FData, FData.GetGebiedID(SubjectId), QStringLiteral("YOL"));
    client.GetDocument(-1, ExternID, pad, false, false);
    return pad;
}
