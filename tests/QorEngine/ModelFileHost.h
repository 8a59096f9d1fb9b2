// A host that runs a model with its default question screens, either compiled in memory or
// loaded from a model file (and a case file), and answers the questions from a script: the
// way the engine's interfaces module records a screen per question on the path.
#pragma once

#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"

#include <QMap>
#include <QStringList>

class TModelFileRun : public TEngineInterfaces {
public:
    // Compiled in memory, with MakeDefaultGroups.
    explicit TModelFileRun(const QString& Source);
    // Loaded from Directory/Module.mdl, with the case file when CaseFile names one that exists.
    TModelFileRun(const QString& Directory, const QString& Module, const QString& CaseFile);
    ~TModelFileRun() override;

    TGroup* GetGroupByNode(TNode* Node) override { return Groups.GetGroupByNode(Node); }

    // Writes the model (in-memory form) as Directory/Module.mdl.
    void SaveModel(const QString& Directory, const QString& Module);
    bool SaveCase(const QString& FileName) { return Stream.SaveCase(&Case, FileName); }

    void Script(const QString& Name, const QStringList& Answers) { FAnswers[Name] = Answers; }
    // The answers not given yet.
    const QMap<QString, QStringList>& Answers() const { return FAnswers; }
    // One run of the interpreter, then the question it stops at is answered. False when the
    // model ended or no answer is left (the question then waits, its screen on the path).
    bool Step();
    bool RunToEnd(int MaxSteps = 500);
    TData* Waiting();

    // Every item of every graph iteration as "graph[iteration].node.data=value status", sorted.
    QStringList State();
    const QStringList& Asked() const { return FAsked; }

    TStateIOStream Stream;
    TmodGroups Groups;
    TSourceTreeNodes Tree;
    TCompiledModel Model;
    TStringList Source;
    TDataCase Case;
    TmodEngine Engine;
    QString CompileErrors;

private:
    QMap<QString, QStringList> FAnswers;
    QStringList FAsked;
};
