// The data case: iterations made on lookup, the index by source position, the path list
// and its undo rules, the jump list and the ways back, folders and case deletion.
#include "tests/QorEngine/CaseFixture.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(DataCaseGraphs, AnIterationIsMadeOnLookup)
{
    TCaseFixture f;
    f.V->SetValue(QStringLiteral("changed in iteration 0"));
    f.Sub->SetCalledFrom(QStringLiteral("main[0].start."));
    EXPECT_FALSE(f.Case.HasGraphByName(QStringLiteral("sub"), 3));
    const int before = f.Case.GraphCount();

    TGraph* third = f.Case.GetGraphByName(QStringLiteral("sub"), 3);
    ASSERT_TRUE(third);
    EXPECT_EQ(f.Case.GraphCount(), before + 1);
    EXPECT_EQ(third->Iteration(), 3);
    EXPECT_EQ(third->Index(), 2);
    EXPECT_EQ(third->Status(), gsNotInPath);
    EXPECT_EQ(third->CalledFrom(), "main[0].start.");
    EXPECT_TRUE(third->Loaded());
    EXPECT_EQ(third->CurrentNodeIndex(), f.Sub->StartNodeIndex());
    TNode* n = third->GetNode(0);
    EXPECT_EQ(n->Iteration(), 3);
    EXPECT_EQ(n->Status(), nsNotInPath);
    EXPECT_EQ(n->CurrentStatementIndex(), n->StartStatementIndex());
    TData* v = n->GetDataByName(QStringLiteral("v"));
    EXPECT_EQ(v->Value(), "orig"); // the model's value, not iteration 0's current one
    EXPECT_EQ(v->OriginalValue(), "orig");
    EXPECT_EQ(v->Status(), dsNotInPath);
    EXPECT_EQ(v->Iteration(), 3);
    EXPECT_EQ(f.Case.GetData(42, 3, true), v);   // in the data index
    EXPECT_EQ(f.Case.GetNodeAll(41), f.SubNode); // new nodes are not indexed

    EXPECT_EQ(f.Case.GetGraphByName(QStringLiteral("sub"), 3), third);
    EXPECT_EQ(f.Case.GetGraphByIndex(2, 3), third);
    EXPECT_EQ(f.Case.GetGraphBySourceIndex(40, 3), third);
    EXPECT_TRUE(f.Case.HasGraphByName(QStringLiteral("sub"), 3));
    EXPECT_FALSE(f.Case.HasValidGraphByName(QStringLiteral("sub"), 3));
    EXPECT_EQ(f.Case.GetGraphBySourceIndex(40, 4)->Iteration(), 4);
    EXPECT_EQ(f.Case.GetGraphByName(QStringLiteral("nosuch"), 2), nullptr);
    EXPECT_EQ(f.Case.GetGraphByName(QStringLiteral("Sub"), 0), nullptr); // names are case-sensitive
    EXPECT_EQ(f.Case.GraphCount(), before + 2);

    EXPECT_EQ(ErrorText([&] { f.Case.CopyGraphIteration(nullptr, 1); }), "Original graph is not assigned");
    EXPECT_EQ(ErrorText([&] { f.Case.CopyGraphIteration(f.Sub, 0); }), "Copy iteration<=0, useless?");
}

TEST(DataCaseGraphs, CurrentGraphCleanListAndDelete)
{
    TCaseFixture f;
    EXPECT_EQ(f.Case.CurrentRunningLoc(), "graph main, node start");
    f.Case.SetCurrentGraphIndex(2);
    EXPECT_EQ(f.Case.CurrentGraph(), f.Sub);
    f.Sub->SetCurrentNodeIndex(-5);
    EXPECT_EQ(f.Case.CurrentRunningLoc(), "graph sub");
    f.Case.SetCurrentGraph(nullptr);
    f.Case.SetCurrentGraphIndex(-1);
    EXPECT_EQ(f.Case.CurrentRunningLoc(), "unkown");

    // Position 0 and the in-path graphs stay in front, the given graph first after them.
    TGraph* sub2 = f.Case.GetGraphByName(QStringLiteral("sub"), 2);
    f.Row->SetStatus(gsInPath);
    f.Case.CleanGraphList(sub2);
    std::vector<TGraph*> order;
    for (int i = 0; i < f.Case.GraphCount(); ++i)
        order.push_back(f.Case.GetGraph(i));
    EXPECT_EQ(order, (std::vector<TGraph*>{f.Main, f.Row, sub2, f.Sub}));

    // Deleting a graph takes its nodes and data out of the indexes.
    f.Case.DeleteGraphByIndex(1);
    EXPECT_EQ(f.Case.GetNodeAll(31), nullptr);
    EXPECT_EQ(f.Case.GetData(32, 0, true), nullptr);
    f.Case.DeleteGraph(99);
    EXPECT_EQ(f.Case.GraphCount(), 3);
}

TEST(DataCaseIndex, NodesDataAndTheirErrors)
{
    TCaseFixture f;
    EXPECT_EQ(ErrorText([&] { f.Case.GetNode(999); }),
              "Error 1042; Kan geen geldige node met sourceindex 999 niet vinden");
    EXPECT_EQ(f.Case.GetNode(10), nullptr); // not in the path yet
    f.Start->SetStatus(nsInPath);
    EXPECT_EQ(f.Case.GetNode(10), f.Start);
    EXPECT_EQ(f.Case.GetNodeAll(20), f.Second);

    EXPECT_EQ(ErrorText([&] { f.Start->DataItem(4); }),
              "Error 1020; De gevraagde index 4 van de lijst datalijst valt buiten de grenzen");
    EXPECT_EQ(f.Start->GetData(4), nullptr);
    EXPECT_EQ(f.Start->DataItem(0), f.A);

    TNode loose;
    EXPECT_EQ(ErrorText([&] { loose.AddData(); }), "wil nog niet data hebben, eigen case is nog nil");
    TGraph looseGraph;
    EXPECT_EQ(ErrorText([&] { looseGraph.AddNode(); }), "wil nog geen data hebben, eigen case is nog niet");

    // Force, and iteration -1 meaning the current graph's iteration for its own data.
    f.A->SetStatus(dsTouched);
    EXPECT_EQ(f.Case.GetData(11, 0, false), nullptr);
    EXPECT_EQ(f.Case.GetData(11, 0, true), f.A);
    EXPECT_EQ(f.Case.GetData(12, -1, false), f.B);
    TGraph* main2 = f.Case.GetGraphByName(QStringLiteral("main"), 2);
    f.Case.SetCurrentGraph(main2);
    TData* b2 = f.Case.GetData(12, -1, true);
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->Iteration(), 2);
    EXPECT_EQ(f.Case.GetData(42, -1, true), f.V); // another graph: iteration 0
    EXPECT_EQ(f.Case.GetData(12, 7, true), nullptr);
    EXPECT_EQ(f.Case.GetData(555, 0, true), nullptr);

    // Deleting one iteration's item leaves the other iterations in the index.
    main2->GetNode(0)->DeleteData(1);
    EXPECT_EQ(f.Case.GetData(12, 0, true), f.B);
    EXPECT_EQ(f.Case.GetData(12, 2, true), nullptr);
    f.Start->DeleteDataByIndex(12);
    EXPECT_EQ(f.Case.GetData(12, 0, true), nullptr);
    EXPECT_EQ(f.Start->GetDataByName(QStringLiteral("b")), nullptr);

    f.Start->SetIndex(77);
    f.Case.RefreshCachinglist();
    EXPECT_EQ(f.Case.GetNodeAll(77), f.Start);
}

TEST(DataCaseData, ValueCachesItsDataset)
{
    TCaseFixture f;
    f.Ds->SetValue(VarModelToString(GraphToVarModel(&f.Case, QStringLiteral("row")).get()));
    TVarModel* m = f.Ds->VarModel();
    ASSERT_TRUE(m);
    EXPECT_EQ(f.Ds->VarModel(), m);
    m->SetData(QStringLiteral("changed"));
    EXPECT_EQ(f.Ds->Value().contains("changed"), false); // the cache is not the value
    f.Ds->SetValue(f.Ds->Value());                       // the same text keeps the cache
    EXPECT_EQ(f.Ds->CachedVarModel(), m);
    f.Ds->SetVarModel(VarModelToString(m), m);
    EXPECT_TRUE(f.Ds->Value().contains("changed"));
    EXPECT_EQ(f.Ds->CachedVarModel(), m);
    f.Ds->SetValue(QStringLiteral("no dataset"));
    EXPECT_EQ(f.Ds->CachedVarModel(), nullptr);
    EXPECT_EQ(f.Ds->VarModel(), nullptr);

    TData d;
    EXPECT_EQ(d.DescriptionIndex(), -1);
    TDataDescription* own = d.NewDataDescription();
    EXPECT_EQ(d.NewDataDescription(), own);
    TDataDescription shared;
    shared.SetIndex(6);
    d.SetDescription(&shared);
    EXPECT_EQ(d.DescriptionIndex(), 6);
}

// --- the path list -------------------------------------------------------------

TEST(DataCasePath, TheSameStepAtTheSameStatementIsRecordedOnce)
{
    TCaseFixture f;
    f.Case.AddToPathList(f.A, QStringLiteral("0"), dsTouched, dsInferred);
    f.Case.AddToPathList(f.A, QStringLiteral("0"), dsTouched, dsInferred);
    EXPECT_EQ(f.Case.Pathlist().size(), 1u);
    EXPECT_EQ(f.Case.Pathlist()[0]->StatementIndex, 15);
    f.Case.AddToPathList(f.A, QStringLiteral("1"), dsTouched, dsInferred); // another old value
    EXPECT_EQ(f.Case.Pathlist().size(), 2u);
    f.Start->SetCurrentStatementIndex(16);
    f.Case.AddToPathList(f.A, QStringLiteral("1"), dsTouched, dsInferred); // another statement
    EXPECT_EQ(f.Case.Pathlist().size(), 3u);

    f.Case.AddToPathList(f.Start);
    f.Case.AddToPathList(f.Start);
    EXPECT_EQ(f.Case.Pathlist().size(), 4u);
    f.Case.AddToPathList(f.Start, QStringLiteral("letter"), QStringLiteral("text"));
    f.Case.AddToPathList(f.Start, QStringLiteral("letter"), QStringLiteral("text")); // text outputs repeat
    EXPECT_EQ(f.Case.Pathlist().size(), 6u);
    EXPECT_TRUE(f.Case.Pathlist().back()->HasTextOutput);

    TStringList lines;
    f.Case.GetPathList(lines);
    ASSERT_EQ(lines.Count(), 6);
    EXPECT_EQ(lines[0],
              "0 node main.start[0],  data a, value: 0, currentstatement: 16 naar 15, oldstatus dsTouched, "
              "new status dsInferred");
    EXPECT_EQ(lines[3], "3 node start[0],  currentstatement: 16 ");
    EXPECT_EQ(lines[5], "5 textoutput letter with text ");
}

TEST(DataCasePath, UndoRestoresRuleValuesButKeepsScreenAnswers)
{
    TCaseFixture f;
    // A rule gave a its value 1 (it was 0 and touched).
    f.Case.AddToPathList(f.A, QStringLiteral("0"), dsTouched, dsInferred);
    // The user answered b on screen.
    f.B->SetValue(QStringLiteral("typed"));
    f.B->SetStatus(dsInterfacedPass);
    f.Case.AddToPathList(f.B, QStringLiteral("before"), dsInterfacedWait, dsInterfacedPass);
    // A start value given to i, which was not in the path.
    f.I->SetStatus(dsInitialized);
    f.Case.AddToPathList(f.I, QStringLiteral(""), dsNotInPath, dsInitialized);
    // c is in the second node; reached from not-in-path.
    f.Second->SetCurrentStatementIndex(27);
    f.Case.AddToPathList(f.C, QStringLiteral(""), dsNotInPath, dsInferred);
    f.Second->SetCurrentStatementIndex(29);

    f.Case.UndoLastPathItem();           // c
    EXPECT_EQ(f.C->Status(), dsTouched); // not-in-path comes back as touched
    EXPECT_EQ(f.C->Value(), "");
    EXPECT_EQ(f.Main->CurrentNode(), f.Second);
    EXPECT_EQ(f.Second->CurrentStatementIndex(), 27);
    EXPECT_EQ(f.Second->CurrentData(), f.C);
    EXPECT_EQ(f.Second->Status(), nsTouched);
    EXPECT_EQ(f.Main->Status(), gsTouched);

    f.Case.UndoLastPathItem(); // i keeps its start value
    EXPECT_EQ(f.I->Status(), dsInitialized);
    EXPECT_EQ(f.I->Value(), "2");

    f.Case.UndoLastPathItem(); // b keeps the answer, gets its old status
    EXPECT_EQ(f.B->Value(), "typed");
    EXPECT_EQ(f.B->Status(), dsInterfacedWait);

    f.Case.UndoLastPathItem(); // a gets value and status back
    EXPECT_EQ(f.A->Value(), "0");
    EXPECT_EQ(f.A->Status(), dsTouched);
    EXPECT_TRUE(f.Case.Pathlist().empty());
    f.Case.UndoLastPathItem(); // nothing left: nothing happens
}

TEST(DataCasePath, ResetNodeStepEmptiesTheNodeAndCutFixReset)
{
    TCaseFixture f;
    f.I->SetStatus(dsInitialized);
    f.B->SetStatus(dsNotInPath);
    f.Case.AddToPathList(nullptr, nullptr, f.Start, QStringLiteral("resetnode"), dsTouched, dsTouched, false,
                         QString());
    f.Case.AddToPathList(f.Second);
    f.Case.CutPathList(0);
    EXPECT_EQ(f.A->Value(), "");
    EXPECT_EQ(f.A->Status(), dsTouched);
    EXPECT_EQ(f.B->Status(), dsNotInPath);
    EXPECT_EQ(f.I->Status(), dsInitialized);
    EXPECT_EQ(f.I->Value(), "");
    EXPECT_EQ(f.Start->Status(), nsTouched);

    // After loading: the last node's run is taken off and the node starts that run again.
    f.Case.AddToPathList(f.Second);
    f.Start->SetCurrentStatementIndex(40);
    f.Case.AddToPathList(f.Start);
    f.Start->SetCurrentStatementIndex(41);
    f.Case.AddToPathList(f.Start);
    f.Start->SetCurrentStatementIndex(50);
    f.Case.FixPathlist();
    EXPECT_EQ(f.Case.Pathlist().size(), 1u);
    EXPECT_EQ(f.Start->CurrentStatementIndex(), 40);

    f.A->SetValue(QStringLiteral("kept"));
    f.A->SetEditedValue(QStringLiteral("typing"));
    f.Case.ResetPath();
    EXPECT_TRUE(f.Case.Pathlist().empty());
    EXPECT_EQ(f.A->Status(), dsNotInPath);
    EXPECT_EQ(f.A->OriginalValue(), "kept");
    EXPECT_EQ(f.A->EditedValue(), "");
    EXPECT_EQ(f.Start->CurrentStatementIndex(), f.Start->StartStatementIndex());
    EXPECT_EQ(f.Main->CurrentNode(), f.Start);
    EXPECT_EQ(f.Start->CurrentData(), f.A);
}

// --- question screens and the jump list ------------------------------------------

namespace {

// Three screens shown one after the other: each a marker for one data item.
struct TScreens : TCaseFixture {
    TGroup G1, G2, G3;
    TScreens()
    {
        G1.SetName(QStringLiteral("g1"));
        G1.SetDescription(QStringLiteral("Screen ^b"));
        G1.SetMenuIndent(1);
        G2.SetName(QStringLiteral("g2"));
        G2.SetDescription(QStringLiteral("Second"));
        G3.SetName(QStringLiteral("g3"));
        G3.SetDescription(QStringLiteral("Third"));
        G3.SetMenuIndent(-1);
    }
    void Show(TGroup& g, TData* d, const QString& answer)
    {
        f_step(d, QStringLiteral("rule"));
        Case.AddMarkerToPadList(d->Node(), d, &g);
        const QString old = d->Value();
        d->SetValue(answer);
        d->SetStatus(dsInterfacedPass);
        Case.AddToPathList(&g, d, old, dsInterfacedWait, dsInterfacedPass);
        d->Node()->SetCurrentStatementIndex(d->Node()->CurrentStatementIndex() + 1);
    }
    // A rule step before the screen.
    void f_step(TData* d, const QString& value)
    {
        Case.AddToPathList(d, d->Value(), d->Status(), dsInferred);
        d->SetValue(value);
        d->SetStatus(dsInferred);
        d->Node()->SetCurrentStatementIndex(d->Node()->CurrentStatementIndex() + 1);
    }
    QStringList Texts() const { return Case.JumpList().ToQStringList(); }
};

} // namespace

TEST(JumpList, MarkersMakeEntriesWithTranslatedTexts)
{
    TScreens s;
    s.Show(s.G1, s.A, QStringLiteral("a1"));
    s.Show(s.G2, s.B, QStringLiteral("b1"));
    EXPECT_EQ(s.Texts(), (QStringList{"   Screen two", "Second"}));
    // The same screen and iteration again makes no new entry.
    s.Case.AddMarkerToPadList(s.Start, s.B, &s.G2);
    EXPECT_EQ(s.Case.JumpList().Count(), 2);
    // A given jump-list text wins over the group's description.
    s.Case.AddToPathList(&s.G3, s.C, s.Second, QString(), dsTouched, dsInterfacedWait, true,
                         QStringLiteral("Own text"));
    EXPECT_EQ(s.Texts().last(), "Own text");
    EXPECT_TRUE(s.Case.HasPrevious());
    EXPECT_EQ(s.Case.CurrentJumpListIndex(), 2);
    EXPECT_EQ(s.Case.Pathlist().back()->JumpListText, "Own text");

    EXPECT_EQ(ErrorText([&] {
                  s.Case.AddToPathList(&s.G1, nullptr, s.Start, QString(), dsTouched, dsInterfacedWait, true,
                                       QString());
              }),
              "woops in strategie!");
}

TEST(JumpList, PreviousWithNoneOneAndManyEntries)
{
    {
        TScreens s; // none: the whole case is reset
        s.f_step(s.A, QStringLiteral("x"));
        EXPECT_FALSE(s.Case.Previous());
        EXPECT_TRUE(s.Case.Pathlist().empty());
        EXPECT_EQ(s.A->Status(), dsNotInPath);
    }
    {
        TScreens s; // one: back to the first screen's marker
        s.Show(s.G1, s.A, QStringLiteral("a1"));
        EXPECT_FALSE(s.Case.Previous());
        EXPECT_EQ(s.Case.Pathlist().size(), 1u); // the rule step before the screen
        EXPECT_EQ(s.A->Value(), "a1");           // an answer keeps its value
        EXPECT_EQ(s.A->Status(), dsInferred);
        EXPECT_EQ(s.Case.JumpList().Count(), 0);
    }
    TScreens s; // many: one screen back per call
    s.Show(s.G1, s.A, QStringLiteral("a1"));
    s.Show(s.G2, s.B, QStringLiteral("b1"));
    s.Show(s.G3, s.C, QStringLiteral("c1"));
    const std::size_t beforeSecond = 4; // two steps per screen before the marker, then the answer
    EXPECT_TRUE(s.Case.Previous());
    EXPECT_EQ(s.Texts(), (QStringList{"   Screen two"}));
    EXPECT_EQ(s.Case.Pathlist().size(), beforeSecond);
    EXPECT_EQ(s.B->Value(), "b1");
    EXPECT_EQ(s.C->Value(), "see");                    // the rule step of the third screen is undone
    EXPECT_EQ(s.Case.JumpListPersistent().Count(), 3); // the screens ahead stay known
    EXPECT_FALSE(s.Case.IsPassedItem(static_cast<TJumpListItem*>(s.Case.JumpListPersistent().Objects(2))));
    // The engine shows the second screen again: its entry comes back, the forward part stays.
    s.Case.AddMarkerToPadList(s.Start, s.B, &s.G2);
    EXPECT_EQ(s.Case.JumpList().Count(), 2);
    EXPECT_EQ(s.Case.JumpListPersistent().Count(), 3);
    // Another screen instead of the third: the forward part is dropped.
    s.Case.AddMarkerToPadList(s.Second, s.C, &s.G1);
    EXPECT_EQ(s.Case.JumpListPersistent().Count(), 3);
    EXPECT_EQ(static_cast<TJumpListItem*>(s.Case.JumpListPersistent().Objects(2))->Group, &s.G1);
}

TEST(JumpList, JumpBackToAnEntryAndItsErrors)
{
    TScreens s;
    s.Show(s.G1, s.A, QStringLiteral("a1"));
    s.Show(s.G2, s.B, QStringLiteral("b1"));
    s.Show(s.G3, s.C, QStringLiteral("c1"));
    auto* first = static_cast<TJumpListItem*>(s.Case.JumpList().Objects(0));
    EXPECT_TRUE(s.Case.IsPassedItem(first));
    EXPECT_TRUE(s.Case.JumpBack(first));
    EXPECT_EQ(s.Case.JumpList().Count(), 0);
    EXPECT_EQ(s.Case.Pathlist().size(), 1u);
    EXPECT_EQ(s.Case.JumpListPersistent().ToQStringList(), (QStringList{"   Screen two", "Second", "Third"}));

    // An entry that is not passed: the jump list is emptied, the path stays.
    TScreens t;
    t.Show(t.G1, t.A, QStringLiteral("a1"));
    t.Show(t.G2, t.B, QStringLiteral("b1"));
    const std::size_t steps = t.Case.Pathlist().size();
    EXPECT_FALSE(t.Case.JumpBack(&t.G3, 0));
    EXPECT_EQ(t.Case.JumpList().Count(), 0);
    EXPECT_EQ(t.Case.Pathlist().size(), steps);

    // Without an entry: back to the screen of the current node.
    TScreens u;
    u.Show(u.G1, u.A, QStringLiteral("a1"));
    u.Main->SetCurrentNode(u.Second);
    u.Show(u.G2, u.C, QStringLiteral("c1"));
    u.Main->SetCurrentNode(u.Second);
    EXPECT_TRUE(u.Case.JumpBack(nullptr));
    EXPECT_EQ(u.Texts(), (QStringList{"   Screen two"}));

    TScreens empty;
    EXPECT_EQ(ErrorText([&] { empty.Case.JumpBack(nullptr); }),
              "Error 1017; interne fout; padlijst is leeg.");
    TJumpListItem entry;
    EXPECT_EQ(ErrorText([&] { empty.Case.UndoToJumpListItem(&entry); }),
              "Error 1019; interne fout; padlijst is leeg.");
    empty.Case.AddToPathList(empty.C, QString(), dsTouched, dsInferred); // a step of another node
    EXPECT_EQ(
        ErrorText([&] { empty.Case.JumpBack(nullptr); }),
        "Error 1018; interne fout; Jumpback vindt de eerste groep niet (waarschijnlijk logische padfout).");
    empty.Case.AddToPathList(empty.A, QString(), dsTouched, dsInferred); // the node, but no screen
    EXPECT_EQ(
        ErrorText([&] { empty.Case.JumpBack(nullptr); }),
        "Error 1018; interne fout; Jumpback vindt de eerste groep niet (waarschijnlijk logische padfout).");
}

TEST(JumpList, ScreensOfCallingGraphsAreRecorded)
{
    TScreens s;
    TGraph* sub = s.Sub;
    sub->SetCurrentNode(s.SubNode);
    sub->SetPrevious(s.Main);
    s.Case.SetCurrentGraph(sub);
    s.Case.AddMarkerToPadList(s.SubNode, s.V, &s.G1);
    // The marker, then the caller's node and each of its data items.
    ASSERT_EQ(s.Case.Pathlist().size(), 1u + 1u + 4u);
    EXPECT_TRUE(s.Case.Pathlist()[0]->Mark);
    EXPECT_EQ(s.Case.Pathlist()[1]->Node, s.Start);
    EXPECT_EQ(s.Case.Pathlist()[2]->Data, s.A);
    EXPECT_EQ(s.Case.Pathlist()[2]->OldStatus, s.Case.Pathlist()[2]->NewStatus);

    // A chain of callers that loops back is walked once.
    s.Main->SetPrevious(sub);
    s.Case.ClearPathList();
    s.Case.AddMarkerToPadList(s.SubNode, nullptr, &s.G1);
    EXPECT_EQ(s.Case.Pathlist().size(), 1u + 1u + 4u);
}

// --- identity, folders and deletion -----------------------------------------------

TEST(DataCaseIdentity, SettingsFoldersAndDeletion)
{
    TDataCase c;
    EXPECT_EQ(c.Language(), 1043);
    EXPECT_EQ(c.FormatSettings().ShortDateFormat, "d-m-yyyy");
    EXPECT_EQ(c.FormatSettings().DecimalSeparator, u'.');
    EXPECT_EQ(c.FormatSettings().TimeAMString, "");
    EXPECT_FALSE(c.Changed());
    c.SetName(QStringLiteral("x"));
    EXPECT_TRUE(c.Changed());
    c.SetChanged(false);
    c.SetLocked(false);
    EXPECT_FALSE(c.Changed());

    c.SetDirectory(QStringLiteral("/models"));
    c.SetIndex(QStringLiteral("17"));
    c.SetPersistentDocGUID(QString());
    EXPECT_EQ(c.DocumentFolder(), "/models/documents/17/");
    const QString guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    c.SetDocumentFolder(guid, QStringLiteral("/keep"));
    EXPECT_EQ(c.DocumentFolder(), "/keep/" + guid + "/");
    c.SetPersistentDocGUID(guid);
    EXPECT_EQ(c.DocumentFolder(), "/models/documents/" + guid + "/");
    // A value that is no GUID would choose a folder anywhere: refused, nothing changed.
    EXPECT_THROW(c.SetPersistentDocGUID(QStringLiteral("../../etc")), Exception);
    EXPECT_EQ(c.PersistentDocGUID(), guid);
    EXPECT_EQ(c.DocumentFolder(), "/models/documents/" + guid + "/");
}

TEST(DataCaseIdentity, DeleteCaseRemovesTheFileAndItsDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("documents/17/sub"));
    ASSERT_TRUE(QDir(root).mkpath("documents/18"));
    ASSERT_TRUE(testsupport::WriteFileBytes(root + "/model.17.cas", "case"));
    ASSERT_TRUE(testsupport::WriteFileBytes(root + "/documents/17/sub/letter.docx", "doc"));
    DeleteCase(root + "/model.17.cas");
    EXPECT_FALSE(QFile::exists(root + "/model.17.cas"));
    EXPECT_FALSE(QDir(root + "/documents/17").exists());
    EXPECT_TRUE(QDir(root + "/documents/18").exists());

    // A name without an identifier never reaches the documents folder of all cases.
    ASSERT_TRUE(testsupport::WriteFileBytes(root + "/model..cas", "case"));
    DeleteCase(root + "/model..cas");
    EXPECT_FALSE(QFile::exists(root + "/model..cas"));
    EXPECT_TRUE(QDir(root + "/documents/18").exists());
    DeleteCase(root + "/missing.5.cas"); // no file: only the folder, which is absent too
}

TEST(DataCaseIdentity, OnlyASafeIndexNamesTheFolderThatIsEmptied)
{
    for (const char* index : {"17", "case_1-b", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})
        EXPECT_TRUE(IsSafeCaseIndex(index)) << index;
    for (const char* index : {"", "..", ".", "../x", "a/b", "a\\b", "{not-a-guid}", "a b", "x\n"})
        EXPECT_FALSE(IsSafeCaseIndex(index)) << index;
    TDataCase c;
    c.SetIndex(QStringLiteral("17"));
    EXPECT_THROW(c.SetIndex(QStringLiteral("..")), Exception);
    EXPECT_EQ(c.Index(), "17");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/model";
    ASSERT_TRUE(QDir().mkpath(root + "/documents/18"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/elsewhere/keep"));
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", root + "/documents/link"));
    DeleteCaseDocuments(root, QStringLiteral(".."));
    DeleteCaseDocuments(root, QStringLiteral("link"));
    DeleteCaseDocuments(QString(), QStringLiteral("documents"));
    EXPECT_TRUE(QDir(root + "/documents/18").exists());
    EXPECT_TRUE(QDir(dir.path() + "/elsewhere/keep").exists());
    DeleteCaseDocuments(root, QStringLiteral("18"));
    EXPECT_FALSE(QDir(root + "/documents/18").exists());
    EXPECT_TRUE(QDir(root + "/documents").exists());
}
