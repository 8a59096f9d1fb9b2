// Benchmark of the statement interpreter: generated models of assignments, arithmetic,
// comparisons and built-in function calls run from their start to their end, each run
// within the statement limit, until 10,000,000 statements have run; prints statements/s.
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/qorlib.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

namespace {

constexpr qint64 kStatements = 10000000;

// A small built-in function: the larger of two numbers.
class TBenchMax : public TQorExternalMethodOf<TBenchMax> {
public:
    static QString Name() { return QStringLiteral("bigger"); }
    void Initialize() override { FParameterCount = QorParameterCount({2}); }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
        static const TFormatSettings settings = EngineFormatSettings();
        Result = StrToFloatOrZero(Parameters[0], settings) > StrToFloatOrZero(Parameters[1], settings)
                     ? Parameters[0]
                     : Parameters[1];
    }
};

// One loop body statement drawn from the mix.
QString RandomStatement(QRandomGenerator& random)
{
    static const char* const mix[] = {
        "a := a + 3",
        "b := (a * 2) mod 7 + 0.5",
        "c := bigger(i, b)",
        "if a > b then t := 'x' else t := 'y'",
        "d := i div 3 - c",
        "t := c + 'z'",
        "e := a / 4",
        "if (i mod 2 = 0) and (t <> '') then d := 1 else d := 0",
        "c := bigger(a - i, 17) * 2",
        "t := 'reset'",
    };
    return QString::fromLatin1(mix[random.bounded(int(std::size(mix)))]);
}

// A model whose loop body has Body statements, iterated so that a run stays under the limit.
QString GenerateModel(QRandomGenerator& random, int Body)
{
    // Per iteration: the body, the repeat itself, the loop counter, and one more for a branch.
    const int iterations = (TmodEngine::StatementLimit - 100) / (2 * Body + 2);
    QStringList body;
    for (int s = 0; s < Body; ++s)
        body << RandomStatement(random);
    return QStringLiteral("model bench%1; graph main; begin node n; var i, a, b, c, d, e, t; begin\n"
                          "  i := 0; a := 1; b := 2; t := '';\n"
                          "  repeat\n    %2;\n    i := i + 1\n  until i = %3\n"
                          "end; end.")
        .arg(Body)
        .arg(body.join(QStringLiteral(";\n    ")))
        .arg(iterations);
}

} // namespace

int main(int argc, char** argv)
{
    // An optional argument runs fewer (or more) statements, for profiling.
    const qint64 total = argc > 1 ? QByteArray(argv[1]).toLongLong() : kStatements;
    QRandomGenerator random(20240601);
    std::vector<std::unique_ptr<TCompiledModel>> models;
    for (int body : {3, 5, 8, 12}) {
        auto model = std::make_unique<TCompiledModel>();
        if (!CompileModelSource(GenerateModel(random, body), *model)) {
            std::printf("model does not compile: %s\n", qPrintable(model->Errors.join('\n')));
            return 1;
        }
        models.push_back(std::move(model));
    }

    qint64 statements = 0;
    qint64 runs = 0;
    qint64 nsecs = 0;
    while (statements < total) {
        const TCompiledModel& model = *models[std::size_t(runs % qint64(models.size()))];
        TDataCase dataCase;
        CompiledModelToDataCase(model, dataCase);
        TmodEngine engine;
        engine.ExternalMethods().AddMethod<TBenchMax>();
        engine.Start(model.Tree.get(), &dataCase);
        QElapsedTimer timer;
        timer.start();
        engine.Run();
        nsecs += timer.nsecsElapsed();
        if (engine.RequestState() != erEnd) {
            std::printf("run %lld did not end\n", runs);
            return 1;
        }
        statements += engine.StatementCounter();
        ++runs;
        engine.Stop();
    }
    const double seconds = double(nsecs) / 1e9;
    std::printf("statements run               %12lld in %lld runs\n", statements, runs);
    std::printf("time in the interpreter      %12.3f s\n", seconds);
    std::printf("statements per second        %12.0f (goal: over 5000000)\n", double(statements) / seconds);
    return 0;
}
