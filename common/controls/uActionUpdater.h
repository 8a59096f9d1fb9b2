// Re-runs the actions' update rules (enabled, visible, checked) after focus,
// selection and data changes, since Qt has no idle pass that would do it. A form
// adds a rule per action and names the signals after which the rules must run again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QAction;

class TActionUpdater : public QObject {
    Q_OBJECT
public:
    // Watches the application's focus changes from the start.
    explicit TActionUpdater(QObject* Parent = nullptr);

    // The action's rule; it runs with every pass until the action is gone.
    void AddRule(QAction* Action, std::function<void(QAction&)> Rule);
    // Every emission of the signal asks for a pass (selection or data changes).
    template <typename Sender, typename Signal> void UpdateOn(const Sender* Object, Signal Changed)
    {
        connect(Object, Changed, this, &TActionUpdater::RequestUpdate);
    }
    // One pass on the next turn of the event loop, however often it is asked for.
    void RequestUpdate();
    // A pass now (before a menu shows, after a form filled itself).
    void UpdateNow();
    // While suspended no pass runs; resuming asks for one.
    void SetSuspended(bool Value);
    bool Suspended() const { return FSuspended; }

private:
    struct TRule {
        QPointer<QAction> Action;
        std::function<void(QAction&)> Update;
    };
    std::vector<TRule> FRules;
    QTimer FTimer;
    bool FSuspended = false;
    bool FUpdating = false;
};
