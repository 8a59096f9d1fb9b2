// The main window's trays and lists on the fixture: captions, titles, counts, columns and
// colours; the filters, the fast filter, show-all and the user choice; sorting by every
// column; the tray icons over states and deadlines; the lists 991 to 994; bad input.
#include "common/controls/uFormUtil.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "domain/uCouplingServices.h"
#include "tests/desk/main/MainWindowTestBase.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolButton>

namespace {

using namespace testsupport;

// Adds short helpers to the main window's fixture. They go through the window's own widgets, so
// that the tests below see what a user would see.
class BakkenTest : public MainWindowTest {
protected:
    // Reads the number of the picture that the button keeps as a property, which can be compared
    // exactly where the drawn icon cannot.
    int Icon(int Tray) { return main->BakButton(Tray)->property("ImageIndex").toInt(); }
    void ClickTray(int Tray) { QTest::mouseClick(main->BakButton(Tray), Qt::LeftButton); }
    QString Titel() { return Child<QPushButton>(*main, QStringLiteral("pnlBakjeTitel"))->text(); }
    // A TDateTime counts days and keeps the time of day in its fraction. Cutting the fraction off
    // gives whole days: Dag(0) is shown as "2 april" and Dag(30) as "2 mei".
    TDateTime Dag(int Offset) { return std::trunc(FixedNow) + Offset; }
};

// Clicks through the trays, then the lists that have no tray button, and checks that title, status
// and the pressed button keep in step.
TEST_P(BakkenTest, TraysCarryCaptionsHintsAndTitles)
{
    Start();
    // The title above the list is kept apart from the caption because the two can differ: tray 12
    // is captioned "Toezicht" but titled "Overtreding".
    struct {
        int Tray;
        const char* Caption;
        const char* Hint;
        const char* Titel;
    } const trays[] = {
        {1, "Aanvraag", "Selecteer om alle lopende aanvragen te tonen", "Aanvraag"},
        {2, "Controle", "Selecteer om alle lopende controles te tonen", "Controle"},
        {3, "Hercontrole", "Selecteer om alle lopende hercontroles te tonen", "Hercontrole"},
        {4, "Opgevraagd advies", "Selecteer om alle lopende opgevraagde adviezen te tonen",
         "Opgevraagd advies"},
        {5, "Rappel", "Selecteer om alle lopende rappel te tonen", "Rappel"},
        {6, "Voornemen weigeren", "Selecteer om alle lopende voornemen tot weigeren te tonen",
         "Voornemen weigeren van vergunning"},
        {7, "Voornemen intrekken", "Selecteer om alle lopende voornemen tot intrekken te tonen",
         "Voornemen intrekken van vergunning"},
        {8, "Voornemen LOD",
         "Selecteer om alle lopende voornemen tot het opleggen van een last onder dwangsom",
         "Voornemen last onder dwangsom"},
        {12, "Toezicht", "Selecteer om alle lopende overtredingen te tonen", "Overtreding"},
        {9, "Weigeren", "Selecteer om alle lopende weigeringen te tonen", "Weigeren van vergunning"},
        {10, "Intrekken", "Selecteer om alle lopende intrekkingen te tonen", "Intrekken van vergunning"},
        {11, "Last onder dwangsom", "Selecteer om alle lopende last onder dwangsommen te tonen",
         "Last onder dwangsom"},
    };
    // Tray 1 is the current one straight after the start, before anything is clicked.
    EXPECT_EQ(Titel(), QStringLiteral("Aanvraag"));
    EXPECT_TRUE(main->BakButton(1)->isChecked());
    EXPECT_FALSE(main->BakButton(13)->isVisibleTo(main.get())); // verseon_koppeling "nee"
    for (const auto& t : trays) {
        QToolButton* b = main->BakButton(t.Tray);
        ASSERT_NE(b, nullptr) << t.Tray;
        EXPECT_EQ(b->text(), QString::fromUtf8(t.Caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(t.Hint));
        ClickTray(t.Tray);
        EXPECT_EQ(Titel(), QString::fromUtf8(t.Titel));
        EXPECT_EQ(main->LastStatus(), t.Tray);
        // Checks three sample trays for the rule that one button is down at a time. After a click
        // on tray 9 it is down and 1 and 12 are up; after a click on tray 2 all three are up.
        for (int other : {1, 9, 12})
            EXPECT_EQ(main->BakButton(other)->isChecked(), other == t.Tray);
    }
    // Lists that are no tray carry their own titles; others leave the title.
    const std::pair<int, const char*> lists[] = {{991, "Subjecten zonder vergunning"},
                                                 {992, "Subjecten met vergunning"},
                                                 {993, "Lopende zaken"},
                                                 {994, "Frontoffice"}};
    for (const auto& [code, titel] : lists) {
        main->SetBakTitel(code);
        EXPECT_EQ(Titel(), QString::fromUtf8(titel));
    }
    // Neither number is a known list, so the title set by the last round of the loop, for 994,
    // must still stand.
    main->SetBakTitel(-5);
    main->SetBakTitel(995);
    EXPECT_EQ(Titel(), QStringLiteral("Frontoffice"));
    // The list actions: title, trays released, the list filled, the action checked.
    const std::pair<const char*, int> acties[] = {
        {"acBedrijvenZonderVergunning", 991}, {"acBedrijvenMetVergunning", 992}, {"acWerkbak", 993}};
    // Tray 9 is clicked again in each round, so that there is a pressed button for the list action
    // to release.
    for (const auto& [naam, code] : acties) {
        ClickTray(9);
        Act(naam)->trigger();
        EXPECT_EQ(main->LastStatus(), code) << naam;
        EXPECT_TRUE(Act(naam)->isChecked()) << naam;
        EXPECT_FALSE(main->BakButton(9)->isChecked()) << naam;
    }
    EXPECT_EQ(Titel(), QStringLiteral("Lopende zaken"));
    // A tray click unchecks the permit lists.
    Act("acBedrijvenMetVergunning")->setChecked(true);
    // The line above sets only the check mark and does not trigger the action, so the mark is
    // there without its list and it is the tray click that has to clear it.
    ClickTray(9);
    EXPECT_FALSE(Act("acBedrijvenMetVergunning")->isChecked());
    EXPECT_FALSE(Act("acBedrijvenZonderVergunning")->isChecked());
    // The header deselects the list.
    ClickTray(1);
    // Without a selected row first, the empty selection after the click on the title would prove
    // nothing.
    ClickRow(Lijst().topLevelItem(0));
    ASSERT_FALSE(Lijst().selectedItems().isEmpty());
    QTest::mouseClick(Child<QPushButton>(*main, QStringLiteral("pnlBakjeTitel")), Qt::LeftButton);
    EXPECT_TRUE(Lijst().selectedItems().isEmpty());
}

// Adds two subjects that belong in the user's first tray and two that do not, one because of its
// user and one because of its step, and then reads the list cell by cell.
TEST_P(BakkenTest, TrayListShowsOwnSubjectsWithColumnsCountAndColours)
{
    // Fills in every column that is compared below. The accent, ampersand, apostrophe and double
    // quotes must come through the database and the list unchanged.
    TNieuwSubject a;
    a.Naam = QStringLiteral("Bar Ölsen & Zn");
    a.Straat = QStringLiteral("Kade 3");
    a.Telefoon = QStringLiteral("0201111111");
    a.Contact = QStringLiteral("O'Neill \"Bob\"");
    a.Stap = Dag(0);
    a.Eind = Dag(30);
    a.Melding = QStringLiteral("Let op");
    const int idA = AddSubject(a);
    // Has an end date but no step date, so its colour must follow from the end date alone.
    TNieuwSubject b;
    b.Naam = QStringLiteral("Zaal Noord");
    b.Eind = Dag(10);
    b.Type = QVariant();
    AddSubject(b);
    // Belongs to another user, so it stays out of the list until show-all is on.
    TNieuwSubject c;
    c.Naam = QStringLiteral("Van een ander");
    c.Gebruiker = fixture::Beheerder;
    AddSubject(c);
    // Stands on the edge for refusing, which puts it in tray 9 instead of tray 1.
    TNieuwSubject d;
    d.Naam = QStringLiteral("Andere bak");
    d.Edge = fixture::EdgeWeigeren;
    AddSubject(d);
    Start();
    // "Café De Hoek" comes from the fixture. The names are in alphabetical order, which is the
    // order without a chosen sort column.
    EXPECT_EQ(Namen(), (QStringList{"Bar Ölsen & Zn", "Café De Hoek", "Zaal Noord"}));
    Lijst().setColumnWidth(0, 160);
    SaveFormAsPng(
        *main, QStringLiteral("hoofdscherm-bak-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));
    EXPECT_EQ(Count(), QStringLiteral("3 Subjecten"));
    QTreeWidgetItem* row = Rij(QStringLiteral("Bar Ölsen & Zn"));
    ASSERT_NE(row, nullptr);
    QStringList texts;
    // Reads past the twelve columns with a checked header. Columns 13 and 14 hold the two
    // deadlines as whole day numbers; the sort test below relies on these, since "2 april" and "2
    // mei" cannot be put in date order as text.
    for (int col = 0; col < SubjectLijstKolommen; ++col)
        texts << row->text(col);
    EXPECT_EQ(texts,
              (QStringList{"Bar Ölsen & Zn", "Kade 3", "Jovik", "0201111111", "O'Neill \"Bob\"",
                           QString::number(idA), "-1", "horeca", "2 april", "2 mei", "Let op", "Medewerker",
                           "0", QString::number(int(Dag(0))), QString::number(int(Dag(30))), "3"}));
    const QStringList headers = {
        "Naam", "Straat", "Plaats",        "Telefoonnummer", "Contactpersoon", "ID",
        "P",    "Soort",  "Deadline stap", "Deadline einde", "Melding",        "Beh. ambtenaar"};
    for (int col = 0; col < headers.size(); ++col)
        EXPECT_EQ(Lijst().headerItem()->text(col), headers[col]);
    EXPECT_EQ(Lijst().columnWidth(2), 0); // toon_plaats_overzicht "nee"
    // The ID column is there but one pixel wide, which is why the sort test cannot click its
    // header.
    EXPECT_EQ(Lijst().columnWidth(5), 1);

    // Colours by phase: red today, dark yellow ten days before the end, black without dates.
    const auto colour = [this](const QString& naam) {
        return BakRijKleur(Lijst().indexFromItem(Rij(naam), 3));
    };
    EXPECT_EQ(colour(QStringLiteral("Bar Ölsen & Zn")), QColor(255, 0, 0));
    EXPECT_EQ(colour(QStringLiteral("Zaal Noord")), QColor(232, 200, 0));
    EXPECT_EQ(Rij(QStringLiteral("Zaal Noord"))->data(0, ImageIndexRole).toInt(), 7);
    // A row without all fifteen sub-items is black.
    auto* kort = new QTreeWidgetItem(
        &Lijst(), QStringList{"kort", "", "", "", "", "", "", "", "", "", "", "", "", "", "3"});
    EXPECT_EQ(BakRijKleur(Lijst().indexFromItem(kort, 0)), QColor(0, 0, 0));
    // Deleting an item also takes it out of its tree, so the extra row does not count in what
    // follows.
    delete kort;

    // Show-all widens the list to all users' processes.
    ShowAll(true);
    main->FillList(1);
    // Three subjects of the user plus the one of the administrator. "Andere bak" is still missing,
    // because show-all widens the users and not the tray.
    EXPECT_EQ(Namen().size(), 4);
    EXPECT_TRUE(Namen().contains(QStringLiteral("Van een ander")));
    ShowAll(false);
    ClickTray(9);
    EXPECT_EQ(Namen(), QStringList{"Andere bak"});
    // The count has three wordings: "3 Subjecten" above, the singular for one, and "Geen
    // subjecten" for an empty tray.
    EXPECT_EQ(Count(), QStringLiteral("1 Subject"));
    ClickTray(2);
    EXPECT_EQ(Count(), QStringLiteral("Geen subjecten"));

    // Trays hidden: the list takes the width.
    Act("acWerkbakken")->trigger();
    EXPECT_FALSE(Child<QWidget>(*main, QStringLiteral("grpBakken"))->isVisible());
    SaveFormAsPng(*main, QStringLiteral("hoofdscherm-zonder-bakken-%1.png")
                             .arg(QString::fromStdString(BackendName(GetParam()))));
}

// Follows one set of product types through the filter actions, the fast filter and a change of
// user, and checks the list after each step. The steps build on each other, so their order
// matters.
TEST_P(BakkenTest, FiltersFastFilterAndUserChoice)
{
    TNieuwSubject apv;
    apv.Naam = QStringLiteral("APV zaak");
    apv.ProduktType = 20;
    AddSubject(apv);
    TNieuwSubject overig;
    overig.Naam = QStringLiteral("Overige zaak");
    overig.ProduktType = 29;
    AddSubject(overig);
    TNieuwSubject beheer;
    beheer.Naam = QStringLiteral("Van de beheerder");
    beheer.Gebruiker = fixture::Beheerder;
    AddSubject(beheer);
    // Every filter off at the start.
    QString settings = QString::fromLatin1(DefaultUserSettingString);
    // The settings are read by position. Six characters replace six, so the positions changed
    // below, 9 and 41, do not shift.
    settings.replace(0, 6, QStringLiteral("000000"));
    settings[9] = u'O';
    settings[41] = u'1';
    SetUserSettings(fixture::Medewerker, settings);
    // The fast filter offers only product types with a start edge.
    Exec(QStringLiteral(
        "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, ENDSTEPNR) VALUES (90, 'edge_apv_start', 20, 1)"));
    Start();
    auto* fast = Child<QComboBox>(*main, QStringLiteral("cbxFastFilter"));
    EXPECT_EQ(fast->currentText(), QStringLiteral("Snelfilter uit"));
    // The subjects exist, but with no product type in the set the list has nothing to show.
    EXPECT_EQ(Namen(), QStringList{});
    EXPECT_EQ(Count(), QStringLiteral("Geen subjecten"));

    // "APV" adds both its product types, and off removes both.
    Act("acAPV")->trigger();
    // The set is read through both data modules, as the action has to reach each of them.
    EXPECT_TRUE(main->modDataParent().CurrentProduktType().Contains(static_cast<TCurrentProduktType>(20)));
    EXPECT_TRUE(main->modData().CurrentProduktType().Contains(static_cast<TCurrentProduktType>(29)));
    EXPECT_EQ(Namen(), (QStringList{"APV zaak", "Overige zaak"}));
    Act("acDrankEnHoreca")->trigger();
    // A second filter action adds to the set instead of replacing it, so the fixture's company
    // joins the two that were already there.
    EXPECT_EQ(Namen(), (QStringList{"APV zaak", "Café De Hoek", "Overige zaak"}));
    Act("acAPV")->trigger();
    EXPECT_FALSE(main->modDataParent().CurrentProduktType().Contains(static_cast<TCurrentProduktType>(20)));
    EXPECT_FALSE(main->modDataParent().CurrentProduktType().Contains(static_cast<TCurrentProduktType>(29)));
    EXPECT_EQ(Namen(), QStringList{"Café De Hoek"});

    // The fast filter replaces the set; a filter action puts it back to off.
    const int entry = fast->findText(QStringLiteral("Module APV"));
    // findText gives -1 for a missing text, and entry 0 is "Snelfilter uit", so a usable entry
    // lies above 0.
    ASSERT_GT(entry, 0);
    EXPECT_EQ(fast->findText(QStringLiteral("Overige vergunningen")), -1);
    // Setting the index from code does not make Qt send activated(), which is meant for a choice
    // by the user, so the signal is sent by hand.
    fast->setCurrentIndex(entry);
    emit fast->activated(entry);
    // The fast filter holds the product type's number, and -1 when it is off.
    EXPECT_EQ(main->modData().FastFilter(), 20);
    // The fast filter takes the single type 20. "Overige zaak" has type 29 and stays out, although
    // the APV action shows both.
    EXPECT_EQ(Namen(), QStringList{"APV zaak"});
    EXPECT_EQ(main->LastStatus(), 1);
    Act("acBibob")->trigger();
    EXPECT_EQ(fast->currentIndex(), 0);
    EXPECT_EQ(main->modData().FastFilter(), -1);
    // The set from before the fast filter counts again. "Drank en Horeca" was still on and APV was
    // off, so just the fixture's company is left.
    EXPECT_EQ(Namen(), QStringList{"Café De Hoek"});

    // Another user, through the login dialog: the list follows.
    SetUserSettings(fixture::Beheerder,
                    QString::fromLatin1(DefaultUserSettingString).replace(9, 1, u'O').replace(41, 1, u'1'));
    auto* users = Child<QComboBox>(*main, QStringLiteral("cbxGebruiker"));
    // Finds the entry by the user number stored with it and not by the name shown.
    const int beheerder = users->findData(fixture::Beheerder);
    ASSERT_GE(beheerder, 0);
    // Must be set up before the user is chosen. The login dialog is modal and holds up the emit
    // below until it closes, so nothing after that line could fill it in.
    OnNextModal([](QWidget& d) {
        Child<QComboBox>(d, QStringLiteral("txtNaam"))
            ->setCurrentText(QString::fromLatin1(fixture::BeheerderInlog));
        Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"))
            ->setText(QString::fromLatin1(fixture::BeheerderWachtwoord));
        QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    users->setCurrentIndex(beheerder);
    emit users->activated(beheerder);
    EXPECT_EQ(main->modData().Gebruikernummer(), fixture::Beheerder);
    // The subject belongs to the administrator, so it was in none of the lists above and is now
    // the one that is left.
    EXPECT_EQ(Namen(), QStringList{"Van de beheerder"});
}

// Clicks each sortable header and compares the whole order of names. The values differ in capitals
// and in number of digits, so that a plain text comparison would give another order.
TEST_P(BakkenTest, SortsByEachColumnNumbersAndDatesByValue)
{
    // Takes the deadlines as days from the fixed date, so that the expected order can be read from
    // the numbers in the calls.
    const auto add = [this](const char* naam, const char* straat, const char* tel, const char* contact,
                            const char* soort, const char* melding, int stap, int eind) {
        TNieuwSubject s;
        s.Naam = QString::fromUtf8(naam);
        s.Straat = QString::fromUtf8(straat);
        s.Telefoon = QString::fromUtf8(tel);
        s.Contact = QString::fromUtf8(contact);
        s.Soort = QString::fromUtf8(soort);
        s.Melding = QString::fromUtf8(melding);
        s.Stap = Dag(stap);
        s.Eind = Dag(eind);
        AddSubject(s);
    };
    // The names are added out of alphabetical order, so an order by name cannot be mistaken for
    // the order in which the records were made.
    add("beta", "Weg 10", "9", "Cor", "winkel", "b", 40, 3);
    add("Alfa", "Weg 9", "10", "anne", "horeca", "C", 5, 100);
    add("gamma", "weg 100", "100", "Bep", "Bar", "a", 13, 60);
    // Without its state the fixture's own company drops out of the tray and the three subjects
    // above are the whole list.
    Exec(QStringLiteral("DELETE FROM STATE WHERE PROCESNR = %1").arg(fixture::ProcesLopend));
    Start();
    QHeaderView& header = *Lijst().header();
    // Clicks the middle of the header, away from the edges where a drag would change the width. A
    // column of four pixels or less cannot be hit, so its handler is called directly.
    const auto clickHeader = [&](int column) {
        if (Lijst().columnWidth(column) > 4) {
            // Scrolls the column into view first, because a click outside the viewport would not
            // land on the header; the two checks on x guard this.
            Lijst().scrollTo(Lijst().model()->index(0, column));
            const int x = header.sectionViewportPosition(column) + header.sectionSize(column) / 2;
            ASSERT_GT(header.height(), 0);
            ASSERT_GE(x, 0);
            ASSERT_LT(x, header.viewport()->width()) << column;
            QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, header.height() / 2));
        } else
            main->lstvBakColumnClick(column);
    };
    // Column is the column in the list and Kolom the resulting sort key, counted from the second
    // column, so usually one lower: column 10 gives 9. The date columns 8 and 9 give 12 and 13,
    // the day numbers in columns 13 and 14. A key of -1 means sorting by name.
    struct {
        int Column;
        int Kolom;
        QStringList Order;
    } const cases[] = {
        {1, 0, {"Alfa", "beta", "gamma"}},   // Weg 9, Weg 10, weg 100
        {3, 2, {"beta", "Alfa", "gamma"}},   // 9, 10, 100
        {4, 3, {"Alfa", "gamma", "beta"}},   // anne, Bep, Cor
        {7, 6, {"gamma", "Alfa", "beta"}},   // Bar, horeca, winkel
        {8, 12, {"Alfa", "gamma", "beta"}},  // by day: +5, +13, +40 (not "11 april" < "15 april" < "12 mei")
        {9, 13, {"beta", "gamma", "Alfa"}},  // +3, +60, +100
        {10, 9, {"gamma", "beta", "Alfa"}},  // a, b, C
        {11, 10, {"beta", "Alfa", "gamma"}}, // all alike: the order of the query
        {5, -1, {"Alfa", "beta", "gamma"}},  // "ID" is no sort order: by name
        {0, -1, {"Alfa", "beta", "gamma"}},
    };
    for (const auto& c : cases) {
        // Returns to the order by name before each case, so that no case leans on the one before.
        // The last case thus clicks column 0 twice, and the order must not turn round.
        main->lstvBakColumnClick(0);
        clickHeader(c.Column);
        EXPECT_EQ(main->Kolom(), c.Kolom) << c.Column;
        EXPECT_EQ(Namen(), c.Order) << c.Column;
    }
    // The order is kept in the settings string (letter M for "Melding") and comes back.
    clickHeader(10);
    EXPECT_EQ(main->GetUserSettings()[7], u'M');
    // Clears the sort key first, so that the 9 checked below can come from nothing but the letter
    // in the string.
    main->SetKolom(-1);
    main->ApplyUserSettings(main->GetUserSettings().replace(7, 1, u'M'));
    EXPECT_EQ(main->Kolom(), 9);
    EXPECT_EQ(Namen(), (QStringList{"gamma", "beta", "Alfa"}));
}

// Sets up one tray with a state in time, one with an overdue state, and several empty trays, and
// then changes the show-all choice and the clock in turn.
TEST_P(BakkenTest, TrayIconsFollowStatesAndDeadlines)
{
    // Tray 1: the fixture's open state (deadline 15 April) is in time. Tray 9: only overdue.
    TNieuwSubject laat;
    laat.Naam = QStringLiteral("Te laat");
    laat.Edge = fixture::EdgeWeigeren;
    // A quarter of a day is six hours, so the deadline has passed while the date is still today's.
    // The comparison must therefore use the time as well as the date.
    laat.StateDeadline = FixedNow - 0.25; // this morning
    AddSubject(laat);
    TNieuwSubject ander;
    ander.Naam = QStringLiteral("Ander, op tijd");
    ander.Gebruiker = fixture::Beheerder;
    ander.Edge = fixture::EdgeWeigeren;
    // Belongs to the administrator and is in time, so it counts for tray 9 when show-all is on and
    // not for the user's own view.
    ander.StateDeadline = FixedNow + 3;
    AddSubject(ander);
    Start();
    // Own and All are the picture numbers without and with show-all. Each tray has its own
    // numbers: for tray 9, 13 means overdue and 14 in time. An empty tray shows the same picture
    // in both columns.
    struct {
        int Tray;
        int Own;
        int All;
    } const cases[] = {
        {1, 2, 2},   // in time
        {9, 13, 14}, // own overdue only; with show-all every non-empty tray counts as in time
        {2, 3, 3},   // empty
        {5, 6, 6},   {6, 9, 9}, {12, 12, 12}, {13, 15, 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Icon(c.Tray), c.Own) << c.Tray;
    ShowAll(true);
    // The icons are worked out again here, so that the second column is not compared with pictures
    // from before the change.
    main->UpdateBakIcons();
    for (const auto& c : cases)
        EXPECT_EQ(Icon(c.Tray), c.All) << c.Tray;
    ShowAll(false);
    // Before this morning's deadline the own state in tray 9 was in time; the window's
    // activation refreshes the icons.
    SetClock(std::make_shared<TFixedClock>(FixedNow - 0.5));
    // The clock stands half a day back and the deadline a quarter, so six hours remain and the
    // state is in time. The event is sent directly, which does not depend on the desktop really
    // giving the window focus.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main.get(), &activate);
    EXPECT_EQ(Icon(9), 14);
    // With the clock back at its usual time the same state is overdue again, which shows that the
    // icon follows the clock in both directions.
    SetClock(std::make_shared<TFixedClock>(FixedNow));
    main->UpdateBakIcons();
    EXPECT_EQ(Icon(9), 13);
    for (int i = 0; i < 18; ++i)
        EXPECT_FALSE(main->BakButton(1)->icon().isNull());
}

// Fills the lists 991 to 994 one after the other, then breaks a fill on purpose to see that the
// temporary tables are left empty.
TEST_P(BakkenTest, SubjectListsAndTheirTemporaryTables)
{
    TNieuwSubject zonder;
    zonder.Naam = QStringLiteral("Zonder vergunning");
    const int idZonder = AddSubject(zonder);
    TNieuwSubject betrokken;
    betrokken.Naam = QStringLiteral("Intern betrokken");
    betrokken.Gebruiker = fixture::Beheerder;
    const int idBetrokken = AddSubject(betrokken);
    // Links the normal user to a subject that belongs to the administrator. List 993 has to show
    // it on the strength of this record alone.
    Exec(QStringLiteral("INSERT INTO INTERNEBETROKKENE (SUBJECTNR, GEBRUIKERNR) VALUES (%1, %2)")
             .arg(idBetrokken)
             .arg(fixture::Medewerker));
    // The permit of the fixture's company is of product 3; give it product 1, so that the
    // company falls under the filter.
    Exec(QStringLiteral("UPDATE VERGUNNING SET PRODUKTTYPENR = 1"));
    Start();
    main->FillList(991);
    EXPECT_EQ(Namen(), QStringList{"Zonder vergunning"});
    // Sub-items are counted from the second column, so one is added to get the column in the tree.
    EXPECT_EQ(Rij(QStringLiteral("Zonder vergunning"))->text(SubItemSubjectID + 1),
              QString::number(idZonder));
    main->FillList(992);
    EXPECT_EQ(Namen(), QStringList{"Café De Hoek"});
    main->FillList(993);
    EXPECT_TRUE(Namen().contains(QStringLiteral("Intern betrokken")));
    // The number of rows is taken from the list itself, so this checks that the text agrees with
    // the list and not that the list has a certain length.
    EXPECT_EQ(Count(), Namen().size() == 1 ? QStringLiteral("1 Subject")
                                           : QStringLiteral("%1 Subjecten").arg(Namen().size()));
    main->FillList(994);
    EXPECT_EQ(main->LastStatus(), 994);
    // A negative status leaves the list as it was.
    main->FillList(991);
    // The list is filled with 991 just before, so there is known content that has to stay. The
    // status itself does change to -1.
    main->FillList(-1);
    EXPECT_EQ(Namen(), QStringList{"Zonder vergunning"});
    EXPECT_EQ(main->LastStatus(), -1);

    // The temporary tables are empty after a fill, also when the statement fails.
    const auto gtt = [] {
        // Adds up the three counts, so that one comparison with 0 covers all three tables.
        return YolDatabase().GetInteger(QStringLiteral("SELECT COUNT(*) FROM GTT_NR1"), -1) +
               YolDatabase().GetInteger(QStringLiteral("SELECT COUNT(*) FROM GTT_NR2"), -1) +
               YolDatabase().GetInteger(QStringLiteral("SELECT COUNT(*) FROM GTT_NR3"), -1);
    };
    EXPECT_EQ(gtt(), 0);
    // The statement for list 991 uses this column, so the new name makes it fail halfway through a
    // fill.
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("ALTER TABLE SUBJECT RENAME COLUMN MISCDD TO MISCDD_WEG"));
    YolDatabase().CommitRetaining();
    EXPECT_ANY_THROW(main->FillList(991));
    // The error has been passed on to the caller, and the tables must have been emptied on that
    // way out too.
    EXPECT_EQ(gtt(), 0);
    // The old name must be back before the next fill. The tray click after it shows that the
    // window still works after the failed one, with no message left behind.
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("ALTER TABLE SUBJECT RENAME COLUMN MISCDD_WEG TO MISCDD"));
    YolDatabase().CommitRetaining();
    ClickTray(1);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// The post-room tray lists the requests of the Verseon service in the tray's columns.
class TVerseonVerzoekenOpname : public TVerseonDienst {
public:
    // Notes the area it was asked for and answers with one fixed request, so that the test can
    // check both the question and the resulting row.
    std::vector<TVerseonVerzoekRij> Verzoeken(int GebiedID) override
    {
        Gebieden << GebiedID;
        return {{QStringLiteral("Nieuw & Co"), QStringLiteral("Kade 3 b"), QStringLiteral("/comm/a.xml")}};
    }
    QList<int> Gebieden;
};

TEST_P(BakkenTest, PostRoomTrayListsTheVerseonRequests)
{
    // The test keeps its own pointer beside the one in the services, so that it can read the
    // recorded areas afterwards.
    auto verseon = std::make_shared<TVerseonVerzoekenOpname>();
    CouplingServices().Verseon = verseon;
    struct TTerug {
        ~TTerug() { ResetCouplingServices(); }
    } terug;
    // Comes before the start, because with the value "nee" the button of tray 13 is hidden, as the
    // first test checks.
    SetInstelling(QStringLiteral("verseon_koppeling"), QStringLiteral("ja"));
    Start();
    ClickTray(13);
    // One entry means that a single click asks the service once, for area 1.
    EXPECT_EQ(verseon->Gebieden, QList<int>{1});
    ASSERT_EQ(Lijst().topLevelItemCount(), 1);
    const QTreeWidgetItem* row = Lijst().topLevelItem(0);
    // A request is not a subject yet, so the ID column holds -1 and the column after it the path
    // of the request. Both date-like columns stay without a date: "Uit Verseon" fills the kind and
    // the step deadline, and the end deadline is empty.
    const QStringList verwacht{"Nieuw & Co",  "Kade 3 b",    "", "", "", "-1", "/comm/a.xml",
                               "Uit Verseon", "Uit Verseon", "", "0"};
    for (int c = 0; c < verwacht.size(); ++c)
        EXPECT_EQ(row->text(c), verwacht[c]) << c;
    EXPECT_EQ(row->data(0, ImageIndexRole).toInt(), 18);
}

// Runs each test of this class once for every backend and puts the backend's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, BakkenTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
