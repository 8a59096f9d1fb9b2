// The groups module: which group shows a data item, re-binding to an iteration, identifiers and the workflow
// code check.
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/UserInteraction.h"
#include "tests/QorEngine/CaseFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds small groups by hand, hands them over to a TmodGroups and checks what its look-ups, its
// re-binding and its workflow check give back. The helpers below make the groups; interfaces must
// be added before a group is moved into the module, because the local pointer is empty afterwards.
// Data items and nodes come from TCaseFixture, and the workflow test swaps the global user
// interaction to catch the messages.
TInterface* AddUI(TGroup& Group, int Index, TData* Data, const char* Comp = "edit",
                  TInterfaceType Kind = itWin32)
{
    auto ui = std::make_unique<TUIInterface>();
    ui->SetIndex(Index);
    ui->SetInterfaceType(Kind);
    ui->SetInterfaceComp(QString::fromLatin1(Comp));
    if (Data) {
        // Both the pointer and the indexes are stored: GetGroupByData goes by the item itself,
        // GetGroupByDataIndex by its index. A label passes null here and stays unbound.
        ui->SetData(Data);
        ui->SetDataIndex(Data->Index());
        ui->SetNodeIndex(Data->Node()->Index());
        ui->SetGraphIndex(Data->Node()->Graph()->Index());
    }
    return Group.AddInterface(std::move(ui));
}

std::unique_ptr<TGroup> MakeGroup(int Index, const char* Name)
{
    auto group = std::make_unique<TGroup>();
    group->SetIndex(Index);
    group->SetName(QString::fromLatin1(Name));
    return group;
}

} // namespace

TEST(GroupsModule, GroupLookupsAndBounds)
{
    TCaseFixture f;
    TmodGroups groups;
    auto first = MakeGroup(1, "main.start");
    AddUI(*first, 5, nullptr, "label");
    AddUI(*first, 6, f.A);
    auto second = MakeGroup(4, "main.second");
    AddUI(*second, 7, f.C);
    groups.AddGroup(std::move(first));
    groups.AddGroup(std::move(second));

    EXPECT_EQ(groups.GroupCount(), 2);
    EXPECT_EQ(groups.GetGroupByData(f.A)->Name(), "main.start");
    EXPECT_EQ(groups.GetGroupByNode(f.Second)->Name(), "main.second");
    EXPECT_EQ(groups.GetGroupByIndex(4)->Name(), "main.second");
    EXPECT_EQ(groups.GetGroupByInterfaceIndex(5)->Name(), "main.start");
    // Group names are matched case-sensitively, so the upper-case spelling finds nothing.
    EXPECT_EQ(groups.GetGroupByName(QStringLiteral("MAIN.START")), nullptr);
    EXPECT_EQ(groups.GetGroupByData(f.B), nullptr);

    // The data item of another iteration: found by its index, not by the item itself.
    TGraph* main3 = f.Case.GetGraphByIndex(0, 3);
    TData* a3 = main3->GetNodeByIndex(10)->GetDataByIndex(11);
    ASSERT_NE(a3, f.A);
    EXPECT_EQ(groups.GetGroupByDataIndex(a3)->Name(), "main.start");
    EXPECT_EQ(groups.GetGroupByData(a3), nullptr);

    // Two groups make 0 and 1 the valid positions; -1 and 2 are the nearest ones outside.
    for (int bad : {-1, 2}) {
        try {
            groups.GetGroup(bad);
            FAIL() << "no error for " << bad;
        } catch (const EEngineError& e) {
            EXPECT_EQ(
                e.Message(),
                QStringLiteral("Error 2001; De gevraagde index %1 van de lijst TmodGroups.GetGroup valt "
                               "buiten de grenzen")
                    .arg(bad));
        }
    }
    // Loaded groups 1 and 4: the next identifier handed out lies above both.
    EXPECT_EQ(groups.GenerateGroupID(), 6);
}

TEST(GroupsModule, LoadDataRebindsOnlyToAnExistingIteration)
{
    TCaseFixture f;
    TmodGroups groups;
    auto group = MakeGroup(1, "main.start");
    TInterface* ui = AddUI(*group, 6, f.A);
    groups.AddGroup(std::move(group));

    groups.LoadData(&f.Case, ui, 2);
    EXPECT_EQ(ui->Data(), f.A) << "no iteration 2 yet: the old item stays";

    // Asking the case for iteration 2 makes it exist. The same LoadData call that kept f.A above
    // now moves the interface to the item with index 11 in node 10 of that iteration.
    TGraph* main2 = f.Case.GetGraphByIndex(0, 2);
    groups.LoadData(&f.Case, ui, 2);
    EXPECT_EQ(ui->Data(), main2->GetNodeByIndex(10)->GetDataByIndex(11));
    EXPECT_EQ(ui->Data()->Iteration(), 2);
}

TEST(GroupsModule, WorkflowIntegrityReportsDuplicateCodes)
{
    auto interaction = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(interaction);
    TmodGroups groups;
    auto group = MakeGroup(1, "flow");
    // Captures the group by reference, so it may be called only before the group is moved into the
    // module.
    const auto step = [&](int index, const char* code, std::initializer_list<const char*> edges) {
        auto s = std::make_unique<TWorkFlowInterface>();
        s->SetIndex(index);
        s->SetCode(QString::fromLatin1(code));
        for (const char* e : edges)
            s->Add()->SetCode(QString::fromLatin1(e));
        group->AddInterface(std::move(s));
    };
    // The codes differ only in case: "a" clashes with "A" and "E1" with "e1" of the other step.
    // The messages quote the later spelling.
    step(1, "A", {"e1", "e2"});
    step(2, "a", {"E1"});
    groups.AddGroup(std::move(group));

    EXPECT_FALSE(groups.CheckWorkflowIntegrity());
    EXPECT_EQ(interaction->Messages(), QStringList({QStringLiteral("Duplicate stepcode a"),
                                                    QStringLiteral("Duplicate edgecode E1 in step a")}));
    // The interaction is global; a fresh one keeps these messages out of later tests.
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}
