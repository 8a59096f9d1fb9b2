/*
 * Merges requests for a rule pass into a zero-interval single-shot timer and runs the rules when
 * it fires. A suspended updater and a running pass both turn requests away, so a rule that sets
 * off a watched signal cannot loop.
 */
#include "common/controls/uActionUpdater.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

TActionUpdater::TActionUpdater(QObject* Parent) : QObject(Parent)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TActionUpdater::UpdateNow);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TActionUpdater::RequestUpdate);
}

void TActionUpdater::AddRule(QAction* Action, std::function<void(QAction&)> Rule)
{
    FRules.push_back({Action, std::move(Rule)});
    // Ignored when a rule adds a rule, but the running pass still reaches the new entry, as it
    // rereads the size.
    RequestUpdate();
}

void TActionUpdater::RequestUpdate()
{
    // Changes that the rules themselves make do not ask for another pass.
    if (!FSuspended && !FUpdating)
        FTimer.start();
}

void TActionUpdater::UpdateNow()
{
    // This pass also serves a request that is still waiting.
    FTimer.stop();
    if (FSuspended || FUpdating)
        return;
    FUpdating = true;
    std::erase_if(FRules, [](const TRule& rule) { return rule.Action.isNull(); });
    // By index and on a copy: a rule may add rules.
    for (std::size_t i = 0; i < FRules.size(); ++i) {
        // An action can be deleted by an earlier rule of the same pass, after the clean-up above.
        if (QAction* action = FRules[i].Action.data()) {
            const std::function<void(QAction&)> update = FRules[i].Update;
            update(*action);
        }
    }
    FUpdating = false;
}

void TActionUpdater::SetSuspended(bool Value)
{
    FSuspended = Value;
    if (Value)
        FTimer.stop();
    else
        RequestUpdate();
}
