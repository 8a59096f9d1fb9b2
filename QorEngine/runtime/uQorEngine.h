// The engine facade: the one object a host uses to run a rule model over a case. It loads
// the model and the case, steps forward to the next question screen, back to earlier
// screens, to jump-list entries and to chosen nodes, and saves and stops. It owns the
// interpreter, the groups and interfaces modules, the file reader and, while it runs, the
// data case.
#pragma once

#include "QorEngine/runtime/uInterfacesClass.h"
#include "common/StringList.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TDataCase;
class TGroup;
class TJumpListItem;
class TModelInfo;
class TNode;
class TQorExternalMethods;
class TQorInformationSource;
class TSourceTreeNodes;
class TStateIOStream;
class TmodEngine;
class TmodGroups;
class TmodInterfaces;
class TQorEngine;

// A handler that puts a text into Success refuses the start with that text.
using TNotifySuccessEvent = std::function<void(TQorEngine* Sender, QString& Success)>;
using TEngineNotifyEvent = std::function<void(TQorEngine* Sender)>;

// How OnShow reaches the host after a move: queued through the event loop (a program), or
// called at the end of the move (headless runs without an event loop).
enum TShowMode { smShowQueued, smShowDirect };

class TQorEngine : public QObject {
public:
    explicit TQorEngine(QObject* Parent = nullptr);
    ~TQorEngine() override;
    TQorEngine(const TQorEngine&) = delete;
    TQorEngine& operator=(const TQorEngine&) = delete;

    // True when the engine started; FLastError says why not.
    bool Start(TModelInfo* Model, const QString& CaseID, bool IgnoreCasusIndexFile, bool Suspended, int dpi,
               const QString& CasusFileName);
    void Next();
    void Prior(bool UseForce = false);
    // Only acts on jump-list entries.
    void JumpBack(TObject* JumpListItem);
    void JumpForward(TObject* JumpListItem);
    void RunTo(TNode* ANode);
    void Continue();
    // Writes the case file; false when that failed (logged).
    bool Save();
    // With FreeSource the interpreter's source tree is freed: the host detaches it from its
    // model descriptor after the start, so that the engine owns it.
    void Stop(bool FreeSource);
    void Reset(bool Started);
    bool HasNext() const;
    bool HasPrevious() const;

    // The built-in function library, registered with an interpreter's registry.
    static void AddMethods(TmodEngine* AEngine);

    // --- properties ---
    TDataCase* DataCase() const { return FDataCase.get(); }
    // The persistent jump list or the jump list (UsePersistentJumplist); none without a case.
    const TStringList* JumpList() const;
    TStringList& Source() { return FSource; }
    TQorExternalMethods& GetExternalMethods();
    TStringList& GetInterfacesTypeGenerators();
    // Raises Error 1014 without a data case.
    QString GetCasusID() const;
    const QString& CasusFileName() const { return FCasusFileName; }
    void SetCasusFileName(const QString& Value);
    QString GetCachedCasusFileName() const;
    void SetCachedCasusFileName(const QString& Value);
    const QString& ModuleName() const { return FModuleName; }
    void SetModuleName(const QString& Value) { FModuleName = Value; }
    bool Running() const { return FRunning; }
    TGroup* LastGroup() const { return FLastGroup; }
    bool SaveOnExit() const { return FSaveOnExit; }
    void SetSaveOnExit(bool Value) { FSaveOnExit = Value; }
    const QString& LastError() const { return FLastError; }
    bool GenerateJumpList() const { return FGenerateJumpList; }
    void SetGenerateJumpList(bool Value) { FGenerateJumpList = Value; }
    // Run parameters from the host, name=value lines.
    TStringList& ParamList() { return FParamList; }
    bool UsePersistentJumplist() const { return FUsePersistentJumplist; }
    void SetUsePersistentJumplist(bool Value) { FUsePersistentJumplist = Value; }
    bool UseAllRunParameters() const { return FUseAllRunParameters; }
    void SetUseAllRunParameters(bool Value) { FUseAllRunParameters = Value; }
    const QString& PersistentFolder() const { return FPersistentFolder; }
    void SetPersistentFolder(const QString& Value) { FPersistentFolder = Value; }
    int ModelID() const { return FModelID; }
    void SetModelID(int Value) { FModelID = Value; }
    const TEngineNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(TEngineNotifyEvent Value) { FOnShow = std::move(Value); }
    const TNotifySuccessEvent& OnBeforeStart() const { return FOnBeforeStart; }
    void SetOnBeforeStart(TNotifySuccessEvent Value) { FOnBeforeStart = std::move(Value); }
    TShowMode ShowMode() const { return FShowMode; }
    void SetShowMode(TShowMode Value) { FShowMode = Value; }
    // The information source of the model; the engine frees it when it stops.
    void SetInfoSource(TQorInformationSource* Value);

    TmodEngine* ModEngine() const { return FModEngine.get(); }
    TmodGroups* ModGroups() const { return FModGroups.get(); }
    TmodInterfaces* ModInterfaces() const { return FModInterfaces.get(); }
    TStateIOStream* ModStateIO() const { return FModStateIO.get(); }

    // The idle handler: calls OnShow once when a show is pending.
    void ApplicationEvents1Idle();

private:
    void RunToNextGroup(bool AlreadyPositioned);
    void DoGenerateJumpList();
    void GetRunParameters();
    void RefreshJumpListCaption(const TJumpListItem* Entry);
    void RefreshAllJumpListCaptions();
    TJumpListItem* LastJumpListEntry() const;
    TNode* CurrentNode() const;
    TData* CurrentData() const;
    void ShowAfterMove();
    void FinishInfoSource();

    std::unique_ptr<TDataCase> FDataCase;
    TEngineNotifyEvent FOnShow;
    bool FDoShow = false;
    QString FModuleName;
    bool FRunning = false;
    TGroup* FLastGroup = nullptr;
    TGroup* FInfiniteLoopGroup = nullptr;
    int FInfiniteLoopCounter = 0;
    bool FLooping = false;
    std::unique_ptr<TmodEngine> FModEngine;
    bool FHasNext = true;
    std::unique_ptr<TStateIOStream> FModStateIO;
    std::unique_ptr<TmodGroups> FModGroups;
    std::unique_ptr<TmodInterfaces> FModInterfaces;
    TStringList FSource;
    bool FSaveOnExit = true;
    TNotifySuccessEvent FOnBeforeStart;
    QString FLastError;
    bool FGenerateJumpList = false;
    TStringList FParamList;
    bool FUsePersistentJumplist = false;
    QString FCasusFileName;
    int FModelID = 0;
    bool FUseAllRunParameters = false;
    QString FPersistentFolder;
    TShowMode FShowMode = smShowQueued;
    bool FShowQueued = false;
};
