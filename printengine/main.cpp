// YolPE_ora: the print engine. Makes the one document of the job file named on its command
// line. "/UNATTENDED", or JOVIK_UNATTENDED=1 in the environment, answers every box without a
// user (for callers' tests and unattended runs) and only logs a document it would open. Exit code 0 after
// success, else 1.
#include "common/UserInteraction.h"
#include "common/controls/uQtUserInteraction.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/couplings/mail/uYolMail.h"
#include "platform/uDesktopOpener.h"
#include "printengine/fmMailOrLetter.h"
#include "printengine/fmMain.h"

#include <QApplication>

namespace {

// The output step's mail window is the program's one mail window.
class TYolMailVenster : public TMailVenster {
public:
    TYolMailVenster(TmodDataParent& Data, int Gebied, bool Unattended) : FMail(YolMail(Data))
    {
        FMail.SetHuidigGebied(Gebied);
        FMail.SetUnattended(Unattended);
    }
    void SetDontOpen(bool Value) override { FMail.SetDontOpen(Value); }
    void PrepMail(int SubjectID, int ZaakID, int NietVerzonden, const QString& Text) override
    {
        FMail.PrepMail(SubjectID, ZaakID, NietVerzonden != 0, Text);
    }
    void SendMessage(const QString& TargetPath) override { FMail.SendMessage(TargetPath); }

private:
    TfrmYolMail& FMail;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Yol Print Engine"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool unattended = ParseCommandLine(arguments).Unattended ||
                            qEnvironmentVariable("JOVIK_UNATTENDED") == QLatin1String("1");
    if (unattended) {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        // Nobody to look at an opened document: the log says what would have opened.
        SetDocumentOpener([](const QUrl& Url) {
            Log().AddLog(ltStandard, QStringLiteral("Niet geopend (zonder gebruiker): ") + Url.toLocalFile());
            return true;
        });
    } else
        InstallQtUserInteraction();
    SetMailVensterFactory([unattended](TmodDataParent& Data, int Gebied) {
        return std::make_unique<TYolMailVenster>(Data, Gebied, unattended);
    });
    InstallCorsaCoupling();
    Log().SetLogName(QStringLiteral("jovprinter.txt"));
    Log().SetLogTypes({});
    TfrmMain window(arguments);
    if (!unattended)
        SetUitvoerKeuzes(std::make_shared<TDialoogKeuzes>(&window));
    window.show();
    app.exec();
    Log().Flush();
    return window.ExitCode();
}
