/*
 * Runs a rule model over one case on behalf of a host: it loads both, moves between question
 * screens and ends the run. Start builds the data case and hands it with the source tree to the
 * interpreter. Next, Prior, JumpBack and RunTo first let the interfaces module take in the current
 * answers through DataReady, and RunToNextGroup then loops until a group has to wait or the model
 * ends. The moves share FDataCase, FLastGroup, FLastError and FHasNext, and do nothing without a
 * data case. The loop sets FDoShow, which ShowAfterMove turns into an OnShow call. Stop takes in
 * the last answers, saves if asked and frees the case.
 */
#include "QorEngine/runtime/uQorEngine.h"

#include "QorEngine/functions/uExternalMethod.h"
#include "QorEngine/functions/uExternalMethodFinancial.h"
#include "QorEngine/functions/uExternalMethodInterfaces.h"
#include "QorEngine/functions/uExternalMethodStandard.h"
#include "QorEngine/functions/uExternalMethodTextProduction.h"
#include "QorEngine/functions/uExternalMethodVTables.h"
#include "QorEngine/functions/uExternalMethoddates.h"
#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/dmUpgrade.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "QorEngine/users/uUserManagement.h"
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

// The same group shown more often than this in a row is taken for an endless model.
constexpr int GroupRepeatLimit = 500;
// Steps a jump forward takes at most.
constexpr int JumpForwardLimit = 1500;

void LogStandard(const QString& Line)
{
    Log().AddLog(ltStandard, Line);
}

// Run parameters the host may not pass into a case unless it says so.
bool IsReservedRunParameter(const QString& Name)
{
    // Entries must be in lower case, because the lookup lowers the name first: "SessionID" becomes
    // "sessionid" and matches, while an entry written with a capital would never be found.
    static const QStringList reserved{
        QStringLiteral("username"),  QStringLiteral("password"),  QStringLiteral("sessionid"),
        QStringLiteral("caseindex"), QStringLiteral("modelname"), QStringLiteral("dbname"),
        QStringLiteral("uniqueid"),  QStringLiteral("fmt"),       QStringLiteral("templateindex")};
    return reserved.contains(Name.toLower());
}

} // namespace

TQorEngine::TQorEngine(QObject* Parent)
    : QObject(Parent), FModEngine(std::make_unique<TmodEngine>()),
      FModStateIO(std::make_unique<TStateIOStream>()), FModGroups(std::make_unique<TmodGroups>()),
      FModInterfaces(std::make_unique<TmodInterfaces>())
{
    // The modules are wired to each other with plain pointers while ownership stays in the
    // unique_ptr members. Replacing one module therefore means wiring the others to the new one.
    FModGroups->SetStateIO(FModStateIO.get());
    FModInterfaces->SetModGroups(FModGroups.get());
    FModEngine->SetModInterfaces(FModInterfaces.get());
}

TQorEngine::~TQorEngine()
{
    // A destructor is noexcept by default, so an exception that escaped from here would end the
    // program. That is why the outer block catches everything.
    try {
        LogStandard(QStringLiteral("Destroying Engine."));
        if (FDataCase) {
            try {
                // The source tree is left alone here, since it belongs to the model descriptor
                // unless the host has detached it.
                Stop(false);
            } catch (const std::exception&) {
                // Stop may have thrown at any step, so its remaining releases are done here
                // without trying to save again. Repeating a step that Stop had already finished
                // does no harm to the information source, because FinishInfoSource finds no
                // pointer the second time.
                LogStandard(QStringLiteral("Stopping failed..."));
                FinishInfoSource();
                LogStandard(QStringLiteral("Stop: Freeing"));
                FModEngine->Stop();
                FDataCase.reset();
            }
        }
        // Stop is not called when there is no case, yet the host may have set an information
        // source. It has to be released before FModInterfaces goes, because that module holds the
        // pointer.
        FinishInfoSource();
        FModGroups->ClearCache();
        FModInterfaces.reset();
        FModEngine.reset();
        FModGroups.reset();
        FModStateIO.reset();
        LogStandard(QStringLiteral("Destroyed Engine."));
    } catch (...) {
        LogStandard(QStringLiteral("Really bad. engine destroy fails completely"));
    }
}

// --- properties --------------------------------------------------------------------

const TStringList* TQorEngine::JumpList() const
{
    if (!FDataCase)
        return nullptr;
    return FUsePersistentJumplist ? &FDataCase->JumpListPersistent() : &FDataCase->JumpList();
}

TQorExternalMethods& TQorEngine::GetExternalMethods()
{
    return FModEngine->GetExternalMethods();
}

TStringList& TQorEngine::GetInterfacesTypeGenerators()
{
    return FModGroups->InterfacesTypeGenerators();
}

QString TQorEngine::GetCasusID() const
{
    if (!FDataCase)
        RaiseEngineError(TEngineError::e1014NoCasusID);
    return FDataCase->Index();
}

void TQorEngine::SetCasusFileName(const QString& Value)
{
    // The name is kept both here and in the file module, and the two must change together: Reset
    // deletes the file by this copy, while Stop reports a failed save by the module's copy.
    FCasusFileName = Value;
    FModStateIO->SetCasusFileName(Value);
}

QString TQorEngine::GetCachedCasusFileName() const
{
    return FModStateIO->CachedCasusFileName();
}

void TQorEngine::SetCachedCasusFileName(const QString& Value)
{
    FModStateIO->SetCachedCasusFileName(Value);
}

void TQorEngine::SetInfoSource(TQorInformationSource* Value)
{
    FModInterfaces->SetInfoSource(Value);
}

bool TQorEngine::HasNext() const
{
    // FHasNext turns false when the model ends, but the final screen may still hold inputs. Next
    // then stays available so that those answers can be taken in.
    return FHasNext || FModInterfaces->LastGroupHasInputs();
}

bool TQorEngine::HasPrevious() const
{
    return FDataCase && FDataCase->HasPrevious();
}

TNode* TQorEngine::CurrentNode() const
{
    TGraph* graph = FDataCase ? FDataCase->CurrentGraph() : nullptr;
    return graph ? graph->CurrentNode() : nullptr;
}

TData* TQorEngine::CurrentData() const
{
    TNode* node = CurrentNode();
    return node ? node->CurrentData() : nullptr;
}

TJumpListItem* TQorEngine::LastJumpListEntry() const
{
    // The case is used without a check, so callers test FDataCase first. An empty list gives null,
    // which RefreshJumpListCaption ignores.
    const TStringList& list = FDataCase->JumpList();
    return list.Count() > 0 ? static_cast<TJumpListItem*>(list.Objects(list.Count() - 1)) : nullptr;
}

// --- showing -----------------------------------------------------------------------

void TQorEngine::ApplicationEvents1Idle()
{
    // Cleared before anything else, so that a move made inside the OnShow handler can queue a show
    // of its own.
    FShowQueued = false;
    if (!FDoShow)
        return;
    LogStandard(QStringLiteral("modMain: Calling onshow"));
    // The pending flag is dropped before the handler runs. If the handler makes a move, that move
    // sets the flag again; clearing it afterwards would lose the new show.
    FDoShow = false;
    if (FOnShow)
        FOnShow(this);
}

void TQorEngine::ShowAfterMove()
{
    if (!FDoShow)
        return;
    if (FShowMode == smShowDirect) {
        ApplicationEvents1Idle();
        return;
    }
    // Once the move is over and the queue is empty: one show however many moves came first.
    if (!FShowQueued) {
        FShowQueued = true;
        // With this as the timer's context, Qt drops the queued call when the engine is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { ApplicationEvents1Idle(); });
    }
}

// --- start -------------------------------------------------------------------------

void TQorEngine::GetRunParameters()
{
    // Lays the host's parameters over those stored in the case. A name already present is replaced
    // in place and a new one is appended: stored a=1, b=2 with host values b=3, c=4 gives a=1,
    // b=3, c=4. Stored parameters that the host does not mention are kept.
    Log().AddLog(ltDebug, QStringLiteral("TQorEngine.GetRunParameters"));
    TStringList parameters;
    parameters.SetText(FDataCase->RunParameters());
    for (int i = 0; i < FParamList.Count(); ++i) {
        const QString name = FParamList.Names(i);
        LogStandard(QStringLiteral("looking at ") + name);
        // A reserved name from the host is skipped, so the value stored in the case, if there is
        // one, stays in force.
        if (!FUseAllRunParameters && IsReservedRunParameter(name))
            continue;
        // For secret parameters the log gets the name and a mask; the case still receives the real
        // value below.
        LogStandard(QStringLiteral("Runparameter: ") +
                    (IsSecretRunParameter(name) ? name + QStringLiteral("=***") : FParamList.Strings(i)));
        const int at = parameters.IndexOfName(name);
        if (at >= 0)
            parameters.SetStrings(at, FParamList.Strings(i));
        else
            parameters.Add(FParamList.Strings(i));
    }
    FDataCase->SetRunParameters(parameters.Count() ? parameters.Text() : QString());
}

// Settles which files to read, brings an older case file up to the model's version, loads
// everything and runs to the first screen unless Suspended. A refusal goes through FLastError and
// a failure through an exception; both end with no data case and FRunning false.
bool TQorEngine::Start(TModelInfo* Model, const QString& CaseID, bool IgnoreCasusIndexFile, bool Suspended,
                       int dpi, const QString& CasusFileName)
{
    // Records that this call made the source tree. It decides whether the model source has to be
    // loaded, and whether a refused or failed start must delete the tree again.
    bool newTree = false;
    try {
        FInfiniteLoopGroup = nullptr;
        FInfiniteLoopCounter = 0;
        FLastGroup = nullptr;
        FLastError.clear();
        FRunning = true;
        FDataCase = std::make_unique<TDataCase>();
        FDataCase->SetAOwner(this);
        if (!Model->SourceTree()) {
            Model->SetSourceTree(new TSourceTreeNodes());
            newTree = true;
        }
        FModStateIO->SetDirectory(Model->Directory());
        FModStateIO->SetModuleName(Model->ModelName());
        FModuleName = Model->ModelName();
        FModStateIO->SetDPI(dpi);
        const QString caseId = CaseID.isEmpty() ? NewGuidStr() : CaseID;
        FDataCase->SetIndex(caseId);

        QString version;
        GetModelVersion(*FModStateIO, FModStateIO->ModelFileName(), version);
        // A tree kept from an earlier start is reused only while the model file still has the
        // version noted in the descriptor. If the descriptor says 3 and the file says 4, the old
        // tree is dropped and an empty one is put in place for LoadModel to fill.
        if (version != Model->Version() && !newTree) {
            Model->TrashSourceTree();
            Model->SetSourceTree(new TSourceTreeNodes());
            newTree = true;
        }
        Model->SetVersion(version);

        // An explicit file name wins. Otherwise the name is built from model and case id: model
        // loan with id 42 gives loan.42.cas in the model's directory.
        const QString caseFile = !CasusFileName.isEmpty()
                                     ? CasusFileName
                                     : AddBackslash(Model->Directory()) + Model->ModelName() + u'.' + caseId +
                                           QStringLiteral(".cas");
        SetCasusFileName(caseFile);

        if (!FModStateIO->CachedCasusFileName().isEmpty()) {
            const QString cached = FModStateIO->CachedCasusFileName();
            // The cached copy is used only if it exists and carries the same version as the model
            // file beside the case file. If not, its name is cleared and the ordinary case file is
            // used; a cached copy is not upgraded.
            bool keep = QFileInfo::exists(cached);
            if (keep) {
                TStringList cachedMeta;
                TStringList modelMeta;
                FModStateIO->LoadMetaData(cachedMeta, cached, false);
                FModStateIO->LoadMetaData(modelMeta,
                                          AddBackslash(QFileInfo(caseFile).path()) + Model->ModelName() +
                                              FModStateIO->GetModelExtension(),
                                          true);
                keep = cachedMeta.Values(QStringLiteral("version")) ==
                       modelMeta.Values(QStringLiteral("version"));
            }
            if (!keep)
                FModStateIO->SetCachedCasusFileName(QString());
        }
        // Tested before the fresh case is saved below, because that save would make a new case
        // look like an existing one. The same answer later decides which index the case keeps.
        const bool caseExists = QFileInfo::exists(caseFile);
        FDataCase->SetFirstRunTime(!caseExists);

        if (FModStateIO->CachedCasusFileName().isEmpty()) {
            if (caseExists) {
                TStringList caseMeta;
                FModStateIO->LoadMetaData(caseMeta, caseFile, false);
                FModStateIO->SetCasusID(caseMeta.Values(QStringLiteral("index")));
                // The model file's version was read by the version check above.
                const QString caseVersion = caseMeta.Values(QStringLiteral("version"));
                if (version != caseVersion) {
                    Log().AddLog(ltImportant,
                                 Format("Upgrading casus (software version %s tried to run on version %s)",
                                        version, caseVersion));
                    // AddMethods can be passed as a plain function because it is static, which
                    // lets the upgrade register the same function library.
                    UpgradeCase(Model->Directory(), Model->ModelName(), caseFile, QStringLiteral("default"),
                                &TQorEngine::AddMethods);
                }
            } else if (FSaveOnExit) {
                FModStateIO->SetCasusID(QString());
                // A new case is prepared in a temporary object: with the other targets null the
                // load fills just the case, which then gets its id and dates and is written out
                // before the main load. When FSaveOnExit is off this step is skipped.
                TDataCase fresh;
                FModStateIO->LoadModel(nullptr, nullptr, nullptr, &fresh);
                fresh.SetIndex(caseId);
                FModStateIO->SetCasusID(caseId);
                fresh.SetDateCreate(Now());
                fresh.SetDateEnter(Now());
                FModStateIO->SaveCase(&fresh);
            }
        }

        // For a reused tree the source and tree targets are null, so neither is filled a second
        // time. The groups and the data case are passed on every start.
        FModStateIO->LoadModel(newTree ? &FSource : nullptr, newTree ? Model->SourceTree() : nullptr,
                               FModGroups.get(), FDataCase.get());
        FDataCase->SetSourceTree(Model->SourceTree());
        FCasusFileName = FModStateIO->CasusFileName();
        FModStateIO->KoppelDataInterfaces(FDataCase.get(), FModGroups.get());

        if (FDataCase->Locked()) {
            FLastError = QStringLiteral("Casus is gelocked");
        } else {
            FDataCase->SetDateEnter(Now());
            // An existing case keeps the index from its file unless the host asked to ignore that.
            // A new case, or an existing one with IgnoreCasusIndexFile set, gets caseId.
            if (!(caseExists && !IgnoreCasusIndexFile))
                FDataCase->SetIndex(caseId);
            FDataCase->SetDocumentFolder(FDataCase->PersistentDocGUID(), FPersistentFolder);
            GetRunParameters();
            QString environment = QStringLiteral("default");
            // The model's own environment is taken if the groups know it, otherwise the first one
            // they list, and "default" when they list none.
            if (FModGroups->EnvironmentExists(Model->Environment()))
                environment = Model->Environment();
            else if (FModGroups->GetEnvironmentlist().Count() > 0)
                environment = FModGroups->GetEnvironmentlist().Strings(0);
            FModInterfaces->SetCurrentEnvironment(environment);
            if (TGraph* graph = FDataCase->CurrentGraph())
                graph->SetCurrentNode(graph->CurrentNode());
            if (FOnBeforeStart)
                FOnBeforeStart(this, FLastError);
        }

        // A locked case and a refusing OnBeforeStart handler both arrive here through FLastError.
        // A tree made by this call is detached and deleted so that the next start loads a new one;
        // a reused tree stays with the model.
        if (!FLastError.isEmpty()) {
            if (newTree) {
                delete Model->DetachSourceTree();
                // The case still points at the tree just deleted, so that pointer is cleared
                // before the case itself is destroyed.
                FDataCase->SetSourceTree(nullptr);
            }
            FDataCase.reset();
            FRunning = false;
            return false;
        }

        Log().AddLog(ltDebug, Format("Engine starting, %s version %s", FModuleName, Model->Version()));
        if (!FModEngine->Start(Model->SourceTree(), FDataCase.get()))
            FLastError = QStringLiteral("Cannot start engine");
        RefreshAllJumpListCaptions();
        FDataCase->SetGoingBack(false);
        // A suspended start goes no further than this. Continue later makes the same choice and
        // then clears the first-run flag.
        if (!Suspended) {
            if (FGenerateJumpList)
                DoGenerateJumpList();
            else
                RunToNextGroup(false);
        }
        LogStandard(QStringLiteral("Engine ready"));
        if (!Suspended)
            FDataCase->SetFirstRunTime(false);
        ShowAfterMove();
        return true;
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // A start that failed half-way leaves nothing running: stopping it would save a
        // half-loaded case over the case file.
        FModEngine->Stop();
        FLastGroup = nullptr;
        FModGroups->ClearCache();
        FDataCase.reset();
        FRunning = false;
        // The tree goes after the interpreter has been stopped and the case freed, because both
        // were working with it.
        if (newTree)
            delete Model->DetachSourceTree();
        FLastError = message;
        Log().AddLog(ltError, QStringLiteral("Error: ") + message);
        if (!Log().ShutUp())
            UserInteraction().ShowError(message);
        return false;
    }
}

// --- the group loop ------------------------------------------------------------------

void TQorEngine::RunToNextGroup(bool AlreadyPositioned)
{
    // The flag is tied to the scope of the call, so FLooping is cleared on a normal exit and also
    // when an error such as the group-loop limit is raised.
    struct TLooping {
        bool& Flag;
        explicit TLooping(bool& F) : Flag(F) { Flag = true; }
        ~TLooping() { Flag = false; }
    } looping(FLooping);

    bool ended = false;
    bool firstPass = true;
    bool previousPassed = false;
    // Each pass runs the interpreter to its next request for data and offers the current node to
    // the interfaces module. A group that passes lets the loop go on; the loop ends when a group
    // has to wait, the model ends or an error is raised.
    for (;;) {
        // After Previous, JumpBack or Runto the case already stands on the node to handle, and
        // running first would move past it. So the first pass skips Run then, and later passes do
        // run.
        const bool running = !firstPass || !AlreadyPositioned;
        firstPass = false;
        TGroup* groupBefore = FLastGroup;
        const int pathBefore = static_cast<int>(FDataCase->Pathlist().size());
        if (running)
            FModEngine->Run();

        // The request state counts only after a Run in this pass. Without that test, going back
        // from the end of the model would read the state left by the earlier run and end again at
        // once.
        if (running && FModEngine->RequestState() != erGetData) {
            // The model ended: show its final state.
            ended = true;
            TNode* node = CurrentNode();
            // With no current node, or a node without data and no group shown so far, there is
            // nothing to display, so the case steps back one place first.
            if (!node || (!node->CurrentData() && !FLastGroup))
                FDataCase->Previous();
            // The last group is collected again for the final screen, with null data, unless it
            // passed straight through in the pass before.
            if (!previousPassed) {
                TGroup* group = FLastGroup;
                FModInterfaces->GetData(FDataCase.get(), nullptr, group);
                FLastGroup = group;
            }
            // If the final pass brought no new group, what it added to the path is removed: a path
            // of 12 entries before the pass is cut at 12 again, so stepping back does not meet the
            // extra ones.
            if (FLastGroup == groupBefore)
                FDataCase->CutPathList(pathBefore);
            break;
        }

        const bool runto = FModEngine->GetIsProceeding();
        FModInterfaces->SetProceeding(runto);
        TNode* node = CurrentNode();
        TData* data = node ? node->CurrentData() : nullptr;
        TGroup* group = FLastGroup;
        const TInterfaceRequest request = FModInterfaces->GetData(FDataCase.get(), data, group);
        FLastGroup = group;
        // On the way to a RunTo target a group counts as waiting whatever it answered: it gets its
        // marker and irFail is not raised. The exit test at the end of the loop leaves runto out,
        // so the run still carries on.
        const bool waits = request == irWait || runto;
        if (waits)
            FDataCase->AddMarkerToPadList(node, data, group);
        else if (request == irFail)
            RaiseEngineError(TEngineError::e1050InterfaceFailed);
        if (node)
            for (int i = 0; i < node->DataCount(); ++i) {
                TData* item = node->GetData(i);
                // The old status is read before it is changed, because the path entry records
                // both. If a waiting group holds A but not B, A is recorded as going to
                // dsInterfacedWait and B with its status unchanged.
                const TDataStatus oldStatus = item->Status();
                if (group && group->HasData(item)) {
                    const TDataStatus newStatus = request == irWait ? dsInterfacedWait : dsInterfacedPass;
                    FDataCase->AddToPathList(item, item->Value(), oldStatus, newStatus);
                    item->SetStatus(newStatus);
                } else {
                    FDataCase->AddToPathList(item, item->Value(), oldStatus, oldStatus);
                }
            }
        // The count starts at 0 when a group first appears and lives across calls, so repeated
        // Next moves add to it. The 500th repeat is still accepted and the 501st raises the error;
        // a different group resets it. A null group is counted like any other.
        if (group == FInfiniteLoopGroup) {
            if (++FInfiniteLoopCounter > GroupRepeatLimit)
                RaiseEngineError(TEngineError::e1001GroupLoop, FDataCase->CurrentRunningLoc());
        } else {
            FInfiniteLoopGroup = group;
            FInfiniteLoopCounter = 0;
        }
        previousPassed = request == irPass;
        // While defaults are being returned a waiting group does not stop the loop, so the model
        // runs on to its end. DoGenerateJumpList depends on this.
        if (waits && !FModInterfaces->ReturnDefaults() && !runto)
            break;
    }
    FHasNext = !ended;
    FDoShow = true;
    if (ended)
        LogStandard(QStringLiteral("Done"));
}

// --- jump-list captions ----------------------------------------------------------------

void TQorEngine::RefreshJumpListCaption(const TJumpListItem* Entry)
{
    if (!FDataCase || !Entry)
        return;
    // The move may have replaced the entry on the list (and freed it): only an entry still
    // listed is read.
    const int at = FDataCase->JumpList().IndexOfObject(Entry);
    if (at < 0 || !Entry->Group)
        return;
    QString translated;
    TranslateText(Entry->Group->Description(), FDataCase.get(), false, translated, Entry->Node);
    // Three spaces for each indent level, with negative levels taken as zero: level 2 gives six
    // spaces, level -1 none.
    FDataCase->SetJumpListCaption(at, StringOfChar(u' ', 3 * std::max(Entry->Group->MenuIndent(), 0)) +
                                          translated);
}

void TQorEngine::RefreshAllJumpListCaptions()
{
    const TStringList& list = FDataCase->JumpList();
    for (int i = 0; i < list.Count(); ++i)
        RefreshJumpListCaption(static_cast<TJumpListItem*>(list.Objects(i)));
}

// --- moves -------------------------------------------------------------------------------

void TQorEngine::Next()
{
    if (!FDataCase)
        return;
    LogStandard(QStringLiteral("Next: getting data"));
    FDataCase->SetGoingBack(false);
    // Remembered before the move, because the run may add entries. The caption of the screen being
    // left is refreshed afterwards, when its text can reflect the new answers.
    TJumpListItem* entry = LastJumpListEntry();
    // An empty text means the answers were accepted. Otherwise the interpreter does not run: the
    // same group is collected again, so the user stays on the screen and LastError holds the
    // reason.
    FLastError = FModInterfaces->DataReady(FDataCase.get(), FLastGroup, false, false);
    if (!FLastError.isEmpty()) {
        FModInterfaces->ClearOutput(FLastGroup);
        TGroup* group = FLastGroup;
        FModInterfaces->GetData(FDataCase.get(), CurrentData(), group);
        FLastGroup = group;
        Log().AddLog(ltImportant,
                     EngineErrorMessage(TEngineError::e1015UserData, FDataCase->CurrentRunningLoc()) +
                         FLastError);
        // RunToNextGroup, which normally asks for the show, is not called on this path.
        FDoShow = true;
    } else {
        LogStandard(QStringLiteral("Next: Data set"));
        TGroup* group = FLastGroup;
        FModInterfaces->GetDataAfterWait(FDataCase.get(), CurrentData(), group);
        FLastGroup = group;
        LogStandard(QStringLiteral("Next: AfterWaitData set"));
        RunToNextGroup(false);
    }
    RefreshJumpListCaption(entry);
    ShowAfterMove();
}

void TQorEngine::Prior(bool UseForce)
{
    if (!FDataCase)
        return;
    if (!UseForce && !HasPrevious()) {
        LogStandard(QStringLiteral("Prior: no previous"));
        return;
    }
    FDataCase->SetGoingBack(true);
    FLastError.clear();
    TNode* node = CurrentNode();
    LogStandard(Format("Prior: getting data %s.%s", node && node->Graph() ? node->Graph()->Name() : QString(),
                       node ? node->Name() : QString()));
    // The returned text is dropped on purpose of the move: wrong or incomplete answers do not
    // block going back, and FLastError stays empty.
    FModInterfaces->DataReady(FDataCase.get(), FLastGroup, true, false);
    LogStandard(QStringLiteral("Prior: Data set, going to previous"));
    FDataCase->Previous();
    LogStandard(QStringLiteral("Prior: Data set, previous found"));
    RunToNextGroup(true);
    // The loop may pass over groups and reach the model's end again, which clears this flag, so it
    // is set once more after the run.
    FHasNext = true;
    ShowAfterMove();
}

void TQorEngine::JumpBack(TObject* JumpListItem)
{
    auto* entry = dynamic_cast<TJumpListItem*>(JumpListItem);
    if (!FDataCase || !entry)
        return;
    LogStandard(QStringLiteral("Jumpback: getting data"));
    FLastError.clear();
    FDataCase->SetGoingBack(true);
    // The answers have to be taken in while the case still stands on the current screen; after
    // FDataCase->JumpBack the position has changed.
    FModInterfaces->DataReady(FDataCase.get(), FLastGroup, true, false);
    LogStandard(QStringLiteral("Jumpback: Data set, going to a previous"));
    FDataCase->JumpBack(entry);
    LogStandard(QStringLiteral("Jumpback: Data set, a previous found"));
    RunToNextGroup(true);
    FHasNext = true;
    ShowAfterMove();
}

void TQorEngine::JumpForward(TObject* JumpListItem)
{
    auto* item = dynamic_cast<TJumpListItem*>(JumpListItem);
    if (!FDataCase || !item)
        return;
    // The target is looked up by group and iteration instead of by pointer, so an item from the
    // plain jump list also finds its counterpart in the persistent one.
    const TStringList& persistent = FDataCase->JumpListPersistent();
    TJumpListItem* target = nullptr;
    for (int i = 0; i < persistent.Count() && !target; ++i) {
        auto* e = static_cast<TJumpListItem*>(persistent.Objects(i));
        if (e->Group == item->Group && e->Iteration == item->Iteration)
            target = e;
    }
    if (!target)
        return;
    // Copied out because the steps below may remove and free the entry. From here on target serves
    // just for a pointer comparison and is not read.
    TGroup* group = target->Group;
    const int iteration = target->Iteration;
    TJumpListItem* entry = LastJumpListEntry();
    // The jump is a series of Next calls, so each screen on the way has its answers checked and
    // the first rejected one ends the jump there. Steps 0 to 1499 call Next; the check at 1500
    // sets the loop error instead.
    for (int steps = 0;; ++steps) {
        if (steps >= JumpForwardLimit)
            FLastError =
                EngineErrorMessage(TEngineError::e1021JumpForwardLoop, FDataCase->CurrentRunningLoc());
        else
            Next();
        if (!FLastError.isEmpty()) {
            Log().AddLog(ltError, FLastError);
            break;
        }
        // The answers given on the way may have led the model along another route. Once the target
        // is no longer listed there is nothing left to reach.
        if (FDataCase->JumpListPersistent().IndexOfObject(target) < 0)
            break;
        TGraph* graph = FDataCase->CurrentGraph();
        // The iteration is compared as well, because the same group can come up in several
        // iterations of a graph.
        if (FLastGroup == group && graph && graph->Iteration() == iteration)
            break;
        if (!FHasNext)
            break;
    }
    RefreshJumpListCaption(entry);
    ShowAfterMove();
}

void TQorEngine::RunTo(TNode* ANode)
{
    if (!FDataCase)
        return;
    LogStandard(QStringLiteral("RunTo: getting data"));
    TJumpListItem* entry = LastJumpListEntry();
    FModInterfaces->DataReady(FDataCase.get(), FLastGroup, true, false);
    LogStandard(QStringLiteral("RunTo: Data set, going to a da node"));
    // The loop below does the travelling: as long as the interpreter reports that it is
    // proceeding, groups do not stop it, and the first one that waits after that does.
    FModEngine->Runto(ANode);
    LogStandard(QStringLiteral("RunTo: Data set, runto initiating"));
    FDataCase->SetGoingBack(false);
    RunToNextGroup(true);
    FHasNext = true;
    RefreshJumpListCaption(entry);
    LogStandard(QStringLiteral("RunTo: runto finished"));
    ShowAfterMove();
}

void TQorEngine::Continue()
{
    if (!FDataCase)
        return;
    // Carries out the first run that a suspended Start left undone, with the same choice between
    // building the jump list and running to the first group.
    FDataCase->SetGoingBack(false);
    if (FGenerateJumpList)
        DoGenerateJumpList();
    else
        RunToNextGroup(false);
    FDataCase->SetFirstRunTime(false);
    ShowAfterMove();
}

void TQorEngine::DoGenerateJumpList()
{
    FDataCase->SetGoingBack(false);
    // With two or more entries the case was already under way, and the user is brought back to the
    // last one. With none or one, the first entry of the persistent list is used after the run.
    TJumpListItem* remembered = FDataCase->JumpList().Count() >= 2 ? LastJumpListEntry() : nullptr;
    FModInterfaces->SetReturnDefaults(true);
    try {
        RunToNextGroup(false);
    } catch (...) {
        // The flag has to be off again on every way out; left on, later moves would run through
        // waiting groups instead of stopping at them.
        FModInterfaces->SetReturnDefaults(false);
        throw;
    }
    FModInterfaces->SetReturnDefaults(false);
    const TStringList& persistent = FDataCase->JumpListPersistent();
    if (!remembered && persistent.Count() > 0) {
        remembered = static_cast<TJumpListItem*>(persistent.Objects(0));
        FHasNext = true;
    }
    // With a single screen there is nothing to jump back over, so the path is emptied and the
    // model is run again up to that screen, now without defaults.
    if (persistent.Count() == 1) {
        FDataCase->ClearPathList();
        RunToNextGroup(false);
    } else if (remembered) {
        JumpBack(remembered);
    }
}

// --- save and stop ---------------------------------------------------------------------------

bool TQorEngine::Save()
{
    return FDataCase && FModStateIO->SaveCase(FDataCase.get());
}

void TQorEngine::FinishInfoSource()
{
    if (TQorInformationSource* source = FModInterfaces->InfoSource()) {
        // The pointer is taken out of the module before Finalize and delete, so a second call, as
        // from the destructor after Stop, finds nothing to free.
        FModInterfaces->SetInfoSource(nullptr);
        source->Finalize();
        delete source;
    }
}

// The order matters: the last answers must be in the case before write_on_stop and the save, and
// the case must exist until both are done. An error text from DataReady is kept in FLastError but
// does not hold up the stop.
void TQorEngine::Stop(bool FreeSource)
{
    if (!FDataCase)
        return;
    LogStandard(QStringLiteral("Engine: stopping..."));
    LogStandard(QStringLiteral("Stop: getting data"));
    FLastError = FModInterfaces->DataReady(FDataCase.get(), FLastGroup, false, true);
    LogStandard(QStringLiteral("Stop: data done"));
    LogStandard(QStringLiteral("Stop: executing write_on_stop"));
    FModInterfaces->ExecuteWriteOnStop(FDataCase.get());
    FinishInfoSource();
    LogStandard(QStringLiteral("Stop: saving..."));
    if (FSaveOnExit) {
        // A failed save is shown and logged, after which the stop carries on; the case is then
        // freed from memory all the same.
        if (!FModStateIO->SaveCase(FDataCase.get())) {
            const QString message =
                Format("Het opslaan van de casus in %s is mislukt.", FModStateIO->CasusFileName());
            UserInteraction().ShowError(message);
            Log().AddLog(ltError, Format("Error! %s", message));
        }
        if (!FModStateIO->CachedCasusFileName().isEmpty())
            FModStateIO->SaveCase(FDataCase.get(), FModStateIO->CachedCasusFileName());
    } else if (!FDataCase->Index().isEmpty()) {
        // A run that is not to be saved has its case documents removed as well; without an index
        // no deletion is attempted.
        DeleteCaseDocuments(FDataCase->Directory(), FDataCase->Index());
    }
    LogStandard(QStringLiteral("Stop: jumplist saved"));
    LogStandard(QStringLiteral("Stop: Freeing"));
    // The pointer is fetched while the interpreter still has the tree, and the tree is deleted
    // last, after the interpreter has stopped and the case that refers to it is gone.
    TSourceTreeNodes* tree = FModEngine->SourceTree();
    FModEngine->Stop();
    FLastGroup = nullptr;
    FModGroups->ClearCache();
    FDataCase.reset();
    if (FreeSource)
        delete tree;
    LogStandard(QStringLiteral("Stop: Freeing done"));
    LogStandard(QStringLiteral("Engine: stopped."));
    FRunning = false;
}

void TQorEngine::Reset(bool /*Started*/)
{
    // Stop may write the case file, so the file is removed afterwards. Without a running case Stop
    // returns at once and the file is still removed.
    Stop(true);
    if (!FCasusFileName.isEmpty() && QFileInfo::exists(FCasusFileName))
        QFile::remove(FCasusFileName);
}

void TQorEngine::AddMethods(TmodEngine* AEngine)
{
    // In the library's order: 75 functions.
    const std::initializer_list<const TQorExternalMethodClass*> library{
        // dates
        &TQorEMD_Years::Class(),
        &TQorEMD_Months::Class(),
        &TQorEMD_Days::Class(),
        &TQorEMD_dayofweek::Class(),
        &TQorEMD_datetext::Class(),
        &TQorEMD_texttodate::Class(),
        &TQorEMD_Age::Class(),
        &TQorEMD_daydiff::Class(),
        &TQorEMD_weekdiff::Class(),
        &TQorEMD_monthdiff::Class(),
        &TQorEMD_Now::Class(),
        &TQorEMD_NowTime::Class(),
        &TQorEMD_FirstOfMonth::Class(),
        &TQorEMD_FirstOfYear::Class(),
        &TQorEMD_LastOfMonth::Class(),
        &TQorEMD_addyears::Class(),
        &TQorEMD_addmonths::Class(),
        &TQorEMD_adddays::Class(),
        // numbers and money
        &TQorEMF_FV::Class(),
        &TQorEMF_PV::Class(),
        &TQorEMF_RATE::Class(),
        &TQorEMF_NPER::Class(),
        &TQorEMF_PMT::Class(),
        &TQorEMF_Round::Class(),
        &TQorEMF_Trunc::Class(),
        &TQorEMF_Absolute::Class(),
        &TQorEMF_Max::Class(),
        &TQorEMF_Min::Class(),
        &TQorEMF_Percentage::Class(),
        &TQorEMF_InLegalWords::Class(),
        &TQorEMF_InWords::Class(),
        &TQorEMF_InFinancialWords::Class(),
        &TQorEMF_InLegalFinancialWords::Class(),
        // texts
        &TQorEMCopyString::Class(),
        &TQorEMTrim::Class(),
        &TQorEMUppercase::Class(),
        &TQorEMTitleCase::Class(),
        &TQorEMLowercase::Class(),
        // text production
        &TQorEMTP_generatetext::Class(),
        &TQorEMTP_generatedoc::Class(),
        &TQorEMTP_TextOutput::Class(),
        &TQorEMTP_sessionfilename::Class(),
        &TQorEMTP_ComputeMD5::Class(),
        &TQorEMTP_TransformXSLT::Class(),
        // datasets
        &TQorEMVT_graphtodataset::Class(),
        &TQorEMVT_getvaluefromcallingnode::Class(),
        &TQorEMVT_DeleteRow::Class(),
        &TQorEMVT_count::Class(),
        &TQorEMVT_Sort::Class(),
        &TQorEMVT_RenameDataset::Class(),
        &TQorEMVT_ResetDataset::Class(),
        // the case and the rest
        &TQorEMGetUserName::Class(),
        &TQorEMGetFullName::Class(),
        &TQorEMGetCaseIndex::Class(),
        &TQorEMGetCaseName::Class(),
        &TQorEMSetCaseName::Class(),
        &TQorEMPos::Class(),
        &TQorEMRegExMatch::Class(),
        &TQorEMRegExAllMatches::Class(),
        &TQorEMCountGraph::Class(),
        &TQorEMLatestIteration::Class(),
        &TQorEMLength::Class(),
        &TQorEMInitVar::Class(),
        &TQorEMIUseEditedValue::Class(),
        &TQorEMNodeInPath::Class(),
        &TQorEMElevenTest::Class(),
        &TQorEMReplaceString::Class(),
        &TQorEMRunExternalProcess::Class(),
        &TQorEMNumToFormattedstring::Class(),
        &TQorEMGetParamByName::Class(),
        &TQorEMSequence::Class(),
        &TQorEMPower::Class(),
        &TQorEMCreateGuid::Class(),
        &TQorEMTP_GetPersistentDocGuid::Class(),
        &TQorEMTP_SetPersistentDocGuid::Class(),
    };
    // Methods are registered in the order of the list, so moving an entry changes the order of
    // registration. Start does not call this for its own interpreter; it passes the function to
    // UpgradeCase.
    for (const TQorExternalMethodClass* method : library)
        AEngine->ExternalMethods().AddMethod(method);
}
