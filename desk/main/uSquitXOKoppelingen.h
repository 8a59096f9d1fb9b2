// Squit XO in the main program: the coupling's modules and windows, and its part in the start,
// the opening of a company, the end of a workflow and the process-management page. Each service
// wraps the one it replaces and passes the rest on.
#pragma once

#include "desk/main/uBedrijfStappenFinish.h"
#include "desk/main/uMainServices.h"

#include <memory>

class QWidget;
class TmodData;

class TSquitXOKoppelingen : public TKoppelingen {
public:
    explicit TSquitXOKoppelingen(std::shared_ptr<TKoppelingen> Vorige) : FVorige(std::move(Vorige)) {}
    void VerwerkNieuweInspecties(int GebiedID) override { FVorige->VerwerkNieuweInspecties(GebiedID); }
    void SetSquitDraaitInWebserver(bool Value) override;

private:
    std::shared_ptr<TKoppelingen> FVorige;
};

class TSquitXOLijstKoppelingen : public TLijstKoppelingen {
public:
    explicit TSquitXOLijstKoppelingen(std::shared_ptr<TLijstKoppelingen> Vorige) : FVorige(std::move(Vorige))
    {}
    void VulPostkamer(QTreeWidget& Lijst) override { FVorige->VulPostkamer(Lijst); }
    void OpenPostkamerZaak(const QString& Bestand, int& EdgeID, int& SubjectID, int& ZaakID,
                           int& ProcesID) override
    {
        FVorige->OpenPostkamerZaak(Bestand, EdgeID, SubjectID, ZaakID, ProcesID);
    }
    bool GbaWijziging(int SubjectID) override { return FVorige->GbaWijziging(SubjectID); }
    void ToonGbaWijziging(int SubjectID, int GebruikerID) override
    {
        FVorige->ToonGbaWijziging(SubjectID, GebruikerID);
    }
    void UpdateSquitSubjectFromYOL(int SubjectID) override;

private:
    std::shared_ptr<TLijstKoppelingen> FVorige;
};

// The step's end closes the case and sends the location dossier; the engine's "sxo:" passes
// the case on (the frame stores the key). The other outside systems are the wrapped parts'.
class TSquitXOStappenKoppelingen : public TDoorgevendeStappenKoppelingen {
public:
    using TDoorgevendeStappenKoppelingen::TDoorgevendeStappenKoppelingen;
    void SquitSluitZaak(int ProcesID, int ZaakID) override;
    void SquitPutLocatieDossier(int SubjectID) override;
    bool SquitPutZaak(int ProcesID, QString& Sleutel) override;
};

// Before the main window is made: its services get the Squit XO ones.
void WrapSquitXOServices(TMainServices& Services);
// Once the main window and its data module exist: the modules, the windows, the step's end (in
// front of the parts installed before), the main window's synchronisation and the reference
// tables of process management (area 1's settings).
void InstallSquitXO(TmodData& Data, QWidget* MainWindow);
