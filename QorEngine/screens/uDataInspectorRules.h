// What the data inspector and the value window show, without a widget: the node list of a
// case, the rows of a node and their order, the memo layout of a dataset, and the value
// file handed to an outside editor.
#pragma once

#include "QorEngine/runtime/uDataCase.h"
#include "common/SysUtils.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum TSortType { stAscending, stDescending };

// "Not yet in path", "Calculated value", ...
QString DataStatusText(TDataStatus Status);

// "graph[iteration].node"; "graph.node" for iteration 0 in the graph whose index is 4.
QString InspectorNodeLabel(const TNode& Node);

// The nodes the path list names, in path order, each once.
std::vector<TNode*> InspectorNodes(const TDataCase& DataCase);

struct TInspectorRow {
    QString Name;
    QString Value;
    QString Status;
};

// A row per data item of the node, then a row per text output the path list holds for it.
std::vector<TInspectorRow> InspectorRows(const TDataCase& DataCase, const TNode& Node);

// Column 0 compares the names, 1 the values, 2 the statuses: lower case, naturally.
int CompareInspectorRows(const TInspectorRow& A, const TInspectorRow& B, int Column, TSortType SortType,
                         const TFormatSettings& FormatSettings);
void SortInspectorRows(std::vector<TInspectorRow>& Rows, int Column, TSortType SortType,
                       const TFormatSettings& FormatSettings);

// A dataset text laid out one tag per line, nested tags indented by two blanks.
QString DatasetMemoText(const QString& Value);

// A name part of a value file: letters, digits and "-_[]." stay, anything else becomes "_";
// leading dots become "_" too.
QString ValueFileNamePart(const QString& Name);

// SaveDir/<label>.<item>.<yyyymmdd_hhnnsszzz>.xml with both names reduced to safe characters.
QString ValueFileName(const QString& SaveDir, const QString& NodeLabel, const QString& ItemName,
                      TDateTime Time);

// Writes Value as one line into a new value file in SaveDir, readable by its owner only;
// while the name is taken the time is read again. The file's path, or empty with Error set.
QString WriteValueFile(const QString& SaveDir, const QString& NodeLabel, const QString& ItemName,
                       const QString& Value, QString& Error);

// The editor's arguments: the configured ones, split as a command line, then the file.
QStringList EditorArguments(const QString& Arguments, const QString& FileName);

// Starts the editor program with its arguments in the working folder; true when it started.
using TEditorLauncher =
    std::function<bool(const QString& Program, const QStringList& Arguments, const QString& WorkingFolder)>;
// Starts it detached through QProcess (the program looked up as ResolveProgram does).
bool StartEditorProcess(const QString& Program, const QStringList& Arguments, const QString& WorkingFolder);
