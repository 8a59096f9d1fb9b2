// The interfaces module over real groups, a hand-made data case and the headless handlers.
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"
#include "tests/QorEngine/ScriptedHandlers.h"

#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uEngineErrors.h"

#include <gtest/gtest.h>

namespace {

// The case of CaseFixture with the scripted handlers registered and the module on it.
// Groups are added with on-screen ("edit", "label", "checkbox") or fixed ("scripted")
// interfaces bound to the case's data items.
struct TModuleFixture : TCaseFixture {
    // Declared before Groups and Module, so it is constructed first and destroyed last: the
    // handlers registered in Groups are built on this screen.
    THeadlessScreen Screen;
    TmodGroups Groups;
    TmodInterfaces Module;
    // Raised before use, so the first interface gets 101. The numbers run on across groups, which
    // keeps the tags on the screen apart.
    int NextInterface = 100;

    TModuleFixture()
    {
        // The module finds both its groups and its handlers through Groups, so the handlers are
        // registered there before a test shows anything.
        RegisterScriptedHandlers(Groups, Screen);
        Module.SetModGroups(&Groups);
        Module.SetIsWin32(true);
    }

    TGroup* Group(int Index, const char* Name, TScreenMode Mode)
    {
        auto g = std::make_unique<TGroup>();
        g->SetIndex(Index);
        g->SetName(QString::fromLatin1(Name));
        g->SetScreenMode(Mode);
        // Taken before the move: Groups holds the group from then on, and tests work with this
        // plain pointer.
        TGroup* raw = g.get();
        Groups.AddGroup(std::move(g));
        return raw;
    }
    static void Bind(TInterface* I, TData* D)
    {
        I->SetData(D);
        // The indexes are kept beside the pointer, so that the item of another iteration can be
        // found by the same numbers.
        I->SetDataIndex(D->Index());
        I->SetNodeIndex(D->Node()->Index());
        I->SetGraphIndex(D->Node()->Graph()->Index());
        // The name turns up in log lines such as (interface 'a').
        I->SetName(D->Name());
    }
    TUIInterface* Ui(TGroup* G, const char* Comp, TData* D, int Top = 10, int Height = 20)
    {
        auto i = std::make_unique<TUIInterface>();
        i->SetIndex(++NextInterface);
        i->SetInterfaceType(itWin32);
        i->SetInterfaceComp(QString::fromLatin1(Comp));
        // An interface that lacks the current environment is passed over, so the tests that need
        // this remove it again.
        i->AddEnvironment(QStringLiteral("default"));
        i->SetTop(Top);
        i->SetHeight(Height);
        if (D)
            Bind(i.get(), D);
        else
            i->SetName(QStringLiteral("label%1").arg(NextInterface));
        return static_cast<TUIInterface*>(G->AddInterface(std::move(i)));
    }
    TFixedInterface* Fixed(TGroup* G, TData* D, TRWType RW)
    {
        auto i = std::make_unique<TFixedInterface>();
        i->SetIndex(++NextInterface);
        i->SetInterfaceType(itFixed);
        i->SetInterfaceComp(QStringLiteral("scripted"));
        i->AddEnvironment(QStringLiteral("default"));
        i->SetRWType(RW);
        Bind(i.get(), D);
        return static_cast<TFixedInterface*>(G->AddInterface(std::move(i)));
    }
    // A typed number, text or masked text.
    static void Describe(TData* D, TDataType Type, int InputLength = 0, const char* Mask = "",
                         const char* MaskError = "")
    {
        TDataDescription* d = D->NewDataDescription();
        d->SetBaseType(Type);
        d->SetInputLength(InputLength);
        d->SetStringMask(QString::fromUtf8(Mask));
        d->SetMaskError(QString::fromUtf8(MaskError));
    }

    // Shown goes in as well as out: the group passed in can be the one used when D is null, and
    // the group that was shown comes back in it.
    TInterfaceRequest Show(TData* D, TGroup*& Shown) { return Module.GetData(&Case, D, Shown); }
    // The groups on the screen, top to bottom, as "name@VerticalDelta".
    QStringList ScreenList()
    {
        QStringList names;
        for (int i = 0; i < Module.ScreenCount(); ++i) {
            TGroup* g = Module.ScreenEntry(i)->Group();
            // A group's delta is the summed height of the groups above it, so "below@51" means
            // that 51 lies over it.
            names << QStringLiteral("%1@%2").arg(g->Name()).arg(g->VerticalDelta());
        }
        return names;
    }
    int Runs(const char* Entry) const
    {
        // The screen logs a line such as "edit:a" per run, so counting equal lines gives the
        // number of runs.
        return static_cast<int>(Screen.Runs.count(QString::fromLatin1(Entry)));
    }
};

template <typename F> QString EngineErrorOf(F&& Call)
{
    try {
        Call();
    } catch (const Exception& e) {
        // Caught through the base class, so that engine errors and plain exceptions are both
        // turned into their text. When nothing is thrown, the fixed text below makes the
        // comparison fail.
        return e.Message();
    }
    return QStringLiteral("no exception");
}

} // namespace

TEST(InterfacesModule, ShowsTheGroupOfADataItemAndWaits)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    f.Ui(g, "label", nullptr, 0, 15);
    f.Ui(g, "edit", f.A, 30, 20);
    TGroup* shown = nullptr;

    EXPECT_EQ(f.Show(f.A, shown), irWait);
    EXPECT_EQ(shown, g);
    EXPECT_EQ(f.ScreenList(), QStringList{"first@0"});
    // The lowest bottom edge counts, not the sum of the interfaces: the label ends at 15 and the
    // edit at 50, so the height is 50 + 21 = 71.
    EXPECT_EQ(f.Module.ScreenEntry(0)->Height(), 30 + 20 + 21);
    EXPECT_TRUE(g->IsCurrentGroup());
    EXPECT_TRUE(f.Module.LastGroupHasInputs());
    ASSERT_NE(f.Screen.ControlByData("a"), nullptr);
    EXPECT_EQ(f.Screen.ControlByData("a")->Text, "1");
    EXPECT_EQ(f.A->EditedValue(), "1") << "the shown value is reconciled first";
    EXPECT_EQ(f.A->CurrentInterfaceIndex(), 2);
    EXPECT_EQ(f.Module.GetGroupByNode(f.Start), g) << "the interpreter's look-up";
    EXPECT_EQ(f.Module.GetGroupByNode(f.Second), nullptr);

    // Without a data item the group of the current node's current data item is shown.
    f.Start->SetCurrentData(f.A);
    TGroup* none = nullptr;
    EXPECT_EQ(f.Show(nullptr, none), irWait);
    EXPECT_EQ(none, g);
}

TEST(InterfacesModule, ScreenModesStackTheGroupsOfTheJumpList)
{
    TModuleFixture f;
    TGroup* first = f.Group(1, "first", smClear);
    f.Ui(first, "edit", f.A, 10, 20); // height 51
    TGroup* below = f.Group(2, "below", smAddBottom);
    f.Ui(below, "edit", f.C, 0, 30); // height 51
    TGroup* above = f.Group(3, "above", smAddTop);
    f.Ui(above, "edit", f.B, 5, 10); // height 36
    TGroup* alone = f.Group(4, "alone", smClear);
    f.Ui(alone, "edit", f.I);

    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    // The test puts the answered item on the jump list by hand. The next Show stacks its group on
    // those the list holds, so without this marker "first" would not be found again.
    f.Case.AddMarkerToPadList(f.Start, f.A, first);

    EXPECT_EQ(f.Show(f.C, shown), irWait);
    EXPECT_EQ(f.ScreenList(), (QStringList{"first@0", "below@51"}));
    EXPECT_EQ(f.Module.ScreenMode(), smAddBottom);
    EXPECT_FALSE(first->IsCurrentGroup());
    EXPECT_TRUE(below->IsCurrentGroup());
    EXPECT_EQ(below->Order(), 1);
    // One run for its own showing and one as the group above "below".
    EXPECT_EQ(f.Runs("edit:a"), 2) << "a group above is drawn again";

    shown = first;
    f.Show(f.B, shown);
    // The new group goes on top with height 5 + 10 + 21 = 36, which pushes "first" down from 0 to
    // 36.
    EXPECT_EQ(f.ScreenList(), (QStringList{"above@0", "first@36"}));

    // A clearing group stands alone, although "first" is still on the jump list.
    f.Show(f.I, shown);
    EXPECT_EQ(f.ScreenList(), QStringList{"alone@0"});

    // Kinds outside ScreenPaintAgain are not drawn again above the current group.
    f.Module.SetScreenPaintAgain({});
    f.Show(f.C, shown);
    EXPECT_EQ(f.ScreenList(), (QStringList{"first@0", "below@51"}));
    // Runs so far: its own showing, then once under "below" and once under "above". The clearing
    // group did not draw it, and neither did the last call, so the count stays at 3.
    EXPECT_EQ(f.Runs("edit:a"), 3);
}

TEST(InterfacesModule, TheSameGroupAgainIsNotAddedTwiceAndIsTouched)
{
    TModuleFixture f;
    TGroup* first = f.Group(1, "first", smClear);
    f.Ui(first, "edit", f.A);
    TGroup* above = f.Group(3, "above", smAddTop);
    f.Ui(above, "edit", f.B);
    f.Ui(above, "edit", f.I);

    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    f.Case.AddMarkerToPadList(f.Start, f.A, first);
    f.Show(f.B, shown);
    // From here on "above" is on the jump list and is also the group being shown, the situation in
    // which it could appear twice.
    f.Case.AddMarkerToPadList(f.Start, f.B, above);
    // A first showing leaves the status alone; only the repeated one below touches the items.
    EXPECT_EQ(f.B->Status(), dsInferred);

    // Shown again (a check message, or a loop back to it): once on the screen, its items
    // of this iteration touched.
    EXPECT_EQ(f.Show(f.B, shown), irWait);
    EXPECT_EQ(shown, above);
    EXPECT_EQ(f.ScreenList(), (QStringList{"above@0", "first@51"}));
    EXPECT_EQ(f.B->Status(), dsTouched);
    EXPECT_EQ(f.I->Status(), dsTouched);
    EXPECT_EQ(f.A->Status(), dsInferred) << "only the shown group's items";
}

TEST(InterfacesModule, AnotherIterationIsShownWithItsOwnItems)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    TUIInterface* edit = f.Ui(g, "edit", f.A);
    // The copy has its own data items with the same node and data indexes, so 10 and 11 lead to
    // the counterpart of a.
    TGraph* second = f.Case.CopyGraphIteration(f.Main, 1);
    TData* a1 = second->GetNodeByIndex(10)->GetDataByIndex(11);
    // Differs from the "1" of the original item, so the text on the control shows which iteration
    // was drawn.
    a1->SetValue(QStringLiteral("one"));
    f.Case.SetCurrentGraph(second);

    TGroup* shown = nullptr;
    EXPECT_EQ(f.Show(a1, shown), irWait);
    // The interface was bound to f.A; showing the group moved it to the item of the current
    // iteration.
    EXPECT_EQ(edit->Data(), a1);
    // The tag is 1 * 100000 plus the interface index. The first interface has index 101, so the
    // control is found under 100101.
    ASSERT_NE(f.Screen.ControlByTag(100000 + edit->Index()), nullptr);
    EXPECT_EQ(f.Screen.ControlByTag(100000 + edit->Index())->Text, "one");
    EXPECT_EQ(g->GetNode(), f.Start) << "the group's node is given back";
}

TEST(InterfacesModule, InterfacesOutsideTheEnvironmentAreNeverRun)
{
    TModuleFixture f;
    TGroup* first = f.Group(1, "first", smClear);
    f.Ui(first, "edit", f.A);
    // "default" is the only environment the helper adds, so the interface is left with none and
    // cannot match.
    f.Ui(first, "edit", f.B)->RemoveEnvironment(QStringLiteral("default"));
    TGroup* below = f.Group(2, "below", smAddBottom);
    f.Ui(below, "edit", f.C);
    f.Ui(below, "edit", f.I)->RemoveEnvironment(QStringLiteral("default"));

    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    EXPECT_EQ(f.Runs("edit:b"), 0);
    EXPECT_EQ(f.B->Status(), dsInterfacedPass);
    ASSERT_FALSE(f.Case.Pathlist().empty());
    // Passing an item in the current group is recorded with its old and new status, here from
    // inferred to interfaced-pass.
    const TPathItem& item = *f.Case.Pathlist().back();
    EXPECT_EQ(item.Data, f.B);
    EXPECT_EQ(item.OldStatus, dsInferred);
    EXPECT_EQ(item.NewStatus, dsInterfacedPass);

    // In a group above the current one the item passes without a path entry.
    f.Case.AddMarkerToPadList(f.Start, f.A, first);
    // Set back, so that the pass in the next showing can be seen as a change.
    f.B->SetStatus(dsInferred);
    const std::size_t pathLength = f.Case.Pathlist().size();
    f.Show(f.C, shown);
    EXPECT_EQ(f.B->Status(), dsInterfacedPass);
    EXPECT_EQ(f.I->Status(), dsInterfacedPass);
    // Both b and i were passed over in this showing, but the path grew by one entry.
    ASSERT_EQ(f.Case.Pathlist().size(), pathLength + 1) << "only i of the current group";
    EXPECT_EQ(f.Case.Pathlist().back()->Data, f.I);

    // Checking skips them too.
    f.Screen.Answers["i"] = "changed";
    EXPECT_EQ(f.Module.DataReady(&f.Case, below, false, false), "");
    EXPECT_EQ(f.I->Value(), "2");

    // If case mattered, nothing would match "DEFAULT" and the second run of edit:c would be
    // missing.
    f.Module.SetCurrentEnvironment(QStringLiteral("DEFAULT"));
    f.Show(f.C, shown);
    EXPECT_EQ(f.Runs("edit:c"), 2) << "environment names ignore case";
}

TEST(InterfacesModule, ReadOnceRunsOnlyTheFirstTime)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    f.Ui(g, "edit", f.A);
    f.Fixed(g, f.I, rwReadOnce);
    // The value the scripted handler reads from the host; it replaces the "2" that i starts with.
    f.Screen.Host["i"] = "9";
    // A read-once interface runs only for an item that is not in the path yet, so the status is
    // set back to that first.
    f.I->SetStatus(dsNotInPath);

    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    EXPECT_EQ(f.Runs("scripted:i"), 1);
    EXPECT_EQ(f.I->Value(), "9");
    EXPECT_EQ(f.I->Status(), dsInterfacedPass);
    f.Show(f.A, shown);
    // Touching the item does not open the way for another read either: the status is still not the
    // one a read-once interface needs.
    f.I->SetStatus(dsTouched);
    f.Show(f.A, shown);
    EXPECT_EQ(f.Runs("scripted:i"), 1);
}

TEST(InterfacesModule, MayRunInterfaceByReadWriteKind)
{
    TModuleFixture f;
    struct TCase {
        TRWType RW;
        TDataStatus Status;
        bool May;
        TDataStatus After;
    };
    // Plain read, write and write-on-stop may run and leave the status alone. Read-once depends on
    // the status: it may run from not-in-path and is refused from inferred, and in both rows the
    // item ends as interfaced-pass. Read-first and write-on-lock are refused without a change.
    const TCase cases[] = {
        {rwWrite, dsInferred, true, dsInferred},           {rwRead, dsTouched, true, dsTouched},
        {rwWriteOnStop, dsInferred, true, dsInferred},     {rwReadOnce, dsNotInPath, true, dsInterfacedPass},
        {rwReadOnce, dsInferred, false, dsInterfacedPass}, {rwReadFirst, dsNotInPath, false, dsNotInPath},
        {rwWriteOnLock, dsNotInPath, false, dsNotInPath},
    };
    TGroup* g = f.Group(1, "first", smClear);
    TFixedInterface* fixed = f.Fixed(g, f.A, rwRead);
    TUIInterface* ui = f.Ui(g, "edit", f.B);
    for (const TCase& c : cases) {
        fixed->SetRWType(c.RW);
        f.A->SetStatus(c.Status);
        EXPECT_EQ(f.Module.MayRunInterface(fixed), c.May) << c.RW;
        EXPECT_EQ(f.A->Status(), c.After) << c.RW;
    }
    // With this switch the kind of interface decides. The fixed one is refused although rwRead was
    // allowed above, and the on-screen one may run although its rwReadFirst was refused for the
    // fixed one.
    f.Module.SetJustUI(true);
    fixed->SetRWType(rwRead);
    ui->SetRWType(rwReadFirst);
    EXPECT_FALSE(f.Module.MayRunInterface(fixed));
    EXPECT_TRUE(f.Module.MayRunInterface(ui));
}

TEST(InterfacesModule, TwoInterfacesOnOneItemRunOneBeforeAndOneAfterTheAnswer)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    // The order of adding matters: the edit comes first and makes the module wait, which leaves
    // the write for after the answer.
    f.Ui(g, "edit", f.A);
    f.Fixed(g, f.A, rwWrite);

    TGroup* shown = nullptr;
    EXPECT_EQ(f.Show(f.A, shown), irWait);
    EXPECT_EQ(f.Runs("edit:a"), 1);
    EXPECT_EQ(f.Runs("scripted:a"), 0);

    f.Screen.Answers["a"] = "5";
    // Has to come before GetDataAfterWait: it moves the answer "5" from the screen into the item.
    // Without it the second interface would send the old value to the host.
    EXPECT_EQ(f.Module.DataReady(&f.Case, g, false, false), "");
    f.Module.GetDataAfterWait(&f.Case, f.A, shown);
    EXPECT_EQ(shown, g);
    EXPECT_EQ(f.Runs("scripted:a"), 1);
    EXPECT_EQ(f.Runs("edit:a"), 1);
    EXPECT_EQ(f.Screen.Host.value("a"), "5") << "the answer went out after it was given";
    EXPECT_EQ(f.A->CurrentInterfaceIndex(), 2);
}

TEST(InterfacesModule, ExecuteAfterWaitRunsOnlyAfterTheAnswerInAScreenGroup)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    f.Ui(g, "edit", f.A);
    // The flag holds this interface back while the group is shown; it runs from GetDataAfterWait,
    // after the input was taken.
    f.Fixed(g, f.I, rwWrite)->SetExecuteAfterWait(true);

    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    EXPECT_EQ(f.Runs("scripted:i"), 0);
    f.Module.DataReady(&f.Case, g, false, false);
    f.Module.GetDataAfterWait(&f.Case, f.A, shown);
    EXPECT_EQ(f.Runs("scripted:i"), 1);
    EXPECT_EQ(f.Screen.Host.value("i"), "2");
}

TEST(InterfacesModule, BadInputIsRefusedWithEveryMessageAndLosesNothing)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    // Three descriptions, so that each answer fails in its own way: "x" is no number, "long" has 4
    // characters where 2 are allowed, and "12a" does not match four digits.
    TModuleFixture::Describe(f.A, dtInteger);
    TModuleFixture::Describe(f.B, dtString, 2);
    TModuleFixture::Describe(f.I, dtString, 0, "^[0-9]{4}$", "^name: ^waarde is geen postcode");
    f.Ui(g, "edit", f.A);
    f.Ui(g, "edit", f.B);
    f.Ui(g, "edit", f.I);
    TGroup* shown = nullptr;
    f.Show(f.A, shown);

    f.Screen.Answers["a"] = "x";
    f.Screen.Answers["b"] = "long";
    f.Screen.Answers["i"] = "12a";
    {
        TLogCapture log({ltImportant});
        // Checking goes on after the first bad input. The messages are joined in the order of the
        // interfaces, each with a line break before it.
        EXPECT_EQ(f.Module.DataReady(&f.Case, g, false, false),
                  "\r\nOngeldig getal: 'x'"
                  "\r\nInvoer is te lang (2 karakters is het maximum, de lengte is 4)"
                  "\r\ni: 12a is geen postcode");
        EXPECT_TRUE(log.Contains("modInterfaces: Error, checkdata says Ongeldig getal: 'x' (interface 'a')"));
    }
    // Refused input leaves values and status as they were before the answer.
    EXPECT_EQ(f.A->Value(), "1");
    EXPECT_EQ(f.B->Value(), "two");
    EXPECT_EQ(f.I->Value(), "2");
    EXPECT_EQ(f.A->Status(), dsInferred);
    EXPECT_EQ(f.Screen.Controls.size(), 3u) << "the screen stays for another try";

    // Going back drops the messages but takes over what is valid.
    f.Screen.Answers["a"] = "7";
    // The third argument means going back. The 7 is valid and is stored, "long" is dropped without
    // a message, and the controls are removed, so the user is not held on this screen.
    EXPECT_EQ(f.Module.DataReady(&f.Case, g, true, false), "");
    EXPECT_EQ(f.A->Value(), "7");
    EXPECT_EQ(f.B->Value(), "two");
    EXPECT_TRUE(f.Screen.Controls.empty());

    // Going back removed the controls, so the group has to be shown again before new answers can
    // be read.
    f.Show(f.A, shown);
    f.Screen.Answers["b"] = "ok";
    f.Screen.Answers["i"] = "1234";
    EXPECT_EQ(f.Module.DataReady(&f.Case, g, false, false), "");
    EXPECT_EQ(f.B->Value(), "ok");
    EXPECT_EQ(f.B->EditedValue(), "ok");
    EXPECT_EQ(f.I->Value(), "1234");
    // Accepted input moves the item to the waiting status, in contrast to the refusal above, where
    // the status did not change.
    EXPECT_EQ(f.B->Status(), dsInterfacedWait);
    EXPECT_TRUE(f.Screen.Controls.empty());
}

TEST(InterfacesModule, StoppingTakesTheDataAndTouchesIt)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    TModuleFixture::Describe(f.A, dtInteger);
    f.Ui(g, "edit", f.A);
    f.Ui(g, "edit", f.B);
    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    f.Screen.Answers["a"] = "x";
    f.Screen.Answers["b"] = "new";

    // The fourth argument means stopping. The message still comes back, unlike when going back,
    // but it does not keep the screen open.
    EXPECT_EQ(f.Module.DataReady(&f.Case, g, false, true), "\r\nOngeldig getal: 'x'");
    EXPECT_EQ(f.A->Value(), "1");
    EXPECT_EQ(f.B->Value(), "new");
    // Items are touched whether their input was valid or not: a kept its old value and is marked
    // just like b.
    EXPECT_EQ(f.A->Status(), dsTouched);
    EXPECT_EQ(f.B->Status(), dsTouched);
    EXPECT_TRUE(f.Screen.Controls.empty());
}

TEST(InterfacesModule, AFailingHandlerStopsTheGroup)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    // Added before the edit, so its failure comes first and the edit is never reached.
    f.Fixed(g, f.I, rwRead);
    f.Ui(g, "edit", f.A);
    f.Screen.Fail.insert("i");

    TGroup* shown = nullptr;
    EXPECT_EQ(f.Show(f.A, shown), irFail);
    EXPECT_EQ(f.Runs("edit:a"), 0) << "nothing after the failure runs";
    // The node of the group is put back on the failing path too.
    EXPECT_EQ(g->GetNode(), f.Start);

    f.Screen.Fail = {QStringLiteral("a")};
    f.Show(f.A, shown);
    f.Fixed(g, f.A, rwWrite);
    // Makes the module continue with the write interface added just above, whose handler fails for
    // a. After the answer such a failure is thrown, where Show returned irFail.
    f.A->SetCurrentInterfaceIndex(2);
    EXPECT_EQ(EngineErrorOf([&] { f.Module.GetDataAfterWait(&f.Case, f.A, shown); }), "cannot continue");
}

TEST(InterfacesModule, ProceedingAndDefaultsRunNothing)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    f.Ui(g, "edit", f.A);
    TGroup* shown = nullptr;

    f.A->SetEditedValue(QStringLiteral("edited"));
    // While proceeding the group is passed at once. The edited text becomes the value, as it would
    // for a real answer, but no handler runs.
    f.Module.SetProceeding(true);
    EXPECT_EQ(f.Show(f.A, shown), irPass);
    EXPECT_EQ(f.A->Status(), dsInterfacedPass);
    EXPECT_EQ(f.A->Value(), "edited");

    f.Module.SetProceeding(false);
    // Returning defaults still reports a wait and gives the item the waiting status, again without
    // running a handler.
    f.Module.SetReturnDefaults(true);
    EXPECT_EQ(f.Show(f.A, shown), irWait);
    EXPECT_EQ(f.A->Status(), dsInterfacedWait);
    // Covers both calls above: neither of them reached the screen.
    EXPECT_TRUE(f.Screen.Runs.isEmpty());
}

TEST(InterfacesModule, MissingGroupsAndHandlers)
{
    TModuleFixture f;
    TGroup* shown = nullptr;
    // No groups at all gives error 2007; once a group exists, an item that none of them shows
    // gives 2002 instead.
    EXPECT_EQ(EngineErrorOf([&] { f.Show(f.A, shown); }), "Error 2007; er zijn geen interfaces gedefinieerd");

    TGroup* g = f.Group(1, "first", smClear);
    f.Ui(g, "edit", f.A);
    EXPECT_EQ(EngineErrorOf([&] { f.Show(f.C, shown); }),
              "Error 2002; graph main, node start; data c (index 21) levert geen interfacegroup op");

    shown = nullptr;
    // Without a data item and without a group the outcome depends on this flag: on a first run the
    // model ended without using an interface (2008), otherwise the look-up failed (2002).
    f.Case.SetFirstRunTime(true);
    EXPECT_EQ(EngineErrorOf([&] { f.Show(nullptr, shown); }),
              "Error 2008; model is gestopt zonder dat er interfaces zijn gebruikt.");
    f.Case.SetFirstRunTime(false);
    EXPECT_EQ(EngineErrorOf([&] { f.Show(nullptr, shown); }),
              "Error 2002; graph main, node start; data unknown (index -1) levert geen interfacegroup op");

    // After an answer the two lacks are told apart: no data item gives 2006, an item without a
    // group gives 2005.
    EXPECT_EQ(EngineErrorOf([&] { f.Module.GetDataAfterWait(&f.Case, nullptr, shown); }),
              "Error 2006; graph main, node start; modInterfaces.GetDataAfterWait; geen datanode gevonden");
    EXPECT_EQ(
        EngineErrorOf([&] { f.Module.GetDataAfterWait(&f.Case, f.C, shown); }),
        "Error 2005; graph main, node start; modInterfaces.GetDataAfterWait; geen interfacegroep gevonden");

    // A handler nobody registered: passed while showing, fatal after the answer and at stop.
    TUIInterface* odd = f.Ui(g, "slider", f.B);
    // With both settings the same interface is met on three paths: while showing, after the answer
    // and at stop.
    odd->SetExecuteAfterWait(true);
    odd->SetRWType(rwWriteOnStop);
    {
        TLogCapture log({ltError});
        EXPECT_EQ(f.Show(f.A, shown), irWait);
        EXPECT_EQ(log.Lines(),
                  QStringList{"Error 2003; graph main, node start; Kan type interface niet vinden... "
                              "(win32, slider)"});
    }
    EXPECT_EQ(f.B->Status(), dsInterfacedPass);
    {
        TLogCapture log({ltError});
        // Checking the input only logs the unknown component and returns no message, so the answer
        // is accepted.
        EXPECT_EQ(f.Module.DataReady(&f.Case, g, false, false), "");
        EXPECT_TRUE(log.Contains("Forced exit, cannot find interface for slider"));
    }
    const QString missing =
        "Error 2003; graph main, node start; Kan type interface niet vinden... (win32, slider)";
    EXPECT_EQ(EngineErrorOf([&] { f.Module.GetDataAfterWait(&f.Case, f.A, shown); }), missing);
    // ExecuteWriteOnStop goes through the groups on the jump list, so the group needs a marker to
    // be reached.
    f.Case.AddMarkerToPadList(f.Start, f.A, g);
    EXPECT_EQ(EngineErrorOf([&] { f.Module.ExecuteWriteOnStop(&f.Case); }), missing);
}

TEST(InterfacesModule, WriteOnStopRunsEachGroupOfThePathOnce)
{
    TModuleFixture f;
    TGroup* first = f.Group(1, "first", smClear);
    f.Ui(first, "edit", f.A);
    f.Fixed(first, f.A, rwWriteOnStop);
    // An ordinary write is not repeated at stop, so "scripted:b" must be missing from the runs
    // below.
    f.Fixed(first, f.B, rwWrite);
    TGroup* second = f.Group(2, "second", smClear);
    f.Ui(second, "edit", f.C);
    f.Fixed(second, f.C, rwWriteOnStop);
    // Never put on the jump list, so its write-on-stop interface does not run.
    TGroup* unused = f.Group(3, "unused", smClear);
    f.Fixed(unused, f.I, rwWriteOnStop);

    f.Case.AddMarkerToPadList(f.Start, f.A, first);
    f.Case.AddMarkerToPadList(f.Second, f.C, second);
    // The same group a second time, as after a jump back; its write must still go out once.
    f.Case.AddMarkerToPadList(f.Start, f.A, first);
    f.Module.ExecuteWriteOnStop(&f.Case);

    // The order follows the path, "first" before "second", and the on-screen interfaces do not run
    // at stop.
    EXPECT_EQ(f.Screen.Runs, (QStringList{"scripted:a", "scripted:c"}));
    EXPECT_EQ(f.Screen.Host.value("a"), "1");
    EXPECT_EQ(f.Screen.Host.value("c"), "see");
    EXPECT_FALSE(first->IsCurrentGroup());
}

TEST(InterfacesModule, ClearOutputAsksTheFirstScreenHandler)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "first", smClear);
    // Comes first in the group but does not draw, so clearing has to look past it to find a
    // handler of the screen.
    f.Fixed(g, f.I, rwRead);
    f.Ui(g, "label", nullptr);
    f.Ui(g, "edit", f.A);
    TGroup* shown = nullptr;
    f.Show(f.A, shown);
    EXPECT_EQ(f.Screen.Controls.size(), 2u);
    // A null group must be accepted without an exception.
    f.Module.ClearOutput(nullptr);
    f.Module.ClearOutput(g);
    EXPECT_TRUE(f.Screen.Controls.empty());
}

TEST(InterfacesModule, HandlerLookUpByKindAndComponent)
{
    TmodGroups groups;
    THeadlessScreen screen;
    auto* html = new TScriptedScreenHandler(screen, QStringLiteral("edit"), true);
    auto* win32 = new TScriptedScreenHandler(screen, QStringLiteral("edit"), true);
    auto* later = new TScriptedScreenHandler(screen, QStringLiteral("edit"), true);
    // The order of registering decides: this html line comes before the two win32 lines.
    groups.RegisterHandler(QStringLiteral("html"), html);
    groups.RegisterHandler(QStringLiteral("win32"), win32);
    groups.RegisterHandler(QStringLiteral("win32"), later);

    TUIInterface i;
    i.SetInterfaceComp(QStringLiteral("edit"));
    EXPECT_EQ(groups.FindInterfaces(&i), html) << "an html line serves win32, first line wins";
    i.SetInterfaceType(itHTML);
    EXPECT_EQ(groups.FindInterfaces(&i), html);
    i.SetInterfaceComp(QStringLiteral("Edit"));
    EXPECT_EQ(groups.FindInterfaces(&i), nullptr) << "component names are case-sensitive";

    // A second module without an html line, because in the first one that line answers for both
    // kinds.
    TmodGroups only;
    auto* w = new TScriptedScreenHandler(screen, QStringLiteral("edit"), true);
    only.RegisterHandler(QStringLiteral("win32"), w);
    only.RegisterHandler(QStringLiteral("win32"),
                         new TScriptedScreenHandler(screen, QStringLiteral("edit"), true));
    i.SetInterfaceComp(QStringLiteral("edit"));
    EXPECT_EQ(only.FindInterfaces(&i), nullptr) << "a win32 line never serves html";
    i.SetInterfaceType(itWin32);
    // Of two equal win32 lines the one registered first is found.
    EXPECT_EQ(only.FindInterfaces(&i), w);
}

TEST(InterfacesModule, AGroupWithoutDataIsLoggedAndPassed)
{
    TModuleFixture f;
    TGroup* g = f.Group(1, "labels", smClear);
    f.Ui(g, "label", nullptr);
    // With no data item to look up, the group passed in is the one that is used.
    TGroup* shown = g;
    TLogCapture log({ltError});
    // A group of labels alone has no node to run on. It is passed instead of waited for, and its
    // label is not drawn.
    EXPECT_EQ(f.Show(nullptr, shown), irPass);
    EXPECT_EQ(shown, g);
    EXPECT_EQ(log.Lines(), QStringList{"RunGroup: Node not assigned of group labels, exiting"});
    EXPECT_TRUE(f.Screen.Runs.isEmpty());
}
