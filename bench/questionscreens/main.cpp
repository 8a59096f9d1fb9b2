// Benchmark of the question renderer: a model whose first screen has 100 questions, one of
// them a list of 10,000 dataset rows. Prints the time from the engine's start to the drawn
// screen, and of "Volgende" (every control checked, the answers taken, the next screen
// drawn): the wait a user has after a click. Goal: under 100 ms.
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uScreenDescription.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/users/uUserManagement.h"
#include "enginebinding/screens/uInterfacesWin32.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Counts the list as well: the loops below make 99 plain questions, q0 to q98, and keuze is the
// hundredth.
constexpr int kQuestions = 100;
// The number of records in the dataset, and so of the rows that the list has to offer.
constexpr int kRows = 10000;

// Writes the model's source: one node that asks all the questions and goes to a second node with a
// single question, so that "Volgende" has a next screen to draw.
QString Source()
{
    QString vars;
    QString asks;
    for (int q = 0; q < kQuestions - 1; ++q) {
        // Each name brings its own comma and space. The fixed name klaar follows the last one in
        // the template, so the declaration never ends in a loose comma.
        vars += QStringLiteral("q%1, ").arg(q);
        asks += QStringLiteral("    ask q%1;\n").arg(q);
    }
    return QStringLiteral(
               "model bench;\ngraph main;\nbegin\n  node vragen;\n  var %1klaar;\n"
               "  dataset bron: rij; keuze: rij;\n  begin\n%2    ask keuze;\n    goto einde\n"
               "  end;\n  node einde;\n  var ok;\n  begin\n    ask ok\n  end;\nend.\n"
               "graph rij;\nbegin\n  node r;\n  var naam;\n  begin\n    naam := ''\n  end;\nend.\n")
        .arg(vars, asks);
}

// The names used here must match the graph, nodes and variables that Source writes.
QString Screens()
{
    QString text = QStringLiteral("item main.vragen.keuze type=dataset\nscreen main.vragen\n");
    // Used in turn through q % 5, so the kinds of control are spread evenly over the screen.
    const char* kinds[] = {"edit", "numedit", "checkbox", "memo", "datetime"};
    // Three columns 170 apart and rows 30 apart. For q = 7 that gives a checkbox at left 10 + 1 *
    // 170 = 180 and top 10 + 2 * 30 = 70. The third column ends at 500, which leaves room for the
    // list at 520.
    for (int q = 0; q < kQuestions - 1; ++q)
        text += QStringLiteral("  %1 q%2 left=%3 top=%4 width=150\n")
                    .arg(QString::fromLatin1(kinds[q % 5]))
                    .arg(q)
                    .arg(10 + (q % 3) * 170)
                    .arg(10 + (q / 3) * 30);
    text += QStringLiteral("  listbox keuze left=520 top=10 width=200 height=400 source=\"main.vragen.bron\" "
                           "elements=\"r.naam\"\nscreen main.einde\n  edit ok\n");
    return text;
}

QString Rows()
{
    QString text = QStringLiteral("<dataset name=\"rij\">");
    // The row number fills both places of %1, the iteration and the text, so every row has a name
    // of its own.
    for (int r = 0; r < kRows; ++r)
        text += QStringLiteral(
                    "<graph iteration=\"%1\" name=\"rij\" tuplestatus=\"normal\" visibility=\"visible\">"
                    "<node name=\"r\"><data name=\"naam\">rij %1</data></node></graph>")
                    .arg(r);
    return text + QStringLiteral("</dataset>");
}

// Compiles the source, adds default groups and the screen description, and saves the model in Dir,
// where main's engine looks for it under the name bench. Faults in the source or the screens go to
// stderr and give false.
bool WriteModel(const QString& Dir)
{
    TCompiledModel model;
    if (!CompileModelSource(Source(), model)) {
        std::fprintf(stderr, "%s\n", qPrintable(model.Errors.join(u'\n')));
        return false;
    }
    TDataCase dataCase;
    CompiledModelToDataCase(model, dataCase);
    TmodGroups groups;
    TStateIOStream stream;
    MakeDefaultGroups(model, dataCase, groups, stream);
    QStringList errors;
    if (!ApplyScreenDescription(Screens(), Dir, model, dataCase, groups, stream, errors)) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.join(u'\n')));
        return false;
    }
    TNode* node = dataCase.GetGraphByName(QStringLiteral("main"), 0)->GetNodeByName(QStringLiteral("vragen"));
    // Must be done before SaveModel, so that the rows are stored with the model and are there when
    // the engine starts.
    node->GetDataByName(QStringLiteral("bron"))->SetValue(Rows());
    stream.SetDirectory(Dir);
    stream.SetModuleName(model.Name);
    TStringList source;
    source.SetText(model.Source);
    stream.SaveModel(&source, model.Tree.get(), &groups, &dataCase);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!WriteModel(dir.path()))
        return 1;
    constexpr int kRuns = 5;
    double startMs = 0, nextMs = 0, priorMs = 0;
    int controls = 0, rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Declared before the engine, so it is destroyed after it: the handlers registered below
        // hold a pointer to this area.
        QScrollArea screen;
        screen.resize(800, 600);
        // A hidden widget is not painted, so without this the repaints below would cost nothing
        // and the drawing would be missing from the times.
        screen.show();
        TQorEngine engine;
        engine.ModInterfaces()->SetIsWin32(true);
        TQorEngine::AddMethods(engine.ModEngine());
        RegisterWin32Handlers(*engine.ModGroups(), &screen);
        engine.SetShowMode(smShowDirect);
        TModelInfo info;
        info.SetDirectory(dir.path());
        info.SetModelName(QStringLiteral("bench"));
        info.SetEnvironment(QStringLiteral("default"));

        QElapsedTimer timer;
        timer.start();
        if (!engine.Start(&info, QString::number(run), false, false, 96, QString())) {
            std::fprintf(stderr, "start failed: %s\n", qPrintable(engine.LastError()));
            return 1;
        }
        info.DetachSourceTree();
        // repaint draws at once instead of leaving it to the event loop, so the time really ends
        // with a drawn screen.
        screen.widget()->repaint();
        startMs += timer.nsecsElapsed() / 1e6;
        controls = static_cast<int>(screen.widget()->children().size());
        for (QObject* child : screen.widget()->children())
            if (auto* list = qobject_cast<QListWidget*>(child))
                rows = list->count();
        // Gives the empty fields an answer before "Volgende" checks them. This falls between two
        // measurements, and the restart below leaves it out of both.
        for (QLineEdit* edit : screen.widget()->findChildren<QLineEdit*>())
            if (edit->text().isEmpty())
                edit->setText(QStringLiteral("1"));

        timer.restart();
        engine.Next();
        screen.widget()->repaint();
        nextMs += timer.nsecsElapsed() / 1e6;
        // Messages are shown for the first run only and cut at 300 characters, since five runs on
        // a hundred questions could otherwise flood the output.
        if (!engine.LastError().isEmpty() && run == 0)
            std::fprintf(stderr, "check messages: %s\n", qPrintable(engine.LastError().left(300)));
        timer.restart();
        // Goes back from the second screen, so the large one is built and drawn again.
        engine.Prior();
        screen.widget()->repaint();
        priorMs += timer.nsecsElapsed() / 1e6;
        engine.Stop(true);
    }
    std::printf("question screen of %d questions, list of %d dataset rows (%d controls drawn)\n", kQuestions,
                rows, controls);
    // These are means over the five runs, with the first and possibly slower one included.
    std::printf("  start to drawn screen:       %8.1f ms\n", startMs / kRuns);
    std::printf("  Volgende (check, take, draw): %8.1f ms\n", nextMs / kRuns);
    std::printf("  Vorige (the screen drawn again): %5.1f ms\n", priorMs / kRuns);
    return 0;
}
