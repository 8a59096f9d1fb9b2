// Opening subjects from the main window on the fixture: the lock in the database, the
// open-subjects list and the "Venster" actions, a sixth subject, opening again, a lock
// held by another workstation, closing and freeing; names with "&", quotes and accents.
#include "common/Exception.h"
#include "common/controls/uFormUtil.h"
#include "desk/subjects/list/fmSubject.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "tests/desk/main/MainWindowTestBase.h"

#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace testsupport;

// Couplings that record what the list asks of them.
class TOpnameKoppelingen : public TLijstKoppelingen {
public:
    // Makes a single post-room row. Column 0 is the caption and the SubItem constants count from
    // the column after it, hence the + 1. The row has -1 for its subject and carries the file's
    // path in the process column.
    void VulPostkamer(QTreeWidget& Lijst) override
    {
        Lijst.clear();
        auto* row = new TSubjectItem(&Lijst);
        row->setText(0, QStringLiteral("Brief.xml"));
        row->setText(SubItemSubjectID + 1, QStringLiteral("-1"));
        row->setText(SubItemProcesID + 1, Bestand);
        row->setText(SubItemSoort + 1, QStringLiteral("Uit Verseon"));
    }
    // Notes the file and answers through the reference parameters with the fixture's running case
    // at the start edge, so the main window knows which subject to open.
    void OpenPostkamerZaak(const QString& B, int& EdgeID, int& SubjectID, int& ZaakID, int& ProcesID) override
    {
        Geopend << B;
        EdgeID = testsupport::fixture::EdgeStart;
        SubjectID = testsupport::fixture::SubjectBedrijf;
        ZaakID = testsupport::fixture::ZaakLopend;
        ProcesID = testsupport::fixture::ProcesLopend;
    }
    // With Gewijzigd at its default of -1 no subject of these tests matches, so the change form
    // stays away until a test names one.
    bool GbaWijziging(int SubjectID) override { return SubjectID == Gewijzigd; }
    void ToonGbaWijziging(int SubjectID, int GebruikerID) override
    {
        Getoond << QPair<int, int>(SubjectID, GebruikerID);
    }
    // Records the subject before it throws, so a failed refresh counts as a call as well.
    void UpdateSquitSubjectFromYOL(int SubjectID) override
    {
        Squit << SubjectID;
        if (SquitFaalt)
            throw Exception(QStringLiteral("Squit XO niet bereikbaar"));
    }
    // Path of the post-room file. It has to be set before the list is filled, because the row
    // copies it.
    QString Bestand;
    QStringList Geopend;
    int Gewijzigd = -1;
    QList<QPair<int, int>> Getoond;
    QList<int> Squit;
    bool SquitFaalt = false;
};

// Records what the main window asks for in place of starting a step or opening the editor, so a
// test can compare the calls as text.
class TOpnameVensters : public TSubjectVensters {
public:
    void StartStap(TfrmSubject& Window, int EdgeID, int ZaakID) override
    {
        // Written as subject:edge:case.
        Stappen << QStringLiteral("%1:%2:%3").arg(Window.SubjectID()).arg(EdgeID).arg(ZaakID);
    }
    void EditBedrijf(int SubjectID, int BedrijfID, int ProcesID, int GebruikerID) override
    {
        // Written as subject:company:process:user.
        Bewerkt << QStringLiteral("%1:%2:%3:%4").arg(SubjectID).arg(BedrijfID).arg(ProcesID).arg(GebruikerID);
    }
    QStringList Stappen;
    QStringList Bewerkt;
};

class OpenSubjectTest : public MainWindowTest {
protected:
    // The lowest LOCKED_BY among the subject's processes. Together with LockedByMax it covers them
    // all: if both give the same user, no process was missed.
    int LockedBy(int Subject)
    {
        return Int(QStringLiteral("SELECT MIN(LOCKED_BY) FROM PROCES WHERE SUBJECTNR = %1").arg(Subject));
    }
    // The highest value; -1 means free, so a result of -1 shows that every process is unlocked,
    // which the minimum alone would not.
    int LockedByMax(int Subject)
    {
        return Int(QStringLiteral("SELECT MAX(LOCKED_BY) FROM PROCES WHERE SUBJECTNR = %1").arg(Subject));
    }
    QListWidget& Open() { return *Child<QListWidget>(*main, QStringLiteral("lstvOpenCases")); }
    QStringList OpenNames()
    {
        QStringList n;
        for (int i = 0; i < Open().count(); ++i)
            n << Open().item(i)->text();
        return n;
    }
    // Finds the window of a subject that is still in use. A closed window stays in the list,
    // marked dead, until it is freed, so without that check a reopened subject could yield its old
    // window. Gives nullptr when there is none.
    TfrmSubject* Window(int Subject)
    {
        for (QWidget* w : main->BedrijfFormList())
            if (auto* s = qobject_cast<TfrmSubject*>(w);
                s && s->SubjectID() == Subject && !s->OfficiallyDead())
                return s;
        return nullptr;
    }
    // The byte array is a temporary that lives until this statement ends, long enough for the
    // lookup by name.
    QAction* Venster(int i) { return Act(QStringLiteral("acVenster%1").arg(i).toLatin1().constData()); }
};

TEST_P(OpenSubjectTest, DoubleClickLocksListsAndBindsAWindowAction)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Eet & Drink \"De Ster\" Ærø");
    // Midnight of the fixed day plus five days; this is the deadline that appears as '7 april' in
    // the window title.
    s.Stap = std::trunc(FixedNow) + 5;
    const int id = AddSubject(s);
    // A second, unlocked process for the same subject, so the test can tell locking all processes
    // from locking just one.
    Exec(QStringLiteral(
             "INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, GEBRUIKERNR, LOCKED_BY) "
             "VALUES (%1, %2, 3, 0, %3, -1)")
             .arg(fx->Db().GetAnyID(QStringLiteral("GEN_PROCESID")))
             .arg(id)
             .arg(fixture::Medewerker));
    Start();
    QTreeWidgetItem* row = Rij(s.Naam);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), s.Naam);
    ClickRow(row, true);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    // Every process of the subject is locked for the user.
    EXPECT_EQ(LockedBy(id), fixture::Medewerker);
    EXPECT_EQ(LockedByMax(id), fixture::Medewerker);
    TfrmSubject* w = Window(id);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The notice is the row's "Deadline stap" text.
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Bedrijf '") + s.Naam + QStringLiteral("'   MELDING : '7 april'!"));
    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("pnlStappen")), nullptr);
    EXPECT_EQ(OpenNames(), QStringList{s.Naam});
    EXPECT_EQ(Open().item(0)->data(Qt::UserRole).toInt(), id);
    EXPECT_EQ(Open().item(0)->data(ImageIndexRole).toInt(), 0);
    EXPECT_TRUE(Venster(1)->isVisible());
    // The action's Tag holds the subject it brings forward, and -1 while the action is free.
    EXPECT_EQ(Venster(1)->property("Tag").toInt(), id);
    // Qt takes a single & in an action's text as the mark of a shortcut letter, so it is doubled
    // here. The open-subjects list shows the name unchanged.
    EXPECT_EQ(Venster(1)->text(), QStringLiteral("Eet && Drink \"De Ster\" Ærø"));
    EXPECT_FALSE(Venster(2)->isVisible());
    SaveFormAsPng(
        *main,
        QStringLiteral("hoofdscherm-open-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));
    SaveFormAsPng(
        *w, QStringLiteral("subjectvenster-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));

    // Opening it again brings it forward: no second lock, no second window.
    const QDateTime earlier = DateTimeToQDateTime(FixedNow - 0.5);
    // Puts both lock times back half a day. A new lock would set them to the present again, so
    // finding both still older than a quarter of a day, the count of 2 below, proves that none was
    // taken.
    Exec(QStringLiteral("UPDATE PROCES SET LOCKED_TIME = :t WHERE SUBJECTNR = %1").arg(id),
         {{QStringLiteral("t"), earlier}});
    // Hidden first, so that being visible afterwards can only come from bringing it forward.
    w->hide();
    ClickRow(Rij(s.Naam), true);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = %1 AND LOCKED_TIME < :t").arg(id),
            {{QStringLiteral("t"), DateTimeToQDateTime(FixedNow - 0.25)}}),
        2);
    main->OpenSubject(id, -1, QStringLiteral("OK"));
    EXPECT_EQ(main->BedrijfFormList().size(), 1u);
    // The window action and the open-subjects list bring it forward too.
    w->hide();
    Venster(1)->trigger();
    EXPECT_TRUE(w->isVisible());
    w->hide();
    // Item views receive the mouse on their viewport, so the click goes there, at the centre of
    // the entry.
    QTest::mouseClick(Open().viewport(), Qt::LeftButton, {}, Open().visualItemRect(Open().item(0)).center());
    EXPECT_TRUE(w->isVisible());

    // Closing unlocks and forgets it; the timer frees it.
    w->close();
    EXPECT_EQ(LockedByMax(id), -1);
    EXPECT_TRUE(OpenNames().isEmpty());
    EXPECT_FALSE(Venster(1)->isVisible());
    EXPECT_EQ(Venster(1)->property("Tag").toInt(), -1);
    // Closing only marks the window, so w may still be used here.
    EXPECT_EQ(w->OfficiallyDead(), 1);
    // Has to be connected before the timer gets its chance. Once the signal has come, w points to
    // a deleted window and must not be used.
    QSignalSpy freed(w, &QObject::destroyed);
    // One millisecond instead of the normal interval; the wait below gives up after five seconds.
    Child<QTimer>(*main, QStringLiteral("tmrFreeBedrijfForm"))->setInterval(1);
    ASSERT_TRUE(freed.wait(5000));
    EXPECT_TRUE(main->BedrijfFormList().empty());
}

TEST_P(OpenSubjectTest, EnterOpensPersonsAndASixthGetsNoWindowAction)
{
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) {
        TNieuwSubject s;
        s.Naam = QStringLiteral("Bedrijf %1").arg(i + 1);
        ids.push_back(AddSubject(s));
    }
    TNieuwSubject p;
    p.Naam = QStringLiteral("Persoon Één");
    p.Persoon = true;
    const int persoon = AddSubject(p);
    Start();
    // Five companies take the five window actions in this order, so ids[2] holds the third.
    for (int id : ids)
        main->OpenSubject(id, -1, QString());
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(Venster(i)->isVisible()) << i;
    // The sixth, a person, by Enter on its row.
    QTreeWidgetItem* row = Rij(p.Naam);
    ASSERT_NE(row, nullptr);
    ClickRow(row);
    // Enter is sent to the viewport and then to the list itself. Should both be handled, the
    // second must only bring the window forward: the count of six below would show an extra one.
    QTest::keyClick(Lijst().viewport(), Qt::Key_Return);
    Lijst().setFocus();
    QTest::keyClick(&Lijst(), Qt::Key_Return);
    TfrmSubject* w = Window(persoon);
    ASSERT_NE(w, nullptr);
    // A person's title has neither the name nor a notice, unlike that of a company.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Persoon"));
    EXPECT_EQ(w->objectName(), QStringLiteral("frmSubPersoon"));
    EXPECT_EQ(LockedBy(persoon), fixture::Medewerker);
    EXPECT_EQ(main->BedrijfFormList().size(), 6u);
    EXPECT_EQ(Open().count(), 6);
    for (int i = 1; i <= 5; ++i)
        EXPECT_NE(Venster(i)->property("Tag").toInt(), persoon);
    const auto entry = Open().findItems(p.Naam, Qt::MatchExactly);
    ASSERT_EQ(entry.size(), 1);
    // Persons have icon 8 in the list; the company in the first test had 0.
    EXPECT_EQ(entry[0]->data(ImageIndexRole).toInt(), 8);
    // Opening it again from the list brings it forward, also without a window action.
    w->hide();
    ClickRow(Rij(p.Naam), true);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(main->BedrijfFormList().size(), 6u);

    // The open-subjects menu: its items only with a selected entry; "Sluiten" closes.
    auto* menu = Child<QMenu>(*main, QStringLiteral("mnuOpenBedrijven"));
    // Qt keeps the selection and the current item apart, so both are cleared to leave the menu
    // nothing to work on.
    Open().clearSelection();
    Open().setCurrentItem(nullptr);
    // Sent by hand, because the menu sets its items at this signal and showing the popup is not
    // needed.
    emit menu->aboutToShow();
    EXPECT_FALSE(Act("mnuOpenen")->isEnabled());
    EXPECT_FALSE(Act("mnuSluiten")->isEnabled());
    Open().setCurrentItem(entry[0]);
    emit menu->aboutToShow();
    EXPECT_TRUE(Act("mnuSluiten")->isEnabled());
    Act("mnuSluiten")->trigger();
    // Marked dead but not yet freed, so w is still valid. The list entry is gone, so entry[0] must
    // not be used any more.
    EXPECT_EQ(w->OfficiallyDead(), 1);
    EXPECT_EQ(LockedBy(persoon), -1);
    EXPECT_EQ(Open().count(), 5);
    // A freed window action takes the next subject.
    Window(ids[2])->close();
    EXPECT_EQ(Venster(3)->property("Tag").toInt(), -1);
    // Opens a new window while the person's closed one is still waiting to be freed.
    main->OpenSubject(persoon, -1, QString());
    EXPECT_EQ(Venster(3)->property("Tag").toInt(), persoon);
    // Frees closed windows only. Seven were made, the six and the person's second; two of them are
    // closed, the person's first and that of ids[2], so five remain.
    main->FreeClosedSubjects(false);
    EXPECT_EQ(main->BedrijfFormList().size(), 5u);
    // With true the windows still open are freed as well.
    main->FreeClosedSubjects(true);
    EXPECT_TRUE(main->BedrijfFormList().empty());
}

TEST_P(OpenSubjectTest, ALockOfAnotherWorkstationOpensNothing)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Bezet & Co");
    const int id = AddSubject(s);
    TNieuwSubject p;
    p.Naam = QStringLiteral("Bezette persoon");
    p.Persoon = true;
    const int persoon = AddSubject(p);
    Start();
    // The administrator holds both on another connection.
    auto other = fx->Test().Connect(QStringLiteral("ander"));
    for (int subject : {id, persoon})
        other->ExecuteSQLStatement(
            QStringLiteral("UPDATE PROCES SET LOCKED_BY = %1, LOCKED_TIME = :t WHERE SUBJECTNR = %2")
                .arg(fixture::Beheerder)
                .arg(subject),
            {{QStringLiteral("t"), DateTimeToQDateTime(FixedNow - 0.1)}});
    // Without the commit the program's own connection would not see these locks.
    other->CommitRetaining();
    ClickRow(Rij(s.Naam), true);
    // The name in brackets is that of the lock's holder, not of the user at this screen.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "Bedrijf wordt momenteel gebruikt door een andere gebruiker! (Beheerder)")});
    EXPECT_TRUE(main->BedrijfFormList().empty());
    EXPECT_EQ(Open().count(), 0);
    EXPECT_FALSE(Venster(1)->isVisible());
    // The refused attempt must leave the other user's lock as it was.
    EXPECT_EQ(LockedBy(id), fixture::Beheerder);
    headless->ClearMessages();
    ClickRow(Rij(p.Naam), true);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "De persoon wordt momenteel gebruikt door een andere gebruiker! (Beheerder)")});
    EXPECT_TRUE(main->BedrijfFormList().empty());
    // Called directly, the refusal arrives as an exception; by a click on the row it was shown as
    // a message.
    EXPECT_THROW(main->OpenSubject(id, -1, QString()), Exception);
    EXPECT_EQ(LockedBy(persoon), fixture::Beheerder);
}

TEST_P(OpenSubjectTest, PostRoomRegistryCheckSquitAndTheEditorAfterClosing)
{
    // Shared with the program, so the test can read the records and change the answers while the
    // main window runs.
    auto koppelingen = std::make_shared<TOpnameKoppelingen>();
    auto vensters = std::make_shared<TOpnameVensters>();
    koppelingen->Bestand = dir.filePath(QStringLiteral("brief.xml"));
    {
        // Creates an empty file. The block ends the QFile, which closes it before the program has
        // to delete it.
        QFile f(koppelingen->Bestand);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SetInstelling(QStringLiteral("verseon_koppeling"), QStringLiteral("ja"));
    TStartOptions o = Options();
    o.Services.LijstKoppelingen = koppelingen;
    o.Services.SubjectVensters = vensters;
    Start(std::move(o));
    ASSERT_TRUE(main->BakButton(13)->isVisibleTo(main.get()));
    QTest::mouseClick(main->BakButton(13), Qt::LeftButton);
    EXPECT_EQ(Child<QPushButton>(*main, QStringLiteral("pnlBakjeTitel"))->text(),
              QStringLiteral("Postkamer"));
    ASSERT_EQ(Namen(), QStringList{"Brief.xml"});
    // A post-room item opens the company of its case at the start edge; the file goes as
    // soon as the intake has committed.
    ClickRow(Lijst().topLevelItem(0), true);
    EXPECT_EQ(koppelingen->Geopend, QStringList{koppelingen->Bestand});
    TfrmSubject* w = Window(fixture::SubjectBedrijf);
    ASSERT_NE(w, nullptr);
    // The notice comes from the row's kind column, filled by VulPostkamer.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bedrijf 'Café De Hoek'   MELDING : 'Uit Verseon'!"));
    // Exactly one step was started, with the numbers that OpenPostkamerZaak handed back.
    EXPECT_EQ(vensters->Stappen, QStringList{QStringLiteral("%1:%2:%3")
                                                 .arg(fixture::SubjectBedrijf)
                                                 .arg(fixture::EdgeStart)
                                                 .arg(fixture::ZaakLopend)});
    EXPECT_FALSE(QFile::exists(koppelingen->Bestand));

    // A window that asks for the editor: the editor, then the company again with "OK".
    w->SetPleaseEditMe(true);
    w->close();
    // The process is -1 here: the editor is asked for the company, not for one process.
    EXPECT_EQ(vensters->Bewerkt, QStringList{QStringLiteral("%1:%2:-1:%3")
                                                 .arg(fixture::SubjectBedrijf)
                                                 .arg(fixture::Bedrijf)
                                                 .arg(fixture::Medewerker)});
    // This is a second window; the closed one is skipped because it is marked dead. Its title has
    // no MELDING part, so "OK" is not shown as a notice.
    TfrmSubject* again = Window(fixture::SubjectBedrijf);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Bedrijf 'Café De Hoek'"));
    again->close();

    // The registry's change form comes before the window, for the chosen user.
    SetInstellingLive(QStringLiteral("gba_service_aan"), QStringLiteral("ja"));
    // From here on GbaWijziging answers true for this subject only.
    koppelingen->Gewijzigd = fixture::SubjectBedrijf;
    // The list still shows the post room, so another tray is chosen first to have the company's
    // own row.
    QTest::mouseClick(main->BakButton(1), Qt::LeftButton);
    ClickRow(Rij(QStringLiteral("Café De Hoek")), true);
    // An assertion that stops the test, since the next line reads the first entry.
    ASSERT_EQ(koppelingen->Getoond.size(), 1);
    EXPECT_EQ(koppelingen->Getoond[0], (QPair<int, int>(fixture::SubjectBedrijf, fixture::Medewerker)));
    // Open already: forward, no second check.
    ClickRow(Rij(QStringLiteral("Café De Hoek")), true);
    EXPECT_EQ(koppelingen->Getoond.size(), 1);
    Window(fixture::SubjectBedrijf)->close();

    // A failing Squit XO refresh leaves the subject unlocked and opens nothing.
    SetInstellingLive(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    koppelingen->SquitFaalt = true;
    headless->ClearMessages();
    ClickRow(Rij(QStringLiteral("Café De Hoek")), true);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Squit XO niet bereikbaar")});
    EXPECT_EQ(Window(fixture::SubjectBedrijf), nullptr);
    // The maximum is checked, so not one of the subject's processes may still be locked.
    EXPECT_EQ(LockedByMax(fixture::SubjectBedrijf), -1);
    koppelingen->SquitFaalt = false;
    // The failure must leave nothing behind that blocks a second try.
    ClickRow(Rij(QStringLiteral("Café De Hoek")), true);
    EXPECT_NE(Window(fixture::SubjectBedrijf), nullptr);
    // The failed call and the successful one. The earlier openings add none, because the coupling
    // was still off.
    EXPECT_EQ(koppelingen->Squit.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, OpenSubjectTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
