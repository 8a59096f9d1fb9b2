// qormodelc: compiles a model source file into the compiled source tree that model files
// carry and prints it as a listing (or, with --format, the model in the printer's layout;
// with --mdl, writes a model file with a default question screen per asking node, or the
// screens of the screen description beside the source: MODEL.screens, or --screens FILE).
// A developer tool: the programs themselves only load model files.
#include "QorEngine/language/uGenerateSource.h"
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/language/uQorParser.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uScreenDescription.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdio>

namespace {

// Answers 2 for a wrong command line, so that main can return it directly; failures in reading,
// compiling or writing give 1.
int Usage()
{
    std::fprintf(
        stderr,
        "usage: qormodelc [--format] [-o OUTPUT] [--mdl OUTPUT [--version TEXT] [--screens FILE]] MODEL\n");
    return 2;
}

// Model sources are UTF-8; older ones are single-byte text.
QString DecodeSource(const QByteArray& bytes)
{
    // The decoder runs when its result is assigned to the string, so hasError() has to be asked
    // after that. One invalid sequence switches the whole text to Latin-1: a byte E9 followed by a
    // space is not UTF-8 and becomes é.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// Lists the names with their indexes, indented by two spaces per level. In the output main puts
// the tree listing after it.
QString SymbolTable(const TCompiledModel& model)
{
    QString text = QStringLiteral("model %1\n").arg(model.Name);
    for (const TCompiledGraph& graph : model.Graphs) {
        text += QStringLiteral("graph %1 %2\n").arg(graph.Name).arg(graph.SourceTreeIndex);
        for (const TCompiledNode& node : graph.Nodes) {
            text += QStringLiteral("  node %1 %2 start %3\n")
                        .arg(node.Name)
                        .arg(node.SourceTreeIndex)
                        .arg(node.StartStatementIndex);
            // An entry with a dataset name gets a line of its own form: "data A 3" against
            // "dataset A 3 B", where B is the dataset name.
            for (const TCompiledData& data : node.Data)
                text += data.DatasetName.isEmpty()
                            ? QStringLiteral("    data %1 %2\n").arg(data.Name).arg(data.Index)
                            : QStringLiteral("    dataset %1 %2 %3\n")
                                  .arg(data.Name)
                                  .arg(data.Index)
                                  .arg(data.DatasetName);
        }
    }
    return text;
}

// The model file: the compiled tree, its start case and a default screen per asking node,
// replaced by the described screens when there is a screen description.
int WriteModelFile(const TCompiledModel& model, const QString& output, const QString& version,
                   const QString& screensFile)
{
    TDataCase dataCase;
    CompiledModelToDataCase(model, dataCase);
    // Set after the conversion, so that nothing it fills in can replace these values. The second
    // date is copied from the first instead of asking the clock again, which keeps the two equal.
    dataCase.SetVersion(version);
    dataCase.SetName(model.Name);
    dataCase.SetDateCreate(Now());
    dataCase.SetDateEnter(dataCase.DateCreate());
    TStateIOStream stream;
    const QFileInfo target(output);
    // Folder, module name and kind all follow from the output path: "x/a.b.MDLWF" gives module
    // name "a.b" and a workflow, as the case of the extension does not count.
    stream.SetDirectory(target.absolutePath());
    stream.SetModuleName(target.completeBaseName());
    stream.SetIsWorkFlow(target.suffix().compare(u"mdlwf", Qt::CaseInsensitive) == 0);
    TmodGroups groups;
    // Made even when there is a screen description, because ApplyScreenDescription works on these
    // groups.
    MakeDefaultGroups(model, dataCase, groups, stream);
    if (!screensFile.isEmpty()) {
        QFile screens(screensFile);
        if (!screens.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qormodelc: cannot read %s\n", qPrintable(screensFile));
            return 1;
        }
        QStringList errors;
        // Gets the folder of the description along with its text, so the working directory plays
        // no part. Its errors are printed and the function returns before the save below.
        if (!ApplyScreenDescription(DecodeSource(screens.readAll()), QFileInfo(screensFile).absolutePath(),
                                    model, dataCase, groups, stream, errors)) {
            for (const QString& error : errors)
                std::fprintf(stderr, "%s: %s\n", qPrintable(screensFile), qPrintable(error));
            return 1;
        }
    }
    TStringList source;
    source.SetText(model.Source);
    try {
        // The model file carries the source text as well as the tree, the screens and the start
        // case. An exception while building the stream is reported in the same way as one while
        // writing it.
        stream.SaveStreamToFile(stream.SaveModelToStream(&source, model.Tree.get(), &groups, &dataCase),
                                output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qormodelc: cannot write %s: %s\n", qPrintable(output), e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    bool format = false;
    QString output;
    QString input;
    QString modelFile;
    QString version = QStringLiteral("1");
    QString screensFile;
    // An option that takes a value uses the next argument as it stands, even one that starts with
    // a dash. As the last argument it matches no branch and leads to the usage text, as does a
    // second model name. When an option is repeated, the last value counts.
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--format"))
            format = true;
        else if (arguments[i] == QLatin1String("-o") && i + 1 < arguments.size())
            output = arguments[++i];
        else if (arguments[i] == QLatin1String("--mdl") && i + 1 < arguments.size())
            modelFile = arguments[++i];
        else if (arguments[i] == QLatin1String("--screens") && i + 1 < arguments.size())
            screensFile = arguments[++i];
        else if (arguments[i] == QLatin1String("--version") && i + 1 < arguments.size())
            version = arguments[++i];
        else if (input.isEmpty() && !arguments[i].startsWith(u'-'))
            input = arguments[i];
        else
            return Usage();
    }
    // A model is required, --format and --mdl exclude each other, and --screens has a meaning only
    // with --mdl.
    if (input.isEmpty() || (format && !modelFile.isEmpty()) ||
        (!screensFile.isEmpty() && modelFile.isEmpty()))
        return Usage();

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qormodelc: cannot read %s\n", qPrintable(input));
        return 1;
    }
    TCompiledModel model;
    const QString source = DecodeSource(file.readAll());
    QString result;
    if (format) {
        // Formatting needs the names, so it works on the parsed, uncompiled tree.
        TQorParser parser;
        parser.SetSourceText(source);
        if (!parser.Parse()) {
            for (const QString& error : parser.Errors())
                std::fprintf(stderr, "%s: %s\n", qPrintable(input), qPrintable(error));
            return 1;
        }
        // The parser stays in scope until the printer has finished with its node list.
        TPrettyprinter printer;
        printer.SetSourceTree(parser.ParseNodeList());
        printer.Execute();
        // The join puts line ends only between the lines, so the last one is added here.
        result = printer.Source().join(u'\n') + u'\n';
    } else {
        if (!CompileModelSource(source, model)) {
            for (const QString& error : model.Errors)
                std::fprintf(stderr, "%s: %s\n", qPrintable(input), qPrintable(error));
            return 1;
        }
        if (!modelFile.isEmpty()) {
            // The screen description beside the source, unless another is named.
            const QFileInfo info(input);
            // Only the last extension is replaced: "models/a.b.txt" looks for
            // "models/a.b.screens". When that file does not exist the default screens remain,
            // whereas a file named with --screens that cannot be read is an error.
            const QString beside = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".screens");
            if (screensFile.isEmpty() && QFileInfo::exists(beside))
                screensFile = beside;
            return WriteModelFile(model, modelFile, version, screensFile);
        }
        // Reached only without --format and --mdl.
        result = SymbolTable(model) + QStringLiteral("tree\n") + CompiledTreeListing(*model.Tree);
    }
    if (output.isEmpty()) {
        std::fputs(result.toUtf8().constData(), stdout);
        return 0;
    }
    // Opened only now that the result is complete, so a source with errors leaves an earlier
    // output file as it was.
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(result.toUtf8()) < 0) {
        std::fprintf(stderr, "qormodelc: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
