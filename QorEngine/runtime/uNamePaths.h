// Name paths into a data case ("data", "node.data", "graph.node.data", each part with an
// optional [iteration], a dataset variable followed by its row's node and cell) and the
// translation of the ^name and ^{name} references that texts of a model embed.
#pragma once

#include "QorEngine/runtime/uDataCase.h"

#include <QString>

// Cuts the first part of Path at the first '.' or '['. With '.' NoIndex becomes true, with
// an index false and Iteration the index (a number, or the value of a name path); without
// either the whole path is the part and NoIndex stays as it was.
void SplitNamePathPart(QString& Path, int& Iteration, QString& Part, bool& NoIndex, TDataCase* DataCase,
                       TNode* ContextNode);

// The data item a path names relative to ContextNode (none: the current graph's current
// node); Rest is what is left of the path for a dataset value.
TData* FindDataByPath(TDataCase* DataCase, const QString& Path, bool ForceIterationZero, TNode* ContextNode,
                      QString& Rest);
// Value stays empty unless an item is found whose value is known (or AnyStatus).
void GetValueByPath(const QString& Path, TDataCase* DataCase, bool ForceIterationZero, QString& Value,
                    bool AnyStatus = false, TNode* ContextNode = nullptr);
// Sets the item's value, or with a remaining node and cell the cell of its dataset.
void SetValueByPath(const QString& Path, const QString& Value, TDataCase* DataCase,
                    TNode* ContextNode = nullptr, bool ForceIterationZero = false);

// Replaces every reference by its value; with DoubleQuotes single quotes in the values are
// doubled (for SQL literals). Values are scanned again, up to a bounded number of expansions.
void TranslateReferences(const QString& Text, TDataCase* DataCase, bool ForceIterationZero, QString& Result,
                         TNode* ContextNode, bool DoubleQuotes, bool AnyStatus);
void TranslateText(const QString& Text, TDataCase* DataCase, bool ForceIterationZero, QString& Result,
                   TNode* ContextNode = nullptr, bool AnyStatus = false);
void TranslateTextQuoted(const QString& Text, TDataCase* DataCase, bool ForceIterationZero, QString& Result,
                         TNode* ContextNode = nullptr);

// How many references one translation expands at most, and how long its result may grow:
// a value that holds its own reference many times would otherwise grow without measure.
constexpr int MaxReferenceExpansions = 10000;
constexpr qsizetype MaxTranslatedLength = 100000;
