// The main window's actions with logic of their own, with the rows checked afterwards:
// static archive, reset, release, removal, state insertion, merging persons, the sibling
// programs, the log switch, help, edit under the lock; a subject another connection holds.
#include "database/uSchema.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "tests/desk/main/MainActionsTestBase.h"
#include "tests/support/TestSupport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>

namespace {

using namespace mainactions;

const QString SubjectParam = QStringLiteral("s");

// Every row of the schema that points at the subject.
int RowsPointingAt(TOraBaseDatabase& Db, int SubjectID, QStringList* Where = nullptr)
{
    // Adds the hits up per column, so one row with two matching columns counts twice. The total
    // serves to compare before and after or to be zero, not to tell how many records exist.
    int total = 0;
    for (const TSchemaTable& t : Schema().Tables()) {
        // Temporary tables are left out, so they add nothing to the total.
        if (t.Temporary)
            continue;
        for (const TSchemaColumn& c : t.Columns) {
            // SUBJECT.SUBJECTID is the subject's own key. Counting it makes the subject's own row
            // part of the total, so zero also means that the subject itself is gone.
            const bool key = t.Name.compare(QLatin1String("SUBJECT"), Qt::CaseInsensitive) == 0 &&
                             c.Name.compare(QLatin1String("SUBJECTID"), Qt::CaseInsensitive) == 0;
            // A column counts when it is that key, when the schema says it refers to SUBJECT, or
            // when it is merely named SUBJECTNR. The last case catches columns for which the
            // schema records no reference. The test is written as a negation, so all three must
            // fail before a column is skipped.
            if (!key && c.RefTable.compare(QLatin1String("SUBJECT"), Qt::CaseInsensitive) != 0 &&
                c.Name.compare(QLatin1String("SUBJECTNR"), Qt::CaseInsensitive) != 0)
                continue;
            // Table and column names cannot be bound as parameters, so they are put into the text
            // from the schema; the subject's id is bound.
            const int n =
                Db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :s").arg(t.Name, c.Name),
                              {{SubjectParam, SubjectID}}, 0);
            // The names are appended and the list is not cleared here, so a caller who passes the
            // same list twice keeps the earlier names in it.
            if (n > 0 && Where)
                *Where << t.Name + u'.' + c.Name;
            total += n;
        }
    }
    return total;
}

// Locks the subject's processes from a connection of its own, as another workstation does.
void HoldElsewhere(TFixtureDatabase& fx, int SubjectID, int GebruikerID)
{
    // The statement takes every process of the subject, so Locked() gives the number of its
    // processes afterwards: 2 for subject 1 in these tests.
    fx.Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE PROCES SET LOCKED_BY = :g, LOCKED_TIME = :t WHERE SUBJECTNR = :s"),
        {{QStringLiteral("g"), GebruikerID},
         {QStringLiteral("t"), DateTimeToQDateTime(Now())},
         {SubjectParam, SubjectID}});
    // Without the commit the window's own connection would not see the lock, and the refusals
    // tested below would not occur.
    fx.Db().CommitRetaining();
}

// Counts the subject's locked processes as the given connection sees them. A free process has
// LOCKED_BY = -1 or null, and neither is greater than 0. Tests pass fx->Db() to see what has been
// committed, or Db() for the window's own view.
int Locked(TOraBaseDatabase& Db, int SubjectID)
{
    // Refreshes first, so that the count takes in what the other connection has committed since
    // the last read.
    Db.Refresh();
    // The fallback is -1 rather than 0, so a query that gives no value cannot pass for a subject
    // without locks.
    return Db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = :s AND LOCKED_BY > 0"),
                         {{SubjectParam, SubjectID}}, -1);
}

TEST_P(MainActionsTest, ArchiveMarksTheSubjectWritesHistoryAndUnlocks)
{
    // The name holds an ampersand, an apostrophe and accented letters. It has to come back
    // unchanged in the question, without a doubled or swallowed ampersand.
    Exec(QStringLiteral("UPDATE SUBJECT SET NAAM = :n WHERE SUBJECTID = 1"),
         {{QStringLiteral("n"), QStringLiteral("Bar & Grill 'T Hoekje \u00e9\u00e9n")}});
    StartAsMedewerker();
    SetInstelling(QStringLiteral("alleen_vegen_adm"), QStringLiteral("nee"));
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);

    // No: nothing changes, the lock is gone again.
    headless->QueueAnswer(mrNo);
    // The queued No is used up by this question. The trigger further down has nothing queued and
    // goes through, so an unanswered question counts as agreed.
    Act("acVerplaatsNaarPrullenbak")->trigger();
    EXPECT_TRUE(HasMessage(QStringLiteral("Weet u zeker dat u het subject Bar & Grill 'T Hoekje "
                                          "\u00e9\u00e9n naar het statisch archief wilt verplaatsen?")))
        << MessagesText().toStdString();
    // Count gives the first value of the result, so a plain column can be read with it as well as
    // a COUNT(*).
    EXPECT_EQ(Count(QStringLiteral("SELECT DELETED FROM SUBJECT WHERE SUBJECTID = 1")), 0);
    EXPECT_EQ(Locked(Db(), 1), 0);

    Act("acVerplaatsNaarPrullenbak")->trigger();
    EXPECT_EQ(Count(QStringLiteral("SELECT DELETED FROM SUBJECT WHERE SUBJECTID = 1")), 1);
    // The subject has two processes, but the archiving is written into the history once, with the
    // user's name in brackets.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM VLAGHISTORIE WHERE PROCESNR IN (SELECT PROCESID FROM "
                             "PROCES WHERE SUBJECTNR = 1) AND BESCHRIJVING = :t"),
              {{QStringLiteral("t"), QStringLiteral("Naar statisch verplaatst! (Medewerker)")}}),
        1);
    // Checked from the other connection, so the release of the lock must have been committed and
    // not just done within the window's own transaction.
    EXPECT_EQ(Locked(fx->Db(), 1), 0);

    // Held by another connection: the Part's text, nothing changes.
    Exec(QStringLiteral("UPDATE SUBJECT SET DELETED = 0"));
    HoldElsewhere(*fx, 1, fixture::Beheerder);
    // Earlier messages go first, so that the text found below can come only from the refused
    // attempt.
    headless->ClearMessages();
    // The action refilled the list: select the subject again.
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    Act("acVerplaatsNaarPrullenbak")->trigger();
    EXPECT_TRUE(
        HasMessage(QStringLiteral("Subject wordt momenteel gebruikt door een andere gebruiker! (Beheerder)")))
        << MessagesText().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT DELETED FROM SUBJECT WHERE SUBJECTID = 1")), 0);
    // Both processes are still locked: a refused action must not clear a lock that belongs to
    // someone else.
    EXPECT_EQ(Locked(Db(), 1), 2);
}

TEST_P(MainActionsTest, ResetPutsEveryProcessBackToItsStart)
{
    StartAsMedewerker();
    Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (WFROLENR, INSTANTIENR) VALUES (9, %1)")
             .arg(fixture::Afdeling));
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    // A trigger on a disabled QAction does nothing, so the test stops here instead of failing
    // later on rows that never changed.
    ASSERT_TRUE(Act("acReset")->isEnabled());
    Act("acReset")->trigger();
    EXPECT_TRUE(HasMessage(
        QStringLiteral("Weet u zeker dat u alle processen van subject 'Caf\u00e9 De Hoek' wilt resetten?")));
    // Two counts together pin the result: exactly one state is left, and that one is the start
    // state on edge 1, not yet executed. Null and 0 both count as not executed.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1 AND EDGENR = 1 AND "
                                   "(EXECUTED IS NULL OR EXECUTED = 0)")),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE ZAAKID = 1")), 0);
    EXPECT_EQ(Locked(fx->Db(), 1), 0);
}

TEST_P(MainActionsTest, ReleaseUnlocksWithHistoryOrSaysThereWasNoLock)
{
    StartAsMedewerker();
    // The lock belongs to another user on purpose. Archiving, removing and editing stop at such a
    // lock; releasing is the action that may break it.
    HoldElsewhere(*fx, 1, fixture::Beheerder);
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    Act("acUnlock")->trigger();
    EXPECT_EQ(Locked(Db(), 1), 0);
    // The pattern ends in a wildcard because the history text may go on after the holder's name.
    // Both names matter: who released it and who had it locked.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM VLAGHISTORIE WHERE CODE = 'unlock' AND BESCHRIJVING LIKE "
                             "'Vrijgegeven door Medewerker. Gelocked door Beheerder%'")),
        1);
    // The first release must not give this message, which also makes sure that the one found below
    // comes from the second trigger.
    EXPECT_FALSE(HasMessage(QStringLiteral("niet gelocked")));
    Act("acUnlock")->trigger();
    EXPECT_TRUE(
        HasMessage(QStringLiteral("Subject is niet gelocked en hoeft dus niet vrijgegeven te worden.")));
}

TEST_P(MainActionsTest, RemovalLeavesNoRowPointingAtTheSubject)
{
    StartAsBeheerder();
    // An extra row in a table that refers to the subject, so the removal has this link to clear as
    // well.
    Exec(QStringLiteral("INSERT INTO INTERNEBETROKKENE (SUBJECTNR, GEBRUIKERNR) VALUES (1, 3)"));
    // Guards the zero checked at the end: without enough rows pointing at the subject beforehand,
    // an empty result would prove little.
    ASSERT_GT(RowsPointingAt(Db(), 1), 5);

    // Held by another connection: nothing changes.
    HoldElsewhere(*fx, 1, fixture::Medewerker);
    // Taken after the lock was set, and compared after the refusal. Equal totals mean that the
    // removal did not stop halfway with part of the rows gone.
    const int before = RowsPointingAt(Db(), 1);
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    Act("acVerwijderen")->trigger();
    EXPECT_TRUE(
        HasMessage(QStringLiteral("Weet u zeker dat u het horeca 'Caf\u00e9 De Hoek' wilt verwijderen?")))
        << MessagesText().toStdString();
    EXPECT_TRUE(HasMessage(
        QStringLiteral("Het bedrijf is momenteel geopend door een andere gebruiker (Medewerker)")));
    Db().Refresh();
    EXPECT_EQ(RowsPointingAt(Db(), 1), before);
    EXPECT_EQ(Locked(Db(), 1), 2);

    // Sets the locks back to the free value. The subject is still selected after the refusal, so
    // the action can be triggered again without a new selection.
    Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = -1"));
    Act("acVerwijderen")->trigger();
    QStringList where;
    Db().Refresh();
    // When rows are left, the failure text names each table and column that still holds one.
    EXPECT_EQ(RowsPointingAt(Db(), 1, &where), 0) << where.join(u' ').toStdString();
    // Looked up by its own key, so a company left behind without any link to the subject would be
    // noticed too.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJF WHERE BEDRIJFID = 1")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROCES")), 0);

    // A person subject.
    SelectSubject(fixture::SubjectPersoon);
    Act("acVerwijderen")->trigger();
    Db().Refresh();
    EXPECT_EQ(RowsPointingAt(Db(), 2, &where), 0) << where.join(u' ').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SUBPERSOON")), 0);
}

TEST_P(MainActionsTest, StateInsertionLooksUpEachCodeAndInsertsInOneGo)
{
    StartAsBeheerder();
    // The action belongs to the debug mode. Pass() then gives the window the chance to update its
    // actions before their visibility is checked.
    main->ToggleDebugMode();
    Pass();
    ASSERT_TRUE(Act("acInsertState")->isVisible());

    // With nothing selected the action has to stop at its message; the queue of inputs is still
    // empty at this point.
    ClearSelection();
    Act("acInsertState")->trigger();
    EXPECT_TRUE(HasMessage(QStringLiteral("Selecteer eerst een subject in het overzicht")));

    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    headless->ClearMessages();
    // The input is split at each ampersand and the pieces are trimmed: edge_dh_beoordelen, an
    // empty piece between the two ampersands, edge_x'; drop table state; -- and edge_dh_weigeren.
    // The first and last exist, the other two are reported as not found. The quote must reach the
    // lookup as plain text.
    Invoer.push_back(
        QStringLiteral(" edge_dh_beoordelen && edge_x'; drop table state; -- & edge_dh_weigeren "));
    Act("acInsertState")->trigger();
    ASSERT_EQ(Vragen.size(), 1);
    // Questions are recorded as title and prompt with a bar between them.
    EXPECT_EQ(Vragen[0], QStringLiteral("Doe dit niet zonder Korvelin|De code voor Caf\u00e9 De Hoek:"));
    EXPECT_TRUE(HasMessage(QStringLiteral("De code () is niet gevonden")));
    EXPECT_TRUE(HasMessage(QStringLiteral("De code (edge_x'; drop table state; --) is niet gevonden")));
    EXPECT_TRUE(HasMessage(QStringLiteral("De code is ingevoerd.")));
    // The start state stays; one new state per edge found, now.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1")), 3);
    // One start state plus two inserted ones gives the 3 above; this line checks that the start
    // state is still among them.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1 AND EDGENR = 1")), 1);
    // Edges 2 and 4 belong to the two codes that were found. Both times are compared for equality
    // with Now(), which holds only while the test's clock gives the same value at the insertion
    // and here.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1 AND EDGENR IN (2, 4) AND "
                                   "ENTITY = 1 AND SET_TS = :t AND DEADLINE = :t"),
                    {{QStringLiteral("t"), DateTimeToQDateTime(Now())}}),
              2);
    EXPECT_EQ(Locked(fx->Db(), 1), 0);

    // No code found: nothing changes.
    headless->ClearMessages();
    Invoer.push_back(QStringLiteral("onbekend"));
    Act("acInsertState")->trigger();
    EXPECT_FALSE(HasMessage(QStringLiteral("De code is ingevoerd.")));
    // Still 3, so an unknown code leaves no half-made state behind.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1")), 3);
}

TEST_P(MainActionsTest, MergePersonsKeepsTheChosenPersonAndMovesTheRoles)
{
    StartAsMedewerker();
    const QStringList cols = {"PERSOONID",       "ACHTERNAAM", "SOFINUMMER", "ISRECHTSPERSOON",
                              "RECHTSPERSOONNR", "VOLMACHTNR", "SUBJECTNR"};
    // Persons 101 and 102 share one number, which makes them candidates for merging.
    for (int id : {101, 102})
        Exec(QStringLiteral("INSERT INTO PERSOON (%1) VALUES (%2, 'Dubbel', '999888777', 0, -1, -1, 1)")
                 .arg(cols.join(u','))
                 .arg(id));
    // The role hangs on person 102, the one who is kept, so it has to be there still after the
    // merge.
    Exec(QStringLiteral("INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR, STARTDD) VALUES "
                        "(102, 1, 1, 0, :d)"),
         {{QStringLiteral("d"), DateTimeToQDateTime(Now())}});
    // The sweep: the user keeps the second person.
    OpFormulier = [](const QString& Name, TActieContext& c) {
        // The form gives its choice back through the context, which is passed by reference: the
        // ids left in it are the persons to keep. The recorded context below still holds two ids,
        // so it is a copy from before this change.
        if (Name == QLatin1String("acPersonenSamenvoegen"))
            c.PersoonIDs = {102};
    };

    // An empty answer ends the action without opening the form.
    Invoer.push_back(QString());
    Act("acPersonenSamenvoegen")->trigger();
    EXPECT_TRUE(Formulieren.isEmpty());
    // No two persons have this number, so there is nothing to merge and the form stays closed.
    Invoer.push_back(QStringLiteral("123456782"));
    Act("acPersonenSamenvoegen")->trigger();
    EXPECT_TRUE(HasMessage(QStringLiteral("Dit BSN komt niet meer dan 1 keer voor in de database.")));
    EXPECT_TRUE(Formulieren.isEmpty());

    Invoer.push_back(QStringLiteral("999888777"));
    Act("acPersonenSamenvoegen")->trigger();
    EXPECT_EQ(
        Vragen.last(),
        QStringLiteral("Personen samenvoegen|Geef een BSN dat meer dan 1 keer voorkomt in de database"));
    ASSERT_EQ(Formulieren, QStringList{QStringLiteral("acPersonenSamenvoegen")});
    // The sweep is offered both persons.
    EXPECT_EQ(Contexten.back().PersoonIDs.size(), 2);
    // One person with the number remains, and the next line makes sure that it is 102 and not 101.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE SOFINUMMER = '999888777'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE PERSOONID = 102")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = 102")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = 101")), 0);
    // Committed: another connection sees it.
    fx->Db().Refresh();
    // The fallback of -1 keeps a failed query apart from the expected 0.
    EXPECT_EQ(fx->Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE PERSOONID = 101"), -1),
              0);
}

TEST_P(MainActionsTest, SiblingProgramsStartFromTheProgramFolderWithTheirArguments)
{
    StartAsMedewerker();
    // The program's file is not in the folder yet, so the action has to report that and start
    // nothing.
    Act("acNerv")->trigger();
    EXPECT_TRUE(HasMessage(QStringLiteral("U heeft geen Nerv. Neem contact op met Korvelin.")));
    EXPECT_TRUE(starter->Programs.isEmpty());
    EXPECT_FALSE(Act("acPaperloom")->isVisible());

    // Empty files are enough, because the starter in this test records what it is asked to start.
    for (const char* name : {"Nerv_ORA", "Paperloom_ora"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Pass();
    ASSERT_TRUE(Act("acPaperloom")->isVisible());
    // The order of the triggers fixes the indexes below: 0 is Nerv with logging off, 1 is Nerv
    // with logging on, 2 is Paperloom.
    Act("acNerv")->trigger();
    Act("acLogging")->trigger();
    ASSERT_TRUE(Act("acLogging")->isChecked());
    Act("acNerv")->trigger();
    Act("acPaperloom")->trigger();
    const QString folder = QDir(dir.path()).filePath(QString());
    ASSERT_EQ(starter->Programs.size(), 3);
    EXPECT_EQ(starter->Programs[0], dir.filePath(QStringLiteral("Nerv_ORA")));
    EXPECT_EQ(starter->Arguments_[0], QStringList{QString::fromLatin1(NervStartToken)});
    // With the log switched on, DoLog follows the start token as a second argument.
    EXPECT_EQ(starter->Arguments_[1],
              (QStringList{QString::fromLatin1(NervStartToken), QStringLiteral("DoLog")}));
    EXPECT_EQ(starter->Programs[2], dir.filePath(QStringLiteral("Paperloom_ora")));
    // Paperloom gets the id of the current user, written as a decimal number.
    EXPECT_EQ(starter->Arguments_[2], QStringList{QString::number(fixture::Medewerker)});
}

TEST_P(MainActionsTest, LoggingWithAndWithoutItsFolder)
{
    StartAsMedewerker();
    Act("acLogging")->trigger();
    EXPECT_TRUE(Act("acLogging")->isChecked());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("jovlog.txt"))));
    EXPECT_TRUE(HasMessage(QStringLiteral("De log wordt bijgehouden in '")));
    // Off: the question, and Yes opens the log's folder.
    Act("acLogging")->trigger();
    EXPECT_FALSE(Act("acLogging")->isChecked());
    EXPECT_TRUE(HasMessage(QStringLiteral("De log wordt niet meer bijgehouden.")));
    ASSERT_EQ(opener->Opened.size(), 1);
    // Compared as QDir, so that a different spelling of the same path, such as a slash at the end,
    // does not matter.
    EXPECT_EQ(QDir(opener->Opened[0].toLocalFile()), QDir(dir.path()));

    // The folder does not exist. The action must then switch itself off again, or the menu would
    // show a log that is not being written.
    SetInstelling(QStringLiteral("log_directory"), dir.filePath(QStringLiteral("bestaat-niet")));
    headless->ClearMessages();
    Act("acLogging")->trigger();
    EXPECT_FALSE(Act("acLogging")->isChecked());
    EXPECT_TRUE(HasMessage(QStringLiteral("De directory waar Yol moet loggen is '")));
    EXPECT_TRUE(HasMessage(QStringLiteral(
        "Controleer het pad, en wijzig dit desnoods in instellingen->programma->log directory")));
}

TEST_P(MainActionsTest, HelpIsCopiedAndOpenedAsHtml)
{
    StartAsMedewerker();
    Act("acHelp")->trigger();
    EXPECT_TRUE(HasMessage(QStringLiteral("Kan de helppagina niet vinden (") +
                           dir.filePath(QString::fromLatin1(HelpFileName)) + QStringLiteral(")!")));
    EXPECT_TRUE(opener->Opened.isEmpty());

    QFile f(dir.filePath(QString::fromLatin1(HelpFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>Help</body></html>");
    // Closed before the action runs, so that the text is on disk when the page is copied.
    f.close();
    // Nothing in this test creates the folder, yet the copy has to end up in it.
    const QString temp = dir.filePath(QStringLiteral("tijdelijk"));
    SetInstelling(QStringLiteral("temp_directory"), temp);
    Act("acHelp")->trigger();
    ASSERT_EQ(opener->Opened.size(), 1);
    EXPECT_EQ(opener->Opened[0].toLocalFile(), QDir(temp).filePath(QString::fromLatin1(HelpFileName)));
    EXPECT_TRUE(QFileInfo::exists(opener->Opened[0].toLocalFile()));

    // A control's help (F1) keeps the copy made before; the menu's help copies anew.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The source now differs from the copy, so the text tells which of the two a later opening
    // shows.
    f.write("<html><body>Nieuw</body></html>");
    f.close();
    QShortcut* f1 = nullptr;
    // The shortcut is found by its key, and its signal is emitted directly, so the test does not
    // depend on which control has the focus.
    for (QShortcut* s : main->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_F1))
            f1 = s;
    ASSERT_NE(f1, nullptr);
    emit f1->activated();
    ASSERT_EQ(opener->Opened.size(), 2);
    // Still the old text: F1 opened the existing copy.
    EXPECT_EQ(testsupport::ReadFileBytes(opener->Opened[1].toLocalFile()), "<html><body>Help</body></html>");
    Act("acHelp")->trigger();
    ASSERT_EQ(opener->Opened.size(), 3);
    EXPECT_EQ(testsupport::ReadFileBytes(opener->Opened[2].toLocalFile()), "<html><body>Nieuw</body></html>");

    // A desktop without a program for the page: the program shows it itself.
    opener->Kan = false;
    Act("acHelp")->trigger();
    auto* browser = main->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    // The plain text is compared, so the tags of the page play no part.
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Nieuw")))
        << browser->toPlainText().toStdString();
    auto* sluiten = browser->window()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    EXPECT_EQ(sluiten->text(), QStringLiteral("Sluiten"));
    // The browser is read again after this click, so closing has to hide the window and not delete
    // it at once.
    QTest::mouseClick(sluiten, Qt::LeftButton);
    EXPECT_FALSE(browser->window()->isVisible());
}

TEST_P(MainActionsTest, EditHoldsTheLockWhileTheEditorIsOpen)
{
    StartAsMedewerker();
    // Starts at -1, so a form that never opened cannot be mistaken for one that opened without a
    // lock.
    int lockedDuring = -1;
    // Runs while the form is open and counts through the other connection, so the lock must have
    // been committed before the editor appears.
    OpFormulier = [&](const QString&, TActieContext&) { lockedDuring = Locked(fx->Db(), 1); };
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    Act("acAanpassen")->trigger();
    ASSERT_EQ(Formulieren, QStringList{QStringLiteral("acAanpassen")});
    EXPECT_EQ(lockedDuring, 2);
    EXPECT_EQ(Contexten.back().Soort, QStringLiteral("horeca"));
    EXPECT_EQ(Contexten.back().BedrijfID, fixture::Bedrijf);
    // Once the editor is closed, the lock must be gone for others too.
    EXPECT_EQ(Locked(fx->Db(), 1), 0);

    HoldElsewhere(*fx, 1, fixture::Beheerder);
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    Act("acAanpassen")->trigger();
    EXPECT_TRUE(
        HasMessage(QStringLiteral("Het horeca is momenteel geopend door een andere gebruiker (Beheerder)")));
    // Still the one form from before: the refusal came before the editor opened.
    EXPECT_EQ(Formulieren.size(), 1);

    // Adding a company needs a chosen user.
    main->findChild<QComboBox*>(QStringLiteral("cbxGebruiker"))->setCurrentIndex(-1);
    // Lets the window take in that no user is chosen before the action is triggered.
    Pass();
    Act("acToevoegen")->trigger();
    EXPECT_TRUE(
        HasMessage(QStringLiteral("Alleen gebruikers mogen bedrijven toevoegen, selecteer een gebruiker")));
    EXPECT_EQ(Formulieren.size(), 1);
}

TEST_P(MainActionsTest, ApplicationDataIsConfirmed)
{
    StartAsMedewerker();
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend, true);
    ASSERT_TRUE(Act("acAanvraagInformatieBevestigen")->isEnabled());
    Act("acAanvraagInformatieBevestigen")->trigger();
    EXPECT_TRUE(HasMessage(QStringLiteral("Weet u zeker dat u de aanvraaginformatie wilt bevestigen?")));
    // Confirming sets the flag to 0.
    EXPECT_EQ(Count(QStringLiteral("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1")), 0);
    EXPECT_EQ(Locked(fx->Db(), 1), 0);
}

TEST_P(MainActionsTest, UsersNeedADepartment)
{
    StartAsBeheerder();
    // Leaves no institution of type 2, the type the action needs to find before it opens the users
    // form.
    Exec(QStringLiteral("UPDATE INSTANTIE SET TYPEINST = 3 WHERE TYPEINST = 2"));
    Act("acGebruikers")->trigger();
    EXPECT_TRUE(
        HasMessage(QStringLiteral("U kunt geen gebruikers toevoegen, als er geen afdelingen zijn\rVoeg eerst "
                                  "een of meerdere afdelingen toe via bestand -> instanties")));
    EXPECT_TRUE(Formulieren.isEmpty());
    // Turns every institution of type 3 into type 2, including any that had type 3 from the start.
    Exec(QStringLiteral("UPDATE INSTANTIE SET TYPEINST = 2 WHERE TYPEINST = 3"));
    Act("acGebruikers")->trigger();
    EXPECT_EQ(Formulieren, QStringList{QStringLiteral("acGebruikers")});
    // After the form has closed, the list must still show the user who was chosen before.
    EXPECT_EQ(main->findChild<QComboBox*>(QStringLiteral("cbxGebruiker"))->currentText(),
              QStringLiteral("Beheerder"));
}

// Stands in for the links to other systems: it keeps the area ids it is called with, in order, and
// does no work.
class TActieKoppelingen : public TKoppelingen {
public:
    void VerwerkNieuweInspecties(int GebiedID) override { Inspecties << GebiedID; }
    QList<int> Inspecties;
};
// Records each call as its two flags, so that the test can check both whether the update ran and
// how.
class TActieGba : public TGbaKoppeling {
public:
    void VerwerkOpgeslagenMeldingen(bool Altijd, bool HerhaalMislukte) override
    {
        // Each flag is written as 1 or 0, so true and false give "1 0".
        Aanroepen << QStringLiteral("%1 %2").arg(Altijd).arg(HerhaalMislukte);
    }
    QStringList Aanroepen;
};

TEST_P(MainActionsTest, RefreshRegistryUpdateListFormsAndWebPages)
{
    // Kept under their own types here, because the recorded lists cannot be reached through the
    // base classes. They are handed over before the window starts.
    auto k = std::make_shared<TActieKoppelingen>();
    auto g = std::make_shared<TActieGba>();
    koppelingen = k;
    gba = g;
    SetInstelling(QStringLiteral("alleen_beh_stadsdeel_adm"), QStringLiteral("nee"));
    StartAsMedewerker();
    // Drops whatever was recorded during the start, so that the list shows the effect of the
    // actions below alone.
    g->Aanroepen.clear();
    Act("acVerversen")->trigger();
    EXPECT_EQ(k->Inspecties, QList<int>{1});
    // The registry update is a debug tool: hidden, and not run, for a normal user.
    Act("acDoStUFbgUpdate")->trigger();
    EXPECT_TRUE(g->Aanroepen.isEmpty());

    // The areas form: Cancel undoes its work, OK keeps it.
    OpFormulier = [](const QString&, TActieContext&) {
        // Writes on the program's own connection without a commit, so it is left to the action to
        // keep or undo the change when the form closes.
        YolDatabase().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIED SET BESCHRIJVING = 'Gewijzigd' WHERE GEBIEDID = 2"));
    };
    FormulierOk = false;
    Act("acGebied")->trigger();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GEBIED WHERE BESCHRIJVING = 'Gewijzigd'")), 0);
    FormulierOk = true;
    Act("acGebied")->trigger();
    fx->Db().Refresh();
    // Read from the other connection, which proves that OK committed the change.
    EXPECT_EQ(fx->Db().GetInteger(
                  QStringLiteral("SELECT COUNT(*) FROM GEBIED WHERE BESCHRIJVING = 'Gewijzigd'"), -1),
              1);
    // Removed again, so that no later form repeats the update.
    OpFormulier = nullptr;

    Act("acWebsite")->trigger();
    Act("cmdUpdates")->trigger();
    ASSERT_EQ(opener->Opened.size(), 2);
    EXPECT_EQ(opener->Opened[0], QUrl(QString::fromLatin1(WebsiteUrl)));
    EXPECT_EQ(opener->Opened[1], QUrl(QString::fromLatin1(UpdatesUrl)));

    // The window goes before the connection it works on is closed; only then can a new session
    // start as another user.
    main.reset();
    YolDatabase().DisConnect();
    StartAsBeheerder();
    main->ToggleDebugMode();
    Pass();
    g->Aanroepen.clear();
    Act("acDoStUFbgUpdate")->trigger();
    // The update ran once, with Altijd true and HerhaalMislukte false.
    EXPECT_EQ(g->Aanroepen, QStringList{QStringLiteral("1 0")});
}

TEST_P(MainActionsTest, FailedFrontOfficeRequestsAreCountedInTheStatusBar)
{
    // Set before the window is started, so that the panel and both actions are there from the
    // beginning.
    SetInstelling(QStringLiteral("front_office_koppeling"), QStringLiteral("ja"));
    StartAsBeheerder();
    auto* panel = main->findChild<QLabel*>(QStringLiteral("pnlFO"));
    ASSERT_TRUE(panel);
    // Without failed requests the panel holds 22 spaces and not an empty text.
    EXPECT_EQ(panel->text(), QString(22, u' '));
    EXPECT_TRUE(Act("acExterneBinnenkomst")->isVisible());
    EXPECT_TRUE(Act("acFailedFoRequests")->isVisible());
    // Added behind the window's back: the panel learns of these two rows when the form closes.
    for (int id : {1, 2})
        Exec(
            QStringLiteral("INSERT INTO FOFOUTBERICHT (FOFOUTBERICHTID, EXTERNEZAAKSLEUTEL) VALUES (%1, 'x')")
                .arg(id));
    // The form of the failed requests recounts them when it closes.
    Act("acFailedFoRequests")->trigger();
    EXPECT_EQ(Formulieren, QStringList{QStringLiteral("acFailedFoRequests")});
    EXPECT_EQ(panel->text(), QStringLiteral("FO onverwerkt: 2!"));
}

TEST(MainActiesUnit, MenuCaptionsAndArguments)
{
    // A single ampersand in a Qt menu text marks the shortcut letter and is not shown, so it has
    // to be doubled to appear.
    EXPECT_EQ(MenuTekst(QStringLiteral("Bar & Grill")), QStringLiteral("Bar && Grill"));
    // The pieces are "a ", an empty one and "b ". They are trimmed, but the empty one is kept,
    // which is why the insertion test sees a message about an empty code.
    EXPECT_EQ(StateCodes(QStringLiteral("a &&b ")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    // With logging on there are two arguments: the start token and DoLog.
    EXPECT_EQ(NervArguments(true).size(), 2);
}

} // namespace
