// The engine facade end to end: real model files made by the developers' compiler, the
// headless scripted handlers, moves forward and back, stop and start again on the saved
// case, and the guards of the group loop.
#include "QorEngine/infosource/dmQorInfoSource.h"
#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/users/uUserManagement.h"
#include "common/UserInteraction.h"
#include "tests/QorEngine/EngineRun.h"
#include "tests/QorEngine/InterviewHost.h"
#include "tests/QorEngine/ScriptedHandlers.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Three nodes chained by goto give three screens: applicant, business and decision. The last node
// has no goto, so a move from it ends the model. The upgrade test below edits this text by
// replacing "var name, age;" and "ask age;" literally; rewording either of them makes that
// replacement do nothing, without an error.
const char* PermitModel = R"(model permit;
graph main;
begin
  node applicant;
  var name, age;
  begin
    ask name;
    ask age;
    goto business
  end;
  node business;
  var kind;
  begin
    ask kind;
    goto decision
  end;
  node decision;
  var agree, result;
  begin
    ask agree;
    result := name + '/' + kind + '/' + agree
  end;
end.
)";

} // namespace

// The two blocks stand for two sessions: the first engine is gone before the second opens the same
// directory, so all that the second one knows comes from the saved case.
TEST(EngineFacade, InterviewForwardBackStopAndResume)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel);
    {
        TRun run(dir.path(), name);
        run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Jan");
        run.Screen.Answers[QStringLiteral("age")] = QStringLiteral("40");
        ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
        EXPECT_EQ(run.Group(), "main.applicant");
        EXPECT_EQ(run.Shows, 1);
        EXPECT_TRUE(run.Engine.HasNext());
        EXPECT_FALSE(run.Engine.HasPrevious());
        EXPECT_EQ(run.Captions(), QStringList{"applicant"});

        run.Engine.Next();
        EXPECT_EQ(run.Group(), "main.business");
        EXPECT_EQ(run.Shows, 2);
        // The answer is in the case once Next has left the screen that asked for it.
        EXPECT_EQ(run.Value("main", "applicant", "name"), "Jan");
        EXPECT_TRUE(run.Engine.HasPrevious());

        run.Engine.Prior();
        EXPECT_EQ(run.Group(), "main.applicant");
        EXPECT_EQ(run.Captions(), QStringList{"applicant"});
        // Captions() ends at the current screen, while Captions(true) also lists the entries
        // ahead. After Prior the business screen is still one of those.
        EXPECT_EQ(run.Captions(true), (QStringList{"applicant", "business"}));

        run.Screen.Answers[QStringLiteral("kind")] = QStringLiteral("horeca");
        // The engine stands on applicant again, so it takes two moves, over business, to reach
        // decision. The answer for kind was missing on the first visit and is picked up on this
        // one.
        run.Engine.Next();
        run.Engine.Next();
        EXPECT_EQ(run.Group(), "main.decision");
        EXPECT_EQ(run.Captions(), (QStringList{"applicant", "business", "decision"}));

        // Back to the first screen by its jump-list entry; the forward entries stay.
        run.Engine.JumpBack(run.Entry(0));
        EXPECT_EQ(run.Group(), "main.applicant");
        EXPECT_EQ(run.Captions().size(), 1);
        EXPECT_EQ(run.Captions(true).size(), 3);

        // Run on to the decision node: the screens on the way pass as they stand.
        run.Engine.RunTo(run.Engine.DataCase()
                             ->GetGraphByName(QStringLiteral("main"), 0)
                             ->GetNodeByName(QStringLiteral("decision")));
        EXPECT_EQ(run.Group(), "main.decision");

        // Stop(true) leaves the case file on disk, and the second block depends on it.
        run.Engine.Stop(true);
        EXPECT_FALSE(run.Engine.Running());
        EXPECT_TRUE(QFile::exists(dir.path() + "/permit.case1.cas"));
    }
    {
        // As after a restart of the program: a new engine on the saved case.
        TRun run(dir.path(), name);
        run.Screen.Answers[QStringLiteral("agree")] = QStringLiteral("ja");
        // No new case is begun here: Start picks up the saved one, on the screen where it stopped
        // and with its jump list.
        ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
        EXPECT_EQ(run.Group(), "main.decision");
        EXPECT_EQ(run.Value("main", "applicant", "name"), "Jan");
        EXPECT_EQ(run.Value("main", "business", "kind"), "horeca");
        EXPECT_EQ(run.Captions(), (QStringList{"applicant", "business", "decision"}));
        run.Engine.Next();
        // The model ended; its last screen stays, and with its input field Next stays possible.
        EXPECT_EQ(run.Engine.ModEngine()->RequestState(), erEnd);
        EXPECT_EQ(run.Group(), "main.decision");
        EXPECT_TRUE(run.Engine.HasNext());
        EXPECT_EQ(run.Value("main", "decision", "agree"), "ja");
    }
}

// The model goes through the command-line compiler in a process of its own, so this covers the
// file format between that tool and the engine, with no help from WriteModel.
TEST(EngineFacade, RunsAModelFileWrittenByTheModelCompiler)
{
    QTemporaryDir dir;
    QFile source(dir.path() + "/permit.qor");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(PermitModel);
    // Closing flushes the buffered text; the tool could otherwise read an incomplete source.
    source.close();
    QProcess tool;
    tool.start(QStringLiteral(QORMODELC_PATH),
               {QStringLiteral("--mdl"), dir.path() + "/permit.mdl", QStringLiteral("--version"),
                QStringLiteral("3"), source.fileName()});
    // False as well when the tool can't be started, so a wrong path ends the test here and not at
    // the exit code.
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();

    TRun run(dir.path(), QStringLiteral("permit"));
    run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Piet");
    run.Screen.Answers[QStringLiteral("kind")] = QStringLiteral("evenement");
    run.Screen.Answers[QStringLiteral("agree")] = QStringLiteral("nee");
    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
    EXPECT_EQ(run.Model.Version(), "3");
    // The list starts with the screen shown by Start, and three moves add three more. The third
    // move ends the model and leaves its last screen in place, which is why main.decision is
    // expected twice.
    QStringList screens{run.Group()};
    for (int i = 0; i < 3; ++i) {
        run.Engine.Next();
        screens << run.Group();
    }
    EXPECT_EQ(screens, (QStringList{"main.applicant", "main.business", "main.decision", "main.decision"}));
    EXPECT_EQ(run.Engine.ModEngine()->RequestState(), erEnd);
    EXPECT_EQ(run.Value("main", "decision", "agree"), "nee");
}

TEST(EngineFacade, ModelsCallTheBuiltInLibrary)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), R"(model library;
graph main;
begin
  node start;
  var from;
  begin
    ask from;
    goto result
  end;
  node result;
  var days, ok;
  begin
    days := daysbetween(from, '11-1-2021');
    ask ok
  end;
end.
)");
    TRun run(dir.path(), name);
    run.Screen.Answers[QStringLiteral("from")] = QStringLiteral("1-1-2021");
    ASSERT_TRUE(run.Start());
    run.Engine.Next();
    EXPECT_EQ(run.Group(), "main.result");
    // Dates are read day first: from 1 January to 11 January is 10 days. Read month first, the
    // second date would be 1 November and the answer 304.
    EXPECT_EQ(run.Value("main", "result", "days"), "10");
}

// The run list holds the links whose group id matches the information source id of the interfaces
// on the current screen. Only the interfaces of main.business get that id, so the list should fill
// on entering that screen and empty on leaving it.
TEST(EngineFacade, InformationSourceRunListFollowsTheScreen)
{
    QTemporaryDir dir;
    const QString guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    const QString name = WriteModel(dir.path(), PermitModel, QStringLiteral("1"), [&](TmodGroups& groups) {
        TGroup* business = groups.GetGroupByName(QStringLiteral("main.business"));
        for (int i = 0; i < business->InterfaceCount(); ++i)
            business->GetInterface(i)->SetInformationSourceID(guid);
    });
    {
        // This source only serves to write the file. The engine gets a second object, loaded from
        // disk, so saving and loading are covered too.
        TQorInformationSource source;
        source.SetDirectory(dir.path() + u'/');
        source.SetModelName(name);
        TISGroup* group = source.AddISGroup(guid);
        group->SetText(QStringLiteral("Kinds"));
        group->AddISLink(QString())->SetDescription(QStringLiteral("Which kinds of business"));
        SaveInfoSource(source);
    }
    TRun run(dir.path(), name);
    // The pointer is kept after it is handed to the engine, because the checks read the run list
    // through it.
    auto* source = new TQorInformationSource();
    InitializeInfoSource(*source, dir.path() + u'/' + name);
    run.Engine.SetInfoSource(source);
    run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Jan");
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(source->RunLinkCount(), 0);
    run.Engine.Next();
    // An ASSERT, as the next line reads entry 0 and needs it to exist.
    ASSERT_EQ(source->RunLinkCount(), 1);
    EXPECT_EQ(source->RunList().Strings(0), "Which kinds of business");
    run.Engine.Prior();
    EXPECT_EQ(source->RunLinkCount(), 0);
}

// A refused answer doesn't throw: Next returns, the reason is in LastError, the screen stays and
// the case keeps its old value. A valid answer then moves on as usual.
TEST(EngineFacade, RefusedAnswerKeepsTheScreenAndTheCase)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel, QStringLiteral("1"), [](TmodGroups& groups) {
        // A length limit on the description of the applicant's name.
        TGroup* applicant = groups.GetGroupByName(QStringLiteral("main.applicant"));
        // Data() is tested first because an interface need not have a data item.
        for (int i = 0; i < applicant->InterfaceCount(); ++i)
            if (TData* d = applicant->GetInterface(i)->Data())
                if (d->Name() == QLatin1String("name"))
                    d->Description()->SetInputLength(3);
    });
    TRun run(dir.path(), name);
    ASSERT_TRUE(run.Start());
    run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Janssen");
    run.Engine.Next();
    EXPECT_EQ(run.Group(), "main.applicant");
    // The limit is 3 and "Janssen" has 7 characters; the message starts with a line break.
    EXPECT_EQ(run.Engine.LastError(), "\r\nInvoer is te lang (3 karakters is het maximum, de lengte is 7)");
    EXPECT_EQ(run.Value("main", "applicant", "name"), "");
    run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Jan");
    run.Engine.Next();
    EXPECT_EQ(run.Group(), "main.business");
    EXPECT_EQ(run.Value("main", "applicant", "name"), "Jan");
}

// Each block makes Start return false for another reason and reads that reason from LastError. The
// blocks share one directory, so a case saved by one is found by the next if it has the same name.
TEST(EngineFacade, StartRefusals)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel);
    {
        // A locked case.
        TRun run(dir.path(), name);
        ASSERT_TRUE(run.Start());
        run.Engine.DataCase()->SetLocked(true);
        // The lock is set before the save, so it is written with the case and met by the next run.
        run.Engine.Stop(true);
    }
    {
        TRun run(dir.path(), name);
        EXPECT_FALSE(run.Start());
        EXPECT_EQ(run.Engine.LastError(), "Casus is gelocked");
        EXPECT_EQ(run.Engine.DataCase(), nullptr);
    }
    {
        // The host refuses the start.
        TRun run(dir.path(), name);
        // The text the host puts in Success refuses the start and becomes the error as it stands.
        run.Engine.SetOnBeforeStart(
            [](TQorEngine*, QString& Success) { Success = QStringLiteral("niet nu"); });
        // Another case name, because the default one is locked by now and would be refused for
        // that reason instead.
        EXPECT_FALSE(run.Start(QStringLiteral("other")));
        EXPECT_EQ(run.Engine.LastError(), "niet nu");
    }
    {
        // A model file of another technical version.
        const QString path = dir.path() + "/old.mdl";
        // The file is written by hand, field by field, because WriteModel can't be asked for
        // another technical version. The version goes in first and the whole buffer is compressed
        // before it is saved.
        TEngineWriter w;
        w.WriteSectionStart(QStringLiteral("1.8"));
        w.WriteString(QStringLiteral("1"));
        w.WriteBoolean(false);
        w.WriteDate(0);
        w.WriteDate(0);
        w.WriteInteger(0);
        w.WriteString(QStringLiteral("old"));
        w.WriteString(QString());
        w.WriteString(QString());
        w.WriteExtension({{QStringLiteral("Index"), 0}});
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CompressEngineStream(w.Buffer()));
        f.close();
        TRun run(dir.path(), QStringLiteral("old"));
        // The failure is expected, so its log output is silenced. Log() is not part of this run
        // and outlives it, so the setting has to be put back afterwards.
        Log().SetShutUp(true);
        EXPECT_FALSE(run.Start());
        Log().SetShutUp(false);
        EXPECT_EQ(run.Engine.LastError(), "Cannot convert from old technical version.");
    }
}

TEST(EngineFacade, FailingHandlerAndEndlessScreens)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel);
    {
        TRun run(dir.path(), name);
        // The handler for name fails on the first screen, which Start itself shows. The error
        // therefore comes back as a false result with a text, not as an exception.
        run.Screen.Fail.insert(QStringLiteral("name"));
        Log().SetShutUp(true);
        EXPECT_FALSE(run.Start());
        Log().SetShutUp(false);
        EXPECT_EQ(run.Engine.LastError(), "Error 1050; interface faalt");
    }
    // One screen asked again and again: the 502nd showing in a row is an endless model.
    const QString loop = WriteModel(dir.path(), R"(model loop;
graph main;
begin
  node n;
  var q;
  begin
    ask q;
    goto n
  end;
end.
)");
    TRun run(dir.path(), loop);
    ASSERT_TRUE(run.Start());
    int moves = 0;
    try {
        // The bound of 600 keeps the test finite if the guard doesn't act. Unlike a refused
        // answer, this error leaves Next as an exception.
        for (; moves < 600; ++moves)
            run.Engine.Next();
        FAIL() << "no error after 600 moves";
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.Id(), TEngineError::e1001GroupLoop);
        // Start shows the screen once and moves 0 to 499 show it 500 times more. The call made
        // with moves at 500 throws before the increment, so the counter still reads 500.
        EXPECT_EQ(moves, 500)
            << "the start and 500 moves show it 501 times; the next showing is one too many";
    }
}

// The called graph has two screens and runs 2000 times, which gives 4000 screens, so 1600 moves
// stay well inside the model. The screens alternate between first and second, so the guard against
// one screen shown over and over doesn't step in.
TEST(EngineFacade, JumpForwardGivesUpAfterItsLimit)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), R"(model many;
graph main;
begin
  node start;
  var k;
  begin
    k := 0;
    repeat callnext item; k := k + 1 until k = 2000
  end;
end.
graph item;
begin
  node first;
  var p;
  begin
    ask p;
    goto second
  end;
  node second;
  var q;
  begin
    ask q
  end;
end.
)");
    TRun run(dir.path(), name);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 1600; ++i)
        run.Engine.Next();
    const int entries = run.Captions(true).size();
    // One entry from Start and one from each of the 1600 moves.
    ASSERT_GE(entries, 1601);
    // Fetched before the jump back and used after it, which relies on the forward entries staying
    // in the list.
    TJumpListItem* last = run.Entry(entries - 1);
    run.Engine.JumpBack(run.Entry(0));
    ASSERT_EQ(run.Captions().size(), 1);
    run.Engine.JumpForward(last);
    // JumpForward reports through LastError and doesn't throw. The code is 1021, the same number
    // that e1021UnknownMethod has in the errors test.
    EXPECT_TRUE(run.Engine.LastError().startsWith("Error 1021; ")) << qPrintable(run.Engine.LastError());
    EXPECT_TRUE(run.Engine.LastError().endsWith(", jumpforward: oneindige loop gedetecteerd!"));
}

TEST(EngineFacade, OnShowFiresOnceAfterEachMoveWhenIdle)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel);
    TRun run(dir.path(), name);
    // In this mode a move only queues the showing, and the event loop delivers it. A test without
    // processEvents would see no showing at all.
    run.Engine.SetShowMode(smShowQueued);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Shows, 0) << "not before the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(run.Shows, 1);
    // A second pass over the event loop shows that nothing was left in the queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(run.Shows, 1);
    run.Engine.Next();
    run.Engine.Prior();
    QCoreApplication::processEvents();
    // Next and Prior both ran before the event loop did, so their showings merge into one: 1
    // becomes 2, not 3.
    EXPECT_EQ(run.Shows, 2);
}

TEST(EngineFacade, ReservedRunParametersStayOutOfTheCase)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel);
    // The first pass keeps the reserved names out and the second lets them in by
    // SetUseAllRunParameters. The ordinary parameter zaak must arrive in both.
    for (bool all : {false, true}) {
        TRun run(dir.path(), name);
        run.Engine.ParamList().Add(QStringLiteral("password=geheim"));
        run.Engine.ParamList().Add(QStringLiteral("UserName=jan"));
        run.Engine.ParamList().Add(QStringLiteral("zaak=17"));
        run.Engine.SetUseAllRunParameters(all);
        // Each pass has its own case name, so that neither can pick up the case of the other.
        ASSERT_TRUE(run.Start(all ? QStringLiteral("all") : QStringLiteral("some")));
        TStringList parameters;
        parameters.SetText(run.Engine.DataCase()->RunParameters());
        EXPECT_EQ(parameters.Values(QStringLiteral("zaak")), "17");
        EXPECT_EQ(parameters.Values(QStringLiteral("password")), all ? "geheim" : "");
        // The parameter was added as UserName and is found as username, so upper and lower case
        // don't matter in the lookup.
        EXPECT_EQ(parameters.Values(QStringLiteral("username")), all ? "jan" : "");
    }
}

TEST(EngineFacade, CaseOfAnOlderModelVersionIsUpgraded)
{
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), PermitModel, QStringLiteral("1"));
    {
        TRun run(dir.path(), name);
        run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Jan");
        run.Screen.Answers[QStringLiteral("age")] = QStringLiteral("40");
        ASSERT_TRUE(run.Start());
        run.Engine.Next();
        EXPECT_EQ(run.Group(), "main.business");
        run.Engine.Stop(true);
    }
    // Version 2 asks a new question on the first screen.
    const QString version2 =
        QString::fromUtf8(PermitModel)
            .replace(QStringLiteral("var name, age;"), QStringLiteral("var name, age, phone;"))
            .replace(QStringLiteral("ask age;"), QStringLiteral("ask age;\n    ask phone;"));
    // The same model name replaces the model file but leaves the saved case, so the next Start
    // meets a version 1 case with a version 2 model.
    WriteModel(dir.path(), version2, QStringLiteral("2"));
    // Opened before Start, because the upgrade is logged while starting.
    TLogCapture log({ltImportant});
    TRun run(dir.path(), name);
    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
    bool logged = false;
    for (const QString& line : log.Lines())
        logged |= line.contains("Upgrading casus (software version 2 tried to run on version 1)");
    EXPECT_TRUE(logged);
    EXPECT_EQ(run.Value("main", "applicant", "name"), "Jan");
    EXPECT_EQ(run.Value("main", "applicant", "age"), "40");
    // The case was saved on main.business, yet the run resumes one screen earlier, because phone
    // on the applicant screen has no answer.
    EXPECT_EQ(run.Group(), "main.applicant") << "the new question waits";
}
