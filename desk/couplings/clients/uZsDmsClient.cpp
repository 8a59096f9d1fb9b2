/*
 * Carries out one area's exchanges with an external case and document system: gathers data from
 * the database, has the ZsDms... builders make a StUF message, posts it over SOAP and checks the
 * answer. Changes go through Kennisgeving, which matches the answer to the message's reference
 * number; questions go through Vraag, which matches it to the key asked for; new identifications
 * come from GenereerID at a third address. Operations on an existing case first look up its
 * external key and send nothing when there is none. The service class at the end builds a fresh
 * client for each call, so settings are read again every time.
 */
#include "desk/couplings/clients/uZsDmsClient.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uProduktType.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"
#include "domain/uExternDocument.h"

#include <QFileInfo>
#include <libxml/xpath.h>

namespace {

// A query without rows gives an empty text, so callers need not test for a missing record before
// they read its columns.
QString Veld(const TQueryHandle& q, const char* Naam)
{
    if (q->IsEmpty())
        return QString();
    return q->FieldByName(QString::fromLatin1(Naam)).toString().trimmed();
}

// The result 0 stands for "no date" and covers three cases: no row, a null column and a value that
// does not convert to a valid date.
TDateTime DatumVeld(const TQueryHandle& q, const char* Naam)
{
    if (q->IsEmpty())
        return 0;
    const QVariant v = q->FieldByName(QString::fromLatin1(Naam));
    if (v.isNull())
        return 0;
    const QDateTime d = v.toDateTime();
    return d.isValid() ? QDateTimeToDateTime(d) : 0;
}

// Works for both person tables because they share these column names, except for the citizen
// number: the caller passes SOFINUMMER for persoon and BSNUMMER for subpersoon. When the row is
// missing, all texts stay empty and the birth date is 0.
void PersoonUit(const TQueryHandle& q, const char* BsnVeld, TZsDmsInitiator& p)
{
    p.Bsn = Veld(q, BsnVeld);
    p.Geslachtsnaam = Veld(q, "ACHTERNAAM");
    p.Voorvoegsel = Veld(q, "TUSSENVOEGSEL");
    p.Voorletters = Veld(q, "VOORLETTERS");
    p.Voornamen = Veld(q, "VOORNAAM");
    p.Geslacht = Veld(q, "GESLACHT");
    p.Geboortedatum = DatumVeld(q, "GEBOORTEDATUM");
    p.Adres.Plaats = Veld(q, "PLAATS");
    p.Adres.Straat = Veld(q, "STRAATNAAM");
    p.Adres.Huisnummer = Veld(q, "STRAATNUMMER");
    p.Adres.Huisletter = Veld(q, "STRAATLETTER");
    p.Adres.Postcode = Veld(q, "POSTCODE");
}

} // namespace

// FData and FHuidigGebied must be set before the body runs, since Setting() uses both. The client
// keeps AData by reference, so the data module has to outlive it. Nearly all settings are copied
// here once; a later change in the database is not seen by an existing client.
TZsDmsClient::TZsDmsClient(TmodDataParent& AData, int GebiedID) : FData(AData), FHuidigGebied(GebiedID)
{
    FLeverancier = LeverancierZsDmsFromText(Setting("zsdms_externe_leverancier"));
    // Filled by position: organisation, application, administration, user. Swapping two lines
    // would still compile but would put the wrong names into the messages. The sender below has
    // the same order.
    FPartijen.Ontvanger = {
        Setting("zsdms_externe_ontvanger_organisatie"), Setting("zsdms_externe_ontvanger_applicatie"),
        Setting("zsdms_externe_ontvanger_administratie"), Setting("zsdms_externe_ontvanger_gebruiker")};
    FPartijen.Zender = {
        Setting("zsdms_externe_zender_organisatie"), Setting("zsdms_externe_zender_applicatie"),
        Setting("zsdms_externe_zender_administratie"), Setting("zsdms_externe_zender_gebruiker")};
    FServerAddressBeantwoordVraag = Setting("zsdms_externe_adres_beantwoordvraag");
    FServerAddressOntvangAsynchroon = Setting("zsdms_externe_adres_ontvangasynchroon");
    FServerAddressVrijeBerichten = Setting("zsdms_externe_adres_vrijeberichten");
    FStatusAfgehandeld = Setting("zsdms_externe_zaakstatus_afgehandeld");
    FStatusAfgehandeldVolgnummer = Setting("zsdms_externe_zaakstatus_afgehandeld_vnr");
    FStatusInBehandeling = Setting("zsdms_externe_zaakstatus_behandeling");
    FStatusInBehandelingVolgnummer = Setting("zsdms_externe_zaakstatus_behandeling_vnr");
    FStatusOntvangen = Setting("zsdms_externe_zaakstatus_ontvangen");
    FStatusOntvangenVolgnummer = Setting("zsdms_externe_zaakstatus_ontvangen_vnr");
    FStatusOpgeschort = Setting("zsdms_externe_zaakstatus_opgeschort");
    FStatusOpgeschortVolgnummer = Setting("zsdms_externe_zaakstatus_opgeschort_vnr");
}

QString TZsDmsClient::Setting(const char* Name) const
{
    return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FHuidigGebied);
}

// The single way out for all messages: the SOAP action is derived from the operation name, so that
// name has to fit the message body passed along with it.
QString TZsDmsClient::Send(const QString& Address, const QString& Operatie, const QString& Bericht)
{
    return TQorSoapClient::SimplySendRequest(Address, ZsDmsSoapAction(Operatie), Bericht);
}

// Referentienummer must be the one the builder returned for this very message, because the answer
// is checked against it. Callers therefore pass the same local variable to the builder and to this
// method.
void TZsDmsClient::Kennisgeving(const QString& Operatie, const QString& Bericht,
                                const QString& Referentienummer)
{
    CheckKennisgevingAntwoord(Send(FServerAddressOntvangAsynchroon, Operatie, Bericht), Referentienummer);
}

// Sleutel is the identification the question was about: the document's for zvDocument, the case
// number for the other kinds used here. The answer is checked before it is returned, so callers
// parse only an answer that passed.
QString TZsDmsClient::Vraag(const QString& Operatie, const QString& Bericht, TZsDmsVraag Soort,
                            const QString& Sleutel)
{
    const QString antwoord = Send(FServerAddressBeantwoordVraag, Operatie, Bericht);
    CheckVraagAntwoord(antwoord, Soort, Sleutel);
    return antwoord;
}

// Zaak selects both the message and the matching operation name, which must stay a pair. The
// reference number is only an output of the builder and is not used further; the new
// identification is read straight from the answer.
QString TZsDmsClient::GenereerID(bool Zaak)
{
    QString ref;
    const QString bericht = ZsDmsGenereerIDBericht(FPartijen, Zaak, ref);
    return IdentificatieUitAntwoord(Send(FServerAddressVrijeBerichten,
                                         Zaak ? QStringLiteral("genereerZaakIdentificatie_Di02")
                                              : QStringLiteral("genereerDocumentIdentificatie_Di02"),
                                         bericht));
}

QString TZsDmsClient::GenereerZaakID()
{
    return GenereerID(true);
}

QString TZsDmsClient::GenereerDocumentID()
{
    return GenereerID(false);
}

// ExternKey and Zaaktype are usable only when this returns true. There are two ways to false: the
// case type is not coupled, or it is coupled but the case has no external key yet. In the first
// case the key is not even looked up.
bool TZsDmsClient::GekoppeldMetSleutel(int ZaakID, QString& ExternKey, TZsDmsZaaktype& Zaaktype)
{
    if (!FData.ZaaktypeIsGekoppeld(ZaakID, Zaaktype.Code))
        return false;
    ExternKey = FData.GetExternZaakIDByZaakID(ZaakID);
    if (ExternKey.isEmpty())
        return false;
    Zaaktype.Omschrijving = FData.GetZaakTypeBeschrijving(Zaaktype.Code);
    return true;
}

// Collects everything from the database and sends nothing. The initiator comes from one of two
// places: for a company it is the applicant among the case's parties, otherwise it is the
// subject's own subpersoon record. Referentienummer is filled by the builder and is needed
// afterwards by Kennisgeving.
QString TZsDmsClient::CreeerZaakBericht(int ZaakID, const QString& Zaaknummer, QString& Referentienummer)
{
    TOraBaseDatabase& db = FData.Db();
    TZsDmsNieuweZaak zaak;
    zaak.Zaaknummer = Zaaknummer;
    // Called here for the type code it fills in; CreeerZaak has already used the same call as its
    // test whether anything should be sent.
    FData.ZaaktypeIsGekoppeld(ZaakID, zaak.ZaaktypeCode);
    zaak.ZaaktypeOmschrijving = FData.GetZaakTypeBeschrijving(zaak.ZaaktypeCode);
    zaak.StatusOntvangen = FStatusOntvangen;
    const int subject = FData.GetSubjectIDByZaakID(ZaakID);
    const int bedrijf = FData.GetBedrijfIDFromSubjectID(subject);
    // A company takes precedence: with bedrijf above 0 the person lookup is skipped and -1 keeps
    // the second branch below from being considered.
    const int subpersoon = bedrijf > 0 ? -1 : FData.GetSubPersoonIDFromSubjectID(subject);
    TZsDmsAdres subjectAdres;
    if (bedrijf > 0) {
        zaak.IsBedrijf = true;
        {
            TQueryHandle q =
                db.OpenQuery(QStringLiteral("select straatnaam, straatletter, straatnummer, plaats, "
                                            "postcode from bedrijf where bedrijfid = :id"),
                             {{QStringLiteral("id"), bedrijf}});
            // Filled by position in the order place, street, number, letter, postcode, which
            // differs from the column order in the select above.
            zaak.BedrijfAdres = {Veld(q, "PLAATS"), Veld(q, "STRAATNAAM"), Veld(q, "STRAATNUMMER"),
                                 Veld(q, "STRAATLETTER"), Veld(q, "POSTCODE")};
        }
        subjectAdres = zaak.BedrijfAdres;
        const int aanvrager = FData.GetAanvrager(ZaakID);
        // The company record supplies only an address, so the person acting for it must come from
        // the applicant. Without one the message would have no initiator.
        QorAssert(aanvrager > 0,
                  QStringLiteral(
                      "TZsDmsClient.GetCreeerZaakRequest heeft een aanvrager onder de betrokkenen nodig."));
        TQueryHandle q = db.OpenQuery(QStringLiteral("select * from persoon where persoonid = :id"),
                                      {{QStringLiteral("id"), aanvrager}});
        // An applicant that is itself a legal person is passed on by name alone; the personal
        // fields such as initials and birth date are read only for a natural person.
        if (Veld(q, "ISRECHTSPERSOON") == u"1") {
            zaak.Initiator.NietNatuurlijkPersoon = true;
            zaak.Initiator.Naam = Veld(q, "NAAM");
        } else {
            PersoonUit(q, "SOFINUMMER", zaak.Initiator);
        }
    } else if (subpersoon > 0) {
        TQueryHandle q = db.OpenQuery(QStringLiteral("select * from subpersoon where subpersoonid = :id"),
                                      {{QStringLiteral("id"), subpersoon}});
        PersoonUit(q, "BSNUMMER", zaak.Initiator);
        subjectAdres = zaak.Initiator.Adres;
    }
    // The description is cut to 80 characters: one of 95 loses its last 15. The supplier branch
    // below replaces the text and therefore has to cut again.
    zaak.Omschrijving = zaak.ZaaktypeOmschrijving.left(80);
    // For this supplier the description tells cases apart by content instead of by type: the
    // event's name for product 22, otherwise the subject's address. That address is the company's
    // for a company and the initiator's own for a person; it is empty when neither was found.
    if (FLeverancier == lvDecos) {
        const int produkttype =
            db.GetInteger(QStringLiteral("select produkttypenr from zaak where zaakid = :id"),
                          {{QStringLiteral("id"), ZaakID}}, -1);
        if (produkttype == 22) // the events product
            zaak.Omschrijving = db.GetText(QStringLiteral("select naam from hoofdevent where zaaknr = :id"),
                                           {{QStringLiteral("id"), ZaakID}});
        else
            zaak.Omschrijving =
                JoinWithCommas(subjectAdres.Postcode, subjectAdres.Huisnummer, subjectAdres.Huisletter,
                               subjectAdres.Straat, subjectAdres.Plaats);
        zaak.Omschrijving = zaak.Omschrijving.left(80);
    }
    return ZsDmsCreeerZaakBericht(FPartijen, FLeverancier, zaak, Referentienummer);
}

// ExternZaaknummer is cleared first and filled only after the notification has been accepted. An
// empty value on return thus means the type is not coupled, and a number obtained for a creation
// that raised is not handed to the caller.
void TZsDmsClient::CreeerZaak(int ZaakID, QString& ExternZaaknummer)
{
    ExternZaaknummer.clear();
    QString code;
    if (!FData.ZaaktypeIsGekoppeld(ZaakID, code))
        return;
    const QString zaaknummer = GenereerZaakID();
    QString ref;
    const QString bericht = CreeerZaakBericht(ZaakID, zaaknummer, ref);
    Kennisgeving(QStringLiteral("creeerZaak_Lk01"), bericht, ref);
    ExternZaaknummer = zaaknummer;
}

// Translates the program's own code to the area's configured wording and sequence number: "OP"
// gives FStatusOpgeschort with FStatusOpgeschortVolgnummer. The comparison is exact, so "op" or an
// empty code raises. Description and number must come from the same pair.
void TZsDmsClient::StatusVoorCode(const QString& Statuscode, QString& Omschrijving, QString& Volgnummer) const
{
    if (Statuscode == u"ON") {
        Omschrijving = FStatusOntvangen;
        Volgnummer = FStatusOntvangenVolgnummer;
    } else if (Statuscode == u"ACC") {
        Omschrijving = FStatusInBehandeling;
        Volgnummer = FStatusInBehandelingVolgnummer;
    } else if (Statuscode == u"OP") {
        Omschrijving = FStatusOpgeschort;
        Volgnummer = FStatusOpgeschortVolgnummer;
    } else if (Statuscode == u"AF") {
        Omschrijving = FStatusAfgehandeld;
        Volgnummer = FStatusAfgehandeldVolgnummer;
    } else {
        throw Exception(QStringLiteral("Onbekende zaakstatus: %1").arg(Statuscode));
    }
}

// The coupling is tested before the code is translated, so an unknown status code raises only for
// a case that is coupled and has an external key; for any other case the call returns quietly.
void TZsDmsClient::ActualiseerZaakstatus(int ZaakID, const QString& Statuscode, const QString& MedewerkerID)
{
    Q_UNUSED(MedewerkerID); // the employee element carries no identification
    QString sleutel;
    TZsDmsZaaktype zaaktype;
    if (!GekoppeldMetSleutel(ZaakID, sleutel, zaaktype))
        return;
    QString omschrijving, volgnummer, ref;
    StatusVoorCode(Statuscode, omschrijving, volgnummer);
    const QString bericht =
        ZsDmsZaakstatusBericht(FPartijen, FLeverancier, sleutel, zaaktype, volgnummer, omschrijving, ref);
    Kennisgeving(QStringLiteral("actualiseerZaakstatus_Lk01"), bericht, ref);
}

// The coupling test comes before the check on the XML, so malformed text for an uncoupled case
// passes without an exception. The other overload and ZaakOpschorten send their elements through
// here and get the same checks.
void TZsDmsClient::UpdateZaak(int ZaakID, const QString& UpdateXML)
{
    QString sleutel;
    TZsDmsZaaktype zaaktype;
    if (!GekoppeldMetSleutel(ZaakID, sleutel, zaaktype))
        return;
    // The text goes into the message unchanged, so it must not close or open the envelope's own elements.
    if (!IsWellFormedFragment(UpdateXML))
        throw Exception(QStringLiteral("De wijziging voor de zaak is geen geldige XML: %1").arg(UpdateXML));
    QString ref;
    const QString bericht =
        ZsDmsUpdateZaakBericht(FPartijen, FLeverancier, sleutel, zaaktype, UpdateXML, ref);
    Kennisgeving(QStringLiteral("updateZaak_Lk01"), bericht, ref);
}

// Only turns the values into update elements; the coupling test, the XML check and the sending
// happen in the overload that takes XML.
void TZsDmsClient::UpdateZaak(int ZaakID, const QString& Resultaat, TDateTime EindTermijn,
                              TDateTime Einddatum)
{
    UpdateZaak(ZaakID, ZsDmsResultaatUpdate(Resultaat, EindTermijn, Einddatum));
}

// Each change takes two messages: first the suspension details on the case, then the matching
// status, "OP" when suspending (1) and "ACC" when resuming (0). If the first raises, the status is
// not sent. EindTermijn is used only when resuming and RedenOpschorting only when suspending.
void TZsDmsClient::ZaakOpschorten(int ZaakID, int NieuweOpschortstatus, const QString& RedenOpschorting,
                                  TDateTime EindTermijn)
{
    QorAssert(NieuweOpschortstatus == 0 || NieuweOpschortstatus == 1,
              QStringLiteral("Onbekende status opschorting meegegeven: %1.").arg(NieuweOpschortstatus));
    if (NieuweOpschortstatus == 1) {
        UpdateZaak(ZaakID, ZsDmsOpschortUpdate(RedenOpschorting));
        ActualiseerZaakstatus(ZaakID, QStringLiteral("OP"), QString());
    } else {
        UpdateZaak(ZaakID, ZsDmsHervatUpdate(EindTermijn));
        ActualiseerZaakstatus(ZaakID, QStringLiteral("ACC"), QString());
    }
}

// Takes two exchanges: one to obtain an identification, one to send the document under it. The
// result is always true, so failure reaches the caller only as an exception. ExternID is already
// filled before the second exchange, so after an exception it does not show that the document was
// accepted.
bool TZsDmsClient::AddDocument(QString& ExternID, const QString& ExternZaaknummer,
                               const QString& FullFileName, const QString& Beschrijving,
                               const QString& Auteur, const QString& Titel, const QString& DocumentType,
                               TDateTime Creatiedatum)
{
    ExternID = GenereerDocumentID();
    TZsDmsNieuwDocument d;
    d.Identificatie = ExternID;
    d.Documenttype = DocumentType;
    d.Creatiedatum = Creatiedatum;
    d.Titel = Titel;
    d.Beschrijving = Beschrijving;
    // Read at each call, unlike the settings the constructor copies.
    d.Vertrouwelijkheid = Setting("zsdms_externe_vertrouwelijkaanduiding");
    d.Auteur = Auteur;
    d.FullFileName = FullFileName;
    d.ExternZaaknummer = ExternZaaknummer;
    QString ref;
    const QString bericht = ZsDmsVoegDocumentToeBericht(FPartijen, d, ref);
    Kennisgeving(QStringLiteral("voegZaakdocumentToe_Lk01"), bericht, ref);
    return true;
}

bool TZsDmsClient::AddDocument(QString& ExternID, const QString& ExternZaaknummer,
                               const QString& FullFileName, const QString& Beschrijving,
                               const QString& Auteur, const QString& Titel, int DocumentType,
                               TDateTime Creatiedatum)
{
    Q_UNUSED(DocumentType);
    // The text argument selects the overload that does the work; passing the integer on would call
    // this method again.
    return AddDocument(ExternID, ExternZaaknummer, FullFileName, Beschrijving, Auteur, Titel,
                       QStringLiteral("Overige"), Creatiedatum);
}

// Asks for the document, cuts the answer element out of the reply and lets XmlReadEdcObject fill
// the document object and handle the file. The database is touched only afterwards, and only when
// the reading succeeded.
bool TZsDmsClient::GetDocument(int DocID, const QString& ExternID, const QString& FileName,
                               TExternDocument* ExternDoc, bool IsGesDoc, bool DoCommit)
{
    Log().AddLog(ltDebug, QStringLiteral("TZsDmsClient.GetDocument(DocID: %1; ExternID: %2; FileName: %3)")
                              .arg(DocID)
                              .arg(ExternID, FileName));
    QString ref;
    const QString antwoord = Vraag(QStringLiteral("geefZaakdocumentLezen_Lv01"),
                                   ZsDmsDocumentBericht(FPartijen, ExternID, ref), zvDocument, ExternID);
    const TXmlDocPtr doc = ParseYolXml(antwoord);
    TXmlDocPtr object;
    GetNodeAsDoc(doc.get(), QStringLiteral("antwoord"), object);
    // Stands in when the caller passes no object, so the reader always has one to fill; its
    // contents are dropped on return.
    TExternDocument eigen(FData);
    QString bestand = FileName;
    const bool gelukt = XmlReadEdcObject(object.get(), bestand, ExternDoc ? *ExternDoc : eigen, false);
    // All three conditions are needed: a successful read, a row to update and a file to take the
    // checksum from. Callers that want only the document's data pass -1 and an empty name and so
    // leave the database alone.
    if (gelukt && DocID >= 0 && !FileName.isEmpty()) {
        // The name serves for the table and for its key column: with IsGesDoc the statement
        // becomes UPDATE GES_DOCUMENT ... WHERE GES_DOCUMENTID = :id. It is one of two fixed
        // texts; the values themselves are bound as parameters.
        const QString tabel = IsGesDoc ? QStringLiteral("GES_DOCUMENT") : QStringLiteral("DOCUMENT");
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE %1 SET MD5CHECKSUM = :md5 WHERE %1ID = :id").arg(tabel),
            {{QStringLiteral("md5"), FData.GetMD5(FileName)}, {QStringLiteral("id"), DocID}});
        // With DoCommit false the checksum stays in the caller's open transaction, and the caller
        // decides about the commit.
        if (DoCommit)
            FData.Db().CommitRetaining();
    }
    return gelukt;
}

// Runs a full document request to get the link, with -1 and an empty name so that no checksum is
// stored. A document that cannot be read raises instead of giving an empty link.
QString TZsDmsClient::GetDocumentLink(const QString& ExternID)
{
    TExternDocument document(FData);
    if (!GetDocument(-1, ExternID, QString(), &document, false, false))
        throw Exception(QStringLiteral("Can't get link for external document %1.").arg(ExternID));
    return document.FLink;
}

// Works in two passes: one question gives the list with its summary data, then each document is
// requested separately to complete it. A case with 10 documents thus costs 11 exchanges. A case
// without an external key gives an empty list and sends nothing.
std::vector<std::unique_ptr<TExternDocument>> TZsDmsClient::GetAllDocuments(int ZaakID)
{
    Log().AddLog(ltDebug, QStringLiteral("TZsDmsClient.GetAllDocuments(ZaakID: %1)").arg(ZaakID));
    std::vector<std::unique_ptr<TExternDocument>> lijst;
    const QString sleutel = FData.GetExternZaakIDByZaakID(ZaakID);
    if (sleutel.isEmpty())
        return lijst;
    QString ref;
    Log().AddLog(ltDebug, QStringLiteral("TZsDmsClient.GetDocumentList(ExternZaaknummer: %1)").arg(sleutel));
    const QString antwoord =
        Vraag(QStringLiteral("geefLijstZaakdocumenten_Lv01"),
              ZsDmsLijstDocumentenBericht(FPartijen, sleutel, ref), zvLijstDocumenten, sleutel);
    Log().AddLog(ltDebug,
                 QStringLiteral("TZsDmsClient.ProcessGeefLijstZaakdocumentenResponse(ExternZaaknummer: %1)")
                     .arg(sleutel));
    const TXmlDocPtr doc = ParseYolXml(antwoord);
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc.get());
    // Matching on local-name() finds the elements whatever namespace prefix the other system uses,
    // without registering namespaces on the context.
    xmlXPathObjectPtr res =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//*[local-name()='heeftRelevant']"), ctx);
    // The result or its node set can be null; both count as zero documents, and the loop is
    // skipped.
    const int n = res && res->nodesetval ? res->nodesetval->nodeNr : 0;
    for (int i = 0; i < n; ++i) {
        Log().AddLog(ltDebug, QStringLiteral("TZsDmsClient.GetDocumentFromZakLa01Info"));
        TXmlDocPtr kopie;
        // Each relation becomes a document of its own, so the lookups by element name below find
        // only this document's values and not those of its neighbours in the list.
        GetNodeAsDoc(res->nodesetval->nodeTab[i], kopie);
        auto d = std::make_unique<TExternDocument>(FData);
        const auto tekst = [&](const char* Naam) {
            QString t;
            GetNodeText(kopie.get(), QString::fromLatin1(Naam), t);
            return t;
        };
        d->FIdentificatie = tekst("identificatie");
        Log().AddLog(ltDebug, QStringLiteral("Processing docID: ") + d->FIdentificatie);
        d->FTitel = tekst("titel");
        d->FOmschrijving = tekst("beschrijving");
        d->FAuteur = tekst("auteur");
        d->FLink = tekst("link");
        d->FVertrouwelijkheid = tekst("vertrouwelijkheidAanduiding");
        QString registratie;
        // Looked up with heeftRelevant as the parent, where the other fields are found by their
        // name alone, so the date taken is the one on the relation between case and document.
        GetNodeText(kopie.get(), QStringLiteral("heeftRelevant"), QStringLiteral("registratiedatum"),
                    registratie);
        d->FRegistratieDatum = StUFDateToDateTime(registratie);
        d->FZaakIdentificatie = sleutel;
        lijst.push_back(std::move(d));
    }
    // The texts have been copied into the list by now, so the XPath result and its context can go;
    // both are plain libxml2 allocations that nothing else releases.
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    // Fills the same objects further by their identification. The return value is not looked at,
    // so a document that gives false stays in the list with the data from the first pass, while an
    // exception ends the whole listing.
    for (auto& d : lijst)
        GetDocument(-1, d->FIdentificatie, QString(), d.get(), false, false);
    return lijst;
}

// Nothing from the answer is kept: true means that the question was answered and passed the check
// in Vraag, false that the case has no external key and nothing was sent.
bool TZsDmsClient::GeefZaakdetails(int ZaakID)
{
    const QString sleutel = FData.GetExternZaakIDByZaakID(ZaakID);
    if (sleutel.isEmpty())
        return false;
    QString ref;
    Vraag(QStringLiteral("geefZaakdetails_Lv01"), ZsDmsZaakdetailsBericht(FPartijen, sleutel, ref),
          zvZaakdetails, sleutel);
    return true;
}

// Appends to the list without clearing it, so a caller that reuses a list gets the entries twice.
// The names are fixed and do not depend on the area or its system.
void TZsDmsClient::GetDocumenttypes(QStringList& DocumentTypes)
{
    DocumentTypes << QStringLiteral("Advies (inkomend)") << QStringLiteral("Advies (uitgaand)")
                  << QStringLiteral("Besluit (uitgaand)") << QStringLiteral("E-mail (inkomend)")
                  << QStringLiteral("E-mail (intern)") << QStringLiteral("Mededeling (inkomend)")
                  << QStringLiteral("Mededeling (uitgaand)");
}

void TZsDmsClient::UpdateDocument(const QString& FileName, const QString& ExternID)
{
    Q_UNUSED(FileName);
    Q_UNUSED(ExternID);
    throw Exception(QStringLiteral("Not implemented: TZsDmsClient.UpdateDocument"));
}

// False means that the case type is not coupled and nothing was sent; a failed exchange leaves as
// an exception, not as false.
bool TZsDmsDienstClient::CreeerZaak(int GebiedID, int ZaakID, QString& ExternZaaknummer)
{
    // The temporary client lives for this one statement and reads the settings of the area asked
    // for, so calls for different areas share no state.
    TZsDmsClient(FData, GebiedID).CreeerZaak(ZaakID, ExternZaaknummer);
    return !ExternZaaknummer.isEmpty();
}

void TZsDmsDienstClient::UpdateZaak(int GebiedID, int ZaakID, const QString& Resultaat, TDateTime EindTermijn,
                                    TDateTime Einddatum)
{
    TZsDmsClient(FData, GebiedID).UpdateZaak(ZaakID, Resultaat, EindTermijn, Einddatum);
}

void TZsDmsDienstClient::UpdateZaakXml(int GebiedID, int ZaakID, const QString& UpdateXML)
{
    TZsDmsClient(FData, GebiedID).UpdateZaak(ZaakID, UpdateXML);
}

void TZsDmsDienstClient::ZaakOpschorten(int GebiedID, int ZaakID, int Opschorting, const QString& Reden,
                                        TDateTime EindTermijn)
{
    TZsDmsClient(FData, GebiedID).ZaakOpschorten(ZaakID, Opschorting, Reden, EindTermijn);
}

void TZsDmsDienstClient::ActualiseerZaakstatus(int GebiedID, int ZaakID, const QString& Statuscode,
                                               const QString& MedewerkerID)
{
    TZsDmsClient(FData, GebiedID).ActualiseerZaakstatus(ZaakID, Statuscode, MedewerkerID);
}

// The service keeps a reference to Data, so the data module must stay alive as long as
// CouplingServices() can hand the service out. Installing again replaces the earlier instance.
void InstallZsDmsClient(TmodDataParent& Data)
{
    CouplingServices().ZsDms = std::make_shared<TZsDmsDienstClient>(Data);
}
