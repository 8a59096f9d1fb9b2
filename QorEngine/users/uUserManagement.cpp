// Model descriptors, users, tag categories, the case-list thread and the register with its
// "login.xml". The administrator interface, JSON answers and server settings live in
// uUserManagementAdmin.cpp.
#include "QorEngine/users/uUserManagement.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/users/uUserManagementXml.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uDateTimeTranslator.h"
#include "common/uLog.h"
#include "common/uPasswordHash.h"
#include "common/uQorXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <pthread.h>
#include <sched.h>

namespace {

using TLock = std::lock_guard<TCritSection>;

// Serves twice: OpenXML writes it to disk when there is no login.xml, and Writexml starts from it
// when no document was loaded. Its two empty lists are the elements that Writexml later swaps for
// fresh ones.
const QString kLoginSkeleton = QStringLiteral("<userconfig><models></models><users></users></userconfig>");
// Written into each model element by BuildModelsNode; ReadModel does not look at it.
const QString kModelVersion = QStringLiteral("1.7");
// Users are written with their password hash under this version.
const QString kUserVersion = QStringLiteral("1.8");
// The same text as the model version, but compared with the version of a user element. OpenXML
// takes no password from such a user, so the hash stays empty and the login is refused until a new
// password is set.
const QString kChecksumVersion = QStringLiteral("1.7");

// Decides in ReadModel whether a maintainer is an ID or a user name. Only the ASCII digits count:
// "12" gives true, while "-1" and an empty text give false.
bool IsAllDigits(const QString& Text)
{
    if (Text.isEmpty())
        return false;
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Writes the flags of login.xml; ReadModel and OpenXML turn them back with TextToBool.
QString YesNo(bool Value)
{
    return Value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

// --- XML helpers shared with the administrator interface ------------------------------

QString XmlChildText(xmlNodePtr Node, const char* Name)
{
    // Trimming makes indented or padded values compare equal. Where outer spaces may matter, as in
    // an old password, OpenXML calls GetXMLChildText directly.
    return Trim(GetXMLChildText(Node, Name));
}

// Default stands in for a missing element as well as for text that is no number, so a caller that
// must notice this passes a value that otherwise does not occur, such as -99 for "accessmode".
int XmlChildInt(xmlNodePtr Node, const char* Name, int Default)
{
    return StrToIntDef(XmlChildText(Node, Name), Default);
}

// --- TModelInfo ------------------------------------------------------------------------

TModelInfo::TModelInfo(TUserManagement* Owner) : FOwner(Owner), FLanguage(quint16(UserDefaultLCID())) {}

TModelInfo::~TModelInfo()
{
    // Force is used because the model goes away: retired trees are freed here even if their
    // reference counter is not zero.
    EmptyTrashCanSourceTree(true);
}

// Takes ownership of Value. The former tree is not freed but moved to the trash can, because its
// reference counter may still show users.
void TModelInfo::SetSourceTree(TSourceTreeNodes* Value)
{
    // Without this test, setting the same tree again would put it in the trash can and also keep
    // it as the current tree, giving it two owners.
    if (Value == FSourceTree.get())
        return;
    TrashSourceTree();
    FSourceTree.reset(Value);
}

// Hands the current tree to the caller, who must free it. The model is left without a tree, and
// nothing goes to the trash can.
TSourceTreeNodes* TModelInfo::DetachSourceTree()
{
    return FSourceTree.release();
}

// The move leaves FSourceTree empty, so a second call does nothing.
void TModelInfo::TrashSourceTree()
{
    if (FSourceTree)
        FTrashCanSourceTree.push_back(std::move(FSourceTree));
}

// Frees retired trees: with UseForce all of them, otherwise only those whose reference counter has
// dropped to zero. The rest wait for a later call.
void TModelInfo::EmptyTrashCanSourceTree(bool UseForce)
{
    if (UseForce) {
        FTrashCanSourceTree.clear();
        return;
    }
    // Runs from the back because erasing entry i shifts only the entries after it, which have
    // already been visited.
    for (int i = int(FTrashCanSourceTree.size()) - 1; i >= 0; --i)
        if (FTrashCanSourceTree[std::size_t(i)]->ReferenceCounter() == 0)
            FTrashCanSourceTree.erase(FTrashCanSourceTree.begin() + i);
}

// The model becomes the owner. The returned pointer is borrowed and ends with the entry, for
// instance when ClearCasus runs or the case thread refills the list.
TCasusInfo* TModelInfo::AddCasus(std::unique_ptr<TCasusInfo> Casus)
{
    TLock lock(FModelCritSection);
    FCasusInfoList.push_back(std::move(Casus));
    return FCasusInfoList.back().get();
}

// Removes the first case whose stored ID equals the uppercased CasusID, both its file and its
// descriptor. An unknown ID changes nothing.
void TModelInfo::DeleteCasus(const QString& CasusID)
{
    TLock lock(FModelCritSection);
    const QString wanted = CasusID.toUpper();
    for (auto it = FCasusInfoList.begin(); it != FCasusInfoList.end(); ++it) {
        if ((*it)->ID() != wanted)
            continue;
        Log().AddLog(ltStandard, QStringLiteral("deletecasus"));
        Log().AddLog(ltStandard, Format(QStringLiteral("Deleting file %s"), (*it)->FileName()));
        // The file goes before the descriptor, whose FileName is needed here. If the deletion
        // throws, the case stays in the list.
        DeleteCase((*it)->FileName());
        FCasusInfoList.erase(it);
        // The erase has made the iterator invalid, so the loop must not go on.
        return;
    }
}

void TModelInfo::ClearCasus()
{
    TLock lock(FModelCritSection);
    FCasusInfoList.clear();
}

TCasusInfo* TModelInfo::GetCasusByID(const QString& CasusID) const
{
    TLock lock(FModelCritSection);
    for (const auto& c : FCasusInfoList)
        if (c->ID() == CasusID)
            return c.get();
    return nullptr;
}

// Ignores case, unlike the lookup by ID, which needs an exact match. When names repeat, the first
// in the list wins.
TCasusInfo* TModelInfo::GetCasusByName(const QString& CasusName) const
{
    TLock lock(FModelCritSection);
    for (const auto& c : FCasusInfoList)
        if (SameText(c->Name(), CasusName))
            return c.get();
    return nullptr;
}

// A bad index raises EListError here, whereas GetUserByIndex answers with a null pointer.
TCasusInfo* TModelInfo::GetCasusInfo(int Index) const
{
    TLock lock(FModelCritSection);
    if (Index < 0 || Index >= int(FCasusInfoList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FCasusInfoList[std::size_t(Index)].get();
}

int TModelInfo::CasusCount() const
{
    TLock lock(FModelCritSection);
    return int(FCasusInfoList.size());
}

// The list borrows its users; TUserManagement owns them. A null pointer or an ID already listed is
// ignored. GetUserByID takes the same lock again, so FModelCritSection must allow re-entry by its
// own thread.
void TModelInfo::AddUser(TUserInfo* User)
{
    TLock lock(FModelCritSection);
    if (User && !GetUserByID(User->ID()))
        FUserInfoList.push_back(User);
}

// Only takes the user off this model's list; the user object itself lives on in TUserManagement.
void TModelInfo::DeleteUser(int UserID)
{
    TLock lock(FModelCritSection);
    std::erase_if(FUserInfoList, [UserID](const TUserInfo* u) { return u->ID() == UserID; });
}

void TModelInfo::DeleteUserByIndex(int Index)
{
    TLock lock(FModelCritSection);
    if (Index >= 0 && Index < int(FUserInfoList.size()))
        FUserInfoList.erase(FUserInfoList.begin() + Index);
}

TUserInfo* TModelInfo::GetUserByID(int UserID) const
{
    TLock lock(FModelCritSection);
    for (TUserInfo* u : FUserInfoList)
        if (u->ID() == UserID)
            return u;
    return nullptr;
}

TUserInfo* TModelInfo::GetUserByIndex(int Index) const
{
    TLock lock(FModelCritSection);
    return Index >= 0 && Index < int(FUserInfoList.size()) ? FUserInfoList[std::size_t(Index)] : nullptr;
}

TUserInfo* TModelInfo::GetUserByUserName(const QString& UserName) const
{
    TLock lock(FModelCritSection);
    for (TUserInfo* u : FUserInfoList)
        if (u->UserName() == UserName)
            return u;
    return nullptr;
}

int TModelInfo::UserCount() const
{
    TLock lock(FModelCritSection);
    return int(FUserInfoList.size());
}

// --- TUserInfo -------------------------------------------------------------------------

TUserInfo::TUserInfo() = default;
TUserInfo::~TUserInfo() = default;

void TUserInfo::SetPassWord(const QString& Value)
{
    // The member is assigned only after HashPassword returns, so if that throws, the previous hash
    // remains. OpenXML counts on such an exception for passwords that cannot be stored.
    FPassWordHash = HashPassword(Value);
}

bool TUserInfo::CheckPassword(const QString& APassWord) const
{
    // An empty hash means that no password is set, and then each attempt is refused. The leading
    // :: selects the global function; without it the name would refer to this method.
    return !FPassWordHash.isEmpty() && ::CheckPassword(APassWord, FPassWordHash);
}

// Rights are found by the ID of the model, not by its address, so a model needs its final ID
// before it is given to a user.
int TUserInfo::IndexOfModel(int ModelID) const
{
    for (std::size_t i = 0; i < FModelList.size(); ++i)
        if (FModelList[i].Model->ID() == ModelID)
            return int(i);
    return -1;
}

// Removing an earlier right first keeps one entry per model. Adding a model again therefore
// replaces its access and tickets and moves it to the end of the list.
void TUserInfo::AddModel(TModelInfo* AModel, bool Access, int Tickets)
{
    if (!AModel)
        return;
    DeleteModel(AModel->ID());
    FModelList.push_back({AModel, Access, Tickets});
}

// Changes an existing right only. A model the user has no entry for is not added.
void TUserInfo::SetAccess(TModelInfo* AModel, bool Access, int Tickets)
{
    const int i = AModel ? IndexOfModel(AModel->ID()) : -1;
    if (i >= 0) {
        FModelList[std::size_t(i)].Access = Access;
        FModelList[std::size_t(i)].Tickets = Tickets;
    }
}

bool TUserInfo::Access(const TModelInfo* AModel) const
{
    return AModel && Access(AModel->ID());
}

bool TUserInfo::Access(int ModelID) const
{
    const int i = IndexOfModel(ModelID);
    return i >= 0 && FModelList[std::size_t(i)].Access;
}

// Zero means no tickets left, and is also the answer for a null model or a missing right. The
// value -1 stands for unlimited use, as Accessing applies it.
int TUserInfo::Tickets(const TModelInfo* AModel) const
{
    return AModel ? Tickets(AModel->ID()) : 0;
}

int TUserInfo::Tickets(int ModelID) const
{
    const int i = IndexOfModel(ModelID);
    return i >= 0 ? FModelList[std::size_t(i)].Tickets : 0;
}

void TUserInfo::DeleteModel(int ModelID)
{
    const int i = IndexOfModel(ModelID);
    if (i >= 0)
        FModelList.erase(FModelList.begin() + i);
}

void TUserInfo::DeleteModelByIndex(int Index)
{
    if (Index >= 0 && Index < ModelCount())
        FModelList.erase(FModelList.begin() + Index);
}

TModelInfo* TUserInfo::GetModelByIndex(int Index) const
{
    return Index >= 0 && Index < ModelCount() ? FModelList[std::size_t(Index)].Model : nullptr;
}

TModelInfo* TUserInfo::GetModelByID(int ModelID) const
{
    const int i = IndexOfModel(ModelID);
    return i >= 0 ? FModelList[std::size_t(i)].Model : nullptr;
}

TModelInfo* TUserInfo::GetModelByName(const QString& ModelName) const
{
    for (const TModelRight& r : FModelList)
        if (r.Model->ModelName() == ModelName)
            return r.Model;
    return nullptr;
}

void TUserInfo::SortModels()
{
    // A stable sort, so models with equal descriptions keep their present order.
    std::stable_sort(FModelList.begin(), FModelList.end(), [](const TModelRight& a, const TModelRight& b) {
        return CompareNatural(a.Model->Description(), b.Model->Description(), FormatSettings()) < 0;
    });
}

// --- TMetaInfoCategory -----------------------------------------------------------------

void TMetaInfoCategory::Add(const QString& TagGuid, const QString& TagName)
{
    const int i = FTagList.IndexOfName(TagGuid);
    const QString line = TagGuid + u'=' + TagName;
    if (i >= 0)
        FTagList.SetStrings(i, line);
    else
        FTagList.Add(line);
}

QString TMetaInfoCategory::GetTagGuid(int Index) const
{
    if (Index < 0 || Index >= FTagList.Count())
        throw EListError(QStringLiteral("GetTagGuid: Index out of bounds"));
    return FTagList.Names(Index);
}

QString TMetaInfoCategory::GetTagName(int Index) const
{
    if (Index < 0 || Index >= FTagList.Count())
        throw EListError(QStringLiteral("GetTagName: Index out of bounds"));
    return FTagList.ValueFromIndex(Index);
}

// Searches by value, so it walks the list and returns the first GUID with that name. An unknown
// name gives an empty string, whereas a bad index in the other overload raises EListError.
QString TMetaInfoCategory::GetTagGuid(const QString& TagName) const
{
    for (int i = 0; i < FTagList.Count(); ++i)
        if (FTagList.ValueFromIndex(i) == TagName)
            return FTagList.Names(i);
    return QString();
}

QString TMetaInfoCategory::GetTagName(const QString& TagGuid) const
{
    return FTagList.Values(TagGuid);
}

bool TMetaInfoCategory::HasTagName(const QString& TagName) const
{
    for (int i = 0; i < FTagList.Count(); ++i)
        if (FTagList.ValueFromIndex(i) == TagName)
            return true;
    return false;
}

// --- TProcessCasus ---------------------------------------------------------------------

TProcessCasus::TProcessCasus(TUserManagement* Owner) : FOwner(Owner) {}

// The thread uses FOwner and FTerminated of this object, so it must have ended before they go.
// Destroying a std::thread that is still joinable would also end the program.
TProcessCasus::~TProcessCasus()
{
    Terminate();
    WaitFor();
}

// A thread that has finished but was not joined is still joinable, so a second Start has no effect
// until WaitFor has been called.
void TProcessCasus::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
}

void TProcessCasus::WaitFor()
{
    // Joining its own thread would never succeed, so a call from inside Execute returns at once.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

// Waits for the owner's lock in steps of 20 ms and looks at FTerminated between them. This is what
// lets OpenXML stop the thread while holding that same lock; a plain lock here would leave both
// waiting for each other. When it returns true, the caller must unlock.
bool TProcessCasus::LockOwner()
{
    while (!FTerminated)
        if (FOwner->FCritSection.try_lock_for(std::chrono::milliseconds(20)))
            return true;
    return false;
}

// Refills the case lists of the dirty models in three steps: copy the needed model data under the
// owner's lock, read the case files without it, and take the lock again for each model to hand
// over the result. Slow file reading thus does not hold up the rest of the register.
void TProcessCasus::Execute()
{
    // The idle class runs only when nothing else wants the processor.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);

    // The strings are copies, so they stay valid while the lock is released. Model may be
    // destroyed in the meantime and must not be followed until it has been found in the owner's
    // list again.
    struct TJob {
        TModelInfo* Model;
        int ID;
        QString Name;
        QString Directory;
    };
    std::vector<TJob> jobs;
    if (!LockOwner())
        return;
    const bool noModels = FOwner->FModelList.empty();
    for (const auto& m : FOwner->FModelList)
        if (m->DirtyFlag())
            jobs.push_back({m.get(), m->ID(), m->ModelName(), m->Directory()});
    FOwner->FCritSection.unlock();
    if (noModels) {
        Log().AddLog(ltStandard, QStringLiteral("Executing process casus: no modellist"));
        return;
    }
    Log().AddLog(ltStandard, QStringLiteral("Executing process casus"));

    TStateIOStream reader;
    for (const TJob& job : jobs) {
        if (FTerminated)
            break;
        Log().AddLog(ltStandard,
                     Format(QStringLiteral("Getting casuslist from model %s (%s)"), job.Name, job.Directory));
        std::vector<std::unique_ptr<TCasusInfo>> found;
        const QDir dir(job.Directory);
        // Termination is tested before each file, so stopping the thread takes at most about the
        // time of the file being read.
        for (const QString& name : dir.entryList({QStringLiteral("*.cas")}, QDir::Files, QDir::Name)) {
            if (FTerminated)
                break;
            const QString fileName = dir.filePath(name);
            // One unreadable file costs only its own entry: the outer handler logs it and the loop
            // goes on. The model still loses its dirty flag afterwards, so that file is not tried
            // again until the model is marked dirty once more.
            try {
                std::unique_ptr<TCasusInfo> info;
                try {
                    info = reader.LoadMetaCasus(fileName);
                } catch (const EConvertError&) {
                    Log().AddLog(
                        ltError,
                        Format(QStringLiteral("Found wrong technical version, upgrading %s"), fileName));
                    throw Exception(QStringLiteral("Cannot convert from other technical version."));
                }
                info->SetFileName(fileName);
                Log().AddLog(
                    ltStandard,
                    Format(QStringLiteral("ReadCasus:user %s with %s %s version %s last date entered %s"),
                           info->UserName(), info->Name(), info->ID(), info->Version(),
                           FormatDateTime(QStringLiteral("dd mm yyyy hh:nn"), info->DateEnter())));
                found.push_back(std::move(info));
            } catch (const std::exception&) {
                Log().AddLog(ltError, Format(QStringLiteral("Read error in file %s!"), fileName));
            }
        }
        // A list cut short stays dirty, to be read whole by the next run.
        if (FTerminated || !LockOwner())
            break;
        const auto& models = FOwner->FModelList;
        // The model may have been deleted during the reading. The address is compared first,
        // without following job.Model; the ID then rules out a new model that happens to occupy
        // the same address.
        const bool listed = std::any_of(models.begin(), models.end(), [&job](const auto& m) {
            return m.get() == job.Model && m->ID() == job.ID;
        });
        if (listed) {
            // Held over both the clearing and the refill, so other threads see either the old list
            // or the new one, not a half-filled one. The owner's lock comes first and the model's
            // second, as in ClearUsers; taking them the other way round could lock two threads
            // against each other.
            TLock modelLock(job.Model->ModelCritSection());
            job.Model->ClearCasus();
            for (auto& info : found)
                job.Model->AddCasus(std::move(info));
            job.Model->SetDirtyFlag(false);
        }
        FOwner->FCritSection.unlock();
    }
    Log().AddLog(ltStandard, QStringLiteral("Done processing casus"));
}

// --- TUserManagement: lists ------------------------------------------------------------

TUserManagement::TUserManagement()
{
    // The log must outlive the register, whose thread logs until it is stopped.
    Log();
    // The paths come from the application object; without one both file names stay empty. The ini
    // file sits beside the program under its name less the last suffix: "/srv/qor.main.bin" gives
    // "/srv/qor.main.ini".
    if (QCoreApplication::instance()) {
        FLoginFileName = QCoreApplication::applicationDirPath() + QStringLiteral("/login.xml");
        const QFileInfo program(QCoreApplication::applicationFilePath());
        FIniFileName = program.path() + u'/' + program.completeBaseName() + QStringLiteral(".ini");
    }
}

TUserManagement::~TUserManagement()
{
    // Done before the members are destroyed, because the thread still walks the model list and
    // uses the lock.
    StopProcessCasus();
}

// Ends the thread early and drops it. It may be called with FCritSection held, since LockOwner
// gives up once Terminate is set. Models not yet handled keep their dirty flag.
void TUserManagement::StopProcessCasus()
{
    if (FProcessCasus) {
        FProcessCasus->Terminate();
        FProcessCasus->WaitFor();
        FProcessCasus.reset();
    }
}

// Lets the thread finish its work instead of stopping it. Do not call it while holding
// FCritSection: the thread needs that lock and, not being terminated, would wait for it endlessly.
void TUserManagement::WaitForCasus()
{
    if (FProcessCasus)
        FProcessCasus->WaitFor();
}

// Takes ownership and replaces the model's ID by the next free number: with FLastModelID at 4 the
// model becomes 5.
void TUserManagement::AddModel(TModelInfo* AModel)
{
    if (!AModel)
        return;
    TLock lock(FCritSection);
    Log().AddLog(ltStandard, QStringLiteral("adding model ") + AModel->ModelName());
    AModel->SetID(++FLastModelID);
    FModelList.emplace_back(AModel);
}

// Takes ownership only when it returns true; after a refusal the caller still owns AUser. User
// names must be unique. An ID of -1, or one in use, is replaced by the next number. With
// FLastUserID at 7, a free ID 20 is kept and the next automatic one is 21.
bool TUserManagement::AddUser(TUserInfo* AUser, int UserID)
{
    if (!AUser)
        return false;
    TLock lock(FCritSection);
    Log().AddLog(ltStandard, QStringLiteral("adding user ") + AUser->FullName());
    // UserExists locks FCritSection again, so the lock must be one that its own thread can take
    // more than once.
    if (UserExists(AUser->UserName()))
        return false;
    if (UserID == -1 || GetUserByID(UserID))
        UserID = FLastUserID + 1;
    AUser->SetID(UserID);
    // Later IDs must not meet the ones given here.
    FLastUserID = std::max(FLastUserID, UserID);
    FUserList.emplace_back(AUser);
    return true;
}

// Tests the right and at the same time uses up a ticket, so call it once per use. With 2 tickets
// two calls succeed, leaving 1 and then 0, and the third is refused. A count of -1 is never
// lowered. The new count stays in memory until Writexml runs.
bool TUserManagement::Accessing(TModelInfo* ModelInfo, TUserInfo* UserInfo)
{
    TLock lock(FCritSection);
    Log().AddLog(ltStandard, QStringLiteral("Checking ticket..."));
    if (!ModelInfo || !UserInfo || !UserInfo->Access(ModelInfo))
        return false;
    const int tickets = UserInfo->Tickets(ModelInfo);
    if (tickets == -1)
        return true;
    if (tickets <= 0)
        return false;
    Log().AddLog(ltImportant,
                 Format(QStringLiteral("Using access ticked user %s on model %s (%d to %d times)"),
                        UserInfo->UserName(), ModelInfo->ModelName(), tickets, tickets - 1));
    UserInfo->SetAccess(ModelInfo, true, tickets - 1);
    return true;
}

// Gives NewModel the same users as CurrentModel, including those whose access is denied, with
// their ticket counts. NewModel must already have its own ID, because rights are keyed by it.
void TUserManagement::CopyUserAccess(TModelInfo* CurrentModel, TModelInfo* NewModel)
{
    if (!CurrentModel || !NewModel)
        return;
    TLock lock(FCritSection);
    for (const auto& u : FUserList)
        if (u->GetModelByID(CurrentModel->ID())) {
            u->AddModel(NewModel, u->Access(CurrentModel), u->Tickets(CurrentModel));
            NewModel->AddUser(u.get());
        }
}

void TUserManagement::DeleteModel(TModelInfo* AModel)
{
    TLock lock(FCritSection);
    auto it = std::find_if(FModelList.begin(), FModelList.end(),
                           [AModel](const auto& m) { return m.get() == AModel; });
    if (it == FModelList.end())
        return;
    // Users hold plain pointers to the model, so their rights must go before the erase destroys
    // it. A case thread still reading for this model notices later that it is no longer listed.
    for (const auto& u : FUserList)
        u->DeleteModel(AModel->ID());
    FModelList.erase(it);
}

void TUserManagement::DeleteUser(TUserInfo* AUser)
{
    TLock lock(FCritSection);
    auto it =
        std::find_if(FUserList.begin(), FUserList.end(), [AUser](const auto& u) { return u.get() == AUser; });
    if (it == FUserList.end())
        return;
    // The mirror of DeleteModel: the models' borrowed pointers are removed before the user is
    // destroyed. The ID is read from AUser, which must still exist here.
    for (const auto& m : FModelList)
        m->DeleteUser(AUser->ID());
    FUserList.erase(it);
}

// Empties the models' borrowed lists before the users are freed. It does not lock the user list
// itself; OpenXML calls it with FCritSection held. Counting restarts at 1, so the next automatic
// ID is 2 unless a higher one is loaded.
void TUserManagement::ClearUsers()
{
    for (const auto& m : FModelList) {
        TLock modelLock(m->ModelCritSection());
        while (m->UserCount() > 0)
            m->DeleteUserByIndex(0);
    }
    FUserList.clear();
    FLastUserID = 1;
}

TModelInfo* TUserManagement::GetModelByID(int ModelID) const
{
    TLock lock(FCritSection);
    for (const auto& m : FModelList)
        if (m->ID() == ModelID)
            return m.get();
    return nullptr;
}

TModelInfo* TUserManagement::GetModelByModelName(const QString& ModelName) const
{
    TLock lock(FCritSection);
    for (const auto& m : FModelList)
        if (m->ModelName() == ModelName)
            return m.get();
    return nullptr;
}

TModelInfo* TUserManagement::GetModelByModelDescription(const QString& Description) const
{
    TLock lock(FCritSection);
    for (const auto& m : FModelList)
        if (m->Description() == Description)
            return m.get();
    return nullptr;
}

// The objects in the list are borrowed pointers, usable only while the models remain in the
// register.
void TUserManagement::GetModelList(TStringList& ModelList) const
{
    TLock lock(FCritSection);
    ModelList.Clear();
    for (const auto& m : FModelList)
        ModelList.AddObject(m->ModelName(), m.get());
}

int TUserManagement::ModelCount() const
{
    TLock lock(FCritSection);
    return int(FModelList.size());
}

TModelInfo* TUserManagement::GetModelByIndex(int Index) const
{
    TLock lock(FCritSection);
    return Index >= 0 && Index < int(FModelList.size()) ? FModelList[std::size_t(Index)].get() : nullptr;
}

TUserInfo* TUserManagement::GetUserByID(int UserID) const
{
    TLock lock(FCritSection);
    for (const auto& u : FUserList)
        if (u->ID() == UserID)
            return u.get();
    return nullptr;
}

TUserInfo* TUserManagement::GetUserByUserName(const QString& UserName) const
{
    TLock lock(FCritSection);
    for (const auto& u : FUserList)
        if (u->UserName() == UserName)
            return u.get();
    return nullptr;
}

void TUserManagement::GetUserList(TStringList& UserList, bool UseFullName) const
{
    TLock lock(FCritSection);
    UserList.Clear();
    for (const auto& u : FUserList)
        UserList.AddObject(UseFullName ? u->FullName() : u->UserName(), u.get());
}

int TUserManagement::UserCount() const
{
    TLock lock(FCritSection);
    return int(FUserList.size());
}

bool TUserManagement::UserExists(const QString& UserName) const
{
    return GetUserByUserName(UserName) != nullptr;
}

bool TUserManagement::UserIsAuthor(int UserID) const
{
    TLock lock(FCritSection);
    return std::any_of(FModelList.begin(), FModelList.end(),
                       [UserID](const auto& m) { return m->MaintainedBy() == UserID; });
}

// Renames the descriptor in memory; the case file is not touched here. The model name and the case
// ID must match exactly, and nothing happens if either is unknown.
void TUserManagement::ChangeCasusName(const QString& CasusID, const QString& ModelName,
                                      const QString& NewName)
{
    TLock lock(FCritSection);
    for (const auto& m : FModelList)
        if (m->ModelName() == ModelName)
            if (TCasusInfo* c = m->GetCasusByID(CasusID))
                c->SetName(NewName);
}

void TUserManagement::AddCategory(TMetaInfoCategory* Category)
{
    TLock lock(FCritSection);
    if (Category)
        FCategoryList.emplace_back(Category);
}

TMetaInfoCategory* TUserManagement::GetCategoryByGUID(const QString& GUID) const
{
    TLock lock(FCritSection);
    for (const auto& c : FCategoryList)
        if (c->GUID() == GUID)
            return c.get();
    return nullptr;
}

TMetaInfoCategory* TUserManagement::GetCategoryByName(const QString& Name) const
{
    TLock lock(FCritSection);
    for (const auto& c : FCategoryList)
        if (c->Name() == Name)
            return c.get();
    return nullptr;
}

QString TUserManagement::RoleToString(TUserRole Role)
{
    switch (Role) {
    case urGuest: return QStringLiteral("guest");
    case urAdministrator: return QStringLiteral("administrator");
    case urUser: break;
    }
    return QStringLiteral("user");
}

// Unknown or empty text becomes urUser, so an unfamiliar role in login.xml is saved as "user" at
// the next write.
TUserRole TUserManagement::StringToRole(const QString& Role)
{
    if (SameText(Role, QStringLiteral("guest")))
        return urGuest;
    if (SameText(Role, QStringLiteral("administrator")))
        return urAdministrator;
    return urUser;
}

// Frees only trees that are no longer referenced, so it can be called repeatedly while others are
// still in use.
void TUserManagement::EmptySourceTreeTrashCan()
{
    TLock lock(FCritSection);
    for (const auto& m : FModelList)
        m->EmptyTrashCanSourceTree(false);
}

// --- TUserManagement: login.xml --------------------------------------------------------

namespace {

// True when the maintainer is named by user name (in MaintainerName) rather than by ID.
bool ReadModel(xmlNodePtr Node, TModelInfo& Model, QString& MaintainerName)
{
    Model.SetID(XmlChildInt(Node, "id_model", 0));
    Model.SetEnvironment(XmlChildText(Node, "environment"));
    Model.SetDirectory(XmlChildText(Node, "directory"));
    Model.SetAutoGenerateJumpList(TextToBool(XmlChildText(Node, "autogeneratejumplist")));
    Model.SetForceRestart(TextToBool(XmlChildText(Node, "forcerestart")));
    Model.SetModelName(XmlChildText(Node, "model_name"));
    Model.SetDescription(XmlChildText(Node, "description"));
    Model.SetLanguage(quint16(LanguageCodeToLCID(XmlChildText(Node, "language"))));
    const QString maintainer = XmlChildText(Node, "maintainedby");
    Model.SetBaseForm(XmlChildText(Node, "baseform"));
    Model.SetJumpTemplate(XmlChildText(Node, "jumplist"));
    // Digits are taken as the ID at once. A name has to wait, because users are read after the
    // models. A saved "-1" also goes the way of a name; if no user is called that, it ends as -1
    // again.
    if (IsAllDigits(maintainer)) {
        Model.SetMaintainedBy(maintainer.toInt());
        return false;
    }
    MaintainerName = maintainer;
    return true;
}

} // namespace

// The returned element is not yet part of the tree: the caller must link it in or free it.
// ReadModel reads these children back by the same names, so change both together.
xmlNodePtr BuildModelsNode(TQorXml& Doc, const std::vector<std::unique_ptr<TModelInfo>>& Models)
{
    xmlNodePtr models = Doc.CreateNode(QStringLiteral("models"));
    for (const auto& m : Models) {
        xmlNodePtr node = xmlAddChild(models, Doc.CreateNode(QStringLiteral("model")));
        AddXMLChildInt(node, QStringLiteral("id_model"), m->ID());
        AddXMLChildText(node, QStringLiteral("version"), kModelVersion);
        AddXMLChildText(node, QStringLiteral("environment"), m->Environment());
        AddXMLChildText(node, QStringLiteral("directory"), m->Directory());
        AddXMLChildText(node, QStringLiteral("autogeneratejumplist"), YesNo(m->AutoGenerateJumpList()));
        AddXMLChildText(node, QStringLiteral("forcerestart"), YesNo(m->ForceRestart()));
        AddXMLChildText(node, QStringLiteral("model_name"), m->ModelName());
        AddXMLChildText(node, QStringLiteral("description"), m->Description());
        AddXMLChildText(node, QStringLiteral("language"), LCIDToLanguageCode(m->Language()));
        AddXMLChildInt(node, QStringLiteral("maintainedby"), m->MaintainedBy());
        AddXMLChildText(node, QStringLiteral("anonymousaccess"), QString());
        AddXMLChildText(node, QStringLiteral("baseform"), m->BaseForm());
        AddXMLChildText(node, QStringLiteral("jumplist"), m->JumpTemplate());
    }
    return models;
}

// WithPasswords decides whether the stored hash is included; login.xml needs it to keep logins
// working. As with BuildModelsNode, the caller must link the result in or free it.
xmlNodePtr BuildUsersNode(TQorXml& Doc, const std::vector<std::unique_ptr<TUserInfo>>& Users,
                          bool WithPasswords)
{
    xmlNodePtr users = Doc.CreateNode(QStringLiteral("users"));
    for (const auto& u : Users) {
        xmlNodePtr node = xmlAddChild(users, Doc.CreateNode(QStringLiteral("user")));
        AddXMLChildInt(node, QStringLiteral("id_user"), u->ID());
        AddXMLChildText(node, QStringLiteral("version"), kUserVersion);
        AddXMLChildText(node, QStringLiteral("username"), u->UserName());
        if (WithPasswords)
            AddXMLChildText(node, QStringLiteral("password"), u->PassWordHash());
        AddXMLChildText(node, QStringLiteral("fullname"), u->FullName());
        AddXMLChildText(node, QStringLiteral("role"), TUserManagement::RoleToString(u->Role()));
        AddXMLChildInt(node, QStringLiteral("nr_ownedmodels"), u->OwnedModels());
        for (int i = 0; i < u->ModelCount(); ++i) {
            TModelInfo* m = u->GetModelByIndex(i);
            xmlNodePtr access = xmlAddChild(node, Doc.CreateNode(QStringLiteral("model_access")));
            AddXMLChildInt(access, QStringLiteral("id"), m->ID());
            AddXMLChildText(access, QStringLiteral("access"), YesNo(u->Access(m)));
            AddXMLChildInt(access, QStringLiteral("tickets"), u->Tickets(m));
        }
    }
    return users;
}

// Rebuilds the register from login.xml: stop the thread, drop the users, drop all or only the
// dirty models, read models, then users with their rights, then resolve maintainers, and start a
// new thread for the case lists. Without AllTheModels, clean models stay in place with their cases
// and are not read again. User pointers obtained earlier are no longer valid afterwards, nor are
// those to dropped models.
void TUserManagement::OpenXML(bool AllTheModels)
{
    TLock lock(FCritSection);
    Log().AddLog(ltStandard, QStringLiteral("Opening user and model xml"));
    QElapsedTimer timer;
    timer.start();
    // The thread walks the model list: it must be gone before the list changes.
    StopProcessCasus();
    // Comes before the models are removed, since the rights of the users point to them.
    ClearUsers();
    if (AllTheModels) {
        FModelList.clear();
        FLastModelID = 1;
    } else {
        std::erase_if(FModelList, [](const auto& m) { return m->DirtyFlag(); });
    }

    if (!QFileInfo::exists(FLoginFileName)) {
        Log().AddLog(ltError, QStringLiteral("Warning; no login.xml found, thus no users or models defined"));
        try {
            SaveStringToFileUtf8NoBom(FLoginFileName, kLoginSkeleton);
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QString::fromUtf8(e.what()));
        }
    }
    FLoginDoc = std::make_unique<TQorXml>();
    // The failure is remembered so that Writexml later refuses to overwrite the file.
    FLoginDocFailed = !FLoginDoc->Load(FLoginFileName);
    if (FLoginDocFailed)
        Log().AddLog(ltError,
                     Format(QStringLiteral("Cannot load %s: %s"), FLoginFileName, FLoginDoc->Error()));

    bool rewrite = false;
    std::map<TModelInfo*, QString> maintainerNames;
    for (xmlNodePtr node : FLoginDoc->SelectNodes(QStringLiteral("//model"))) {
        // This model was kept because it was clean, or its ID has already been read; the first one
        // stays.
        if (GetModelByID(XmlChildInt(node, "id_model", 0)))
            continue;
        auto model = std::make_unique<TModelInfo>(this);
        QString maintainerName;
        if (ReadModel(node, *model, maintainerName))
            maintainerNames[model.get()] = maintainerName;
        // Marks the case list as still to be read by the thread started below.
        model->SetDirtyFlag(true);
        FModelList.push_back(std::move(model));
    }
    // Kept models count too, so that AddModel does not hand out an ID already in use.
    for (const auto& m : FModelList)
        FLastModelID = std::max(FLastModelID, m->ID());

    for (xmlNodePtr node : FLoginDoc->SelectNodes(QStringLiteral("//user"))) {
        auto user = std::make_unique<TUserInfo>();
        user->SetID(XmlChildInt(node, "id_user", 0));
        user->SetUserName(XmlChildText(node, "username"));
        user->SetFullName(XmlChildText(node, "fullname"));
        user->SetRole(StringToRole(XmlChildText(node, "role")));
        user->SetOwnedModels(XmlChildInt(node, "nr_ownedmodels", 0));
        const QString version = XmlChildText(node, "version");
        // Read without trimming, because in the old form outer spaces belong to the password. The
        // stored hash is trimmed separately below.
        const QString password = GetXMLChildText(node, "password");
        if (version == kUserVersion) {
            user->SetPassWordHash(Trim(password));
        } else if (version == kChecksumVersion) {
            Log().AddLog(ltError, Format(QStringLiteral("The password of user %s cannot be verified; an "
                                                        "administrator must set a new one"),
                                         user->UserName()));
        } else {
            // The old form held the password itself; an empty one is no password at all.
            try {
                if (password.isEmpty())
                    throw Exception(QStringLiteral("empty password"));
                user->SetPassWord(password);
            } catch (const std::exception&) {
                Log().AddLog(ltError, Format(QStringLiteral("The password of user %s cannot be stored; an "
                                                            "administrator must set a new one"),
                                             user->UserName()));
            }
            rewrite = true;
        }
        for (xmlNodePtr a : FindXMLChildren(node, "model_access")) {
            TModelInfo* model = GetModelByID(XmlChildInt(a, "id", 0));
            if (!model)
                continue;
            // Converts the older single number into access and tickets: 0 becomes unlimited access
            // (-1), 5 becomes access with 5 tickets, and a negative number becomes no access. A
            // missing or unreadable number gives -99 and is skipped, so neither side gets an
            // entry.
            if (FindXMLChild(a, "accessmode")) {
                rewrite = true;
                const int mode = XmlChildInt(a, "accessmode", -99);
                if (mode == -99)
                    continue;
                if (mode == 0)
                    user->AddModel(model, true, -1);
                else if (mode > 0)
                    user->AddModel(model, true, mode);
                else
                    user->AddModel(model, false, 0);
            } else {
                user->AddModel(model, TextToBool(XmlChildText(a, "access")), XmlChildInt(a, "tickets", 0));
            }
            // The link is kept on both sides, which is why the delete methods also clear both. The
            // pointer stays valid when the unique_ptr is moved into FUserList below.
            model->AddUser(user.get());
        }
        FLastUserID = std::max(FLastUserID, user->ID());
        FUserList.push_back(std::move(user));
    }
    // Only possible now that all users are loaded. A name that matches no user gives -1.
    for (const auto& [model, name] : maintainerNames) {
        const TUserInfo* maintainer = GetUserByUserName(name);
        model->SetMaintainedBy(maintainer ? maintainer->ID() : -1);
    }

    if (rewrite && !FLoginDocFailed) {
        // Writing clears the flags that the case thread still has to see.
        std::vector<bool> dirty;
        for (const auto& m : FModelList)
            dirty.push_back(m->DirtyFlag());
        Writexml();
        // The flags must be back before the thread starts, since it picks its models by them once
        // and would otherwise find nothing to read.
        for (std::size_t i = 0; i < FModelList.size(); ++i)
            FModelList[i]->SetDirtyFlag(dirty[i]);
    }
    // The thread starts while this method still holds the lock, so it waits in LockOwner until
    // loading is complete.
    FProcessCasus = std::make_unique<TProcessCasus>(this);
    FProcessCasus->Start();
    FLoadedXML = true;
    Log().AddLog(ltStandard, Format(QStringLiteral("All users and models are loaded (%s seconds)"),
                                    FormatFloat(QStringLiteral("0.000"), double(timer.elapsed()) / 1000.0)));
}

// Saves models and users by replacing their two lists in the loaded document, so other elements
// under the root are kept. It also clears the dirty flag of each model, which a caller that still
// needs those flags must restore. Failures are logged, not thrown.
void TUserManagement::Writexml()
{
    TLock lock(FCritSection);
    Log().AddLog(ltStandard, Format(QStringLiteral("saving %s"), FLoginFileName));
    if (FLoginDocFailed) {
        // Writing now would replace a file we could not read with what little we know.
        Log().AddLog(ltError, Format(QStringLiteral("saving %s failed (readonly?)"), FLoginFileName));
        return;
    }
    if (!FLoginDoc) {
        FLoginDoc = std::make_unique<TQorXml>();
        FLoginDoc->LoadXML(kLoginSkeleton);
    }
    xmlNodePtr root = FLoginDoc->DocumentElement();
    for (const auto& m : FModelList)
        m->SetDirtyFlag(false);
    const std::pair<const char*, xmlNodePtr> freshLists[] = {
        {"models", BuildModelsNode(*FLoginDoc, FModelList)},
        {"users", BuildUsersNode(*FLoginDoc, FUserList, true)}};
    for (const auto& [name, fresh] : freshLists) {
        if (xmlNodePtr old = FindXMLChild(root, name)) {
            xmlReplaceNode(old, fresh);
            // xmlReplaceNode only unlinks the old list and does not free it. The fresh list now
            // belongs to the document.
            xmlFreeNode(old);
        } else {
            xmlAddChild(root, fresh);
        }
    }
    // Through a temporary file, so that a failed save leaves the old file whole.
    const QString temp = FLoginFileName + QStringLiteral(".tmp");
    try {
        FLoginDoc->Save(temp);
        // The temporary file lies in the same directory, so the rename stays within one file
        // system and replaces the old file in a single step.
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(FLoginFileName).constData()) != 0)
            throw EFileError(Format(QStringLiteral("Cannot replace %s"), FLoginFileName));
    } catch (const std::exception&) {
        QFile::remove(temp);
        Log().AddLog(ltError, Format(QStringLiteral("saving %s failed (readonly?)"), FLoginFileName));
    }
}

// The one shared register, built on the first call; C++ guarantees that this happens once even if
// several threads call at the same time.
TUserManagement& UserManagement()
{
    static TUserManagement instance;
    return instance;
}
