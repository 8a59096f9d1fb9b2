// The end of a workflow step without a screen: what the model left in "YOL" moves the process
// on (new states with their deadlines and flag history, assignments, postponement, suspension,
// and for "done" the reset with a new inspection date). Everything written in our database is
// one transaction; outside systems are told only after its commit.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TmodData;
class TmodDataParent;

// The outside systems that the step's end tells and that have no service of their own yet (the
// case store and ZS-DMS go through CouplingServices()). The defaults are stand-ins that only
// log; the couplings install theirs with SetStappenKoppelingen, each wrapping the parts
// installed before it (TDoorgevendeStappenKoppelingen), so that Squit XO and eDocs live together.
class TStappenKoppelingen {
public:
    virtual ~TStappenKoppelingen() = default;
    // Squit XO: close the process's case; send the subject's location dossier; pass a case on
    // (false when refused) with the key it answers.
    virtual void SquitSluitZaak(int ProcesID, int ZaakID);
    virtual void SquitPutLocatieDossier(int SubjectID);
    virtual bool SquitPutZaak(int ProcesID, QString& Sleutel);
    // Verseon: close the process's case (through the Verseon service of CouplingServices()).
    virtual void VerseonCloseZaak(int GebiedID, int ProcesID, int ZaakID);
    // eDocs: register the case under its outside key for the user (his display name); errors raise.
    virtual void EDocsRegistreerZaak(TmodDataParent& Data, int GebiedID, const QString& Gebruiker,
                                     const QString& Zaaksleutel);
};
TStappenKoppelingen& StappenKoppelingen();
// The installed parts, for a coupling that wraps them.
std::shared_ptr<TStappenKoppelingen> GetStappenKoppelingen();
// Empty: the stand-ins.
void SetStappenKoppelingen(std::shared_ptr<TStappenKoppelingen> Koppelingen);

// Passes every call on to the parts it wraps; a coupling overrides its own calls.
class TDoorgevendeStappenKoppelingen : public TStappenKoppelingen {
public:
    // Empty Vorige: the stand-ins.
    explicit TDoorgevendeStappenKoppelingen(std::shared_ptr<TStappenKoppelingen> Vorige);
    void SquitSluitZaak(int ProcesID, int ZaakID) override { FVorige->SquitSluitZaak(ProcesID, ZaakID); }
    void SquitPutLocatieDossier(int SubjectID) override { FVorige->SquitPutLocatieDossier(SubjectID); }
    bool SquitPutZaak(int ProcesID, QString& Sleutel) override
    {
        return FVorige->SquitPutZaak(ProcesID, Sleutel);
    }
    void VerseonCloseZaak(int GebiedID, int ProcesID, int ZaakID) override
    {
        FVorige->VerseonCloseZaak(GebiedID, ProcesID, ZaakID);
    }
    void EDocsRegistreerZaak(TmodDataParent& Data, int GebiedID, const QString& Gebruiker,
                             const QString& Zaaksleutel) override
    {
        FVorige->EDocsRegistreerZaak(Data, GebiedID, Gebruiker, Zaaksleutel);
    }

private:
    std::shared_ptr<TStappenKoppelingen> FVorige;
};

// eDocs at the step's end: assignment EDOCS registers the step's case with the eDocs client of
// the area, under the logged-in user's display name.
class TEDocsStappenKoppelingen : public TDoorgevendeStappenKoppelingen {
public:
    using TDoorgevendeStappenKoppelingen::TDoorgevendeStappenKoppelingen;
    void EDocsRegistreerZaak(TmodDataParent& Data, int GebiedID, const QString& Gebruiker,
                             const QString& Zaaksleutel) override;
};
// Puts the eDocs part in front of the installed ones (the program's start-up).
void InstallEDocsStapKoppeling();

// What the step's "YOL" handler holds when the model ends.
struct TStapUitkomst {
    QString Assignment;
    QString SetDeadline;
    QString Opschorting;
    QString Verdaging;
    QString WorkFlowResult;
    QString Melding;
    QString StartModel;
    bool StartNextModel = false;
    int ZaakID = -1;
};

// The step that ends.
struct TStapContext {
    int SubjectID = -1;
    int ProcesID = -1;
    int StepID = -1;
    int Groep = 0;
    int ProduktTypeNr = 0; // the frame's product type
    int GebiedID = 1;
    int GebruikerNummer = -1;
    QString GebruikerNaam;
};

class TBedrijfStappenFinish {
public:
    explicit TBedrijfStappenFinish(TmodData& Data) : FData(Data) {}

    // Called after the commit when a subject went into or out of application (MTH, MRH).
    std::function<void()> OnCheckToonVraagInfo;
    // Assignment SXO: the frame passes the case to Squit XO (after the commit).
    std::function<void()> OnMakeSquitXOZaak;

    // True when the finish was committed. A failure rolls back everything it wrote, is logged
    // and shown, and tells no outside system: the process stays where it was.
    bool FinishStep(const TStapContext& Context, const TStapUitkomst& Uitkomst);

    // After a committed finish: the result was not "cancel" (a first step's process and case stay).
    bool KeepFirstStep() const { return FKeepFirstStep; }

private:
    void Transition(const QString& Result);
    void ExecuteAssignments(const QString& Text);
    void ExecuteAssignment(const QString& Code);
    void ExecuteAssignmentSP(int ProduktType);
    void ExecuteAssignmentHPRC(int ProcesID);
    void ExecuteAssignmentHP(int ProduktType);
    void ExecuteAssignmentDP(int ProduktType);
    void ExecuteAssignmentIP(int ProduktType);
    void MakeTempHistoryRealHistory();
    void ExecuteAssignmentEdocs();
    void ExecuteAssignmentZsUpdate(const QString& Code);
    void ExecuteVerdaging(const QString& Text);
    void setVerdaging(int Week, const QString& Reden, int ProcesID);
    void ExecuteOpschorting(const QString& Text);
    void Done();
    bool Ja(const char* Setting) const;
    // Runs after the commit; its failure is shown and logged and undoes nothing.
    void Later(std::function<void()> Work, const QString& FoutTekst = QString());

    TmodData& FData;
    TStapContext FContext;
    TStapUitkomst FUitkomst;
    std::vector<std::pair<std::function<void()>, QString>> FLater;
    bool FKeepFirstStep = false;
};
