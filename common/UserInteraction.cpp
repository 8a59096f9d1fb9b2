/*
 * Records each headless message and picks its answer under one mutex, then logs the text after the
 * lock is released. The same mutex guards the scripted answers and the sink. The process-wide
 * interaction sits in a shared pointer that is swapped as a whole, while callers get a plain
 * reference to its target, so a reference is good only as long as that object stays installed or
 * has another owner.
 */
#include "common/UserInteraction.h"

#include <QDebug>

TModalResult THeadlessUserInteraction::MessageDlg(const QString& text, TMsgDlgType type,
                                                  TMsgDlgButtons buttons)
{
    // Indexed by TMsgDlgType, so the order must follow that enum: mtError is 1 and gives "Error".
    static const char* kTypeNames[] = {"Warning", "Error", "Information", "Confirmation", "Message"};
    std::function<void(const QString&)> sink;
    TModalResult answer = mrNone;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FMessages << text;
        // The sink is copied to be called outside the lock; a sink that calls Messages() would
        // otherwise lock FMutex twice.
        sink = FSink;
        // A scripted answer is used up in queue order and is not checked against the buttons
        // offered.
        if (!FAnswers.empty()) {
            answer = FAnswers.front();
            FAnswers.pop_front();
        } else if (buttons.Contains(mbOK)) {
            answer = mrOk;
        } else if (buttons.Contains(mbYes)) {
            answer = mrYes;
        } else if (buttons.Contains(mbRetry)) {
            answer = mrRetry;
        } else if (buttons.Contains(mbCancel)) {
            answer = mrCancel;
        } else if (buttons.Contains(mbNo)) {
            answer = mrNo;
        }
    }
    const QString line = QStringLiteral("%1: %2").arg(QLatin1String(kTypeNames[type]), text);
    if (sink)
        sink(line);
    else
        qInfo().noquote() << line;
    return answer;
}

void THeadlessUserInteraction::QueueAnswer(TModalResult answer)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FAnswers.push_back(answer);
}

QStringList THeadlessUserInteraction::Messages() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FMessages;
}

void THeadlessUserInteraction::ClearMessages()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FMessages.clear();
}

void THeadlessUserInteraction::SetLogSink(std::function<void(const QString&)> sink)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FSink = std::move(sink);
}

namespace {

std::shared_ptr<TUserInteraction>& Current()
{
    static std::shared_ptr<TUserInteraction> current = std::make_shared<THeadlessUserInteraction>();
    return current;
}

} // namespace

TUserInteraction& UserInteraction()
{
    return *Current();
}

void SetUserInteraction(std::shared_ptr<TUserInteraction> interaction)
{
    // A null pointer brings back a fresh headless interaction, so Current() can be dereferenced
    // without a test.
    Current() = interaction ? std::move(interaction) : std::make_shared<THeadlessUserInteraction>();
}
