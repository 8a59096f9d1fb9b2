// What a subject window uses of the workflow step frame, as an interface: the window holds
// it in place of the frame itself, so that tests can put in one that records or fails.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QAction;
class QWidget;
class TmodData;
class TmodXmlMotorHelper;
class TsfmBedrijfStappen;

class TStappenFrame {
public:
    using TNotify = std::function<void()>;
    using TTermijnDialog = std::function<bool(int ProcesID, int GebiedID, QWidget* Parent)>;
    virtual ~TStappenFrame() = default;

    virtual QWidget* Widget() = 0;
    virtual void SetProcesID(int Value) = 0;
    virtual void SetBedrijfID(int Value) = 0;
    virtual void SetSubPersoonID(int Value) = 0;
    virtual void SetSubjectID(int Value) = 0;
    virtual void SetRechtsVormNr(int Value) = 0;
    virtual int ProcesID() const = 0;
    virtual int ProduktTypeNr() const = 0;
    virtual QString RunningFileName() const = 0;
    virtual QString NodeName() const = 0;
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
    virtual void UpdateUI(int ProcesID) = 0;
    virtual bool CheckProcessAlive() = 0;
    virtual void CheckDebugMode() = 0;
    virtual void DoResize() = 0;
    virtual bool MotorKeyDown(int Key) = 0;
    virtual bool Busy() const = 0;
    virtual QAction* mnuRestartProdukt() const = 0;
    virtual QAction* mnuForceeraanvraag() const = 0;
    virtual void SetTermijnDialog(TTermijnDialog Dialog) = 0;
    // Runs the last step label of that start edge with the case (a request from the post room).
    virtual void StartKennisSysteem(int StartEdgeID, int ZaakID) = 0;

    // Set by the window; the frame calls them.
    TNotify OnUpdateUI;
    TNotify OnCheckToonVraagInfo;
    TNotify OnStartingAsc;
    TNotify OnNext;
    TNotify OnPrevious;
    TNotify OnProcesChanged;
    TNotify RequestRepaint;
};

// Makes the step frame of a window.
using TStappenFrameMaker = std::function<std::unique_ptr<TStappenFrame>(QWidget* Parent)>;

// The real frame behind the interface.
std::unique_ptr<TStappenFrame> MaakBedrijfStappen(TmodData& Data, TmodXmlMotorHelper& Helper,
                                                  QWidget* Parent);
