// The intake's rules that need no widget: reset, loading a subject, the product rights, the
// refresh with the Bibob and OK rules, the applicant lists and the letter head.
#include "desk/subjects/intake/dmAanvraag.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/StringList.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "domain/dmData.h"

#include <cmath>

namespace {

const QString RedenVernieuwing = QStringLiteral("vernieuwing");
const QString RedenNieuweVestiging = QStringLiteral("nieuwe vestiging");
const QString RedenOvernameMet = QStringLiteral("overname met wijziging, namelijk");
// The stored form of that reason begins so; the free text follows from the 34th character.
const QString RedenOvernameMetKop = QStringLiteral("overname met wijziging, ");
// Zero-based position for mid(). The full reason "overname met wijziging, namelijk" has 32
// characters and RedenTekst adds one space, so the free text starts at index 33. Changing the
// reason's wording means changing this number too.
constexpr int VrijeTekstStart = 33;
constexpr int WfRolBehoudInformatie = 9;

QString Bool(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

// Minutes of the day of a time control, so that equal times compare equal.
int Minuten(TDateTime Value)
{
    // Only the fraction of the day counts, so the date part of the control has no influence. 10:00
    // gives 600; 23:59:40 rounds to 1440 and the remainder brings it back to 0.
    const double frac = Value - std::floor(Value);
    return int(std::lround(frac * 24 * 60)) % (24 * 60);
}

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

QString Veld(const TOraQuery& Q, const char* Naam)
{
    const QVariant v = Q.FieldByName(QString::fromLatin1(Naam));
    return v.isNull() ? QString() : v.toString();
}

// Null gives an empty text and not "0", so that a missing house number is still recognised as
// empty by the rules in Refresh and OKRegel.
QString NummerVeld(const TOraQuery& Q, const char* Naam)
{
    const QVariant v = Q.FieldByName(QString::fromLatin1(Naam));
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

} // namespace

// --- The control values --------------------------------------------------------------------

void TAanvraagKeuze::Clear()
{
    Items.clear();
    Ids.clear();
    ItemIndex = -1;
    Text.clear();
}

// Items and Ids run parallel: the same index in both describes one entry. Adding an entry leaves
// the selection as it was.
void TAanvraagKeuze::Add(const QString& Item, int Id)
{
    Items.append(Item);
    Ids.append(Id);
}

// Moves the selection along with its entry: with ItemIndex 2, inserting at 0 makes it 3. Without a
// selection it stays -1.
void TAanvraagKeuze::Insert(int Index, const QString& Item, int Id)
{
    Items.insert(Index, Item);
    Ids.insert(Index, Id);
    if (ItemIndex >= Index)
        ++ItemIndex;
}

// An index outside the list means no selection and also empties Text, so passing -1 is the way to
// clear the control.
void TAanvraagKeuze::SetItemIndex(int Index)
{
    ItemIndex = Index >= 0 && Index < Items.size() ? Index : -1;
    Text = ItemIndex >= 0 ? Items.at(ItemIndex) : QString();
}

// Looks for an exact match. When there is none the old selection stays and the result is false,
// which callers use to choose a fallback or add the value.
bool TAanvraagKeuze::SelectText(const QString& Item)
{
    const int i = Items.indexOf(Item);
    if (i < 0)
        return false;
    SetItemIndex(i);
    return true;
}

// Keeps the given text even when it is not in the list; ItemIndex is then -1.
void TAanvraagKeuze::SetText(const QString& Value)
{
    ItemIndex = Items.indexOf(Value);
    Text = Value;
}

// Gives -1 when nothing is selected, also when Text holds free text.
int TAanvraagKeuze::SelectedId() const
{
    return ItemIndex >= 0 && ItemIndex < Ids.size() ? Ids.at(ItemIndex) : -1;
}

// --- The product table ---------------------------------------------------------------------

const QList<TmodAanvraag::TProdukt>& TmodAanvraag::Produkten()
{
    // The loops for resetting, loading, rights, visibility and the OK rule all walk this table, so
    // a product takes part in them only through its row here. The entries hold member pointers and
    // not addresses, which lets one table, built at the first call, serve every instance.
    static const QList<TProdukt> produkten = {
        {&TmodAanvraag::chkDH, "chkDH", cpDrankHoreca, "iadr", "dr", true, true, false, false},
        {&TmodAanvraag::chkExploitatie, "chkExploitatie", cpExploitatie, "iaex", "ex", true, true, false,
         false},
        {&TmodAanvraag::chkAanwezigheid, "chkAanwezigheid", cpAanwezigheid, "iaau", "au", true, true, false,
         false},
        {&TmodAanvraag::chkArtikel35, "chkArtikel35", cpTapOntheffing, "iaa35", "a35", false, true, true,
         true},
        {&TmodAanvraag::chkEvenementen, "chkEvenementen", cpEvenementen, "iaev", "ev", false, false, true,
         true},
        {&TmodAanvraag::chkVoorlopigeVergunning, "chkVoorlopigeVergunning", cpVoorlopigeVergunning, "iavv",
         "vv", true, true, false, false},
        {&TmodAanvraag::chkSeksInrichting, "chkSeksInrichting", cpSeksInrichting, "iavs", "vs", true, true,
         false, false},
        {&TmodAanvraag::chkSpeelautomatenhal, "chkSpeelautomatenhal", cpSpeelautomaten, "iaea", "ea", true,
         true, false, false},
        {&TmodAanvraag::chkCoffeeshop, "chkCoffeeshop", cpExploitatieCoffeeshop, "iacv", "cv", true, true,
         false, false},
        {&TmodAanvraag::chkBibob, "chkBibob", cpBibob, "bb1", "bb", true, true, false, false},
        {&TmodAanvraag::chkOverigeVergunningen, "chkOverigeVergunningen", cpOverigeVergunningen, "iaov", "ov",
         false, true, true, true},
    };
    return produkten;
}

QStringList AanvraagRedenen(bool HeeftModules)
{
    // "vernieuwing" has to stay first: LoadSubject treats index 0 as the default that is already
    // selected. The modules reason is offered only to a subject that has modules.
    QStringList redenen = {RedenVernieuwing, RedenNieuweVestiging};
    if (HeeftModules)
        redenen.append(QStringLiteral("wijziging modules"));
    redenen << QStringLiteral("overname zonder wijziging") << RedenOvernameMet
            << QStringLiteral("uitbreiding of wijziging bestaande inrichting")
            << QStringLiteral("kortlopende vergunning");
    return redenen;
}

QString AfspraakTekst(TDateTime Datum, TDateTime Van)
{
    static const char* const maanden[] = {"januari",   "februari", "maart",    "april",
                                          "mei",       "juni",     "juli",     "augustus",
                                          "september", "oktober",  "november", "december"};
    // DecodeDate counts months from 1 and the table from 0, hence the minus one. 5 March 2024 with
    // a start of 10:00 gives "5 maart 2024, om 10:00".
    int jaar = 0, maand = 0, dag = 0;
    DecodeDate(Datum, jaar, maand, dag);
    return Format(QStringLiteral("%d %s %d, om %s"), dag, QString::fromLatin1(maanden[maand - 1]), jaar,
                  FormatDateTime(QStringLiteral("hh:nn"), Van));
}

TmodAanvraag::TmodAanvraag(TmodData& AData) : FData(AData)
{
    // The index in this list is compared with asBedrijf, asPersoon and asEvenement, so the order
    // has to follow those constants.
    for (const char* s : {"Bedrijf", "Persoon", "Evenement"})
        rgSubject.Add(QString::fromLatin1(s));
    rgSubject.SetItemIndex(asBedrijf);
    // LoadSubject and ZoekLeidinggevende select these by position, 0, 1 and 2, while GeslachtCode
    // compares the words. A change of order or wording has to be carried through in those places.
    for (const char* s : {"Man", "Vrouw", "Onbekend"})
        cbxGeslacht.Add(QString::fromLatin1(s));
    cbxGeslacht.SetItemIndex(2);
    // Captions stand apart from the product table, so a new checkbox needs a line here as well as
    // a row there.
    const struct {
        TAanvraagVinkje TmodAanvraag::*Vinkje;
        const char* Caption;
    } captions[] = {
        {&TmodAanvraag::chkDH, "Alcoholwet"},
        {&TmodAanvraag::chkExploitatie, "Exploitatie"},
        {&TmodAanvraag::chkAanwezigheid, "Aanwezigheidsvergunningen"},
        {&TmodAanvraag::chkArtikel35, "Art. 35 Alcoholwet"},
        {&TmodAanvraag::chkEvenementen, "Evenementen"},
        {&TmodAanvraag::chkVoorlopigeVergunning, "Voorlopige vergunning"},
        {&TmodAanvraag::chkSeksInrichting, "Seksbedrijf"},
        {&TmodAanvraag::chkSpeelautomatenhal, "Speelautomatenhal"},
        {&TmodAanvraag::chkCoffeeshop, "Coffeeshop"},
        {&TmodAanvraag::chkBibob, "BIBOB"},
        {&TmodAanvraag::chkOverigeVergunningen, "Overige vergunningen"},
    };
    for (const auto& c : captions)
        (this->*c.Vinkje).Caption = QString::fromLatin1(c.Caption);
    // Postcodes are entered as four digits and two letters in separate boxes, the same split that
    // ZoekStraat makes.
    txtHandelsNaam.MaxLength = 80;
    txtBedrijfPostcodeCijfer.MaxLength = 4;
    txtBedrijfPostcodeLetter.MaxLength = 2;
    txtPostPostcodeCijfer.MaxLength = 4;
    txtPostPostcodeLetter.MaxLength = 2;
    txtPostbusPostcodeCijfer.MaxLength = 4;
    txtPostbusPostcodeLetter.MaxLength = 2;
    lblWarning.Caption = QStringLiteral("!");
    rbAfspraakbevestiging.Caption = QStringLiteral("Afspraakbevestiging");
    rbAfspraakbevestiging.Checked = true;
    rbOntvangsbevestiging.Caption = QStringLiteral("Ontvangsbevestiging");
    chkTerras.Caption = QStringLiteral("Heeft terras");
    chkKeepInfo.Caption = QStringLiteral("Behoud eerdere informatie");
    cmdOK.Caption = QStringLiteral("&OK");
    lblStraatNaam.Caption = QStringLiteral("Straat");
    lblStraatNummer.Caption = QStringLiteral("num");
    lblPostStraatnaam.Caption = QStringLiteral("Straat");
    lblPostStraatNummer.Caption = QStringLiteral("num");
    lblPostbus.Caption = QStringLiteral("Postbus");
    lblAfspraak.Caption = QStringLiteral("Datum afspraak");
    lblAfspraakVan.Caption = QStringLiteral("van");
    lblAfspraakTot.Caption = QStringLiteral("tot");
    lblRedenAanvraag.Caption = QStringLiteral("Reden aanvraag");
    lblReden.Caption = QStringLiteral("Vrije tekst");
    gbxNaam.Caption = QStringLiteral("Handelsnaam");
    tabBedrijfsAdres.Caption = QStringLiteral("Bedrijfsadres");
    tabPostAdres.Caption = QStringLiteral("Postadres");
    tabPostbus.Caption = QStringLiteral("Postbus");
}

// Finds a checkbox by its control name. The result points into this object and is null for an
// unknown name, so the caller has to test it.
TAanvraagVinkje* TmodAanvraag::Vinkje(const QString& Naam)
{
    for (const TProdukt& p : Produkten())
        if (Naam == QLatin1String(p.Naam))
            return &(this->*p.Vinkje);
    return nullptr;
}

// --- Initialize, reset and loading --------------------------------------------------------------

void TmodAanvraag::Initialize()
{
    // While this is false Refresh returns at once, so a change to a control cannot set off the
    // rules on half-loaded data.
    FActive = false;
    Wijk.clear();
    VmrkZaaksleutel.clear();
    FBibobRunning = false;
    NieuweSubPersoon = false;

    // Only whether there are any such records matters: a count above 0 adds the modules reason to
    // the list below.
    const int modules = FData.Db().GetInteger(
        QStringLiteral("SELECT COUNT(*) FROM SUBJECTINFO WHERE SUBJECTNR = :s AND INFONR IN (SELECT I.INFOID "
                       "FROM INFO I, INFOCHAPTER C WHERE I.INFOCHAPTERNR = C.INFOCHAPTERID AND C.CHAPTER IN "
                       "('Module eten', 'Module drinken', 'Module openingstijden', 'Module terras', "
                       "'Module geluid en entertainment'))"),
        {{QStringLiteral("s"), SubjectId}}, 0);
    cbxRedenAanvraag.Clear();
    for (const QString& r : AanvraagRedenen(modules > 0))
        cbxRedenAanvraag.Add(r);
    cbxRedenAanvraag.SelectText(RedenVernieuwing);

    if (!NavRequestFrontOffice)
        Caption = QStringLiteral("Aanvraag, registratienummer ") +
                  FData.GetVoorstelRegNummer(SubjectId, cpExploitatie, -1, false);

    const bool stratentabel =
        FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("koppeling_stratentabel"), 1);
    cmdStratenTabel.Visible = stratentabel;
    cmdStratenTabelPost.Visible = stratentabel;

    // Reset only clears the selection of these three lists, not their entries. Without this a
    // second Initialize would add the persons of the next subject behind those of the previous
    // one.
    cbxAanvraagVoornaam.Clear();
    cbxAanvraagTussenvoegsel.Clear();
    cbxAanvraagAchternaam.Clear();
    {
        TStringList lijst;
        FData.GetStadsdelen(lijst, true);
        cbxStadsdeel.Clear();
        // The id travels as the object of the list entry; an entry without an object gets -1, the
        // same value as "nothing selected".
        for (int i = 0; i < lijst.Count(); ++i)
            cbxStadsdeel.Add(lijst[i], lijst.Objects(i) ? ObjectToInteger(lijst.Objects(i)) : -1);
    }
    {
        TStringList lijst;
        FData.GetSubjectSoortList(lijst);
        cbxSubjectSoort.Clear();
        for (int i = 0; i < lijst.Count(); ++i)
            cbxSubjectSoort.Add(lijst[i], ObjectToInteger(lijst.Objects(i)));
        // The blank entry has to be at index 0, because Reset and LoadSubject fall back to that
        // index when no kind is known.
        cbxSubjectSoort.Insert(0, QString(), 0); // no kind: id 0
    }

    // The lists above must be filled by now, since both branches select entries in them. SubjectId
    // -1 stands for a new application.
    if (SubjectId == -1)
        Reset();
    else
        LoadSubject();

    // Without the role the box is forced on and locked. This has to come after the loading, which
    // sets the same box itself; Refresh uses the flag again to keep it locked.
    FCheckInfoMoetUit = !NavRequestFrontOffice && !FData.HasRole(FData.AfdelingNR(), WfRolBehoudInformatie);
    if (FCheckInfoMoetUit) {
        chkKeepInfo.Checked = true;
        chkKeepInfo.Enabled = false;
    }

    // From here Refresh does its work; it must be switched on before the call below. Rights come
    // after loading because they only take away, and the front office skips them.
    FActive = true;
    if (!NavRequestFrontOffice)
        ApplyRechten();
    Refresh();
}

// Brings the controls back to the state of a new application but keeps the lists of choices.
// LoadSubject starts with it too, so that a subject for which no row is found does not show the
// address or products of the one before.
void TmodAanvraag::Reset()
{
    PrefAdres = 0;
    rgSubject.SetItemIndex(asBedrijf);
    txtHandelsNaam.Text.clear();
    chkKeepInfo.Checked = true;
    GekopieerdVanPersoonID = -1;
    dtpAfspraak.Value = Date();
    dtpAfspraak.MinDate = Date();
    // The default appointment runs from 10:00 to 12:00, which meets the rule in OKRegel that the
    // end is later than the start.
    dtpAfspraakVan.Value = EncodeTime(10, 0, 0, 0);
    dtpAfspraakTot.Value = EncodeTime(12, 0, 0, 0);
    for (TAanvraagKeuze* k : {&cbxAanvraagVoornaam, &cbxAanvraagTussenvoegsel, &cbxAanvraagAchternaam})
        k->SetItemIndex(-1);
    txtTelefoon.Text.clear();
    txtEmail.Text.clear();
    cbxRedenAanvraag.SelectText(RedenVernieuwing);
    cbxSubjectSoort.SetItemIndex(0);
    pgcAdres = 0;
    for (TAanvraagTekst* t :
         {&txtStraatNaam, &txtStraatNummer, &txtStraatLetter, &txtBedrijfPostcodeCijfer,
          &txtBedrijfPostcodeLetter, &txtPlaats, &txtKadaster, &txtPostStraatnaam, &txtPostStraatNummer,
          &txtPostStraatToevoeging, &txtPostPostcodeCijfer, &txtPostPostcodeLetter, &txtPostPlaats,
          &txtPostbus, &txtPostbusPostcodeCijfer, &txtPostbusPostcodeLetter, &txtPostbusPlaats})
        t->Text.clear();
    cbxStadsdeel.SetItemIndex(0);
    // Every product starts unticked and available; LoadSubject and ApplyRechten can then confine
    // themselves to ticking and locking.
    for (const TProdukt& p : Produkten()) {
        (this->*p.Vinkje).Checked = false;
        (this->*p.Vinkje).Enabled = true;
    }
    // Undoes the lock that LoadSubject puts on the address of an existing subject.
    for (TAanvraagTekst* t : {&txtStraatNaam, &txtStraatNummer, &txtStraatLetter, &txtBedrijfPostcodeCijfer,
                              &txtBedrijfPostcodeLetter, &txtPlaats})
        t->Enabled = true;
}

void TmodAanvraag::LoadSubject()
{
    Reset();
    TOraBaseDatabase& db = FData.Db();
    const TSqlParams subject = {{QStringLiteral("s"), SubjectId}};
    {
        // The last application date; the original server sorts NULL last.
        TQueryHandle q = db.OpenQuery(
            QStringLiteral(
                "SELECT AANVRAAGDD FROM ZAAK WHERE SUBJECTNR = :s ORDER BY AANVRAAGDD ASC NULLS LAST"),
            subject);
        // Stays 0 when there are no cases or the last row has no date; the comparison below then
        // gives the present moment.
        TDateTime laatste = 0;
        if (!q->IsEmpty()) {
            q->Last();
            const QVariant v = q->Value(0);
            if (!v.isNull())
                laatste = QDateTimeToDateTime(v.toDateTime());
        }
        // The appointment becomes the later of the last application date and now, so an
        // application date in the past is not taken over.
        const TDateTime nu = Now();
        dtpAfspraak.Value = laatste >= nu ? laatste : nu;
    }

    // The table name also forms the key column: BEDRIJF is sorted by BEDRIJFID, SUBPERSOON by
    // SUBPERSOONID. Only the first row is read.
    const bool subPersoon = FData.IsSubPersoon(SubjectId);
    const QString tabel = subPersoon ? QStringLiteral("SUBPERSOON") : QStringLiteral("BEDRIJF");
    TQueryHandle row = db.OpenQuery(
        Format(QStringLiteral("SELECT * FROM %s WHERE SUBJECTNR = :s ORDER BY %sID"), tabel, tabel), subject);
    // Without a row the defaults of Reset stay, with the address fields open for input.
    if (row->IsEmpty())
        return;
    const TOraQuery& r = *row;

    chkKeepInfo.Checked = true;
    rgSubject.SetItemIndex(subPersoon ? asPersoon : asBedrijf);
    int rowId = -1;
    if (subPersoon) {
        rowId = r.FieldByName(QStringLiteral("SUBPERSOONID")).toInt();
        QStringList delen;
        // Empty parts are left out before joining, so "Jan", no prefix and "Smit" become "Jan
        // Smit" with a single space.
        for (const char* veld : {"VOORNAAM", "TUSSENVOEGSEL", "ACHTERNAAM"}) {
            const QString deel = Veld(r, veld);
            if (!deel.isEmpty())
                delen.append(deel);
        }
        txtHandelsNaam.Text = delen.join(u' ');
    } else {
        rowId = r.FieldByName(QStringLiteral("BEDRIJFID")).toInt();
        txtHandelsNaam.Text = Veld(r, "NAAM");
    }
    // A null preference means page 0, the first address tab; Refresh puts the star on the tab with
    // this number.
    PrefAdres = r.FieldByName(QStringLiteral("PREF_ADRES")).isNull()
                    ? 0
                    : r.FieldByName(QStringLiteral("PREF_ADRES")).toInt();
    cbxRedenAanvraag.SelectText(RedenVernieuwing);
    // Terraces hang on BEDRIJFID, which is what rowId holds for a company. For a sub-person the
    // query is not run and the box stays off.
    chkTerras.Checked =
        !subPersoon && db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM TERRAS WHERE BEDRIJFNR = :b"),
                                     {{QStringLiteral("b"), rowId}}, 0) > 0;

    int isInAanvraag = 0;
    {
        TQueryHandle s = db.OpenQuery(
            QStringLiteral(
                "SELECT STADSDEELNR, SUBJECTSOORT, ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = :s"),
            subject);
        // A dossier row without its SUBJECT row is treated as an internal error. The exception
        // leaves Initialize before FActive is set, so the rules stay switched off.
        if (s->IsEmpty())
            throw Exception(Format(QStringLiteral("internal error; cannot find subjectid (%d)"), SubjectId));
        const QVariant stadsdeel = s->FieldByName(QStringLiteral("STADSDEELNR"));
        // An unknown district gives -1 from indexOf, which max turns into the first entry, the
        // same result as for null.
        cbxStadsdeel.SetItemIndex(
            stadsdeel.isNull() ? 0 : std::max(0, int(cbxStadsdeel.Ids.indexOf(stadsdeel.toInt()))));
        if (!cbxSubjectSoort.SelectText(Veld(*s, "SUBJECTSOORT")))
            cbxSubjectSoort.SetItemIndex(0);
        isInAanvraag = s->FieldByName(QStringLiteral("ISINAANVRAAG")).toInt();
    }

    {
        // The applicant is the person with role 0; the sort order makes the choice fixed when
        // several rows qualify. The default -1 matches nobody, and then no name is selected.
        const int aanvrager = db.GetInteger(
            QStringLiteral("SELECT PERSOONNR FROM ROLPERSOON WHERE SUBJECTNR = :s AND ROLNR = 0 ORDER BY "
                           "PRODUKTTYPENR, PERSOONNR"),
            subject, -1);
        TQueryHandle p = db.OpenQuery(
            QStringLiteral(
                "SELECT PERSOONID, VOORNAAM, TUSSENVOEGSEL, ACHTERNAAM, GESLACHT FROM PERSOON WHERE "
                "PERSOONID IN (SELECT PERSOONNR FROM ROLPERSOON WHERE SUBJECTNR = :s) ORDER BY "
                "PERSOONID"),
            subject);
        for (p->First(); !p->Eof(); p->Next()) {
            const int id = p->FieldByName(QStringLiteral("PERSOONID")).toInt();
            // Each person goes into all three lists, also with an empty prefix, so that one index
            // points to the same person in each.
            cbxAanvraagVoornaam.Add(Veld(*p, "VOORNAAM"), id);
            cbxAanvraagTussenvoegsel.Add(Veld(*p, "TUSSENVOEGSEL"), id);
            cbxAanvraagAchternaam.Add(Veld(*p, "ACHTERNAAM"), id);
            if (id == aanvrager) {
                // The entry just added is the last one, so its index selects the applicant in the
                // three lists at once.
                const int i = cbxAanvraagAchternaam.Items.size() - 1;
                cbxAanvraagVoornaam.SetItemIndex(i);
                cbxAanvraagTussenvoegsel.SetItemIndex(i);
                cbxAanvraagAchternaam.SetItemIndex(i);
                const QString g = Veld(*p, "GESLACHT");
                cbxGeslacht.SetItemIndex(g == QLatin1String("M") ? 0 : g == QLatin1String("V") ? 1 : 2);
            }
        }
    }

    txtTelefoon.Text = Veld(r, "TELEFOONNUMMER");
    txtEmail.Text = Veld(r, "EMAILADRES");
    txtStraatNaam.Text = Veld(r, "STRAATNAAM");
    txtStraatNummer.Text = NummerVeld(r, "STRAATNUMMER");
    txtStraatLetter.Text = Veld(r, "STRAATLETTER");
    txtBedrijfPostcodeCijfer.Text = Veld(r, "POSTCODECIJFER");
    txtBedrijfPostcodeLetter.Text = Veld(r, "POSTCODELETTER");
    txtPlaats.Text = Veld(r, "PLAATS");
    // Only a company has a cadastral text here; for a sub-person the field keeps the empty value
    // from Reset.
    if (!subPersoon)
        txtKadaster.Text = Veld(r, "KADASTER");
    txtPostStraatnaam.Text = Veld(r, "POST_STRAATNAAM");
    txtPostStraatNummer.Text = NummerVeld(r, "POST_STRAATNUMMER");
    txtPostStraatToevoeging.Text = Veld(r, "POST_STRAATLETTER");
    txtPostPostcodeCijfer.Text = Veld(r, "POST_POSTCODECIJFER");
    txtPostPostcodeLetter.Text = Veld(r, "POST_POSTCODELETTER");
    txtPostPlaats.Text = Veld(r, "POST_PLAATS");
    txtPostbus.Text = Veld(r, "POSTBUSNUMMER");
    txtPostbusPostcodeCijfer.Text = Veld(r, "POSTB_POSTCODECIJFER");
    txtPostbusPostcodeLetter.Text = Veld(r, "POSTB_POSTCODELETTER");
    txtPostbusPlaats.Text = Veld(r, "POSTB_PLAATS");
    pgcAdres = 0;

    {
        const QString reden = db.GetText(
            QStringLiteral("SELECT REDENAANVRAAG FROM PROCES WHERE SUBJECTNR = :s ORDER BY PROCESID"),
            subject);
        QString keuze = reden;
        // The list holds only the fixed phrase, so the stored text has to be split first.
        // "overname met wijziging, namelijk nieuwe bar" selects the phrase and puts "nieuwe bar"
        // in the free text.
        if (reden.startsWith(RedenOvernameMetKop)) {
            keuze = RedenOvernameMet;
            txtReden.Text = reden.mid(VrijeTekstStart, 255);
        }
        // Index 0 is "vernieuwing", which is selected already. A reason that is not in the list
        // gives -1 and also leaves that default in place.
        const int i = cbxRedenAanvraag.Items.indexOf(keuze);
        if (i > 0)
            cbxRedenAanvraag.SetItemIndex(i);
    }

    // A product is ticked when the subject has a process for it. The tick stays changeable unless
    // that process is running.
    for (const TProdukt& p : Produkten()) {
        int proces = -1;
        if (!FData.SubjectHeeftProces(SubjectId, p.ProduktType, proces))
            continue;
        TAanvraagVinkje& v = this->*p.Vinkje;
        v.Checked = true;
        // Running means that the process has at least one STATE record for this subject whose edge
        // has a start step.
        const bool lopend =
            db.GetInteger(
                QStringLiteral("SELECT COUNT(STATEID) FROM STATE WHERE PROCESNR = :p AND ENTITY = :s AND "
                               "EDGENR IN (SELECT EDGEID FROM EDGE WHERE STARTSTEPNR IS NOT NULL)"),
                {{QStringLiteral("p"), proces}, {QStringLiteral("s"), SubjectId}}, 0) > 0;
        if (lopend) {
            v.Enabled = false;
            if (p.ProduktType == cpBibob)
                FBibobRunning = true;
        }
    }

    // The visiting address of an existing subject is locked; the postal address and the PO box
    // stay open for input.
    for (TAanvraagTekst* t : {&txtStraatNaam, &txtStraatNummer, &txtStraatLetter, &txtBedrijfPostcodeCijfer,
                              &txtBedrijfPostcodeLetter, &txtPlaats})
        t->Enabled = false;
    chkKeepInfo.Enabled = isInAanvraag != 1;
    chkKeepInfo.Checked = isInAanvraag == 1;
}

// --- Rights ------------------------------------------------------------------------------------

bool TmodAanvraag::HeeftRecht(const QString& Prefix)
{
    // The prefix is compared exactly, letter case included, on both backends.
    return FData.Db().GetInteger(
               QStringLiteral("select count( gebruikernr ) from gebruikerrechten where "
                              "gebruikernr = :g and status = 1 and substr(onderdeelnr, 1, "
                              "length(:p)) = :p"),
               {{QStringLiteral("g"), FData.Gebruikernummer()}, {QStringLiteral("p"), Prefix}}, 0) > 0;
}

// Only switches boxes off, so it has to run after Reset or LoadSubject, which decide what is
// available to begin with. A box that is ticked already stays ticked when it is locked here.
void TmodAanvraag::ApplyRechten()
{
    for (const TProdukt& p : Produkten()) {
        TAanvraagVinkje& v = this->*p.Vinkje;
        // Testing Enabled first spares a query for boxes that are locked already.
        if (v.Enabled && !HeeftRecht(QString::fromLatin1(p.RechtPrefix)))
            v.Enabled = false;
    }
}

// --- Refresh -----------------------------------------------------------------------------------

void TmodAanvraag::Refresh()
{
    if (!FActive)
        return;
    // The appointment date and times play a part only in an appointment confirmation; with the
    // other choice they are hidden, labels included.
    const bool afspraak = rbAfspraakbevestiging.Checked;
    dtpAfspraak.Visible = dtpAfspraakVan.Visible = dtpAfspraakTot.Visible = afspraak;
    lblAfspraak.Visible = lblAfspraakVan.Visible = lblAfspraakTot.Visible = afspraak;

    const int soort = rgSubject.ItemIndex;
    const bool evenement = soort == asEvenement;
    // The kind of subject decides which products are offered. A hidden box is unticked as well,
    // otherwise a product chosen for a company would still count after switching to an event.
    for (const TProdukt& p : Produkten()) {
        TAanvraagVinkje& v = this->*p.Vinkje;
        v.Visible = soort == asBedrijf ? p.Bedrijf : soort == asPersoon ? p.Persoon : p.Evenement;
        if (!v.Visible)
            v.Checked = false;
    }

    // Red marks what is still missing. A street is needed for each kind of subject, a house number
    // not for an event, which may take place where there is none.
    lblStraatNaam.Rood = txtStraatNaam.Text.isEmpty();
    lblStraatNummer.Rood = !evenement && txtStraatNummer.Text.isEmpty();
    // An event also needs a postal address, and a filled PO box is accepted in its place: it
    // clears the red of all three labels.
    const bool geenPostbus = txtPostbus.Text.isEmpty();
    lblPostStraatnaam.Rood = evenement && txtPostStraatnaam.Text.isEmpty() && geenPostbus;
    lblPostStraatNummer.Rood = evenement && txtPostStraatNummer.Text.isEmpty() && geenPostbus;
    lblPostbus.Rood = evenement && txtPostStraatNummer.Text.isEmpty() && geenPostbus;

    lblWarning.Visible = txtHandelsNaam.Text.isEmpty();
    // Compared in whole minutes, so 10:00:00 to 10:00:20 counts as equal and is marked as wrong.
    const bool tijdFout = Minuten(dtpAfspraakTot.Value) <= Minuten(dtpAfspraakVan.Value);
    lblAfspraakVan.Rood = lblAfspraakTot.Rood = tijdFout;

    cbxRedenAanvraag.Visible = lblRedenAanvraag.Visible = !evenement;
    // An event has no reason. Going back to "vernieuwing" makes the lines below empty the free
    // text, and keeps an earlier choice from weighing in the Bibob rule.
    if (evenement)
        cbxRedenAanvraag.SelectText(RedenVernieuwing);
    // Free text belongs to one reason only. RedenTekst looks at this Enabled flag to decide
    // whether to add it, so the flag has to be kept in step with the choice.
    const bool vrij = cbxRedenAanvraag.Text == RedenOvernameMet;
    txtReden.Enabled = lblReden.Enabled = vrij;
    if (!vrij)
        txtReden.Text.clear();

    // The Bibob tick is settled before the OK rule because it counts there as a chosen product.
    // Both need the hidden ticks and the reason to have been dealt with above.
    UpdateChkBibob();
    OKRegel();

    // The captions are written afresh on each pass, which also removes the star that an earlier
    // pass added below.
    switch (soort) {
    case asPersoon:
        gbxNaam.Caption = QStringLiteral("Naam persoon");
        tabBedrijfsAdres.Caption = QStringLiteral("Adres");
        break;
    case asEvenement:
        gbxNaam.Caption = QStringLiteral("Naam evenement");
        tabBedrijfsAdres.Caption = QStringLiteral("Locatie");
        break;
    default:
        gbxNaam.Caption = QStringLiteral("Handelsnaam");
        tabBedrijfsAdres.Caption = QStringLiteral("Bedrijfsadres");
    }
    tabPostAdres.Caption = QStringLiteral("Postadres");
    tabPostbus.Caption = QStringLiteral("Postbus");

    chkKeepInfo.Enabled = !evenement && !FCheckInfoMoetUit;

    // The order of this array gives PrefAdres its meaning: 0 visiting address, 1 postal address, 2
    // PO box. A number outside that range marks no tab.
    TAanvraagLabel* pages[] = {&tabBedrijfsAdres, &tabPostAdres, &tabPostbus};
    if (PrefAdres >= 0 && PrefAdres < 3)
        pages[PrefAdres]->Caption += QStringLiteral(" *");
}

void TmodAanvraag::UpdateChkBibob()
{
    Debug(Format(QStringLiteral("chkBibob.Checked: %s"), Bool(chkBibob.Checked)));
    const QString reden = cbxRedenAanvraag.Text;
    const bool exOfDh = chkExploitatie.Checked || chkDH.Checked;
    // The separate reason for the DH part counts as well, so a new establishment there is enough
    // even if the general reason is different.
    const bool nieuweVestiging = reden == RedenNieuweVestiging || RedenAanvraagDH == RedenNieuweVestiging;
    // The kind is compared in lower case, so "Slijterij" is recognised too. A blank kind counts as
    // not being one.
    const bool geenSlijterij = cbxSubjectSoort.Text.toLower() != QLatin1String("slijterij");
    const bool zeden = chkCoffeeshop.Checked || chkSeksInrichting.Checked || chkSpeelautomatenhal.Checked;
    // Looking for the word "overname" catches both takeover reasons, with and without changes.
    const bool nieuwOfOvername = reden == RedenNieuweVestiging || reden.contains(QLatin1String("overname"));
    Debug(Format(QStringLiteral("exOfDh: %s; nieuweVestiging: %s; geenSlijterij: %s; zeden: %s; "
                                "nieuwOfOvername: %s"),
                 Bool(exOfDh), Bool(nieuweVestiging), Bool(geenSlijterij), Bool(zeden),
                 Bool(nieuwOfOvername)));
    // Two separate grounds. A new establishment with chkDH ticked and a blank kind needs Bibob;
    // with kind "Slijterij" it does not. A coffee shop needs it for "overname zonder wijziging"
    // whatever the kind, but not for "vernieuwing".
    const bool nodig = (nieuweVestiging && exOfDh && geenSlijterij) || (zeden && nieuwOfOvername);
    // A user with right bt21 may keep the box checked by hand.
    const bool handmatig =
        chkBibob.Checked && !NavRequestFrontOffice && FData.GebruikerHasCode(QStringLiteral("bt21")) > 0;
    // The exception works one way: it only spares a box that is ticked. An unticked box is still
    // ticked here when the rule asks for it, and for other users and the front office the rule
    // decides both ways.
    if (!handmatig)
        chkBibob.Checked = nodig;
    Debug(Format(QStringLiteral("chkBibob.Checked na UpdateChkBibob: %s"), Bool(chkBibob.Checked)));
}

// Works out whether the application may be submitted, sets the OK button to match and returns the
// same answer. The separate conditions go to the debug log, so that a disabled button can be
// explained.
bool TmodAanvraag::OKRegel()
{
    bool chksEnabled = false, chksChecked = false;
    for (const TProdukt& p : Produkten()) {
        // One box must be available and one ticked, but these need not be the same box: a locked
        // tick counts as chosen.
        chksEnabled = chksEnabled || (this->*p.Vinkje).Enabled;
        chksChecked = chksChecked || (this->*p.Vinkje).Checked;
    }
    const bool isEvenement = IsEvenement();
    const bool straatnaamGevuld = !txtStraatNaam.Text.isEmpty();
    const bool straatnummerGevuld = !txtStraatNummer.Text.isEmpty();
    const bool postbus = !txtPostbus.Text.isEmpty();
    // For other subjects than events this condition is met at once. For an event the PO box stands
    // in for both the postal street and the number.
    const bool postadresGevuld = !isEvenement || ((!txtPostStraatnaam.Text.isEmpty() || postbus) &&
                                                  (!txtPostStraatNummer.Text.isEmpty() || postbus));
    const bool handelsnaamGevuld = !txtHandelsNaam.Text.isEmpty();
    Debug(Format(QStringLiteral("chksEnabled: %s; chksChecked: %s; straatnaamGevuld: %s; isEvenement: %s; "
                                "straatnummerGevuld: %s; postadresGevuld: %s; handelsnaamGevuld: %s"),
                 Bool(chksEnabled), Bool(chksChecked), Bool(straatnaamGevuld), Bool(isEvenement),
                 Bool(straatnummerGevuld), Bool(postadresGevuld), Bool(handelsnaamGevuld)));
    // Repeats the time rule that colours the labels in Refresh; the two have to change together.
    // Equal times are refused.
    cmdOK.Enabled = chksEnabled && chksChecked && straatnaamGevuld && (straatnummerGevuld || isEvenement) &&
                    postadresGevuld && handelsnaamGevuld &&
                    Minuten(dtpAfspraakTot.Value) > Minuten(dtpAfspraakVan.Value);
    return cmdOK.Enabled;
}

void TmodAanvraag::KiesSubject(int Index)
{
    rgSubject.SetItemIndex(Index);
    // For an event the first tab is the location, so the preference moves to page 1, the postal
    // address.
    if (Index == asEvenement)
        PrefAdres = 1;
    Refresh();
}

void TmodAanvraag::MaakPrefAdres()
{
    // Takes over the open tab as the preference; tab numbers and PrefAdres use the same order.
    // Refresh then moves the star.
    PrefAdres = pgcAdres;
    Refresh();
}

// --- The applicant -----------------------------------------------------------------------------

void TmodAanvraag::WijzigAchternaam(const QString& Tekst, int Gekozen)
{
    // Any change of surname breaks the link with the person that ZoekLeidinggevende copied, so
    // that the id does not stay behind with another name.
    GekopieerdVanPersoonID = -1;
    // A valid index means that an entry was picked; otherwise Tekst is what was typed.
    if (Gekozen >= 0 && Gekozen < cbxAanvraagAchternaam.Items.size()) {
        cbxAanvraagAchternaam.SetItemIndex(Gekozen);
        // Taking the first name and prefix from the same index is right only while the lists run
        // parallel. VoornaamVerlaten and ZoekLeidinggevende can lengthen one list alone; with
        // different lengths the other two are left as they are.
        if (cbxAanvraagVoornaam.Items.size() == cbxAanvraagAchternaam.Items.size() &&
            cbxAanvraagTussenvoegsel.Items.size() == cbxAanvraagAchternaam.Items.size()) {
            cbxAanvraagVoornaam.SetItemIndex(Gekozen);
            cbxAanvraagTussenvoegsel.SetItemIndex(Gekozen);
        }
    } else {
        // Set directly and not through SetText, which would select an entry with the same text. A
        // typed surname stays unselected here, and the first name and prefix are emptied with it.
        cbxAanvraagAchternaam.ItemIndex = -1;
        cbxAanvraagAchternaam.Text = Tekst;
        cbxAanvraagVoornaam.SetItemIndex(-1);
        cbxAanvraagTussenvoegsel.SetItemIndex(-1);
    }
    Refresh();
}

// Adds a typed first name to the list and selects it. This lengthens only the list of first names,
// which WijzigAchternaam takes into account.
void TmodAanvraag::VoornaamVerlaten()
{
    const QString naam = cbxAanvraagVoornaam.Text;
    if (!naam.isEmpty() && !cbxAanvraagVoornaam.Items.contains(naam)) {
        cbxAanvraagVoornaam.Add(naam);
        cbxAanvraagVoornaam.SetItemIndex(cbxAanvraagVoornaam.Items.size() - 1);
    }
}

bool TmodAanvraag::ZoekLeidinggevende()
{
    int persoon = -1;
    // The search itself is a function supplied from outside that gets the current surname and
    // fills in the person's id. When it is not set, or reports no choice, the controls stay
    // untouched.
    if (!FZoekPersoon || !FZoekPersoon(cbxAanvraagAchternaam.Text, persoon))
        return false;
    TQueryHandle q = FData.Db().OpenQuery(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID = :p"),
                                          {{QStringLiteral("p"), persoon}});
    if (q->IsEmpty())
        return false;
    // Selects the value if the list has it and adds it otherwise, so that a person who has no role
    // at this subject can be shown too.
    const auto vul = [](TAanvraagKeuze& k, const QString& Waarde) {
        if (!k.SelectText(Waarde)) {
            k.Add(Waarde);
            k.SetItemIndex(k.Items.size() - 1);
        }
    };
    vul(cbxAanvraagAchternaam, Veld(*q, "ACHTERNAAM"));
    vul(cbxAanvraagTussenvoegsel, Veld(*q, "TUSSENVOEGSEL"));
    vul(cbxAanvraagVoornaam, Veld(*q, "VOORNAAM"));
    txtTelefoon.Text = Veld(*q, "TELEFOONNUMMER");
    txtEmail.Text = Veld(*q, "EMAILADRES");
    const QString g = Veld(*q, "GESLACHT");
    cbxGeslacht.SetItemIndex(g == QLatin1String("M") ? 0 : g == QLatin1String("V") ? 1 : 2);
    // Remembers which person the data came from; the next change of surname sets it back to -1.
    GekopieerdVanPersoonID = persoon;
    Refresh();
    return true;
}

// Fills the postal or the visiting address from a street search supplied from outside. The search
// starts with the street already entered; without a result nothing changes.
bool TmodAanvraag::ZoekStraat(bool Post)
{
    TStraat s;
    if (!FZoekStraat || !FZoekStraat(Post ? txtPostStraatnaam.Text : txtStraatNaam.Text, s))
        return false;
    // Spaces go first, so "1234 ab" and "1234ab" both give "1234" and "AB". A postcode of four
    // characters or fewer leaves the letters empty.
    QString postcode = s.Postcode;
    postcode.remove(u' ');
    const QString cijfers = postcode.left(4);
    const QString letters = postcode.mid(4, 2).toUpper();
    if (Post) {
        txtPostStraatnaam.Text = s.StraatNaam;
        txtPostStraatNummer.Text = s.Huisnummer;
        txtPostStraatToevoeging.Text = s.Toevoeging;
        txtPostPostcodeCijfer.Text = cijfers;
        txtPostPostcodeLetter.Text = letters;
        txtPostPlaats.Text = s.Woonplaats;
    } else {
        txtStraatNaam.Text = s.StraatNaam;
        txtStraatNummer.Text = s.Huisnummer;
        txtStraatLetter.Text = s.Toevoeging;
        txtBedrijfPostcodeCijfer.Text = cijfers;
        txtBedrijfPostcodeLetter.Text = letters;
        txtPlaats.Text = s.Woonplaats;
        // District and Wijk follow the visiting address only; a postal address leaves them alone.
        // The index refers to the district list filled in Initialize, and one outside that list
        // clears the selection.
        cbxStadsdeel.SetItemIndex(FData.GetItemIndexOfWijk(s.WijkCode));
        Wijk = s.Wijk;
    }
    Refresh();
    return true;
}

// Goes by the words in the list; any other text, also an empty one, becomes "O".
QString TmodAanvraag::GeslachtCode() const
{
    return cbxGeslacht.Text == QLatin1String("Man")     ? QStringLiteral("M")
           : cbxGeslacht.Text == QLatin1String("Vrouw") ? QStringLiteral("V")
                                                        : QStringLiteral("O");
}

void TmodAanvraag::BerekenBriefhoofd()
{
    const QString code = GeslachtCode();
    const QString titel = code == QLatin1String("M")   ? QStringLiteral("heer ")
                          : code == QLatin1String("V") ? QStringLiteral("mevrouw ")
                                                       : QStringLiteral("heer/mevrouw ");
    // Trimming removes the space that is left when there is no prefix: " Smit" becomes "Smit". A
    // man named "van" "Dijk" gives "heer van Dijk".
    const QString aanhef =
        titel + (cbxAanvraagTussenvoegsel.Text + QStringLiteral(" ") + cbxAanvraagAchternaam.Text).trimmed();
    // Values travel bound: cut only, no doubled quotes.
    Briefaanhef = aanhef.left(80);
    // A woman gets the same text in both places; the others get "de " in front, as in "de heer van
    // Dijk". The cut to 80 characters comes after that addition, so the result still fits.
    Briefhoofd = (code == QLatin1String("V") ? aanhef : QStringLiteral("de ") + aanhef).left(80);
}

QString TmodAanvraag::RedenTekst(bool IsWijzigingLeidinggevende) const
{
    QString reden;
    if (!IsEvenement()) {
        reden = cbxRedenAanvraag.Text;
        // The single space matters: LoadSubject cuts the free text out again at a fixed position
        // right after it.
        if (txtReden.Enabled)
            reden += QStringLiteral(" ") + txtReden.Text;
    }
    // A change of manager replaces whatever was chosen, also for an event, which otherwise gives
    // an empty reason.
    if (IsWijzigingLeidinggevende)
        reden = QStringLiteral("wijziging beheerdersbijlage");
    // Cut to 255 characters with the fixed phrase included, so a long free text loses its end.
    return reden.left(255);
}
