// A host for the interpreter tests: compiles a model source, makes its data case, runs the
// interpreter and answers every question it stops at from a script, recording a question
// screen per data item on the path as the engine's interfaces module would.
#pragma once

#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/uDataCase.h"

#include <QMap>
#include <QStringList>
#include <map>
#include <memory>

class TInterviewHost : public TEngineInterfaces {
public:
    explicit TInterviewHost(const QString& Source);
    ~TInterviewHost() override;

    TGroup* GetGroupByNode(TNode* Node) override;

    // The answers given in turn to a question named like the data item.
    void Script(const QString& Name, const QStringList& Answers) { FAnswers[Name] = Answers; }
    // One run of the interpreter; then the question it stops at is answered. False when the
    // model ended or no answer is left.
    bool Step();
    // Runs and answers until the model ends; false when it stopped for want of an answer.
    bool RunToEnd(int MaxSteps = 500);

    // The item graph.node.data ("node.data" or "data" searches every graph) at an iteration.
    TData* Data(const QString& Path, int Iteration = 0);
    QString Value(const QString& Path, int Iteration = 0);
    TGraph* Graph(const QString& Name, int Iteration = 0);
    TNode* Node(const QString& GraphName, const QString& NodeName, int Iteration = 0);
    // A node's source position, for goto and runto by hand.
    int NodeSource(const QString& Name);

    // The questions asked so far, "name" or "name[iteration]" for iterations above 0.
    const QStringList& Asked() const { return FAsked; }
    // The data item the interpreter waits for, or none.
    TData* Waiting();

    TCompiledModel Model;
    TDataCase Case;
    TmodEngine Engine;
    // Set when the source does not compile.
    QString CompileErrors;

private:
    TGroup* GroupFor(TData* Item);

    std::map<int, std::unique_ptr<TGroup>> FGroups;
    QMap<QString, QStringList> FAnswers;
    QStringList FAsked;
};

// Captures the application log into a temporary file for one test.
class TLogCapture {
public:
    explicit TLogCapture(TLogTypes Types);
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    // The lines written so far.
    QStringList Lines();
    bool Contains(const QString& Line) { return Lines().contains(Line); }

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
