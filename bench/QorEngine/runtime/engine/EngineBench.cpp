// Benchmark of the engine facade: a large model file with a saved case half-way; prints the
// time from Start to the first question (what a user waits for when opening a workflow
// step) and the moves per second of 1,000 Next and Prior moves.
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/users/uUserManagement.h"
#include "ScriptedHandlers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Must stay above kAnsweredScreens: the timed rounds look for a question on screen
// kAnsweredScreens, so at least one screen has to be left without an answer.
constexpr int kNodes = 2000;
constexpr int kAnsweredScreens = 1000;
// Counts single moves, not pairs, and should be even: the timed loop makes kMoves / 2 pairs, so
// 1001 would make 1000 moves and still count 1001.
constexpr int kMoves = 1000;

// One graph of kNodes screens in a row, each asking two items and computing a third.
QString GenerateModel()
{
    // The name after "model" has to agree with the SetModelName call in TEngineRun and with the
    // file names in main. For n = 0 the loop adds node n0, which asks a0 and b0, sets c0 := a0 +
    // b0 and goes to n1.
    QString text = QStringLiteral("model large;\ngraph main;\nbegin\n");
    for (int n = 0; n < kNodes; ++n) {
        text += QStringLiteral("  node n%1;\n  var a%1, b%1, c%1;\n  begin\n    ask a%1;\n    ask b%1;\n"
                               "    c%1 := a%1 + b%1")
                    .arg(n);
        // The semicolon comes with the goto because it separates two statements. The last node
        // gets neither, since there is no node n2000 to go to.
        if (n + 1 < kNodes)
            text += QStringLiteral(";\n    goto n%1").arg(n + 1);
        text += QStringLiteral("\n  end;\n");
    }
    return text + QStringLiteral("end.\n");
}

// Holds one engine with what it needs around it. Members are destroyed in reverse order, so
// Screen, which the handlers get by reference, has to be declared before Engine to outlive it.
struct TEngineRun {
    THeadlessScreen Screen;
    TQorEngine Engine;
    TModelInfo Model;

    // Does all the set-up that comes before a start, so that a caller can build the run first and
    // time Start alone. Dir must already hold the saved model.
    explicit TEngineRun(const QString& Dir)
    {
        Engine.ModInterfaces()->SetIsWin32(true);
        TQorEngine::AddMethods(Engine.ModEngine());
        RegisterScriptedHandlers(*Engine.ModGroups(), Screen);
        Engine.SetShowMode(smShowDirect);
        Model.SetDirectory(Dir);
        Model.SetModelName(QStringLiteral("large"));
        Model.SetEnvironment(QStringLiteral("default"));
    }
    // Opens the model as user "bench", a name that returns in the case file name. On failure it
    // returns false and leaves the reason in Engine.LastError().
    bool Start()
    {
        const bool ok = Engine.Start(&Model, QStringLiteral("bench"), false, false, 96, QString());
        if (ok)
            Model.DetachSourceTree();
        return ok;
    }
};

} // namespace

// Works in three phases that share only the temporary directory: save the compiled model, answer
// half of it and save the case, then open that case in five timed rounds. Each phase depends on
// the files of the one before, so the order is fixed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        // The block ends the life of the compiled model, its groups and the stream before an
        // engine starts, so the engine is handed a directory and a model name and none of these
        // objects.
        TCompiledModel model;
        if (!CompileModelSource(GenerateModel(), model)) {
            std::fprintf(stderr, "model does not compile: %s\n", qPrintable(model.Errors.join('\n')));
            return 1;
        }
        TDataCase dataCase;
        CompiledModelToDataCase(model, dataCase);
        dataCase.SetVersion(QStringLiteral("1"));
        TmodGroups groups;
        TStateIOStream stream;
        MakeDefaultGroups(model, dataCase, groups, stream);
        stream.SetDirectory(dir.path());
        stream.SetModuleName(model.Name);
        TStringList source;
        source.SetText(model.Source);
        stream.SaveModel(&source, model.Tree.get(), &groups, &dataCase);
    }
    {
        // The saved case: half of the screens answered.
        TEngineRun run(dir.path());
        if (!run.Start()) {
            std::fprintf(stderr, "start failed: %s\n", qPrintable(run.Engine.LastError()));
            return 1;
        }
        // The answers for screen n are put in place before the Next that leaves it. For n = 3 they
        // are a3 = 3 and b3 = 6. After the last pass, n = 999, the engine should be at screen
        // 1000, which the timed rounds check.
        for (int n = 0; n < kAnsweredScreens; ++n) {
            run.Screen.Answers[QStringLiteral("a%1").arg(n)] = QString::number(n);
            run.Screen.Answers[QStringLiteral("b%1").arg(n)] = QString::number(2 * n);
            run.Engine.Next();
        }
        // Saving on exit is not switched off here, unlike in the timed rounds, because this case
        // is what they open.
        run.Engine.Stop(true);
    }
    // Both names are built from the model name "large" and the user "bench". They serve the size
    // report only; QFileInfo gives size 0 for a file that does not exist, so a wrong name shows up
    // as 0.0 KB.
    const QString modelFile = dir.path() + QStringLiteral("/large.mdl");
    const QString caseFile = dir.path() + QStringLiteral("/large.bench.cas");
    std::printf("model file %.1f KB (%d screens), case file %.1f KB (%d screens answered)\n",
                QFileInfo(modelFile).size() / 1024.0, kNodes, QFileInfo(caseFile).size() / 1024.0,
                kAnsweredScreens);

    std::vector<double> starts;
    double movesPerSecond = 0;
    for (int round = 0; round < 5; ++round) {
        TEngineRun run(dir.path());
        // Keeps a round from saving its own state, so that all five open the same half-answered
        // case.
        run.Engine.SetSaveOnExit(false);
        QElapsedTimer timer;
        timer.start();
        if (!run.Start()) {
            std::fprintf(stderr, "start failed: %s\n", qPrintable(run.Engine.LastError()));
            return 1;
        }
        // Taken before the check below, so looking up the control is not part of the start time.
        starts.push_back(timer.nsecsElapsed() / 1e6);
        // The first question is the first screen not answered in the saved case.
        if (!run.Screen.ControlByData(QStringLiteral("a%1").arg(kAnsweredScreens))) {
            std::fprintf(stderr, "FAILED: the engine did not stop at the question of screen %d\n",
                         kAnsweredScreens);
            return 1;
        }
        timer.restart();
        // Each pair goes one screen forward and one back, so the round stays around the first open
        // question instead of walking on through the model.
        for (int m = 0; m < kMoves / 2; ++m) {
            run.Engine.Next();
            run.Engine.Prior();
        }
        movesPerSecond = std::max(movesPerSecond, kMoves / (timer.nsecsElapsed() / 1e9));
        run.Engine.Stop(true);
    }
    // Sorting puts the best time in front and the median of the five rounds at index 5 / 2 = 2.
    std::sort(starts.begin(), starts.end());
    std::printf("start to the first question: best %.1f ms, median %.1f ms (goal under 50 ms)\n",
                starts.front(), starts[starts.size() / 2]);
    std::printf("Next/Prior moves: %.0f moves/s (best of 5 rounds of %d)\n", movesPerSecond, kMoves);
    return 0;
}
