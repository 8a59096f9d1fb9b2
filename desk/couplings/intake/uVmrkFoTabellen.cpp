/*
 * Turns the front office's code words into the texts, numbers, product types and opening hours
 * this system works with. The text tables are lists built at the first call and then handed out by
 * reference; FoTekst searches those that pair a code with a text, while the activity lists tie a
 * module and element to an item. Choices ending in a number, product type or time are made by
 * comparison, with a fallback for an unknown code. An unknown code raises no error here, so the
 * caller has to test the result.
 */
#include "desk/couplings/intake/uVmrkFoTabellen.h"

// A const at namespace scope is normally private to its source file. The extern declaration in the
// included header is what lets other files link to this one and to the Item texts below.
const char* const FoPlaats = "Velmark";

QString FoTekst(const TFoCodes& Tabel, const QString& Code)
{
    // The comparison is exact and case-sensitive, and the first matching row wins: "KERMIS" finds
    // its text in the profile table, "kermis" gives the empty text.
    for (const TFoCode& c : Tabel)
        if (Code == QLatin1String(c.Code))
            return QString::fromUtf8(c.Tekst);
    return QString();
}

const TFoCodes& RedenAanvraagCodes()
{
    // Two codes share the text about extending or changing an existing establishment, so a stored
    // text cannot be led back to one code.
    static const TFoCodes t = {
        {"NIEUWE_VESTIGING", "nieuwe vestiging"},
        {"VERNIEUWING", "vernieuwing"},
        {"OVERNAME_ZONDER_WIJZIGING", "overname zonder wijziging"},
        {"OVERNAME_MET_WIJZIGING", "overname met wijziging, namelijk"},
        {"UITBREIDING", "uitbreiding of wijziging bestaande inrichting"},
        {"WIJZIGING_BESTAANDE_INRICHTING", "uitbreiding of wijziging bestaande inrichting"},
    };
    return t;
}

QString GetRedenAanvraagQor(const QString& Code)
{
    return FoTekst(RedenAanvraagCodes(), Code);
}

const TFoCodes& RechtsvormCodes()
{
    // ONBEKEND is a real result for a foreign legal form. A code missing from the table gives the
    // empty text instead, so the two cases stay distinct.
    static const TFoCodes t = {
        {"OVERIGEBUITENLANDSERECHTSPERSOONOFVENNOOTSCHAP", "ONBEKEND"},
        {"EENMANSZAAK", "Eenmanszaak"},
        {"GEMEENTE", "Gemeente"},
        {"BESLOTENVENNOOTSCHAP", "BV"},
        {"KERKELIJKEORGANISATIE", "Kerkgenootschap"},
        {"NAAMLOZEVENNOOTSCHAP", "NV"},
        {"STICHTING", "Stichting"},
        {"VERENIGING", "Vereniging"},
        {"COMMANDITAIREVENNOOTSCHAP", "CV"},
        {"VENNOOTSCHAPONDERFIRMA", "VOF"},
    };
    return t;
}

int OndernemingsvormVoorBedrijfstype(const QString& Bedrijfstype)
{
    if (Bedrijfstype == QLatin1String("COMMERCIEEL"))
        return 1;
    if (Bedrijfstype == QLatin1String("PARACOMMERCIEEL"))
        return 3;
    if (Bedrijfstype == QLatin1String("SLIJTERIJ"))
        return 2;
    // An empty text also ends here, so 4 does not prove that the message named a company type.
    return 4;
}

int OndernemingstypeNr(bool Maaltijd, bool AparteRuimte, bool Dartborden)
{
    // Meals count only when there is neither a separate room nor a dart board. Meals with a
    // separate room therefore give 3 and meals with dart boards give 2. A separate room together
    // with dart boards gives 4, and so does the absence of all three.
    if (Maaltijd && !AparteRuimte && !Dartborden)
        return 1;
    if (AparteRuimte && !Dartborden)
        return 3;
    if (Dartborden && !AparteRuimte)
        return 2;
    return 4;
}

// This item holds a surface in square metres rather than a yes or no, so it stands outside the
// activity lists.
const char* const ItemBinnenruimte = "(01) binnenruimte (oppervlakte in m2)";
const char* const ItemEtenswaren =
    "(09) verstrekken van direct voor consumptie geschikte etenswaren voor gebruik ter plaatse en/of het "
    "verstrekken voor gebruik elders (afhaal)";
const char* const ItemAlcohol =
    "(11) verstrekken van alcoholhoudende drank (tevens Drank- en Horecawetvergunning vereist)";

const QList<TFoActiviteit>& FoActiviteiten()
{
    // Adjacent literals are joined without a separator, so the space closing each piece belongs to
    // the item's text. Losing the one after "maximaal" would give "maximaal2500" and so a
    // different item text.
    static const QList<TFoActiviteit> t = {
        {"moduleetenendrinken", "verstrekkingEtenswaren", ItemEtenswaren},
        {"moduleetenendrinken", "verstrekkingAlcoholvrij", "(10) verstrekken van niet-alcoholhoudende drank"},
        {"moduleetenendrinken", "verstrekkingAlcohol", ItemAlcohol},
        {"moduleontspanningenamusement", "muziek",
         "(12) het ten gehore brengen van meer dan achtergrondmuziek"},
        {"moduleontspanningenamusement", "zalen",
         "(13) beschikbaar stellen van de inrichting voor evenementen georganiseerd door derden voor "
         "maximaal "
         "2500 bezoekers (zaalverhuur)"},
        {"moduleontspanningenamusement", "grootschalig",
         "(14) beschikbaar stellen van de inrichting ten behoeve van grootschalige evenementen voor meer dan "
         "2500 bezoekers"},
        {"moduleontspanningenamusement", "waterpijp",
         "(15) gelegenheid bieden tot het roken van rookwaar met gebruikmaking van een waterpijp (shisha)"},
        {"moduleontspanningenamusement", "automaten",
         "(16) aanwezig hebben van maximaal twee kansspelautomaten (aanwezigheidsvergunning volgens de Wet "
         "op "
         "de Kansspelen vereist)"},
        {"moduleontspanningenamusement", "ontmoeting",
         "(17) gelegenheid bieden tot het uitvoeren van seksuele handelingen anders dan tegen betaling "
         "(ontmoetingsplekken)"},
        {"moduleontspanningenamusement", "amusement",
         "(18) aanbieden van amusement, anders dan door middel van maximaal twee kansspelautomaten"},
    };
    return t;
}

const QList<TFoActiviteit>& FoActiviteitenAlcohol()
{
    // The rows do not carry their condition. Whoever walks this list has to test (11), and for
    // (103) also (09), before setting an item.
    static const QList<TFoActiviteit> t = {
        {"moduleetenendrinken", "frequentBezoekMinderjarigen",
         "(101) de inrichting wordt regelmatig door minderjarigen bezocht"},
        {"moduleetenendrinken", "kantineBiosOfCamping",
         "(102) het gaat om een school- of sportkantine, een bioscoop, of een inrichting op een kampeer- of "
         "caravanterrein"},
        {"moduleetenendrinken", "verkoopVooralSnacks",
         "(103) het gaat bij de verstrekte etenswaren voornamelijk om snacks of hapjes"},
    };
    return t;
}

const TFoCodes& OpeningsKlassen()
{
    // The hours in these texts are also kept as times in OpeningsTijd; a change to a class has to
    // be made in both places.
    static const TFoCodes t = {
        {"OCHTEND", "(03) ochtendhoreca: openingstijden binnen van 04.00 tot 23.00 uur"},
        {"DAG", "(04) daghoreca: openingstijden binnen van 07.00 tot 23.00 uur"},
        {"DAG_WINKELPAND",
         "(100) daghoreca in pand met winkelbestemming: openingstijden binnen van 07.00 tot 22.00 uur"},
        {"AVOND", "(05) avondhoreca: openingstijden binnen van 07.00 tot 01.00 uur op zondag t/m donderdag; "
                  "openingstijden binnen van 07.00 tot 02.00 uur op vrijdag en zaterdag"},
        {"VRIJ", "(06) nachthoreca: vrije openings- en sluitingstijden (24 uur)"},
    };
    return t;
}

const TFoCodes& TerrasKlassen()
{
    // DAG and AVOND occur among the opening classes too, but with other items: DAG is (07) here
    // and (04) there. The table passed to FoTekst decides which one is meant.
    static const TFoCodes t = {
        {"DAG", "(07) gebruik terras van 07.00 tot 23.00 uur"},
        {"AVOND",
         "(08) gebruik terras van 07.00 tot 01.00 uur zondag t/m donderdag; gebruik terras van 07.00 "
         "tot 02.00 uur op vrijdag en zaterdag"},
    };
    return t;
}

void OpeningsTijd(const QString& Klasse, int Dag, TDateTime& Van, TDateTime& Tot)
{
    // Both results are cleared first, so a caller's old values never survive. VRIJ has no branch
    // below and keeps 0 and 0, just like an unknown class, so the times alone cannot tell them
    // apart.
    Van = 0;
    Tot = 0;
    if (Klasse == QLatin1String("OCHTEND")) {
        Van = EncodeTime(4, 0, 0, 0);
        Tot = EncodeTime(23, 0, 0, 0);
    } else if (Klasse == QLatin1String("DAG")) {
        Van = EncodeTime(7, 0, 0, 0);
        Tot = EncodeTime(23, 0, 0, 0);
    } else if (Klasse == QLatin1String("DAG_WINKELPAND")) {
        Van = EncodeTime(7, 0, 0, 0);
        Tot = EncodeTime(22, 0, 0, 0);
    } else if (Klasse == QLatin1String("AVOND")) {
        Van = EncodeTime(7, 0, 0, 0);
        // Days 6 and 7 are Friday and Saturday, which close at 02.00; the other days close at
        // 01.00. That closing time falls on the following day, so Tot is smaller than Van: on a
        // Monday (2) the pair is 07.00 and 01.00, which stands for 18 hours open and not for minus
        // 6.
        Tot = EncodeTime(Dag >= 6 ? 2 : 1, 0, 0, 0);
    }
}

QList<TCurrentProduktType> EvenementProduktTypes(const QString& Soort, bool Tap)
{
    if (Soort == QLatin1String("NUL_EVENT") || Soort == QLatin1String("A_EVENT")) {
        // Tap counts only for these two event kinds. A_EVENT with Tap gives two product types,
        // COLLECTE with Tap still gives one.
        if (Tap)
            return {cpEvenementen, cpTapOntheffing};
        return {cpEvenementen};
    }
    // These three kinds share one product type; OverigeVergunningSoorten tells them apart and has
    // to hold the same codes. Any other kind gets the empty list, which requests nothing.
    if (Soort == QLatin1String("COLLECTE") || Soort == QLatin1String("EVANGELIE") ||
        Soort == QLatin1String("GROND"))
        return {cpOverigeVergunningen};
    return {};
}

const TFoCodes& OverigeVergunningSoorten()
{
    static const TFoCodes t = {
        {"COLLECTE", "Collectevergunning"},
        {"EVANGELIE", "Evangelisatie"},
        {"GROND", "Innemen openbare grond"},
    };
    return t;
}

const TFoCodes& ActiviteitenProfielCodes()
{
    static const TFoCodes t = {
        {"AUTO_MOTORSPORT", "auto- of motorsportevenement"},
        {"WIELER_HARDLOOP", "wieler- of hardloopwedstrijd"},
        {"BEURS", "beurs"},
        {"WIJK_BUURTFEES", "wijk- of buurtfeest"},
        {"CORSO_OPTOCHT", "corso of optocht"},
        {"DEMONSTRATIE", "demonstratie"},
        {"KERMIS", "kermis"},
        {"EXTREME_SPORT", "extreme sport"},
        {"HOUSE_DANCE", "house / dance evenement"},
        {"MARATHON", "marathon"},
        {"FESTIVAL", "festival"},
        {"MARKT_BRADERIE", "markt of braderie"},
        {"POPCONCERT", "popconcert"},
        {"OVERIG", "overig evenement"},
        {"TOERRIT", "toerrit (fiets/skeelers/motor/auto)"},
        {"VLIEGSHOW", "vliegshow"},
        {"WANDERLMARS", "wandelmars"},
    };
    return t;
}

const TFoCodes& LeeftijdCodes()
{
    // ALLE is a category of its own: when it is chosen, the seven narrower ones are still set to
    // no.
    static const TFoCodes t = {
        {"ALLE", "alle leeftijden"},
        {"LC_0_12_ZONDER_OUDERS", "0 t/m 12 jaar (zonder ouders)"},
        {"LC_0_12_MET_OUDERS", "0 t/m 12 jaar (met ouders)"},
        {"LC_13_18_ZONDER_OUDERS", "12 t/m 18 jaar (zonder ouders)"},
        {"LC_13_18_MET_OUDERS", "12 t/m 18 jaar (met ouders)"},
        {"LC_19_40", "18 t/m 40 jaar"},
        {"LC_40_65", "40 t/m 65 jaar"},
        {"LC_65_PLUS", "ouder dan 65 jaar"},
    };
    return t;
}

const TFoCodes& LocatieTypeCodes()
{
    static const TFoCodes t = {
        {"BINNEN", "binnenlocatie"},
        {"BUITEN_VERHARD", "buitenlocatie, verhard"},
        {"BUITEN_ONVERHARD", "buitenlocatie, onverhard"},
        {"BUITEN_OP_WATER", "buitenlocatie, op water / natuurijs"},
        {"BUITEN_AAN_WATER", "buitenlocatie, aan water / natuurijs"},
    };
    return t;
}

const TFoCodes& MuziekSoortCodes()
{
    // Codes are unique only within their table. HOUSE_DANCE is also an activity profile and ANDERS
    // also a music method, each with another text, so these tables cannot be merged.
    static const TFoCodes t = {
        {"JAZZ_KLASSIEK", "jazz / klassiek"},   {"URBAN_HIPHOP_RB", "urban / hiphop / R&B"},
        {"HOUSE_DANCE", "house / dance"},       {"POP_ROCK", "pop / rock"},
        {"METAL_HARDROCK", "metal / hardrock"}, {"NL_LEVENSLIED", "nederlandstalig / levenslied"},
        {"ANDERS", "andere muzieksoort"},
    };
    return t;
}

const TFoCodes& MuziekMethodeCodes()
{
    static const TFoCodes t = {
        {"AANKONDIGINGEN", "het doen van aankondigingen"},
        {"ACHTERGRONDMUZIEK", "achtergrondmuziek"},
        {"OPTREDEN", "optreden van artiesten / playback/ festival"},
        {"LIVE_ZONDER_GELUIDSINSTALLATIE", "levende muziek / geluid zonder geluidsinstallatie"},
        {"LIVE_MET_GELUIDSINSTALLATIE", "levende muziek / geluid met geluidsinstallatie"},
        {"GELUIDSINSTALLATIE", "muziek door middel van een geluidsinstallatie"},
        {"ANDERS", "anders"},
    };
    return t;
}

const TFoCodes& VuurwerkCodes()
{
    static const TFoCodes t = {
        {"MINDER_DAN_10", "ja, professioneel vuurwerk (< 100 kg)"},
        {"MEER_DAN_10", "ja, professioneel vuurwerk (> 100 kg)"},
    };
    return t;
}

const TFoCodes& CollecteSoortCodes()
{
    static const TFoCodes t = {
        {"COLLECTE", "Collectevergunning"},
        {"DONATEUR", "Donateurwerving"},
    };
    return t;
}

QString FoDagNaam(TDateTime Datum)
{
    static const char* const namen[] = {"ZONDAG",    "MAANDAG", "DINSDAG", "WOENSDAG",
                                        "DONDERDAG", "VRIJDAG", "ZATERDAG"};
    // DayOfWeek counts from 1 for Sunday, the array from 0, hence the minus one: a Monday gives 2
    // and reads index 1, "MAANDAG".
    return QString::fromLatin1(namen[DayOfWeek(Datum) - 1]);
}

int WijzigingProduktType(const QString& Product)
{
    static const struct {
        const char* Code;
        TCurrentProduktType ProduktType;
    } t[] = {{"EXPL", cpExploitatie},
             {"DH", cpDrankHoreca},
             {"COFFEESHOP", cpExploitatieCoffeeshop},
             {"SEKSBEDRIJF", cpSeksInrichting},
             {"SPEELAUTOMATENHAL", cpSpeelautomaten}};
    for (const auto& r : t)
        if (Product == QLatin1String(r.Code))
            return int(r.ProduktType);
    // The result is an int and not the enum so that -1 can mean no product; test for it before
    // casting back.
    return -1;
}
