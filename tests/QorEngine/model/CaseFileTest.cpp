// Case files: a run saved at any step and continued after a restart ends as an uninterrupted
// run, the jump list with its entries ahead survives, damaged files are refused, a failed
// save keeps the previous case, and the summaries of case files.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/QorEngine/ModelFileHost.h"

#include "QorEngine/runtime/uEngineErrors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four nodes give a save different places to land. Node b calls graph row inside its loop, so a
// save can fall in a nested graph with i and sum half way, and node c can jump back to b, so that
// b runs a second time over variables that already have values.
const char* const CaseModel = R"(model cases;
graph main;
begin
  node a;
  var qa, greeting;
  begin
    ask qa;
    greeting := 'hello ' + qa;
    goto b
  end;
  node b;
  var qb, n, i, sum;
  begin
    ask qb;
    ask n;
    i := 0;
    sum := 0;
    repeat
      callnext row;
      sum := sum + amount[i];
      i := i + 1
    until i >= n;
    goto c
  end;
  node c;
  var qc;
  begin
    ask qc;
    if qc = 'again' then goto b;
    goto d
  end;
  node d;
  var qd, result;
  begin
    ask qd;
    result := greeting + ' ' + qb + ' ' + sum + ' ' + qd
  end;
end.
graph row;
begin
  node r;
  var amount;
  begin
    ask amount
  end;
end.
)";

// Answers are queued by variable name and used in order. The first pass through b takes b1, n=2
// and the amounts 5 and 7; "again" sends the run back, and the second pass takes b2, n=1 and 30.
// As b sets sum to 0 first, the result ends with sum 30, not 42. That makes eleven questions in
// all.
void ScriptCase(TModelFileRun& Run)
{
    Run.Script("qa", {"Ann"});
    Run.Script("qb", {"b1", "b2"});
    Run.Script("n", {"2", "1"});
    Run.Script("amount", {"5", "7", "30"});
    Run.Script("qc", {"again", "on"});
    Run.Script("qd", {"done"});
}

// Turns a failure into text, so that a call that unexpectedly succeeds shows up as a plain
// mismatch with "<no error>". Only exceptions derived from std::exception are caught; others pass
// through to the test.
QString ErrorText(const std::function<void()>& F)
{
    try {
        F();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// A file that cannot be opened reads as empty, so a comparison cannot tell a missing file from an
// empty one.
QByteArray ReadAll(const QString& FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT leaves only this function when opening fails; the calling test goes on. The file is
// closed on return, so its content can be read back straight away.
void WriteFile(const QString& FileName, const QByteArray& Data)
{
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Data);
}

// A temporary folder with the compiled model and the name for a case file. Dir must stay declared
// before CaseFile, whose initializer reads its path. The folder goes away with this object, so
// tests declare it before the runs that use it.
struct TCaseFiles {
    QTemporaryDir Dir;
    QString CaseFile;

    TCaseFiles() : CaseFile(Dir.path() + "/cases.case1.cas")
    {
        TModelFileRun model(QString::fromUtf8(CaseModel));
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(model.CompileErrors.isEmpty()) << model.CompileErrors.toStdString();
        model.SaveModel(Dir.path(), QStringLiteral("cases"));
    }
    // Each call builds a separate engine over the saved model, owned by the caller. Without a case
    // the file name is empty and the run starts from the model; with one it continues from
    // CaseFile.
    std::unique_ptr<TModelFileRun> Open(bool WithCase = true) const
    {
        return std::make_unique<TModelFileRun>(Dir.path(), QStringLiteral("cases"),
                                               WithCase ? CaseFile : QString());
    }
};

} // namespace

// One uninterrupted run gives the expected end state and question order. Then, for each k from 1
// up to the last question but one, a run is saved after k answers, dropped, and continued by a
// second one that must match both.
TEST(CaseFile, ARunSavedAtAnyStepContinuesToTheSameEnd)
{
    TCaseFiles files;
    const auto whole = files.Open(false);
    ScriptCase(*whole);
    ASSERT_TRUE(whole->RunToEnd());
    EXPECT_TRUE(whole->State().contains("main[0].d.result=hello Ann b2 30 done dsInferred"));
    const int steps = whole->Asked().size();
    ASSERT_GT(steps, 8);

    for (int k = 1; k < steps; ++k) {
        // Without the file of the previous round, the resumed run can only read what this round
        // saved.
        QFile::remove(files.CaseFile);
        QStringList asked;
        QMap<QString, QStringList> left;
        {
            // The first run lives only inside this block. Just the questions asked and the answers
            // left are carried out of it, so all other state has to come through the case file.
            const auto first = files.Open(false);
            ScriptCase(*first);
            for (int i = 0; i < k; ++i)
                ASSERT_TRUE(first->Step());
            ASSERT_TRUE(first->SaveCase(files.CaseFile));
            asked = first->Asked();
            // What is still unused after k steps. For k = 3, after qa, qb and n, this is b2 for
            // qb, 1 for n, and the queues of amount, qc and qd in full.
            left = first->Answers();
        }
        // As after a restart: a fresh engine over the model file and the case file.
        const auto resumed = files.Open();
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            resumed->Script(it.key(), it.value());
        ASSERT_TRUE(resumed->RunToEnd()) << k;
        EXPECT_EQ(resumed->State().join('\n').toStdString(), whole->State().join('\n').toStdString()) << k;
        // The two lists joined must equal the uninterrupted one, which fails if a question is
        // asked again after loading or is skipped.
        EXPECT_EQ((asked + resumed->Asked()).join(' ').toStdString(), whole->Asked().join(' ').toStdString())
            << k;
        EXPECT_EQ(resumed->Case.Index(), "case1");
    }
}

TEST(CaseFile, TheEntriesAheadInTheJumpListAreKept)
{
    TCaseFiles files;
    // Brings a run to screen c and one step back to b. It is a lambda returning void because the
    // ASSERT macros need that; a failure inside ends the lambda, not the test.
    const auto goBackOne = [](TModelFileRun& Run) {
        Run.Script("qa", {"Ann"});
        Run.Script("qb", {"b1", "b2"});
        Run.Script("n", {"0"});
        ASSERT_TRUE(Run.Step()); // qa
        ASSERT_TRUE(Run.Step()); // qb
        ASSERT_TRUE(Run.Step()); // n
        Run.Engine.Run();        // screen c is shown
        TData* qc = Run.Waiting();
        ASSERT_TRUE(qc);
        // The test adds the marker for the waiting question itself; the count of 3 on the next
        // line includes it.
        Run.Case.AddMarkerToPadList(qc->Node(), qc, Run.Groups.GetGroupByDataIndex(qc));
        ASSERT_EQ(Run.Case.JumpList().Count(), 3);
        // Back to screen b, which is shown again.
        ASSERT_TRUE(Run.Case.Previous());
        Run.Engine.Run();
        TData* qb = Run.Waiting();
        ASSERT_TRUE(qb);
        ASSERT_EQ(qb->Name(), "qb");
        Run.Case.AddMarkerToPadList(qb->Node(), qb, Run.Groups.GetGroupByDataIndex(qb));
    };
    const auto whole = files.Open(false);
    goBackOne(*whole);
    // The two lists differ by the entry ahead: JumpList stops at the current screen b, while the
    // persistent list still holds c. The save has to keep both the entries and the position.
    ASSERT_EQ(whole->Case.JumpList().Count(), 2);
    ASSERT_EQ(whole->Case.JumpListPersistent().Count(), 3);
    ASSERT_TRUE(whole->SaveCase(files.CaseFile));

    const auto resumed = files.Open();
    EXPECT_EQ(resumed->Case.JumpList().Count(), 2);
    ASSERT_EQ(resumed->Case.JumpListPersistent().Count(), 3);
    EXPECT_EQ(resumed->Case.JumpListPersistent().Strings(2), "c");
    const auto* ahead = static_cast<const TJumpListItem*>(resumed->Case.JumpListPersistent().Objects(2));
    // This compares addresses: the loaded entry must refer to the group object of the resumed run,
    // found again by name here, and not merely to an equal one.
    EXPECT_EQ(ahead->Group, resumed->Groups.GetGroupByName(QStringLiteral("main.c")));
    EXPECT_EQ(ahead->OrgJumplistText, "c");
    EXPECT_FALSE(resumed->Case.IsPassedItem(ahead));
    EXPECT_TRUE(resumed->Stream.HasMark());

    // Both go on from screen b with the same answers and end alike.
    for (TModelFileRun* run : {whole.get(), resumed.get()}) {
        // qa is not scripted again, so the "Ann" in the final result can only come from the stored
        // state.
        run->Script("qb", {"b2"});
        run->Script("n", {"1"});
        run->Script("amount", {"4"});
        run->Script("qc", {"on"});
        run->Script("qd", {"done"});
        ASSERT_TRUE(run->RunToEnd());
    }
    EXPECT_EQ(resumed->State().join('\n').toStdString(), whole->State().join('\n').toStdString());
    EXPECT_TRUE(resumed->State().contains("main[0].d.result=hello Ann b2 4 done dsInferred"));
}

// Builds a path list with each kind of entry, plus two references that lead nowhere, and checks
// what a load makes of them: the path comes back without its last node, and the bad references are
// logged and dropped instead of failing the load.
TEST(CaseFile, PathItemsAreReplayedAndDanglingReferencesLogged)
{
    TCaseFiles files;
    const auto run = files.Open(false);
    TDataCase& c = run->Case;
    TGraph* main = c.GetGraph(0);
    TNode* a = main->GetNode(0);
    TNode* b = main->GetNode(1);
    TNode* d = main->GetNode(3);
    c.AddToPathList(a);
    c.AddToPathList(b, QStringLiteral("letter"), QStringLiteral("letter.rtf"));
    TData* qd = d->GetData(0);
    // A data entry, third in the list. It comes before the entry for node d, so it survives when
    // that last one is taken off, and it loads with a null Node.
    c.AddToPathList(qd, QString(), dsNotInPath, dsInferred);
    c.AddToPathList(d);
    c.SetRunParameters(QStringLiteral("mode=test"));
    TData* qa = a->GetData(0);
    qa->SetDescription(nullptr);
    // No data type has index 77. Loading logs this and resets the index to -1.
    qa->SetDescriptionIndex(77);
    auto orphan = std::make_unique<TJumpListItem>();
    // This group is in no group list, so its index 999 cannot be found on loading. The entry gets
    // only its address, so stray must outlive the save.
    auto stray = std::make_unique<TGroup>();
    stray->SetIndex(999);
    orphan->Group = stray.get();
    c.AppendPersistentJumpListEntry(std::move(orphan), QStringLiteral("gone"));
    TStringList before;
    c.GetPathList(before);
    ASSERT_TRUE(run->SaveCase(files.CaseFile));

    // Set up before the load, since the messages to check are logged while the case is being
    // opened.
    TLogCapture capture({ltError, ltImportant});
    const auto loaded = files.Open();
    TStringList after;
    loaded->Case.GetPathList(after);
    // The steps of the last node are taken off, so that it runs again from their start.
    ASSERT_EQ(before.Count(), 4);
    ASSERT_EQ(after.Count(), 3);
    EXPECT_EQ(after.Strings(0), before.Strings(0));
    EXPECT_EQ(after.Strings(1), "1 textoutput letter with letter.rtf ");
    EXPECT_EQ(after.Strings(2), before.Strings(2));
    EXPECT_EQ(loaded->Case.Pathlist()[2]->Node, nullptr);
    EXPECT_EQ(loaded->Case.RunParameters(), "mode=test");
    EXPECT_EQ(loaded->Case.GetGraph(0)->GetNode(0)->GetData(0)->DescriptionIndex(), -1);
    // The entry pointing to group 999 is left out, not kept with an empty group.
    EXPECT_EQ(loaded->Case.JumpListPersistent().Count(), 0);
    const QStringList lines = capture.Lines();
    EXPECT_TRUE(lines.contains("data type not found (data index '" + QString::number(qa->Index()) +
                               "' name 'qa', data type index '77'"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Group 999 not found?"));
}

TEST(CaseFile, RunParametersNamedLikeAPasswordAreNotStored)
{
    TCaseFiles files;
    {
        const auto run = files.Open(false);
        // Three of the five names mark a secret, in different positions and letter case. Their
        // values all start with "geheim", so one search covers the three.
        run->Case.SetRunParameters(
            QStringLiteral("gebruiker=jan\r\npassword=geheim1\r\nDBWachtwoord=geheim2\r\n"
                           "api_token=geheim3\r\nregio=noord\r\n"));
        ASSERT_TRUE(run->SaveCase(files.CaseFile));
        EXPECT_TRUE(run->Case.RunParameters().contains("geheim1")); // the run itself keeps them
    }
    // The content is searched after decompression; in the compressed bytes the words would not be
    // recognizable even if they were stored.
    EXPECT_FALSE(DecompressEngineStream(ReadAll(files.CaseFile)).contains("geheim"));
    const auto resumed = files.Open();
    EXPECT_EQ(resumed->Case.RunParameters(), "gebruiker=jan\r\nregio=noord\r\n");
    for (const char* name : {"Password", "wachtwoord_db", "pwd", "ClientSecret", "token"})
        EXPECT_TRUE(IsSecretRunParameter(name)) << name;
    for (const char* name : {"gebruiker", "regio", "pad"})
        EXPECT_FALSE(IsSecretRunParameter(name)) << name;
}

TEST(CaseFile, ANewCaseFileAndItsSummary)
{
    TCaseFiles files;
    const auto run = files.Open(false);
    run->Case.SetName(QStringLiteral("Terras Dam 1"));
    run->Case.SetUserName(QStringLiteral("p.pieters"));
    run->Case.SetLocked(true);
    // Fractions of .5 and .25 are exact in binary, so the dates can be compared with EXPECT_EQ
    // after the round trip.
    run->Case.SetDateCreate(45000.5);
    run->Case.SetDateEnter(45010.25);
    run->Stream.SetCasusFileName(files.CaseFile);
    TLogCapture capture({ltImportant});
    ASSERT_TRUE(run->Stream.SaveCase(&run->Case));
    EXPECT_EQ(run->Stream.CasusID(), "case1");
    // The temporary file has the case file's name with .tmp for .cas, and is gone once the save
    // has succeeded.
    EXPECT_FALSE(QFile::exists(files.Dir.path() + "/cases.case1.tmp"));
    ASSERT_EQ(capture.Lines().size(), 1);
    EXPECT_TRUE(
        QRegularExpression("^compression on: [0-9,]+(\\.[0-9])? Kb$").match(capture.Lines()[0]).hasMatch())
        << capture.Lines()[0].toStdString();

    // The size field of a case written anew is 0.
    TEngineReader header(DecompressEngineStream(ReadAll(files.CaseFile)));
    EXPECT_EQ(header.ReadSectionStart(), "1.9");
    // The eight values before the size are version, locked, the two dates, a number, name, source
    // and user name, in the order the handwritten header below writes them.
    for (int i = 0; i < 8; ++i)
        header.SkipValue();
    EXPECT_EQ(header.ReadInt64(), 0);

    const std::unique_ptr<TCasusInfo> info = run->Stream.LoadMetaCasus(files.CaseFile);
    EXPECT_EQ(info->ID(), "case1");
    EXPECT_EQ(info->Name(), "Terras Dam 1");
    EXPECT_EQ(info->UserName(), "p.pieters");
    EXPECT_TRUE(info->Locked());
    EXPECT_EQ(info->DateCreate(), 45000.5);
    EXPECT_EQ(info->DateEnter(), 45010.25);
    EXPECT_EQ(info->Version(), "3");
    EXPECT_EQ(info->FileName(), files.CaseFile);

    TStringList meta;
    run->Stream.LoadMetaData(meta, files.CaseFile, false);
    // An empty value keeps its line, as "source=" shows.
    EXPECT_EQ(meta.Text(), "technicalversion=1.9\r\nversion=3\r\nlocked=true\r\ndatecreate=45000.5\r\n"
                           "dateenter=45010.25\r\nname=Terras Dam 1\r\nsource=\r\nusername=p.pieters\r\n"
                           "index=case1\r\n");

    // A header without identifier gets a new one.
    TEngineWriter w;
    w.WriteSectionStart();
    w.WriteString(QStringLiteral("1"));
    w.WriteBoolean(false);
    w.WriteDate(1);
    w.WriteDate(2);
    w.WriteInteger(0);
    w.WriteString(QStringLiteral("n"));
    w.WriteString(QString());
    w.WriteString(QStringLiteral("u"));
    w.WriteInteger(0);
    w.WriteExtension();
    w.WriteListEnd();
    WriteFile(files.Dir.path() + "/bare.cas", CompressEngineStream(w.Buffer()));
    const QString id = run->Stream.LoadMetaCasus(files.Dir.path() + "/bare.cas")->ID();
    // The new identifier is a GUID in capitals without braces.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(id)
                    .hasMatch())
        << id.toStdString();
}

TEST(CaseFile, AMissingNamedCaseFileStartsFromTheModel)
{
    TCaseFiles files;
    const QString absent = files.Dir.path() + "/absent.cas";
    {
        const auto run = files.Open(false);
        run->Case.SetName(QStringLiteral("saved"));
        ASSERT_TRUE(run->SaveCase(files.CaseFile));
    }
    // Shows that the saved case is really used when it exists, which gives the name "cases" in the
    // next checks its meaning.
    EXPECT_EQ(files.Open()->Case.Name(), "saved");
    TModelFileRun missing(files.Dir.path(), QStringLiteral("cases"), absent);
    EXPECT_EQ(missing.Case.Name(), "cases");
    EXPECT_EQ(missing.State(), files.Open(false)->State());
    // The cached name wins when it is set, also when only the other file exists.
    TStateIOStream s;
    s.SetDirectory(files.Dir.path());
    s.SetModuleName(QStringLiteral("cases"));
    // The cached name points to a missing file and the other to a case named "saved". Getting
    // "cases" proves that loading does not fall back to the second name.
    s.SetCachedCasusFileName(absent);
    s.SetCasusFileName(files.CaseFile);
    TmodGroups groups;
    TDataCase c;
    s.LoadModel(nullptr, nullptr, &groups, &c);
    EXPECT_EQ(c.Name(), "cases");
    EXPECT_TRUE(s.HasMark());

    TDataCase other;
    // Asking for a case file directly is stricter than loading a model with one: here a missing
    // file is an error, with a different number for the case and for its summary.
    EXPECT_EQ(ErrorText([&] { s.LoadCase(&other, nullptr, absent); }),
              "Error 1028; Kan het casusbestand '" + absent + "' niet vinden");
    EXPECT_EQ(ErrorText([&] { s.LoadMetaCasus(absent); }),
              "Error 1033; Kan het bestand '" + absent + "' niet vinden");
}

TEST(CaseFile, DamagedFilesAreRefusedAndLeftAsTheyAre)
{
    TCaseFiles files;
    {
        const auto run = files.Open(false);
        ASSERT_TRUE(run->SaveCase(files.CaseFile));
    }
    const QByteArray good = ReadAll(files.CaseFile);
    const QByteArray sections = DecompressEngineStream(good);
    QByteArray wrongSignature = sections;
    wrongSignature[3] = '1';
    QByteArray newer = sections;
    // Overwrites the version text "1.9" with one of the same length, so the rest of the layout
    // stays valid and only the version check can refuse it.
    newer.replace(7, 3, "2.0");
    // The index names the documents folder that Stop empties.
    QByteArray escaping = sections;
    // If the index were not found, the replacement below would change nothing and the case would
    // test an undamaged file. Both texts are five characters long, so no other field shifts.
    ASSERT_TRUE(escaping.contains("case1"));
    escaping.replace("case1", "../..");
    const QString name = files.Dir.path() + "/bad.cas";
    const struct {
        const char* What;
        QByteArray Content;
        QString LoadError;
    } cases[] = {
        {"truncated file", good.left(good.size() / 2), "Decompression error: the stream ends early"},
        {"garbage", QByteArray("\x12\x34 this is no zlib stream at all"),
         "Decompression error: incorrect header check"},
        {"truncated sections", CompressEngineStream(sections.left(sections.size() - 40)),
         "Stream read error"},
        {"wrong signature", CompressEngineStream(wrongSignature), "Invalid stream format"},
        {"newer version", CompressEngineStream(newer),
         EngineErrorMessage(TEngineError::e1029CaseVersion, name, QStringLiteral("2.0"),
                            QStringLiteral("1.9"))},
        {"index outside its folder", CompressEngineStream(escaping), "Ongeldige casusindex '../..'"},
    };
    for (const auto& c : cases) {
        WriteFile(name, c.Content);
        // A new model and target for each kind of damage, so nothing half loaded by one case
        // reaches the next.
        TModelFileRun model(files.Dir.path(), QStringLiteral("cases"), QString());
        TDataCase target;
        EXPECT_EQ(ErrorText([&] { model.Stream.LoadCase(&target, &model.Groups, name); }), c.LoadError)
            << c.What;
        // Cutting 40 bytes off the end leaves the header at the front intact, so the summary may
        // still be readable there.
        if (QByteArray(c.What) != "truncated sections") {
            EXPECT_NE(ErrorText([&] { model.Stream.LoadMetaCasus(name); }), "<no error>") << c.What;
        }
        EXPECT_EQ(ReadAll(name), c.Content) << c.What;
        EXPECT_EQ(ReadAll(files.CaseFile), good) << c.What;
    }
    WriteFile(name, CompressEngineStream(newer));
    TStateIOStream s;
    EXPECT_EQ(ErrorText([&] { s.LoadMetaCasus(name); }),
              "Error 1034;  Bij het lezen van metastroom van " + name +
                  ": Deze heeft als technische versie 2.0, terwijl het versie 1.9 zou moeten zijn");
    // ErrorText keeps only the message, so the exception type needs its own try block.
    try {
        s.LoadMetaCasus(name);
    } catch (const EConvertError&) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << "not a conversion error";
    }
}

TEST(CaseFile, AFailedSaveKeepsThePreviousCase)
{
    TCaseFiles files;
    const auto run = files.Open(false);
    run->Case.SetName(QStringLiteral("old"));
    ASSERT_TRUE(run->SaveCase(files.CaseFile));
    run->Case.SetName(QStringLiteral("new"));

    TLogCapture capture({ltError, ltImportant});
    // A folder where the temporary file should go.
    const QString temp = files.Dir.path() + "/cases.case1.tmp";
    // A folder with the temporary file's name makes opening that file for writing fail, before the
    // existing case file is touched.
    ASSERT_TRUE(QDir().mkdir(temp));
    EXPECT_FALSE(run->SaveCase(files.CaseFile));
    EXPECT_EQ(run->Stream.LoadMetaCasus(files.CaseFile)->Name(), "old");
    // Cleared away so that the next two saves fail for their own reasons: a path below a regular
    // file, and an empty name.
    ASSERT_TRUE(QDir().rmdir(temp));
    // A folder under a regular file.
    EXPECT_FALSE(run->SaveCase(files.CaseFile + "/inside.cas"));
    EXPECT_FALSE(run->SaveCase(QString()));
    const QStringList lines = capture.Lines();
    // One line for each failed save, in the order of the calls.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("save case failed: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("save case failed: ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "save case failed: no case file name");
    EXPECT_EQ(run->Stream.LoadMetaCasus(files.CaseFile)->Name(), "old");
}

TEST(CaseFile, ACaseFileThatCannotBeReplacedKeepsTheNewStateInTheTemporaryFile)
{
    TCaseFiles files;
    const auto run = files.Open(false);
    run->Case.SetName(QStringLiteral("new"));
    // A folder with content stands where the case file should go: it cannot be replaced.
    const QString target = files.Dir.path() + "/blocked.cas";
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    TLogCapture capture({ltError, ltImportant});
    EXPECT_FALSE(run->SaveCase(target));
    const QStringList lines = capture.Lines();
    // The first line is left unchecked; a save also logs its compressed size as ltImportant, as
    // the summary test shows.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], "locked: file " + target);
    EXPECT_TRUE(lines[2].startsWith("copy temp to real case failed: ")) << lines[2].toStdString();
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
    // Unlike after a successful save, the temporary file stays and can be read as a complete case,
    // so the new state is not lost.
    EXPECT_EQ(run->Stream.LoadMetaCasus(files.Dir.path() + "/blocked.tmp")->Name(), "new");
}
