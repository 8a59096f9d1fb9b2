// The groups module of one engine: the question screens (groups) of the loaded model with
// their interfaces, the model's two environment lists and the registry of the handlers the
// host registers. It answers which group shows a data item, which handler serves an
// interface, and re-binds an interface to the iteration being shown.
#pragma once

#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/runtime/uInterfacesClass.h"
#include "common/StringList.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TData;
class TDataCase;
class TFontX;
class TNode;
class TSourceTreeNodes;
class TStateIOStream;

using TNotifyDeleteGroup = std::function<void(QObject* Sender, TGroup* Group)>;

class TmodGroups : public QObject {
public:
    explicit TmodGroups(QObject* Parent = nullptr);
    ~TmodGroups() override;

    // --- used by the programs ---
    // Appends and takes over; keeps NewGroupId above every group's Index.
    void AddGroup(std::unique_ptr<TGroup> AGroup);
    void ClearCache();
    int GroupCount() const { return static_cast<int>(FGroupList.size()); }
    // Error 2001 outside 0 .. GroupCount - 1.
    TGroup* GetGroup(int Index) const;
    TGroup* GetGroupByData(const TData* DataNode) const;
    TGroup* GetGroupByDataIndex(const TData* DataNode) const;
    TGroup* GetGroupByName(const QString& Name) const;
    TGroup* GetGroupByNode(TNode* Node) const;
    TGroup* GetGroupByIndex(int Index) const;
    TGroup* GetGroupByInterface(const TInterface* AInterface) const;
    TGroup* GetGroupByInterfaceIndex(int AInterfaceIndex) const;
    // The registered handler for the interface's kind and component name.
    TInterfaceTypeGenerator* FindInterfaces(const TInterface* AInterface) const;
    TInterfaceTypeGenerator* FindInterfaces(const QString& InterfaceType, const QString& InterfaceComp) const;
    // Re-binds AInterface to its data item in iteration NeededIteration.
    void LoadData(TDataCase* DataCase, TInterface* AInterface, int NeededIteration) const;
    TStringList& GetEnvironmentlist() { return FEnvironmentlist; }
    TStringList& GetHasEnvironmentlist() { return FHasEnvironmentlist; }
    TStringList& Environmentlist() { return FEnvironmentlist; }
    TStringList& HasEnvironmentlist() { return FHasEnvironmentlist; }
    bool EnvironmentExists(const QString& Environment) const;
    bool HasEnvironmentExists(const QString& Environment) const;
    void AddEnvironment(const QString& Environment);
    void AddHasEnvironment(const QString& Environment);

    // The handler registry: each line's text is a kind name, its object the handler (owned).
    TStringList& InterfacesTypeGenerators() { return FInterfacesTypeGenerators; }
    // Registers a handler under a kind name; the module owns it from then on.
    TInterfaceTypeGenerator* RegisterHandler(const QString& KindName, TInterfaceTypeGenerator* Handler);

    // --- offered for a model editor ---
    TGroup* NewGroup(TData* DataNode, TScreenMode ScreenMode);
    std::unique_ptr<TInterface> NewInterface(TInterfaceType InterfaceType, TData* AData, TGroup* AGroup,
                                             bool IsDataSet);
    int GenerateGroupID();
    int GenerateInterfaceID();
    void DeleteGroup(TGroup* AGroup);
    void RemoveInterfacesByDataIndex(TData* Data, TStringList* DeletedInterfaces);
    void LoadDataCache();
    void ResetDataIndex();
    void ResetDataSetInterfaces(TDataCase* DataCase, TSourceTreeNodes* SourceTree);
    void RenameDBDataSource(const QString& OldDataSourceName, const QString& NewDataSourceName,
                            const QString& OldComp, const QString& NewComp);
    bool HasDBDataSource(const QString& DataSourceName, const QString& DataSourceType) const;
    // The style captioned "Standard title" / "Standard text" of the model reader; none without.
    TFontX* StandardTitle() const;
    TFontX* StandardText() const;
    void OnGetGroupByIndexEvent(QObject* Sender, int GroupIndex, TGroup*& AGroup) const;
    void SetInterfaceTypes(TInterfaceTypes Value);
    // Reports duplicate step and edge codes through the user interaction; true without any.
    bool CheckWorkflowIntegrity() const;

    // --- properties ---
    bool IsEditor() const { return FIsEditor; }
    void SetIsEditor(bool Value) { FIsEditor = Value; }
    TInterfaceTypes InterfaceTypes() const { return FInterfaceTypes; }
    int IntDataTypes() const { return FIntInterfaceTypes; }
    TInterfaceRequest RequestState() const { return FRequestState; }
    void SetRequestState(TInterfaceRequest Value) { FRequestState = Value; }
    int NewInterfaceId() const { return FNewInterfaceID; }
    void SetNewInterfaceId(int Value) { FNewInterfaceID = Value; }
    int NewGroupId() const { return FNewGroupId; }
    void SetNewGroupId(int Value) { FNewGroupId = Value; }
    const TNotifyDeleteGroup& OnDeleteGroup() const { return FOnDeleteGroup; }
    void SetOnDeleteGroup(TNotifyDeleteGroup Value) { FOnDeleteGroup = std::move(Value); }
    // The model reader whose styles StandardTitle and StandardText look in.
    TStateIOStream* StateIO() const { return FStateIO; }
    void SetStateIO(TStateIOStream* Value) { FStateIO = Value; }
    const std::vector<TData*>& DataList() const { return FDataList; }
    const std::vector<TInterface*>& InterfaceList() const { return FInterfaceList; }

private:
    TFontX* StyleByCaption(const QString& Caption) const;

    std::vector<TData*> FDataList;
    TStringList FEnvironmentlist;
    std::vector<std::unique_ptr<TGroup>> FGroupList;
    TStringList FHasEnvironmentlist;
    std::vector<TInterface*> FInterfaceList;
    TInterfaceTypes FInterfaceTypes;
    TStringList FInterfacesTypeGenerators{true};
    int FIntInterfaceTypes = 0;
    bool FIsEditor = false;
    int FNewInterfaceID = 1;
    int FNewGroupId = 1;
    TNotifyDeleteGroup FOnDeleteGroup;
    TInterfaceRequest FRequestState = irWait;
    TStateIOStream* FStateIO = nullptr;
};
