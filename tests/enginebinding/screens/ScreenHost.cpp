/*
 * Compiles a model with the external compiler and runs it through the engine, with the screen
 * handlers drawing on a scroll area. The compile functions put the sources into a folder, and
 * their empty result means that the model file is there for TScreenRun to start from that same
 * folder. After Start, the lookups go from the engine's current group to a question, and by the
 * question's index to its widget, so their answers change with each step the engine takes.
 */
#include "ScreenHost.h"

#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/controls/uFormUtil.h"
#include "enginebinding/screens/uInterfacesWin32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

QString FixtureFolder()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/enginebinding/screens");
}

namespace {

QString RunCompiler(const QString& Dir, const QString& Name)
{
    // Only the .qor file is named on the command line; the .screens file lies beside it under the
    // same name. The wait is limited to one minute.
    QProcess tool;
    tool.start(
        QStringLiteral(QORMODELC_PATH),
        {QStringLiteral("--mdl"), Dir + u'/' + Name + QStringLiteral(".mdl"), Dir + u'/' + Name + ".qor"});
    if (!tool.waitForFinished(60000))
        return QStringLiteral("qormodelc did not finish");
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    // A failure without any error output still gives a text, because callers take an empty string
    // as success.
    return tool.exitCode() == 0 ? QString() : (errors.isEmpty() ? QStringLiteral("failed") : errors);
}

} // namespace

QString CompileFixture(const QString& Dir, const QString& Model)
{
    // The fixtures share their folder with the test sources, which are left out.
    for (const QString& file : QDir(FixtureFolder()).entryList(QDir::Files))
        if (!file.endsWith(QLatin1String(".cpp")) && !file.endsWith(QLatin1String(".h")))
            QFile::copy(FixtureFolder() + u'/' + file, Dir + u'/' + file);
    return RunCompiler(Dir, Model);
}

QString CompileModel(const QString& Dir, const QString& Name, const QString& Source, const QString& Screens)
{
    QFile source(Dir + u'/' + Name + ".qor");
    QFile screens(Dir + u'/' + Name + ".screens");
    if (!source.open(QIODevice::WriteOnly) || !screens.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the sources");
    source.write(Source.toUtf8());
    screens.write(Screens.toUtf8());
    // Closing flushes both files to disk before the compiler, a separate process, reads them.
    source.close();
    screens.close();
    return RunCompiler(Dir, Name);
}

TScreenRun::TScreenRun(const QString& Dir, const QString& Name)
{
    Screen.resize(720, 520);
    Engine.ModInterfaces()->SetIsWin32(true);
    TQorEngine::AddMethods(Engine.ModEngine());
    RegisterWin32Handlers(*Engine.ModGroups(), &Screen);
    Engine.SetShowMode(smShowDirect);
    Model.SetDirectory(Dir);
    Model.SetModelName(Name);
    Model.SetEnvironment(QStringLiteral("default"));
}

TScreenRun::~TScreenRun()
{
    // Runs before the members are destroyed, so the engine stops while the model and the scroll
    // area still exist.
    if (Engine.Running())
        Engine.Stop(true);
}

bool TScreenRun::Start(const QString& CaseId)
{
    const bool ok = Engine.Start(&Model, CaseId, false, false, 96, QString());
    if (ok)
        Model.DetachSourceTree();
    Screen.show();
    return ok;
}

QString TScreenRun::Group() const
{
    return Engine.LastGroup() ? Engine.LastGroup()->Name() : QString();
}

TData* TScreenRun::Item(const QString& Path) const
{
    const QStringList parts = Path.split(u'.');
    TDataCase* c = Engine.DataCase();
    // Exactly three parts are needed, as in "aanvraag.gegevens.naam".
    if (parts.size() != 3 || !c || !c->HasGraphByName(parts[0], 0))
        return nullptr;
    TNode* node = c->GetGraphByName(parts[0], 0)->GetNodeByName(parts[1]);
    return node ? node->GetDataByName(parts[2]) : nullptr;
}

QString TScreenRun::Value(const QString& Path) const
{
    TData* item = Item(Path);
    // The marker keeps an absent item apart from an empty value.
    return item ? item->Value() : QStringLiteral("<no item>");
}

TInterface* TScreenRun::Question(const QString& ItemOrName) const
{
    TGroup* group = Engine.LastGroup();
    for (int i = 0; group && i < group->InterfaceCount(); ++i) {
        TInterface* q = group->GetInterface(i);
        if ((q->Data() && q->Data()->Name() == ItemOrName) || q->Name() == ItemOrName)
            return q;
    }
    return nullptr;
}

QWidget* TScreenRun::Control(const QString& ItemOrName) const
{
    TInterface* q = Question(ItemOrName);
    if (!q || !Screen.widget())
        return nullptr;
    for (QObject* child : Screen.widget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Without the isValid test, a widget lacking the property would read as tag 0 and match
        // the question with index 0.
        if (w && w->property("Tag").isValid() && w->property("Tag").toInt() == q->Index())
            return w;
    }
    return nullptr;
}

void TScreenRun::Picture(const QString& Name)
{
    QDir().mkpath(QStringLiteral("question-screens"));
    EXPECT_TRUE(SaveFormAsPng(Screen, QStringLiteral("question-screens/") + Name + ".png"));
}
