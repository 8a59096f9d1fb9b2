/*
 * Answers the program's message dialogs and wait cursor with Qt widgets and loads Qt's Dutch
 * texts. One table ties a requested button to a Qt standard button and a modal result:
 * CreateMessageDlg reads it to add buttons, MessageDlgResult to translate the click. MessageDlg
 * runs these two around exec on the GUI thread. The application object has to exist before
 * InstallQtUserInteraction, as the translator becomes its child.
 */
#include "common/controls/uQtUserInteraction.h"

#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTranslator>

namespace {

// A row works in both directions, so a new standard button needs no more than its row to be shown
// and answered.
struct TButtonMap {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Standard;
    TModalResult Result;
};

// mbAll has no standard button of its own and is added with a text.
constexpr TButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},
    {mbClose, QMessageBox::Close, mrClose},
};

// The object name by which MessageDlgResult knows this button again; standardButton gives NoButton
// for a button added with a text.
const char* const kAllButton = "mbAll";

QString Caption(TMsgDlgType Type)
{
    switch (Type) {
    case mtWarning: return QStringLiteral("Waarschuwing");
    case mtError: return QStringLiteral("Fout");
    case mtInformation: return QStringLiteral("Informatie");
    case mtConfirmation: return QStringLiteral("Bevestigen");
    case mtCustom: break;
    }
    return QCoreApplication::applicationName();
}

QMessageBox::Icon Icon(TMsgDlgType Type)
{
    switch (Type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

std::unique_ptr<QMessageBox> CreateMessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                                              QWidget* Parent)
{
    auto box = std::make_unique<QMessageBox>(Icon(Type), Caption(Type), Text, QMessageBox::NoButton, Parent);
    box->setObjectName(QStringLiteral("MessageDlg"));
    for (const TButtonMap& map : kButtons) {
        if (Buttons.Contains(map.Button))
            box->addButton(map.Standard);
    }
    if (Buttons.Contains(mbAll))
        box->addButton(QStringLiteral("&Alles"), QMessageBox::YesRole)->setObjectName(kAllButton);
    if (box->buttons().isEmpty())
        box->addButton(QMessageBox::Ok);
    return box;
}

TModalResult MessageDlgResult(const QMessageBox& Box)
{
    QAbstractButton* clicked = Box.clickedButton();
    // No click to translate, as when the box was never run, counts as cancel.
    if (!clicked)
        return mrCancel;
    if (clicked->objectName() == QLatin1String(kAllButton))
        return mrAll;
    const QMessageBox::StandardButton standard = Box.standardButton(clicked);
    for (const TButtonMap& map : kButtons) {
        if (map.Standard == standard)
            return map.Result;
    }
    return mrCancel;
}

TModalResult TQtUserInteraction::MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons)
{
    TModalResult result = mrNone;
    const auto show = [&] {
        std::unique_ptr<QMessageBox> box =
            CreateMessageDlg(Text, Type, Buttons, QApplication::activeWindow());
        box->exec();
        result = MessageDlgResult(*box);
    };
    // Widgets belong to the GUI thread. Another thread queues the lambda there and blocks until it
    // has run, which is why result can be captured by reference. The direct call is needed too: a
    // blocking queued call from the GUI thread to itself would deadlock. The GUI thread must not
    // be waiting for the caller meanwhile.
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
    return result;
}

// Qt keeps a stack of override cursors, so nested waits restore in order; only the GUI
// thread may touch it.
void TQtUserInteraction::BeginWait()
{
    // Does nothing on another thread. EndWait makes the same test, so a pair called on one thread
    // stays balanced.
    if (QThread::currentThread() == qApp->thread())
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void TQtUserInteraction::EndWait()
{
    if (QThread::currentThread() == qApp->thread())
        QApplication::restoreOverrideCursor();
}

bool LoadQtTranslation()
{
    // The guarded pointer becomes null when the application deletes the translator, so a later
    // application object loads a new one.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    // Owned by the application, which removes it when it ends.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_nl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

void InstallQtUserInteraction()
{
    LoadQtTranslation();
    SetUserInteraction(std::make_shared<TQtUserInteraction>());
}
