// JovikSetup_ora: the setup tool. Its messages go through a small Qt implementation of the
// user-interaction interface, with Qt's Dutch texts for the standard buttons.
#include "common/UserInteraction.h"
#include "tools/setup/uMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {

class TQtUserInteraction : public TUserInteraction {
public:
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        static const std::pair<TMsgDlgBtn, QMessageBox::StandardButton> map[] = {
            {mbYes, QMessageBox::Yes},         {mbNo, QMessageBox::No},
            {mbOK, QMessageBox::Ok},           {mbCancel, QMessageBox::Cancel},
            {mbAbort, QMessageBox::Abort},     {mbRetry, QMessageBox::Retry},
            {mbIgnore, QMessageBox::Ignore},   {mbAll, QMessageBox::YesToAll},
            {mbNoToAll, QMessageBox::NoToAll}, {mbYesToAll, QMessageBox::YesToAll},
            {mbHelp, QMessageBox::Help},       {mbClose, QMessageBox::Close}};
        QMessageBox::StandardButtons standard;
        for (const auto& [ours, theirs] : map)
            if (buttons.Contains(ours))
                standard |= theirs;
        if (!standard)
            standard = QMessageBox::Ok;
        const QMessageBox::Icon icon = type == mtError          ? QMessageBox::Critical
                                       : type == mtWarning      ? QMessageBox::Warning
                                       : type == mtConfirmation ? QMessageBox::Question
                                                                : QMessageBox::Information;
        QMessageBox box(icon, QApplication::applicationDisplayName(), text, standard,
                        QApplication::activeWindow());
        switch (box.exec()) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Abort: return mrAbort;
        case QMessageBox::Retry: return mrRetry;
        case QMessageBox::Ignore: return mrIgnore;
        case QMessageBox::YesToAll: return mrYesToAll;
        case QMessageBox::NoToAll: return mrNoToAll;
        case QMessageBox::Help: return mrHelp;
        case QMessageBox::Close: return mrClose;
        default: return mrCancel;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("JovikSetup_ora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Jovik Setup"));
    QTranslator qtbase;
    if (qtbase.load(QLocale(QStringLiteral("nl_NL")), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);
    SetUserInteraction(std::make_shared<TQtUserInteraction>());
    TfrmMain form;
    form.exec();
    return 0;
}
