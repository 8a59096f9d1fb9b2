// The information sources of a model: groups of help links that its interfaces name, the
// run list of the links gathered for the screen now shown, and opening or showing a link.
// The files are read and written by dmQorInfoSource, which calls into these types, never the
// other way round.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataCase;
class TISGroup;
class TQorInformationSource;

// A fixed underlying type: a file may carry any number, and ExecuteLink refuses the unknown ones.
enum TSourceType : int { stInternet, stFreeText, stCDRom, stInternetEmbedded };
enum TISLinkType : int { iltDeveloper, iltExpert, iltUser };

class TISLink : public TObject {
public:
    explicit TISLink(TISGroup* AOwner) : FOwner(AOwner) {}

    TISGroup* ISGroup() const { return FOwner; }
    const QString& LinkParameter() const { return FLinkParameter; }
    void SetLinkParameter(const QString& Value) { FLinkParameter = Value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    TISLinkType LinkType() const { return FLinkType; }
    void SetLinkType(TISLinkType Value) { FLinkType = Value; }
    const QString& SourceParameter() const { return FSourceParameter; }
    void SetSourceParameter(const QString& Value) { FSourceParameter = Value; }
    TSourceType SourceType() const { return FSourceType; }
    void SetSourceType(TSourceType Value) { FSourceType = Value; }
    const QString& GUID() const { return FGUID; }
    void SetGUID(const QString& Value) { FGUID = Value; }
    const QString& SourceName() const { return FSourceName; }
    void SetSourceName(const QString& Value) { FSourceName = Value; }
    bool IsCurrent() const { return FIsCurrent; }
    void SetIsCurrent(bool Value) { FIsCurrent = Value; }
    int TriggeredBy() const { return FTriggeredBy; }
    void SetTriggeredBy(int Value) { FTriggeredBy = Value; }

    // LinkParameter with its references filled and its @"pattern" tokens replaced by now.
    QString TranslatedLinkParameter() const;

private:
    TISGroup* FOwner;
    QString FLinkParameter;
    QString FDescription;
    TISLinkType FLinkType = iltDeveloper;
    QString FSourceParameter;
    TSourceType FSourceType = stInternet;
    QString FGUID;
    QString FSourceName;
    bool FIsCurrent = false;
    int FTriggeredBy = 0;
};

class TISGroup : public TObject {
public:
    explicit TISGroup(TQorInformationSource* AOwner);
    ~TISGroup() override;

    TQorInformationSource* Owner() const { return FOwner; }
    const QString& Text() const { return FText; }
    // Re-sorts the owner's groups.
    void SetText(const QString& Value);
    const QString& SourceName() const { return FSourceName; }
    void SetSourceName(const QString& Value) { FSourceName = Value; }
    const QString& GUID() const { return FGUID; }
    void SetGUID(const QString& Value) { FGUID = Value; }

    // A new GUID when AGUID is empty.
    TISLink* AddISLink(const QString& AGUID);
    TISLink* AddCopyOfISLink(const TISLink* ALink);
    void ClearLinks();
    void DeleteISLink(int Index);
    void DeleteISLink(TISLink* ALink);
    int ISLinkCount() const { return static_cast<int>(FISLinkList.size()); }
    TISLink* GetISLink(int Index) const;

private:
    TQorInformationSource* FOwner;
    QString FText = QStringLiteral("New");
    QString FSourceName;
    std::vector<std::unique_ptr<TISLink>> FISLinkList;
    QString FGUID;
};

class TISSource {
public:
    TSourceType SourceType = stInternet;
    QString SourceParameters;
    QString Description;
    double Version = 0;
};

// What may be handed to the desktop: http, https and mailto addresses and existing documents
// that are no programs (given as a path or a file: address). Empty when the link is refused.
QString OpenableTarget(const QString& Parameter);

// How a link reaches the world: the host opens addresses and files and shows free texts.
// A headless program leaves them unset; the link is then only logged. Open gets only an
// http, https or mailto address, or the file: address of an existing document, and answers
// whether it could be opened.
struct TInformationSourceHooks {
    std::function<bool(const QString& Target)> Open;
    std::function<void(const QString& Text)> ShowInformation;
};

class TQorInformationSource {
public:
    TQorInformationSource();
    ~TQorInformationSource();
    TQorInformationSource(const TQorInformationSource&) = delete;
    TQorInformationSource& operator=(const TQorInformationSource&) = delete;

    // Directory and ModelName from a full model name (its extension dropped); the files
    // are read and written by dmQorInfoSource (InitializeInfoSource, FinalizeInfoSource).
    void SetFullModelName(const QString& FullModelName);
    // Frees every group and source, with their lines in the run list.
    void Finalize();
    // Gathers the links of the group into the run list; none for an unknown group.
    TISGroup* RunGroup(const QString& AGroupID, int InterfaceIndex, bool IsCurrent);
    void ClearRunList() { FRunList.Clear(); }
    int RunLinkCount() const { return FRunList.Count(); }
    TISLink* GetRunLink(int Index) const;
    void ExecuteLink(TISLink* ALink);

    TISGroup* AddISGroup(const QString& AGroupID);
    TISSource* AddISSource();
    void AllGroups(TStringList& AList) const;
    void DeleteISGroup(int Index);
    void DeleteISGroup(TISGroup* AGroup);
    void DeleteISSource(int Index);
    TISGroup* GetISGroup(int Index) const;
    TISSource* GetISSource(int Index) const;
    TISSource* GetISSourceByType(TSourceType AType) const;
    TStringList& GroupGUIDS() { return FISGroupList; }
    int IndexOfGroup(const TISGroup* AGroup) const;
    int ISGroupCount() const { return FISGroupList.Count(); }
    int ISSourceCount() const { return static_cast<int>(FISSourceList.size()); }
    TISGroup* SelectGroup(const QString& AGroupID);
    void CurrentGroupLinkList(TStringList& AList) const;
    void SortGroups();

    TISGroup* CurrentGroup() const { return FCurrentGroup; }
    void SetCurrentGroup(TISGroup* Value) { FCurrentGroup = Value; }
    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value) { FDirectory = Value; }
    double Version() const { return FVersion; }
    void SetVersion(double Value) { FVersion = Value; }
    bool Initialized() const { return FInitialized; }
    void SetInitialized(bool Value) { FInitialized = Value; }
    const QString& ModelName() const { return FModelName; }
    // A value with a folder is logged and cut to the file name without extension.
    void SetModelName(const QString& Value);
    const TStringList& RunList() const { return FRunList; }
    TInformationSourceHooks& Hooks() { return FHooks; }

private:
    friend class TISGroup;
    // Drops the run-list lines of links about to be freed, so no line outlives its link.
    void ForgetRunLink(const TISLink* ALink);
    void ForgetRunLinksOf(const TISGroup* AGroup);

    TStringList FISGroupList{true};
    std::vector<std::unique_ptr<TISSource>> FISSourceList;
    QString FModelName;
    TISGroup* FCurrentGroup = nullptr;
    double FVersion = 0;
    TStringList FRunList;
    TDataCase* FDataCase = nullptr;
    bool FInitialized = false;
    QString FDirectory;
    TInformationSourceHooks FHooks;
};
