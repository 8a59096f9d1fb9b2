// TfrmBedrijf: the company subject window: the company dossier on top, the workflow step
// frame below, the caption rule, the dossier's height preference, activation claiming the
// shared binding module, and the close handling that runs once.
#pragma once

#include "desk/main/uMainServices.h"
#include "desk/subjects/fmDigDossier.h"
#include "desk/subjects/list/fmSubject.h"
#include "desk/subjects/uStappenFrame.h"

#include <memory>

class QSplitter;
class QTimer;
class TmodData;
class TmodXmlMotorHelper;
class TmodXmlMotorImportExport;

namespace Ui {
class TfrmBedrijf;
}

class TfrmBedrijf : public TfrmSubject {
    Q_OBJECT

public:
    struct TGegevens {
        bool DoNotReset = false;
        int BedrijfID = -1;
        int SubjectID = -1;
        int ProcesID = -1;
        QString Melding;
        int HuidigGebied = 1;
        TDossierGebruiker Gebruiker;
        TOnClose OnClose;
    };
    // Raises "Geen bedrijf id?" / "Geen subject id?" before anything is made.
    TfrmBedrijf(QWidget* Owner, TmodData& Data, TmodXmlMotorImportExport* Binding, const TGegevens& G,
                const TStappenFrameMaker& Stappen, std::shared_ptr<TDossierOnderdelen> Onderdelen);
    ~TfrmBedrijf() override;

    int ProduktTypeNr() const { return FProduktTypeNr; }
    const QString& Melding() const { return FMelding; }
    const QString& BedrijfNaam() const { return FBedrijfNaam; }
    bool DoNotReset() const { return FDoNotReset; }
    TsfmBedrijfOverzicht& Dossier() const { return *FDossier; }
    TStappenFrame& Stappen() const { return *FStappen; }
    QTimer& tmrResize() const { return *FtmrResize; }
    QSplitter& Splitter() const { return *Splitter1; }

    Q_INVOKABLE void CheckDebugMode() override;
    void FormShow();
    void FormActivate();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    // The dossier's resizes store the preferred height once the first layout is done.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ClaimGedeeld();
    void tmrResizeTimer();
    void DossierResized();

    std::unique_ptr<Ui::TfrmBedrijf> ui;
    TmodData& FData;
    TmodXmlMotorImportExport* FBinding;
    TsfmBedrijfOverzicht* FDossier = nullptr;
    std::unique_ptr<TStappenFrame> FStappen;
    QSplitter* Splitter1 = nullptr;
    QTimer* FtmrResize = nullptr;
    QString FBedrijfNaam;
    QString FMelding;
    int FProduktTypeNr = 1;
    int FHuidigGebied = 1;
    int FGebruikerID = -1;
    bool FDoNotReset = false;
    bool FShown = false;
    bool FResizeHooked = false;
    bool FUnlocked = false;
    bool FOnCloseCalled = false;
};

// The main window's factory for the subject windows, making the company window.
class TBedrijfVensters : public TSubjectVensters {
public:
    // Stappen: makes the step frame (empty: the real one); Onderdelen: makes each window's
    // embedded frames (empty: none).
    explicit TBedrijfVensters(TStappenFrameMaker Stappen = {}, TDossierOnderdelenMaker Onderdelen = {});
    ~TBedrijfVensters() override;
    TfrmSubject* CreateBedrijf(QWidget* Owner, TmodData& Data, const TSubjectVensterGegevens& G) override;
    // The step runner of the company window at that start edge and case.
    void StartStap(TfrmSubject& Window, int EdgeID, int ZaakID) override;
    // Runs the company editor under the lock the closed window kept, then releases it, so
    // that the window opened after the edit takes it again.
    void EditBedrijf(int SubjectID, int BedrijfID, int ProcesID, int GebruikerID) final;

protected:
    // The company editor; empty until the editor plugs in.
    virtual void BewerkBedrijf(int SubjectID, int BedrijfID, int ProcesID, int GebruikerID)
    {
        (void)SubjectID, (void)BedrijfID, (void)ProcesID, (void)GebruikerID;
    }

private:
    TmodData* FData = nullptr;
    TStappenFrameMaker FStappen;
    TDossierOnderdelenMaker FOnderdelen;
    std::unique_ptr<TmodXmlMotorHelper> FHelper;
    std::unique_ptr<TmodXmlMotorImportExport> FBinding;
};
