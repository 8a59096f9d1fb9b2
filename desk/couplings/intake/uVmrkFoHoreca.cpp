// The hospitality application of the front office: the company with its processes, rooms,
// terraces, opening hours, activities, gaming machines and their operator, the sex
// establishment's numbers and rooms.
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Exception.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/intake/uVmrkFoRequest.h"
#include "desk/couplings/intake/uVmrkFoTabellen.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "domain/dmData.h"

#include <cmath>

namespace {

// Turns a front-office hospitality application into a company with its rooms, terraces, opening
// hours, gaming machines and signals. VerwerkHorecaStappen first collects the products and fills
// the form, stops when there is a reason to park, and then writes to the database element by
// element. Values found early, such as FRechtsvormNr, FOndernemingsvormnr and the form's
// RedenAanvraagDH, wait in members until the later steps store them. The file also holds
// AanwezigElement, JaNee and Tekstitem, on which the event application relies as well.
bool Ja(const QString& Tekst)
{
    return Tekst == QLatin1String("true");
}

// Hundredths of a decimal text, halves to the even one.
qint64 Honderdsten(const QString& Tekst)
{
    // Works in whole hundredths so that the area is stored as an integer: 12.5 becomes 1250. With
    // the default rounding mode 0.125 gives 12.5 and so 12, while 0.375 gives 37.5 and so 38.
    return qint64(std::nearbyint(StrToFloatLenient(Tekst.trimmed()) * 100.0));
}

} // namespace

// The form is filled between PrepFrmAanvraag and VerwerkFrmAanvraag, and the rows for rooms,
// terraces and hours follow after that, because they carry FBedrijfID. VerwerkElementSeksbedrijf
// has to stay behind VerwerkElementExploitatie: both set the subject's kind, and the last one
// counts.
void TVmrkFoRequest::VerwerkHorecaStappen()
{
    GetBsnOfKvkEnVestigingsnummer();
    VulAangevraagdeProdukttypesDh();
    HaalPersonenOpUitGBA();
    RegistreerZaak();
    PrepFrmAanvraag();
    VerwerkElementBedrijfstype();
    VerwerkElementRedenAanvraag();
    CheckProductenHoreca();
    VerwerkElementZaak();
    VerwerkContactGegevens();
    // The check stands after the form has been filled, so reasons added by any of the steps above
    // are seen before the subject is locked and processed.
    if (!FParkeerRedenen.empty())
        return;
    if (FSubjectID >= 0)
        VergrendelSubject();
    VerwerkFrmAanvraag();
    // The legal form was looked up by VerwerkElementZaak, but is stored only now that the form has
    // been processed.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE BEDRIJF SET RECHTSVORMNR = :r WHERE BEDRIJFID = :b"),
                             {{QStringLiteral("r"), FRechtsvormNr}, {QStringLiteral("b"), FBedrijfID}});
    CheckRequirements();
    SaveLeges();
    VerwerkElementenMedewerker();
    VerwerkElementenInrichtingsgegevens(QStringLiteral("inrichtingsgegevens"));
    VerwerkElementenTerrasgegevens();
    VerwerkElementExploitatie();
    VerwerkElementDrankEnHoreca();
    VerwerkElementAanwezigheid();
    VerwerkElementSpeelautomatenhal();
    VerwerkElementVoorlopigeVergunning();
    VerwerkElementSeksbedrijf();
    VerwerkBijlages();
}

// Returns the first element with this name, or null when there is none or when it has no child
// elements. Just the first one is looked at: an empty first element gives null even if a second
// one is filled.
xmlNodePtr TVmrkFoRequest::AanwezigElement(const QString& Naam) const
{
    const QList<xmlNodePtr> lijst = Elementen(Naam);
    if (lijst.isEmpty())
        return nullptr;
    return xmlFirstElementChild(lijst.first()) ? lijst.first() : nullptr;
}

// Gives the id of an extra-information item for the area of the current subject. The area is
// remembered together with the subject it belongs to and looked up again when FSubjectID changes,
// so a long row of items costs one lookup.
int TVmrkFoRequest::InfoID(const QString& Hoofdstuk, const QString& Item, bool MetTekst)
{
    if (FInfoSubject != FSubjectID) {
        FInfoGebied = Data().GetGebiedID(FSubjectID);
        FInfoSubject = FSubjectID;
    }
    return Data().GetEIInfoID(Hoofdstuk, Item, FInfoGebied, MetTekst, true);
}

// Sets a yes/no item, with an empty text. A no is written too, so callers can pass an answer on
// without testing it first.
void TVmrkFoRequest::JaNee(const QString& Hoofdstuk, const QString& Item, bool Waarde)
{
    Data().SetExtraInfo(FSubjectID, InfoID(Hoofdstuk, Item, false), QString(), Waarde);
}

// Sets an item with a text, where the text also decides the yes or no: an empty one writes the
// item as no. A caller that wants to leave the item alone has to skip the call.
void TVmrkFoRequest::Tekstitem(const QString& Hoofdstuk, const QString& Item, const QString& Waarde)
{
    Data().SetExtraInfo(FSubjectID, InfoID(Hoofdstuk, Item, true), Waarde, !Waarde.isEmpty());
}

// Derives the requested products from the elements that occur. An empty element counts here,
// whereas AanwezigElement passes over it, so a product can be requested while its own step does
// nothing.
void TVmrkFoRequest::VulAangevraagdeProdukttypesDh()
{
    static const struct {
        const char* Element;
        TCurrentProduktType ProduktType;
    } tabel[] = {{"exploitatie", cpExploitatie},          {"seksbedrijf", cpSeksInrichting},
                 {"aanwezigheid", cpAanwezigheid},        {"drankenhoreca", cpDrankHoreca},
                 {"speelautomatenhal", cpSpeelautomaten}, {"voorlopig", cpVoorlopigeVergunning}};
    for (const auto& r : tabel) {
        const bool gevraagd = !Elementen(QString::fromLatin1(r.Element)).isEmpty();
        Log().AddLog(ltStandard, Format(QStringLiteral("Product %s: Aangevraagd: %s"),
                                        Data().GetProduktType(int(r.ProduktType)),
                                        gevraagd ? QStringLiteral("true") : QStringLiteral("false")));
        if (gevraagd)
            FAangevraagdeProduktTypes[r.ProduktType] = nullptr;
    }
    // The coffeeshop has no element of its own and is considered only when the table has produced
    // no product.
    if (!FAangevraagdeProduktTypes.empty())
        return;
    bool coffeeshop = false;
    // A coffeeshop shows in the cost lines, by a text holding COFFEESHOP_. Without such a line
    // there is no product at all and the run ends with an exception.
    for (xmlNodePtr regel : Elementen(QStringLiteral("kostRegel")))
        if (YolNodeText(regel).contains(QLatin1String("COFFEESHOP_")))
            coffeeshop = true;
    Log().AddLog(ltStandard, Format(QStringLiteral("Product %s: Aangevraagd: %s"),
                                    Data().GetProduktType(int(cpExploitatieCoffeeshop)),
                                    coffeeshop ? QStringLiteral("true") : QStringLiteral("false")));
    if (!coffeeshop)
        throw Exception(QStringLiteral("Er lijkt helemaal niets aangevraagd te worden."));
    FAangevraagdeProduktTypes[cpExploitatieCoffeeshop] = nullptr;
}

// Keeps the form of enterprise in FOndernemingsvormnr for VerwerkElementDrankEnHoreca, which
// checks and stores it after the form has been processed. A SLIJTERIJ also chooses its kind of
// subject on the form.
void TVmrkFoRequest::VerwerkElementBedrijfstype()
{
    const QString type = Waarde(QStringLiteral("drankenhoreca"), QStringLiteral("bedrijfstype"));
    FOndernemingsvormnr = OndernemingsvormVoorBedrijfstype(type);
    if (type == QLatin1String("SLIJTERIJ"))
        Form().cbxSubjectSoort.SelectText(QStringLiteral("slijterij"));
}

void TVmrkFoRequest::VerwerkElementRedenAanvraag()
{
    // For a change of managers the general reason is not taken from the request, so FRedenAanvraag
    // and the choice on the form stay as they are. The reason for the drinks permit below is set
    // in both cases.
    if (!FIsWijzigingLeidinggevenden) {
        FRedenAanvraag = GetRedenAanvraagQor(Waarde(QStringLiteral("redenaanvraag")));
        // A text the form does not offer leaves the choice its reset gave it.
        Form().cbxRedenAanvraag.SelectText(FRedenAanvraag);
    }
    Form().RedenAanvraagDH =
        GetRedenAanvraagQor(Waarde(QStringLiteral("drankenhoreca"), QStringLiteral("redenaanvraag")));
}

// Puts the name and telephone number on the form and keeps the legal form's number until
// VerwerkHorecaStappen writes it to BEDRIJF.
void TVmrkFoRequest::VerwerkElementZaak()
{
    FRechtsvormNr = Data().GetRechtsvorm(
        FoTekst(RechtsvormCodes(), Waarde(QStringLiteral("zaak"), QStringLiteral("rechtsvorm"))));
    Form().txtHandelsNaam.Text = Waarde(QStringLiteral("zaak"), QStringLiteral("naam"));
    Form().txtTelefoon.Text = Waarde(QStringLiteral("zaak"), QStringLiteral("telefoonNummer"));
    // The address is filled in just for a form without an existing subject, which a negative
    // SubjectId shows.
    if (Form().SubjectId < 0)
        VulFrmAanvraagAdres();
}

// Inserts a LOKALITEIT row per element and serves two kinds of them. The ordinary rooms come from
// VerwerkHorecaStappen, the werkruimte elements from VerwerkElementSeksbedrijf. NUMMER starts at 1
// in each call.
void TVmrkFoRequest::VerwerkElementenInrichtingsgegevens(const QString& Naam)
{
    const bool ruimte = Naam == QLatin1String("inrichtingsgegevens");
    int nummer = 0;
    for (xmlNodePtr e : Elementen(Naam)) {
        ++nummer;
        // The meaning of OPPERVLAKTE depends on the element: for inrichtingsgegevens it is the
        // area in hundredths, so 45.5 is stored as 4550, and for another name it is the number of
        // rooms, so 3 stays 3. A number of rooms that cannot be read becomes 0.
        const qint64 oppervlakte =
            ruimte ? Honderdsten(KindTekst(e, QStringLiteral("oppervlakte")))
                   : StrToIntDef(KindTekst(e, QStringLiteral("aantalkamers")).trimmed(), 0);
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO LOKALITEIT (LOKALITEITID, BEDRIJFNR, NUMMER, BESCHRIJVING, OPPERVLAKTE) "
                "VALUES (:id, :b, :n, :o, :opp)"),
            {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_LOKALITEITID"))},
             {QStringLiteral("b"), FBedrijfID},
             {QStringLiteral("n"), nummer},
             {QStringLiteral("o"), KindTekst(e, QStringLiteral("ligging")).left(120)},
             {QStringLiteral("opp"), oppervlakte}});
    }
}

// Inserts a TERRAS row per element, numbered from 1 in the order of the request, with the area in
// hundredths. OPENBAAR and EIGENTERREIN both become 0 when the location is neither of the two
// known codes.
void TVmrkFoRequest::VerwerkElementenTerrasgegevens()
{
    const QList<xmlNodePtr> terrassen = Elementen(QStringLiteral("terrasgegevens"));
    JaNee(QStringLiteral("tabel activiteiten"), QString::fromUtf8(ItemBinnenruimte), !terrassen.isEmpty());
    int nummer = 0;
    for (xmlNodePtr e : terrassen) {
        ++nummer;
        const QString locatie = KindTekst(e, QStringLiteral("locatie"));
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO TERRAS (TERRASID, BEDRIJFNR, NUMMER, OPPERVLAKTE, OPENBAAR, EIGENTERREIN, "
                "LIGGING, AFMETING) VALUES (:id, :b, :n, :opp, :ob, :et, :l, :a)"),
            {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_TERRASID"))},
             {QStringLiteral("b"), FBedrijfID},
             {QStringLiteral("n"), nummer},
             {QStringLiteral("opp"), Honderdsten(KindTekst(e, QStringLiteral("oppervlakte")))},
             {QStringLiteral("ob"), locatie == QLatin1String("OPENBARE_WEG") ? 1 : 0},
             {QStringLiteral("et"), locatie == QLatin1String("EIGEN_TERREIN") ? 1 : 0},
             {QStringLiteral("l"), KindTekst(e, QStringLiteral("ligging")).left(255)},
             {QStringLiteral("a"), KindTekst(e, QStringLiteral("afmeting")).left(100)}});
    }
}

// Stores the category, the activities and the opening hours. The category is required: without it
// the exception leaves before any item has been written here.
void TVmrkFoRequest::VerwerkElementExploitatie()
{
    if (!AanwezigElement(QStringLiteral("exploitatie")))
        return;
    QString categorie = Waarde(QStringLiteral("categorie"));
    // Turns the code into the text the tables use: CAT_2 becomes 2, and CAT_4_PLUS becomes first
    // 4_PLUS and then 4+. The same text then forms the kind of subject, for example "categorie
    // 4+".
    categorie.remove(QStringLiteral("CAT_"));
    categorie.replace(QStringLiteral("4_PLUS"), QStringLiteral("4+"));
    if (categorie.isEmpty())
        throw Exception(QStringLiteral("Kan geen categorie uit bericht halen."));
    Tekstitem(QStringLiteral("exploitatiecategorie"), QStringLiteral("categorie"), categorie);
    SetSubjectSoort(QStringLiteral("categorie ") + categorie);

    const QString tabel = QStringLiteral("tabel activiteiten");
    // This is the item VerwerkElementenTerrasgegevens wrote earlier in the run from the presence
    // of terraces; here it is set to yes without a condition.
    JaNee(tabel, QString::fromUtf8(ItemBinnenruimte), true);
    auto antwoord = [this](const TFoActiviteit& a) {
        return Ja(Waarde(QString::fromLatin1(a.Module), QString::fromLatin1(a.Element)));
    };
    // These two answers are picked up while the list is written, because they decide afterwards
    // which of the extra activities apply.
    bool etenswaren = false, alcohol = false;
    for (const TFoActiviteit& a : FoActiviteiten()) {
        const bool ja = antwoord(a);
        JaNee(tabel, QString::fromUtf8(a.Item), ja);
        if (a.Item == ItemEtenswaren)
            etenswaren = ja;
        if (a.Item == ItemAlcohol)
            alcohol = ja;
    }
    if (alcohol) {
        const QList<TFoActiviteit>& extra = FoActiviteitenAlcohol();
        // With alcohol the first two extra activities are written, and the rest only if food is
        // served as well. The order of FoActiviteitenAlcohol therefore matters: a new entry at the
        // front would push another one behind the food condition.
        for (int i = 0; i < extra.size(); ++i)
            if (i < 2 || etenswaren)
                JaNee(tabel, QString::fromUtf8(extra[i].Item), antwoord(extra[i]));
    }

    const QString klasse = Waarde(QStringLiteral("openingstijden"), QStringLiteral("openingstijden"));
    // The classes in the table are all written, yes for the requested one and no for the others;
    // the terrace classes below work the same way.
    for (const TFoCode& k : OpeningsKlassen())
        JaNee(tabel, QString::fromUtf8(k.Tekst), klasse == QLatin1String(k.Code));
    SetOpeningstijden(klasse);
    const QString terras = Waarde(QStringLiteral("openingstijden"), QStringLiteral("openingstijdenTerras"));
    for (const TFoCode& k : TerrasKlassen())
        JaNee(tabel, QString::fromUtf8(k.Tekst), terras == QLatin1String(k.Code));
}

// Works out the times per day from the class and stores them for days 1 to 7. Both times start at
// 0 again for each day, so nothing carries over from the day before.
void TVmrkFoRequest::SetOpeningstijden(const QString& Klasse)
{
    for (int dag = 1; dag <= 7; ++dag) {
        TDateTime van = 0, tot = 0;
        OpeningsTijd(Klasse, dag, van, tot);
        Data().SetBedrijfOpTijden(van, tot, 0, 0, FBedrijfID, dag);
    }
}

// Writes the text and the number of the kind together, so the two columns keep matching. The
// number is looked up with the full text, before the cut to 40, and an unknown kind throws before
// anything is updated.
void TVmrkFoRequest::SetSubjectSoort(const QString& Soort)
{
    const int nr = Data().GetSubjectSoortNr(Soort);
    if (nr <= 0)
        throw Exception(Format(QStringLiteral("%s is geen bekende subjectsoort"), Soort));
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE SUBJECT SET SUBJECTSOORT = :s, SUBJECTSOORTNR = :n WHERE SUBJECTID = :id"),
        {{QStringLiteral("s"), Soort.left(40)},
         {QStringLiteral("n"), nr},
         {QStringLiteral("id"), FSubjectID}});
}

// Finishes what the early steps prepared: FOndernemingsvormnr from VerwerkElementBedrijfstype and
// RedenAanvraagDH from VerwerkElementRedenAanvraag must both have been set.
void TVmrkFoRequest::VerwerkElementDrankEnHoreca()
{
    if (!AanwezigElement(QStringLiteral("drankenhoreca")))
        return;
    // The number 4 is refused as a drinks application without a form of enterprise, before any row
    // is changed.
    if (FOndernemingsvormnr == 4)
        throw Exception(QStringLiteral("Een DH-aanvraag moet een ondernemingsvorm (bedrijfstype) hebben."));
    int proces = -1;
    // The reason goes to the process and also to the case the process points at through ZAAKNR, so
    // both show the same text. Without such a process this part is skipped, but the company is
    // still updated below.
    if (Data().SubjectHeeftProces(FSubjectID, cpDrankHoreca, proces)) {
        const QString reden = Form().RedenAanvraagDH.left(255);
        Log().AddLog(ltStandard, Format(QStringLiteral("Zet reden aanvraag voor DH: %s"), reden));
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE PROCES SET REDENAANVRAAG = :r WHERE PROCESID = :p"),
                                 {{QStringLiteral("r"), reden}, {QStringLiteral("p"), proces}});
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE ZAAK SET REDENAANVRAAG = :r WHERE ZAAKID = (SELECT ZAAKNR FROM PROCES "
                           "WHERE PROCESID = :p)"),
            {{QStringLiteral("r"), reden}, {QStringLiteral("p"), proces}});
    }
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = :o WHERE BEDRIJFID = :b"),
        {{QStringLiteral("o"), FOndernemingsvormnr}, {QStringLiteral("b"), FBedrijfID}});
}

// Stores the type of business, the remarks, the operator and the gaming machines from one element.
void TVmrkFoRequest::VerwerkElementAanwezigheid()
{
    xmlNodePtr aanwezigheid = AanwezigElement(QStringLiteral("aanwezigheid"));
    if (!aanwezigheid)
        return;
    const int type =
        OndernemingstypeNr(Ja(KindTekst(aanwezigheid, QStringLiteral("alcoholMaaltijd"))),
                           Ja(KindTekst(aanwezigheid, QStringLiteral("aparteRuimteAlcoholMaaltijd"))),
                           Ja(KindTekst(aanwezigheid, QStringLiteral("dartborden"))));
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSTYPENR = :o WHERE BEDRIJFID = :b"),
        {{QStringLiteral("o"), type}, {QStringLiteral("b"), FBedrijfID}});
    const QString anders = KindTekst(aanwezigheid, QStringLiteral("andereactiviteiten"));
    // Inside the run: no commit of its own, and a failure parks the request.
    if (!anders.isEmpty())
        Data().BewaarBijzonderheden(FSubjectID, anders);
    if (xmlNodePtr leverancier = Kind(aanwezigheid, QStringLiteral("leverancier")))
        VerwerkElementLeverancier(leverancier);
    // A number that is missing or cannot be read becomes -1 and so stays distinct from a real 0.
    // InsertKansspelautomaten takes no arguments, which is why this member is set first, after the
    // operator's id.
    FAantalKans =
        StrToIntDef(KindTekst(aanwezigheid, QStringLiteral("aantalkansspelautomaten")).trimmed(), -1);
    InsertKansspelautomaten();
}

// Adds or updates the operator of the machines and keeps the id in FExploitantID.
void TVmrkFoRequest::VerwerkElementLeverancier(xmlNodePtr Leverancier)
{
    auto w = [Leverancier](const char* Naam) {
        return KindTekst(Leverancier, QString::fromLatin1(Naam)).trimmed();
    };
    // The outer trim removes the space that the join leaves when one part is missing: 12 with
    // addition a gives "12 a", 12 alone gives "12" and a alone gives "a".
    const QString nummer = QStringList{w("huisnummer"), w("huisnummertoevoeging")}.join(u' ').trimmed();
    const QString straat = (w("straat") + u' ' + nummer).trimmed();
    FExploitantID = Data().AddOrUpdateExploitant(w("naam"), straat, w("postcode"), QString(), w("plaats"),
                                                 w("telefoonNummer"), QString(), w("email"),
                                                 w("exploitatienummer"), -1, true);
    Log().AddLog(ltStandard, Format(QStringLiteral("Exploitant %d"), FExploitantID));
}

// Copies the three numbers as text, without converting them; an empty one sets its item to no
// through Tekstitem.
void TVmrkFoRequest::VerwerkElementSpeelautomatenhal()
{
    xmlNodePtr hal = AanwezigElement(QStringLiteral("speelautomatenhal"));
    if (!hal)
        return;
    const QString hoofdstuk = QStringLiteral("Speelhal");
    Tekstitem(hoofdstuk, QStringLiteral("Aantal kansspelautomaten oude stijl"),
              KindTekst(hal, QStringLiteral("aantalkansspelautomaten")));
    Tekstitem(hoofdstuk, QStringLiteral("Aantal meerspelers"),
              KindTekst(hal, QStringLiteral("aantalmeerspelers")));
    Tekstitem(hoofdstuk, QStringLiteral("Totaal aantal speelautomaten"),
              KindTekst(hal, QStringLiteral("totaalaantalspeelautomaten")));
}

// Records the number of the existing permit as a signal on the exploitation process. Without that
// process there is nothing to attach it to, and the method returns without writing.
void TVmrkFoRequest::VerwerkElementVoorlopigeVergunning()
{
    xmlNodePtr voorlopig = AanwezigElement(QStringLiteral("voorlopig"));
    if (!voorlopig)
        return;
    const QString nummer = KindTekst(voorlopig, QStringLiteral("exploitatienummer")).left(30);
    int proces = -1;
    if (!Data().SubjectHeeftProces(FSubjectID, cpExploitatie, proces))
        return;
    // Deleting first leaves a single koppelreg signal on the process when the step runs again. The
    // prefix is exactly 10 characters, which is the length SUBSTR compares, so a different prefix
    // means changing that length, the literal here and the one in the insert.
    Db().ExecuteSQLStatement(
        QStringLiteral("DELETE FROM SIGNAL WHERE PROCESNR = :p AND SUBSTR(CODE, 1, 10) = 'koppelreg:'"),
        {{QStringLiteral("p"), proces}});
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO SIGNAL (SIGNALID, PROCESNR, CODE) VALUES (:id, :p, :c)"),
        {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_SIGNALID"))},
         {QStringLiteral("p"), proces},
         {QStringLiteral("c"), QStringLiteral("koppelreg:") + nummer}});
}

void TVmrkFoRequest::VerwerkElementSeksbedrijf()
{
    xmlNodePtr seks = AanwezigElement(QStringLiteral("seksbedrijf"));
    if (!seks)
        return;
    // Replaces the kind "categorie ..." that VerwerkElementExploitatie may have set earlier in the
    // same run.
    SetSubjectSoort(QStringLiteral("seksbedrijf"));
    static const struct {
        const char* Item;
        const char* Element;
    } items[] = {{"Biedt prostitutie aan", "biedtProstitutie"},
                 {"Biedt escortservice aan", "biedtEscort"},
                 {"Biedt verrichten van seksuele handelingen aan", "biedtHandelingen"},
                 {"Biedt erotisch-pornografische vertoningen aan", "biedtVertoningen"}};
    for (const auto& i : items) {
        const QString t = KindTekst(seks, QString::fromLatin1(i.Element));
        // These answers may come as true or as 1, unlike the ones read through Ja, which accepts
        // true alone.
        JaNee(QStringLiteral("Seksbedrijf"), QString::fromLatin1(i.Item),
              t == QLatin1String("true") || t == QLatin1String("1"));
    }
    VerwerkElementSeksbedrijfTelefoonnummer(seks);
    VerwerkElementenInrichtingsgegevens(QStringLiteral("werkruimte"));
}

// Stores the telephone numbers as graphs numbered from 0 in one field. The field is written even
// without any number, with what the writer makes of an empty model.
void TVmrkFoRequest::VerwerkElementSeksbedrijfTelefoonnummer(xmlNodePtr Seksbedrijf)
{
    // The engine's own writer: a number holding markup reads back as itself.
    TVarModel model;
    int iteratie = 0;
    for (xmlNodePtr n : ElementenIn(Seksbedrijf, QStringLiteral("telefoonNummer"))) {
        model.AddGraph(QStringLiteral("tescortnrs"), tsNew, tvVisible, iteratie++);
        model.AddNode(QStringLiteral("export"));
        model.AddData(QStringLiteral("nummer"), YolNodeText(n));
    }
    Data().UpdateShadowField(QStringLiteral("SUBJECT"), QStringLiteral("ESCORTTELEFOONNUMMER"),
                             VarModelToString(&model), FSubjectID);
}
