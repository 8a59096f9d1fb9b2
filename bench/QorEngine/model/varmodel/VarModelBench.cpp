// Benchmark of the dataset text and of name-path lookups: a dataset of 10,000 rows of
// 20 cells is written, read back and searched. Each figure is printed per second, for the
// best of several rounds and for their mean (the machine may be shared).
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uNamePaths.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRows = 10000;
constexpr int kCells = 20;
constexpr int kLookups = 100000;
constexpr int kRounds = 7;

std::unique_ptr<TVarModel> BuildDataset()
{
    auto m = std::make_unique<TVarModel>();
    m->SetName(QStringLiteral("bench"));
    QStringList names;
    for (int c = 0; c < kCells; ++c)
        names << QStringLiteral("cell%1").arg(c);
    for (int r = 0; r < kRows; ++r) {
        m->AddGraph(QStringLiteral("row"), tsNormal, tvVisible, -1);
        m->AddNode(QStringLiteral("fields"));
        for (int c = 0; c < kCells; ++c)
            m->AddData(names[c], c == 0 ? QStringLiteral("a < b & \"c\" of row %1").arg(r)
                                        : QStringLiteral("value %1 of row %2").arg(c).arg(r));
    }
    return m;
}

// Runs one round kRounds times; prints count per second for the best and the mean round.
void Measure(const char* what, double count, const char* unit, const std::function<void()>& round)
{
    std::vector<qint64> times;
    QElapsedTimer timer;
    for (int i = 0; i < kRounds; ++i) {
        timer.start();
        round();
        times.push_back(timer.nsecsElapsed());
    }
    const qint64 best = *std::min_element(times.begin(), times.end());
    double mean = 0;
    for (qint64 t : times)
        mean += double(t) / kRounds;
    std::printf("%-28s best %12.1f %s/s   mean %12.1f %s/s   (best round %.1f ms)\n", what,
                count / (best / 1e9), unit, count / (mean / 1e9), unit, best / 1e6);
    if (std::string(unit) == "lookups")
        std::printf("%-28s best %8.1f ns per lookup, mean %8.1f ns\n", "", double(best) / count,
                    mean / count);
}

} // namespace

int main()
{
    auto model = BuildDataset();
    QString text = VarModelToString(model.get());
    const double megabytes = double(text.toUtf8().size()) / 1e6;
    std::printf("dataset: %d rows of %d cells, text %.2f MB (UTF-8), %lld characters\n", kRows, kCells,
                megabytes, static_cast<long long>(text.size()));

    Measure("write dataset text", megabytes, "MB", [&] { text = VarModelToString(model.get()); });
    std::unique_ptr<TVarModel> back;
    Measure("read dataset text", megabytes, "MB", [&] { back = StringToVarModel(text); });
    if (!back || back->GraphCount() != kRows || VarModelToString(back.get()) != text) {
        std::printf("round trip FAILED\n");
        return 1;
    }

    // Lookups by "node.cell" in rows spread over the whole dataset, through the external numbering.
    QStringList paths;
    for (int c = 0; c < kCells; ++c)
        paths << QStringLiteral("fields.Cell%1").arg(c);
    quint64 found = 0;
    Measure("model GetDataByName", kLookups, "lookups", [&] {
        for (int i = 0; i < kLookups; ++i) {
            back->SetCurrentGraph(back->GetInternalIndex((i * 7919) % kRows));
            found += back->GetDataByName(paths[i % kCells]) >= 0 ? 1 : 0;
        }
    });

    // The same through the data case: "ds.fields[row].cellN" from the node the engine is at.
    TDataCase dc;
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
    for (int i = 0; i < kLookups; ++i)
        dataPaths << QStringLiteral("ds.fields[%1].cell%2").arg((i * 7919) % kRows).arg(i % kCells);
    QString value;
    quint64 matched = 0;
    Measure("data case GetValueByPath", kLookups, "lookups", [&] {
        for (int i = 0; i < kLookups; ++i) {
            GetValueByPath(dataPaths[i], &dc, false, value);
            matched += value.isEmpty() ? 0 : 1;
        }
    });
    const bool ok = found == quint64(kLookups) * kRounds && matched == quint64(kLookups) * kRounds;
    if (!ok)
        std::printf("lookups FAILED\n");
    return ok ? 0 : 1;
}
