// Name paths and references: the three path forms, indexes that make iterations, dataset
// cells behind a variable, and the translation of ^references in texts.
#include "tests/QorEngine/CaseFixture.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uNamePaths.h"

#include <gtest/gtest.h>

namespace {

QString ValueOf(TDataCase& c, const QString& path, bool anyStatus = false, TNode* context = nullptr)
{
    QString v = QStringLiteral("<unset>");
    GetValueByPath(path, &c, false, v, anyStatus, context);
    return v;
}

QString Translated(TDataCase& c, const QString& text, TNode* context = nullptr)
{
    QString r;
    TranslateText(text, &c, false, r, context);
    return r;
}

// Gives the dataset variable ds three rows of the row graph, with x = "x<row>".
void FillDataset(TCaseFixture& f)
{
    auto m = GraphToVarModel(&f.Case, QStringLiteral("row"));
    m->AddGraphLikeFirst();
    m->AddGraphLikeFirst();
    for (int r = 0; r < 3; ++r) {
        m->SetCurrentGraph(r);
        m->SetCurrentNode(0);
        m->SetCurrentData(0);
        m->SetData("x" + QString::number(r));
    }
    f.Ds->SetValue(VarModelToString(m.get()));
}

} // namespace

TEST(NamePaths, TheThreeFormsResolve)
{
    TCaseFixture f;
    QString rest;
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("a"), false, nullptr, rest), f.A);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("second.c"), false, nullptr, rest), f.C);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub.n.v"), false, nullptr, rest), f.V);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("main.second.c"), false, nullptr, rest), f.C);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("c"), false, f.Second, rest), f.C); // a context node
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("c"), false, nullptr, rest), nullptr);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("nosuch.n.v"), false, nullptr, rest), nullptr);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("A"), false, nullptr, rest), nullptr); // case-sensitive
    EXPECT_TRUE(rest.isEmpty());

    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("sub.n.v")), "orig");
    f.V->SetStatus(dsTouched); // not known yet
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("sub.n.v")), "");
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("sub.n.v"), true), "orig");
}

TEST(NamePaths, IndexesSelectAndMakeIterations)
{
    TCaseFixture f;
    QString rest;
    EXPECT_FALSE(f.Case.HasGraphByName(QStringLiteral("sub"), 2));
    TData* v2 = FindDataByPath(&f.Case, QStringLiteral("sub[2].n.v"), false, nullptr, rest);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->Iteration(), 2);
    EXPECT_EQ(f.Case.GetGraphByName(QStringLiteral("sub"), 2)->GetNode(0)->GetData(0), v2);
    const int count = f.Case.GraphCount();
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub[2].n.v"), false, nullptr, rest), v2); // made once
    EXPECT_EQ(f.Case.GraphCount(), count);

    // The index from the value of the variable i (2), with and without '^'.
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub[^i].n.v"), false, nullptr, rest), v2);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub[ i ].n.v"), false, nullptr, rest), v2);
    // ForceIterationZero stays in iteration 0 for an index on the first part.
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("a[3]"), true, nullptr, rest), f.A);

    // An index on a variable of the context node: that iteration of the context graph.
    TData* a3 = FindDataByPath(&f.Case, QStringLiteral("a[3]"), false, nullptr, rest);
    ASSERT_TRUE(a3);
    EXPECT_EQ(a3->Iteration(), 3);
    EXPECT_EQ(a3->Node()->Graph()->Name(), "main");
    // An index on the node part: the node of that iteration.
    TData* c4 = FindDataByPath(&f.Case, QStringLiteral("second[4].c"), false, nullptr, rest);
    ASSERT_TRUE(c4);
    EXPECT_EQ(c4->Iteration(), 4);
    EXPECT_EQ(c4->Value(), "see");
}

TEST(NamePaths, DatasetCellsBehindAVariable)
{
    TCaseFixture f;
    FillDataset(f);
    QString rest;
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("ds.fields[1].x"), false, nullptr, rest), f.Ds);
    EXPECT_EQ(rest, "fields[1].x");
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("ds.fields[1].x")), "x1");
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("ds.fields.X")), "x0"); // row 0; cell names ignore case
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("ds.fields[9].x")), "");
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("ds.nofield.x")), "");
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("ds.fields[^i].x")), "x2");

    // Setting a cell writes it into the variable's value too, so a saved case keeps it.
    SetValueByPath(QStringLiteral("ds.fields[2].y"), QStringLiteral("set <by> path"), &f.Case);
    auto reread = StringToVarModel(f.Ds->Value());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetData(2, 0, 1).Value, "set <by> path");
    EXPECT_EQ(reread->GraphCount(), 3);
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("ds.fields[2].y")), "set <by> path");

    SetValueByPath(QStringLiteral("second.c"), QStringLiteral("new"), &f.Case);
    EXPECT_EQ(f.C->Value(), "new");
    SetValueByPath(QStringLiteral("nosuch"), QStringLiteral("x"), &f.Case); // nothing to set
}

TEST(NamePaths, AVariableNamedLikeAGraphGivesWayToThePath)
{
    TCaseFixture f;
    TData* sub = f.Var(f.Start, 15, "sub", QStringLiteral("plain"));
    QString rest;
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub"), false, nullptr, rest), sub);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub.n.v"), false, nullptr, rest), f.V);
}

TEST(NamePaths, ADatasetNamedLikeAGraphIsReadThroughItsDeclaration)
{
    // The compiled tree tells a dataset declaration (a typed variable) from a simple one.
    TCaseFixture f;
    TSourceTreeNodes tree;
    for (int i = 0; i < 20; ++i)
        tree.Add(nullptr, QString(), snList);
    tree.GetItem(14)->SetNodeType(snGraph_typed_var);
    f.Case.SetSourceTree(&tree);
    TData* sub = f.Var(f.Start, 15, "sub"); // declared at 14: a dataset of rows "row"
    auto m = GraphToVarModel(&f.Case, QStringLiteral("row"));
    m->SetCurrentData(0);
    m->SetData(QStringLiteral("cell"));
    sub->SetValue(VarModelToString(m.get()));
    QString rest;
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub.fields.x"), false, nullptr, rest), sub);
    EXPECT_EQ(ValueOf(f.Case, QStringLiteral("sub.fields.x")), "cell");

    TData* plain = f.Var(f.Second, 17, "sub"); // declared at 16: a simple variable
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub.n.v"), false, f.Second, rest), f.V);
    EXPECT_EQ(FindDataByPath(&f.Case, QStringLiteral("sub"), false, f.Second, rest), plain);
}

TEST(NamePaths, DataCaseGetDataByName)
{
    TCaseFixture f;
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("a"), 0), f.A);
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("second.c"), 0), f.C);
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("sub.n.v"), 0), f.V);
    TData* v5 = f.Case.GetDataByName(QStringLiteral("sub.n.v"), 5);
    ASSERT_TRUE(v5);
    EXPECT_EQ(v5->Iteration(), 5);
    // A data part with a field or an index names its variable.
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("main.start.ds.fields.x"), 0), f.Ds);
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("ds[2]"), 0), f.Ds);
    // An unknown node falls back to the current node, an unknown graph to the current graph.
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("nonode.b"), 0), f.B);
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("nograph.start.b"), 0), f.B);
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("start."), 0), nullptr);
    EXPECT_EQ(f.Case.GetDataByName(QStringLiteral("zz"), 0), nullptr);
}

TEST(References, TranslateText)
{
    TCaseFixture f;
    EXPECT_EQ(Translated(f.Case, QStringLiteral("Value ^a.")), "Value 1.");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("^{a}bc and ^{b}")), "1bc and two");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("[^a]")), "[1]");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("^second.c, ^sub.n.v")), "see, orig");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("no refs\\n here")), "no refs\\n here");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("line ^a\\nnext")), "line 1\r\nnext");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("^unknown!")), "!");
    // An empty name ends the translation.
    EXPECT_EQ(Translated(f.Case, QStringLiteral("2 ^ 3 and ^a")), "2 ^ 3 and ^a");
    EXPECT_EQ(Translated(f.Case, QStringLiteral("^c"), f.Second), "see");

    f.B->SetStatus(dsTouched);
    EXPECT_EQ(Translated(f.Case, QStringLiteral("[^b]")), "[]");
    // The quoted form takes any status and doubles quotes for SQL literals.
    f.B->SetValue(QStringLiteral("O'Brien"));
    QString sql;
    TranslateTextQuoted(QStringLiteral("WHERE NAME = '^b'"), &f.Case, false, sql);
    EXPECT_EQ(sql, "WHERE NAME = 'O''Brien'");

    // References inside inserted values are translated too, and a value that refers back
    // to itself stops after a bounded number of expansions.
    f.B->SetStatus(dsInferred);
    f.B->SetValue(QStringLiteral("(^a)"));
    EXPECT_EQ(Translated(f.Case, QStringLiteral("^b")), "(1)");
    f.B->SetValue(QStringLiteral("x^b"));
    const QString endless = Translated(f.Case, QStringLiteral("^b"));
    EXPECT_TRUE(endless.startsWith(QStringLiteral("xxxx")));
    EXPECT_LE(endless.size(), MaxReferenceExpansions + 3);

    // A value that holds its own reference many times stops at the length bound (unbounded
    // it grew to 10 million characters).
    QString many;
    for (int i = 0; i < 500; ++i)
        many += QStringLiteral("^b");
    f.B->SetValue(many);
    const QString wide = Translated(f.Case, QStringLiteral("^b"));
    EXPECT_LE(wide.size(), MaxTranslatedLength);
    EXPECT_GT(wide.size(), MaxTranslatedLength - many.size());
}
