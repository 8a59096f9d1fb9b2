// A small host window for the step frame, as a subject window holds it: the frame set up in
// the order the subject windows call it, with the events recorded.
#pragma once

#include "desk/main/fmBedrijfStappen.h"
#include "domain/dmData.h"
#include "enginebinding/dmXmlMotorHelper.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>

// Builds a real step frame for one process, shows it and notes the frame's callbacks in Events as
// text. The constructor hands over the ids before Initialize and calls UpdateUI last, on a visible
// window. Tests may replace a callback afterwards, and then Events no longer hears of it.
class TStappenHost : public QMainWindow {
public:
    TStappenHost(TmodData& Data, TOraBaseDatabase& Db, int SubjectID, int BedrijfID, int ProcesID)
        : FHelper(std::make_unique<TmodXmlMotorHelper>(nullptr, &Db, &Data))
    {
        Frame = new TsfmBedrijfStappen(Data, *FHelper, this);
        setCentralWidget(Frame);
        resize(760, 460);
        Frame->SetProcesID(ProcesID);
        Frame->SetBedrijfID(BedrijfID);
        Frame->SetSubPersoonID(-1);
        Frame->SetSubjectID(SubjectID);
        Frame->OnUpdateUI = [this](TsfmBedrijfStappen*) { Events << QStringLiteral("UpdateUI"); };
        Frame->OnCheckToonVraagInfo = [this](TsfmBedrijfStappen*) {
            Events << QStringLiteral("CheckToonVraagInfo");
        };
        Frame->Initialize();
        Frame->OnStartingAsc = [this](TsfmBedrijfStappen* f) {
            Events << QStringLiteral("StartingAsc ") + f->RunningFileName();
        };
        Frame->OnProcesChanged = [this](TsfmBedrijfStappen*) { Events << QStringLiteral("ProcesChanged"); };
        Frame->OnNext = [this](TsfmBedrijfStappen*) { Events << QStringLiteral("Next"); };
        Frame->OnPrevious = [this](TsfmBedrijfStappen*) { Events << QStringLiteral("Previous"); };
        show();
        Frame->UpdateUI(ProcesID);
    }
    ~TStappenHost() override
    {
        // The frame uses FHelper and its callbacks write to Events. Left to the QMainWindow base
        // as a child, it would be deleted after both members are gone, so it is finalized and
        // deleted here first.
        Frame->Finalize();
        delete Frame;
    }

    TsfmBedrijfStappen* Frame = nullptr;
    QStringList Events;

private:
    std::unique_ptr<TmodXmlMotorHelper> FHelper;
};
