// The user-interaction interface: data modules ask their questions and report
// their errors through it instead of showing dialogs themselves. The screens
// install a Qt implementation; tools, the print engine and the tests a headless one.
#pragma once

#include "common/TSet.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14
};

class TUserInteraction;
TUserInteraction& UserInteraction();

class TUserInteraction {
public:
    virtual ~TUserInteraction() = default;
    // Shows a message with the given buttons and answers the button pressed.
    virtual TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;

    void ShowMessage(const QString& text) { MessageDlg(text, mtInformation, {mbOK}); }
    void ShowError(const QString& text) { MessageDlg(text, mtError, {mbOK}); }
    void ShowWarning(const QString& text) { MessageDlg(text, mtWarning, {mbOK}); }
    bool AskYesNo(const QString& text) { return MessageDlg(text, mtConfirmation, {mbYes, mbNo}) == mrYes; }
    bool AskRetryCancel(const QString& text)
    {
        return MessageDlg(text, mtWarning, {mbRetry, mbCancel}) == mrRetry;
    }
    // The user is told that work is under way (the hourglass) until the matching EndWait;
    // pairs may nest. Without a screen nothing is shown.
    virtual void BeginWait() {}
    virtual void EndWait() {}
};

// BeginWait for the life of the object, so the end also comes on an exception.
class TUserWait {
public:
    TUserWait() { UserInteraction().BeginWait(); }
    ~TUserWait() { UserInteraction().EndWait(); }
    TUserWait(const TUserWait&) = delete;
    TUserWait& operator=(const TUserWait&) = delete;
};

// Answers without a screen: each message goes to the log sink; answers come from a
// queue of scripted answers, else the first of OK, Yes, Retry, Cancel, No the
// buttons offer (a question with Cancel therefore cancels).
class THeadlessUserInteraction : public TUserInteraction {
public:
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;

    void QueueAnswer(TModalResult answer);
    QStringList Messages() const;
    void ClearMessages();
    // Where the shown texts are logged; by default Qt's message handler.
    void SetLogSink(std::function<void(const QString&)> sink);

private:
    mutable std::mutex FMutex;
    std::deque<TModalResult> FAnswers;
    QStringList FMessages;
    std::function<void(const QString&)> FSink;
};

// The interaction in use: a headless one until a program installs another.
TUserInteraction& UserInteraction();
void SetUserInteraction(std::shared_ptr<TUserInteraction> interaction);
