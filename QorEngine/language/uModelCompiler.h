// The model compiler of the developer tools: parses model source and turns the tree into
// the compiled form that model files carry, with the positions of the declared items in
// place of their names, and lists the graphs, nodes and data items with those positions.
#pragma once

#include "QorEngine/language/uSourceTree.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct TCompiledData {
    QString Name;
    // Flat position of the declaration's name leaf; the declaration stands at Index - 1.
    int Index = -1;
    // For a dataset: the graph its rows follow; empty for a simple variable.
    QString DatasetName;
};

struct TCompiledNode {
    QString Name;
    // Flat position of the snNode; goto and runto name the node by it.
    int SourceTreeIndex = -1;
    // Flat position of the first statement of the node's body.
    int StartStatementIndex = -1;
    QList<TCompiledData> Data;
};

struct TCompiledGraph {
    QString Name;
    // Flat position of the snGraph; call statements name the graph by it.
    int SourceTreeIndex = -1;
    QList<TCompiledNode> Nodes;
};

struct TCompiledModel {
    QString Name;
    QString Source;
    std::unique_ptr<TSourceTreeNodes> Tree;
    QList<TCompiledGraph> Graphs;
    // Parser errors, or the names that could not be resolved ("Error Line %d: unknown ...").
    QStringList Errors;
};

// Parses and compiles the model text; false (with Errors filled) when it does not compile.
bool CompileModelSource(const QString& source, TCompiledModel& model);

// A listing of the compiled tree, one node a line: flat index, line, depth, kind and text.
QString CompiledTreeListing(const TSourceTreeNodes& tree);
