// TfrmInlog: the login dialog. Its single instance is the program's record of the current
// user (ID, Naam, IsAdmin, IsInkijk, ...); CheckRights loads that user and hands user,
// department and view settings (inkijk) to the domain data modules.
#pragma once

#include "desk/admin/uRechten.h"

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

class TmodInstance;
class TmodYolIniFile;
class TOraBaseDatabase;

namespace Ui {
class TfrmInlog;
}

class TfrmInlog : public QDialog {
    Q_OBJECT

public:
    TfrmInlog(TOraBaseDatabase& Db, TmodYolIniFile& Ini, QWidget* Parent = nullptr);
    ~TfrmInlog() override;

    // The modules that receive user, department and view settings (inkijk).
    void SetDataModules(std::vector<TmodInstance*> Modules) { FModules = std::move(Modules); }
    // The command line and the login of the process owner (the program's by default).
    void SetArguments(const QStringList& Arguments) { FArguments = Arguments; }
    void SetProcesEigenaar(const QString& Naam) { FProcesEigenaar = Naam; }
    const QString& ProcesEigenaar() const { return FProcesEigenaar; }

    // Shows the dialog modally: mrOk when a user was identified, mrRetry when OK found none,
    // mrCancel when cancelled or closed.
    int exec() override;
    void reject() override;
    void CheckRights();

    const TGebruikerInfo& Gebruiker() const { return FGebruiker; }
    int ID() const { return FGebruiker.ID; }
    void SetID(int Value) { FGebruiker.ID = Value; }
    const QString& Naam() const { return FGebruiker.Naam; }
    int Poging() const { return FPoging; }
    void SetPoging(int Value) { FPoging = Value; }
    bool GebruikWachtwoord() const { return FGebruikWachtwoord; }
    bool IsAdmin() const { return FGebruiker.IsAdmin; }
    bool IsInkijk() const { return FGebruiker.IsInkijk; }
    const QString& SpecInkijk() const { return FGebruiker.SpecInkijk; }
    int AfdelingID() const { return FGebruiker.AfdelingID; }
    const QString& UserInstellingen() const { return FGebruiker.UserInstellingen; }

private:
    void FormShow();
    void cmdOKClick();
    void UpdatePasswordVisible();

    std::unique_ptr<Ui::TfrmInlog> ui;
    TOraBaseDatabase& FDb;
    TmodYolIniFile& FIni;
    std::vector<TmodInstance*> FModules;
    QStringList FArguments;
    QString FProcesEigenaar;
    TGebruikerInfo FGebruiker;
    int FPoging = 0;
    bool FGebruikWachtwoord = false;
};
