// Benchmark of the dataset text and of name-path lookups: a dataset of 10,000 rows of
// 20 cells is written, read back and searched; each figure is printed per second.
#include "QorEngine/uNamePaths.h"
#include "QorEngine/uVarModelMethods.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int kRows = 10000;
constexpr int kCells = 20;
constexpr int kLookups = 100000;

std::unique_ptr<TVarModel> BuildDataset()
{
    auto m = std::make_unique<TVarModel>();
    m->SetName(QStringLiteral("bench"));
    QStringList names;
    for (int c = 0; c < kCells; ++c)
        names << QStringLiteral("cell%1").arg(c);
    for (int r = 0; r < kRows; ++r) {
        // AddNode and AddData take no parent: they work on what was added just before, so the
        // order of these calls is what makes a row of one node with 20 cells.
        m->AddGraph(QStringLiteral("row"), tsNormal, tvVisible, -1);
        m->AddNode(QStringLiteral("fields"));
        for (int c = 0; c < kCells; ++c)
            m->AddData(names[c], QStringLiteral("value %1 of row %2").arg(c).arg(r));
    }
    return m;
}

void Report(const char* what, double count, qint64 nsecs, const char* unit)
{
    // 10,000 rows in 50,000,000 ns give 0.05 s and so 200,000 rows/s.
    const double seconds = double(nsecs) / 1e9;
    std::printf("%-34s %12.0f %s/s  (%.3f s)\n", what, count / seconds, unit, seconds);
}

} // namespace

int main()
{
    QElapsedTimer timer;
    timer.start();
    auto model = BuildDataset();
    Report("build rows", kRows, timer.nsecsElapsed(), "rows");

    constexpr int kRounds = 5;
    QString text;
    timer.restart();
    for (int i = 0; i < kRounds; ++i)
        text = VarModelToString(model.get());
    // Read before the conversion to UTF-8 below, which must not count as writing time.
    const qint64 writeNs = timer.nsecsElapsed();
    const double megabytes = double(text.toUtf8().size()) / 1e6;
    std::printf("dataset text: %.2f MB (UTF-8), %lld characters\n", megabytes,
                static_cast<long long>(text.size()));
    Report("write dataset text", megabytes * kRounds, writeNs, "MB");

    std::unique_ptr<TVarModel> back;
    timer.restart();
    for (int i = 0; i < kRounds; ++i)
        back = StringToVarModel(text);
    Report("read dataset text", megabytes * kRounds, timer.nsecsElapsed(), "MB");
    // Writing the model that was read back must give the same text again; figures for a reader
    // that loses something would mean nothing.
    if (!back || back->GraphCount() != kRows || VarModelToString(back.get()) != text) {
        std::printf("round trip FAILED\n");
        return 1;
    }

    // Lookups by "node.cell" in rows chosen through the external numbering.
    QStringList paths;
    // Written with a capital C while the dataset has cell0 to cell19, so a hit needs a lookup that
    // ignores case.
    for (int c = 0; c < kCells; ++c)
        paths << QStringLiteral("fields.Cell%1").arg(c);
    quint64 found = 0;
    timer.restart();
    for (int i = 0; i < kLookups; ++i) {
        // 7919 shares no factor with 10,000, so the rows jump about (0, 7919, 5838, ...) and each
        // comes up once in every 10,000 lookups. The largest product, 99,999 * 7919, is about 792
        // million and fits an int.
        back->SetCurrentGraph(back->GetInternalIndex((i * 7919) % kRows));
        found += back->GetDataByName(paths[i % kCells]) >= 0 ? 1 : 0;
    }
    const qint64 lookupNs = timer.nsecsElapsed();
    Report("model lookup node.cell", kLookups, lookupNs, "ops");
    std::printf("  average %.1f ns per lookup, %llu found\n", double(lookupNs) / kLookups,
                static_cast<unsigned long long>(found));

    // The same through the data case: "ds.fields[row].cellN" from the node the engine is at.
    TDataCase dc;
    // The path lookup starts from the current node of the current graph, so both are set here, and
    // the dataset is placed in that node to be found by name.
    TGraph* graph = dc.AddGraph();
    graph->SetName(QStringLiteral("main"));
    graph->SetIndex(0);
    TNode* node = graph->AddNode();
    node->SetName(QStringLiteral("start"));
    node->SetIndex(1);
    graph->SetCurrentNode(node);
    dc.SetCurrentGraph(graph);
    TData* ds = node->AddData();
    ds->SetName(QStringLiteral("ds"));
    ds->SetIndex(2);
    ds->SetDatasetName(QStringLiteral("row"));
    ds->SetStatus(dsInferred);
    ds->SetValue(text);
    ds->VarModel(); // parsed once, as the engine caches it
    QStringList dataPaths;
    // Built ahead of the timer, so that the lookups are measured and not the formatting of 100,000
    // strings.
    for (int i = 0; i < kLookups; ++i)
        dataPaths << QStringLiteral("ds.fields[%1].cell%2").arg((i * 7919) % kRows).arg(i % kCells);
    QString value;
    quint64 matched = 0;
    timer.restart();
    for (int i = 0; i < kLookups; ++i) {
        GetValueByPath(dataPaths[i], &dc, false, value);
        matched += value.isEmpty() ? 0 : 1;
    }
    const qint64 pathNs = timer.nsecsElapsed();
    Report("data case GetValueByPath", kLookups, pathNs, "ops");
    std::printf("  average %.1f ns per lookup, %llu found\n", double(pathNs) / kLookups,
                static_cast<unsigned long long>(matched));
    // A single missed lookup in either loop makes the exit code 1, so fast but wrong lookups do
    // not pass.
    return found == kLookups && matched == kLookups ? 0 : 1;
}
