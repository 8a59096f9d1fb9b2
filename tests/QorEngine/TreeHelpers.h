// Helpers of the engine's parser tests: parsing a text, tree shapes as compact texts and
// a structural comparison of two trees, plus a small corpus of models.
#pragma once

#include "QorEngine/language/uQorParser.h"

#include <QString>
#include <QStringList>
#include <ostream>

namespace treetest {

// "text(child,child)" with leaves as their text; small trees only (recursive).
QString Shape(const TSourceTreeNode* node);
// The shape of the statement list of the first node of a model whose body is the text.
QString StatementsShape(const QString& statements, QStringList* errors = nullptr);
// Parses a whole model; the tree stays in the parser.
bool ParseText(TQorParser& parser, const QString& text);
// Kinds, texts and parent positions of two flat lists in pre-order; empty when equal,
// else a description of the first difference.
QString CompareTrees(const TSourceTreeNodes& a, const TSourceTreeNodes& b);
// Models that use every statement kind and declaration form.
QStringList Corpus();

} // namespace treetest

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '[' << texts.join(QStringLiteral("\", \"")).prepend(u'"').append(u'"').toStdString() << ']';
}
