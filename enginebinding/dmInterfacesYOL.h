// The two fixed interface handlers through which a rule model talks to the workflow: "YOL"
// carries single values (the step's parameters in; assignment, deadline, result and the
// other instructions out) and "yolcomm" whole datasets, read from and written to the host.
// The step frame makes one of each per running step and registers them with the engine.
#pragma once

#include "QorEngine/runtime/uInterfacesClass.h"

#include <QObject>
#include <functional>

class TData;
class TQorEngine;
// Named ahead because the event types below take a pointer to these classes as their sender.
class TInterfaceStringYOL;
class TInterfaceYOLComm;

// Holds nothing; the program makes it at start-up.
class TmodInterfacesYOL : public QObject {
public:
    explicit TmodInterfacesYOL(QObject* AOwner = nullptr) : QObject(AOwner) {}
};

using TYOLNotifyEvent = std::function<void(TInterfaceStringYOL* Sender)>;
using TRunModelReadEvent = std::function<void(TInterfaceYOLComm* Sender, const QString& ImportKind,
                                              const QString& Elements, QString& Result)>;
using TRunModelWriteEvent =
    std::function<void(TInterfaceYOLComm* Sender, const QString& ImportKind, const QString& Elements)>;

// Keeps the values of one running step. The host sets them before the run and the model reads them
// by element name; what the model writes stays here until the host collects it through the
// getters.
class TInterfaceStringYOL : public TInterfaceFixedTypeGenerator {
public:
    TInterfaceStringYOL();
    ~TInterfaceStringYOL() override;

    void InitGenerator() override;
    void DoneGenerator() override {}
    // Leaves the engine's message as it is (no check of its own).
    QString CheckData() override { return QString(); }
    TInterfaceRequest Run(TGroup* AGroup) override;
    QString GetTemplateXMl() override;
    // There are no parameters to offer, so a list that comes in filled goes back empty.
    void GetParamList(TStringList& ParamList) override { ParamList.Clear(); }

    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    int ItemId() const { return FItemID; }
    void SetItemId(int Value) { FItemID = Value; }
    int ProcesId() const { return FProcesID; }
    void SetProcesId(int Value) { FProcesID = Value; }
    // Not reachable from a model: RunSingle has no branch for this identifier, nor for the group
    // below. Both pass between host and handler code through these accessors.
    int ZaakID() const { return FZaakID; }
    void SetZaakID(int Value) { FZaakID = Value; }
    int StepID() const { return FStepID; }
    void SetStepID(int Value) { FStepID = Value; }
    // A model can read the step code but has no way to write it; the step's identifier goes both
    // ways.
    const QString& StepCode() const { return FStepCode; }
    void SetStepCode(const QString& Value) { FStepCode = Value; }
    int EdgeID() const { return FEdgeID; }
    void SetEdgeID(int Value) { FEdgeID = Value; }
    const QString& EdgeCode() const { return FEdgeCode; }
    void SetEdgeCode(const QString& Value) { FEdgeCode = Value; }
    const QString& EdgeCondition() const { return FEdgeCondition; }
    void SetEdgeCondition(const QString& Value) { FEdgeCondition = Value; }
    int Groep() const { return FGroep; }
    void SetGroep(int Value) { FGroep = Value; }
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool Value) { FDebugMode = Value; }
    bool HeeftZOLMAR() const { return FHeeftZOLMAR; }
    void SetHeeftZOLMAR(bool Value) { FHeeftZOLMAR = Value; }
    bool InYolServer() const { return FInYolServer; }
    void SetInYolServer(bool Value) { FInYolServer = Value; }
    const QString& Assignment() const { return FAssignment; }
    // Fires the immediate events of the prefixes it holds and keeps the rest.
    void SetAssignment(const QString& Value);
    // A getter in spite of its verb: it returns the deadline text that the model wrote and changes
    // nothing. The setter is SetSetDeadline.
    const QString& SetDeadline() const { return FSetDeadLine; }
    void SetSetDeadline(const QString& Value) { FSetDeadLine = Value; }
    const QString& StartModel() const { return FStartModel; }
    void SetStartModel(const QString& Value) { FStartModel = Value; }
    bool StartNextModel() const { return FStartNextModel; }
    void SetStartNextModel(bool Value) { FStartNextModel = Value; }
    const QString& Opschorting() const { return FOpschorting; }
    void SetOpschorting(const QString& Value) { FOpschorting = Value; }
    const QString& Verdaging() const { return FVerdaging; }
    void SetVerdaging(const QString& Value) { FVerdaging = Value; }
    const QString& Melding() const { return FMelding; }
    void SetMelding(const QString& Value) { FMelding = Value; }
    const QString& WorkFlowResult() const { return FWorkFlowResult; }
    void SetWorkFlowResult(const QString& Value) { FWorkFlowResult = Value; }

    // These are called from within SetAssignment, so they run while the engine is still busy with
    // the model and have to be set before the run. The handler finds the text without its prefix
    // in Assignment(). An event that is not set is skipped.
    TYOLNotifyEvent OnMakeTempHistory;
    TYOLNotifyEvent OnMakeSquitXOZaak;
    TYOLNotifyEvent OnConvertRtfToPdf;
    TYOLNotifyEvent OnAskEventLocations;
    TYOLNotifyEvent OnMakeZsDmsZaak;

private:
    // Exchanges one value, in the direction given by FRWtype. It uses the item without a check, so
    // it counts on Run having ruled out a missing item and a graph.
    void RunSingle(TData* AData);

    QString FUserName;
    // In the identifiers -1 means that none was given. A model that reads such a field gets the
    // text "-1".
    int FItemID = -1;
    int FProcesID = -1;
    int FZaakID = -1;
    int FStepID = -1;
    QString FStepCode;
    int FEdgeID = -1;
    QString FEdgeCode;
    QString FEdgeCondition;
    int FGroep = 0;
    bool FDebugMode = false;
    bool FHeeftZOLMAR = false;
    bool FInYolServer = false;
    // What is left of the assignment once the known prefixes have been cut out, not the full text
    // as the model wrote it.
    QString FAssignment;
    QString FSetDeadLine;
    QString FStartModel;
    bool FStartNextModel = false;
    QString FOpschorting;
    QString FVerdaging;
    QString FMelding;
    QString FWorkFlowResult;
};

// Selects the element list that GetTemplateXMl returns: a company, a process or the managers.
enum TImportType { impBedrijf, impProces, impLeidingGevenden };

// Keeps no dataset of its own: a read takes the callback's result into the data item and a write
// gives the item's value to the callback. An item that is not a graph is reported to the user
// instead.
class TInterfaceYOLComm : public TInterfaceFixedTypeGenerator {
public:
    TInterfaceYOLComm();
    ~TInterfaceYOLComm() override;

    void InitGenerator() override;
    void DoneGenerator() override {}
    QString CheckData() override { return QString(); }
    TInterfaceRequest Run(TGroup* AGroup) override;
    QString GetTemplateXMl() override;
    void GetParamList(TStringList& ParamList) override { ParamList.Clear(); }

    TImportType ImportType() const { return FImportType; }
    void SetImportType(TImportType Value) { FImportType = Value; }
    const TRunModelReadEvent& OnReadYolComm() const { return FOnReadYolComm; }
    // Taken by value and moved, so a temporary function object is not copied again. The same goes
    // for the write callback.
    void SetOnReadYolComm(TRunModelReadEvent Value) { FOnReadYolComm = std::move(Value); }
    const TRunModelWriteEvent& OnWriteYolComm() const { return FOnWriteYolComm; }
    void SetOnWriteYolComm(TRunModelWriteEvent Value) { FOnWriteYolComm = std::move(Value); }

private:
    // The company is the starting choice, so a handler whose type is never set offers the company
    // template.
    TImportType FImportType = impBedrijf;
    // An empty function tests as false, and Run then skips the call and leaves the item's value
    // alone.
    TRunModelReadEvent FOnReadYolComm;
    TRunModelWriteEvent FOnWriteYolComm;
};

// Registers the two handlers under "fixed" with the engine, which owns them from then on.
void RegisterYOLHandlers(TQorEngine& Engine, TInterfaceStringYOL* Yol, TInterfaceYOLComm* YolComm);
