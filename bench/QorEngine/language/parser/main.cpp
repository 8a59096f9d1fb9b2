// Parser benchmark: generates models of a given number of statements, parses them and
// prints statements per second, the time per statement (to show that parsing is linear
// in the size) and the peak memory of the process.
#include "QorEngine/language/uQorParser.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

// A model of `statements` statements in nodes of 50, graphs of 20 nodes, mixing every
// statement kind; one statement a line, like hand-written models.
// Statements each line of the mix holds in the tree: an if with both branches is three, a
// repeat with its body two, a block of two goto statements two.
constexpr int TreeStatements[10] = {1, 3, 1, 1, 1, 1, 2, 1, 1, 2};

QString GenerateModel(int statements)
{
    QString text = QStringLiteral("model bench;\n");
    int written = 0;
    for (int g = 0; written < statements; ++g) {
        text += QStringLiteral("graph g%1;\nbegin\n").arg(g);
        for (int n = 0; n < 20 && written < statements; ++n) {
            text +=
                QStringLiteral("  node n%1;\n  var a, b, c;\n  dataset rows: g%2;\n  begin\n").arg(n).arg(g);
            for (int s = 0; s < 50 && written < statements; ++s, ++written) {
                switch (written % 10) {
                case 0: text += QStringLiteral("    a := b + c * 2 - (a div 3);\n"); break;
                case 1:
                    text += QStringLiteral("    if a >= 10 then b := 'groot' else b := 'klein';\n");
                    break;
                case 2: text += QStringLiteral("    ask a;\n"); break;
                case 3: text += QStringLiteral("    c := concat(a, ', ', upper(b), ^c);\n"); break;
                case 4: text += QStringLiteral("    rows[1].n0.a := not (a = b) and (c <> 1.5);\n"); break;
                case 5: text += QStringLiteral("    call g%1[a + 1];\n").arg(g); break;
                case 6: text += QStringLiteral("    repeat a := a - 1 until a < 0;\n"); break;
                case 7: text += QStringLiteral("    show(a);\n"); break;
                case 8: text += QStringLiteral("    { checked } goto n%1;\n").arg(n); break;
                default: text += QStringLiteral("    begin lock; callnext g%1 end;\n").arg(g); break;
                }
            }
            text += QStringLiteral("  end;\n");
        }
        text += QStringLiteral("end.\n");
    }
    return text;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long PeakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct TTiming {
    double Wall = 1e9;
    double Cpu = 1e9;
};

int ExpectedTreeStatements(int statements)
{
    int expected = 0;
    for (int i = 0; i < statements; ++i)
        expected += TreeStatements[i % 10];
    return expected;
}

int TreeStatementCount(const TSourceTreeNodes& tree)
{
    int count = 0;
    for (int i = 0; i < tree.Count(); ++i)
        switch (tree.GetItem(i)->NodeType()) {
        case snAssignment_statement:
        case snIf_statement:
        case snRepeat_statement:
        case snGoto_statement:
        case snIO_statement:
        case snExternal_procedure: ++count; break;
        default: break;
        }
    return count;
}

// The best of three parses (wall clock and processor time, in seconds); fails loudly when
// the model does not parse or its tree lacks statements.
TTiming ParseSeconds(const QString& text, int statements, int& nodes)
{
    TTiming best;
    for (int round = 0; round < 3; ++round) {
        TQorParser parser;
        QElapsedTimer timer;
        const double cpu = CpuSeconds();
        timer.start();
        parser.SetSourceText(text);
        const bool ok = parser.Parse();
        best.Wall = std::min(best.Wall, timer.nsecsElapsed() / 1e9);
        best.Cpu = std::min(best.Cpu, CpuSeconds() - cpu);
        if (!ok) {
            std::fprintf(stderr, "parse failed: %s\n", qPrintable(parser.Errors().join(u'\n')));
            std::exit(1);
        }
        nodes = parser.ParseNodeList()->Count();
        if (const int found = TreeStatementCount(*parser.ParseNodeList());
            found != ExpectedTreeStatements(statements)) {
            std::fprintf(stderr, "FAILED: the tree holds %d statements, %d were written\n", found,
                         ExpectedTreeStatements(statements));
            std::exit(1);
        }
    }
    return best;
}

} // namespace

int main()
{
    const long baseKb = PeakMemoryKb();
    const QString model = GenerateModel(100000);
    const long textKb = PeakMemoryKb();
    int nodes = 0;
    const TTiming timing = ParseSeconds(model, 100000, nodes);
    std::printf("model of 100000 statements: %lld characters, %d tree nodes\n",
                static_cast<long long>(model.size()), nodes);
    std::printf("parse: %.1f ms wall, %.1f ms processor time\n", timing.Wall * 1e3, timing.Cpu * 1e3);
    std::printf("statements per second: %.0f (wall), %.0f (processor time); goal: at least 1000000\n",
                100000 / timing.Wall, 100000 / timing.Cpu);
    std::printf("peak memory: %.1f MB (process start %.1f MB, model text %.1f MB)\n", PeakMemoryKb() / 1024.0,
                baseKb / 1024.0, (textKb - baseKb) / 1024.0);

    std::printf("\nlinearity (processor time):\n%12s %12s %14s\n", "statements", "ms", "ns/statement");
    for (int statements : {12500, 25000, 50000, 100000, 200000, 400000}) {
        const QString text = GenerateModel(statements);
        const double s = ParseSeconds(text, statements, nodes).Cpu;
        std::printf("%12d %12.1f %14.0f\n", statements, s * 1e3, s * 1e9 / statements);
    }
    return 0;
}
