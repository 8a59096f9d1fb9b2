// The interfaces module of one engine: the protocol between the running engine and the
// interface handlers. It works out which groups stand on the screen, runs every interface of
// them through its handler, collects and checks what the user entered, runs the interfaces
// that act after the answer and, at the end of a run, the write-on-stop interfaces.
#pragma once

#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/uInterfacesClass.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TData;
class TDataCase;
class TGroup;
class TInterface;
class TmodGroups;
class TNode;
class TQorInformationSource;

// One group standing on the screen: which iteration of its graph is shown and its height.
class TGroupExtender {
public:
    int Iteration() const { return FIteration; }
    void SetIteration(int Value) { FIteration = Value; }
    int Height() const { return FTop; }
    void SetHeight(int Value) { FTop = Value; }
    TGroup* Group() const { return FGroup; }
    void SetGroup(TGroup* Value) { FGroup = Value; }

private:
    int FIteration = 0;
    int FTop = 0;
    TGroup* FGroup = nullptr;
};

class TmodInterfaces : public QObject, public TEngineInterfaces {
public:
    explicit TmodInterfaces(QObject* Parent = nullptr);
    ~TmodInterfaces() override;

    // Shows the group of DataNode (or, without one, the group passed in or the group of the
    // current data item) with the groups that stay on the screen above it. irWait when the
    // current group waits for the user, irPass when nothing waits, irFail when a handler
    // failed; Group is set to the group shown. Errors 2002, 2007 and 2008.
    TInterfaceRequest GetData(TDataCase* DataCase, TData* DataNode, TGroup*& Group);
    // Checks and takes over what was entered in Group; the check messages, each after a
    // CR LF, empty when all input is acceptable.
    QString DataReady(TDataCase* DataCase, TGroup* Group, bool GoingBack, bool IsStopping);
    // Runs the interfaces that act after the answer to DataNode. Errors 2003, 2005, 2006.
    void GetDataAfterWait(TDataCase* DataCase, TData* DataNode, TGroup*& Group);
    // Runs the write-on-stop interfaces of every group on the case's path, each group once.
    void ExecuteWriteOnStop(TDataCase* DataCase);
    // Lets the first on-screen handler of the group remove everything its kind has drawn.
    void ClearOutput(TGroup* Group);

    // The interpreter's question: the group of the node's data items, through the groups module.
    TGroup* GetGroupByNode(TNode* Node) override;

    // Adds the group to the screen list by its screen mode.
    void AddGroupToScreen(TGroup* Group, int Iteration);
    // 21 below the lowest on-screen interface; 0 without one.
    static int GroupHeight(TGroup* Group);
    // Serves the interfaces of one group on the screen.
    TInterfaceRequest RunGroup(TGroupExtender* Entry, bool IsCurrent);
    bool MayRunInterface(TInterface* AInterface) const;
    QString CheckGroupData(TGroup* Group, TDataCase* DataCase, bool GoingBack);

    // The groups now on the screen, top to bottom.
    int ScreenCount() const { return static_cast<int>(FGrouplist.size()); }
    TGroupExtender* ScreenEntry(int Index) const
    {
        return FGrouplist.at(static_cast<std::size_t>(Index)).get();
    }

    TmodGroups* ModGroups() const { return FModGroups; }
    void SetModGroups(TmodGroups* Value) { FModGroups = Value; }
    const QString& CurrentEnvironment() const { return FCurrentEnvironment; }
    void SetCurrentEnvironment(const QString& Value) { FCurrentEnvironment = Value; }
    TQorInformationSource* InfoSource() const { return FInfoSource; }
    void SetInfoSource(TQorInformationSource* Value) { FInfoSource = Value; }
    TScreenMode ScreenMode() const { return FScreenMode; }
    void SetScreenMode(TScreenMode Value) { FScreenMode = Value; }
    bool ReturnDefaults() const { return FReturnDefaults; }
    void SetReturnDefaults(bool Value) { FReturnDefaults = Value; }
    bool LastGroupHasInputs() const { return FLastGroupHasInputs; }
    bool Proceeding() const { return FProceeding; }
    void SetProceeding(bool Value) { FProceeding = Value; }
    bool IsWin32() const { return FIsWin32; }
    void SetIsWin32(bool Value) { FIsWin32 = Value; }
    bool JustUI() const { return FJustUI; }
    void SetJustUI(bool Value) { FJustUI = Value; }
    TInterfaceTypes ScreenPaintAgain() const { return FScreenPaintAgain; }
    void SetScreenPaintAgain(TInterfaceTypes Value) { FScreenPaintAgain = Value; }

private:
    bool IsEditor() const;
    TInterfaceTypeGenerator* FindHandler(const TInterface* AInterface) const;
    // Error 2003 for an interface without handler.
    TInterfaceTypeGenerator* RequireHandler(const TInterface* AInterface) const;

    TmodGroups* FModGroups = nullptr;
    std::vector<std::unique_ptr<TGroupExtender>> FGrouplist;
    TInterfaceTypes FScreenPaintAgain;
    QString FCurrentEnvironment = QStringLiteral("default");
    TQorInformationSource* FInfoSource = nullptr;
    TScreenMode FScreenMode = smClear;
    bool FReturnDefaults = false;
    bool FLastGroupHasInputs = false;
    bool FProceeding = false;
    bool FIsWin32 = false;
    bool FJustUI = false;
    // The case of the screen being drawn, for RunGroup.
    TDataCase* FDataCase = nullptr;
    // Names this module in the log.
    int FModuleNumber = 0;
};
