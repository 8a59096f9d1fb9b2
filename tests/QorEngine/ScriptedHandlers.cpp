/*
 * Simulates the engine's interface handlers against an in-memory screen. A handler's Run logs
 * itself in Runs and may be told to fail. After that a screen handler leaves a control in Controls
 * and waits, while the fixed handler exchanges a value with Host and passes at once. CheckData
 * later looks up the control that Run left under the handler's tag, so it has an effect only
 * between Run and a removal. All handlers share one THeadlessScreen by reference.
 */
#include "ScriptedHandlers.h"

#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"

#include <algorithm>

namespace {

// The item's name, or the interface's without one: the key of answers and failures.
QString KeyOf(const TInterfaceTypeGenerator& Handler)
{
    return Handler.Data() ? Handler.Data()->Name() : Handler.Name();
}

} // namespace

THeadlessControl* THeadlessScreen::ControlByTag(int Tag)
{
    // The pointer returned leads into the Controls vector, so adding or removing a control can
    // invalidate it; look it up again after a Run, SetData or DeleteInput.
    auto it = std::find_if(Controls.begin(), Controls.end(), [&](const auto& c) { return c.Tag == Tag; });
    return it == Controls.end() ? nullptr : &*it;
}

THeadlessControl* THeadlessScreen::ControlByData(const QString& DataName)
{
    auto it =
        std::find_if(Controls.begin(), Controls.end(), [&](const auto& c) { return c.DataName == DataName; });
    return it == Controls.end() ? nullptr : &*it;
}

void THeadlessScreen::RemoveTag(int Tag)
{
    std::erase_if(Controls, [&](const auto& c) { return c.Tag == Tag; });
}

// --- screen handlers ---------------------------------------------------------------

TScriptedScreenHandler::TScriptedScreenHandler(THeadlessScreen& Screen, const QString& Component,
                                               bool TakesInput)
    : FScreen(Screen), FComponent(Component), FTakesInput(TakesInput)
{
    // FComponent and FTakesInput are already initialised here, and InitGenerator copies both into
    // the inherited fields.
    Create();
}

TScriptedScreenHandler::~TScriptedScreenHandler()
{
    Destroy();
}

void TScriptedScreenHandler::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = FComponent;
    FHasInput = FTakesInput;
}

TInterfaceRequest TScriptedScreenHandler::Run(TGroup* AGroup)
{
    FScreen.Runs << FComponent + QLatin1Char(':') + KeyOf(*this);
    // The run is logged before this test, so a scripted failure still shows up in Runs, but it
    // draws nothing and leaves an earlier control in place.
    if (FScreen.Fail.contains(KeyOf(*this)))
        return irFail;
    // This comes before the control is built because the control's text is read from the item's
    // value below.
    if (AGroup && AGroup->IsCurrentGroup())
        PrepareDataValue();
    THeadlessControl control;
    control.Tag = FUniqueTag;
    control.Component = FComponent;
    control.DataName = FData ? FData->Name() : QString();
    control.Text =
        FData ? FData->Value() : InsertVariables(FText, false, AGroup ? AGroup->GetNode() : nullptr);
    // Removing first keeps one control per tag when a handler runs again; the redrawn control
    // moves to the end of Controls.
    FScreen.RemoveTag(FUniqueTag);
    FScreen.Controls.push_back(control);
    return irWait;
}

QString TScriptedScreenHandler::CheckData()
{
    // An empty message means no objection, so a label, a handler without an item and a control no
    // longer drawn all pass without storing anything.
    if (!FTakesInput || !FData)
        return QString();
    THeadlessControl* control = FScreen.ControlByTag(FUniqueTag);
    if (!control)
        return QString();
    const auto answer = FScreen.Answers.constFind(FData->Name());
    // The lookup tells a scripted empty answer from no answer: "" is validated as typed, while a
    // missing key falls back to the text drawn.
    const QString text = answer != FScreen.Answers.constEnd() ? *answer : control->Text;
    const QString message = ValidateInputValue(text, nullptr);
    // A rejected answer changes neither the control nor the item.
    if (message.isEmpty()) {
        control->Text = text;
        FData->SetValue(text);
        FData->SetEditedValue(text);
    }
    return message;
}

void TScriptedScreenHandler::SetData()
{
    FScreen.RemoveTag(FUniqueTag);
    if (FData)
        FData->SetStatus(dsInterfacedWait);
}

void TScriptedScreenHandler::DeleteInput()
{
    FScreen.RemoveTag(FUniqueTag);
}

void TScriptedScreenHandler::ClearOutput()
{
    FScreen.Controls.clear();
}

// --- fixed handler -----------------------------------------------------------------

TScriptedFixedHandler::TScriptedFixedHandler(THeadlessScreen& Screen, const QString& Component)
    : FScreen(Screen), FComponent(Component)
{
    Create();
}

TScriptedFixedHandler::~TScriptedFixedHandler()
{
    Destroy();
}

void TScriptedFixedHandler::InitGenerator()
{
    FInterfaceType = itFixed;
    FInterfaceComp = FComponent;
}

TInterfaceRequest TScriptedFixedHandler::Run(TGroup*)
{
    const QString key = KeyOf(*this);
    FScreen.Runs << FComponent + QLatin1Char(':') + key;
    if (FScreen.Fail.contains(key))
        return irFail;
    if (!FData)
        return irPass;
    if (FRWtype == rwWrite || FRWtype == rwWriteOnStop || FRWtype == rwWriteOnLock) {
        FScreen.Host[key] = FData->Value();
    } else if (FScreen.Host.contains(key)) {
        FData->SetValue(FScreen.Host.value(key));
        // Reads the value back from the item, so both fields agree on what SetValue stored.
        FData->SetEditedValue(FData->Value());
    }
    return irPass;
}

void RegisterScriptedHandlers(TmodGroups& Groups, THeadlessScreen& Screen)
{
    Groups.RegisterHandler(QStringLiteral("win32"),
                           new TScriptedScreenHandler(Screen, QStringLiteral("edit"), true));
    Groups.RegisterHandler(QStringLiteral("win32"),
                           new TScriptedScreenHandler(Screen, QStringLiteral("label"), false));
    Groups.RegisterHandler(QStringLiteral("win32"),
                           new TScriptedScreenHandler(Screen, QStringLiteral("checkbox"), true));
    Groups.RegisterHandler(QStringLiteral("fixed"), new TScriptedFixedHandler(Screen));
}
