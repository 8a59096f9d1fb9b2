// The model descriptor's source-tree cache, the user register with "login.xml", sessions
// and the administrator doors, the JSON answers, the server ini and the case-list thread.
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/users/uUserManagement.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Decodes the bytes as UTF-8, where invalid bytes turn into replacement characters instead of an
// error. Whole-file comparisons below therefore compare decoded text.
QString ReadText(const QString& FileName)
{
    return QString::fromUtf8(testsupport::ReadFileBytes(FileName));
}

// The helper returns void because ASSERT_TRUE needs that. A failed write leaves only this
// function: the failure is recorded, but the calling test runs on.
void WriteText(const QString& FileName, const QString& Text)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(FileName, Text.toUtf8()));
}

// Counts lines, not occurrences: a line holding the text twice adds one. The match is
// case-sensitive.
int CountContaining(const QStringList& Lines, const QString& Text)
{
    int n = 0;
    for (const QString& l : Lines)
        n += l.contains(Text) ? 1 : 0;
    return n;
}

// Uses EXPECT rather than ASSERT because the function returns a value. On a parse error the test
// is marked failed and the caller gets an empty object, so lookups on it find nothing.
QJsonObject ParseJson(const QString& Text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << Text.toStdString();
    return doc.object();
}

// A register working on login.xml and an ini file in a temporary folder.
struct TRegisterFixture {
    // Sets the two paths only. Neither file exists until a test writes it or the register creates
    // it, which the tests for missing files rely on.
    TRegisterFixture()
    {
        Register.SetLoginFileName(Dir.filePath(QStringLiteral("login.xml")));
        Register.SetIniFileName(Dir.filePath(QStringLiteral("server.ini")));
    }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    // Loads the given register text; it opens no session, unlike Register.Login, which returns a
    // token. The wait at the end matters because the case list is read on a thread: without it a
    // test could inspect the models or the log while that thread is still busy.
    void Login(const QString& Xml)
    {
        WriteText(Register.LoginFileName(), Xml);
        Register.OpenXML(true);
        Register.WaitForCasus();
    }

    // The order of these two members matters: Dir is built first and destroyed last, so the folder
    // outlives the register that works in it.
    QTemporaryDir Dir;
    TUserManagement Register;
};

// The register most tests start from. Model 4 is maintained by chef (user 5); model 7 names bob,
// who is not among the users. Three users carry plain passwords under version 1.6, while "oud" has
// version 1.7 with a number in the password's place. The role "baas" is no known word. The highest
// IDs, 7 and 11, are where new numbering goes on from.
const QString kUsersXml = QStringLiteral(
    "<userconfig><models>"
    "<model><id_model>4</id_model><version>1.7</version><model_name>horeca</model_name>"
    "<directory>/nowhere</directory><maintainedby>chef</maintainedby></model>"
    "<model><id_model>7</id_model><model_name>evenement</model_name><maintainedby>bob</maintainedby></model>"
    "</models><users>"
    "<user><id_user>2</id_user><version>1.6</version><username>admin</username><password>geheim</password>"
    "<fullname>Ad \"de baas\" Min</fullname><role>ADMINISTRATOR</role>"
    "<model_access><id>4</id><accessmode>0</accessmode></model_access>"
    "<model_access><id>7</id><accessmode>3</accessmode></model_access></user>"
    "<user><id_user>5</id_user><version>1.6</version><username>chef</username><password>kok</password>"
    "<role>baas</role>"
    "<model_access><id>4</id><accessmode>-5</accessmode></model_access>"
    "<model_access><id>7</id><accessmode>-99</accessmode></model_access></user>"
    "<user><id_user>9</id_user><version>1.6</version><username>gast</username><password>gast</password>"
    "<role>Guest</role></user>"
    "<user><id_user>11</id_user><version>1.7</version><username>oud</username><password>123456789</password>"
    "<role>user</role></user>"
    "</users></userconfig>");

} // namespace

TEST(ModelInfoSourceTree, ReplacedTreesWaitInTheTrashUntilNoEngineHoldsThem)
{
    TModelInfo model;
    // The test deletes neither tree itself: once handed to the model they are freed through its
    // trash can.
    auto* first = new TSourceTreeNodes;
    auto* second = new TSourceTreeNodes;
    model.SetSourceTree(first);
    model.SetSourceTree(second);
    EXPECT_EQ(model.SourceTree(), second);
    EXPECT_EQ(model.TrashCanCount(), 1) << "an engine may still run on the old tree";

    // The first tree is already in the trash when its counter goes up, so the counter has to be
    // looked at when the trash is emptied, not when the tree is put there.
    first->SetReferenceCounter(1);
    model.TrashSourceTree();
    EXPECT_EQ(model.SourceTree(), nullptr);
    second->SetReferenceCounter(2);
    // Without force both trees stay, with counters 1 and 2. Once the first drops to 0, the same
    // call frees that one and leaves the second.
    model.EmptyTrashCanSourceTree(false);
    EXPECT_EQ(model.TrashCanCount(), 2);
    first->SetReferenceCounter(0);
    model.EmptyTrashCanSourceTree(false);
    EXPECT_EQ(model.TrashCanCount(), 1) << "only the tree nobody holds is freed";
    // With true the counter no longer counts: the second tree still stands at 2 and goes all the
    // same. Neither pointer may be used after this line.
    model.EmptyTrashCanSourceTree(true);
    EXPECT_EQ(model.TrashCanCount(), 0);

    auto* kept = new TSourceTreeNodes;
    model.SetSourceTree(kept);
    // Detaching hands ownership back to the caller, so the tree goes into a unique_ptr and must
    // not turn up in the trash can as well, or it would be deleted twice.
    std::unique_ptr<TSourceTreeNodes> detached(model.DetachSourceTree());
    EXPECT_EQ(detached.get(), kept);
    EXPECT_EQ(model.SourceTree(), nullptr);
    EXPECT_EQ(model.TrashCanCount(), 0);
}

TEST(UserManagementRoles, WordsAreReadIgnoringCaseAndUnknownWordsMeanUser)
{
    const std::pair<const char*, TUserRole> cases[] = {{"ADMINISTRATOR", urAdministrator},
                                                       {"administrator", urAdministrator},
                                                       {"Guest", urGuest},
                                                       {"user", urUser},
                                                       {"baas", urUser},
                                                       {"", urUser}};
    for (const auto& [word, role] : cases)
        EXPECT_EQ(TUserManagement::StringToRole(QString::fromLatin1(word)), role) << word;
    // The round trip guards the words that are written to file. Since an unknown word silently
    // reads as user, a mismatch would take an administrator's role away without any error.
    for (TUserRole role : {urGuest, urUser, urAdministrator})
        EXPECT_EQ(TUserManagement::StringToRole(TUserManagement::RoleToString(role)), role);
}

TEST(UserManagementLists, UsersModelsAndCategories)
{
    TUserManagement reg;
    auto* a = new TModelInfo(&reg);
    a->SetModelName(QStringLiteral("a"));
    a->SetDescription(QStringLiteral("Model 10"));
    auto* b = new TModelInfo(&reg);
    b->SetDescription(QStringLiteral("Model 9"));
    reg.AddModel(a);
    reg.AddModel(b);
    // Numbering in an empty register starts at 2, for models and for users separately.
    EXPECT_EQ(a->ID(), 2);
    EXPECT_EQ(b->ID(), 3);

    auto* user = new TUserInfo;
    user->SetUserName(QStringLiteral("piet"));
    ASSERT_TRUE(reg.AddUser(user));
    EXPECT_EQ(user->ID(), 2);
    // The twin lives on the stack, so a refused user must stay the caller's: a register that kept
    // or deleted it would break here.
    TUserInfo twin;
    twin.SetUserName(QStringLiteral("piet"));
    EXPECT_FALSE(reg.AddUser(&twin)) << "user names are unique";

    // Model a is given twice, first with 5 tickets and then with 2. The second call overwrites the
    // entry, so two models remain and the tickets are 2, not 7.
    user->AddModel(a, true, 5);
    user->AddModel(b, false, 0);
    user->AddModel(a, true, 2);
    EXPECT_EQ(user->ModelCount(), 2) << "a listed model is replaced";
    EXPECT_EQ(user->Tickets(a), 2);
    // Sorting goes by description. Compared character by character, "Model 10" would come before
    // "Model 9", because '1' sorts below '9'; natural order compares the numbers.
    user->SortModels();
    EXPECT_EQ(user->GetModelByIndex(0), b) << "natural order: 9 before 10";
    // An ID that is not in the user's list is no error: it reads as no access and no tickets.
    EXPECT_FALSE(user->Access(99));
    EXPECT_EQ(user->Tickets(99), 0);

    // Deleting a model also takes it out of the users' lists, so that no user keeps a pointer to
    // it. The variable a must not be used from here on.
    reg.DeleteModel(a);
    EXPECT_EQ(user->ModelCount(), 1);
    EXPECT_EQ(reg.GetModelByID(2), nullptr);

    TMetaInfoCategory category;
    category.Add(QStringLiteral("G1"), QStringLiteral("rood"));
    category.Add(QStringLiteral("G2"), QStringLiteral("groen"));
    // A known GUID gets the new name in place. The count stays 2 and G2 keeps index 1, which the
    // lookup by index below depends on.
    category.Add(QStringLiteral("G1"), QStringLiteral("blauw"));
    EXPECT_EQ(category.Count(), 2);
    EXPECT_EQ(category.GetTagName(QStringLiteral("G1")), QStringLiteral("blauw"));
    EXPECT_EQ(category.GetTagGuid(QStringLiteral("groen")), QStringLiteral("G2"));
    EXPECT_EQ(category.GetTagGuid(1), QStringLiteral("G2"));
    EXPECT_TRUE(category.HasTagName(QStringLiteral("blauw")));
    try {
        // Index 2 equals the count, so it is the first one out of range. A try block is used
        // because the message is checked as well as the type.
        category.GetTagGuid(2);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("GetTagGuid: Index out of bounds"));
    }
    // Model b has no cases, so even index 0 is out of range.
    EXPECT_THROW(b->GetCasusInfo(0), EListError);
}

TEST(UserManagementLoginFile, AMissingFileIsCreatedEmpty)
{
    TRegisterFixture f;
    // The capture has to exist before the file is opened, because the warning is logged during
    // loading.
    TLogCapture capture({ltError});
    f.Register.OpenXML(true);
    f.Register.WaitForCasus();
    EXPECT_EQ(ReadText(f.Register.LoginFileName()),
              QStringLiteral("<userconfig><models></models><users></users></userconfig>"));
    EXPECT_TRUE(
        capture.Contains(QStringLiteral("Warning; no login.xml found, thus no users or models defined")));
    EXPECT_EQ(f.Register.UserCount(), 0);
    // A missing file counts as loaded, with an empty register, unlike the unreadable file in a
    // later test, which must not be saved over.
    EXPECT_TRUE(f.Register.LoadedXML());
}

TEST(UserManagementLoginFile, OldFormIsReadAndWrittenBackWithHashesAndPlainRights)
{
    TRegisterFixture f;
    TLogCapture capture({ltError});
    f.Login(kUsersXml);
    ASSERT_EQ(f.Register.UserCount(), 4);
    ASSERT_EQ(f.Register.ModelCount(), 2);
    // The last IDs are the highest ones found in the file, not the number of entries: 11 with four
    // users and 7 with two models.
    EXPECT_EQ(f.Register.LastUserID(), 11);
    EXPECT_EQ(f.Register.LastModelID(), 7);

    TUserInfo* admin = f.Register.GetUserByUserName(QStringLiteral("admin"));
    TUserInfo* chef = f.Register.GetUserByUserName(QStringLiteral("chef"));
    TModelInfo* horeca = f.Register.GetModelByID(4);
    TModelInfo* evenement = f.Register.GetModelByID(7);
    EXPECT_TRUE(admin->CheckPassword(QStringLiteral("geheim")));
    EXPECT_FALSE(admin->CheckPassword(QStringLiteral("Geheim")));
    EXPECT_EQ(admin->Role(), urAdministrator);
    EXPECT_EQ(chef->Role(), urUser);
    EXPECT_EQ(horeca->MaintainedBy(), 5) << "a maintainer named by user name";
    EXPECT_EQ(evenement->MaintainedBy(), -1) << "no such user";
    // accessmode: 0 unlimited, 3 three tickets, another negative no access, -99 unset.
    EXPECT_TRUE(admin->Access(horeca));
    // An old accessmode of 0 becomes -1 tickets, the value for unlimited use, while a positive
    // mode such as 3 is taken over as the number of tickets.
    EXPECT_EQ(admin->Tickets(horeca), -1);
    EXPECT_EQ(admin->Tickets(evenement), 3);
    // The two negative modes end differently. With -5 chef keeps an entry for model 4 that refuses
    // access; with -99 there is no entry for model 7, so the lookup gives null.
    EXPECT_FALSE(chef->Access(horeca));
    EXPECT_EQ(chef->GetModelByID(7), nullptr);
    // Chef is counted although access is refused: the count covers users with an entry for the
    // model, here admin and chef.
    EXPECT_EQ(horeca->UserCount(), 2);

    // The file was written again at once, in the new form.
    const QString text = ReadText(f.Register.LoginFileName());
    // The plain password may not survive the rewrite. The text is kept in a variable because the
    // end of the test compares the file with it once more.
    EXPECT_FALSE(text.contains(QStringLiteral("geheim")));
    EXPECT_FALSE(text.contains(QStringLiteral("accessmode")));
    EXPECT_FALSE(text.contains(QStringLiteral("123456789"))) << "an old checksum is not kept";
    EXPECT_EQ(text.count(QStringLiteral("<version>1.8</version>")), 4);
    // One message for four users: only "oud" has a password that cannot be turned into a hash.
    EXPECT_EQ(CountContaining(capture.Lines(), QStringLiteral("cannot be verified")), 1);

    // A second register reads the rewritten file from scratch, so what follows proves that the new
    // form holds everything, not just that the first register still has it in memory.
    TUserManagement again;
    again.SetLoginFileName(f.Register.LoginFileName());
    again.OpenXML(true);
    again.WaitForCasus();
    TUserInfo* admin2 = again.GetUserByUserName(QStringLiteral("admin"));
    ASSERT_TRUE(admin2);
    EXPECT_TRUE(admin2->CheckPassword(QStringLiteral("geheim")));
    EXPECT_EQ(admin2->FullName(), QStringLiteral("Ad \"de baas\" Min"));
    EXPECT_EQ(admin2->Tickets(7), 3);
    EXPECT_FALSE(again.GetUserByUserName(QStringLiteral("chef"))->Access(4));
    EXPECT_EQ(again.GetModelByID(4)->MaintainedBy(), 5);
    EXPECT_EQ(again.GetModelByID(4)->Directory(), QStringLiteral("/nowhere"));
    // A user whose old checksum was dropped must not be left open to an empty password.
    EXPECT_FALSE(again.GetUserByUserName(QStringLiteral("oud"))->CheckPassword(QString()));
    EXPECT_EQ(ReadText(again.LoginFileName()), text) << "the new form is not rewritten";
}

TEST(UserManagementLoginFile, AnUnreadableFileIsNotWrittenOver)
{
    TRegisterFixture f;
    // Two elements are opened and never closed, so the XML parser has to reject this text.
    const QString broken = QStringLiteral("<userconfig><models>");
    WriteText(f.Register.LoginFileName(), broken);
    TLogCapture capture({ltError});
    f.Register.OpenXML(true);
    f.Register.WaitForCasus();
    // Saving is asked for explicitly. After the failed load the register holds no users, and
    // writing it would replace a file that someone may still be able to repair.
    f.Register.Writexml();
    EXPECT_EQ(ReadText(f.Register.LoginFileName()), broken);
    EXPECT_TRUE(
        capture.Contains(QStringLiteral("saving %1 failed (readonly?)").arg(f.Register.LoginFileName())));
}

TEST(UserManagementTickets, EachUseTakesATicketAndLogsTheCount)
{
    TRegisterFixture f;
    f.Login(kUsersXml);
    TUserInfo* admin = f.Register.GetUserByUserName(QStringLiteral("admin"));
    TUserInfo* chef = f.Register.GetUserByUserName(QStringLiteral("chef"));
    TModelInfo* horeca = f.Register.GetModelByID(4);
    TModelInfo* evenement = f.Register.GetModelByID(7);

    // The capture starts after loading, so the exact list of lines below holds ticket messages
    // only.
    TLogCapture capture({ltImportant});
    // The file gives admin three tickets for this model: three uses succeed and count down 3, 2, 1
    // to 0, and the fourth is refused without a log line.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.Register.Accessing(evenement, admin)) << i;
    EXPECT_FALSE(f.Register.Accessing(evenement, admin)) << "no tickets left";
    EXPECT_EQ(
        capture.Lines(),
        (QStringList{QStringLiteral("Using access ticked user admin on model evenement (3 to 2 times)"),
                     QStringLiteral("Using access ticked user admin on model evenement (2 to 1 times)"),
                     QStringLiteral("Using access ticked user admin on model evenement (1 to 0 times)")}));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(f.Register.Accessing(horeca, admin));
    // Chef is refused on both models for different reasons: an entry without access on horeca, and
    // no entry at all on evenement.
    EXPECT_FALSE(f.Register.Accessing(horeca, chef));
    EXPECT_FALSE(f.Register.Accessing(evenement, chef));
    EXPECT_EQ(capture.Lines().size(), 3) << "unlimited access uses no tickets";
}

TEST(UserManagementSessions, DoorsRefuseWrongTokensAndGuests)
{
    TRegisterFixture f;
    f.Login(kUsersXml);
    EXPECT_TRUE(f.Register.Login(QStringLiteral("admin"), QStringLiteral("wrong")).isEmpty());
    EXPECT_TRUE(f.Register.Login(QStringLiteral("niemand"), QString()).isEmpty());
    EXPECT_TRUE(f.Register.Login(QStringLiteral("oud"), QString()).isEmpty())
        << "an old checksum never verifies";
    const QString admin = f.Register.Login(QStringLiteral("admin"), QStringLiteral("geheim"));
    const QString guest = f.Register.Login(QStringLiteral("gast"), QStringLiteral("gast"));
    const QString chef = f.Register.Login(QStringLiteral("chef"), QStringLiteral("kok"));
    ASSERT_FALSE(admin.isEmpty());
    ASSERT_FALSE(guest.isEmpty());
    EXPECT_NE(admin, guest);

    const QString screenRefused =
        QStringLiteral("Error (Code 97543; Not allowed, this action has been reported.)");
    const QString postRefused =
        QStringLiteral("Error (Code 97544; Not allowed, this action will be reported.)");
    // Each row breaks one rule: an empty token, a valid token of another user, the right token in
    // upper case, a guest with the guest's own token, and a valid token with an unknown ID. So a
    // token must match exactly, belong to the given ID, and that user may not be a guest.
    const struct {
        int ID;
        QString Token;
    } refused[] = {{2, QString()}, {2, chef}, {2, admin.toUpper()}, {9, guest}, {99, admin}};
    for (const auto& r : refused) {
        // The two doors answer with different codes, 97543 for the screen and 97544 for posted
        // data, so both texts are checked for every row.
        EXPECT_EQ(f.Register.AdminLoginXML(r.ID, r.Token, QString()), screenRefused) << r.ID;
        EXPECT_EQ(f.Register.VerwerkAdminLogin(r.ID, r.Token, QStringLiteral("<x/>")), postRefused) << r.ID;
    }
    // Chef has a valid session and passes the other doors as a maintainer, so this refusal comes
    // from the role alone.
    EXPECT_EQ(f.Register.VerwerkIniFile(chef, TStringList()), postRefused)
        << "server settings are for administrators";

    // A refused request and an unknown user give the same answer, valid JSON with a null userinfo,
    // so the caller cannot tell them apart.
    EXPECT_TRUE(ParseJson(f.Register.GetUserInfo(QStringLiteral("admin"), chef))[QStringLiteral("userinfo")]
                    .isNull());
    EXPECT_TRUE(ParseJson(f.Register.GetUserInfo(QStringLiteral("nobody"), admin))[QStringLiteral("userinfo")]
                    .isNull());
    const QJsonObject info =
        ParseJson(f.Register.GetUserInfo(QStringLiteral("admin"), admin))[QStringLiteral("userinfo")]
            .toObject();
    // The double quotes in the name would end the JSON string early if they were not escaped.
    EXPECT_EQ(info[QStringLiteral("fullname")].toString(), QStringLiteral("Ad \"de baas\" Min"));
    EXPECT_EQ(info[QStringLiteral("role")].toString(), QStringLiteral("administrator"));
    EXPECT_EQ(info[QStringLiteral("uniqueid")].toString(), admin);

    // A new login ends the session before it.
    const QString second = f.Register.Login(QStringLiteral("admin"), QStringLiteral("geheim"));
    // The first token is tried again after the second login: it must have ended, while the new one
    // works.
    EXPECT_TRUE(ParseJson(f.Register.GetUserInfo(QStringLiteral("admin"), admin))[QStringLiteral("userinfo")]
                    .isNull());
    EXPECT_FALSE(
        ParseJson(f.Register.GetUserInfo(QStringLiteral("admin"), second))[QStringLiteral("userinfo")]
            .isNull());
}

TEST(UserManagementAdmin, TheScreenGetsItsParametersAndNoPasswordHashes)
{
    TRegisterFixture f;
    f.Login(kUsersXml);
    const QString token = f.Register.Login(QStringLiteral("admin"), QStringLiteral("geheim"));
    {
        TLogCapture capture({ltError});
        // Without a stylesheet the screen is empty and the log names the path tried, which is
        // login.xsl in the folder of login.xml.
        EXPECT_EQ(f.Register.AdminLoginXML(2, token, QStringLiteral("hi")), QString());
        EXPECT_TRUE(capture.Contains(
            QStringLiteral("XSLT file not found: %1").arg(f.Path(QStringLiteral("login.xsl")))));
    }
    // The stylesheet prints its three parameters and two counts, separated by bars. Its output
    // method is text, so quotes come out unescaped and the result can be compared literally.
    WriteText(f.Path(QStringLiteral("login.xsl")),
              QStringLiteral(
                  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                  "<xsl:output method=\"text\"/><xsl:param name=\"id_user\"/><xsl:param name=\"uniqueid\"/>"
                  "<xsl:param name=\"message\"/><xsl:template match=\"/\">"
                  "<xsl:value-of select=\"$id_user\"/>|<xsl:value-of select=\"$uniqueid\"/>|"
                  "<xsl:value-of select=\"$message\"/>|<xsl:value-of select=\"count(//user)\"/>|"
                  "<xsl:value-of select=\"count(//password)\"/></xsl:template></xsl:stylesheet>"));
    // The message holds both kinds of quote. An XPath 1.0 string literal cannot contain both, so
    // simply putting quotes around the parameter value would fail here.
    const QString message = QStringLiteral("it's \"quoted\"");
    // The tail "4|0" means that the stylesheet sees all four users but no password element. Both
    // values go through one arg call, so a percent sign in the message would not be taken for a
    // placeholder.
    EXPECT_EQ(f.Register.AdminLoginXML(2, token, message), QStringLiteral("2|%1|%2|4|0").arg(token, message));
}

TEST(UserManagementAdmin, PostedChangesStayWithinThePostersRights)
{
    TRegisterFixture f;
    // The root needs real folders below it, since the administrator later posts "models/horeca" as
    // a path relative to it.
    ASSERT_TRUE(QDir(f.Dir.path()).mkpath(QStringLiteral("root/models/horeca")));
    f.Register.SetRootSystemPath(f.Path(QStringLiteral("root")));
    f.Login(kUsersXml);
    QStringList renames;
    // The callback lets the owner of the sessions follow a renamed user. The lambda writes into a
    // local list, which is declared after the register, so no rename may be triggered once the
    // test ends.
    f.Register.SetOnChangeSessionInfoUserName(
        [&renames](TObject*, const QString& Old, const QString& New) { renames << Old + u'>' + New; });
    const QString chef = f.Register.Login(QStringLiteral("chef"), QStringLiteral("kok"));
    const QString admin = f.Register.Login(QStringLiteral("admin"), QStringLiteral("geheim"));

    // A maintainer (chef keeps horeca): own name and password, rights on the own model only,
    // no roles, no folders, no deleting.
    TLogCapture capture({ltImportant});
    // One post mixes allowed and forbidden changes, and the forbidden ones are skipped one by one
    // instead of failing the whole post. For model 4 the description is taken and the folder is
    // not; for chef's own user the name, password and access to model 4 are taken, but not the
    // role or model 7.
    f.Register.VerwerkAdminLogin(
        5, chef,
        QStringLiteral(
            "<post>"
            "<model><id_model>4</id_model><description>Horeca</description><directory>/etc</directory></"
            "model>"
            "<model><id_model>7</id_model><description>Stolen</description></model>"
            "<user><id_user>5</id_user><username>kok</username><password>nieuw</password>"
            "<role>administrator</role>"
            "<model_access><id>4</id><access>yes</access><tickets>-1</tickets></model_access>"
            "<model_access><id>7</id><access>yes</access><tickets>-1</tickets></model_access></user>"
            "<user><id_user>2</id_user><status>deleted</status></user>"
            "<user><id_user>2</id_user><password>mine</password></user>"
            "<user><status>new</status><username>admin</username><fullname>Twin</fullname></user>"
            "<user><status>new</status><username></username></user>"
            "</post>"));
    TUserInfo* kok = f.Register.GetUserByUserName(QStringLiteral("kok"));
    ASSERT_TRUE(kok);
    EXPECT_EQ(renames, QStringList{QStringLiteral("chef>kok")});
    EXPECT_TRUE(kok->CheckPassword(QStringLiteral("nieuw")));
    EXPECT_EQ(kok->Role(), urUser);
    // The old file refused chef this model. As its maintainer chef may grant the access, even to
    // himself.
    EXPECT_TRUE(kok->Access(4));
    EXPECT_EQ(kok->GetModelByID(7), nullptr);
    EXPECT_EQ(f.Register.GetModelByID(4)->Description(), QStringLiteral("Horeca"));
    EXPECT_EQ(f.Register.GetModelByID(4)->Directory(), QStringLiteral("/nowhere"));
    EXPECT_EQ(f.Register.GetModelByID(7)->Description(), QString());
    TUserInfo* adminUser = f.Register.GetUserByID(2);
    // Finding user 2 shows that the delete was ignored, and the old password below shows the same
    // for the posted one.
    ASSERT_TRUE(adminUser);
    EXPECT_TRUE(adminUser->CheckPassword(QStringLiteral("geheim")));
    EXPECT_TRUE(
        capture.Contains(QStringLiteral("Twin as new user is rejected, username (admin) already exists!")));
    EXPECT_TRUE(capture.Contains(QStringLiteral("I cannot accept empty usernames")));

    // An administrator: folders only under the root, new users and models, deleting.
    const QString ids = f.Register.GetGenUserID(1);
    const int newID = ParseJson(ids)[QStringLiteral("id_user")].toArray().at(0).toInt();
    // The path for model 7 starts with the root's own path as text, but root/../elsewhere resolves
    // to a folder beside it. Comparing prefixes before resolving the dots would let it through.
    f.Register.VerwerkAdminLogin(
        2, admin,
        QStringLiteral(
            "<post>"
            "<model><id_model>4</id_model><directory>models/horeca</directory></model>"
            "<model><id_model>7</id_model><directory>%1/root/../elsewhere</directory></model>"
            "<model><status>new</status><model_name>markt</model_name><directory>models</directory></model>"
            "<user><status>new</status><id_user>%2</id_user><username>jan</username><password>j4n</password>"
            "<role>guest</role></user>"
            "<user><id_user>9</id_user><status>deleted</status></user>"
            "</post>")
            .arg(f.Dir.path())
            .arg(newID));
    // The relative path is stored in full: "models/horeca" is joined to the root.
    EXPECT_EQ(f.Register.GetModelByID(4)->Directory(), f.Path(QStringLiteral("root/models/horeca")));
    EXPECT_EQ(f.Register.GetModelByID(7)->Directory(), QString()) << "'..' leads out of the root";
    TModelInfo* markt = f.Register.GetModelByModelName(QStringLiteral("markt"));
    ASSERT_TRUE(markt);
    EXPECT_TRUE(adminUser->Access(markt)) << "the creator gets access";
    EXPECT_EQ(f.Register.GetUserByUserName(QStringLiteral("gast")), nullptr);

    // Reading the file into a fresh register shows that the post was saved, not only applied in
    // memory.
    TUserManagement again;
    again.SetLoginFileName(f.Register.LoginFileName());
    again.OpenXML(true);
    again.WaitForCasus();
    TUserInfo* jan = again.GetUserByUserName(QStringLiteral("jan"));
    ASSERT_TRUE(jan) << "the changes were saved";
    EXPECT_EQ(jan->ID(), newID);
    EXPECT_EQ(jan->Role(), urGuest);
    EXPECT_FALSE(again.Login(QStringLiteral("jan"), QStringLiteral("j4n")).isEmpty());
    EXPECT_NE(again.GetModelByModelName(QStringLiteral("markt")), nullptr);
}

TEST(UserManagementJson, GeneratedIdsFollowTheLastOnes)
{
    TUserManagement reg;
    // Asking for three IDs hands out 2, 3 and 4 and moves the counter on. Asking for none gives an
    // empty array and uses nothing up, so the user added below gets 5.
    EXPECT_EQ(ParseJson(reg.GetGenUserID(3))[QStringLiteral("id_user")].toArray(), (QJsonArray{2, 3, 4}));
    EXPECT_EQ(ParseJson(reg.GetGenUserID(0))[QStringLiteral("id_user")].toArray(), QJsonArray());
    EXPECT_EQ(ParseJson(reg.GetGenModelID())[QStringLiteral("id_model")].toInt(), 2);
    auto* user = new TUserInfo;
    user->SetUserName(QStringLiteral("x"));
    reg.AddUser(user);
    EXPECT_EQ(user->ID(), 5) << "handed-out IDs are not given twice";
}

TEST(UserManagementIni, ServerSettingsAreWrittenKeyByKey)
{
    TRegisterFixture f;
    f.Login(kUsersXml);
    const QString admin = f.Register.Login(QStringLiteral("admin"), QStringLiteral("geheim"));
    EXPECT_EQ(f.Register.GetIniFile(), QString());
    // The file holds a comment, a key the server settings do not know, and a second section with
    // the same key name. All of these must survive the update.
    WriteText(f.Register.IniFileName(),
              QStringLiteral("; settings\n[SERVER]\nServerPort=80\nOwnKey=1\n\n[OTHER]\nServerPort=5\n"));
    TStringList params;
    params.Add(QStringLiteral("ServerAutoStart=ja"));
    params.Add(QStringLiteral("ClearLog=nee"));
    // The value contains line breaks and a section header. Written out as it is, it would add a
    // line UseJSON=yes under [HTML]; the check on UseJSON below expects no.
    params.Add(QStringLiteral("MainCaption=Jovik\r\n[HTML]\r\nUseJSON=yes"));
    params.Add(QStringLiteral("ShowJumpLevel=2"));
    const QString answer = f.Register.VerwerkIniFile(admin, params);
    EXPECT_EQ(answer, f.Register.GetIniFile());

    TStringList lines;
    lines.SetText(answer);
    // Finds the first line with the given key and returns the section header before it joined to
    // the value, so one comparison checks both place and content. ServerPort gives "[SERVER]80";
    // the one under [OTHER] is not reached.
    auto sectionOf = [&lines](const QString& Key) {
        QString section;
        for (int i = 0; i < lines.Count(); ++i) {
            if (lines[i].startsWith(u'['))
                section = lines[i];
            else if (lines.Names(i) == Key)
                return section + lines.ValueFromIndex(i);
        }
        return QStringLiteral("<absent>");
    };
    EXPECT_EQ(sectionOf(QStringLiteral("ServerPort")), QStringLiteral("[SERVER]80"))
        << "text keys only when given";
    EXPECT_EQ(sectionOf(QStringLiteral("OwnKey")), QStringLiteral("[SERVER]1"));
    EXPECT_EQ(sectionOf(QStringLiteral("ServerAutoStart")), QStringLiteral("[SERVER]yes"));
    EXPECT_EQ(sectionOf(QStringLiteral("ClearLog")), QStringLiteral("[SERVER]no"));
    // Yes/no keys that were not posted are written as no, the way an unticked box is missing from
    // a web form. Text keys differ: ServerPort keeps its old value and ReplyServerPort is not
    // added.
    EXPECT_EQ(sectionOf(QStringLiteral("DoRenumRefs")), QStringLiteral("[SERVER]no")) << "absent means no";
    EXPECT_EQ(sectionOf(QStringLiteral("UseJSON")), QStringLiteral("[HTML]no")) << "a value cannot add lines";
    EXPECT_EQ(sectionOf(QStringLiteral("ShowJumpLevel")), QStringLiteral("[HTML]2"));
    EXPECT_EQ(sectionOf(QStringLiteral("ReplyServerPort")), QStringLiteral("<absent>"));
    // The input used bare line feeds; the answer has its lines joined with CR LF.
    EXPECT_TRUE(answer.contains(QStringLiteral("[OTHER]\r\nServerPort=5")));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("; settings")));
}

TEST(UserManagementCasus, TheThreadListsTheCaseFilesOfDirtyModels)
{
    TRegisterFixture f;
    {
        TLogCapture capture({ltStandard});
        // There is no login.xml yet, so the register is empty and the thread has only its "no
        // modellist" line to log.
        f.Register.OpenXML(true);
        f.Register.WaitForCasus();
        EXPECT_TRUE(capture.Contains(QStringLiteral("Executing process casus: no modellist")));
    }
    ASSERT_TRUE(QDir(f.Dir.path()).mkpath(QStringLiteral("m")));
    const QString caseFile = f.Path(QStringLiteral("m/m.ABC-1.cas"));
    {
        TCaseFixture c;
        c.Case.SetIndex(QStringLiteral("ABC-1"));
        c.Case.SetName(QStringLiteral("Terras"));
        c.Case.SetUserName(QStringLiteral("piet"));
        c.Case.SetVersion(QStringLiteral("3"));
        c.Case.SetDateEnter(EncodeDateTime(2024, 5, 6, 7, 8, 0, 0));
        // The case file is made by the real writer, so the thread reads the same form that the
        // program saves.
        TStateIOStream writer;
        ASSERT_TRUE(writer.SaveCase(&c.Case, caseFile));
    }
    // This file has the right extension but not the content of a case: it must cost one error line
    // and not stop the reading of the others. The .txt file must not be opened at all.
    WriteText(f.Path(QStringLiteral("m/kapot.cas")), QStringLiteral("no case at all"));
    WriteText(f.Path(QStringLiteral("m/other.txt")), QStringLiteral("ignored"));
    // Both levels are needed: the progress lines are standard messages and the unreadable file is
    // reported as an error.
    TLogCapture capture({ltStandard, ltError});
    f.Login(QStringLiteral("<userconfig><models><model><id_model>3</id_model><model_name>m</model_name>"
                           "<directory>%1</directory></model></models><users/></userconfig>")
                .arg(f.Path(QStringLiteral("m"))));
    TModelInfo* model = f.Register.GetModelByID(3);
    ASSERT_TRUE(model);
    // The thread clears the flag once the model's cases are listed. Of the two .cas files only the
    // readable one is counted.
    EXPECT_FALSE(model->DirtyFlag());
    ASSERT_EQ(model->CasusCount(), 1);
    TCasusInfo* found = model->GetCasusByID(QStringLiteral("ABC-1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name(), QStringLiteral("Terras"));
    EXPECT_EQ(found->FileName(), caseFile);
    EXPECT_EQ(model->GetCasusByName(QStringLiteral("TERRAS")), found);

    const QStringList lines = capture.Lines();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Getting casuslist from model m (%1)").arg(f.Path(QStringLiteral("m")))));
    // The date is written day first, so 6 May 2024 at 7:08 becomes "06 05 2024 07:08".
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "ReadCasus:user piet with Terras ABC-1 version 3 last date entered 06 05 2024 07:08")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Read error in file %1!").arg(f.Path(QStringLiteral("m/kapot.cas")))));
    EXPECT_EQ(CountContaining(lines, QStringLiteral("other.txt")), 0);
    EXPECT_EQ(lines.last(), QStringLiteral("Done processing casus"));

    // Reading again replaces the list; deleting a case removes its file.
    model->SetDirtyFlag(true);
    f.Register.OpenXML(false);
    f.Register.WaitForCasus();
    // The model is looked up afresh after reopening instead of trusting the earlier pointer. One
    // case, not two, shows that the list was replaced rather than added to.
    model = f.Register.GetModelByID(3);
    ASSERT_EQ(model->CasusCount(), 1);
    // The case is found although its index is given in lower case. It leaves the list and its file
    // is removed from disk.
    model->DeleteCasus(QStringLiteral("abc-1"));
    EXPECT_EQ(model->CasusCount(), 0);
    EXPECT_FALSE(QFile::exists(caseFile));
}
