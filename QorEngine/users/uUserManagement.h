// The engine's administration of models and users: the model descriptor a host hands to
// the engine (folder, name, environment, cached source tree), and around it the register of
// users, roles, access rights and tickets kept in "login.xml", its administrator screens
// (XML through XSLT), JSON answers, the server settings ini and the case-list thread.
#pragma once

#include "common/StringList.h"
#include "common/SysUtils.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TCasusInfo;
class TModelInfo;
class TProcessCasus;
class TQorXml;
class TSourceTreeNodes;
class TUserInfo;
class TUserManagement;
struct _xmlNode;

enum TUserRole { urGuest, urUser, urAdministrator };

using TChangeSessionInfoUserName =
    std::function<void(TObject* Sender, const QString& OldUserName, const QString& NewUserName)>;

// The lock of the register and of a model's lists; the case thread waits on it with a
// timeout so that it can be stopped while a caller holds it.
using TCritSection = std::recursive_timed_mutex;

class TModelInfo : public TObject {
public:
    explicit TModelInfo(TUserManagement* Owner = nullptr);
    ~TModelInfo() override;
    TModelInfo(const TModelInfo&) = delete;
    TModelInfo& operator=(const TModelInfo&) = delete;

    int ID() const { return FID; }
    void SetID(int Value) { FID = Value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value) { FDirectory = Value; }
    const QString& ModelName() const { return FModelName; }
    void SetModelName(const QString& Value) { FModelName = Value; }
    TUserManagement* Owner() const { return FOwner; }
    const QString& Environment() const { return FEnvironment; }
    void SetEnvironment(const QString& Value) { FEnvironment = Value; }
    int MaintainedBy() const { return FMaintainedBy; }
    void SetMaintainedBy(int Value) { FMaintainedBy = Value; }
    const QString& BaseForm() const { return FBaseForm; }
    void SetBaseForm(const QString& Value) { FBaseForm = Value; }
    const QString& JumpTemplate() const { return FJumpTemplate; }
    void SetJumpTemplate(const QString& Value) { FJumpTemplate = Value; }
    bool AutoGenerateJumpList() const { return FAutoGenerateJumpList; }
    void SetAutoGenerateJumpList(bool Value) { FAutoGenerateJumpList = Value; }
    bool ForceRestart() const { return FForceRestart; }
    void SetForceRestart(bool Value) { FForceRestart = Value; }
    TCritSection& ModelCritSection() const { return FModelCritSection; }
    const QString& Version() const { return FVersion; }
    void SetVersion(const QString& Value) { FVersion = Value; }
    // Read and cleared by the case thread too.
    bool DirtyFlag() const { return FDirtyFlag; }
    void SetDirtyFlag(bool Value) { FDirtyFlag = Value; }
    quint16 Language() const { return FLanguage; }
    void SetLanguage(quint16 Value) { FLanguage = Value; }
    TStringList& TagList() { return FTagList; }

    // --- the cached source tree ---
    TSourceTreeNodes* SourceTree() const { return FSourceTree.get(); }
    // Takes ownership. A different tree held before goes to the trash can, since an engine
    // may still run on it.
    void SetSourceTree(TSourceTreeNodes* Value);
    // Gives up ownership of the tree and returns it.
    TSourceTreeNodes* DetachSourceTree();
    void TrashSourceTree();
    // UseForce frees every trashed tree; otherwise only those no engine holds a reference to.
    void EmptyTrashCanSourceTree(bool UseForce);
    int TrashCanCount() const { return int(FTrashCanSourceTree.size()); }

    // --- cases (under the model's lock) ---
    TCasusInfo* AddCasus(std::unique_ptr<TCasusInfo> Casus);
    // The first case whose ID equals CasusID in upper case: its files are deleted and it is removed.
    void DeleteCasus(const QString& CasusID);
    // Empties the case list.
    void ClearCasus();
    TCasusInfo* GetCasusByID(const QString& CasusID) const;
    TCasusInfo* GetCasusByName(const QString& CasusName) const;
    // Raises EListError outside the list.
    TCasusInfo* GetCasusInfo(int Index) const;
    int CasusCount() const;

    // --- users with rights on the model (not owned) ---
    // Only when no user with that ID is listed.
    void AddUser(TUserInfo* User);
    void DeleteUser(int UserID);
    void DeleteUserByIndex(int Index);
    TUserInfo* GetUserByID(int UserID) const;
    TUserInfo* GetUserByIndex(int Index) const;
    TUserInfo* GetUserByUserName(const QString& UserName) const;
    int UserCount() const;

private:
    int FID = 0;
    QString FDescription;
    std::vector<TUserInfo*> FUserInfoList;
    std::vector<std::unique_ptr<TCasusInfo>> FCasusInfoList;
    QString FDirectory;
    QString FModelName;
    TUserManagement* FOwner;
    QString FEnvironment;
    int FMaintainedBy = -1;
    QString FBaseForm;
    QString FJumpTemplate;
    bool FAutoGenerateJumpList = false;
    bool FForceRestart = false;
    mutable TCritSection FModelCritSection;
    QString FVersion;
    std::atomic<bool> FDirtyFlag{false};
    quint16 FLanguage;
    std::unique_ptr<TSourceTreeNodes> FSourceTree;
    std::vector<std::unique_ptr<TSourceTreeNodes>> FTrashCanSourceTree;
    TStringList FTagList;
};

class TUserInfo : public TObject {
public:
    TUserInfo();
    ~TUserInfo() override;

    int ID() const { return FID; }
    void SetID(int Value) { FID = Value; }
    const QString& FullName() const { return FFullName; }
    void SetFullName(const QString& Value) { FFullName = Value; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    int OwnedModels() const { return FOwnedModels; }
    void SetOwnedModels(int Value) { FOwnedModels = Value; }
    TUserRole Role() const { return FRole; }
    void SetRole(TUserRole Value) { FRole = Value; }
    TStringList& Params() { return FParams; }

    // Stores a salted slow hash of the password; the password itself is never kept.
    void SetPassWord(const QString& Value);
    // The stored hash; empty means no password can be verified (the user cannot log in).
    const QString& PassWordHash() const { return FPassWordHash; }
    void SetPassWordHash(const QString& Value) { FPassWordHash = Value; }
    bool CheckPassword(const QString& APassWord) const;
    // The token of the user's live session (empty without one).
    const QString& SessionToken() const { return FSessionToken; }
    void SetSessionToken(const QString& Value) { FSessionToken = Value; }

    // A listed model is first removed; then appended with its access flag and tickets.
    void AddModel(TModelInfo* AModel, bool Access, int Tickets);
    // The same for a listed model only.
    void SetAccess(TModelInfo* AModel, bool Access, int Tickets);
    // False and 0 when the model is not listed; tickets -1 means unlimited.
    bool Access(const TModelInfo* AModel) const;
    bool Access(int ModelID) const;
    int Tickets(const TModelInfo* AModel) const;
    int Tickets(int ModelID) const;
    void DeleteModel(int ModelID);
    void DeleteModelByIndex(int Index);
    TModelInfo* GetModelByIndex(int Index) const;
    TModelInfo* GetModelByID(int ModelID) const;
    TModelInfo* GetModelByName(const QString& ModelName) const;
    int ModelCount() const { return int(FModelList.size()); }
    // Orders the models by Description, naturally (numbers within texts by value).
    void SortModels();

private:
    struct TModelRight {
        TModelInfo* Model;
        bool Access;
        int Tickets;
    };
    int IndexOfModel(int ModelID) const;

    int FID = 0;
    QString FFullName;
    QString FUserName;
    std::vector<TModelRight> FModelList;
    int FOwnedModels = 0;
    TUserRole FRole = urUser;
    QString FPassWordHash;
    QString FSessionToken;
    TStringList FParams;
};

class TMetaInfoCategory : public TObject {
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    const QString& GUID() const { return FGUID; }
    void SetGUID(const QString& Value) { FGUID = Value; }
    TStringList& TagList() { return FTagList; }

    // Sets the line TagGuid=TagName.
    void Add(const QString& TagGuid, const QString& TagName);
    void Clear() { FTagList.Clear(); }
    int Count() const { return FTagList.Count(); }
    // By position: raises outside the list.
    QString GetTagGuid(int Index) const;
    QString GetTagName(int Index) const;
    // By the other value: the GUID of the first tag of that name, the name of that GUID.
    QString GetTagGuid(const QString& TagName) const;
    QString GetTagName(const QString& TagGuid) const;
    bool HasTagName(const QString& TagName) const;

private:
    QString FName;
    TStringList FTagList;
    QString FGUID;
};

// Lists the case files of every model whose DirtyFlag is set, at the lowest priority.
class TProcessCasus {
public:
    explicit TProcessCasus(TUserManagement* Owner);
    // Terminates and waits.
    ~TProcessCasus();
    TProcessCasus(const TProcessCasus&) = delete;
    TProcessCasus& operator=(const TProcessCasus&) = delete;

    void Start();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Waits until the thread has ended.
    void WaitFor();

private:
    void Execute();
    // Locks the register unless terminated first.
    bool LockOwner();

    TUserManagement* FOwner;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

class TUserManagement {
public:
    TUserManagement();
    ~TUserManagement();
    TUserManagement(const TUserManagement&) = delete;
    TUserManagement& operator=(const TUserManagement&) = delete;

    int LastModelID() const { return FLastModelID; }
    int LastUserID() const { return FLastUserID; }
    const QString& LoginFileName() const { return FLoginFileName; }
    void SetLoginFileName(const QString& Value) { FLoginFileName = Value; }
    // The program's own ini file: the program file name with the extension ".ini".
    const QString& IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString& Value) { FIniFileName = Value; }
    const QString& RootSystemPath() const { return FRootSystemPath; }
    void SetRootSystemPath(const QString& Value) { FRootSystemPath = Value; }
    void SetOnChangeSessionInfoUserName(TChangeSessionInfoUserName Value)
    {
        FOnChangeSessionInfoUserName = std::move(Value);
    }
    const QString& Categorys() const { return FCategories; }
    void SetCategorys(const QString& Value) { FCategories = Value; }
    bool LoadedXML() const { return FLoadedXML; }
    TCritSection& CritSection() const { return FCritSection; }

    // --- models and users ---
    // Takes ownership; the model's ID becomes LastModelID + 1.
    void AddModel(TModelInfo* AModel);
    // Takes ownership unless refused (false: the user name exists). UserID -1 takes
    // LastUserID + 1.
    bool AddUser(TUserInfo* AUser, int UserID = -1);
    bool Accessing(TModelInfo* ModelInfo, TUserInfo* UserInfo);
    void CopyUserAccess(TModelInfo* CurrentModel, TModelInfo* NewModel);
    void DeleteModel(TModelInfo* AModel);
    void DeleteUser(TUserInfo* AUser);
    TModelInfo* GetModelByID(int ModelID) const;
    TModelInfo* GetModelByModelName(const QString& ModelName) const;
    TModelInfo* GetModelByModelDescription(const QString& Description) const;
    // Model names with the models as objects.
    void GetModelList(TStringList& ModelList) const;
    int ModelCount() const;
    TModelInfo* GetModelByIndex(int Index) const;
    TUserInfo* GetUserByID(int UserID) const;
    TUserInfo* GetUserByUserName(const QString& UserName) const;
    // User names (or full names) with the users as objects.
    void GetUserList(TStringList& UserList, bool UseFullName) const;
    int UserCount() const;
    bool UserExists(const QString& UserName) const;
    bool UserIsAuthor(int UserID) const;
    // Renames the case with that ID in the models named ModelName.
    void ChangeCasusName(const QString& CasusID, const QString& ModelName, const QString& NewName);
    // Takes ownership.
    void AddCategory(TMetaInfoCategory* Category);
    TMetaInfoCategory* GetCategoryByGUID(const QString& GUID) const;
    TMetaInfoCategory* GetCategoryByName(const QString& Name) const;
    static QString RoleToString(TUserRole Role);
    static TUserRole StringToRole(const QString& Role);
    void EmptySourceTreeTrashCan();

    // --- login.xml ---
    void OpenXML(bool AllTheModels);
    void Writexml();
    // Waits until the case thread has listed the cases (for tools and tests).
    void WaitForCasus();

    // --- sessions and the administrator interface ---
    // A fresh session token for the user, empty when the name or password is wrong.
    QString Login(const QString& UserName, const QString& Password);
    QString AdminLoginXML(int ID, const QString& UniqueID, const QString& Bericht);
    QString VerwerkAdminLogin(int ID, const QString& UniqueID, const QString& XML);

    // --- JSON answers ---
    QString GetUserInfo(const QString& UserName, const QString& UniqueID);
    QString GetGenUserID(int AMount);
    QString GetGenModelID();

    // --- server settings ---
    QString GetIniFile() const;
    QString VerwerkIniFile(const QString& UniqueID, const TStringList& ParamList);

private:
    friend class TProcessCasus;

    void StopProcessCasus();
    void ClearUsers();
    TUserInfo* SessionUser(TUserInfo* User, const QString& UniqueID) const;
    TUserInfo* SessionUserByToken(const QString& UniqueID) const;
    std::unique_ptr<TQorXml> BuildLoginDocument(bool WithPasswords);
    void ApplyPostedModel(TUserInfo* Poster, _xmlNode* Node);
    void ApplyPostedUser(TUserInfo* Poster, _xmlNode* Node);
    bool DirectoryAllowed(const QString& Directory, QString& Resolved) const;

    std::vector<std::unique_ptr<TModelInfo>> FModelList;
    std::vector<std::unique_ptr<TUserInfo>> FUserList;
    int FLastModelID = 1;
    int FLastUserID = 1;
    QString FLoginFileName;
    QString FIniFileName;
    TChangeSessionInfoUserName FOnChangeSessionInfoUserName;
    std::unique_ptr<TProcessCasus> FProcessCasus;
    mutable TCritSection FCritSection;
    QString FRootSystemPath;
    std::vector<std::unique_ptr<TMetaInfoCategory>> FCategoryList;
    QString FCategories;
    bool FLoadedXML = false;
    std::unique_ptr<TQorXml> FLoginDoc;
    // The file was there but could not be read: it is not written over.
    bool FLoginDocFailed = false;
};

// The program's one register; made on first use, it reads no file until OpenXML.
TUserManagement& UserManagement();
