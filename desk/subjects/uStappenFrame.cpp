/*
 * Connects the TStappenFrame interface to a real TsfmBedrijfStappen in both directions. Calls from
 * the window go straight down to the frame, and the frame's events come back up through lambdas
 * that drop the frame argument. The two objects have separate owners: the widget belongs to its Qt
 * parent, the adapter to the unique_ptr that MaakBedrijfStappen returns.
 */
#include "desk/subjects/uStappenFrame.h"

#include "desk/main/fmBedrijfStappen.h"

namespace {

class TEchteStappen : public TStappenFrame {
public:
    TEchteStappen(TmodData& Data, TmodXmlMotorHelper& Helper, QWidget* Parent)
        : F(new TsfmBedrijfStappen(Data, Helper, Parent))
    {
        F->setObjectName(QStringLiteral("sfmBedrijfStappen1"));
        // The lambdas read the notify member when the event fires, not here, so the window can set
        // or replace its handlers after construction. They capture this, so the adapter has to
        // stay alive as long as the frame can raise events.
        F->OnUpdateUI = [this](TsfmBedrijfStappen*) { Call(OnUpdateUI); };
        F->OnCheckToonVraagInfo = [this](TsfmBedrijfStappen*) { Call(OnCheckToonVraagInfo); };
        F->OnStartingAsc = [this](TsfmBedrijfStappen*) { Call(OnStartingAsc); };
        F->OnNext = [this](TsfmBedrijfStappen*) { Call(OnNext); };
        F->OnPrevious = [this](TsfmBedrijfStappen*) { Call(OnPrevious); };
        F->OnProcesChanged = [this](TsfmBedrijfStappen*) { Call(OnProcesChanged); };
        F->RequestRepaint = [this](TsfmBedrijfStappen*) { Call(RequestRepaint); };
    }
    QWidget* Widget() override { return F; }
    void SetProcesID(int Value) override { F->SetProcesID(Value); }
    void SetBedrijfID(int Value) override { F->SetBedrijfID(Value); }
    void SetSubPersoonID(int Value) override { F->SetSubPersoonID(Value); }
    void SetSubjectID(int Value) override { F->SetSubjectID(Value); }
    void SetRechtsVormNr(int Value) override { F->SetRechtsVormNr(Value); }
    int ProcesID() const override { return F->ProcesID(); }
    int ProduktTypeNr() const override { return F->ProduktTypeNr(); }
    QString RunningFileName() const override { return F->RunningFileName(); }
    QString NodeName() const override { return F->NodeName(); }
    void Initialize() override { F->Initialize(); }
    void Finalize() override { F->Finalize(); }
    void UpdateUI(int ProcesID) override { F->UpdateUI(ProcesID); }
    bool CheckProcessAlive() override { return F->CheckProcessAlive(); }
    void CheckDebugMode() override { F->CheckDebugMode(); }
    void DoResize() override { F->DoResize(); }
    bool MotorKeyDown(int Key) override { return F->MotorKeyDown(Key); }
    bool Busy() const override { return F->Busy(); }
    QAction* mnuRestartProdukt() const override { return F->mnuRestartProdukt(); }
    QAction* mnuForceeraanvraag() const override { return F->mnuForceeraanvraag(); }
    void SetTermijnDialog(TTermijnDialog Dialog) override { F->TermijnDialog = std::move(Dialog); }
    void StartKennisSysteem(int StartEdgeID, int ZaakID) override
    {
        F->StartKennisSysteem(StartEdgeID, ZaakID);
    }

private:
    // Calling an empty std::function throws, so an event for which the window has set no handler
    // is dropped here.
    static void Call(const TNotify& N)
    {
        if (N)
            N();
    }
    TsfmBedrijfStappen* F; // owned by its parent widget
};

} // namespace

std::unique_ptr<TStappenFrame> MaakBedrijfStappen(TmodData& Data, TmodXmlMotorHelper& Helper, QWidget* Parent)
{
    return std::make_unique<TEchteStappen>(Data, Helper, Parent);
}
