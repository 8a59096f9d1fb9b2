// A host for the renderer tests: a model source with its screen description compiled by the
// developers' model compiler, and one engine run over it with the fifteen on-screen
// handlers on a scroll area, as the workflow step frame runs a step.
#pragma once

#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/users/uUserManagement.h"

#include <QScrollArea>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

class TData;

// Readable QStrings in the test messages.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

class TInterface;

// Copies Source (model, screens and media files, by name from the fixture folder or as
// text) into Dir and runs qormodelc --mdl over it; the compiler's error output, empty when
// it succeeded.
QString CompileFixture(const QString& Dir, const QString& Model);
QString CompileModel(const QString& Dir, const QString& Name, const QString& Source, const QString& Screens);
// The folder of the fixtures beside the tests.
QString FixtureFolder();

struct TScreenRun {
    QScrollArea Screen;
    TQorEngine Engine;
    TModelInfo Model;

    TScreenRun(const QString& Dir, const QString& Name);
    ~TScreenRun();
    bool Start(const QString& CaseId = QStringLiteral("1"));
    QString Group() const;
    // The item graph.node.data of iteration 0; none when absent.
    TData* Item(const QString& Path) const;
    QString Value(const QString& Path) const;
    // The control of the current group's question bound to the item (or, for unbound
    // questions, with that interface name); none when absent.
    QWidget* Control(const QString& ItemOrName) const;
    TInterface* Question(const QString& ItemOrName) const;
    // Writes the screen as Name.png into the test's picture folder.
    void Picture(const QString& Name);
};
