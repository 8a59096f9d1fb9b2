/*
 * Turns a data case and its nodes into the plain strings and rows the windows show, and writes a
 * value to a new file for an outside editor. The display functions keep no state: nodes come from
 * the path list, rows from a node plus that list, and sorting works on the finished rows.
 * WriteValueFile() builds names through ValueFileName() and tries them until one can be created;
 * EditorArguments() and StartEditorProcess() then serve to open the result.
 */
#include "QorEngine/screens/uDataInspectorRules.h"

#include "common/Clock.h"
#include "common/qorlib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <set>

namespace {

// Distinct names tried before giving up, and how long one millisecond may take to pass.
constexpr int kMaxNames = 1000;
constexpr qint64 kMaxSameNameMs = 100;

QString RowColumn(const TInspectorRow& Row, int Column)
{
    switch (Column) {
    case 0: return Row.Name;
    case 1: return Row.Value;
    case 2: return Row.Status;
    default: return QString();
    }
}

} // namespace

QString DataStatusText(TDataStatus Status)
{
    switch (Status) {
    case dsNotInPath: return QStringLiteral("Not yet in path");
    case dsTouched: return QStringLiteral("Not in path, but has been");
    case dsInferred: return QStringLiteral("Calculated value");
    case dsInterfacedWait: return QStringLiteral("Value from interface, stopped");
    case dsInterfacedPass: return QStringLiteral("Value from interface, did not stop");
    case dsInitialized: return QStringLiteral("Initialized");
    }
    // Reached for a value outside the cases above; the status column then stays empty.
    return QString();
}

QString InspectorNodeLabel(const TNode& Node)
{
    const TGraph* graph = Node.Graph();
    const QString graphName = graph ? graph->Name() : QString();
    // For graph "Main" with index 4 and node "Start", iteration 0 gives "Main.Start" and iteration
    // 2 gives "Main[2].Start". Without a graph the name part is empty: "[0].Start".
    if (Node.Iteration() == 0 && graph && graph->Index() == 4)
        return graphName + QLatin1Char('.') + Node.Name();
    return QStringLiteral("%1[%2].%3").arg(graphName).arg(Node.Iteration()).arg(Node.Name());
}

std::vector<TNode*> InspectorNodes(const TDataCase& DataCase)
{
    std::vector<TNode*> nodes;
    std::set<const TNode*> seen;
    for (const auto& item : DataCase.Pathlist()) {
        // A path item without a node of its own counts for the node of its data item; with neither
        // it is skipped.
        TNode* node = item->Node ? item->Node : item->Data ? item->Data->Node() : nullptr;
        // insert() reports true only for a node not met before, so the path A, B, A gives A, B.
        if (node && seen.insert(node).second)
            nodes.push_back(node);
    }
    return nodes;
}

std::vector<TInspectorRow> InspectorRows(const TDataCase& DataCase, const TNode& Node)
{
    std::vector<TInspectorRow> rows;
    for (int i = 0; i < Node.DataCount(); ++i) {
        const TData* data = Node.GetData(i);
        rows.push_back({data->Name(), data->Value(), DataStatusText(data->Status())});
    }
    // Path items are matched by their own Node here; one that reaches the node only through its
    // data adds no row.
    for (const auto& item : DataCase.Pathlist())
        if (item->HasTextOutput && item->Node == &Node)
            rows.push_back({item->TextOutputName, item->TextOutput, QStringLiteral("textoutput")});
    return rows;
}

int CompareInspectorRows(const TInspectorRow& A, const TInspectorRow& B, int Column, TSortType SortType,
                         const TFormatSettings& FormatSettings)
{
    const int result =
        CompareNatural(RowColumn(A, Column).toLower(), RowColumn(B, Column).toLower(), FormatSettings);
    // Negating leaves 0 as it is, so rows that compare equal do so in both directions.
    return SortType == stDescending ? -result : result;
}

void SortInspectorRows(std::vector<TInspectorRow>& Rows, int Column, TSortType SortType,
                       const TFormatSettings& FormatSettings)
{
    // The stable sort keeps equal rows in the order InspectorRows() built them, for descending as
    // well, which a reversed ascending list would not do.
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TInspectorRow& A, const TInspectorRow& B) {
        return CompareInspectorRows(A, B, Column, SortType, FormatSettings) < 0;
    });
}

QString DatasetMemoText(const QString& Value)
{
    QStringList pieces;
    qsizetype start = 0;
    // Cuts the text before each "<", so a piece is a tag together with the text that follows it.
    for (qsizetype i = Value.indexOf(QLatin1Char('<')); i >= 0; i = Value.indexOf(QLatin1Char('<'), i + 1)) {
        pieces << Value.mid(start, i - start);
        start = i;
    }
    pieces << Value.mid(start);

    QStringList lines;
    QString indent;
    for (const QString& piece : pieces) {
        // A closing tag steps back before its line is written, an opening tag steps in after its
        // own. With tag b inside tag a, both lines of b get two blanks and both lines of a get
        // none. chop() on an empty indent does nothing, so a surplus closing tag stays at the
        // margin.
        if (piece.startsWith(QLatin1String("</")))
            indent.chop(2);
        lines << indent + piece;
        if (piece.startsWith(QLatin1Char('<')) && !piece.startsWith(QLatin1String("</")))
            indent += QLatin1String("  ");
    }
    return lines.join(QLatin1Char('\n'));
}

QString ValueFileNamePart(const QString& Name)
{
    static const QString kept = QStringLiteral("-_[].");
    QString part = Name;
    // Slashes, backslashes, colons and blanks fall under this too. The name "../a" becomes ".._a"
    // here and "___a" after the loop below.
    for (QChar& c : part)
        if (!c.isLetterOrNumber() && !kept.contains(c))
            c = QLatin1Char('_');
    // No hidden file, nor a part that reads as a folder of its own.
    for (qsizetype i = 0; i < part.size() && part[i] == QLatin1Char('.'); ++i)
        part[i] = QLatin1Char('_');
    return part;
}

QString ValueFileName(const QString& SaveDir, const QString& NodeLabel, const QString& ItemName,
                      TDateTime Time)
{
    return AddBackslash(SaveDir) + ValueFileNamePart(NodeLabel) + QLatin1Char('.') +
           ValueFileNamePart(ItemName) + QLatin1Char('.') +
           FormatDateTime(QStringLiteral("yyyymmdd_hhnnsszzz"), Time) + QStringLiteral(".xml");
}

QString WriteValueFile(const QString& SaveDir, const QString& NodeLabel, const QString& ItemName,
                       const QString& Value, QString& Error)
{
    Error.clear();
    // The canonical path is empty for a folder that does not exist and has links resolved, which
    // the comparison further down relies on.
    const QString folder = SaveDir.isEmpty() ? QString() : QFileInfo(SaveDir).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Error = QStringLiteral("The folder for values \"%1\" does not exist").arg(SaveDir);
        return QString();
    }
    QString previous;
    QElapsedTimer sameName;
    int names = 0;
    // The limit counts distinct names, not passes: a pass that meets the same name again only
    // waits and leaves the count alone.
    while (names < kMaxNames) {
        const QString name = ValueFileName(folder, NodeLabel, ItemName, Now());
        if (name == previous) {
            // Still the same millisecond: wait for the clock to move on, unless it stands still.
            if (sameName.elapsed() > kMaxSameNameMs &&
                ValueFileName(folder, NodeLabel, ItemName, Now()) == previous)
                break;
            continue;
        }
        previous = name;
        sameName.start();
        ++names;
        // Compares where the name really leads with the chosen folder, before anything is created.
        if (QFileInfo(QFileInfo(name).absolutePath()).canonicalFilePath() != folder) {
            Error = QStringLiteral("The value file \"%1\" lies outside \"%2\"").arg(name, folder);
            return QString();
        }
        QFile file(name);
        // NewOnly: a file or link of that name is never overwritten or followed.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // A taken name leads to another pass, which waits until the clock yields a new one.
            // isSymLink() is asked as well because exists() follows a link and is false when its
            // target is gone. Other failures would repeat with a new name, so they end the search.
            if (QFileInfo(name).exists() || QFileInfo(name).isSymLink())
                continue;
            Error =
                QStringLiteral("The value file \"%1\" cannot be written: %2").arg(name, file.errorString());
            return QString();
        }
        const QByteArray text = (Value + QLatin1Char('\n')).toUtf8();
        // Written bytes may still sit in the buffer, so a full disk can show up only at the flush.
        if (file.write(text) != text.size() || !file.flush()) {
            Error =
                QStringLiteral("The value file \"%1\" cannot be written: %2").arg(name, file.errorString());
            file.close();
            // A partly written file is removed, so a failed call leaves no cut-off value behind.
            QFile::remove(name);
            return QString();
        }
        return name;
    }
    // Reached when the name limit is used up or the clock stood still.
    Error = QStringLiteral("No free name for a value file in \"%1\"").arg(folder);
    return QString();
}

QStringList EditorArguments(const QString& Arguments, const QString& FileName)
{
    // The file name is added after the splitting, so blanks in its path cannot break it into
    // several arguments.
    return SplitCommandLine(Arguments) << FileName;
}

bool StartEditorProcess(const QString& Program, const QStringList& Arguments, const QString& WorkingFolder)
{
    const QString program = ResolveProgram(Program);
    if (program.isEmpty())
        return false;
    // Detached, the editor outlives this program. True means that it started, not how it ended.
    return QProcess::startDetached(program, Arguments, WorkingFolder);
}
