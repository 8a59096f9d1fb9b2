// The work a maximal ZS-DMS case message asks for: a process and case per requested product
// type, the event with its dates, and the establishment's rooms, terraces and opening hours.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/intake/uZsDmsRequest.h"
#include "desk/couplings/intake/uZsDmsRequestXml.h"
#include "domain/dmData.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"

#include <algorithm>
#include <map>

using namespace zsdmsxml;

namespace {

void Standaard(const QString& Line)
{
    Log().AddLog(ltStandard, Line);
}

// Turns a TDateTime into a QDateTime inside a QVariant, so that it can be bound as a query
// parameter.
QVariant Datum(TDateTime D)
{
    return DateTimeToQDateTime(D);
}

} // namespace

// Registration numbers are unique: the outside key itself, else the key with "-2", "-3", ...
// (the cases of one message share their key).
QString VrijRegistratienummer(TOraBaseDatabase& Db, const QString& Sleutel, int ZaakID)
{
    // The number is cut to 30 characters before the first lookup, so the text that is tested is
    // exactly the text that is returned and stored.
    QString kandidaat = Sleutel.left(30);
    for (int n = 2;; ++n) {
        // Both sides are upper-cased, so "abc" and "ABC" count as the same number. The case ZaakID
        // is left out of the count, so a case does not clash with its own number.
        if (Db.GetInteger(
                QStringLiteral(
                    "SELECT COUNT(*) FROM ZAAK WHERE UPPER(REGISTRATIENUMMER) = :r AND ZAAKID <> :z"),
                {{QStringLiteral("r"), kandidaat.toUpper()}, {QStringLiteral("z"), ZaakID}}, 0) == 0)
            return kandidaat;
        // The suffix is put on the original key again each time, so suffixes do not pile up, and
        // the key gives way to keep the total within 30. A key of 30 characters keeps 28 before
        // "-2" and 27 before "-10".
        const QString achter = QStringLiteral("-%1").arg(n);
        kandidaat = Sleutel.left(30 - achter.size()) + achter;
    }
}

// --- Rooms, terraces, opening hours --------------------------------------------------------

TInrichtingsElementType TInrichtingsElement::InrichtingsElementType(const QString& AType)
{
    if (AType.compare(QLatin1String("terras"), Qt::CaseInsensitive) == 0)
        return ieTerras;
    if (AType.compare(QLatin1String("lokaliteit"), Qt::CaseInsensitive) == 0)
        return ieLokaliteit;
    // Any other text, empty included, gives ieNone; InsertIntoDb stores such an element in
    // LOKALITEIT, because it tests for ieTerras only.
    return ieNone;
}

// Writes one row to TERRAS or LOKALITEIT and raises only the counter of the kind it wrote. The
// caller must pass the same two counters for all elements of an establishment, or the numbers
// would repeat.
void TInrichtingsElement::InsertIntoDb(TOraBaseDatabase& Db, int BedrijfID, int& Lokaliteitnummer,
                                       int& Terrasnummer) const
{
    // The areas are kept in hundredths of a square metre.
    const bool terras = FIeType == ieTerras;
    // Each table has its own generator, so the id must come from the one that belongs to the table
    // chosen below.
    const int id = Db.GetAnyID(terras ? QStringLiteral("GEN_TERRASID") : QStringLiteral("GEN_LOKALITEITID"));
    Db.ExecuteSQLStatement(
        terras ? QStringLiteral("INSERT INTO TERRAS (TERRASID, BEDRIJFNR, NUMMER, OPPERVLAKTE, BESCHRIJVING) "
                                "VALUES (:id, :bedrijf, :nummer, :oppervlakte, :naam)")
               : QStringLiteral("INSERT INTO LOKALITEIT (LOKALITEITID, BEDRIJFNR, NUMMER, OPPERVLAKTE, "
                                "BESCHRIJVING) VALUES (:id, :bedrijf, :nummer, :oppervlakte, :naam)"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("bedrijf"), BedrijfID},
         {QStringLiteral("nummer"), terras ? Terrasnummer : Lokaliteitnummer},
         {QStringLiteral("oppervlakte"), qlonglong(FOppervlakte) * 100},
         {QStringLiteral("naam"), FNaam.left(terras ? 255 : 120)}});
    (terras ? Terrasnummer : Lokaliteitnummer)++;
}

void TOpeningstijden::InsertIntoDb(TmodDataParent& Data, int BedrijfID) const
{
    Data.SetBedrijfOpTijden(FVan1, FTot1, FVan2, FTot2, BedrijfID, FDagnr);
}

// Only collects the element in memory; InsertInrichtsElementen writes it later. Type and name come
// from the element itself, while area and article flag come from the extra elements of the
// relation around it.
void TZsDmsRequest::VerwerkInrichtingselement(xmlNodePtr Element, xmlNodePtr Relatie)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkInrichtingselement"));
    const QString soort = Tekst(Element, "type");
    const QString naam = Tekst(Element, "naam");
    xmlNodePtr extra = EersteIn(Relatie, "extraElementen");
    // An area that is missing or is not a whole number becomes 0 instead of stopping the message.
    const int oppervlakte = StrToIntDef(Extra(extra, QStringLiteral("oppervlakte")).trimmed(), 0);
    // Only the text "true", in upper or lower case, sets the flag; everything else counts as
    // false.
    const bool art46 =
        Extra(extra, QStringLiteral("art.46")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    FInrichtingselementen.push_back(std::make_unique<TInrichtingsElement>(
        naam, art46, oppervlakte, TInrichtingsElement::InrichtingsElementType(soort)));
}

void TZsDmsRequest::InsertInrichtsElementen()
{
    Standaard(QStringLiteral("TZsDmsRequest.InsertInrichtsElementen"));
    // Rooms and terraces are numbered separately, from 1, in the order they were received:
    // terrace, room, terrace become terrace 1, room 1, terrace 2. FBedrijfID must be filled before
    // this runs.
    int lokaliteit = 1, terras = 1;
    for (const auto& element : FInrichtingselementen)
        element->InsertIntoDb(Db(), FBedrijfID, lokaliteit, terras);
}

void TZsDmsRequest::VerwerkOpeningstijden(xmlNodePtr ExtraElementen)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkOpeningstijden"));
    // The keys carry a prefix for the product: with cpDrankHoreca requested, Monday's first
    // opening time is read from "dh.openingstijden.maandag.van1", otherwise from
    // "ex.openingstijden.maandag.van1". Only one of the two sets is read.
    const QString vorm = Aangevraagd(cpDrankHoreca) ? QStringLiteral("dh.openingstijden.%1.%2")
                                                    : QStringLiteral("ex.openingstijden.%1.%2");
    // The order matters: the index plus one is stored as the day number, so zondag is 1 and
    // zaterdag is 7.
    static const char* const dagen[] = {"zondag",    "maandag", "dinsdag", "woensdag",
                                        "donderdag", "vrijdag", "zaterdag"};
    // Reads one time of one day. Both "09:30" and "09.30" are accepted, because the separator is
    // taken from the value itself and the formats are built around it.
    const auto tijd = [&](const QString& dag, const char* deel) {
        const QString waarde = Extra(ExtraElementen, vorm.arg(dag, QLatin1String(deel))).trimmed();
        TFormatSettings fs;
        const QChar scheiding = waarde.contains(u':') ? u':' : u'.';
        fs.TimeSeparator = scheiding;
        fs.ShortTimeFormat = QStringLiteral("h%1nn").arg(scheiding);
        fs.LongTimeFormat = QStringLiteral("hh%1nn").arg(scheiding);
        TDateTime t = 0;
        // An empty or unreadable time becomes 0, the same value as midnight. The reset also drops
        // whatever a failed parse may have left in t.
        if (waarde.isEmpty() || !TryStrToTime(waarde, t, fs))
            t = 0;
        return t;
    };
    // All seven days are added, also those without any time in the message; these get four zeros.
    // A second call would append another seven.
    for (int i = 0; i < 7; ++i) {
        const QString dag = QString::fromLatin1(dagen[i]);
        FOpeningstijden.push_back(std::make_unique<TOpeningstijden>(
            i + 1, tijd(dag, "van1"), tijd(dag, "tot1"), tijd(dag, "van2"), tijd(dag, "tot2")));
    }
}

// Hands the collected days to the database layer one by one. It needs FBedrijfID and an earlier
// call of VerwerkOpeningstijden; without that call the list is empty and nothing is written.
void TZsDmsRequest::InsertOpeningstijden()
{
    Standaard(QStringLiteral("TZsDmsRequest.InsertOpeningstijden"));
    for (const auto& dag : FOpeningstijden)
        dag->InsertIntoDb(Data(), FBedrijfID);
}

// --- Processes and cases ---------------------------------------------------------------

void TZsDmsRequest::StartProces(bool IsSubPersoon)
{
    // Handles each requested product type in turn: decide whether it may go on, find or make its
    // process, insert a case, link the two and set the terms. A product that cannot go on is
    // skipped, with a parking reason where one applies, and the others still continue.
    Standaard(QStringLiteral("TZsDmsRequest.StartProces"));
    std::map<QString, int> wijzigingen; // outside case type -> product types that may change
    std::map<QString, int> hoofdzaken;  // outside case type -> its first case of this run
    const int gebruiker = Data().Gebruikernummer();
    // Ascending product types: the main case is the same on every run.
    for (const auto& [produkttype, info] : FAangevraagdeProduktTypes) {
        // A product type may be in the map without any request data; there is nothing to start for
        // it.
        if (!info)
            continue;
        const int p = int(produkttype);
        const QString naam = Data().GetProduktType(p);
        Standaard(QStringLiteral("Produkt: ") + naam);
        const QString edge = info->EdgeCode();
        bool apv = false;
        const QString code = GetProcesTypeCode(edge, apv);
        int proces = -1;
        const bool heeftProces = Data().SubjectHeeftProces(FSubjectID, p, proces);
        // For process type "bz5" a permit for product type 1 counts as well as one for the product
        // itself.
        const bool heeftVergunning =
            Data().SubjectHeeftVergunning(FSubjectID, p) ||
            (code == QLatin1String("bz5") && Data().SubjectHeeftVergunning(FSubjectID, 1));
        // These two product types get a new process for each request, and the check on a running
        // application further down does not apply to them.
        const bool altijdNieuw = produkttype == cpAPV || produkttype == cpEvenementen;
        bool overslaan = false;
        if (info->IsWijziging()) {
            Standaard(QStringLiteral("Aanvraag betreft wijziging."));
            // A change needs both an existing process and a valid permit; if either is missing,
            // the product is skipped.
            overslaan = !(heeftProces && heeftVergunning);
            Standaard(QStringLiteral("skipThis: ") + BoolToTrueFalse(overslaan));
            if (info->KrijgtHoofdzaak()) {
                Standaard(QStringLiteral("Aanvraag krijgt hoofdzaak (start meerdere zaken in YOL)."));
                // The lookup creates the entry with 0 even when the product is skipped, and the
                // check after the loop depends on that. With two products under one outside type,
                // one of them eligible, the count is 1 and nothing is reported; with none eligible
                // it stays 0.
                int& telling = wijzigingen[info->ExternZaaktype()];
                if (!overslaan)
                    ++telling;
            } else if (overslaan) {
                // The two conditions are tested separately, so a product lacking both process and
                // permit gets two parking reasons.
                if (!heeftProces)
                    AddParkeerReden(
                        Format(QStringLiteral("Wijziging %s aangevraagd, maar heeft geen proces."), naam),
                        cPrkInhoudelijk);
                if (!heeftVergunning)
                    AddParkeerReden(
                        Format(
                            QStringLiteral("Wijziging %s aangevraagd, maar heeft geen geldige vergunning."),
                            naam),
                        cPrkInhoudelijk);
            }
        }
        // Leaves before anything is written for this product.
        if (overslaan)
            continue;
        bool inAanvraag = false;
        Data().History().MakeTempHistory(FSubjectID, p, inAanvraag, false);
        if (altijdNieuw) {
            Data().InsertProces(true, FSubjectID, gebruiker, p, false, 0, false);
            proces = Data().InsertProces(true, FSubjectID, gebruiker, p, true, 0, false);
        } else if (!heeftProces) {
            proces = Data().InsertProces(true, FSubjectID, gebruiker, p, false, 0, false);
        }
        // A product that already has an application under way gets a parking reason and no second
        // case.
        if (!altijdNieuw && Data().SubjectHeeftLopendProces(FSubjectID, p)) {
            AddParkeerReden(Format(QStringLiteral("Heeft al een lopende aanvraag '%s'."), naam),
                            cPrkInhoudelijk);
            continue;
        }
        // The id is drawn first because the main case link, the process and the event all refer to
        // it later on.
        const int zaak = Db().GetAnyID(QStringLiteral("GEN_ZAAKID"));
        QString zaaktype, beschrijving;
        Data().GetZaakType(edge, zaaktype, beschrijving);
        // No row exists yet for this case, so -1 is passed as the case to leave out of the
        // uniqueness count. Cases inserted earlier in this loop are counted, which is what gives
        // the next one its suffix.
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, REGISTRATIENUMMER, PRODUKTTYPENR, "
                "AANVRAAGDD, EXTERNEZAAKSLEUTEL, ZAAKINITIATORNR, ZAAKTYPE) VALUES (:id, :subject, "
                ":proces, :regnr, :p, :datum, :sleutel, 3, :zaaktype)"),
            {{QStringLiteral("id"), zaak},
             {QStringLiteral("subject"), FSubjectID},
             {QStringLiteral("proces"), proces},
             {QStringLiteral("regnr"), VrijRegistratienummer(Db(), FExterneZaaksleutel, -1)},
             {QStringLiteral("p"), p},
             {QStringLiteral("datum"), Datum(FAanvraagDatum)},
             {QStringLiteral("sleutel"), FExterneZaaksleutel.left(40)},
             {QStringLiteral("zaaktype"), zaaktype.left(20)}});
        // try_emplace keeps an entry that is already there, so the first case of an outside type
        // becomes the main case and also points to itself. If cases 501 and 502 share a type, both
        // get hoofdzaaknr 501.
        if (info->KrijgtHoofdzaak()) {
            const auto eerste = hoofdzaken.try_emplace(info->ExternZaaktype(), zaak).first;
            Db().ExecuteSQLStatement(Format(
                QStringLiteral("update zaak set hoofdzaaknr = %d where zaakid = %d"), eerste->second, zaak));
        }
        const QString reden = produkttype == cpExploitatie ? FRedenAanvraagEx : FRedenAanvraag;
        // ZAAKNR ties the process to the new case; InsertEvenement later finds the process through
        // this column.
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE PROCES SET CONTACTPERSOON = :a, AANVRAAGNAAM = :a, ZAAKNR = :zaak, "
                           "REDENAANVRAAG = :reden WHERE PROCESID = :proces"),
            {{QStringLiteral("a"), FBriefaanhef.left(80)},
             {QStringLiteral("zaak"), zaak},
             {QStringLiteral("reden"), reden.left(255)},
             {QStringLiteral("proces"), proces}});
        Data().ProcesControl().RestartProces(FSubjectID, proces, FAanvraagDatum, edge, false);
        int behandeltijd = Data().GetMaxBehandeltijd(edge, FHuidigGebied);
        // This product type gets an extension on top of the normal term. Business form 3 has its
        // own setting, except for process type "dh13", where a fixed 4 is added; all other forms
        // use the general setting.
        if (produkttype == cpDrankHoreca) {
            if (FOndernemingsvormnr != 3)
                behandeltijd += Data().Ini().IntInstellingByName(
                    Db(), QStringLiteral("verlenging_behandeltijd"), FHuidigGebied);
            else if (code == QLatin1String("dh13"))
                behandeltijd += 4;
            else
                behandeltijd += Data().Ini().IntInstellingByName(
                    Db(), QStringLiteral("verlenging_behandeltijdparacom"), FHuidigGebied);
        }
        if (produkttype == cpEvenementen)
            FZaakIDEvenement = zaak;
        // Weeks, or days when negative.
        const TDateTime eind =
            behandeltijd >= 0 ? FAanvraagDatum + 7.0 * behandeltijd : FAanvraagDatum + double(-behandeltijd);
        // A term of 8 ends 56 days after the application date, -10 ends 10 days after it, and 0 on
        // the date itself. This update comes after RestartProces, so these dates are the ones that
        // remain.
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "update proces set aanvraagdatum=:d, starttermijn=:d, eindtermijn=:e, gebruikernr=:g "
                "where procesid=:p"),
            {{QStringLiteral("d"), Datum(FAanvraagDatum)},
             {QStringLiteral("e"), Datum(eind)},
             {QStringLiteral("g"), gebruiker},
             {QStringLiteral("p"), proces}});
        // One signal is written per case made; its code tells whether the subject was handled as a
        // person or as a company.
        const int signal = Db().GetAnyID(QStringLiteral("GEN_SIGNALID"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("insert into signal (signalid, procesnr, code) values (%d, %d, "
                                  "'%s')"),
                   signal, proces, IsSubPersoon ? QStringLiteral("persoon") : QStringLiteral("bedrijf")));
    }
    // This can only be judged after the loop, when all products of an outside type have been seen.
    // One reason is added per type, not per product.
    if (!wijzigingen.empty()) {
        Standaard(QStringLiteral("Sommige aanvragen starten meerdere zaken in YOL."));
        for (const auto& [zaaktype, aantal] : wijzigingen)
            if (aantal == 0)
                AddParkeerReden(
                    Format(QStringLiteral("Wijziging aangevraagd (extern zaaktype %s), maar geen "
                                          "bijbehorend product heeft proces en geldige vergunning."),
                           zaaktype),
                    cPrkInhoudelijk);
    }
}

// --- The event -------------------------------------------------------------------------

void TZsDmsRequest::InsertEvenement()
{
    // Stores the event for the case that StartProces remembered in FZaakIDEvenement, so
    // StartProces must have run first. All dates are read and checked before the row is inserted;
    // the two datasets follow as blobs.
    Standaard(QStringLiteral("TZsDmsRequest.InsertEvenement"));
    if (FZaakIDEvenement <= 0)
        throw Exception(QStringLiteral("Evenement aangevraagd, maar daarvoor geen zaak gemaakt."));
    // Without extra elements the case simply stands without event data. A missing case, tested
    // above, is an error instead.
    if (!FExtraElementenEvenementen) {
        Standaard(QStringLiteral("Geen extra elementen voor evenementen aangeleverd."));
        return;
    }
    // The node belongs to the document held by FExtraElementenEvenementen and must not be freed
    // here.
    xmlNodePtr extra = xmlDocGetRootElement(FExtraElementenEvenementen.get());
    const QString locatie = Extra(extra, QStringLiteral("ev.locatie"));
    const QString naam = Extra(extra, QStringLiteral("ev.naam"));
    const TDateTime nu = Now();
    // The start values lie crosswise, the earliest far ahead and the latest far back, so that a
    // first ordinary date replaces both. They are kept apart to see afterwards whether any date
    // came in.
    const TDateTime beginEerste = IncMonthEx(120, nu);
    const TDateTime beginLaatste = IncMonthEx(-120, nu);
    TDateTime eerste = beginEerste, laatste = beginLaatste;
    // One graph per date; the node comes from the engine's dataset writer.
    const auto reeks = [&](const QString& Vorm, const QString& GraphNaam, const QString& Bouw,
                           int& Iteratie) {
        QString graphs;
        // Numbering starts at 1 and stops at the first number without a date, so when 2 is
        // missing, 3 is not read. The pattern is filled in two steps: "ev.periode.%1.%2" becomes
        // "ev.periode.1.%2" and then "ev.periode.1.datum".
        for (int n = 1;; ++n) {
            QString datumTekst;
            if (!ExtraWaarde(extra, Vorm.arg(n).arg(QLatin1String("datum")), datumTekst))
                break;
            const TDateTime d = StUFDateToDateTime(datumTekst);
            eerste = std::min(eerste, d);
            laatste = std::max(laatste, d);
            const QString van = Extra(extra, Vorm.arg(n).arg(QLatin1String("van")));
            const QString tot = Extra(extra, Vorm.arg(n).arg(QLatin1String("tot")));
            // The placeholders are filled in the opening tag only; the date node is joined on
            // afterwards, so a percent sign in its text is left alone.
            graphs += QStringLiteral(
                          "<graph iteration=\"%1\" name=\"%2\" tuplestatus=\"new\" visibility=\"visible\">")
                          .arg(Iteratie++)
                          .arg(GraphNaam) +
                      GetDatumNode(van, tot, d, d, Bouw) + QStringLiteral("</graph>");
        }
        return graphs;
    };
    int iteratie = 0;
    const QString data =
        QStringLiteral("<dataset name=\"\">") +
        reeks(QStringLiteral("ev.periode.%1.%2"), QStringLiteral("io_data"), QString(), iteratie) +
        QStringLiteral("</dataset>");
    // The build dataset is separate and starts again at 0. Build-up and dismantling share the
    // counter: after two build-up dates, 0 and 1, the first dismantling date gets 2.
    iteratie = 0;
    QString bouw = reeks(QStringLiteral("ev.opbouw.%1.%2"), QStringLiteral("io_bouwdata"),
                         QStringLiteral("op"), iteratie);
    bouw += reeks(QStringLiteral("ev.afbouw.%1.%2"), QStringLiteral("io_bouwdata"), QStringLiteral("af"),
                  iteratie);
    // The wrapper is added last, so that both series end up inside one dataset.
    bouw = QStringLiteral("<dataset name=\"\">") + bouw + QStringLiteral("</dataset>");
    // Only when neither bound has moved were there no usable dates. The bounds are shared by all
    // three series, so a build-up or dismantling date is enough to pass.
    if (!(eerste < beginEerste) && !(laatste > beginLaatste))
        throw Exception(QStringLiteral("Geen datums evenement ontvangen."));
    const auto tekst = [](TDateTime D) { return FormatDateTime(QStringLiteral("dd-mm-yyyy"), D); };
    // The described period also covers build-up and dismantling: build-up on day 1, the event on
    // day 2 and dismantling on day 3 give day 1 up to and including day 3. A single date is shown
    // without a range.
    const QString periode = eerste == laatste
                                ? tekst(eerste)
                                : Format(QStringLiteral("%s t/m %s"), tekst(eerste), tekst(laatste));
    // The category has no fallback value, unlike the areas of rooms and terraces. It is converted
    // before the id is drawn and the row inserted.
    const int categorie = StrToInt(Extra(extra, QStringLiteral("ev.categorie")).trimmed());
    const int id = Db().GetAnyID(QStringLiteral("gen_hoofdeventid"));
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO HOOFDEVENT (HOOFDEVENTID, SUBJECTNR, ZAAKNR, NAAM, BESCHRIJVINGPERIODE, "
                       "BESCHRIJVINGLOCATIE, EVENEMENTTYPENR) VALUES (:id, :subject, :zaak, :naam, :periode, "
                       ":locatie, :categorie)"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("subject"), FSubjectID},
         {QStringLiteral("zaak"), FZaakIDEvenement},
         {QStringLiteral("naam"), naam.left(80)},
         {QStringLiteral("periode"), periode.left(255)},
         {QStringLiteral("locatie"), locatie.left(255)},
         {QStringLiteral("categorie"), categorie}});
    // The blobs are set by id in separate updates, so the row must already exist.
    Db().UpdateBlob(
        Format(QStringLiteral("update hoofdevent set data = :datablob where hoofdeventid=%d"), id),
        QStringLiteral("datablob"), data);
    Db().UpdateBlob(
        Format(QStringLiteral("update hoofdevent set bouwdata = :bouwdatablob where hoofdeventid=%d"), id),
        QStringLiteral("bouwdatablob"), bouw);
    // Finds the process by its case number, which StartProces has just filled in, and shows the
    // event name as the step description.
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE PROCES SET STAPBESCHRIJVING = :naam WHERE ZAAKNR = :zaak"),
        {{QStringLiteral("naam"), naam.left(255)}, {QStringLiteral("zaak"), FZaakIDEvenement}});
}
