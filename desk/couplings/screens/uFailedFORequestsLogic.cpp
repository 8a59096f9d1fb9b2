/*
 * Lists the parked requests and runs, deletes or explains one of them. A run goes from Verwerken
 * or VerwerkBestand to VerwerkSoapBericht, which switches to the service user and picks the front
 * office or the ZS-DMS route by setting. That route has ExtractAction parse the XML and name the
 * request, looks up the handler for that name and calls it. Verwerken does not delete the parked
 * rows itself but hands the handler a callback that does. Failures are thrown as Exception, for
 * the screen to show.
 */
#include "desk/couplings/screens/uFailedFORequestsLogic.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/dmInstance.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/uZsDmsClient.h"
#include "desk/couplings/clients/uZsDmsLib.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "desk/couplings/intake/uAanvraagSoorten.h"
#include "domain/dmData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringConverter>
#include <QStringDecoder>
#include <array>

namespace {

const QString KlasseNaam = QStringLiteral("TfrmFailedFORequests");

void LogStandaard(const QString& Regel)
{
    Log().AddLog(ltStandard, Regel);
}

// The user number of the three domain modules, the service user's while a message runs.
class TGebruikerWissel {
public:
    // The three modules must be different objects. If one came twice, the second save would read
    // the number that was just set, and the destructor would put that one back last.
    TGebruikerWissel(std::array<TmodInstance*, 3> Modules, int Gebruiker) : FModules(Modules)
    {
        for (std::size_t i = 0; i < FModules.size(); ++i) {
            FOud[i] = FModules[i]->Gebruikernummer();
            FModules[i]->SetGebruikernummer(Gebruiker);
        }
    }
    // Runs on every way out of the scope, also when a handler throws, and gives each module its
    // own old number back, since the three may have differed.
    ~TGebruikerWissel()
    {
        for (std::size_t i = 0; i < FModules.size(); ++i)
            FModules[i]->SetGebruikernummer(FOud[i]);
    }
    // A copy would put the old numbers back a second time, perhaps in the middle of another run.
    TGebruikerWissel(const TGebruikerWissel&) = delete;
    TGebruikerWissel& operator=(const TGebruikerWissel&) = delete;

private:
    std::array<TmodInstance*, 3> FModules;
    std::array<int, 3> FOud{};
};

} // namespace

// Turns the bytes of a message into text. A byte order mark always wins, for instance EF BB BF for
// UTF-8 or FE FF for big-endian UTF-16, and the decoder drops it from the result. Without a mark
// Utf8Fallback decides: a lone byte E9 becomes é as Windows-1252, but a replacement character as
// UTF-8. GetSoapMsg passes false for stored documents, VerwerkBestand passes true for files.
QString LeesBericht(const QByteArray& Bytes, bool Utf8Fallback)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(Bytes);
    if (bom && Bytes.size() >= 2 &&
        (Bytes.startsWith("\xEF\xBB\xBF") || Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF"))) {
        QStringDecoder decoder(*bom);
        return decoder.decode(Bytes);
    }
    if (Utf8Fallback)
        return QString::fromUtf8(Bytes);
    return Win1252Decode(Bytes);
}

// The window that the constructor sets only tells that the overview is not available; ToonAlle
// uses it with an empty key.
void TZaakDocumentenVenster::ToonZaak(const QString&)
{
    UserInteraction().ShowMessage(
        QStringLiteral("Het overzicht van de ZS-DMS-zaakdocumenten is niet beschikbaar."));
}

void TZaakDocumentenVenster::ToonAlle()
{
    ToonZaak(QString());
}

TFailedFORequestsLogic::TFailedFORequestsLogic(TmodInstance& AInstance, TmodDataParent& ADataParent,
                                               TmodData& AData)
    : FInstance(AInstance), FDataParent(ADataParent), FData(AData),
      FZaakDocumenten(std::make_shared<TZaakDocumentenVenster>())
{}

bool TFailedFORequestsLogic::Ja(const char* Instelling)
{
    return FData.Ini().InstellingIsJa(FData.Db(), QString::fromLatin1(Instelling), 1);
}

bool TFailedFORequestsLogic::VerwerkBestandZichtbaar() const
{
    return FData.DebugMode();
}

bool TFailedFORequestsLogic::ToonDocumentenZichtbaar()
{
    const int ergens = FData.Db().GetInteger(
        QStringLiteral(
            "SELECT COUNT(*) FROM GEBIEDINST GI, INSTELLING I WHERE GI.INSTELLINGNR = I.INSTELLINGID "
            "AND lower(I.NAAM) = 'zsdms_service_aan' AND GI.WAARDE = 'ja'"),
        0);
    // One GEBIEDINST row with the value 'ja' is enough. With a count of 0 the && stops and the
    // supplier is not looked up.
    return ergens > 0 && GetLeverancierZsDms(FData.Db(), 1) == lvKorvelin;
}

std::vector<TFoFoutRegel> TFailedFORequestsLogic::VulLijst()
{
    TOraBaseDatabase& db = FData.Db();
    // The first reason of every parked request with its category, read in one pass.
    QHash<int, QPair<QString, QString>> eerste;
    {
        // Both lookups are read completely here, so the main loop needs no query per row.
        QHash<int, QString> categorieen;
        TQueryHandle c =
            db.OpenQuery(QStringLiteral("SELECT FOFOUTREDENCATID, CATEGORIE FROM FOFOUTREDENCAT"));
        for (; !c->Eof(); c->Next())
            categorieen.insert(c->Value(0).toInt(), c->Value(1).toString());
        c.Close();
        TQueryHandle r = db.OpenQuery(QStringLiteral("SELECT FOFOUTBERICHTNR, FOFOUTREDENCATNR, MELDING FROM "
                                                     "FOFOUTREDEN ORDER BY FOFOUTBERICHTNR, FOFOUTREDENID"));
        for (; !r->Eof(); r->Next()) {
            const int bericht = r->Value(0).toInt();
            // The rows come ordered by message and then by reason id, so the first one seen is the
            // lowest: with reasons 7 and 9 for message 3, reason 7 is kept and 9 is skipped. A
            // category number without a row gives an empty category.
            if (!eerste.contains(bericht))
                eerste.insert(bericht, {categorieen.value(r->Value(1).toInt()), r->Value(2).toString()});
        }
    }
    const QString formaat = FData.Ini().InstellingByName(db, QStringLiteral("datumformaat"), 1);
    std::vector<TFoFoutRegel> regels;
    TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT * FROM FOFOUTBERICHT ORDER BY DATUM"));
    regels.reserve(std::size_t(q->RecordCount()));
    LogStandaard(Format(QStringLiteral("Er zijn %d records in FOFOUTBERICHT gevonden."), q->RecordCount()));
    for (; !q->Eof(); q->Next()) {
        TFoFoutRegel r;
        const TDateTime datum = FieldValueToDateTime(q->FieldByName(QStringLiteral("DATUM")));
        // A date of 0 or lower counts as not filled in.
        r.Datum = datum > 0 ? FormatDateTime(formaat, datum) : QStringLiteral("onbekend");
        r.Zaaksleutel = q->FieldByName(QStringLiteral("EXTERNEZAAKSLEUTEL")).toString();
        const int id = q->FieldByName(QStringLiteral("FOFOUTBERICHTID")).toInt();
        const auto reden = eerste.constFind(id);
        // A parked message without reasons is still listed, with this fixed text and an empty
        // category, so that it can be run or deleted.
        if (reden == eerste.cend()) {
            r.Melding = QStringLiteral("Geen foutreden gevonden.");
        } else {
            r.Categorie = reden->first;
            r.Melding = reden->second;
        }
        r.FoutBerichtID = QString::number(id);
        // Logged before the push_back below, which moves the strings out of r.
        Log().AddLog(ltDebug,
                     Format(QStringLiteral("| datum: %s | zaaksleutel: %s | categorie: %s | reden: %s | "
                                           "subject: %s | foutBerichtID: %s |"),
                            r.Datum, r.Zaaksleutel, r.Categorie, r.Melding, r.Subject, r.FoutBerichtID));
        regels.push_back(std::move(r));
    }
    return regels;
}

// Finds the text of a message in one of two places. A FoBerichtID of 1 or more is read from the
// FOBERICHT table. Anything lower, such as -1 or the 0 that an empty FOBERICHTNR gives, means that
// the text lies in the document system under ExternID; it is then downloaded to a file and read
// from there.
QString TFailedFORequestsLogic::GetSoapMsg(int FoBerichtID, const QString& ExternID)
{
    if (FoBerichtID >= 1)
        return FData.Db().GetText(
            Format(QStringLiteral("select bericht from fobericht where foberichtid = %d"), FoBerichtID));
    // The outside id names no folder: a safe base name inside "yoledocs".
    const QString map = QDir::cleanPath(GetUserAppFolder(QStringLiteral("yoledocs")));
    QDir().mkpath(map);
    const QString bestand = map + u'/' + MakeFileNameSafe(ExternID) + QStringLiteral(".xml");
    // The file must lie directly in the folder. A name that still held a path, such as a/b, would
    // give the parent map/a and is refused before anything is fetched.
    if (QFileInfo(bestand).absolutePath() != QFileInfo(map).absoluteFilePath())
        throw Exception(QStringLiteral("Cannot get soap message from DMS."));
    bool gehaald = false;
    // eDocs goes first when its setting is on; ZS-DMS is used in all other cases, without a look
    // at its own setting.
    if (Ja("edocs_koppeling")) {
        TeDocsClient client(FData, 1, QStringLiteral("Yol"));
        gehaald = client.GetDocument(-1, ExternID, bestand, false, true);
    } else {
        TZsDmsClient client(FData, 1);
        gehaald = client.GetDocument(-1, ExternID, bestand, nullptr, false, true);
    }
    if (!gehaald)
        throw Exception(QStringLiteral("Cannot get soap message from DMS."));
    QFile f(bestand);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot get soap message from DMS."));
    return LeesBericht(f.readAll(), false);
}

// Parses the message and sets Naam to the local name of the request. The caller owns the returned
// document and must keep it while it uses nodes from it.
TXmlDocPtr TFailedFORequestsLogic::ExtractAction(const QString& SoapMsg, QString& Naam)
{
    TXMLParseError fout;
    // The text was already decoded and is written as UTF-8 here, so that encoding is named to the
    // parser, whatever the XML declaration in the message says.
    TXmlDocPtr doc = ParseXMLSafely(SoapMsg.toUtf8(), fout, "UTF-8");
    if (doc && doc->intSubset) {
        // A SOAP message carries no document type declaration; its entities are refused with it.
        fout = {xmlGetLineNo(reinterpret_cast<xmlNodePtr>(doc->intSubset)) > 0
                    ? int(xmlGetLineNo(reinterpret_cast<xmlNodePtr>(doc->intSubset)))
                    : 1,
                0, QStringLiteral("document type declarations are not accepted")};
        // With doc empty the message leaves through the same throw as a parse error, carrying the
        // line found above, or 1 when libxml2 gives no positive line number.
        doc.reset();
    }
    if (!doc)
        throw Exception(Format(QStringLiteral("Error parsing XML. Line: %d, pos: %d, reason: %s, doc: %s"),
                               fout.Line, fout.Pos, fout.Reason, SoapMsg));
    if (!doc->children)
        throw Exception(Format(QStringLiteral("XML has no first child. Doc: %s"), SoapMsg));
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root)
        throw Exception(Format(QStringLiteral("XML has no root element. Doc: %s"), SoapMsg));
    auto lokaal = [](xmlNodePtr N) { return QString::fromUtf8(reinterpret_cast<const char*>(N->name)); };
    Naam = lokaal(root);
    // A request may come with or without a SOAP envelope. Envelope/Body/zakLk01 gives "zakLk01"; a
    // bare zakLk01 root gives the same name. A declared prefix such as soap: is not part of the
    // node name, so it does not disturb the comparison.
    if (Naam == QLatin1String("Envelope")) {
        try {
            xmlNodePtr body = FindXMLChild(root, "Body");
            if (!body)
                throw Exception(QStringLiteral("The envelope has no element Body."));
            // Takes the first element, so white space or a comment before it in Body does no harm.
            xmlNodePtr kind = xmlFirstElementChild(body);
            if (!kind)
                throw Exception(QStringLiteral("The element Body has no child element."));
            Naam = lokaal(kind);
        } catch (const Exception& e) {
            throw Exception(
                Format(QStringLiteral("Can't find first child in soap body. Error: %s"),
                       FormatExceptionText(KlasseNaam + QStringLiteral(".ExtractAction"), e, false)));
        }
    }
    LogStandaard(QStringLiteral("Request: ") + Naam);
    return doc;
}

// Runs one message and tells the user how it ended. EDocsID and FoBerichtID say where the text
// came from: a message from the document system has an id and -1, one from FOBERICHT has a number
// of 1 or more, and a file has an empty id and -1. An Exception from a route skips the closing
// message and goes to the caller.
TSoapBerichtUitkomst TFailedFORequestsLogic::VerwerkSoapBericht(const QString& SoapMsg,
                                                                const QString& EDocsID, int FoBerichtID,
                                                                TDateTime Aanvraagdatum,
                                                                std::function<void()> BijCommit)
{
    LogStandaard(
        Format(QStringLiteral("TfrmFailedFORequests.VerwerkSoapBericht(SoapMsg; EDocsID: %s; FoBerichtID: "
                              "%d; Aanvraagdatum: %s)"),
               EDocsID, FoBerichtID, FormatDateTime(QStringLiteral("yyyy-mm-dd"), Aanvraagdatum)));
    LogStandaard(SoapMsg);
    QString dienst;
    const int gebruiker = FDataParent.GetGebruikerExterneBron(dienst);
    // The object must have a name: it holds the service user's number on the modules until the
    // method returns, so also during the closing message. A temporary would put the old numbers
    // back at once.
    const TGebruikerWissel wissel({&FInstance, &FDataParent, &FData}, gebruiker);
    // True only for a message that came from the document system. With id "A12" and -1 it is a
    // retry; with FOBERICHT number 25, or a file with its empty id, it is not.
    const bool retry = !EDocsID.isEmpty() && FoBerichtID == -1;
    TSoapBerichtUitkomst uitkomst;
    bool gedraaid = true;
    // With both settings on only the front office route runs; a name it does not know is an error
    // there and is not tried as ZS-DMS.
    if (Ja("front_office_koppeling"))
        uitkomst = VerwerkFoBericht(SoapMsg, EDocsID, FoBerichtID, Aanvraagdatum, retry, BijCommit);
    else if (Ja("zsdms_service_aan"))
        uitkomst = VerwerkZsDmsBericht(SoapMsg, EDocsID, FoBerichtID, Aanvraagdatum, retry, BijCommit);
    else
        gedraaid = false;
    QString tekst;
    // The order counts: success first, then parked, then no route at all. What is left is a
    // handler that ran but neither processed nor parked the message. When no route ran, uitkomst
    // still has its default values, which must both be false for this to work.
    if (uitkomst.Verwerkt)
        tekst = QStringLiteral("Het bericht is zonder fouten verwerkt.");
    else if (uitkomst.Geparkeerd)
        tekst =
            retry
                ? QStringLiteral("Het verwerken is niet gelukt. Het bericht is opnieuw toegevoegd aan de "
                                 "onverwerkte aanvragen.")
                : QStringLiteral("Het verwerken is niet gelukt. Het bericht is toegevoegd aan de onverwerkte "
                                 "aanvragen.");
    else if (!gedraaid)
        tekst =
            QStringLiteral("Het bericht is niet verwerkt: de koppeling met het frontoffice en die met ZS-DMS "
                           "staan allebei uit.");
    else
        tekst =
            QStringLiteral("Het verwerken is niet gelukt en het bericht kon niet worden toegevoegd aan de "
                           "onverwerkte aanvragen; er is niets van bewaard.");
    UserInteraction().ShowMessage(tekst);
    return uitkomst;
}

TSoapBerichtUitkomst TFailedFORequestsLogic::VerwerkFoBericht(const QString& SoapMsg, const QString& EDocsID,
                                                              int FoBerichtID, TDateTime Aanvraagdatum,
                                                              bool Retry,
                                                              const std::function<void()>& BijCommit)
{
    QString naam;
    TXmlDocPtr doc = ExtractAction(SoapMsg, naam);
    const TAanvraagSoort soort = ZoekAanvraagSoort(akFrontOffice, naam);
    // An unknown name throws before a handler is called, so the message is neither run nor parked
    // by this attempt.
    if (!soort)
        throw Exception(QStringLiteral("Unknown request type: ") + naam);
    TAanvraagOpdracht o;
    o.Data = &FData;
    // A borrowed pointer: doc has to stay alive until the handler has returned.
    o.Request = doc.get();
    // In a retry the handler gets no text, only the parsed request and EDocsID, the id under which
    // the text already lies in the document system.
    o.SoapMsg = Retry ? QString() : SoapMsg;
    o.Aanvraagdatum = Aanvraagdatum;
    o.IsRetry = Retry;
    o.EDocsID = EDocsID;
    o.FoBerichtID = FoBerichtID;
    o.IsService = false;
    o.BijCommit = BijCommit;
    const TAanvraagUitkomst u = soort(o);
    return {u.Verwerkt, u.Geparkeerd};
}

TSoapBerichtUitkomst TFailedFORequestsLogic::VerwerkZsDmsBericht(const QString& SoapMsg,
                                                                 const QString& EDocsID, int FoBerichtID,
                                                                 TDateTime Aanvraagdatum, bool Retry,
                                                                 const std::function<void()>& BijCommit)
{
    QString naam;
    TXmlDocPtr doc = ExtractAction(SoapMsg, naam);
    // Only zakLk01 is accepted on this route. Any other name gives an empty function and so the
    // same error as an unknown type, even if a handler were registered for it.
    const TAanvraagSoort soort =
        naam == QLatin1String("zakLk01") ? ZoekAanvraagSoort(akZsDms, naam) : TAanvraagSoort();
    if (!soort)
        throw Exception(QStringLiteral("Unknown request type: ") + naam);
    TAanvraagOpdracht o;
    o.Data = &FData;
    o.Request = doc.get();
    o.SoapMsg = Retry ? QString() : SoapMsg;
    // A new run of a ZS-DMS message is dated now; its own start date replaces it there.
    o.Aanvraagdatum = Retry ? Aanvraagdatum : Now();
    o.IsRetry = Retry;
    o.EDocsID = EDocsID;
    o.FoBerichtID = FoBerichtID;
    o.IsService = false;
    o.BijCommit = BijCommit;
    const TAanvraagUitkomst u = soort(o);
    return {u.Verwerkt, u.Geparkeerd};
}

// Reads where the text of a parked message lies, fetches it and runs it again.
TSoapBerichtUitkomst TFailedFORequestsLogic::Verwerken(int Id)
{
    QString docnr;
    int berichtnr = -1;
    TDateTime datum = 0;
    {
        TQueryHandle q = FData.Db().OpenQuery(Format(
            QStringLiteral(
                "SELECT SOAPEXTERNDOCNR, FOBERICHTNR, DATUM FROM FOFOUTBERICHT WHERE FOFOUTBERICHTID = %d"),
            Id));
        // The grid can be older than the table, so the row may have gone since it was listed.
        if (q->IsEmpty())
            throw Exception(Format(QStringLiteral("Het onverwerkte bericht %d bestaat niet meer."), Id));
        docnr = q->FieldByName(QStringLiteral("SOAPEXTERNDOCNR")).toString();
        berichtnr = q->FieldByName(QStringLiteral("FOBERICHTNR")).toInt();
        datum = FieldValueToDateTime(q->FieldByName(QStringLiteral("DATUM")));
    }
    LogStandaard(Format(QStringLiteral("Bericht %d (extern id %s) dd %s verwerken."), berichtnr, docnr,
                        FormatDateTime(QStringLiteral("yyyy-mm-dd"), datum)));
    const QString bericht = GetSoapMsg(berichtnr, docnr);
    // The deletion is handed along and not done here: as long as the handler does not call it, the
    // parked rows stay and the message can be tried again. Id is copied into the lambda.
    return VerwerkSoapBericht(bericht, docnr, berichtnr, datum, [this, Id] { VerwijderBerichtRijen(Id); });
}

void TFailedFORequestsLogic::VerwijderBerichtRijen(int Id)
{
    // The reasons go before their message, so that no reason is left pointing to a message that is
    // gone. There is no commit here, which lets a handler take both deletes into its own
    // transaction; VerwijderBericht adds the commit for a deletion by the user.
    FData.Db().ExecuteSQLStatement(
        Format(QStringLiteral("DELETE FROM FOFOUTREDEN WHERE FOFOUTBERICHTNR=%d"), Id));
    FData.Db().ExecuteSQLStatement(
        Format(QStringLiteral("DELETE FROM FOFOUTBERICHT WHERE FOFOUTBERICHTID=%d"), Id));
}

void TFailedFORequestsLogic::VerwijderBericht(int Id)
{
    VerwijderBerichtRijen(Id);
    FData.Db().CommitRetaining();
}

// Returns false when the user says no and true after the deletion.
bool TFailedFORequestsLogic::Verwijderen(int Id)
{
    if (!UserInteraction().AskYesNo(
            QStringLiteral("Weet u zeker dat u het onverwerkte bericht wilt verwijderen?")))
        return false;
    // -1 is what the screen passes when it finds no usable id in the selected row.
    if (Id == -1)
        throw Exception(Format(QStringLiteral("%s.%s %s"), KlasseNaam, QStringLiteral("VerwijderenClick"),
                               QStringLiteral("Krijg id niet terug van grid")));
    VerwijderBericht(Id);
    return true;
}

TSoapBerichtUitkomst TFailedFORequestsLogic::VerwerkBestand(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(Format(QStringLiteral("Kan bestand %s niet lezen."), FileName));
    // The empty id and -1 mark a message that was not stored before, so it is no retry and the
    // handler gets the full text. No callback goes along, as there are no parked rows to remove.
    return VerwerkSoapBericht(LeesBericht(f.readAll(), true), QString(), -1, Now());
}

void TFailedFORequestsLogic::ToonZaakDocumenten(bool MetSelectie, const QString& Zaaksleutel)
{
    // MetSelectie decides, not the key: a selected row with an empty key does not fall back to the
    // documents of all cases.
    if (!MetSelectie) {
        FZaakDocumenten->ToonAlle();
        return;
    }
    // The key is text from outside, so it is bound as a parameter and a quote in it cannot break
    // the statement. Upper and lower case count as equal.
    const int aantal = FData.Db().GetInteger(
        QStringLiteral(
            "SELECT COUNT(*) FROM ZSDMSZAAKHASDOC WHERE LOWER(EXTERNEZAAKSLEUTEL) = LOWER(:sleutel)"),
        {{QStringLiteral("sleutel"), Zaaksleutel}}, 0);
    if (aantal > 0)
        FZaakDocumenten->ToonZaak(Zaaksleutel);
    else
        UserInteraction().ShowMessage(QStringLiteral("Geen documenten gevonden."));
}

// Builds the text for the double click: first all reasons, not just the one in the grid, then the
// message itself.
QStringList TFailedFORequestsLogic::DubbelklikTekst(int Id)
{
    if (Id == -1)
        throw Exception(Format(QStringLiteral("%s.%s %s"), KlasseNaam,
                               QStringLiteral("lstvAanvragenDblClick"),
                               QStringLiteral("Krijg id niet terug van grid")));
    QStringList regels;
    {
        // The LEFT JOIN keeps a reason whose category row is missing; its line then starts with an
        // empty category.
        TQueryHandle r = FData.Db().OpenQuery(
            QStringLiteral("SELECT R.MELDING, C.CATEGORIE FROM FOFOUTREDEN R LEFT JOIN FOFOUTREDENCAT C ON "
                           "C.FOFOUTREDENCATID = R.FOFOUTREDENCATNR WHERE R.FOFOUTBERICHTNR = :id ORDER BY "
                           "R.FOFOUTREDENID"),
            {{QStringLiteral("id"), Id}});
        // Without reasons the heading and the blank line after them are left out too.
        if (!r->IsEmpty()) {
            regels << QStringLiteral("Niet verwerkt vanwege:");
            for (; !r->Eof(); r->Next())
                regels << Format(QStringLiteral("%s: %s"), r->Value(1).toString(), r->Value(0).toString());
            regels << QString();
        }
    }
    QString docnr;
    int berichtnr = -1;
    {
        TQueryHandle q = FData.Db().OpenQuery(
            Format(QStringLiteral(
                       "SELECT SOAPEXTERNDOCNR, FOBERICHTNR FROM FOFOUTBERICHT WHERE FOFOUTBERICHTID = %d"),
                   Id));
        if (!q->IsEmpty()) {
            docnr = q->Value(0).toString();
            berichtnr = q->Value(1).toInt();
        }
    }
    // The whole message is added as one entry, with its own line breaks inside.
    regels << QStringLiteral("Soap bericht:") << GetSoapMsg(berichtnr, docnr);
    return regels;
}
