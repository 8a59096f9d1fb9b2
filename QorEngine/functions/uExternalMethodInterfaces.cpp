/*
 * Resolves a data name against the current case and hands back the item's edited value instead of
 * its accepted one. Reading is not free of effects: it also changes the item's status, so a rule
 * that merely looks at the value alters the case. A name that leads to no item changes nothing and
 * leaves Result as the caller passed it.
 */
#include "QorEngine/functions/uExternalMethodInterfaces.h"

#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "common/SysUtils.h"
#include "common/uLog.h"

QString TQorEMIUseEditedValue::HelpText()
{
    return QStringLiteral(
        "Returns the value being typed for a data item on the question screen, before it is "
        "accepted; the item then counts as valued by the rules.\r\n\r\n"
        "Syntax: editedvalue(DATANAME)");
}

QString TQorEMIUseEditedValue::Example()
{
    return QStringLiteral("a := editedvalue('question1');");
}

void TQorEMIUseEditedValue::Initialize()
{
    FIndex = 601;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMIUseEditedValue::Execute(const TQorParameters& Parameters, QString& Result)
{
    Log().AddLog(ltDebug, QStringLiteral("Executing editedvalue procedure"));
    CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
    const QString& name = Parameters[0];
    TGraph* graph = FDatacase ? FDatacase->CurrentGraph() : nullptr;
    // The iteration only serves the log lines; the lookup itself works from the case and the name.
    const int iteration = graph ? graph->Iteration() : 0;
    Log().AddLog(ltDebug,
                 Format("Executing editedvalue procedure dataname %s with iteration %d", name, iteration));
    TData* data = nullptr;
    try {
        QString rest;
        data = FindDataByPath(FDatacase, name, false, nullptr, rest);
    } catch (const std::exception&) {
        // A name that is no path of this case is simply not found.
        data = nullptr;
    }
    // Covers both a lookup that returned null and one that threw.
    if (!data) {
        Log().AddLog(ltDebug, Format("did not find the data %s %d", name, iteration));
        return;
    }
    Result = data->EditedValue();
    // Valued by the rules from now on, so that a later start value leaves it alone.
    data->SetStatus(dsInferred);
}
