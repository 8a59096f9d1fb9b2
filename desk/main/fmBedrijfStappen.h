// TsfmBedrijfStappen: the workflow step frame that every subject window embeds. The overview
// face lists per product the steps the user can take now (one label per edge a process stands
// on, with its deadline and term line); the engine face runs one step's model with the question
// renderer and, when the model ends, moves the process on.
#pragma once

#include "desk/main/uBedrijfStappenFinish.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QGroupBox;
class QMenu;
class QTimer;
class TmodData;
class TmodXmlMotorHelper;
class TmodXmlMotorImportExport;
class TQorEngine;
class TQorInformationSource;
class TInterfaceStringYOL;
class TInterfaceYOLComm;
class TfrmDataInspector;
class TModelInfo;
class TObject;
class TStapTekstProductie;

namespace Ui {
class TsfmBedrijfStappen;
}

// One step label of the overview.
class TLabelExtra : public QLabel {
    Q_OBJECT

public:
    explicit TLabelExtra(QWidget* Parent);

    int EdgeID() const { return FEdgeID; }
    int StepID() const { return FStepID; }
    const QString& EdgeCode() const { return FEdgeCode; }
    const QString& Model() const { return FModel; }
    const QString& EdgeCondition() const { return FEdgeCondition; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value) { FProcesID = Value; }
    int Groep() const { return FGroep; }
    int ProduktTypeNr() const { return FProduktTypeNr; }
    bool IsFirst() const { return FIsFirst; }
    bool CopyProces() const { return FCopyProces; }
    bool CanExecute() const { return FCanExecute; }
    int Rights() const { return FRights; }
    QLabel* Deadline2Label() const { return FDeadline2Label; }
    void PlaceDeadline2Label(int TabOverzichtWidth);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    friend class TsfmBedrijfStappen;
    int FEdgeID = -1;
    int FStepID = -1;
    QString FEdgeCode;
    QString FModel;
    QString FEdgeCondition;
    int FProcesID = -1;
    int FGroep = 0;
    int FProduktTypeNr = 0;
    bool FIsFirst = false;
    bool FCopyProces = false;
    bool FCanExecute = false;
    int FRights = -1;
    QLabel* FDeadline2Label = nullptr;
};

// Makes the term dialog of a term line; the subject screens bring the real one.
using TTermijnDialogFactory = std::function<bool(int ProcesID, int GebiedID, QWidget* Parent)>;

class TsfmBedrijfStappen : public QFrame {
    Q_OBJECT

public:
    using TNotify = std::function<void(TsfmBedrijfStappen* Sender)>;

    // Data: the program's main data module; Helper: the one shared exchange helper.
    TsfmBedrijfStappen(TmodData& Data, TmodXmlMotorHelper& Helper, QWidget* Parent = nullptr);
    ~TsfmBedrijfStappen() override;

    // --- Set by the host window ----------------------------------------------------------
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value) { FProcesID = Value; }
    int BedrijfID() const { return FBedrijfID; }
    void SetBedrijfID(int Value) { FBedrijfID = Value; }
    int SubPersoonID() const { return FSubPersoonID; }
    void SetSubPersoonID(int Value) { FSubPersoonID = Value; }
    int SubjectID() const { return FSubjectID; }
    // Also takes the subject's area.
    void SetSubjectID(int Value);
    int HuidigGebied() const { return FHuidigGebied; }
    int RechtsVormNr() const { return FRechtsVormNr; }
    void SetRechtsVormNr(int Value) { FRechtsVormNr = Value; }
    bool DoNotReset() const { return FDoNotReset; }
    void SetDoNotReset(bool Value) { FDoNotReset = Value; }
    int ProduktTypeNr() const { return FProduktTypeNr; }
    const QString& RunningFileName() const { return FRunningFileName; }
    const QString& NodeName() const { return FNodeName; }
    const QString& Melding() const { return FMelding; }

    TNotify OnUpdateUI;
    TNotify OnCheckToonVraagInfo;
    TNotify OnStartingAsc;
    TNotify OnNext;
    TNotify OnPrevious;
    TNotify OnProcesChanged;
    TNotify RequestRepaint; // the host's; the frame never calls it
    TTermijnDialogFactory TermijnDialog;

    QAction* mnuRestartProdukt() const { return FMnuRestartProdukt; }
    QAction* mnuForceeraanvraag() const { return FMnuForceeraanvraag; }

    // --- Life of the frame ------------------------------------------------------------------
    void Initialize();
    void Finalize();
    void UpdateUI(int ProcesID);
    void UpdateUI() { UpdateUI(FProcesID); }
    bool CheckProcessAlive();
    void CheckDebugMode();
    void DoResize();
    // Enter, Page Down and Page Up on the engine page act as "Volgende"; true when swallowed.
    bool MotorKeyDown(int Key);

    // --- Steps --------------------------------------------------------------------------
    void CreateListOfPossibleSteps();
    void StartKennisSysteem(TLabelExtra* ALabelExtra, int ZaakID);
    void StartKennisSysteem(int StartEdgeID, int ZaakID);
    void StopEngine();
    // True while a move of the engine or a start runs: the host must not close, and no
    // other step may start.
    bool Busy() const { return FBusy > 0; }
    bool EngineRunning() const { return FEngine != nullptr; }

    // The step labels of a product's box, in order; for the host's and the tests' look-ups.
    QList<TLabelExtra*> StepLabels(int ProduktTypeNr) const;
    QGroupBox* GroupBox(int ProduktTypeNr) const;
    int ActiveProductType() const { return FLastActiveProductType; }
    TInterfaceStringYOL* YolCommunicator() const { return FYolCommunicator; }
    TQorEngine* Engine() const { return FEngine; }
    // How many overview rebuilds read the processes (a rebuild without change reads none).
    int ProcessReads() const { return FProcessReads; }

public slots:
    void cmdVolgendeClick();
    void cmdVorigeClick();
    void cmdStopClick();
    void lbxJumpListClick();
    void lbxInfoSourceClick();
    void cmdDebugClick();
    void cmdReloadClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TBox {
        QGroupBox* Box = nullptr;
        int ProduktType = 0;
        int Rows = 0;
    };

    // Overview.
    QString UpdateStateCachelist();
    TBox* BoxOf(int ProduktTypeNr);
    void ClearBox(TBox& Box);
    int GetRights(int StepID);
    bool EdgeRoleAllowed(int EdgeID);
    bool IsStartEdge(int EdgeID);
    void AddButton(int ATag, const QString& Beschrijving, const QString& Deadline1, const QString& Deadline2,
                   const QString& Hint, int AlarmFase, bool CopyProces, int ProduktTypeNr, int StepID,
                   int EdgeID, int Groep, int ProcesID, const QString& EdgeCode, const QString& EdgeCondition,
                   const QString& Model);
    void SetTermijnen(int ProduktTypeNr, int ProcesID, double Opschorting, TDateTime EindTermijn,
                      TDateTime StartTermijn);
    void ArrangeGroupBoxes();
    void MarkActiveProduct();
    void StuckProcess(int ProcesID, int ProduktType, int GroepNR, bool& Repeat);
    void StepLabelClick();

    // Engine.
    bool StartEngine(const QString& Model, int StepID, const QString& EdgeCondition, const QString& EdgeCode,
                     int Groep, int EdgeID);
    QString ModelDirectory(const QString& Model);
    // The user becomes the handling official of the running step's product (setting eigenaar_dynamisch).
    void TakeOverProduct();
    void EnableNavigation(bool On);
    void FocusFirstControl();
    void FillJumpList();
    void FillInfoSources();
    void UpdateNodeName();
    void FinishStep();
    void StepEnded();
    void StartModelDelayed(const QString& Model);
    void TimerStartMRUTimer();
    void ReadYolComm(const QString& ImportKind, const QString& Elements, QString& Result);
    void WriteYolComm(const QString& ImportKind, const QString& Elements);
    // The text production form of this frame, made when first needed.
    TStapTekstProductie& TekstProductie();
    void MakeSquitXOZaak();
    // "rtf2pdf:": the subject's documents of the step's product type become PDFs.
    void ConvertDocumentsToPdf();
    void MakeTempHistoryForStep();
    void MethodCallingHome(TObject* Sender);
    void RefreshInspector(bool WithNode);
    void ShowEmpty();
    void ShowLogError(const QString& Line);

    std::unique_ptr<Ui::TsfmBedrijfStappen> ui;
    TmodData& FData;
    TmodXmlMotorHelper& FHelper;
    std::unique_ptr<TmodXmlMotorImportExport> FXmlMotorImportExport;

    int FProcesID = -1;
    int FBedrijfID = -1;
    int FSubPersoonID = -1;
    int FSubjectID = -1;
    int FHuidigGebied = 1;
    int FRechtsVormNr = 0;
    bool FDoNotReset = false;

    std::vector<TBox> FGroupBoxList;
    std::vector<std::pair<int, int>> FCacheStateList; // EDGENR, PRODUKTTYPENR
    bool FCacheFilled = false;
    QList<int> FIngeklapteProdukten;
    int FLastActiveProductType = 0;
    bool FCreatedListOfPossibleSteps = false;
    bool FUpdating = false;
    bool FWeDoenHercontrole = false;
    bool FStratenTabel = false;
    bool FAPV = false;
    int FProcessReads = 0;
    // Answers that do not change within one rebuild, asked once per step, edge or product.
    std::map<int, int> FRightsCache;
    std::map<int, bool> FRoleCache, FStartEdgeCache, FPermitCache;

    TQorEngine* FEngine = nullptr;
    TInterfaceStringYOL* FYolCommunicator = nullptr;
    TInterfaceYOLComm* FYOLImpExport = nullptr;
    TQorInformationSource* FInfoSource = nullptr;
    int FStepID = -1;
    int FProduktTypeNr = 0;
    int FGroep = 0;
    QString FRunningFileName;
    QString FModelNameWaiting;
    int FFirstStapZaakID = -1;
    bool FSaveOnExit = false;
    QString FNodeName;
    QString FMelding;
    int FWaitError = 0;
    int FBusy = 0;
    bool FDestroying = false;

    QMenu* FPopup = nullptr;
    QMenu* FProduktMenu = nullptr;
    QMenu* FProcesMenu = nullptr;
    QAction* FMnuVerder = nullptr;
    QAction* FMnuTerug = nullptr;
    QAction* FMnuStop = nullptr;
    QAction* FMnuRestartProdukt = nullptr;
    QAction* FMnuForceeraanvraag = nullptr;
    QTimer* TimerStartMRU = nullptr;
    QTimer* tmrCreateList = nullptr;
    QTimer* tmrFoutmelding = nullptr;
    QPointer<TfrmDataInspector> FInspector;
    std::unique_ptr<TStapTekstProductie> FTekstProductie;
};
