// A model file written the way the developers' compiler writes it, and one engine run as the
// workflow step frame runs it, with the headless handlers: for the tests that need a real
// engine over a real model file.
#pragma once

#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/users/uUserManagement.h"
#include "ScriptedHandlers.h"

#include <QString>
#include <QStringList>
#include <functional>

class TJumpListItem;
class TmodGroups;

// Writes Dir/<model>.mdl from model source with the default question screens; the model's name.
QString WriteModel(const QString& Dir, const QString& Source, const QString& Version = QStringLiteral("1"),
                   const std::function<void(TmodGroups&)>& Adjust = {});

struct TRun {
    THeadlessScreen Screen;
    TQorEngine Engine;
    TModelInfo Model;
    int Shows = 0;

    TRun(const QString& Dir, const QString& Name);
    ~TRun();
    // Starts on the case; the engine then owns the source tree (freed at Stop(true)).
    bool Start(const QString& CaseId = QStringLiteral("case1"));
    QString Group() const;
    QStringList Captions(bool Persistent = false) const;
    QString Value(const QString& Graph, const QString& Node, const QString& Data, int Iteration = 0) const;
    TJumpListItem* Entry(int Index) const;
};
