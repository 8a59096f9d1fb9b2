// The register's outside doors: sessions, the administrator screens (XML through the
// style sheet "login.xsl" beside "login.xml") and the changes they post, the JSON answers
// and the server settings of the program's ini file. Every door checks the session token
// of the user it acts for.
#include "QorEngine/users/uUserManagement.h"
#include "QorEngine/users/uUserManagementXml.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uDateTimeTranslator.h"
#include "common/uLog.h"
#include "common/uQorXml.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

using TLock = std::lock_guard<TCritSection>;

// Returned as the whole answer in place of the screen, so a refusal reaches the caller as ordinary
// text and not as an exception.
const QString kRefusedScreen =
    QStringLiteral("Error (Code 97543; Not allowed, this action has been reported.)");
// The same for refused changes, both in VerwerkAdminLogin and in VerwerkIniFile.
const QString kRefusedPost = QStringLiteral("Error (Code 97544; Not allowed, this action will be reported.)");

// Compares without an early exit, so the time taken tells nothing about the token.
bool SameToken(const QString& Live, const QString& Given)
{
    // A user without a session has an empty token; refusing it here keeps an empty posted token
    // from matching such a user.
    if (Live.isEmpty() || Live.size() != Given.size())
        return false;
    ushort diff = 0;
    // XOR gives 0 only for equal characters and OR keeps every difference found: 'a' against 'b'
    // leaves 3 in diff, and no later match can clear it.
    for (qsizetype i = 0; i < Live.size(); ++i)
        diff |= ushort(Live[i].unicode() ^ Given[i].unicode());
    return diff == 0;
}

QString Json(const QJsonObject& Object)
{
    return QString::fromUtf8(QJsonDocument(Object).toJson(QJsonDocument::Compact));
}

// The status of a posted element, in lower case.
QString PostedStatus(xmlNodePtr Node)
{
    return XmlChildText(Node, "status").toLower();
}

// The text of a posted child when it is there.
bool PostedText(xmlNodePtr Node, const char* Name, QString& Value)
{
    // False means the child is absent and Value is untouched; a child that is present but empty
    // gives true and an empty Value. Callers rely on this to tell "leave the setting" from "clear
    // it".
    xmlNodePtr child = FindXMLChild(Node, Name);
    if (!child)
        return false;
    Value = Trim(GetXMLNodeText(child));
    return true;
}

// A value on one ini line.
QString IniValue(QString Value)
{
    // A line break inside a value would start a new ini line, perhaps even a new section: "a", a
    // newline and "[HTML]" become the single line "a [HTML]".
    Value.replace(u'\r', u' ');
    Value.replace(u'\n', u' ');
    return Value;
}

// Sets Key in [Section], keeping every other line as it stands.
void WriteIniValue(TStringList& Lines, const QString& Section, const QString& Key, const QString& Value)
{
    const QString line = Key + u'=' + IniValue(Value);
    // Only the first section with this name is used; a second one further down is neither searched
    // nor changed.
    int section = -1;
    for (int i = 0; i < Lines.Count(); ++i)
        if (SameText(Trim(Lines[i]), u'[' + Section + u']')) {
            section = i;
            break;
        }
    if (section < 0) {
        Lines.Add(u'[' + Section + u']');
        Lines.Add(line);
        return;
    }
    // Tracks the last line of the section that is not blank, starting at the header itself so that
    // an empty section works too.
    int last = section;
    for (int i = section + 1; i < Lines.Count() && !Trim(Lines[i]).startsWith(u'['); ++i) {
        const QString text = Lines[i];
        const qsizetype eq = text.indexOf(u'=');
        // The whole text before "=" must be the key, so a line such as ";ServerPort=80" does not
        // count as ServerPort and stays as it is.
        if (eq >= 0 && SameText(Trim(text.left(eq)), Key)) {
            Lines.SetStrings(i, line);
            return;
        }
        if (!Trim(text).isEmpty())
            last = i;
    }
    // Inserting after the last filled line keeps blank lines between sections in place. With
    // "[SERVER]", "ServerPort=80", "" and "[HTML]" at 0 to 3, last is 1 and a new key goes in at
    // 2, before the blank line.
    Lines.Insert(last + 1, line);
}

// One setting that VerwerkIniFile may write, with the section it belongs to.
struct TIniKey {
    const char* Section;
    const char* Key;
    // True for a switch stored as "yes" or "no", false for free text that is stored as posted.
    bool YesNo;
};

// VerwerkIniFile walks this table and not the posted names, so a posted name that is missing here
// is ignored. A new setting needs an entry before it can be saved.
const TIniKey kIniKeys[] = {
    {"SERVER", "ServerAutoStart", true},
    {"SERVER", "ServerPort", false},
    {"HTML", "ShowMenuDateCreated", true},
    {"SERVER", "BackGroundSave", true},
    {"SERVER", "ClearLog", true},
    {"SERVER", "DetailedLog", true},
    {"SERVER", "ServerAutoStartSeconds", false},
    {"SERVER", "ReplyServerAddress", false},
    {"SERVER", "ReplyServerPort", false},
    {"SERVER", "MainCaption", false},
    {"SERVER", "ProxyRedirect", false},
    {"SERVER", "InstanceKeepAlive", false},
    {"SERVER", "SessionKeepAlive", false},
    {"HTML", "UseJSON", true},
    {"HTML", "ExternalJumpList", true},
    {"SERVER", "OnlyLocalHost", true},
    {"SERVER", "SaveOnExit", true},
    {"HTML", "ShowJumpLevel", false},
    {"HTML", "ShowDeleteInMenu", true},
    {"HTML", "ShowReportInMenu", true},
    {"SERVER", "FTPCommDirectory", false},
    {"HTML", "UseGroupDiv", true},
    {"HTML", "NotNullColor", false},
    {"SERVER", "DoRenumRefs", true},
};

} // namespace

// --- sessions --------------------------------------------------------------------------

QString TUserManagement::Login(const QString& UserName, const QString& Password)
{
    TLock lock(FCritSection);
    TUserInfo* user = GetUserByUserName(UserName);
    // An unknown name and a wrong password give the same log line and the same empty result. An
    // existing session of the user is left as it was.
    if (!user || !user->CheckPassword(Password)) {
        Log().AddLog(ltImportant, Format(QStringLiteral("Login refused for user %s"), UserName));
        return QString();
    }
    // There is one token per user, so a new login replaces the former token and the older session
    // no longer matches.
    user->SetSessionToken(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return user->SessionToken();
}

// Accepts a null User, so callers can pass the result of a lookup straight in; an unknown user and
// a wrong token both come back as nullptr.
TUserInfo* TUserManagement::SessionUser(TUserInfo* User, const QString& UniqueID) const
{
    return User && SameToken(User->SessionToken(), UniqueID) ? User : nullptr;
}

// For callers that get a token but no user ID or name: it compares the token with that of each
// user in turn.
TUserInfo* TUserManagement::SessionUserByToken(const QString& UniqueID) const
{
    for (const auto& u : FUserList)
        if (SameToken(u->SessionToken(), UniqueID))
            return u.get();
    return nullptr;
}

// --- administrator screens -------------------------------------------------------------

std::unique_ptr<TQorXml> TUserManagement::BuildLoginDocument(bool WithPasswords)
{
    auto doc = std::make_unique<TQorXml>();
    doc->LoadXML(QStringLiteral("<userconfig/>"));
    xmlNodePtr root = doc->DocumentElement();
    // Both nodes are built for this document and then linked under its root, which makes them part
    // of the tree that is returned.
    xmlAddChild(root, BuildModelsNode(*doc, FModelList));
    xmlAddChild(root, BuildUsersNode(*doc, FUserList, WithPasswords));
    return doc;
}

QString TUserManagement::AdminLoginXML(int ID, const QString& UniqueID, const QString& Bericht)
{
    TLock lock(FCritSection);
    // The ID picks the user and the token must be that user's own; a valid token of another user
    // is refused. Guests are refused even with a live session.
    TUserInfo* user = SessionUser(GetUserByID(ID), UniqueID);
    if (!user || user->Role() == urGuest) {
        Log().AddLog(ltImportant, Format(QStringLiteral("Administrator screen refused for user id %d"), ID));
        return kRefusedScreen;
    }
    // The screens never see the password hashes.
    const std::unique_ptr<TQorXml> doc = BuildLoginDocument(false);
    // The path is derived from FLoginFileName, so moving the register to another folder means
    // moving the style sheet along.
    const QString styleFile = QFileInfo(FLoginFileName).absolutePath() + QStringLiteral("/login.xsl");
    TStringList style;
    // A style sheet that is absent or cannot be read gives a log line and an empty answer, unlike
    // a refusal, which has its own text.
    if (!QFileInfo::exists(styleFile) || !style.LoadFromFile(styleFile)) {
        Log().AddLog(ltError, Format(QStringLiteral("XSLT file not found: %s"), styleFile));
        return QString();
    }
    // The style sheet gets its values as name=value lines; Bericht is the message to show on the
    // screen.
    TStringList params;
    params.Add(QStringLiteral("id_user=") + QString::number(ID));
    params.Add(QStringLiteral("uniqueid=") + UniqueID);
    params.Add(QStringLiteral("message=") + Bericht);
    try {
        return doc->XslTransform(style.Text(), params);
    } catch (const std::exception& e) {
        Log().AddLog(ltError, QString::fromUtf8(e.what()));
        return QString();
    }
}

// Decides whether a model may live in Directory. Both the root and the posted path are brought to
// the same resolved form before they are compared. Resolved is set only when the answer is true;
// without a root path everything is refused.
bool TUserManagement::DirectoryAllowed(const QString& Directory, QString& Resolved) const
{
    if (FRootSystemPath.isEmpty())
        return false;
    // Resolves links in the part of a path that exists, so none leads out of the root.
    auto canonical = [](const QString& Path) {
        QString head = QDir::cleanPath(Path);
        QString tail;
        // canonicalFilePath gives an empty text for a path that does not exist, so the missing end
        // is moved to tail first. With only /srv/models present, "/srv/models/new/a" ends as head
        // "/srv/models" and tail "new/a"; the head is resolved and the tail put back.
        while (!QFileInfo::exists(head) && head != QStringLiteral("/") && !head.isEmpty()) {
            const QFileInfo info(head);
            tail = tail.isEmpty() ? info.fileName() : info.fileName() + u'/' + tail;
            head = info.path();
        }
        if (QFileInfo::exists(head))
            head = QFileInfo(head).canonicalFilePath();
        return tail.isEmpty() ? head : QDir::cleanPath(head + u'/' + tail);
    };
    const QString root = canonical(QDir(FRootSystemPath).absolutePath());
    QString posted = Directory;
    // Backslashes become separators first, so that ".." parts written with them are cleaned up
    // like any other.
    posted.replace(u'\\', u'/');
    // A relative path is taken from the root, an absolute one stands as it is. With root
    // /srv/models, "../other" becomes /srv/other and is refused below.
    const QString target = canonical(QDir(root).absoluteFilePath(posted));
    // The closing slash makes the comparison stop at a folder boundary: without it /srv/models2
    // would pass as lying under /srv/models.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (target != root && !target.startsWith(prefix))
        return false;
    Resolved = target;
    return true;
}

// Carries out one posted model element. Status "new" makes a model, "deleted" removes one, and any
// other status changes the model named by id_model. Refusals are logged and skip this element
// only. Expects the register's lock to be held, as VerwerkAdminLogin does.
void TUserManagement::ApplyPostedModel(TUserInfo* Poster, xmlNodePtr Node)
{
    const QString status = PostedStatus(Node);
    const bool admin = Poster->Role() == urAdministrator;
    QString value;
    // Settings every maintainer may change; the others (where the model lives and who
    // maintains it) are for administrators only.
    auto applySettings = [&](TModelInfo& Model) {
        // Only children that were posted are applied, so a partial post leaves the other settings
        // alone, while an empty description clears the old one.
        if (PostedText(Node, "description", value))
            Model.SetDescription(value);
        if (PostedText(Node, "baseform", value))
            Model.SetBaseForm(value);
        if (PostedText(Node, "jumplist", value))
            Model.SetJumpTemplate(value);
        if (PostedText(Node, "autogeneratejumplist", value))
            Model.SetAutoGenerateJumpList(TextToBool(value));
        if (PostedText(Node, "forcerestart", value))
            Model.SetForceRestart(TextToBool(value));
        if (PostedText(Node, "language", value))
            Model.SetLanguage(quint16(LanguageCodeToLCID(value)));
    };
    auto applyAdminSettings = [&](TModelInfo& Model) {
        if (PostedText(Node, "environment", value))
            Model.SetEnvironment(value);
        if (PostedText(Node, "model_name", value))
            Model.SetModelName(value);
        // Takes a user ID or a user name: "7" looks up user 7, "jan" gives 0 from toInt and is
        // looked up by name. An unknown user sets -1, no maintainer; an empty text keeps the
        // present one.
        if (PostedText(Node, "maintainedby", value) && !value.isEmpty()) {
            const TUserInfo* maintainer =
                value.toInt() > 0 ? GetUserByID(value.toInt()) : GetUserByUserName(value);
            Model.SetMaintainedBy(maintainer ? maintainer->ID() : -1);
        }
        // Comes last because it is the only setting that can fail. For a model that already
        // exists, the settings applied before it stand and the old directory is kept.
        if (PostedText(Node, "directory", value) && !value.isEmpty()) {
            QString resolved;
            if (!DirectoryAllowed(value, resolved)) {
                Log().AddLog(ltImportant,
                             Format(QStringLiteral("%s as directory will not be accepted, it is not "
                                                   "under %s"),
                                    value, FRootSystemPath));
                return false;
            }
            Model.SetDirectory(resolved);
        }
        return true;
    };

    if (status == QStringLiteral("new")) {
        if (!admin) {
            Log().AddLog(ltImportant,
                         Format(QStringLiteral("New model refused for user %s"), Poster->UserName()));
            return;
        }
        // Held by the unique_ptr until all settings are accepted, so a refused directory drops the
        // half-filled model before the register knows it.
        auto model = std::make_unique<TModelInfo>(this);
        applySettings(*model);
        if (!applyAdminSettings(*model))
            return;
        // AddModel takes ownership, so the pointer is released here and kept only for the steps
        // that follow.
        TModelInfo* added = model.release();
        AddModel(added);
        // Makes the case thread list the case files of the new model.
        added->SetDirtyFlag(true);
        // A right is kept on both sides, in the model's user list and in the user's model list, so
        // both calls are needed. The poster gets access with unlimited tickets (-1).
        added->AddUser(Poster);
        Poster->AddModel(added, true, -1);
        return;
    }
    TModelInfo* model = GetModelByID(XmlChildInt(Node, "id_model", 0));
    if (!model) {
        Log().AddLog(ltError, Format(QStringLiteral("Model %s not found"), XmlChildText(Node, "id_model")));
        return;
    }
    const bool maintainer = model->MaintainedBy() == Poster->ID();
    if (!admin && !maintainer) {
        Log().AddLog(ltImportant, Format(QStringLiteral("Change of model %s refused for user %s"),
                                         model->ModelName(), Poster->UserName()));
        return;
    }
    // A maintainer may delete the model too, not just an administrator. The return keeps the
    // settings below from being applied to a model that was just removed.
    if (status == QStringLiteral("deleted")) {
        DeleteModel(model);
        return;
    }
    applySettings(*model);
    if (admin)
        applyAdminSettings(*model);
}

// Carries out one posted user element, with the same three kinds of status as ApplyPostedModel.
// Administrators may do everything; others may change their own name and password, and authors may
// also add users and hand out rights on the models they maintain. Expects the register's lock to
// be held.
void TUserManagement::ApplyPostedUser(TUserInfo* Poster, xmlNodePtr Node)
{
    const QString status = PostedStatus(Node);
    const bool admin = Poster->Role() == urAdministrator;
    const bool author = UserIsAuthor(Poster->ID());
    QString value;
    // Rights on the models the poster may hand out: all for administrators, a
    // maintainer's own models otherwise.
    auto applyRights = [&](TUserInfo& Target) {
        for (xmlNodePtr a : FindXMLChildren(Node, "model_access")) {
            TModelInfo* model = GetModelByID(XmlChildInt(a, "id", 0));
            // An unknown model, or one the poster may not hand out, is passed over without a log
            // line; the other rights in the element still apply.
            if (!model || (!admin && model->MaintainedBy() != Poster->ID()))
                continue;
            // Replaces a right the user already had on this model, while AddUser adds the user to
            // the model only when not yet listed. A missing tickets element counts as 0 tickets.
            Target.AddModel(model, TextToBool(XmlChildText(a, "access")), XmlChildInt(a, "tickets", 0));
            model->AddUser(&Target);
        }
    };
    auto applyRole = [&](TUserInfo& Target) {
        // An author may give a new user any role but administrator; a refused role leaves the user
        // with the default urUser.
        if (PostedText(Node, "role", value) && (admin || StringToRole(value) != urAdministrator))
            Target.SetRole(StringToRole(value));
    };
    auto applyPassword = [&](TUserInfo& Target) {
        // An empty or blank password keeps the present hash. The trimmed copy in value only
        // decides this; the password itself is read from the node again.
        if (PostedText(Node, "password", value) && !value.isEmpty())
            Target.SetPassWord(GetXMLChildText(Node, "password"));
    };

    if (status == QStringLiteral("new")) {
        if (!admin && !author) {
            Log().AddLog(ltImportant,
                         Format(QStringLiteral("New user refused for user %s"), Poster->UserName()));
            return;
        }
        const QString userName = XmlChildText(Node, "username");
        const QString fullName = XmlChildText(Node, "fullname");
        if (userName.isEmpty()) {
            Log().AddLog(ltImportant, QStringLiteral("I cannot accept empty usernames"));
            return;
        }
        // Checked before the user is made, so that the log can name the duplicate.
        if (UserExists(userName)) {
            Log().AddLog(ltImportant,
                         Format(QStringLiteral("%s as new user is rejected, username (%s) already exists!"),
                                fullName, userName));
            return;
        }
        auto user = std::make_unique<TUserInfo>();
        user->SetUserName(userName);
        user->SetFullName(fullName);
        applyRole(*user);
        applyPassword(*user);
        const int id = XmlChildInt(Node, "id_user", -1);
        TUserInfo* added = user.get();
        // A positive posted ID is used as it is, for instance 12; a missing one, 0 or a negative
        // number becomes -1, which lets AddUser take LastUserID + 1. On refusal ownership stays
        // with the unique_ptr, so release must wait until AddUser has returned true.
        if (!AddUser(user.get(), id > 0 ? id : -1))
            return;
        user.release();
        // Comes after AddUser because models store a plain pointer to the user; rights given
        // earlier would leave that pointer dangling if the user were refused.
        applyRights(*added);
        return;
    }
    TUserInfo* target = GetUserByID(XmlChildInt(Node, "id_user", 0));
    if (!target) {
        Log().AddLog(ltError, Format(QStringLiteral("User %s not found"), XmlChildText(Node, "id_user")));
        return;
    }
    const bool self = target == Poster;
    if (status == QStringLiteral("deleted")) {
        if (!admin) {
            Log().AddLog(ltImportant, Format(QStringLiteral("Deleting user %s refused for user %s"),
                                             target->UserName(), Poster->UserName()));
            return;
        }
        DeleteUser(target);
        return;
    }
    if (!admin && !self && !author) {
        Log().AddLog(ltImportant, Format(QStringLiteral("Change of user %s refused for user %s"),
                                         target->UserName(), Poster->UserName()));
        return;
    }
    // Name, password and full name: one's own, or anyone's for an administrator.
    if (admin || self) {
        // The unchanged name is skipped, since UserExists would find the user's own entry and
        // report it as taken.
        if (PostedText(Node, "username", value) && value != target->UserName()) {
            if (value.isEmpty()) {
                Log().AddLog(ltImportant, QStringLiteral("I cannot accept empty usernames"));
            } else if (UserExists(value)) {
                Log().AddLog(ltImportant,
                             Format(QStringLiteral("%s as username will not be accepted, %s not changed"),
                                    value, target->UserName()));
            } else {
                // Must be a copy: UserName() returns a reference to the field that SetUserName
                // overwrites, and the callback needs both names.
                const QString old = target->UserName();
                target->SetUserName(value);
                // Called once the new name is in place, and while the register is still locked by
                // VerwerkAdminLogin.
                if (FOnChangeSessionInfoUserName)
                    FOnChangeSessionInfoUserName(target, old, value);
            }
        }
        applyPassword(*target);
        if (PostedText(Node, "fullname", value))
            target->SetFullName(value);
    }
    // Users cannot change their own role unless they are administrators; applyRights, by contrast,
    // checks the poster for each model itself.
    if (admin)
        applyRole(*target);
    applyRights(*target);
}

// Applies a posted document to the register, saves it and answers with the refreshed screen.
// Elements are handled one by one, so a refused one does not stop the others.
QString TUserManagement::VerwerkAdminLogin(int ID, const QString& UniqueID, const QString& XML)
{
    // Held until the answer is built. AdminLoginXML locks again on the same thread, which works
    // because TCritSection is recursive.
    TLock lock(FCritSection);
    TUserInfo* poster = SessionUser(GetUserByID(ID), UniqueID);
    if (!poster || poster->Role() == urGuest) {
        Log().AddLog(ltImportant, Format(QStringLiteral("Administrator changes refused for user id %d"), ID));
        return kRefusedPost;
    }
    TQorXml posted;
    // Returns before anything is changed or written, so an unreadable post leaves both the
    // register and its file alone.
    if (!posted.LoadXML(XML)) {
        Log().AddLog(ltError,
                     Format(QStringLiteral("The posted settings cannot be read: %s"), posted.Error()));
        return AdminLoginXML(ID, UniqueID,
                             QStringLiteral("The posted settings cannot be read, nothing was saved"));
    }
    // Models go before users, so that the rights in the user elements are looked up in a register
    // that already has the new models and no longer the deleted ones.
    for (xmlNodePtr node : posted.SelectNodes(QStringLiteral("//model"))) {
        // The poster may have been removed by an earlier element.
        if (!(poster = GetUserByID(ID)))
            break;
        ApplyPostedModel(poster, node);
    }
    for (xmlNodePtr node : posted.SelectNodes(QStringLiteral("//user"))) {
        // Looked up again for each element, because an earlier one may have deleted the poster.
        if (!(poster = GetUserByID(ID)))
            break;
        ApplyPostedUser(poster, node);
    }
    Writexml();
    // The session is checked anew here, so posters who deleted their own user get the refusal text
    // in place of the screen.
    return AdminLoginXML(ID, UniqueID, QStringLiteral("Your new user and model settings have been saved"));
}

// --- JSON answers ----------------------------------------------------------------------

QString TUserManagement::GetUserInfo(const QString& UserName, const QString& UniqueID)
{
    TLock lock(FCritSection);
    const TUserInfo* user = SessionUser(GetUserByUserName(UserName), UniqueID);
    // An unknown user and a wrong token give the same answer, a null userinfo.
    if (!user)
        return Json(QJsonObject{{QStringLiteral("userinfo"), QJsonValue::Null}});
    const QJsonObject info{{QStringLiteral("uniqueid"), UniqueID},
                           {QStringLiteral("fullname"), user->FullName()},
                           {QStringLiteral("role"), RoleToString(user->Role())}};
    return Json(QJsonObject{{QStringLiteral("userinfo"), info}});
}

// Reserves AMount user IDs by moving the counter on: with LastUserID 7 and AMount 3 the answer
// holds 8, 9 and 10, and the next ID is 11. IDs that go unused leave gaps; 0 or less gives an
// empty array.
QString TUserManagement::GetGenUserID(int AMount)
{
    TLock lock(FCritSection);
    QJsonArray ids;
    for (int i = 0; i < AMount; ++i)
        ids.append(++FLastUserID);
    return Json(QJsonObject{{QStringLiteral("id_user"), ids}});
}

// Reserves one model ID in the same way, but answers with a plain number and not an array:
// LastModelID 5 gives 6.
QString TUserManagement::GetGenModelID()
{
    TLock lock(FCritSection);
    return Json(QJsonObject{{QStringLiteral("id_model"), ++FLastModelID}});
}

// --- server settings -------------------------------------------------------------------

QString TUserManagement::GetIniFile() const
{
    TLock lock(FCritSection);
    TStringList lines;
    // No file name, a missing file and an unreadable one all give an empty text.
    if (FIniFileName.isEmpty() || !QFileInfo::exists(FIniFileName) || !lines.LoadFromFile(FIniFileName))
        return QString();
    return lines.Text();
}

QString TUserManagement::VerwerkIniFile(const QString& UniqueID, const TStringList& ParamList)
{
    TLock lock(FCritSection);
    // No user ID comes with this post, so the user is found by the token alone.
    const TUserInfo* user = SessionUserByToken(UniqueID);
    if (!user || user->Role() != urAdministrator) {
        Log().AddLog(ltImportant, QStringLiteral("Change of the server settings refused"));
        return kRefusedPost;
    }
    TStringList lines;
    // A missing file is fine and starts from no lines. One that exists but cannot be read stops
    // here, because saving would replace its content with just the keys written below.
    if (QFileInfo::exists(FIniFileName) && !lines.LoadFromFile(FIniFileName)) {
        Log().AddLog(ltError, Format(QStringLiteral("Cannot read %s"), FIniFileName));
        return GetIniFile();
    }
    for (const TIniKey& k : kIniKeys) {
        const QString key = QString::fromLatin1(k.Key);
        // Switches are written on every post, whether or not they are in ParamList. A text setting
        // is written only when its name was posted: without ServerPort its line stays, and an
        // empty ServerPort is stored as "ServerPort=".
        if (k.YesNo)
            WriteIniValue(lines, QString::fromLatin1(k.Section), key,
                          TextToBool(ParamList.Values(key)) ? QStringLiteral("yes") : QStringLiteral("no"));
        else if (ParamList.IndexOfName(key) >= 0)
            WriteIniValue(lines, QString::fromLatin1(k.Section), key, ParamList.Values(key));
    }
    try {
        SaveStringToFileUtf8NoBom(FIniFileName, lines.Text());
    } catch (const std::exception& e) {
        Log().AddLog(ltError, QString::fromUtf8(e.what()));
    }
    // Reads the file again and does not return lines, so after a failed save the caller sees what
    // is really on disk.
    return GetIniFile();
}
