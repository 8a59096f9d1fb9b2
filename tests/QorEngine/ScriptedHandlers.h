// Headless interface handlers for tests and runs without a screen.
//
// A THeadlessScreen stands in for the scroll box of the step frame: the screen handlers
// put a record per drawn control in Controls instead of a widget, and take the user's
// answers from Answers. The fixed handler exchanges values with Host.
//
//   TmodGroups groups;
//   THeadlessScreen screen;
//   RegisterScriptedHandlers(groups, screen);   // the registry owns the handlers
//   screen.Answers["age"] = "42";               // typed into the control of data item "age"
//   screen.Host["income"] = "1000";             // read by a fixed interface of "income"
//   screen.Fail.insert("age");                  // its handler answers irFail from Run
//
// Screen handlers (kind "win32", components "edit", "label", "checkbox"; edit and checkbox
// take input): Run prepares the data value (current group only), draws a control tagged
// with the handler's UniqueTag and answers irWait. CheckData takes the scripted answer of
// the data item's name (without one the control's text stays the answer), validates it with
// ValidateInputValue and on success stores it as Value and EditedValue; else the message.
// SetData and DeleteInput remove the control (SetData also sets the item dsInterfacedWait);
// ClearOutput removes every control.
//
// The fixed handler (kind "fixed", component "scripted") answers irPass: interfaces of the
// write kinds (rwWrite, rwWriteOnStop, rwWriteOnLock) put the item's value into Host under
// its name; the others take Host's value of that name, when there is one, as Value and
// EditedValue. The status is left to the engine.
//
// Every Run is recorded in Runs as "component:name" (the data item's name, or the
// interface's name without one). The screen must outlive the groups module.
#pragma once

#include "QorEngine/runtime/uInterfacesClass.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class TmodGroups;

struct THeadlessControl {
    int Tag = 0;
    QString Component;
    QString DataName;
    QString Text;
};

class THeadlessScreen {
public:
    std::vector<THeadlessControl> Controls;
    // The answer typed per data item name.
    QMap<QString, QString> Answers;
    // The host's side of the fixed exchange, per data item name.
    QMap<QString, QString> Host;
    // Data item names (or interface names) whose handler answers irFail.
    QSet<QString> Fail;
    QStringList Runs;

    // None when no control has the tag.
    THeadlessControl* ControlByTag(int Tag);
    THeadlessControl* ControlByData(const QString& DataName);
    void RemoveTag(int Tag);
};

class TScriptedScreenHandler : public TInterfaceUITypeGenerator {
public:
    TScriptedScreenHandler(THeadlessScreen& Screen, const QString& Component, bool TakesInput);
    ~TScriptedScreenHandler() override;

    void InitGenerator() override;
    void DoneGenerator() override {}
    TInterfaceRequest Run(TGroup* AGroup) override;
    QString CheckData() override;
    void SetData() override;
    void DeleteInput() override;
    void ClearOutput() override;

private:
    THeadlessScreen& FScreen;
    QString FComponent;
    bool FTakesInput;
};

class TScriptedFixedHandler : public TInterfaceFixedTypeGenerator {
public:
    TScriptedFixedHandler(THeadlessScreen& Screen, const QString& Component = QStringLiteral("scripted"));
    ~TScriptedFixedHandler() override;

    void InitGenerator() override;
    void DoneGenerator() override {}
    TInterfaceRequest Run(TGroup* AGroup) override;
    QString GetTemplateXMl() override { return QString(); }
    void GetParamList(TStringList& ParamList) override { ParamList.Clear(); }

private:
    THeadlessScreen& FScreen;
    QString FComponent;
};

// Registers "edit", "label" and "checkbox" under "win32" and "scripted" under "fixed".
void RegisterScriptedHandlers(TmodGroups& Groups, THeadlessScreen& Screen);
