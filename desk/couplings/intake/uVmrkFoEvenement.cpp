// The event and other-permit application of the front office: the subject with its event or
// other permit, the event's data as extra information and as the engine's dataset texts in
// the user-defined fields Evenementlocaties, Evenementdata and Evenementbouwdata.
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Exception.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/intake/uVmrkFoRequest.h"
#include "desk/couplings/intake/uVmrkFoTabellen.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "domain/dmData.h"

namespace {

// Turns a front-office application for an event or another permit into a subject with roles, extra
// information and shadow fields. VerwerkEvenementStappen runs the steps in a fixed order: the
// first ones settle the products, the applicant and the case, the later ones copy the XML elements
// to the subject. The element methods share FSubjectID and FTypeAangevraagdEvenement, so both must
// be set before they run. They write through JaNee, Tekstitem and UpdateShadowField. An unreadable
// date throws an exception that none of these methods catches.
bool Ja(const QString& Tekst)
{
    return Tekst == QLatin1String("true");
}

// Evenementdata and Evenementbouwdata are put together as text between these two constants.
// Evenementlocaties goes through TVarModel and VarModelToString instead, so a change of the
// wrapper here does not reach it.
const QString DatasetBegin = QStringLiteral("<dataset name=\"\">");
const QString DatasetEind = QStringLiteral("</dataset>");
const QString OverigeInformatie = QStringLiteral("evenementen - overige informatie");

// Gives just the opening tag; the caller adds the node and the closing tag. Each arg call replaces
// the lowest placeholder left, so the number lands in iteration and Naam in name:
// GraphBegin("io_data", 2) opens iteration 2 of io_data. Naam is put in unescaped and has to be a
// plain name.
QString GraphBegin(const char* Naam, int Iteratie)
{
    return QStringLiteral("<graph iteration=\"%1\" name=\"%2\" tuplestatus=\"new\" visibility=\"visible\">")
        .arg(Iteratie)
        .arg(QLatin1String(Naam));
}

} // namespace

// The order matters: the product types come first because later steps ask IsGevraagd, and the form
// is filled between PrepFrmAanvraag and VerwerkFrmAanvraag. The extra information follows last,
// since it is stored under FSubjectID.
void TVmrkFoRequest::VerwerkEvenementStappen()
{
    VulAangevraagdeProdukttypesEv();
    GetBsnOfKvkEnVestigingsnummer();
    HaalPersonenOpUitGBA();
    RegistreerZaak();
    PrepFrmAanvraag();
    CheckProductenEvenementen();
    // A reason to park collected by the steps above ends the run here, before the subject is
    // locked or filled.
    if (!FParkeerRedenen.empty())
        return;
    // A negative id means there is no existing subject yet, so there is nothing to lock.
    if (FSubjectID >= 0)
        VergrendelSubject();
    // Another permit with a KvK number takes its address from VulFrmAanvraagAdres, an event from
    // its own gegevens element. Another permit without a KvK number, and without an event beside
    // it, gets neither.
    if (IsGevraagd(cpOverigeVergunningen) && !FKvk.isEmpty())
        VulFrmAanvraagAdres();
    else if (IsGevraagd(cpEvenementen))
        VerwerkElementGegevensDeel1();
    VerwerkContactGegevens();
    VerwerkFrmAanvraag();
    CheckRequirements();
    if (IsGevraagd(cpEvenementen))
        VerwerkElementEvenementtype();
    if (IsGevraagd(cpOverigeVergunningen))
        SetTypeOverigeVergunning();
    SaveLeges();
    VerwerkElementAanvrager();
    // From here on a method returns at once when its element is absent or has no child elements,
    // so the whole row can run for any type of application. Deel2, Collecte and Evangelie address
    // the same fields Evenementlocaties and Evenementdata, so their order counts when a request
    // fills more than one of them.
    VerwerkElementGegevensDeel2();
    VerwerkElementGeluidEnMuziek();
    VerwerkElementVerkeerEnBereikbaarheid();
    VerwerkElementOverige();
    VerwerkElementDrankEnEtenswaren();
    VerwerkElementCollecte();
    VerwerkElementEvangelie();
    VerwerkBijlages();
}

// Keeps the event type in FTypeAangevraagdEvenement for the later steps and enters the product
// types that belong to it as keys, with a null value for now.
void TVmrkFoRequest::VulAangevraagdeProdukttypesEv()
{
    FTypeAangevraagdEvenement = Waarde(QStringLiteral("evenementType"));
    // A tap exemption needs both answers: drink that is poured but not sold, or sold but not
    // poured, gives false.
    const bool tap = Ja(Waarde(QStringLiteral("drankEnEtenswaren"), QStringLiteral("geschonken"))) &&
                     Ja(Waarde(QStringLiteral("drankEnEtenswaren"), QStringLiteral("verkocht")));
    Log().AddLog(ltStandard,
                 Format(QStringLiteral("Evenementtype: %s; tapontheffing: %s"), FTypeAangevraagdEvenement,
                        tap ? QStringLiteral("true") : QStringLiteral("false")));
    for (TCurrentProduktType p : EvenementProduktTypes(FTypeAangevraagdEvenement, tap))
        FAangevraagdeProduktTypes[p] = nullptr;
}

// Goes in two steps, from the front-office code to our own code by way of FOSTADSDEEL and from
// there to the id. A code without a row gives -1, which VerwerkElementLocatie checks for.
int TVmrkFoRequest::GetFoStadsdeelID(const QString& FoCode)
{
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT STADSDEELCODE FROM FOSTADSDEEL WHERE FOCODE = :c"),
                                    {{QStringLiteral("c"), FoCode}});
    if (q->IsEmpty())
        return -1;
    return Data().GetStadsdeelIDFromCode(FieldValueToString(q->Value(0)));
}

// Fills the form for an event with its name and place. It has to run before VerwerkFrmAanvraag,
// which processes the form; the location is the nested locatie element, whose own naam child
// serves as the street name.
void TVmrkFoRequest::VerwerkElementGegevensDeel1()
{
    xmlNodePtr gegevens = AanwezigElement(QStringLiteral("gegevens"));
    if (!gegevens)
        return;
    TmodAanvraag& form = Form();
    form.txtHandelsNaam.Text = KindTekst(gegevens, QStringLiteral("naam")).left(80);
    xmlNodePtr locatie = Kind(gegevens, QStringLiteral("locatie"));
    form.txtStraatNaam.Text = KindTekst(locatie, QStringLiteral("naam"));
    const int stadsdeel = GetFoStadsdeelID(KindTekst(locatie, QStringLiteral("stadsdeel")));
    form.cbxStadsdeel.SetItemIndex(Data().GetItemIndexOfWijk(Data().GetStadsdeelCode(stadsdeel)));
    form.txtPlaats.Text = QString::fromLatin1(FoPlaats);
}

// Writes both items whatever the type is, so the one that does not apply is set to no. A type
// other than NUL_EVENT or A_EVENT sets both to no.
void TVmrkFoRequest::VerwerkElementEvenementtype()
{
    const QString hoofdstuk = QStringLiteral("evenementen - categorie");
    JaNee(hoofdstuk, QStringLiteral("0-evenement"), FTypeAangevraagdEvenement == QLatin1String("NUL_EVENT"));
    JaNee(hoofdstuk, QStringLiteral("A-evenement"), FTypeAangevraagdEvenement == QLatin1String("A_EVENT"));
}

// For another permit the same field FTypeAangevraagdEvenement holds the kind of permit, which is
// why it is looked up in a different table here.
void TVmrkFoRequest::SetTypeOverigeVergunning()
{
    Tekstitem(QStringLiteral("Overige vergunningen"), QStringLiteral("Soort vergunning"),
              FoTekst(OverigeVergunningSoorten(), FTypeAangevraagdEvenement));
}

// Finds or makes the applicant's person and gives it its roles. With a BSN the work is left to
// VerwerkElementMedewerker, which hands back ids; without one a new PERSOON row is inserted as a
// legal person (ISRECHTSPERSOON 1).
void TVmrkFoRequest::VerwerkElementAanvrager()
{
    const QList<xmlNodePtr> lijst = Elementen(QStringLiteral("aanvrager"));
    xmlNodePtr aanvrager = lijst.isEmpty() ? nullptr : lijst.first();
    int persoon = -1;
    if (!FBsn.isEmpty()) {
        QList<int> ids;
        VerwerkElementMedewerker(aanvrager, ids, false);
        // An empty list becomes -1, which the check below turns into an early return without
        // roles.
        persoon = ids.isEmpty() ? -1 : ids.first();
    } else {
        auto w = [aanvrager](const char* Naam) { return KindTekst(aanvrager, QString::fromLatin1(Naam)); };
        const QString naam = w("naam").left(50);
        // A missing or non-numeric house number becomes -1, and that value goes both to MakeStraat
        // and into STRAATNUMMER.
        const int nummer = StrToIntDef(w("huisnummer").trimmed(), -1);
        QString cijfers, letters, postcode;
        NormalizePostcodeString(w("postcode"), cijfers, letters, postcode, false, false);
        // The id is drawn before the insert because SetRol needs it afterwards. The texts bound
        // below are cut to a fixed length, so an overlong answer is shortened instead of reaching
        // the database whole.
        persoon = Db().GetAnyID(QStringLiteral("gen_persoonid"));
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO PERSOON (PERSOONID, ACHTERNAAM, NAAM, STRAAT, STRAATNAAM, STRAATNUMMER, "
                "STRAATLETTER, POSTCODE, PLAATS, TELEFOONNUMMER, EMAILADRES, GEBOORTEDATUM, "
                "DATUMVERTREKUITNEDERLAND, ISGEVAARLIJK, VOLMACHTNR, ISRECHTSPERSOON, RECHTSPERSOONNR, "
                "INDICATIEGEHEIM) VALUES (:id, :an, :n, :s, :sn, :nr, :sl, :pc, :pl, :t, :e, NULL, "
                "NULL, 0, -1, 1, -1, 0)"),
            {{QStringLiteral("id"), persoon},
             {QStringLiteral("an"), naam},
             {QStringLiteral("n"), naam},
             {QStringLiteral("s"), MakeStraat(w("straat"), nummer, w("toevoeging"), false).left(60)},
             {QStringLiteral("sn"), w("straat").left(50)},
             {QStringLiteral("nr"), nummer},
             {QStringLiteral("sl"), w("toevoeging").left(10)},
             {QStringLiteral("pc"), postcode.left(6)},
             {QStringLiteral("pl"), w("plaats").left(50)},
             {QStringLiteral("t"), w("telefoonNummer").left(15)},
             {QStringLiteral("e"), w("email").left(80)}});
    }
    if (persoon < 0)
        return;
    SetRol(persoon, 0);
    SetRol(persoon, 7, cpEvenementen);
}

// Stores the general data of the application and hands the locations, dates and building dates on
// to their own methods.
void TVmrkFoRequest::VerwerkElementGegevensDeel2()
{
    xmlNodePtr gegevens = AanwezigElement(QStringLiteral("gegevens"));
    if (!gegevens)
        return;
    // GROND is another permit that still uses the gegevens element, so its name and description go
    // under that heading. Both are written even when empty, which sets the item to no.
    if (FTypeAangevraagdEvenement == QLatin1String("GROND")) {
        Tekstitem(QStringLiteral("overige vergunningen"), QStringLiteral("activiteit"),
                  KindTekst(gegevens, QStringLiteral("naam")));
        Tekstitem(QStringLiteral("overige vergunningen"), QStringLiteral("omschrijving"),
                  KindTekst(gegevens, QStringLiteral("omschrijving")));
    } else {
        const QString omschrijving = KindTekst(gegevens, QStringLiteral("omschrijving"));
        // An empty description is skipped here, because Tekstitem would otherwise write the item
        // as no. The activity profile below is treated the same way.
        if (!omschrijving.isEmpty())
            Tekstitem(OverigeInformatie, QStringLiteral("beschrijving"), omschrijving);
    }
    const QString profiel =
        FoTekst(ActiviteitenProfielCodes(), KindTekst(gegevens, QStringLiteral("activiteitenProfiel")));
    if (!profiel.isEmpty())
        Tekstitem(QStringLiteral("evenementen - activiteitenprofiel"), QStringLiteral("Activiteitenprofiel"),
                  profiel);
    Tekstitem(QStringLiteral("evenementen - bezoekersaantallen"), QStringLiteral("Maximaal gelijktijdig"),
              KindTekst(gegevens, QStringLiteral("aantalBezoekers")));
    const QString leeftijd = KindTekst(gegevens, QStringLiteral("leeftijdscategorie"));
    // Goes through the whole table instead of writing the matching category alone, so the
    // categories that do not match are explicitly set to no.
    for (const TFoCode& c : LeeftijdCodes())
        JaNee(QStringLiteral("evenementen - leeftijdscategorie bezoekers"), QString::fromUtf8(c.Tekst),
              leeftijd == QLatin1String(c.Code));
    VerwerkElementLocaties(Kind(gegevens, QStringLiteral("locaties")));
    VerwerkElementEvenementData(Kind(gegevens, QStringLiteral("evenementData")));
    VerwerkElementBouwdata(gegevens);
}

// Builds one graph per location in a single model and stores the result as one text. Without
// locations the field is still written, with an empty text, so an earlier value does not stay
// behind.
void TVmrkFoRequest::VerwerkElementLocaties(xmlNodePtr Locaties)
{
    QString waarde;
    // Direct children only: a location holds a "locatie" of its own.
    const QList<xmlNodePtr> locaties = FindXMLChildren(Locaties, "locatie");
    if (!locaties.isEmpty()) {
        TVarModel model;
        for (int i = 0; i < locaties.size(); ++i)
            VerwerkElementLocatie(locaties[i], i, model);
        waarde = VarModelToString(&model);
    }
    Data().UpdateShadowField(QStringLiteral("SUBJECT"), QStringLiteral("Evenementlocaties"), waarde,
                             FSubjectID);
}

// Adds one location to Model as graph number Iteration. Besides the list of locations, the
// collecte and evangelie elements come here too, each as its own single location with iteration 0,
// so Element may be any node with these children.
void TVmrkFoRequest::VerwerkElementLocatie(xmlNodePtr Element, int Iteration, TVarModel& Model)
{
    const int stadsdeel = GetFoStadsdeelID(KindTekst(Element, QStringLiteral("stadsdeel")));
    const QString wijk = stadsdeel < 0 ? QString() : Data().GetStadsdeel(stadsdeel);
    QString straat;
    bool binnen = false;
    // Where the street stands depends on the application: events and GROND have it in naam and
    // also give a type of terrain, the others have it in locatie and count as not indoors.
    if (IsGevraagd(cpEvenementen) || FTypeAangevraagdEvenement == QLatin1String("GROND")) {
        straat = KindTekst(Element, QStringLiteral("naam"));
        const QString terrein =
            FoTekst(LocatieTypeCodes(), KindTekst(Element, QStringLiteral("locatieType")));
        Tekstitem(OverigeInformatie, QStringLiteral("terrein"), terrein);
        // Compares with the translated text and not with the code, so the text in LocatieTypeCodes
        // and this literal have to change together.
        binnen = terrein == QLatin1String("binnenlocatie");
    } else {
        straat = KindTekst(Element, QStringLiteral("locatie"));
    }
    // GetLocatieIteration: the engine's writer puts the values in, so markup in them stays text.
    Model.AddGraph(QStringLiteral("io_locaties"), tsNew, tvVisible, Iteration);
    // None of these calls names a parent, so the order of graph, node and data settles the
    // nesting. Names for which the request has no value are added empty, which gives each location
    // the same ten names.
    Model.AddNode(QStringLiteral("export"));
    Model.AddData(QStringLiteral("plaats"), QString::fromLatin1(FoPlaats));
    Model.AddData(QStringLiteral("stadsdeel"), wijk);
    Model.AddData(QStringLiteral("postcode"), QString());
    Model.AddData(QStringLiteral("straatletter"), QString());
    Model.AddData(QStringLiteral("straatnummer"), QString());
    Model.AddData(QStringLiteral("straatnaam"), straat);
    Model.AddData(QStringLiteral("beschrijving"), QString());
    Model.AddData(QStringLiteral("naam"), QString());
    Model.AddData(QStringLiteral("binnen"), binnen ? QStringLiteral("1") : QStringLiteral("0"));
    Model.AddData(QStringLiteral("gebruiksvergunning"), QString());
}

// Handles two forms of the same element: a list of separate evenementDatum days, or a period from
// datumVan to datumTot with times per weekday. Without the element the field Evenementdata is left
// as it was.
void TVmrkFoRequest::VerwerkElementEvenementData(xmlNodePtr Element)
{
    if (!Element)
        return;
    // Reads a date by FFormatSettings and throws when that fails. The dates are all read before
    // the extra information and the field are written below, so a bad one leaves those untouched.
    auto datum = [this](const QString& Tekst) {
        TDateTime d = 0;
        if (!TryStrToDate(Tekst.trimmed(), d, FFormatSettings))
            throw Exception(
                Format(QStringLiteral("De datum '%s' van het evenement is geen geldige datum."), Tekst));
        return d;
    };
    QString tekst = DatasetBegin;
    const QList<xmlNodePtr> data = FindXMLChildren(Element, "evenementDatum");
    bool langer = false;
    if (data.isEmpty()) {
        // A period; kept on purpose: it counts as longer than a week whatever its length.
        langer = true;
        const TDateTime van = datum(KindTekst(Element, QStringLiteral("datumVan")));
        const TDateTime tot = datum(KindTekst(Element, QStringLiteral("datumTot")));
        const QList<xmlNodePtr> tijden = FindXMLChildren(Element, "tijdPerDag");
        // Both end days count: a period from the 3rd to the 5th gives 2 + 1 = 3 days. With
        // datumTot before datumVan the count is zero or less, the loop does not run and the
        // dataset stays empty.
        const int dagen = int(tot - van) + 1;
        for (int i = 0; i < dagen; ++i) {
            const TDateTime dag = van + i;
            const QString naam = FoDagNaam(dag);
            QString tijdVan, tijdTot;
            // The times are given per day name, so a period of more than a week uses the same
            // entry again for each such day. The first entry with the name wins.
            for (xmlNodePtr t : tijden)
                if (KindTekst(t, QStringLiteral("dag")) == naam) {
                    tijdVan = KindTekst(t, QStringLiteral("tijdVan"));
                    tijdTot = KindTekst(t, QStringLiteral("tijdTot"));
                    break;
                }
            // A day without a start time is left out, but the numbering follows the day and not
            // the graphs written: times for the first and third day alone give iterations 0 and 2.
            if (tijdVan.isEmpty())
                continue;
            tekst += GraphBegin("io_data", i) + GetDatumNode(tijdVan, tijdTot, dag, dag, QString()) +
                     QStringLiteral("</graph>");
        }
    } else {
        for (int i = 0; i < data.size(); ++i) {
            const TDateTime dag = datum(KindTekst(data[i], QStringLiteral("datum")));
            tekst += GraphBegin("io_data", i) +
                     GetDatumNode(KindTekst(data[i], QStringLiteral("tijdVan")),
                                  KindTekst(data[i], QStringLiteral("tijdTot")), dag, dag, QString()) +
                     QStringLiteral("</graph>");
        }
        // The number of days is written for separate dates alone, and it counts entries: the same
        // date given twice counts as two.
        Tekstitem(OverigeInformatie, QStringLiteral("Het evenement duurt (aantal dagen)"),
                  QString::number(data.size()));
    }
    tekst += DatasetEind;
    JaNee(OverigeInformatie, QStringLiteral("Het evenement duurt langer dan een week"), langer);
    Data().UpdateShadowField(QStringLiteral("SUBJECT"), QStringLiteral("Evenementdata"), tekst, FSubjectID);
}

// Collects the days for building up and taking down in one dataset, told apart by the code op or
// af. Element is the gegevens node itself, because both lists are its direct children.
void TVmrkFoRequest::VerwerkElementBouwdata(xmlNodePtr Element)
{
    QString graphs;
    const struct {
        const char* Lijst;
        const char* Datum;
        const char* Code;
    } soorten[] = {{"opbouwData", "opbouwDatum", "op"}, {"afbouwData", "afbouwDatum", "af"}};
    for (const auto& s : soorten) {
        // The counter stands outside the loop over the lists, so if a kind has several lists their
        // days are numbered on.
        int i = 0;
        for (xmlNodePtr lijst : FindXMLChildren(Element, s.Lijst))
            for (xmlNodePtr d : FindXMLChildren(lijst, s.Datum)) {
                TDateTime dag = 0;
                const QString tekst = KindTekst(d, QStringLiteral("datum"));
                if (!TryStrToDate(tekst.trimmed(), dag, FFormatSettings))
                    throw Exception(Format(
                        QStringLiteral("De datum '%s' van het evenement is geen geldige datum."), tekst));
                graphs += GraphBegin("io_bouwdata", i++) +
                          GetDatumNode(KindTekst(d, QStringLiteral("tijdVan")),
                                       KindTekst(d, QStringLiteral("tijdTot")), dag, dag,
                                       QString::fromLatin1(s.Code)) +
                          QStringLiteral("</graph>");
            }
    }
    // Without building days the field is left alone, unlike Evenementlocaties, which is then
    // emptied.
    if (graphs.isEmpty())
        return;
    Data().UpdateShadowField(QStringLiteral("SUBJECT"), QStringLiteral("Evenementbouwdata"),
                             DatasetBegin + graphs + DatasetEind, FSubjectID);
}

// Music being present decides whether the residents have to be informed by letter; the kind of
// music and the way it is played are translated from code to text.
void TVmrkFoRequest::VerwerkElementGeluidEnMuziek()
{
    xmlNodePtr e = AanwezigElement(QStringLiteral("geluidEnMuziek"));
    if (!e)
        return;
    const QString h = QStringLiteral("Evenementen - geluid");
    JaNee(h, QStringLiteral("U dient omwonenden middels een bewonersbrief op de hoogte te stellen"),
          Ja(KindTekst(e, QStringLiteral("aanwezig"))));
    Tekstitem(h, QStringLiteral("muzieksoort"),
              FoTekst(MuziekSoortCodes(), KindTekst(e, QStringLiteral("muziekSoort"))));
    Tekstitem(h, QStringLiteral("geluidsvoorziening"),
              FoTekst(MuziekMethodeCodes(), KindTekst(e, QStringLiteral("muziekMethode"))));
}

void TVmrkFoRequest::VerwerkElementVerkeerEnBereikbaarheid()
{
    xmlNodePtr e = AanwezigElement(QStringLiteral("verkeerEnBereikbaarheid"));
    if (!e)
        return;
    const QString h = QStringLiteral("Evenementen - verkeer");
    JaNee(h, QStringLiteral("wegennet"), Ja(KindTekst(e, QStringLiteral("gevolgenWegennet"))));
    JaNee(h, QStringLiteral("ov"), Ja(KindTekst(e, QStringLiteral("gevolgenOV"))));
}

// Fireworks and the helicopter are written first because they do not depend on gambling; the
// gambling items are reached only when kansspel is true.
void TVmrkFoRequest::VerwerkElementOverige()
{
    xmlNodePtr e = AanwezigElement(QStringLiteral("overig"));
    if (!e)
        return;
    Tekstitem(QStringLiteral("Evenementen - vuurwerk"),
              QStringLiteral("U heeft een ontbrandingstoestemming nodig of u dient een melding te maken"),
              FoTekst(VuurwerkCodes(), KindTekst(e, QStringLiteral("vuurwerk"))));
    JaNee(QStringLiteral("Evenementen - vaartuig"),
          QStringLiteral(
              "U heeft (wellicht) een ontheffing nodig voor Tijdelijk en Uitzonderlijk Gebruik (TUG)"),
          Ja(KindTekst(e, QStringLiteral("helicopter"))));
    if (!Ja(KindTekst(e, QStringLiteral("kansspel"))))
        return;
    const QString h = QStringLiteral("Evenementen - kansspelen");
    const QString soort = KindTekst(e, QStringLiteral("kansspelSoort"));
    const bool bingo = soort == QLatin1String("BINGO"), loterij = soort == QLatin1String("LOTERIJ");
    // The free text counts only with the kind ANDERS, so text left behind under another kind is
    // ignored.
    const QString anders =
        soort == QLatin1String("ANDERS") ? KindTekst(e, QStringLiteral("anders")) : QString();
    JaNee(h, QStringLiteral("bingo"), bingo);
    JaNee(h, QStringLiteral("loterij"), loterij);
    Tekstitem(h, QStringLiteral("anders"), anders);
    // Small games of chance follow from the three items above. BINGO gives yes, and so does ANDERS
    // with a text, but ANDERS without one gives no.
    JaNee(h, QStringLiteral("kleine kansspelen"), bingo || loterij || !anders.isEmpty());
}

// Drink that is not poured gives an empty text, which makes Tekstitem set the item to no. The
// staff are read only when the tap exemption is among the requested products.
void TVmrkFoRequest::VerwerkElementDrankEnEtenswaren()
{
    xmlNodePtr e = AanwezigElement(QStringLiteral("drankEnEtenswaren"));
    if (!e)
        return;
    const QString h = QStringLiteral("Evenementen - drankverstrekking");
    Tekstitem(h, QStringLiteral("soort drank"),
              Ja(KindTekst(e, QStringLiteral("geschonken"))) ? QStringLiteral("Zwakalcoholhoudende dranken")
                                                             : QString());
    JaNee(h, QStringLiteral("Verkoop"), Ja(KindTekst(e, QStringLiteral("verkocht"))));
    if (IsGevraagd(cpTapOntheffing))
        VerwerkElementenMedewerker();
}

// The element doubles as its own location, so the street is read from its locatie child unless an
// event or GROND was asked for. The model holds one graph and goes to the same field as the event
// locations.
void TVmrkFoRequest::VerwerkElementCollecte()
{
    xmlNodePtr e = AanwezigElement(QStringLiteral("collecte"));
    if (!e)
        return;
    const QString h = QStringLiteral("Overige vergunningen");
    Tekstitem(h, QStringLiteral("Soort"),
              FoTekst(CollecteSoortCodes(), KindTekst(e, QStringLiteral("soort"))));
    Tekstitem(h, QStringLiteral("Doel"), KindTekst(e, QStringLiteral("doel")));
    TVarModel model;
    VerwerkElementLocatie(e, 0, model);
    Data().UpdateShadowField(QStringLiteral("SUBJECT"), QStringLiteral("Evenementlocaties"),
                             VarModelToString(&model), FSubjectID);
    VerwerkElementEvenementData(Kind(e, QStringLiteral("evenementData")));
}

// Follows the same path as the collection: one location taken from the element itself, then the
// dates, with the questions about objects and the description around them.
void TVmrkFoRequest::VerwerkElementEvangelie()
{
    xmlNodePtr e = AanwezigElement(QStringLiteral("evangelie"));
    if (!e)
        return;
    const QString h = QStringLiteral("Overige vergunningen");
    JaNee(h, QStringLiteral("Objecten"), Ja(KindTekst(e, QStringLiteral("ietsNeerzetten"))));
    TVarModel model;
    VerwerkElementLocatie(e, 0, model);
    Data().UpdateShadowField(QStringLiteral("SUBJECT"), QStringLiteral("Evenementlocaties"),
                             VarModelToString(&model), FSubjectID);
    VerwerkElementEvenementData(Kind(e, QStringLiteral("evenementData")));
    Tekstitem(h, QStringLiteral("Omschrijving evangelisatie"), KindTekst(e, QStringLiteral("omschrijving")));
}
