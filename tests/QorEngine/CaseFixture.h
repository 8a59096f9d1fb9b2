// A small data case for the engine tests, built the way the model reader builds one:
//   graph "main" (index 0, source 1): node "start" (index 10) with a, b, i and dataset ds
//     of rows "row", node "second" (index 20) with c;
//   graph "row" (index 1, source 30): node "fields" (index 31) with x, y;
//   graph "sub" (index 2, source 40): node "n" (index 41) with v.
#pragma once

#include "QorEngine/runtime/uDataCase.h"

struct TCaseFixture {
    TDataCase Case;
    TGraph* Main;
    TNode* Start;
    TNode* Second;
    TData* A;
    TData* B;
    TData* I;
    TData* Ds;
    TData* C;
    TGraph* Row;
    TGraph* Sub;
    TNode* SubNode;
    TData* V;

    TGraph* Graph(int index, int source, const char* name)
    {
        TGraph* g = Case.AddGraph();
        g->SetIndex(index);
        g->SetSourceTreeIndex(source);
        g->SetName(QString::fromLatin1(name));
        return g;
    }
    TNode* Node(TGraph* g, int index, const char* name)
    {
        TNode* n = g->AddNode();
        n->SetIndex(index);
        n->SetSourceTreeIndex(index);
        n->SetName(QString::fromLatin1(name));
        n->SetStartStatementIndex(index + 5);
        n->SetCurrentStatementIndex(index + 5);
        Case.AddNode(n);
        return n;
    }
    TData* Var(TNode* n, int index, const char* name, const QString& value = QString(),
               TDataStatus status = dsInferred)
    {
        TData* d = n->AddData();
        d->SetIndex(index);
        d->SetName(QString::fromLatin1(name));
        d->SetValue(value);
        d->SetOriginalValue(value);
        d->SetStatus(status);
        Case.AddData(d);
        return d;
    }

    TCaseFixture()
    {
        Main = Graph(0, 1, "main");
        Start = Node(Main, 10, "start");
        A = Var(Start, 11, "a", QStringLiteral("1"));
        B = Var(Start, 12, "b", QStringLiteral("two"));
        I = Var(Start, 13, "i", QStringLiteral("2"));
        Ds = Var(Start, 14, "ds");
        Ds->SetDatasetName(QStringLiteral("row"));
        Second = Node(Main, 20, "second");
        C = Var(Second, 21, "c", QStringLiteral("see"));
        Row = Graph(1, 30, "row");
        Node(Row, 31, "fields");
        Var(Row->GetNode(0), 32, "x");
        Var(Row->GetNode(0), 33, "y");
        Sub = Graph(2, 40, "sub");
        SubNode = Node(Sub, 41, "n");
        V = Var(SubNode, 42, "v", QStringLiteral("orig"));
        Main->SetCurrentNode(Start);
        Case.SetCurrentGraph(Main);
    }
};
