// The login dialog: preselection, the check of name and password, and the rights of the
// identified user.
#include "desk/admin/uInlog.h"

#include "common/dmInstance.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/admin/uInlogCheck.h"
#include "ui_uInlog.h"

#include <QCoreApplication>

// The command line without the program name and the Windows login are only the defaults;
// SetArguments and SetProcesEigenaar can replace them until exec() reads them.
TfrmInlog::TfrmInlog(TOraBaseDatabase& Db, TmodYolIniFile& Ini, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmInlog>()), FDb(Db), FIni(Ini),
      FArguments(QCoreApplication::arguments().mid(1)), FProcesEigenaar(GetWindowsUserName())
{
    ui->setupUi(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmInlog::cmdOKClick);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &TfrmInlog::reject);
    // Whether the password field shows depends on the chosen name, so each change of that name
    // evaluates it again.
    connect(ui->txtNaam, &QComboBox::currentTextChanged, this, &TfrmInlog::UpdatePasswordVisible);
}

TfrmInlog::~TfrmInlog() = default;

// FormShow runs before the modal loop on each call, so a second attempt starts with an empty
// password, a fresh preselection and a higher attempt number.
int TfrmInlog::exec()
{
    FormShow();
    return QDialog::exec();
}

// QDialog::reject would end with 0; callers tell cancel from retry by the code, so this ends with
// 2. Escape and closing the window come through here too.
void TfrmInlog::reject()
{
    done(2); // mrCancel
}

void TfrmInlog::FormShow()
{
    Log().AddLog(ltDebug, QStringLiteral("Getting inlognaam from windows"));
    // The ID kept from an earlier login goes in as the current one. The result may be 0 when a
    // name matched nobody; the lookup below then decides whether such a user exists.
    FGebruiker.ID = PreselectInlogID(FDb, FGebruiker.ID, FArguments, FProcesEigenaar);
    Log().AddLog(ltDebug, QStringLiteral("got inlognaam"));
    ui->txtWachtwoord->clear();
    // The names are loaded once per dialog object; later attempts reuse the list.
    if (ui->txtNaam->count() == 0) {
        Log().AddLog(ltDebug, QStringLiteral("making list inlog"));
        TQueryHandle q = FDb.OpenQuery(QStringLiteral(
            "SELECT INLOGNAAM FROM GEBRUIKER WHERE INLOGNAAM IS NOT NULL ORDER BY GEBRUIKERID"));
        for (; !q->Eof(); q->Next())
            ui->txtNaam->addItem(q->Value(0).toString());
    }
    Log().AddLog(ltDebug, QStringLiteral("list made"));
    Log().AddLog(ltDebug, QStringLiteral("Finding last inlogname"));
    const QString first = ui->txtNaam->count() > 0 ? ui->txtNaam->itemText(0) : QString();
    bool found = false;
    QString inlog;
    {
        TQueryHandle q =
            FDb.OpenQuery(QStringLiteral("SELECT INLOGNAAM FROM GEBRUIKER WHERE GEBRUIKERID = :id"),
                          {{QStringLiteral("id"), FGebruiker.ID}});
        found = !q->IsEmpty();
        if (found)
            inlog = q->Value(0).toString();
    }
    // The preselected login is chosen only if it is in the list exactly as stored; a missing user
    // or an empty login falls back to the first name.
    if (found && !inlog.isEmpty() && ui->txtNaam->findText(inlog) >= 0)
        ui->txtNaam->setCurrentText(inlog);
    else
        ui->txtNaam->setCurrentText(first);
    // An ID without a row returns to -1, the value on which PreselectInlogID tries the process
    // owner. An unmatched argument that gave 0, for example, does not linger as a user ID.
    if (!found)
        FGebruiker.ID = -1;
    Log().AddLog(ltDebug, QStringLiteral("inlogname searching done"));
    ui->txtNaam->setFocus();
    // Passwords are on only for "ja", in any case; an empty or different value turns them off.
    FGebruikWachtwoord =
        FIni.InstellingByName(FDb, QStringLiteral("wachtwoord"), 1).toLower() == QLatin1String("ja");
    // The signal is not enough here: it stays silent when the name did not change, and when it did
    // fire the password setting had not yet been read for this showing.
    UpdatePasswordVisible();
    // Each showing counts as an attempt, also with passwords off, although the title then leaves
    // the number out.
    ++FPoging;
    setWindowTitle(FGebruikWachtwoord ? QStringLiteral("Inlogscherm, poging %1").arg(FPoging)
                                      : QStringLiteral("Yol Inlogscherm"));
    Log().AddLog(ltDebug, QStringLiteral("show inlogform done"));
}

void TfrmInlog::UpdatePasswordVisible()
{
    // With passwords off only the process owner's own login goes without one.
    const bool show = InlogVraagtWachtwoord(FGebruikWachtwoord, ui->txtNaam->currentText(), FProcesEigenaar);
    ui->lblWachtwoord->setVisible(show);
    ui->txtWachtwoord->setVisible(show);
}

void TfrmInlog::cmdOKClick()
{
    Log().AddLog(ltDebug, QStringLiteral("Ok clicked"));
    const int id = FindInlogGebruiker(FDb, ui->txtNaam->currentText(), ui->txtWachtwoord->text(),
                                      FGebruikWachtwoord, FProcesEigenaar);
    // Cleared after the check whatever its outcome, so the typed password does not stay in the
    // field.
    ui->txtWachtwoord->clear();
    // A failed check closes the dialog with FGebruiker untouched; another try needs a new exec().
    if (id < 0) {
        done(4); // mrRetry
        return;
    }
    FGebruiker.ID = id;
    // The rights are loaded before the dialog closes, so the caller finds the user filled in and
    // the modules informed when exec() returns.
    CheckRights();
    done(1); // mrOk
}

// Works from FGebruiker.ID alone, which must be set first. Without a row for it the method returns
// early and leaves the other user fields and the modules as they were.
void TfrmInlog::CheckRights()
{
    QVariant type;
    QString inkijk, naam, inlog;
    QVariant afdeling;
    {
        TQueryHandle q = FDb.OpenQuery(
            QStringLiteral("SELECT GEBRUIKERTYPE, INKIJKSPEC, INSTANTIENR, NAAM, INLOGNAAM FROM GEBRUIKER "
                           "WHERE GEBRUIKERID = :id"),
            {{QStringLiteral("id"), FGebruiker.ID}});
        if (q->IsEmpty())
            return;
        type = q->Value(0);
        inkijk = q->Value(1).toString();
        afdeling = q->Value(2);
        naam = q->Value(3).isNull() ? QString() : q->Value(3).toString();
        inlog = q->Value(4).toString();
        // A NULL name keeps the name already held, whereas an empty string in the row replaces it.
        if (q->Value(3).isNull())
            naam = FGebruiker.Naam;
    }
    // Both flags come from the one kind, so a user loaded here is never administrator and
    // view-only at once.
    const TGebruikerSoort soort = GebruikerSoort(type);
    FGebruiker.IsAdmin = soort == gsBeheerder;
    FGebruiker.IsInkijk = soort == gsInkijk;
    FGebruiker.SpecInkijk = inkijk;
    FGebruiker.AfdelingID = afdeling.isNull() ? 0 : afdeling.toInt();
    FGebruiker.UserInstellingen = FIni.GetInstellingByUserID(FGebruiker.ID);
    FGebruiker.Naam = naam;
    FGebruiker.InlogNaam = inlog;
    // The modules come last because they receive the values just stored in FGebruiker, with
    // department 0 standing for NULL.
    for (TmodInstance* module : FModules) {
        module->SetGebruikernummer(FGebruiker.ID);
        module->SetAfdelingNR(FGebruiker.AfdelingID);
        module->SetSpecInkijk(FGebruiker.SpecInkijk);
    }
}
