// The intake's rules without a window: the OK rule, the Bibob rule, the refresh by kind, the
// reasons with their free text, the product rights and the loading of an existing subject.
#include "tests/desk/subjects/intake/AanvraagTestBase.h"

using namespace testsupport;

namespace {

// Drives the intake form through its public fields: a test sets the texts and boxes, calls Refresh
// or one of the event methods, and then reads back what the form enabled, coloured or filled in.
// Nieuw opens a form, empty or for an existing subject and optionally in front-office mode, and
// A() gives the form opened last. Rights and subject data come from the database, so rows that
// matter on loading are written before Nieuw. Field changes do not recalculate by themselves here,
// which is why Refresh follows them.
class AanvraagRegelsTest : public AanvraagTest {};
AANVRAAG_SUITE(AanvraagRegelsTest);

// A company needs a name, street, house number, a checked product and an end time after the start.
// An event has no need of a house number, but wants a postal address or a P.O. box besides its
// location.
TEST_P(AanvraagRegelsTest, OkRule)
{
    const struct {
        int Soort;
        const char *Naam, *Straat, *Nummer, *PostStraat, *PostNummer, *Postbus;
        bool Product;
        int Van, Tot; // hours
        bool Ok;
    } cases[] = {
        {asBedrijf, "De Kroeg", "Markt", "3", "", "", "", true, 10, 12, true},
        {asBedrijf, "", "Markt", "3", "", "", "", true, 10, 12, false},          // no name
        {asBedrijf, "De Kroeg", "", "3", "", "", "", true, 10, 12, false},       // no street
        {asBedrijf, "De Kroeg", "Markt", "", "", "", "", true, 10, 12, false},   // no house number
        {asBedrijf, "De Kroeg", "Markt", "3", "", "", "", false, 10, 12, false}, // no product
        {asBedrijf, "De Kroeg", "Markt", "3", "", "", "", true, 10, 10, false},  // "tot" equal to "van"
        {asBedrijf, "De Kroeg", "Markt", "3", "", "", "", true, 12, 10, false},
        {asEvenement, "Kermis", "Plein", "", "Postweg", "4", "", true, 10, 12, true},
        {asEvenement, "Kermis", "Plein", "", "", "", "12", true, 10, 12, true},       // a P.O. box will do
        {asEvenement, "Kermis", "Plein", "", "Postweg", "", "", true, 10, 12, false}, // no postal number
        {asEvenement, "Kermis", "Plein", "", "", "4", "", true, 10, 12, false},       // no postal street
        {asEvenement, "Kermis", "", "", "Postweg", "4", "", true, 10, 12, false},     // no street
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3 %4").arg(c.Soort).arg(c.Naam, c.Straat, c.Nummer).toStdString());
        TmodAanvraag& a = Nieuw();
        // The kind comes before the product box, because a change of kind can clear boxes, as
        // RefreshByKind shows.
        a.KiesSubject(c.Soort);
        a.txtHandelsNaam.Text = QString::fromUtf8(c.Naam);
        a.txtStraatNaam.Text = QString::fromUtf8(c.Straat);
        a.txtStraatNummer.Text = QString::fromUtf8(c.Nummer);
        a.txtPostStraatnaam.Text = QString::fromUtf8(c.PostStraat);
        a.txtPostStraatNummer.Text = QString::fromUtf8(c.PostNummer);
        a.txtPostbus.Text = QString::fromUtf8(c.Postbus);
        (c.Soort == asBedrijf ? a.chkDH : a.chkEvenementen).Checked = c.Product;
        a.dtpAfspraakVan.Value = EncodeTime(c.Van, 0, 0, 0);
        a.dtpAfspraakTot.Value = EncodeTime(c.Tot, 0, 0, 0);
        a.Refresh();
        EXPECT_EQ(a.cmdOK.Enabled, c.Ok);
        // The warning depends on the name alone, so it stays hidden in rows that are refused for
        // another reason.
        EXPECT_EQ(a.lblWarning.Visible, QString::fromUtf8(c.Naam).isEmpty());
        // Equal times are wrong too: from 10 to 10 colours the label red.
        EXPECT_EQ(a.lblAfspraakTot.Rood, c.Tot <= c.Van);
    }
    // Without any enabled box the intake cannot be confirmed either.
    TmodAanvraag& a = Nieuw();
    // The form is complete at this point, so disabling the boxes is the one thing that can make
    // the rule fail. chkDH stays checked, which shows that a checked but disabled box does not
    // count.
    VulBedrijf(QStringLiteral("De Kroeg"), QStringLiteral("Markt"), QStringLiteral("3"));
    a.chkDH.Checked = true;
    for (const auto& p : TmodAanvraag::Produkten())
        (a.*p.Vinkje).Enabled = false;
    EXPECT_FALSE(a.OKRegel());
}

TEST_P(AanvraagRegelsTest, BibobRule)
{
    // The outcome hangs on the product, the reason and the kind of business together. A new
    // "slijterij" is exempt for chkExploitatie but not for chkSeksInrichting, and a takeover
    // without changes counts for chkCoffeeshop but not for chkDH.
    const struct {
        const char* Box;
        const char* Reden;
        const char* RedenDH;
        const char* Soort;
        bool Bibob;
    } cases[] = {
        {"chkExploitatie", "nieuwe vestiging", "", "", true},
        {"chkDH", "nieuwe vestiging", "", "horeca", true},
        {"chkExploitatie", "nieuwe vestiging", "", "slijterij", false},
        {"chkDH", "vernieuwing", "nieuwe vestiging", "", true}, // the front office's reason counts
        {"chkDH", "vernieuwing", "", "", false},
        {"chkDH", "overname zonder wijziging", "", "", false},
        {"chkCoffeeshop", "overname zonder wijziging", "", "", true},
        {"chkSeksInrichting", "nieuwe vestiging", "", "slijterij", true},
        {"chkSpeelautomatenhal", "overname met wijziging, namelijk", "", "", true},
        {"chkSpeelautomatenhal", "vernieuwing", "", "", false},
        {"chkAanwezigheid", "nieuwe vestiging", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Box + std::string(" ") + c.Reden);
        TmodAanvraag& a = Nieuw();
        a.Vinkje(QString::fromLatin1(c.Box))->Checked = true;
        // The reason must be in the list; otherwise the row would silently be tested with the
        // reason that was already selected.
        ASSERT_TRUE(a.cbxRedenAanvraag.SelectText(QString::fromUtf8(c.Reden)));
        a.RedenAanvraagDH = QString::fromUtf8(c.RedenDH);
        a.cbxSubjectSoort.SelectText(QString::fromUtf8(c.Soort));
        a.Refresh();
        EXPECT_EQ(a.chkBibob.Checked, c.Bibob);
    }
    // Without right bt21 a hand-checked box follows the rule; with it the hand's choice stays,
    // but not in front-office mode.
    TmodAanvraag& a = Nieuw();
    a.chkBibob.Checked = true;
    a.Refresh();
    EXPECT_FALSE(a.chkBibob.Checked);
    // The right is granted while the form is open, and the next Refresh must already respect it.
    GeefRecht(QStringLiteral("bt21"));
    a.chkBibob.Checked = true;
    a.Refresh();
    EXPECT_TRUE(a.chkBibob.Checked);
    // bt21 is still granted here, so it is the front-office mode alone that lets the rule overrule
    // the hand.
    TmodAanvraag& fo = Nieuw(-1, true);
    fo.chkBibob.Checked = true;
    fo.Refresh();
    EXPECT_FALSE(fo.chkBibob.Checked);
}

TEST_P(AanvraagRegelsTest, RefreshByKind)
{
    TmodAanvraag& a = Nieuw();
    EXPECT_TRUE(a.Caption.startsWith(QStringLiteral("Aanvraag, registratienummer ")))
        << a.Caption.toStdString();
    EXPECT_EQ(a.tabBedrijfsAdres.Caption, QStringLiteral("Bedrijfsadres *"));
    EXPECT_EQ(a.gbxNaam.Caption, QStringLiteral("Handelsnaam"));
    EXPECT_TRUE(a.chkDH.Visible);
    EXPECT_FALSE(a.chkEvenementen.Visible);
    // Checked before the switch, so that the loop below can see what the change of kind clears.
    // chkArtikel35 also applies to persons and has to survive.
    a.chkDH.Checked = a.chkCoffeeshop.Checked = a.chkArtikel35.Checked = true;
    a.KiesSubject(asPersoon);
    // Each entry holds a member pointer to its box. A box that is hidden for persons must be
    // unchecked as well, or the intake would carry a product the user can no longer see.
    for (const auto& p : TmodAanvraag::Produkten()) {
        const TAanvraagVinkje& v = a.*p.Vinkje;
        EXPECT_EQ(v.Visible, p.Persoon) << p.Naam;
        if (!p.Persoon) {
            EXPECT_FALSE(v.Checked) << p.Naam;
        }
    }
    EXPECT_TRUE(a.chkArtikel35.Checked);
    EXPECT_EQ(a.gbxNaam.Caption, QStringLiteral("Naam persoon"));
    EXPECT_EQ(a.tabBedrijfsAdres.Caption, QStringLiteral("Adres *"));
    EXPECT_EQ(a.PrefAdres, 0);

    // A reason other than the default is picked first, to prove that the switch to an event puts
    // it back to "vernieuwing" and does not merely hide the list.
    ASSERT_TRUE(a.cbxRedenAanvraag.SelectText(QStringLiteral("kortlopende vergunning")));
    a.KiesSubject(asEvenement);
    // PrefAdres is the index of the address tab that carries the asterisk: 0 for the business
    // address, 1 for the postal address and 2 for the P.O. box.
    EXPECT_EQ(a.PrefAdres, 1);
    EXPECT_EQ(a.gbxNaam.Caption, QStringLiteral("Naam evenement"));
    EXPECT_EQ(a.tabBedrijfsAdres.Caption, QStringLiteral("Locatie"));
    EXPECT_EQ(a.tabPostAdres.Caption, QStringLiteral("Postadres *"));
    EXPECT_FALSE(a.cbxRedenAanvraag.Visible);
    EXPECT_FALSE(a.lblRedenAanvraag.Visible);
    EXPECT_EQ(a.cbxRedenAanvraag.Text, QStringLiteral("vernieuwing"));
    EXPECT_FALSE(a.chkKeepInfo.Enabled);
    EXPECT_FALSE(a.lblStraatNummer.Rood); // an event needs no house number
    // Both ways to reach the organiser are red while neither is filled in; a P.O. box number alone
    // clears both.
    EXPECT_TRUE(a.lblPostStraatnaam.Rood);
    EXPECT_TRUE(a.lblPostbus.Rood);
    a.txtPostbus.Text = QStringLiteral("12");
    a.Refresh();
    EXPECT_FALSE(a.lblPostStraatnaam.Rood);
    EXPECT_FALSE(a.lblPostbus.Rood);

    // MaakPrefAdres makes the open tab the preferred one, so the asterisk moves from the postal
    // address to the P.O. box.
    a.pgcAdres = 2;
    a.MaakPrefAdres();
    EXPECT_EQ(a.tabPostbus.Caption, QStringLiteral("Postbus *"));
    EXPECT_EQ(a.tabPostAdres.Caption, QStringLiteral("Postadres"));

    // A confirmation of receipt has no appointment, so the date and the end time disappear.
    a.rbAfspraakbevestiging.Checked = false;
    a.rbOntvangsbevestiging.Checked = true;
    a.Refresh();
    EXPECT_FALSE(a.dtpAfspraak.Visible);
    EXPECT_FALSE(a.lblAfspraakTot.Visible);
}

TEST_P(AanvraagRegelsTest, ReasonsAndFreeText)
{
    TmodAanvraag& a = Nieuw(fixture::SubjectBedrijf);
    EXPECT_EQ(a.cbxRedenAanvraag.Items, AanvraagRedenen(false));
    // Extra information in a module chapter lists "wijziging modules".
    Exec(QStringLiteral(
        "INSERT INTO INFOCHAPTER (INFOCHAPTERID, CHAPTER, GEBIEDNR) VALUES (50, 'Module terras', 1)"));
    Exec(QStringLiteral("INSERT INTO INFO (INFOID, INFOCHAPTERNR, NAME) VALUES (51, 50, 'Terras open')"));
    Exec(QStringLiteral("INSERT INTO SUBJECTINFO (SUBJECTNR, INFONR) VALUES (1, 51)"));
    // The form is opened again because the rows were added after the first one had loaded its
    // reasons.
    Nieuw(fixture::SubjectBedrijf);
    EXPECT_EQ(A().cbxRedenAanvraag.Items, AanvraagRedenen(true));
    EXPECT_EQ(A().cbxRedenAanvraag.Items.at(2), QStringLiteral("wijziging modules"));
    // The extra entry in the list must not shift the default, which is chosen by its text and not
    // by a fixed position.
    EXPECT_EQ(A().cbxRedenAanvraag.Text, QStringLiteral("vernieuwing"));
    EXPECT_FALSE(A().txtReden.Enabled);

    // This reason ends in "namelijk" and so opens the free text, which RedenTekst(false) appends
    // after one space.
    A().cbxRedenAanvraag.SelectText(QStringLiteral("overname met wijziging, namelijk"));
    A().txtReden.Text = QStringLiteral("nieuwe eigenaar");
    A().Refresh();
    EXPECT_TRUE(A().txtReden.Enabled);
    EXPECT_TRUE(A().lblReden.Enabled);
    EXPECT_EQ(A().RedenTekst(false), QStringLiteral("overname met wijziging, namelijk nieuwe eigenaar"));
    // With true the selected reason and the free text are both left out and a fixed text is
    // returned.
    EXPECT_EQ(A().RedenTekst(true), QStringLiteral("wijziging beheerdersbijlage"));
    A().cbxRedenAanvraag.SelectText(QStringLiteral("overname zonder wijziging"));
    A().Refresh();
    EXPECT_FALSE(A().txtReden.Enabled);
    // The typed text is emptied along with the disabling, so "nieuwe eigenaar" cannot end up
    // behind a reason that takes no explanation.
    EXPECT_TRUE(A().txtReden.Text.isEmpty());
    EXPECT_EQ(A().RedenTekst(false), QStringLiteral("overname zonder wijziging"));
}

TEST_P(AanvraagRegelsTest, ProductRightsAreExactPrefixes)
{
    // The exact codes are removed first, so that only the near misses below can decide whether a
    // box is enabled.
    Exec(QStringLiteral("DELETE FROM GEBRUIKERRECHTEN WHERE ONDERDEELNR IN ('iaex', 'iacv', 'iaa35')"));
    GeefRecht(QStringLiteral("IAEX"));   // another letter case is another right
    GeefRecht(QStringLiteral("iacv_x")); // a longer code begins with the prefix
    GeefRecht(QStringLiteral("xiaa35")); // the prefix must begin the code
    Exec(QStringLiteral(
        "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (3, 'iaa35', 0)"));
    TmodAanvraag& a = Nieuw();
    EXPECT_FALSE(a.chkExploitatie.Enabled);
    EXPECT_TRUE(a.chkCoffeeshop.Enabled);
    EXPECT_FALSE(a.chkArtikel35.Enabled); // status 0 is no right
    // The right for this box was left alone, which shows that the others are not disabled for some
    // general reason.
    EXPECT_TRUE(a.chkDH.Enabled);
    // The front office has no rights applied.
    TmodAanvraag& fo = Nieuw(-1, true);
    // The same missing right that disabled this box above has no effect here.
    EXPECT_TRUE(fo.chkExploitatie.Enabled);
    EXPECT_EQ(fo.Caption, QStringLiteral("Aanvraag"));
}

TEST_P(AanvraagRegelsTest, LoadingAnExistingCompany)
{
    // Every row that the form should show is changed before Nieuw, since the values are read when
    // the subject is loaded.
    Exec(QStringLiteral("UPDATE PROCES SET REDENAANVRAAG = 'overname met wijziging, namelijk een nieuwe "
                        "eigenaar' WHERE PROCESID = 1"));
    Exec(QStringLiteral("UPDATE SUBJECT SET STADSDEELNR = 6, SUBJECTSOORT = 'horeca', ISINAANVRAAG = 0 WHERE "
                        "SUBJECTID = 1"));
    Exec(QStringLiteral("INSERT INTO TERRAS (TERRASID, BEDRIJFNR, NUMMER) VALUES (70, 1, 1)"));
    Exec(QStringLiteral("UPDATE BEDRIJF SET POSTBUSNUMMER = '44', POST_STRAATNUMMER = 9, TELEFOONNUMMER = "
                        "'0101112222' WHERE BEDRIJFID = 1"));
    TmodAanvraag& a = Nieuw(fixture::SubjectBedrijf);
    EXPECT_EQ(a.rgSubject.ItemIndex, asBedrijf);
    EXPECT_EQ(a.txtHandelsNaam.Text, QStringLiteral("Café De Hoek"));
    EXPECT_EQ(a.txtStraatNaam.Text, QStringLiteral("Markt"));
    EXPECT_EQ(a.txtStraatNummer.Text, QStringLiteral("1"));
    // The address of an existing subject can be seen but not edited in the intake.
    EXPECT_FALSE(a.txtStraatNaam.Enabled);
    EXPECT_EQ(a.txtBedrijfPostcodeCijfer.Text, QStringLiteral("1234"));
    EXPECT_EQ(a.txtPostStraatNummer.Text, QStringLiteral("9"));
    EXPECT_EQ(a.txtPostbus.Text, QStringLiteral("44"));
    EXPECT_EQ(a.txtTelefoon.Text, QStringLiteral("0101112222"));
    // The box is checked because of the TERRAS row; no product of that kind was requested in this
    // test.
    EXPECT_TRUE(a.chkTerras.Checked);
    EXPECT_EQ(a.cbxStadsdeel.Text, QStringLiteral("Haven"));
    EXPECT_EQ(a.cbxSubjectSoort.Text, QStringLiteral("horeca"));
    // The stored reason split at its 34th character.
    EXPECT_EQ(a.cbxRedenAanvraag.Text, QStringLiteral("overname met wijziging, namelijk"));
    // The fixed part is 32 characters long and the space is the 33rd, so the free text starts at
    // the 34th.
    EXPECT_EQ(a.txtReden.Text, QStringLiteral("een nieuwe eigenaar"));
    EXPECT_TRUE(a.txtReden.Enabled);
    // The alcohol licence runs: checked and disabled; the finished exploitation is only checked.
    EXPECT_TRUE(a.chkDH.Checked);
    EXPECT_FALSE(a.chkDH.Enabled);
    EXPECT_TRUE(a.chkExploitatie.Checked);
    EXPECT_TRUE(a.chkExploitatie.Enabled);
    EXPECT_FALSE(a.chkAanwezigheid.Checked);
    // The applicant (role 0).
    EXPECT_EQ(a.cbxAanvraagAchternaam.Text, QStringLiteral("Vries"));
    EXPECT_EQ(a.cbxAanvraagTussenvoegsel.Text, QStringLiteral("de"));
    EXPECT_EQ(a.cbxAanvraagVoornaam.Text, QStringLiteral("Jan"));
    EXPECT_EQ(a.cbxGeslacht.Text, QStringLiteral("Man"));
    // The last application date lies before now: now.
    EXPECT_DOUBLE_EQ(a.dtpAfspraak.Value, EncodeDateTime(2024, 3, 4, 9, 30, 0, 0));

    // 6 May lies after that moment, so now the stored date must be taken over. DateTimeToSQL
    // writes it in the notation of the database under test.
    Exec(QStringLiteral("UPDATE ZAAK SET AANVRAAGDD = %1 WHERE ZAAKID = 2")
             .arg(DateTimeToSQL(EncodeDateTime(2024, 5, 6, 14, 0, 0, 0), Db().DatabaseType())));
    Nieuw(fixture::SubjectBedrijf);
    EXPECT_DOUBLE_EQ(A().dtpAfspraak.Value, EncodeDateTime(2024, 5, 6, 14, 0, 0, 0));

    // A subject without its row loads nothing more; one without a subject row is an error.
    TmodAanvraag& p = Nieuw(fixture::SubjectPersoon);
    EXPECT_EQ(p.rgSubject.ItemIndex, asPersoon);
    EXPECT_EQ(p.txtHandelsNaam.Text, QStringLiteral("Petra Jansen"));
    EXPECT_FALSE(p.chkTerras.Checked);
    // This company points to a subject number that has no SUBJECT row.
    Exec(QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM) VALUES (90, 999, 'Wees')"));
    // Caught by hand because the message is checked too; ADD_FAILURE reports the case where
    // nothing is thrown.
    try {
        Nieuw(999);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("internal error; cannot find subjectid (999)"));
    }
}

TEST_P(AanvraagRegelsTest, ApplicantListsAndLetterHead)
{
    TmodAanvraag& a = Nieuw(fixture::SubjectBedrijf);
    // Index -1 means the surname was typed and not picked. The link to the copied person must then
    // be dropped together with the first name and prefix, or the new name would keep another
    // person's data.
    a.GekopieerdVanPersoonID = 1;
    a.WijzigAchternaam(QStringLiteral("Bakker"), -1); // typed
    EXPECT_EQ(a.GekopieerdVanPersoonID, -1);
    EXPECT_TRUE(a.cbxAanvraagVoornaam.Text.isEmpty());
    EXPECT_TRUE(a.cbxAanvraagTussenvoegsel.Text.isEmpty());
    // When an entry is picked the index counts and the text may be empty; the other name fields
    // are filled from that entry.
    a.WijzigAchternaam(QString(), 0); // picked
    EXPECT_EQ(a.cbxAanvraagVoornaam.Text, QStringLiteral("Jan"));
    EXPECT_EQ(a.cbxAanvraagTussenvoegsel.Text, QStringLiteral("de"));
    a.cbxAanvraagVoornaam.SetText(QStringLiteral("Joop"));
    // Leaving the field adds a first name that the list did not have yet.
    a.VoornaamVerlaten();
    EXPECT_EQ(a.cbxAanvraagVoornaam.Items, QStringList({QStringLiteral("Jan"), QStringLiteral("Joop")}));

    // The letter head has "de heer" where the salutation has "heer"; for a woman the two are
    // equal, and an unknown sex gives both forms. An empty prefix must not leave a double space.
    const struct {
        const char *Tussen, *Achter, *Geslacht, *Hoofd, *Aanhef;
    } cases[] = {
        {"de", "Vries", "Man", "de heer de Vries", "heer de Vries"},
        {"", "Jansen", "Vrouw", "mevrouw Jansen", "mevrouw Jansen"},
        {"van der", "Berg", "Onbekend", "de heer/mevrouw van der Berg", "heer/mevrouw van der Berg"},
        {"", "O'Neill", "Man", "de heer O'Neill", "heer O'Neill"},
    };
    for (const auto& c : cases) {
        a.cbxAanvraagTussenvoegsel.SetText(QString::fromUtf8(c.Tussen));
        a.cbxAanvraagAchternaam.SetText(QString::fromUtf8(c.Achter));
        a.cbxGeslacht.SelectText(QString::fromUtf8(c.Geslacht));
        a.BerekenBriefhoofd();
        EXPECT_EQ(a.Briefhoofd, QString::fromUtf8(c.Hoofd));
        EXPECT_EQ(a.Briefaanhef, QString::fromUtf8(c.Aanhef));
    }
    // The title and 90 letters together are longer than the 80 characters allowed, so the text is
    // cut off.
    a.cbxAanvraagAchternaam.SetText(QString(90, u'x'));
    a.BerekenBriefhoofd();
    EXPECT_EQ(a.Briefhoofd.size(), 80);

    // The hooks of the street table and the person search.
    EXPECT_FALSE(a.ZoekStraat(false));
    Nieuw();
    // The hook fills the struct in the order of its members, so a changed order there would put
    // these values in the wrong fields.
    A().SetZoekStraat([](const QString&, TmodAanvraag::TStraat& s) {
        s = {QStringLiteral("Dijkweg"), QStringLiteral("5"),     QStringLiteral("b"),
             QStringLiteral("3011 ab"), QStringLiteral("Jovik"), QStringLiteral("HA"),
             QStringLiteral("Haven")};
        return true;
    });
    ASSERT_TRUE(A().ZoekStraat(false));
    EXPECT_EQ(A().txtStraatNaam.Text, QStringLiteral("Dijkweg"));
    // The single postcode "3011 ab" is split into digits and letters, and the letters become
    // capitals.
    EXPECT_EQ(A().txtBedrijfPostcodeCijfer.Text, QStringLiteral("3011"));
    EXPECT_EQ(A().txtBedrijfPostcodeLetter.Text, QStringLiteral("AB"));
    EXPECT_EQ(A().cbxStadsdeel.Text, QStringLiteral("Haven"));
    EXPECT_EQ(A().Wijk, QStringLiteral("Haven"));
    // The argument selects the target: false fills the business address, true the postal address.
    ASSERT_TRUE(A().ZoekStraat(true));
    EXPECT_EQ(A().txtPostStraatnaam.Text, QStringLiteral("Dijkweg"));
    EXPECT_EQ(A().txtPostPostcodeLetter.Text, QStringLiteral("AB"));

    // The hook receives what was typed so far and returns just a person's number; the form itself
    // looks up the name and sex that belong to it.
    A().SetZoekPersoon([](const QString& Achternaam, int& Id) {
        EXPECT_EQ(Achternaam, QStringLiteral("Vri"));
        Id = fixture::Persoon;
        return true;
    });
    A().cbxAanvraagAchternaam.SetText(QStringLiteral("Vri"));
    ASSERT_TRUE(A().ZoekLeidinggevende());
    EXPECT_EQ(A().GekopieerdVanPersoonID, fixture::Persoon);
    EXPECT_EQ(A().cbxAanvraagAchternaam.Text, QStringLiteral("Vries"));
    EXPECT_EQ(A().cbxAanvraagVoornaam.Text, QStringLiteral("Jan"));
    EXPECT_EQ(A().cbxGeslacht.Text, QStringLiteral("Man"));
}

TEST(AanvraagTekstTest, AppointmentText)
{
    EXPECT_EQ(AfspraakTekst(EncodeDate(2024, 3, 5), EncodeTime(10, 0, 0, 0)),
              QStringLiteral("5 maart 2024, om 10:00"));
    // The day comes from the first value and the time from the second: the added 0.5 is noon, yet
    // the text says 09:05. Hours and minutes have two digits, the day has no leading zero.
    EXPECT_EQ(AfspraakTekst(EncodeDate(2025, 12, 31) + 0.5, EncodeTime(9, 5, 0, 0)),
              QStringLiteral("31 december 2025, om 09:05"));
}

} // namespace
