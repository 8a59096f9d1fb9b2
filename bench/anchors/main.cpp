// The model-language side of the outside anchors, one whole process a measurement:
//   bench_anchor_qor run MODEL RUNS   compiles the model, runs it RUNS times over a fresh
//                                     case each and prints the first node's final values
//   bench_anchor_qor parse MODEL      parses the model and prints its statement count
// Fails loudly (exit 1, nothing printed on stdout) when the work did not happen.
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/language/uQorParser.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uQorEngine.h"

#include <QFile>
#include <cstdio>

namespace {

// Returns the exit code so that a caller can report and leave in one statement. The message goes
// to stderr, which keeps stdout empty for whoever reads the results.
int Fail(const QString& Message)
{
    std::fprintf(stderr, "bench_anchor_qor: %s\n", qPrintable(Message));
    return 1;
}

// The path is in the local 8-bit encoding, as it comes from the command line, while the content is
// read as UTF-8. When the file can't be opened, Text is left untouched.
bool ReadSource(const char* Path, QString& Text)
{
    QFile file(QString::fromLocal8Bit(Path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Text = QString::fromUtf8(file.readAll());
    return true;
}

// Decides what the parse mode counts. A new kind of statement in the language has to be added
// here, or it falls under default and is left out of the count.
bool IsStatement(TSourceTreeNodeType Kind)
{
    switch (Kind) {
    case snAssignment_statement:
    case snIf_statement:
    case snRepeat_statement:
    case snGoto_statement:
    case snIO_statement:
    case snExternal_procedure: return true;
    default: return false;
    }
}

// Compiles once and runs the same tree Runs times. Case and engine are made anew in each pass, so
// no value carries over from one run to the next. Runs must be at least 1, which main checks; with
// 0 the line of values would be empty.
int Run(const QString& Source, int Runs)
{
    TCompiledModel model;
    if (!CompileModelSource(Source, model))
        return Fail(QStringLiteral("model does not compile: ") + model.Errors.join(u'\n'));
    qint64 statements = 0;
    QString values;
    for (int run = 0; run < Runs; ++run) {
        TDataCase dataCase;
        CompiledModelToDataCase(model, dataCase);
        TmodEngine engine;
        TQorEngine::AddMethods(&engine);
        engine.Start(model.Tree.get(), &dataCase);
        engine.Run();
        // A run that halts anywhere but at the end would add a partial statement count, so it ends
        // the whole measurement.
        if (engine.RequestState() != erEnd)
            return Fail(QStringLiteral("run %1 did not reach the end").arg(run));
        statements += engine.StatementCounter();
        TGraph* graph = dataCase.GetGraph(0);
        TNode* node = graph && graph->NodeCount() > 0 ? graph->GetNode(0) : nullptr;
        if (!node)
            return Fail(QStringLiteral("the model has no node"));
        // Cleared in each pass, so only the last run's values are printed, in the form "a=1 b=2".
        // They are read before Stop and while dataCase still exists.
        values.clear();
        for (int d = 0; d < node->DataCount(); ++d)
            values += QStringLiteral("%1%2=%3").arg(d ? QStringLiteral(" ") : QString(),
                                                    node->GetData(d)->Name(), node->GetData(d)->Value());
        engine.Stop();
    }
    std::printf("%s\nstatements %lld in %d runs\n", qPrintable(values), statements, Runs);
    return 0;
}

// Parses without compiling, so the time of the process holds no compile or run work. The tree is
// reached through a pointer obtained from the parser, which therefore stays alive until the count
// is done.
int Parse(const QString& Source)
{
    TQorParser parser;
    parser.SetSourceText(Source);
    if (!parser.Parse())
        return Fail(QStringLiteral("parse failed: ") + parser.Errors().join(u'\n'));
    const TSourceTreeNodes* tree = parser.ParseNodeList();
    int statements = 0;
    for (int i = 0; i < tree->Count(); ++i)
        statements += IsStatement(tree->GetItem(i)->NodeType()) ? 1 : 0;
    std::printf("statements %d\n", statements);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Stays empty with fewer than two arguments, which makes the check below fall through to the
    // usage text.
    const QByteArray mode = argc > 2 ? QByteArray(argv[1]) : QByteArray();
    QString source;
    // Each mode is tied to its own argument count: "run" with argc 3 fails both halves and ends
    // with exit code 2, which sets wrong usage apart from failed work.
    if ((mode != "run" || argc != 4) && (mode != "parse" || argc != 3)) {
        std::fprintf(stderr, "usage: bench_anchor_qor run MODEL RUNS | parse MODEL\n");
        return 2;
    }
    if (!ReadSource(argv[2], source))
        return Fail(QStringLiteral("cannot read ") + QString::fromLocal8Bit(argv[2]));
    // Turns exceptions from the parser or the engine into the same message and exit code 1 as
    // other failures.
    try {
        if (mode == "run") {
            bool ok = false;
            const int runs = QByteArray(argv[3]).toInt(&ok);
            // Both tests are needed: "abc" fails the conversion, while "0" converts well and is
            // refused by the lower bound.
            if (!ok || runs < 1)
                return Fail(QStringLiteral("RUNS is no positive number"));
            return Run(source, runs);
        }
        return Parse(source);
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}
