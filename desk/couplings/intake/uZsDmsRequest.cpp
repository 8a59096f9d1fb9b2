/*
 * Turns one StUF case message into database records, with each step working on member fields that
 * earlier steps filled. VerwerkAanvraag hands Stappen to VoerVerwerkingUit; Stappen first reads
 * the message (object, requested types, relations), then finds or makes the subject, and after
 * that writes processes, persons and establishment data. FIsMaximaalGevuldBericht splits the run:
 * a full message starts processes, while a minimal one only gives an existing case its new key.
 * Reasons in FParkeerRedenen once the subject has been looked up end the run before a subject is
 * made.
 */
#include "desk/couplings/intake/uZsDmsRequest.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/uZsDmsClient.h"
#include "desk/couplings/intake/uAanvraagSoorten.h"
#include "desk/couplings/intake/uZsDmsRequestXml.h"
#include "domain/dmData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace zsdmsxml;

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

void Standaard(const QString& Line)
{
    Log().AddLog(ltStandard, Line);
}

} // namespace

TZsDmsRequest::TZsDmsRequest(TmodData& AData, int GebiedID) : TExternAanvraagRequest(AData)
{
    FHuidigGebied = GebiedID;
    FZaakIDEvenement = -1;
    FZsDmsClient = std::make_unique<TZsDmsClient>(AData, GebiedID);
    // Read once, for the area given; RegistreerSoapMsg uses it to choose between sending the
    // message to the external document system and keeping it as an attachment.
    FHeeftExterneZsDms =
        AData.Ini().InstellingIsJa(AData.Db(), QStringLiteral("zsdms_externe_service_aan"), GebiedID);
    FBedrijfsadresBekend = false;
}

// Defined here because the header only forward-declares TZsDmsClient, and the unique_ptr needs the
// complete type to delete it.
TZsDmsRequest::~TZsDmsRequest() = default;

bool TZsDmsRequest::VerwerkAanvraag(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkZsDmsAanvraag"));
    // Its errors carry the front office's operation name, as the service has always reported them.
    return VoerVerwerkingUit(QStringLiteral("VerwerkHorecaAanvraag"), false,
                             [&] { Stappen(Request, SoapMsg, Aanvraagdatum); });
}

// Goes through the same steps as a first run, but with an empty message text; the known document
// ID goes to VoerRetryUit and not to the steps.
bool TZsDmsRequest::VerwerkAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum,
                                         const QString& SoapExternDocID)
{
    return VoerRetryUit(SoapExternDocID, [&] { return VerwerkAanvraag(Request, QString(), Aanvraagdatum); });
}

// The order is part of the logic: VerwerkObject sets defaults that the relations may overwrite,
// and the requested types must be known before the initiator is read, since ApvOfEvenement decides
// whether his number identifies the subject.
void TZsDmsRequest::Stappen(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum)
{
    VerwerkAanvraagAlgemeen(Request, SoapMsg, Aanvraagdatum, true);
    VerwerkObject();
    VerwerkAangevraagdeZaaktypes();
    VerwerkObjectExtraElementen();
    VerwerkHeeftBetrekkingOp();
    VerwerkHeeftAlsInitiator();
    // Other parties are stored by InsertBetrokkenen, which runs for a full message only, so a
    // minimal one does not read them.
    if (FIsMaximaalGevuldBericht)
        VerwerkHeeftAlsOverigBetrokkene();
    bool isSubPersoon = false;
    TryFindSubject(isSubPersoon);
    // Leaves before a subject is locked or made.
    if (!FParkeerRedenen.empty())
        return;
    // A minimal message only moves a case to a new key, so it must belong to a subject that
    // already exists.
    if (!FIsMaximaalGevuldBericht && FSubjectID < 0)
        throw Exception(QStringLiteral("Minimaal bericht, maar geen bestaand subject gevonden."));
    // FMayCreateOrModify is true as soon as one registered type is not a change. A full message
    // that asks only for changes, say dh13 and ex2, is refused here when its subject is unknown.
    if (!FMayCreateOrModify && FSubjectID < 0)
        throw Exception(QStringLiteral("Mag geen subject maken, maar geen bestaand subject gevonden."));
    // After this choice FSubjectID holds a real ID on both branches, which the writing steps below
    // rely on.
    if (FSubjectID >= 0)
        VergrendelSubject();
    else
        CreateSubject(isSubPersoon);
    Standaard(
        Format(QStringLiteral("FBsn: %s; FKvk: %s; FVestigingsnummer: %s"), FBsn, FKvk, FVestigingsnummer));
    Standaard(Format(QStringLiteral("FSubjectID: %d; FBedrijfID: %d; FSubpersoonID: %d"), FSubjectID,
                     FBedrijfID, FSubpersoonID));
    if (FIsMaximaalGevuldBericht) {
        StartProces(isSubPersoon);
        // A message with only changes leaves the subject's stored data as it is. A newly made
        // subject always passes here, because the checks above let it through only when this flag
        // is set.
        if (FMayCreateOrModify)
            UpdateSubject(isSubPersoon);
        InsertBetrokkenen();
        InsertInrichtsElementen();
        InsertOpeningstijden();
        InsertKansspelautomaten();
        if (Aangevraagd(cpEvenementen))
            InsertEvenement();
    } else {
        UpdateProces();
    }
    // A run that parks is rolled back whole: its attachments would only add a reason of their own
    // (no case to hang them on when every product type was refused).
    if (FParkeerRedenen.empty())
        VerwerkBijlages();
}

// Looks at the registered types only: a type that VerwerkZaaktype saw with Registreer false sets
// FHuidigZaaktype but does not count here.
bool TZsDmsRequest::Aangevraagd(TCurrentProduktType P) const
{
    return FAangevraagdeProduktTypes.count(P) > 0;
}

// Switches how the subject is determined. When true, the initiator's own number, address and name
// are used; otherwise the search starts from the business address and falls back on FKvk.
bool TZsDmsRequest::ApvOfEvenement() const
{
    return Aangevraagd(cpAPV) || Aangevraagd(cpEvenementen);
}

xmlNodePtr TZsDmsRequest::ObjectNode() const
{
    return EersteIn(FRequest ? xmlDocGetRootElement(FRequest) : nullptr, "object", true);
}

// --- The message itself ----------------------------------------------------------------

void TZsDmsRequest::RegistreerSoapMsg(const QString& SoapMsg)
{
    Standaard(QStringLiteral("TZsDmsRequest.RegistreerSoapMsg"));
    // A service run has its own folder setting and other runs use the log folder; when the setting
    // is empty the home directory is used.
    QString map =
        FIsService ? Data().Ini().InstellingByName(Db(), QStringLiteral("zsdms_service_temp"), FHuidigGebied)
                   : Data().Ini().InstellingByName(Db(), QStringLiteral("log_directory"), FHuidigGebied);
    if (map.isEmpty())
        map = QDir::homePath();
    map = QDir::cleanPath(map);
    // The key names no folder: "/" and "\" become "#", and the name cannot be "." or "..".
    const QString sleutel = FExterneZaaksleutel.trimmed();
    if (sleutel.isEmpty() || sleutel == QLatin1String(".") || sleutel == QLatin1String(".."))
        throw Exception(
            Format(QStringLiteral("Geen geldige zaaksleutel voor het opslaan van het bericht: '%s'."),
                   FExterneZaaksleutel));
    const QString bestand =
        map + u'/' + QStringLiteral("aanvraag%1.xml").arg(MakeFileNameValid(FExterneZaaksleutel));
    // A second guard on the finished path: the file must lie directly in the folder. With folder
    // /data/in and key Z1 the path is /data/in/aanvraagZ1.xml, whose folder equals /data/in; a
    // different folder is refused before anything is written.
    if (QFileInfo(bestand).absolutePath() != QFileInfo(map).absoluteFilePath())
        throw Exception(
            Format(QStringLiteral("Geen geldige zaaksleutel voor het opslaan van het bericht: '%s'."),
                   FExterneZaaksleutel));
    // The result is not tested here; when the folder cannot be made, opening the file below fails
    // and reports it.
    QDir().mkpath(map);
    {
        // The inner block closes the file, so that its text is written out before AddDocument gets
        // the path or the file is removed.
        QFile f(bestand);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(SoapMsg.toUtf8()) < 0)
            throw Exception(
                Format(QStringLiteral("Het bericht kon niet worden opgeslagen als '%s'."), bestand));
    }
    const QString beschrijving = QStringLiteral("Creëer-zaakbericht afkomstig uit zaaksysteem");
    if (FHeeftExterneZsDms || (FIsService && FZsDmsClient->Leverancier() == lvKorvelin)) {
        bool gelukt = false;
        // An exception from the client is logged and then treated like a false result, so both
        // kinds of failure end in the one error below, which names the saved file.
        try {
            gelukt =
                FZsDmsClient->AddDocument(FSoapExternDocID, FExterneZaaksleutel, bestand, beschrijving,
                                          QStringLiteral("Yol Ostrel"), beschrijving, int(dtAanvraag), Now());
        } catch (const Exception& e) {
            Log().AddLog(ltError, QStringLiteral("Toevoegen aan ZS-DMS mislukt: ") + e.Message());
        }
        if (!gelukt) {
            // No document ID may stay behind for a message that was not stored.
            FSoapExternDocID.clear();
            throw Exception(Format(
                QStringLiteral("Registratie creëer-zaakbericht in Dms is niet gelukt. Opgeslagen als '%s'."),
                bestand));
        }
        // Removed only after a successful upload; after a failure the file is the remaining copy.
        QFile::remove(bestand);
        return;
    }
    Standaard(
        Format(QStringLiteral("Geen extern Dms beschikbaar. File wordt later aan YOL toegevoegd en nu dus "
                              "niet verwijderd: %s"),
               bestand));
    // The attachment refers to the file through FTempFilePath, so the file has to stay until the
    // attachments are handled at the end of Stappen. FBijlages takes over ownership.
    auto document = std::make_unique<TExternDocument>(Data());
    document->FZaakIdentificatie = FExterneZaaksleutel;
    document->FBestandnaam = QFileInfo(bestand).fileName();
    document->FLokaalOpslaan = true;
    document->FTempFilePath = bestand;
    document->FOmschrijving = beschrijving;
    document->FTitel = beschrijving;
    FBijlages.emplace_back(QStringLiteral("Aanvraag"), std::move(document));
}

// --- The case object ---------------------------------------------------------------------

void TZsDmsRequest::VerwerkObject()
{
    Debug(QStringLiteral("TZsDmsRequest.VerwerkObject"));
    // -1 means not found. TryFindSubject and CreateSubject fill these in, and Stappen tests for a
    // value below zero.
    FSubjectID = -1;
    FBedrijfID = -1;
    FSubpersoonID = -1;
    FIsNewSubject = false;
    // Starting values for a message that says nothing about them. VerwerkExtraElementenHBO can
    // change the first to 1, 2 or 3 and the second to 2; a company that the case concerns sets the
    // second through GetRechtsvorm.
    FOndernemingsvormnr = 4;
    FRechtsvormNr = 1;
    xmlNodePtr object = ObjectNode();
    // Without a start date the run keeps the date it was given (a date of 1899 starts no term).
    const TDateTime start = StUFDateToDateTime(YolChildText(object, "startdatum"));
    if (start != 0)
        FAanvraagDatum = start;
    FRegistratiedatum = StUFDateToDateTime(YolChildText(object, "registratiedatum"));
}

// Settles three things for the rest of the run: whether the message is full, which product types
// are requested, and whether a subject may be made or modified.
void TZsDmsRequest::VerwerkAangevraagdeZaaktypes()
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkAangevraagdeZaaktypes"));
    const TLeverancierZsDms leverancier = FZsDmsClient->Leverancier();
    // For these two suppliers the case's own type is itself the request, so it is registered
    // below, and a message without extra elements already counts as full.
    const bool eigenType = leverancier == lvDecos || leverancier == lvPerfectView;
    FIsMaximaalGevuldBericht = eigenType;
    FMayCreateOrModify = false;
    bool typeBekend = false;
    QString typeInrichting;
    if (xmlNodePtr extra = FindXMLChild(ObjectNode(), "extraElementen")) {
        QString zaaktypes;
        // When extra elements are present, the presence of this one decides, also for the two
        // suppliers above.
        FIsMaximaalGevuldBericht = ExtraWaarde(extra, QStringLiteral("aangevraagdeZaaktypes"), zaaktypes);
        typeBekend = ExtraWaarde(extra, QStringLiteral("aw.typeInrichting"), typeInrichting);
        // Each value needs bars of its own, as a match uses up its closing bar: "|A||B|" gives A
        // and then B.
        static const QRegularExpression tussenStrepen(QStringLiteral("\\|([^|]+)\\|"));
        auto it = tussenStrepen.globalMatch(zaaktypes);
        while (it.hasNext())
            VerwerkZaaktype(it.next().captured(1), true, typeBekend, typeInrichting);
    }
    QString eigen;
    if (xmlNodePtr isVan = EersteIn(ObjectNode(), "isVan"))
        eigen = Tekst(isVan, "code");
    // The case's own type comes last on purpose: FHuidigZaaktype then ends on its product type,
    // which UpdateProces searches with. If it yields no edge codes, the last requested type stays.
    VerwerkZaaktype(eigen, eigenType, typeBekend, typeInrichting);
}

// One outside type can stand for several edge codes; each is handled in turn, and a type without
// edge codes changes nothing.
void TZsDmsRequest::VerwerkZaaktype(const QString& ExternZaaktype, bool Registreer, bool TypeInrichtingBekend,
                                    const QString& TypeInrichting)
{
    TStringList edges;
    Data().GetEdgeCodeByZaaktype(ExternZaaktype, edges);
    for (int i = 0; i < edges.Count(); ++i) {
        QString edge = edges[i];
        const TCurrentProduktType produkttype = ProduktTypeOfEdgeCode(edge);
        // For an arcade the edge code from the table is replaced by a fixed one. The product type
        // was derived before this, so the entry keeps its key in the map.
        if (produkttype == cpAanwezigheid && TypeInrichtingBekend &&
            TypeInrichting == QLatin1String("Speelautomatenhal"))
            edge = QStringLiteral("aw2_1a-1b");
        Standaard(Format(QStringLiteral("TZsDmsRequest.VerwerkAangevraagdeZaaktypes -- externZaaktype: %s; "
                                        "edgecode: %s; produkttypeNr: %d"),
                         ExternZaaktype, edge, int(produkttype)));
        // Set before the Registreer test, because a minimal message needs it in UpdateProces even
        // though its own type is not registered. With several edge codes the last one stays.
        FHuidigZaaktype = produkttype;
        if (!Registreer)
            continue;
        auto info = std::make_unique<TZaaktypeInfo>();
        info->SetEdgeCode(edge);
        info->SetExternZaaktype(ExternZaaktype);
        // True when the outside type splits into several edge codes: two codes give true, a single
        // one false.
        info->SetKrijgtHoofdzaak(edges.Count() > 1);
        bool leidinggevenden = false;
        info->SetIsWijziging(isWijziging(edge, leidinggevenden));
        info->SetBetreftLeidinggevenden(leidinggevenden);
        // One type that is not a change is enough; later changes do not set the flag back.
        if (!info->IsWijziging())
            FMayCreateOrModify = true;
        // The map holds one entry per product type, so a later edge code of the same product type
        // replaces the earlier one. The move empties info, so it must not be used after this line.
        FAangevraagdeProduktTypes[produkttype] = std::move(info);
        Standaard(QStringLiteral("FMayCreateOrModify: ") + BoolToTrueFalse(FMayCreateOrModify));
    }
}

// Translates the edge code to its process type code and looks that up in two fixed lists.
bool TZsDmsRequest::isWijziging(const QString& EdgeCode, bool& BetreftLeidinggevenden)
{
    Debug(Format(QStringLiteral("isWijziging(EdgeCode: %s)"), EdgeCode));
    bool apv = false;
    const QString code = GetProcesTypeCode(EdgeCode, apv);
    // The bars make the search match whole codes: "dh1" occurs inside "dh10I", but "|dh1|" is not
    // found in the list. An empty code gives "||", which is in neither list.
    const QString tussen = u'|' + code + u'|';
    const bool wijziging = QStringLiteral("|bz5|dh10I|dh13|ex2|ex3|").contains(tussen);
    // Both codes are also in the list above, so a change of managers always counts as a change;
    // ex3 is a change that does not concern managers.
    BetreftLeidinggevenden = QStringLiteral("|dh13|ex2|").contains(tussen);
    Debug(Format(QStringLiteral("isWijziging(EdgeCode: %s -> typeProces %s; BetreftLeidinggevenden: %s): %s"),
                 EdgeCode, code, BoolToTrueFalse(BetreftLeidinggevenden), BoolToTrueFalse(wijziging)));
    return wijziging;
}

void TZsDmsRequest::VerwerkObjectExtraElementen()
{
    Debug(QStringLiteral("TZsDmsRequest.VerwerkObjectExtraElementen"));
    xmlNodePtr extra = FindXMLChild(ObjectNode(), "extraElementen");
    if (!extra)
        return;
    if (FIsMaximaalGevuldBericht) {
        // Opening hours are read only for these two product types, and not when the message asks
        // only for changes.
        if ((Aangevraagd(cpDrankHoreca) || Aangevraagd(cpExploitatie)) && FMayCreateOrModify)
            VerwerkOpeningstijden(extra);
        // Cleared first, so that a reason missing from the message ends up empty.
        FRedenAanvraag.clear();
        FRedenAanvraagEx.clear();
        ExtraWaarde(extra, QStringLiteral("dh.redenAanvraag"), FRedenAanvraag);
        ExtraWaarde(extra, QStringLiteral("ex.redenAanvraag"), FRedenAanvraagEx);
    } else if (!ExtraWaarde(extra, QStringLiteral("hoortBij"), FHoortBij)) {
        // UpdateProces finds the existing case by the hoortBij key, so a minimal message cannot be
        // handled without it.
        throw Exception(QStringLiteral("Zaak is minimaal gevuld, maar hoort bij geen andere zaak."));
    }
}

// Gives an existing case the key of this message. The case is looked up by the related key in
// FHoortBij together with the product type in FHuidigZaaktype.
void TZsDmsRequest::UpdateProces()
{
    Standaard(QStringLiteral("TZsDmsRequest.UpdateProces"));
    int zaak = -1, subject = -1;
    {
        // When several cases match, the order makes the one with the lowest ZAAKID the one that is
        // changed. The query handle goes out of scope before the update runs.
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT ZAAKID, SUBJECTNR FROM ZAAK WHERE PRODUKTTYPENR = :p AND "
                                          "EXTERNEZAAKSLEUTEL = :k ORDER BY ZAAKID"),
                           {{QStringLiteral("p"), int(FHuidigZaaktype)}, {QStringLiteral("k"), FHoortBij}});
        if (q->IsEmpty())
            throw Exception(
                Format(QStringLiteral("Geen zaak gevonden bij gerelateerde zaaksleutel (%s)."), FHoortBij));
        zaak = int(FieldValueToInt64(q->Value(0)));
        // A case without a subject becomes -1. Stappen has already refused a minimal message
        // without a subject, so -1 cannot equal FSubjectID and such a case is refused below.
        subject = q->Value(1).isNull() ? -1 : int(FieldValueToInt64(q->Value(1)));
    }
    if (subject != FSubjectID)
        throw Exception(Format(
            QStringLiteral("Gevonden zaak (ID %d, bij subject met ID %d) hoort niet bij gevonden subject "
                           "(id %d)."),
            zaak, subject, FSubjectID));
    // The key is cut to 40 characters for its own column, while the registration number is worked
    // out from the full key. Passing the case's ID keeps its own row from counting as a clash.
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = :k, REGISTRATIENUMMER = :r WHERE ZAAKID = :z"),
        {{QStringLiteral("k"), FExterneZaaksleutel.left(40)},
         {QStringLiteral("r"), VrijRegistratienummer(Db(), FExterneZaaksleutel, zaak)},
         {QStringLiteral("z"), zaak}});
}

// --- Subject -----------------------------------------------------------------------------

void TZsDmsRequest::VerwerkBedrijfsadres(xmlNodePtr Adres)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkBedrijfsadres"));
    // -1 stands for a house number that is missing or not a number.
    FHuisnummer = StrToIntDef(Tekst(Adres, "huisnummer"), -1);
    // Letter "A" and addition "2" become "A 2"; the trim drops the space when either is empty.
    FHuisnummerToevoeging =
        (Tekst(Adres, "huisletter") + u' ' + Tekst(Adres, "huisnummertoevoeging")).trimmed();
    QString postcode;
    NormalizePostcodeString(Tekst(Adres, "postcode"), FPostcodeCijfer, FPostcodeLetter, postcode, false,
                            false);
    FPlaatsnaam = Tekst(Adres, "wpl.woonplaatsNaam");
    FStraatnaam = Tekst(Adres, "gor.openbareRuimteNaam");
    FStraat = MakeStraat(FStraatnaam, FHuisnummer, FHuisnummerToevoeging, false);
    // Allows TryFindSubject to search by address; without this flag only FKvk is used.
    FBedrijfsadresBekend = true;
}

void TZsDmsRequest::VerwerkExtraElementenHBO(xmlNodePtr ExtraElementen)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkExtraElementenHBO"));
    QString waarde;
    // An unknown business type leaves the value as it was, 4 unless an earlier relation changed
    // it.
    if (ExtraWaarde(ExtraElementen, QStringLiteral("bedrijfstype"), waarde)) {
        if (waarde == QStringLiteral("Commerciële horecaonderneming"))
            FOndernemingsvormnr = 1;
        else if (waarde == QStringLiteral("Paracommerciële instelling"))
            FOndernemingsvormnr = 3;
        else if (waarde == QLatin1String("Slijterij"))
            FOndernemingsvormnr = 2;
    }
    // Follows the business type even when the message names none. TryFindSubject replaces it with
    // 5 when the subject is a person.
    FSubjecttypenr = FOndernemingsvormnr;
    // Form 2 has effects further on: the owner's name becomes the statutory name, and
    // UpdateSubject uses a generated subject name.
    if (ExtraWaarde(ExtraElementen, QStringLiteral("rechtsvorm"), waarde) &&
        waarde == QLatin1String("eenmanszaak"))
        FRechtsvormNr = 2;
    // The last one present wins.
    for (const char* naam : {"aw.kvknummer", "dhlg.kvknummer", "incf.kvknummer", "ex.kvknummer", "kvknummer"})
        if (ExtraWaarde(ExtraElementen, QString::fromLatin1(naam), waarde))
            FKvk = waarde;
    for (const char* naam : {"ex.naamHorecabedrijf", "dh.naamHorecabedrijf", "incf.naamHorecabedrijf"})
        if (ExtraWaarde(ExtraElementen, QString::fromLatin1(naam), waarde))
            FSubjectNaam = waarde;
    if (ExtraWaarde(ExtraElementen, QStringLiteral("telefoonnummerHorecabedrijf"), waarde))
        FTelefoonnummer = waarde;
    if (ExtraWaarde(ExtraElementen, QStringLiteral("soortBedrijf"), waarde))
        FSubjectSoort = waarde;
    // Text that is not a number counts as zero machines.
    if (ExtraWaarde(ExtraElementen, QStringLiteral("aw.aantalAutomaten"), waarde))
        FAantalKans = StrToIntDef(waarde.trimmed(), 0);
    if (Aangevraagd(cpEvenementen))
        FExtraElementenEvenementen = KopieAlsDocument(ExtraElementen);
}

// Sets FSubjectID and, with it, either FBedrijfID or FSubpersoonID. Not finding anyone is no error
// here; Stappen decides what that means.
void TZsDmsRequest::TryFindSubject(bool& IsSubPersoon)
{
    Standaard(QStringLiteral("TZsDmsRequest.TryFindSubject(out IsSubPersoon)"));
    IsSubPersoon = false;
    if (ApvOfEvenement()) {
        // FBsn is filled only by an initiator who is a natural person. IsSubPersoon becomes true
        // even when the search finds nobody, so that CreateSubject then makes a person and not a
        // business.
        if (!FBsn.isEmpty()) {
            FSubjectID = Data().GetSubjectIDByBsn(FBsn, FSubpersoonID);
            IsSubPersoon = true;
            FSubjecttypenr = 5;
        } else {
            FSubjectID = Data().GetSubjectIDByKvKnummer(FKvk, QString(), FBedrijfID);
        }
    } else {
        if (FBedrijfsadresBekend)
            FBedrijfID = Data().GetBedrijfOrSubpersoonByPostcode(FPostcodeCijfer + FPostcodeLetter,
                                                                 FHuisnummer, FHuisnummerToevoeging,
                                                                 QStringLiteral("bedrijf"), FSubjectID);
        // The number is a fallback: a subject found at the address is kept, even if FKvk belongs
        // to another one.
        if (FSubjectID < 0 && !FKvk.isEmpty())
            FSubjectID = Data().GetSubjectIDByKvKnummer(FKvk, QString(), FBedrijfID);
    }
    // Brings every negative result down to the one value for not found.
    if (FSubjectID < 0)
        FSubjectID = -1;
    Standaard(
        QStringLiteral("TZsDmsRequest.TryFindSubject(IsSubPersoon: %1)").arg(BoolToTrueFalse(IsSubPersoon)));
}

void TZsDmsRequest::CreateSubject(bool IsSubPersoon)
{
    Standaard(QStringLiteral("TZsDmsRequest.CreateSubject"));
    // UpdateSubject needs this to decide when the ORG_ columns are filled.
    FIsNewSubject = true;
    FSubjectID = Data().CreateSubject(FHuidigGebied);
    if (IsSubPersoon) {
        FSubpersoonID = PersoonXmlToDb(FBsn, QString(), QString(), true, true, false);
    } else {
        FBedrijfID = Db().GetAnyID(QStringLiteral("GEN_BEDRIJFID"));
        // The row gets an empty name for now. A subject is made only for a full message that may
        // modify, so UpdateSubject follows in the same run and fills it.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM) VALUES (%d, %d, '')"),
                   FBedrijfID, FSubjectID));
    }
}

void TZsDmsRequest::UpdateSubject(bool IsSubPersoon)
{
    Standaard(QStringLiteral("TZsDmsRequest.UpdateSubject"));
    // Texts are cut to what their columns hold (the contact and application names hold 80).
    if (IsSubPersoon) {
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE SUBPERSOON SET AANVRAAGNAAM = :a WHERE SUBPERSOONID = :id"),
            {{QStringLiteral("a"), FBriefhoofd.left(80)}, {QStringLiteral("id"), FSubpersoonID}});
    } else {
        // The name is chosen in steps: the one from the message, else the statutory name, else a
        // generated one. For subject 57 without any name that is "Extern subject 57", which then
        // also becomes the statutory name.
        if (FSubjectNaam.isEmpty())
            FSubjectNaam = FStatutaireNaam.trimmed();
        // Legal form 2 gets the generated name even when the message did give one.
        if (FSubjectNaam.isEmpty() || FRechtsvormNr == 2)
            FSubjectNaam = Format(QStringLiteral("Extern subject %d"), FSubjectID);
        if (FStatutaireNaam.isEmpty())
            FStatutaireNaam = FSubjectNaam;
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "UPDATE BEDRIJF SET STRAATNAAM = :straatnaam, STRAATNUMMER = :nummer, STRAATLETTER = "
                ":letter, POSTCODECIJFER = :cijfer, POSTCODELETTER = :pletter, POSTCODE = :postcode, "
                "PLAATS = :plaats, TELEFOONNUMMER = :telefoon, EMAILADRES = :email, NAAM = :naam, "
                "HANDELSNAAM = :handelsnaam, AANVRAAGNAAM = :aanvraagnaam, KVKNUMMER = :kvk, "
                "RECHTSVORMNR = :rechtsvorm, ONDERNEMINGSVORMNR = :vorm WHERE BEDRIJFID = :id"),
            {{QStringLiteral("straatnaam"), FStraatnaam.left(50)},
             {QStringLiteral("nummer"), FHuisnummer},
             {QStringLiteral("letter"), FHuisnummerToevoeging.left(15)},
             {QStringLiteral("cijfer"), FPostcodeCijfer.left(4)},
             {QStringLiteral("pletter"), FPostcodeLetter.left(2)},
             {QStringLiteral("postcode"), (FPostcodeCijfer + FPostcodeLetter).left(6)},
             {QStringLiteral("plaats"), FPlaatsnaam.left(50)},
             {QStringLiteral("telefoon"), FTelefoonnummer.left(15)},
             {QStringLiteral("email"), FEmailAdres.left(80)},
             {QStringLiteral("naam"), FSubjectNaam.left(80)},
             {QStringLiteral("handelsnaam"), FStatutaireNaam.left(80)},
             {QStringLiteral("aanvraagnaam"), FBriefhoofd.left(80)},
             {QStringLiteral("kvk"), FKvk.left(12)},
             {QStringLiteral("rechtsvorm"), FRechtsvormNr},
             {QStringLiteral("vorm"), FOndernemingsvormnr},
             {QStringLiteral("id"), FBedrijfID}});
    }
    if (IsSubPersoon) {
        FSubjectSoortnr = 0;
        FSubjectSoort = QStringLiteral("Persoon");
    } else {
        FSubjectSoortnr = Data().GetSubjectSoortNr(FSubjectSoort);
        // A kind that is not yet in the table is added with a new number; an empty kind adds no
        // row.
        if (!FSubjectSoort.isEmpty() && FSubjectSoortnr <= 0) {
            FSubjectSoortnr = Db().GetAnyID(QStringLiteral("GEN_SUBJECTSOORTID"));
            Db().ExecuteSQLStatement(
                QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (:id, :b)"),
                {{QStringLiteral("id"), FSubjectSoortnr}, {QStringLiteral("b"), FSubjectSoort.left(40)}});
        }
    }
    // Copies the current values to the ORG_ columns. It runs exactly once per call, but its place
    // depends on whether the subject is new.
    const QString bewaar =
        Format(QStringLiteral(
                   "UPDATE SUBJECT SET ORG_NAAM = NAAM, ORG_TELEFOON = TELEFOONNUMMER, ORG_CONTACTPERSOON "
                   "= CONTACTPERSOON, ORG_SUBJECTSOORTNR = SUBJECTSOORTNR,  ORG_SUBJECTSOORT = "
                   "SUBJECTSOORT WHERE SUBJECTID=%d"),
               FSubjectID);
    // For an existing subject the copy must come before the update; afterwards the old values
    // would be gone.
    if (!FIsNewSubject)
        Db().ExecuteSQLStatement(bewaar);
    Db().ExecuteSQLStatement(
        QStringLiteral(
            "UPDATE SUBJECT SET MELDING = :melding, NAAM = :naam, STRAAT = :straat, PLAATS = :plaats, "
            "EIGENAAR = :eigenaar, TELEFOONNUMMER = :telefoon, CONTACTPERSOON = :contact, SUBJECTTYPE = "
            ":type, SUBJECTTYPENR = :typenr, SUBJECTSOORTNR = :soortnr, SUBJECTSOORT = :soort WHERE "
            "SUBJECTID = :id"),
        {{QStringLiteral("melding"), QStringLiteral("Via extern zaaksysteem.")},
         {QStringLiteral("naam"), FSubjectNaam.left(80)},
         {QStringLiteral("straat"), FStraat.left(60)},
         {QStringLiteral("plaats"), FPlaatsnaam.left(50)},
         {QStringLiteral("eigenaar"), Data().GetCurrentGebruikerNaam().left(50)},
         {QStringLiteral("telefoon"), FTelefoonnummer.left(15)},
         {QStringLiteral("contact"), FBriefhoofd.left(80)},
         {QStringLiteral("type"), Data().GetSubjecttype(FSubjecttypenr)},
         {QStringLiteral("typenr"), FSubjecttypenr},
         {QStringLiteral("soortnr"), FSubjectSoortnr},
         {QStringLiteral("soort"), FSubjectSoort.left(30)},
         {QStringLiteral("id"), FSubjectID}});
    // A new subject has no earlier values, so the copy comes after the update and the ORG_ columns
    // start equal to the new data.
    if (FIsNewSubject)
        Db().ExecuteSQLStatement(bewaar);
}

// --- The table of request kinds ----------------------------------------------------------

void RegistreerZsDmsAanvraag()
{
    RegistreerAanvraagSoort(akZsDms, QStringLiteral("zakLk01"), [](TAanvraagOpdracht& o) {
        // A fresh object for each message, so that no field carries over from an earlier one. The
        // area is fixed at 1.
        TZsDmsRequest aanvraag(*o.Data, 1);
        // These settings have to be in place before processing starts; RegistreerSoapMsg, for one,
        // picks its folder by FIsService.
        aanvraag.SetIsService(o.IsService);
        aanvraag.SetFoBerichtID(o.FoBerichtID);
        aanvraag.SetBijCommit(o.BijCommit);
        TAanvraagUitkomst u;
        u.Verwerkt = o.IsRetry ? aanvraag.VerwerkAanvraagRetry(o.Request, o.Aanvraagdatum, o.EDocsID)
                               : aanvraag.VerwerkAanvraag(o.Request, o.SoapMsg, o.Aanvraagdatum);
        // Read after processing and copied into the result, because the request object ends with
        // this function.
        u.Geparkeerd = aanvraag.Geparkeerd();
        return u;
    });
}
