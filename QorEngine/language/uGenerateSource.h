// The pretty printer: writes a source tree back as model text with one fixed layout,
// renders a single statement or expression as text, and checks its own output by
// parsing it again.
#pragma once

#include "QorEngine/language/uSourceTree.h"

#include <QList>
#include <QString>
#include <QStringList>

// One written node: "graph/node" and the line number (from 1) of its header in Source.
struct TNodePosition {
    QString Name;
    int Line = 0;
};

class TPrettyprinter {
public:
    TPrettyprinter() = default;

    TSourceTreeNodes* SourceTree() const { return FSourceTree; }
    void SetSourceTree(TSourceTreeNodes* Value) { FSourceTree = Value; }
    const QStringList& Source() const { return FSource; }
    // Source.Text: every line followed by CR LF.
    QString SourceText() const;
    const QString& ErrorStr() const { return FErrorStr; }
    QList<TNodePosition>* NodePositionList() const { return FNodePositionList; }
    void SetNodePositionList(QList<TNodePosition>* Value) { FNodePositionList = Value; }

    // Clears Source and writes the model whose file node is the first node of the flat list.
    void Execute();
    void WriteNode(TSourceTreeNode* activenode);
    void WriteStatements(TSourceTreeNode* activenode, const QString& indentstr);
    void WriteASingleStatement(TSourceTreeNode* sourcenode, QString& text);
    void WriteExpression(TSourceTreeNode* sourcenode, QString& text) const;
    // Parses Source again; ErrorStr becomes "validate ok " or the first error text.
    void Validate();

    // Statements nest at most this deep; a deeper tree (possible only when built by hand or
    // read from a file) is refused instead of overrunning the C stack.
    static constexpr int MaxStatementDepth = 4096;

private:
    void WriteStatement(TSourceTreeNode* statement, const QString& indent, int depth);
    void WriteStatementList(TSourceTreeNode* list, const QString& indent, int depth);
    QString Expression(TSourceTreeNode* node) const;

    TSourceTreeNodes* FSourceTree = nullptr;
    QStringList FSource;
    QString FErrorStr;
    QList<TNodePosition>* FNodePositionList = nullptr;
    QString FCurrentGraphName;
};
