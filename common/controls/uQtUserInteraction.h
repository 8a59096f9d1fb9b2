// The user-interaction interface on screen: message dialogs with Qt's standard
// buttons, shown in Dutch through Qt's own translation. Each program with screens
// calls InstallQtUserInteraction at start-up.
#pragma once

#include "common/UserInteraction.h"

#include <memory>

class QMessageBox;
class QWidget;

class TQtUserInteraction : public TUserInteraction {
public:
    // Shown modally over the active window; callable from any thread.
    TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) override;
    // The hourglass over the whole application.
    void BeginWait() override;
    void EndWait() override;
};

// The message box MessageDlg shows (the gallery shows it without a modal loop).
std::unique_ptr<QMessageBox> CreateMessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                                              QWidget* Parent);
TModalResult MessageDlgResult(const QMessageBox& Box);

// Loads qtbase_nl.qm from Qt's translations folder; false when it is not installed.
bool LoadQtTranslation();
// Loads the translation and installs TQtUserInteraction as the interaction in use.
void InstallQtUserInteraction();
