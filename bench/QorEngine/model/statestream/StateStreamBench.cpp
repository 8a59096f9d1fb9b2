// Benchmark of the model and case files: a generated model of 5,000 nodes with 20,000 data
// items and a question screen per node is written and read as a model file, and a case with
// 10,000 answered values is saved and loaded; prints milliseconds per file and MB/s of the
// uncompressed sections; fails when what was read back lacks what was written.
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/uLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The sizes multiply: 50 graphs of 100 nodes make 5,000 nodes, and four items each make 20,000
// data items. kCaseValues has to stay within that product, or the answering loop in main runs out
// of items before reaching it.
constexpr int kGraphs = 50;
constexpr int kNodesPerGraph = 100;
constexpr int kItemsPerNode = 4;
constexpr int kCaseValues = 10000;
// Odd, so the median is a measured run: 7 / 2 = 3 picks the fourth of the sorted times, with three
// on either side.
constexpr int kRounds = 7;

// 50 graphs of 100 nodes; each node asks its four items and moves on to the next node.
QString GenerateModel()
{
    QString text = QStringLiteral("model bench;\n");
    for (int g = 0; g < kGraphs; ++g) {
        text += QStringLiteral("graph g%1;\nbegin\n").arg(g);
        for (int n = 0; n < kNodesPerGraph; ++n) {
            text += QStringLiteral("  node n%1;\n  var ").arg(n);
            // The first arg fills in the separator, empty for item 0, so node 7 declares "v7_0,
            // v7_1, v7_2, v7_3" without a leading comma.
            for (int d = 0; d < kItemsPerNode; ++d)
                text += QStringLiteral("%1v%2_%3").arg(d ? ", " : "").arg(n).arg(d);
            text += QStringLiteral(";\n  begin\n");
            for (int d = 0; d < kItemsPerNode; ++d)
                text += QStringLiteral("    ask v%1_%2;\n").arg(n).arg(d);
            text += QStringLiteral("    v%1_0 := v%1_1 + 'checked'").arg(n);
            // The last node of a graph gets no goto, since node n99 has no n100 to jump to. The
            // semicolon is written together with the goto because it separates the two statements;
            // the assignment that ends the last node goes without one.
            if (n + 1 < kNodesPerGraph)
                text += QStringLiteral(";\n    goto n%1").arg(n + 1);
            text += QStringLiteral("\n  end;\n");
        }
        text += QStringLiteral("end.\n");
    }
    return text;
}

// The median of kRounds runs, in milliseconds.
double Median(const std::function<void()>& F)
{
    // Everything F does counts, including building and destroying its own locals. Work that must
    // stay out of the figure has to be done before the call or timed by a separate loop.
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        F();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Fails loudly when a loaded model lacks what was written.
void CheckLoaded(int TreeNodes, int ExpectedTreeNodes, TDataCase& Case, TDataCase& Expected,
                 const TmodGroups& Groups, const TmodGroups& ExpectedGroups)
{
    // Compares counts only, so a changed text or value with the right number of elements passes.
    if (TreeNodes != ExpectedTreeNodes || Case.GraphCount() != Expected.GraphCount() ||
        Case.NodeList().size() != Expected.NodeList().size() ||
        Groups.GroupCount() != ExpectedGroups.GroupCount()) {
        std::fprintf(stderr,
                     "FAILED: the model read back holds %d tree nodes, %d graphs, %d nodes, %d groups\n",
                     TreeNodes, Case.GraphCount(), int(Case.NodeList().size()), Groups.GroupCount());
        std::exit(1);
    }
}

void Report(const char* What, double Ms, qint64 SectionBytes, qint64 FileBytes)
{
    // The rate is taken over the section bytes, not the file size: 10 MB of sections in 50 ms
    // gives 10 / 0.05 = 200 MB/s. A megabyte is 1e6 bytes here.
    std::printf("%-28s %9.2f ms/file  %8.1f MB/s  (%.2f MB in sections, %.2f MB on disk)\n", What, Ms,
                SectionBytes / 1e6 / (Ms / 1e3), SectionBytes / 1e6, FileBytes / 1e6);
}

} // namespace

// The phases build on each other: the model file written first is what every later load reads, the
// answers go into a case loaded from it, and the last measurement needs both the model file and
// the case file on disk.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Log().SetLogTypes({});
    // Holds the files of the run and is removed with its contents when main returns.
    QTemporaryDir dir;

    TCompiledModel model;
    if (!CompileModelSource(GenerateModel(), model)) {
        std::fprintf(stderr, "model does not compile: %s\n", qPrintable(model.Errors.join(u'\n')));
        return 1;
    }
    TStateIOStream stream;
    // Each later stream that loads the model is given this same directory and module name, so that
    // it finds the file written here.
    stream.SetDirectory(dir.path());
    stream.SetModuleName(QStringLiteral("bench"));
    TDataCase dataCase;
    CompiledModelToDataCase(model, dataCase);
    dataCase.SetIndex(QStringLiteral("case1"));
    TmodGroups groups;
    MakeDefaultGroups(model, dataCase, groups, stream);
    TStringList source;
    source.SetText(model.Source);
    int items = 0;
    for (const auto& [index, list] : dataCase.DataList())
        items += int(list.size());
    std::printf("model: %d graphs, %d nodes, %d data items, %d groups, %d tree nodes\n",
                dataCase.GraphCount(), int(dataCase.NodeList().size()), items, groups.GroupCount(),
                model.Tree->Count());

    const QString modelFile = stream.ModelFileName();
    QByteArray sections;
    // The time covers both building the sections and writing the file. Sections is captured by
    // reference and keeps the bytes of the last round, whose size the reports of writing and
    // reading use.
    const double writeMs = Median([&] {
        sections = stream.SaveModelToStream(&source, model.Tree.get(), &groups, &dataCase);
        stream.SaveStreamToFile(sections, modelFile);
    });
    Report("model write", writeMs, sections.size(), QFileInfo(modelFile).size());

    // Only the load is timed; freeing the loaded model happens after the clock stops.
    struct TLoaded {
        TStateIOStream Stream;
        TmodGroups Groups;
        TDataCase Case;
        TStringList Source;
        TSourceTreeNodes Tree;
    };
    // Median would also time the construction and freeing of TLoaded, so this loop keeps its own
    // clock and takes the middle value by hand.
    std::vector<double> readTimes;
    for (int round = 0; round < kRounds; ++round) {
        auto l = std::make_unique<TLoaded>();
        l->Stream.SetDirectory(dir.path());
        l->Stream.SetModuleName(QStringLiteral("bench"));
        QElapsedTimer timer;
        timer.start();
        l->Stream.LoadModel(&l->Source, &l->Tree, &l->Groups, &l->Case);
        readTimes.push_back(timer.nsecsElapsed() / 1e6);
        CheckLoaded(l->Tree.Count(), model.Tree->Count(), l->Case, dataCase, l->Groups, groups);
        // Has to be printed before the sort below, after which element 0 is the fastest round
        // instead of the first.
        if (round == 0)
            std::printf("%-28s %9.2f ms (first load in this process)\n", "model read, cold heap",
                        readTimes[0]);
    }
    std::sort(readTimes.begin(), readTimes.end());
    const double readMs = readTimes[readTimes.size() / 2];
    Report("model read", readMs, sections.size(), QFileInfo(modelFile).size());
    // The file is read into memory beforehand, so the figure holds decompression without disk
    // access.
    QFile packedFile(modelFile);
    packedFile.open(QIODevice::ReadOnly);
    const QByteArray packed = packedFile.readAll();
    const double inflateMs = Median([&] { DecompressEngineStream(packed); });
    std::printf("%-28s %9.2f ms\n", "  of which decompression", inflateMs);
    // Without a source list and tree the source section is left unread: the difference is
    // what rebuilding the source tree costs.
    std::vector<double> noSourceTimes;
    for (int round = 0; round < kRounds; ++round) {
        auto l = std::make_unique<TLoaded>();
        l->Stream.SetDirectory(dir.path());
        l->Stream.SetModuleName(QStringLiteral("bench"));
        QElapsedTimer timer;
        timer.start();
        l->Stream.LoadModel(nullptr, nullptr, &l->Groups, &l->Case);
        noSourceTimes.push_back(timer.nsecsElapsed() / 1e6);
        // No tree was loaded, so the written count is passed on both sides and that comparison
        // always holds; graphs, nodes and groups are still checked.
        CheckLoaded(model.Tree->Count(), model.Tree->Count(), l->Case, dataCase, l->Groups, groups);
    }
    std::sort(noSourceTimes.begin(), noSourceTimes.end());
    std::printf("%-28s %9.2f ms\n", "  without the source section", noSourceTimes[noSourceTimes.size() / 2]);

    TStateIOStream in;
    in.SetDirectory(dir.path());
    in.SetModuleName(QStringLiteral("bench"));
    TmodGroups loadedGroups;
    TDataCase loadedCase;
    TStringList loadedSource;
    TSourceTreeNodes tree;
    in.LoadModel(&loadedSource, &tree, &loadedGroups, &loadedCase);
    // All rounds bind the same loaded case and groups, so only the first one meets them unbound.
    const double bindMs = Median([&] { in.KoppelDataInterfaces(&loadedCase, &loadedGroups); });
    std::printf("%-28s %9.2f ms\n", "binding the interfaces", bindMs);

    // A case: 10,000 answered values, each answer a screen step on the path.
    int answered = 0;
    // The count runs on across all three loops, and each loop tests it. With 400 items per graph,
    // the 10,000 values fill the first 25 graphs and leave the rest unanswered.
    for (int g = 0; g < loadedCase.GraphCount() && answered < kCaseValues; ++g) {
        TGraph* graph = loadedCase.GetGraph(g);
        for (int n = 0; n < graph->NodeCount() && answered < kCaseValues; ++n) {
            TNode* node = graph->GetNode(n);
            node->SetStatus(nsInPath);
            for (int d = 0; d < node->DataCount() && answered < kCaseValues; ++d, ++answered) {
                TData* item = node->GetData(d);
                // The old value and status must be fetched before the setters overwrite them,
                // because the path item takes them along with the new status.
                const QString old = item->Value();
                const TDataStatus oldStatus = item->Status();
                item->SetValue(QStringLiteral("answer %1 for %2").arg(answered).arg(item->Name()));
                item->SetStatus(dsInterfacedPass);
                TGroup* group = loadedGroups.GetGroupByNode(node);
                // One marker per node, placed ahead of the path items of its four answers: 2,500
                // markers for 10,000 values.
                if (d == 0)
                    loadedCase.AddMarkerToPadList(node, item, group);
                loadedCase.AddToPathList(group, item, old, oldStatus, dsInterfacedPass);
            }
        }
    }
    const QString caseFile = dir.path() + QStringLiteral("/bench.case1.cas");
    const double saveMs = Median([&] { in.SaveCase(&loadedCase, caseFile); });
    // Written once more into memory, outside the clock, only to learn the section size for the two
    // case reports.
    TEngineWriter caseSections;
    in.WriteDataCase(caseSections, &loadedCase);
    std::printf("case: %d values, %d path items\n", answered, int(loadedCase.Pathlist().size()));
    Report("case save", saveMs, caseSections.Size(), QFileInfo(caseFile).size());

    // Each round loads into a new case, and freeing that case is part of the time, unlike in the
    // model read above.
    const double loadMs = Median([&] {
        TDataCase fresh;
        in.LoadCase(&fresh, &loadedGroups, caseFile);
        if (fresh.Pathlist().size() != loadedCase.Pathlist().size()) {
            std::fprintf(stderr, "FAILED: the loaded case holds %d path items of %d\n",
                         int(fresh.Pathlist().size()), int(loadedCase.Pathlist().size()));
            std::exit(1);
        }
    });
    Report("case load", loadMs, caseSections.Size(), QFileInfo(caseFile).size());

    // Goes through a whole start with new objects each round, their freeing included. The case
    // file is named through SetCasusFileName before LoadModel, instead of through a LoadCase call,
    // and binding comes last because it works on the loaded case and groups.
    const double startMs = Median([&] {
        TStateIOStream start;
        start.SetDirectory(dir.path());
        start.SetModuleName(QStringLiteral("bench"));
        start.SetCasusFileName(caseFile);
        TmodGroups startGroups;
        TDataCase startCase;
        TStringList startSource;
        TSourceTreeNodes startTree;
        start.LoadModel(&startSource, &startTree, &startGroups, &startCase);
        start.KoppelDataInterfaces(&startCase, &startGroups);
    });
    std::printf("%-28s %9.2f ms\n", "model + case + binding", startMs);
    return 0;
}
