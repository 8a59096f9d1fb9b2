// The Corsa coupling against the local stand-in of Corsa on both backends: the messages against
// expected files with the password masked in the log, the dossier resolution, uploads with their
// metadata and refusals, fetches into the subject folder, the store's synchronisation, and
// broken or hostile answers.
#include "common/Exception.h"
#include "common/qorlib.h"
#include "desk/couplings/clients/dmCorsaKoppeling.h"
#include "desk/couplings/clients/uCorsa71WS.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/couplings/clients/uCorsaKoppeling.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"
#include "tests/desk/couplings/CorsaStandIn.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class CorsaCouplingTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            // FAIL returns from SetUp, so the skip below is reached just for a backend that may be
            // absent.
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        ASSERT_TRUE(FDir.isValid());
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        FMod->SetGebruikernummer(fixture::Medewerker);
        // The transport settings belong to no object and outlive the test, which is why TearDown
        // puts them back.
        SetHttpTransportSettings(QuickTransport());
        const QStringList settings[] = {{"corsa_url", FServer.Url(QStringLiteral("/corsa"))},
                                        {"corsa_user", "yol"},
                                        {"corsa_password", "Geheim&42"},
                                        {"corsa_connection", "YOLCONN"},
                                        {"corsa_docobjecttype", "DOC"},
                                        {"corsa_doctype", "POSTSTUK"},
                                        {"corsa_foldertype", "DOSSIER"},
                                        {"corsa_folderobjecttype", "FOLDER"},
                                        {"corsa_folderrubricid", "DOSSIER_ID"},
                                        {"corsa_folderdocrelation", "REL1"},
                                        {"corsa_koppeling", "ja"},
                                        {"doelbestanden", FDir.path()}};
        for (const QStringList& s : settings)
            SetSetting(s[0], s[1]);
        // Asked after doelbestanden is written, because the subject folder has to lie below the
        // temporary directory.
        FFolder = FMod->GetSubjectPath(fixture::SubjectBedrijf);
        QDir().mkpath(FFolder);
        // Commits the settings, so that a rollback inside a test takes back that test's own
        // changes and not the set-up.
        Db().CommitRetaining();
    }
    // GoogleTest also calls this after a failed or skipped SetUp, when FMod may still be null, so
    // nothing here may use the database or the module.
    void TearDown() override { ResetHttpTransportSettings(); }

    TYolDatabase& Db() { return FFix->Db(); }
    // Updates an existing row and inserts none: a name without a row for area 1 leaves the
    // settings as they were, without an error. Value is bound as a parameter, so quotes and
    // ampersands need no care.
    void SetSetting(const QString& Name, const QString& Value)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), Name}});
    }
    // Turns an expected exception into a text to compare. The marker for "no raise" makes a call
    // that wrongly succeeds fail with a readable difference; exceptions not derived from Exception
    // pass through to GoogleTest.
    QString Raised(const std::function<void()>& Call)
    {
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }
    QString File(const QString& Name, const QByteArray& Bytes)
    {
        // No separator is added, so FFolder has to end with one.
        const QString path = FFolder + Name;
        WriteFileBytes(path, Bytes);
        return path;
    }
    // A DOCUMENT row of the fixture's company, read back as the documents list reads it.
    std::unique_ptr<TYolDocument> Document(const QString& Pad, const QString& ExternID = QString())
    {
        const int id = Db().GetAnyID(QStringLiteral("GEN_DOCUMENTID"));
        // The checksum 'ABC' is a marker no real MD5 can equal, which lets tests see whether a
        // call has rewritten it. NAAM and PAD both get the bare file name, and an empty ExternID
        // is stored as NULL. The description carries characters that XML must escape.
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, ZAAKNR, BESCHRIJVING, "
                "NAAM, PAD, DATUM, EXTERNID, MD5CHECKSUM) VALUES (:id, 1, :p, :s, :z, :b, :n, :pad, "
                ":d, :e, 'ABC')"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("p"), fixture::ProcesLopend},
             {QStringLiteral("s"), fixture::SubjectBedrijf},
             {QStringLiteral("z"), fixture::ZaakLopend},
             {QStringLiteral("b"), QStringLiteral("Huur & <pacht>")},
             {QStringLiteral("n"), QFileInfo(Pad).fileName()},
             {QStringLiteral("pad"), QFileInfo(Pad).fileName()},
             {QStringLiteral("d"), QDateTime(QDate(2024, 3, 5), QTime(9, 0))},
             {QStringLiteral("e"),
              ExternID.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : ExternID}});
        // Reads the row back instead of filling the object by hand, so the document has the column
        // types of the backend under test.
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM DOCUMENT WHERE DOCUMENTID = :id"),
                                        {{QStringLiteral("id"), id}});
        return std::make_unique<TYolDocument>(*FMod, fixture::SubjectBedrijf, *q, false);
    }
    QString Text(const QString& Sql) { return Db().GetText(Sql); }
    HttpRequest FirstOf(const QString& Operation)
    {
        // The header value is quoted, as in "urn:corsa71ws/Connect", so the suffix sought is
        // /Connect plus the closing quote. The slash keeps an operation from matching a longer
        // name that ends the same way.
        for (const HttpRequest& r : FServer.Requests())
            if (r.Header("SOAPAction").endsWith("/" + Operation.toUtf8() + "\""))
                return r;
        // Without a match the body is empty, which makes a comparison with a filled expected file
        // fail instead of crash.
        return {};
    }
    // The body compared with the expected file (written there when JOVIK_WRITE_EXPECTED is set).
    void ExpectFile(const QString& Operation)
    {
        // The path points into the source tree, so a run that writes the expected files changes
        // the ones the next runs compare with.
        const QString file = QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/expected/corsa-") +
                             Operation + QStringLiteral(".xml");
        const QByteArray body = FirstOf(Operation).Body;
        // The file is written before it is read back, so a run with this variable set renews the
        // files and proves nothing about the messages. The backends share one file per operation.
        if (qEnvironmentVariableIsSet("JOVIK_WRITE_EXPECTED"))
            WriteFileBytes(file, body);
        EXPECT_EQ(body, ReadFileBytes(file)) << Operation.toStdString();
    }

    // Declared before FMod, which works on this database: members are destroyed in reverse order,
    // so the module goes first.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    QTemporaryDir FDir;
    QString FFolder;
    // Has to stay above FCorsa, whose initialiser installs its handler on this server.
    TestHttpServer FServer;
    CorsaStandIn FCorsa{FServer};
};

// The text of the first element Tag in a message.
QString Between(const QByteArray& Body, const char* Tag)
{
    // The tag is matched literally, without prefix or attributes; an element written with either
    // is not found.
    const QByteArray open = '<' + QByteArray(Tag) + '>';
    const qsizetype b = Body.indexOf(open);
    const qsizetype e = Body.indexOf("</" + QByteArray(Tag) + '>', b);
    // For <ObjectID>F1</ObjectID> b is 0, the opening tag takes 10 bytes and e is 12, so 12 - 0 -
    // 10 = 2 bytes are left: F1. Entities are returned as they stand in the message, and a missing
    // tag gives an empty string.
    return b < 0 || e < 0 ? QString() : QString::fromUtf8(Body.mid(b + open.size(), e - b - open.size()));
}

// Subject and content hold an ampersand, angle brackets and quotes, so the expected files pin down
// how each is written in a message. The date is already text, day first.
TDocumentMetadata Meta()
{
    TDocumentMetadata m;
    m.Onderwerp = QStringLiteral("Huur & <pacht>");
    m.Inhoud = QStringLiteral("Brief \"1\"");
    m.Datum = QStringLiteral("05-03-2024");
    m.Kenmerk = QStringLiteral("DH-2024-001");
    m.Gebruiker = QStringLiteral("medewerker");
    return m;
}

} // namespace

// Each TEST_P runs once per value of AllBackends; whether that backend can be reached is decided
// in SetUp.
INSTANTIATE_TEST_SUITE_P(Backends, CorsaCouplingTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(CorsaCouplingTest, MessagesAgainstExpectedFilesWithThePasswordMasked)
{
    // Has to exist before the first message is sent, because the last checks of this test are
    // about what was logged.
    LogCapture log;
    // Configured by hand and not from the settings table, so this test covers the message layer
    // without the data module.
    TcorsaKoppeling k;
    k.SetURL(FServer.Url(QStringLiteral("/corsa")));
    k.SetConnection(QStringLiteral("YOLCONN"));
    k.SetUser(QStringLiteral("yol"));
    k.SetPassword(QStringLiteral("Geheim&42"));
    k.SetDocObjectType(QStringLiteral("DOC"));
    k.SetDocType(QStringLiteral("POSTSTUK"));
    k.SetFolderType(QStringLiteral("DOSSIER"));
    k.SetFolderObjectType(QStringLiteral("FOLDER"));
    k.SetFolderRubricId(QStringLiteral("DOSSIER_ID"));
    k.SetFolderDocRelationTypecode(QStringLiteral("REL1"));
    const QString folder = k.newfolderID(QStringLiteral("YOLSUBJECT1"));
    EXPECT_EQ(folder, QStringLiteral("F1"));
    const QString id =
        k.InsertDoc(File(QStringLiteral("brief.rtf"), "{\\rtf1 Hoi}"), QStringLiteral("brief.rtf"),
                    QStringLiteral("rtf"), folder, QString(), Meta());
    EXPECT_EQ(id, QStringLiteral("D2"));
    EXPECT_FALSE(k.Getlist(folder).isEmpty());
    // Passed as a variable GetDoc can change, so the file is read back under the name it holds
    // after the call.
    QString name = QStringLiteral("terug.rtf");
    EXPECT_TRUE(k.GetDoc(id, FFolder, name));
    EXPECT_EQ(ReadFileBytes(FFolder + name), QByteArray("{\\rtf1 Hoi}"));

    // LastErrorMessage is in the list although no call in this test is refused: the coupling asks
    // for it on the successful path as well.
    for (const char* op :
         {"Connect", "LastErrorMessage", "Disconnect", "CreateMetaFolder", "CreateMetaDocument",
          "CreateFileVersion", "ModObjectRelation", "QueryExecute", "GetFileVersion"})
        ExpectFile(QString::fromLatin1(op));
    EXPECT_EQ(FirstOf(QStringLiteral("Connect")).Header("SOAPAction"),
              QByteArray("\"urn:corsa71ws/Connect\""));
    // Every operation has its own connection.
    EXPECT_EQ(FCorsa.Count(QStringLiteral("Connect")), 4);
    EXPECT_EQ(FCorsa.Count(QStringLiteral("Disconnect")), 4);
    // The masking concerns the log alone; the message itself must carry the real password,
    // escaped.
    EXPECT_TRUE(FirstOf(QStringLiteral("Connect")).Body.contains("<Password>Geheim&amp;42</Password>"));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QLatin1String("<Password>********</Password>")))
        << text.left(3000).toStdString();
    // The part before the ampersand is sought, so the raw and the escaped password would both be
    // found.
    EXPECT_FALSE(text.contains(QLatin1String("Geheim")));
}

// A password with every character XML escapes differently leaves no trace in the log, neither in
// the message nor in a fault that repeats it.
TEST(CorsaPasswordTest, NoTraceInTheLogInAnyForm)
{
    // This test does not use the fixture, so it has to set and reset the shared transport settings
    // itself.
    SetHttpTransportSettings(QuickTransport());
    TestHttpServer server;
    const QByteArray ok = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                          "<ConnectResponse><ConnectResult>true</ConnectResult></ConnectResponse>"
                          "</s:Body></s:Envelope>";
    // The fault repeats the password with each special character as an entity, including the
    // quotes that the request leaves as they are. Masking just the form that was sent would
    // therefore miss it.
    const QByteArray fault = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                             "<s:Fault><faultstring>Onbekend: a&amp;b&quot;c&apos;d&lt;e</faultstring>"
                             "</s:Fault></s:Body></s:Envelope>";
    // The replies are used in order: the first Connect succeeds and the second gets the fault.
    server.Script({{200, ok}, {500, fault}});
    LogCapture log;
    CORSA71WSSoap corsa(server.Url(QStringLiteral("/corsa")), QStringLiteral("urn:corsa71ws"));
    const QString password = QStringLiteral("a&b\"c'd<e");
    EXPECT_TRUE(corsa.Connect(QString(), QStringLiteral("YOLCONN"), QStringLiteral("yol"), password, false));
    // At this level a fault is raised as ECorsaError; newfolderID further on logs the same refusal
    // and returns an empty id.
    EXPECT_THROW(corsa.Connect(QString(), QStringLiteral("YOLCONN"), QStringLiteral("yol"), password, false),
                 ECorsaError);
    // The coupling logs the refused connection with the fault's text.
    server.Script({{500, fault}});
    TcorsaKoppeling k;
    k.SetURL(server.Url(QStringLiteral("/corsa")));
    k.SetUser(QStringLiteral("yol"));
    k.SetPassword(password);
    EXPECT_TRUE(k.newfolderID(QStringLiteral("YOLSUBJECT1")).isEmpty());
    ResetHttpTransportSettings();
    // In element text the request escapes the ampersand and the less-than sign but not the quotes.
    // The masking has to know this form besides the one in the fault.
    EXPECT_TRUE(server.Requests().first().Body.contains("<Password>a&amp;b\"c'd&lt;e</Password>"));
    const QString text = log.Text();
    // Three Connect messages were logged: two sent directly and one from newfolderID.
    EXPECT_EQ(text.count(QLatin1String("<Password>********</Password>")), 3);
    EXPECT_TRUE(text.contains(QLatin1String("Corsa: Corsa meldt een fout bij Connect: Onbekend: ********")));
    // Each fragment is one special character with its neighbours, raw or escaped, so a password
    // that is masked in part is noticed too.
    for (const char* trace :
         {"a&b", "a&amp;b", "b\"c", "b&quot;c", "c'd", "c&apos;d", "c&#39;d", "d<e", "d&lt;e"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(trace))) << trace;
}

TEST_P(CorsaCouplingTest, DossierResolution)
{
    // Takes number 1, so the known dossier is F1 and the first new one in the table becomes F2.
    const QString known = FCorsa.FolderId(QStringLiteral("bestaand"));
    struct Case {
        const char* Name;
        bool Zaak;
        int ID;
        // What stands in CORSAFOLDERID or EXTERNID before the call; an empty string is written as
        // NULL.
        QString Stored;
        QString AskedWith; // empty: Corsa is not asked
        QString Result;    // the dossier id, or the raised text
        bool NewNumberLogged;
    };
    const QList<Case> cases = {
        {"case without id", true, fixture::ZaakLopend, QString(), "YOLZAAK1", "F2", true},
        {"subject without id", false, fixture::SubjectBedrijf, QString(), "YOLSUBJECT1", "F3", true},
        {"case with a known id", true, fixture::ZaakLopend, known, known, known, false},
        {"subject with an id Corsa renumbers", false, fixture::SubjectBedrijf, "OUD7", "OUD7", "F4", true},
        {"no such case", true, 999, QString(), QString(),
         "CheckDossierName: internal : query zaak 999 is niet 1", false},
        {"no such subject", false, 999, QString(), QString(),
         "CheckDossierName: internal : query subject 999 is niet 1", false},
    };
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE ZAAK SET SXOZAAKSLEUTEL = 'SXO-5'"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log;
        // For the id 999 this changes no row, which is just the situation those cases need.
        Db().ExecuteSQLStatement(
            c.Zaak ? QStringLiteral("UPDATE ZAAK SET CORSAFOLDERID = :v WHERE ZAAKID = :id")
                   : QStringLiteral("UPDATE SUBJECT SET EXTERNID = :v WHERE SUBJECTID = :id"),
            {{QStringLiteral("v"),
              c.Stored.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.Stored)},
             {QStringLiteral("id"), c.ID}});
        FServer.Script({});
        // The server keeps the requests of earlier rows, so only those after this count belong to
        // the current one.
        const int before = int(FServer.RequestCount());
        // A new module for each row, because it remembers the dossier it has resolved. The stored
        // id alone does not prevent the question: the row with F1 is still put to Corsa.
        TmodCorsaKoppeling corsa(*FMod, 1);
        QStringList ids;
        const QString raised = Raised([&] {
            if (c.Zaak)
                corsa.GetFileList(fixture::SubjectBedrijf, c.ID, ids);
            else
                corsa.GetFileList(c.ID, ids);
        });
        const QList<HttpRequest> requests = FServer.Requests().mid(before);
        QString asked;
        for (const HttpRequest& r : requests)
            if (r.Header("SOAPAction").endsWith("/CreateMetaFolder\""))
                asked = Between(r.Body, "ObjectID");
        // In these rows Result is the raised text and no record exists to read an id from, so the
        // remaining checks are passed over.
        if (c.AskedWith.isEmpty()) {
            EXPECT_EQ(raised, c.Result);
            continue;
        }
        EXPECT_EQ(raised, QStringLiteral("(no raise)"));
        EXPECT_EQ(asked, c.AskedWith);
        // The answer has to be written back to the record, also when Corsa replaces a stored id:
        // OUD7 must have become F4.
        const QString stored =
            c.Zaak ? Text(QStringLiteral("SELECT CORSAFOLDERID FROM ZAAK WHERE ZAAKID = %1").arg(c.ID))
                   : Text(QStringLiteral("SELECT EXTERNID FROM SUBJECT WHERE SUBJECTID = %1").arg(c.ID));
        EXPECT_EQ(stored, c.Result);
        EXPECT_EQ(log.Text().contains(QLatin1String("Nieuwe nummer wordt uitgedeeld")), c.NewNumberLogged);
        // Squit XO's key of the case stays whatever Corsa answers.
        EXPECT_EQ(Text(QStringLiteral("SELECT SXOZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = 1")),
                  QStringLiteral("SXO-5"));
        // The dossier in use is reused without asking again.
        const int folders = FCorsa.Count(QStringLiteral("CreateMetaFolder"));
        // The same module is used a second time on purpose; with a new one the folder would be
        // asked for again.
        if (c.Zaak)
            corsa.GetFileList(fixture::SubjectBedrijf, c.ID, ids);
        else
            corsa.GetFileList(c.ID, ids);
        EXPECT_EQ(FCorsa.Count(QStringLiteral("CreateMetaFolder")), folders);
    }
}

TEST_P(CorsaCouplingTest, UploadsWithTheirMetadataAndRefusals)
{
    TCorsaDocumentStore store(*FMod, 1);
    const QString rtf = File(QStringLiteral("besluit.rtf"), "{\\rtf1 Besluit}");
    auto doc = Document(rtf);
    QString id, error;
    ASSERT_TRUE(store.Upload(*doc, rtf, id, error)) << error.toStdString();
    const CorsaStandIn::Object stored = FCorsa.Objects().value(id);
    EXPECT_EQ(stored.Kind, QStringLiteral("POSTSTUK"));
    EXPECT_EQ(stored.Fields, (QStringList{"Poststuk.Soort_ext=H", "relatie=", "poststuk.onderwerp=",
                                          "poststuk.inhoud1=Huur & <pacht>", "poststuk.srt_plts_id=P",
                                          "poststuk.v_plaats_id=.ARCHIEF", "poststuk.dat_poststuk=05-03-2024",
                                          "poststuk.kenmerk=DH-2024-001",
                                          "poststuk.pers_id=" + FMod->GetCurrentGebruikerNaam()}));
    ASSERT_EQ(stored.Versions.size(), 1);
    EXPECT_EQ(stored.Versions[0].Extension, QStringLiteral("rtf"));
    EXPECT_EQ(stored.Versions[0].Bytes, QByteArray("{\\rtf1 Besluit}"));
    const QString dossier = Text(QStringLiteral("SELECT EXTERNID FROM SUBJECT WHERE SUBJECTID = 1"));
    // ASSERT and not EXPECT, because the next lines index the list.
    ASSERT_EQ(FCorsa.Relations().size(), 1);
    EXPECT_EQ(FCorsa.Relations()[0].Folder, dossier);
    EXPECT_EQ(FCorsa.Relations()[0].Type, QStringLiteral("REL1"));
    EXPECT_TRUE(FirstOf(QStringLiteral("CreateMetaDocument")).Body.contains("Huur &amp; &lt;pacht&gt;"));

    // The same document again passes its known id and gets a second version.
    auto again = Document(rtf, id);
    QString second;
    ASSERT_TRUE(store.Upload(*again, rtf, second, error)) << error.toStdString();
    EXPECT_EQ(second, id);
    EXPECT_EQ(FCorsa.Objects().value(id).Versions.size(), 2);
    // The first upload had no id to pass, so exactly one of the two requests may carry it.
    int withId = 0;
    for (const HttpRequest& r : FServer.Requests())
        if (r.Header("SOAPAction").endsWith("/CreateMetaDocument\"") && Between(r.Body, "ObjectID") == id)
            ++withId;
    EXPECT_EQ(withId, 1);

    // A PDF goes as "pdf"; with the case dossier on it hangs in the case's folder.
    SetSetting(QStringLiteral("corsa_koppeling_op_zaak"), QStringLiteral("ja"));
    const QString pdf = File(QStringLiteral("kaart.PDF"), "%PDF-1.4");
    auto pdfDoc = Document(pdf);
    QString pdfId;
    ASSERT_TRUE(store.Upload(*pdfDoc, pdf, pdfId, error)) << error.toStdString();
    // The file is named kaart.PDF, so the extension has to be put in lower case on the way.
    // value(0) gives an empty version if none was stored, where an index would be out of range.
    EXPECT_EQ(FCorsa.Objects().value(pdfId).Versions.value(0).Extension, QStringLiteral("pdf"));
    EXPECT_EQ(FCorsa.Relations().last().Folder,
              Text(QStringLiteral("SELECT CORSAFOLDERID FROM ZAAK WHERE ZAAKID = 1")));
    // key() looks up the name that belongs to a folder id, which shows that the folder was asked
    // for by the case's name.
    EXPECT_EQ(FCorsa.Folders().key(FCorsa.Relations().last().Folder), QStringLiteral("YOLZAAK1"));
}

TEST_P(CorsaCouplingTest, RefusedUploadsRaiseCorsasText)
{
    TCorsaDocumentStore store(*FMod, 1);
    const QString rtf = File(QStringLiteral("brief.rtf"), "{\\rtf1 x}");
    auto doc = Document(rtf);
    // Versions is the running total over the rows, so their order matters. A refused version
    // stores nothing (0); with a refused relation the content has already been stored (1); without
    // a new id no content is sent and the total stays 1.
    const struct {
        const char* Name;
        std::atomic<bool>* Switch;
        QString Error;
        int Versions;
    } cases[] = {
        {"version refused", &FCorsa.FailVersion, QStringLiteral("Versie niet opgeslagen"), 0},
        {"relation refused", &FCorsa.FailRelation, QStringLiteral("Relatie niet gelegd"), 1},
        {"no new id", &FCorsa.EmptyNewId, QStringLiteral("Gebruiker niet gevonden!"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        *c.Switch = true;
        // The counts below are per row, so the operations of the previous row have to go first.
        FCorsa.ClearOperations();
        QString id, error;
        EXPECT_FALSE(store.Upload(*doc, rtf, id, error));
        EXPECT_EQ(error, c.Error);
        // Also holds when the relation is refused, although the object and its content then exist
        // in Corsa: the caller gets no id to store.
        EXPECT_TRUE(id.isEmpty());
        *c.Switch = false;
        int versions = 0; // all uploads so far
        for (const auto& o : FCorsa.Objects())
            versions += int(o.Versions.size());
        EXPECT_EQ(versions, c.Versions);
        // Every connection is closed again.
        EXPECT_EQ(FCorsa.Count(QStringLiteral("Connect")), FCorsa.Count(QStringLiteral("Disconnect")));
        if (c.Switch == &FCorsa.EmptyNewId) {
            EXPECT_EQ(FCorsa.Count(QStringLiteral("CreateFileVersion")), 0); // no content sent
        }
    }
    // A refused upload leaves the local file and the stored checksum as they were.
    EXPECT_TRUE(QFileInfo::exists(rtf));
    EXPECT_EQ(
        Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = %1").arg(doc->DocumentID())),
        QStringLiteral("ABC"));
}

TEST_P(CorsaCouplingTest, FetchesIntoTheSubjectFolder)
{
    const QString dossier = FCorsa.FolderId(QStringLiteral("YOLSUBJECT1"));
    // The length is given because a constructor that looks for the terminator would stop at the
    // zero byte. The literal is split because the digits after \xff would otherwise be read as
    // part of that escape. Together 4 + 2 + 4 = 10 bytes.
    const QByteArray ten("0123\x00\xff"
                         "6789",
                         10);
    const QString d10 = FCorsa.AddDocument(dossier, QStringLiteral("tien.bin"), ten);
    TmodCorsaKoppeling corsa(*FMod, 1);

    // GetFile: exactly the bytes, then the MD5; a failed fetch keeps the stored MD5.
    auto doc = Document(QStringLiteral("tien.bin"), d10);
    ASSERT_TRUE(corsa.GetFile(doc->DocumentID(), d10, FFolder + QStringLiteral("tien.bin")));
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("tien.bin")), ten);
    const QString md5sql =
        QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = %1").arg(doc->DocumentID());
    // The marker 'ABC' must have been replaced by the checksum of the file as it was written.
    EXPECT_EQ(Text(md5sql), FMod->GetMD5(FFolder + QStringLiteral("tien.bin")));
    auto missing = Document(QStringLiteral("weg.rtf"), QStringLiteral("D999"));
    EXPECT_FALSE(
        corsa.GetFile(missing->DocumentID(), QStringLiteral("D999"), FFolder + QStringLiteral("weg.rtf")));
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("weg.rtf")));
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = %1")
                       .arg(missing->DocumentID())),
              QStringLiteral("ABC"));

    // GetNewFile: Corsa's name made safe, inside the folder, never over a local file.
    File(QStringLiteral("brief.rtf"), "lokaal");
    // Slash and backslash both count as separators and the last part of the name remains. A name
    // already taken gets a number, and one of which nothing usable is left is replaced by a name
    // made from the id.
    const struct {
        QString CorsaName;
        QString Stored;
    } names[] = {
        {QStringLiteral("brief.rtf"), QStringLiteral("brief (1).rtf")},
        {QStringLiteral("../../buiten.rtf"), QStringLiteral("buiten.rtf")},
        {QStringLiteral("sub/map/diep.rtf"), QStringLiteral("diep.rtf")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("C:\\Windows\\win.ini"), QStringLiteral("win.ini")},
        {QStringLiteral(".."), QStringLiteral("Corsa D%1")},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.CorsaName.toStdString());
        const QString id = FCorsa.AddDocument(dossier, n.CorsaName, "inhoud");
        ASSERT_TRUE(corsa.GetNewFile(fixture::SubjectBedrijf, id));
        // The placeholder stands for the id without its letter, so for D8 the expected name is
        // Corsa D8.
        const QString expected = n.Stored.contains(u'%') ? n.Stored.arg(id.mid(1)) : n.Stored;
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM DOCUMENT WHERE EXTERNID = :e"),
                                        {{QStringLiteral("e"), id}});
        // Exactly one row may have been added; without one the reads below would have no record.
        ASSERT_EQ(q->RecordCount(), 1);
        // A fetched document is registered with its full path, unlike the rows made by Document(),
        // which hold the bare name.
        EXPECT_EQ(FieldValueToString(q->FieldByName(QStringLiteral("PAD"))), FFolder + expected);
        EXPECT_EQ(FieldValueToString(q->FieldByName(QStringLiteral("NAAM"))), expected);
        EXPECT_EQ(FieldValueToString(q->FieldByName(QStringLiteral("BESCHRIJVING"))),
                  QStringLiteral("ingevoerd in Corsa"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("PROCESNR")).toInt(),
                  FMod->GetAnyProcesID(fixture::SubjectBedrijf));
        EXPECT_EQ(FieldValueToString(q->FieldByName(QStringLiteral("MD5CHECKSUM"))),
                  FMod->GetMD5(FFolder + expected));
        EXPECT_EQ(ReadFileBytes(FFolder + expected), QByteArray("inhoud"));
    }
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("brief.rtf")), QByteArray("lokaal"));
    // Lists files directly in the root and not those in subdirectories, so the subject folder's
    // own content does not count.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files).size(), 0); // nothing beside the subject folder

    // A failed fetch registers nothing.
    const int rows = Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT"), 0);
    EXPECT_FALSE(corsa.GetNewFile(fixture::SubjectBedrijf, QStringLiteral("D999")));
    EXPECT_EQ(Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT"), 0), rows);
}

TEST_P(CorsaCouplingTest, BrokenAndHostileAnswersWriteNothing)
{
    const QString dossier = FCorsa.FolderId(QStringLiteral("YOLSUBJECT1"));
    const QString id = FCorsa.AddDocument(dossier, QStringLiteral("a.rtf"), "inhoud");
    TmodCorsaKoppeling corsa(*FMod, 1);
    // Entity c would expand to 7 x 7 x 10 = 490 letters. Apart from the entities the message is
    // complete and reports success, so what is refused here is the document type with its
    // declarations.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><GetFileVersionResponse><GetFileVersionResult>true</"
        "GetFileVersionResult><FileBytes>aW5ob3Vk"
        "</FileBytes><VersionInfo><DocumentName>&c;</DocumentName></VersionInfo></GetFileVersionResponse>"
        "</soap:Body></soap:Envelope>";
    // Breaks off inside the base64 content, after the result has already said true; that result
    // must not be believed.
    const QByteArray truncated =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<GetFileVersionResponse><GetFileVersionResult>true</GetFileVersionResult><FileBytes>aW5o";
    for (const QByteArray& answer : {truncated, bomb}) {
        FCorsa.SetRawAnswer(QStringLiteral("GetFileVersion"), answer);
        EXPECT_EQ(Raised([&] { corsa.GetNewFile(fixture::SubjectBedrijf, id); }),
                  QStringLiteral("Het antwoord van Corsa op GetFileVersion is geen geldig bericht."));
        EXPECT_EQ(QDir(FFolder).entryList(QDir::Files).size(), 0);
        // Counts rows with an external id, which a registered fetch would have and the fixture's
        // own documents do not.
        EXPECT_EQ(
            Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID IS NOT NULL"), 0),
            0);
    }
    // A fault names Corsa's reason; a list that is no XML is a clear text too.
    FCorsa.SetRawAnswer(
        QStringLiteral("GetFileVersion"),
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultcode>soap:Server</faultcode><faultstring>Geen rechten</faultstring></soap:Fault>"
        "</soap:Body></soap:Envelope>");
    // The raw answer goes out with status 200, so the fault has to be recognised by its element
    // and not by the HTTP status.
    EXPECT_EQ(Raised([&] { corsa.GetNewFile(fixture::SubjectBedrijf, id); }),
              QStringLiteral("Corsa meldt een fout bij GetFileVersion: Geen rechten"));
    // The envelope itself is valid. The list inside diffgram is escaped XML that needs a second
    // parse, and that is where the unfinished Table element fails.
    FCorsa.SetRawAnswer(
        QStringLiteral("QueryExecute"),
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<QueryExecuteResponse><QueryExecuteResult><diffgram>&lt;NewDataSet&gt;&lt;Table"
        "</diffgram></QueryExecuteResult></QueryExecuteResponse></soap:Body></soap:Envelope>");
    QStringList ids;
    EXPECT_EQ(Raised([&] { corsa.GetFileList(fixture::SubjectBedrijf, ids); }),
              QStringLiteral("De lijst van documenten uit Corsa is geen geldige XML."));
    EXPECT_TRUE(ids.isEmpty());
}

TEST_P(CorsaCouplingTest, SynchronisationTakesInWhatIsNotKnown)
{
    TCorsaDocumentStore store(*FMod, 1);
    {
        LogCapture log;
        // Finds nothing to fetch, but does create the dossier in Corsa and store its id, which the
        // next lines need.
        store.Synchronise(fixture::SubjectBedrijf, 1);
        EXPECT_TRUE(log.Text().contains(QLatin1String("filelist is emtpy")));
    }
    const QString dossier = Text(QStringLiteral("SELECT EXTERNID FROM SUBJECT WHERE SUBJECTID = 1"));
    ASSERT_FALSE(dossier.isEmpty());
    // Three cases: known as a document, known in the history tables, and known nowhere. The last
    // alone may be fetched.
    const QString bekend = FCorsa.AddDocument(dossier, QStringLiteral("bekend.rtf"), "1");
    const QString historie = FCorsa.AddDocument(dossier, QStringLiteral("historie.rtf"), "2");
    const QString nieuw = FCorsa.AddDocument(dossier, QStringLiteral("nieuw.rtf"), "3");
    // The returned object is not needed; the row with the external id is what counts.
    Document(QStringLiteral("bekend.rtf"), bekend);
    // The history document refers to a history company, so that row has to be inserted first.
    const int ges = Db().GetAnyID(QStringLiteral("GEN_GESBEDRIJFID"));
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR) VALUES (%1, %2)")
            .arg(ges)
            .arg(fixture::Bedrijf));
    Db().ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO GES_DOCUMENT (GES_DOCUMENTID, GES_BEDRIJFNR, EXTERNID) VALUES (%1, %2, :e)")
            .arg(Db().GetAnyID(QStringLiteral("GEN_GESDOCUMENTID")))
            .arg(ges),
        {{QStringLiteral("e"), historie}});
    // Saves the rows of this test before the rollback below, so that what disappears there could
    // only be the store's own uncommitted work.
    Db().CommitRetaining();
    store.Synchronise(fixture::SubjectBedrijf, 1);
    Db().RollbackRetaining(); // what the store took in is committed
    EXPECT_EQ(
        Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID = '%1'").arg(nieuw), 0),
        1);
    EXPECT_EQ(
        Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID = '%1'").arg(bekend), 0),
        1);
    EXPECT_EQ(Db().GetInteger(
                  QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID = '%1'").arg(historie), 0),
              0);
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("nieuw.rtf")), QByteArray("3"));
    // One fetch in total shows that the known documents are recognised by their id before any
    // content is asked for.
    EXPECT_EQ(FCorsa.Count(QStringLiteral("GetFileVersion")), 1);
}

TEST_P(CorsaCouplingTest, PrintEngineArchiveAndDocumentNumbers)
{
    TCorsaDienstClient dienst;
    const QString rtf = File(QStringLiteral("brief_20240402.rtf"), "{\\rtf1 brief}");
    // Creates an object without content in Corsa, so that a letter can carry its number before it
    // is stored.
    const QString nummer = dienst.GetNewDocID(*FMod, 1);
    EXPECT_FALSE(nummer.isEmpty());
    // The number handed out before is the object the letter is stored under.
    EXPECT_EQ(dienst.AddToCorsa(*FMod, 1, fixture::SubjectBedrijf, rtf, Meta(), nummer), nummer);
    // One version and not two: reserving the number stored no content.
    EXPECT_EQ(FCorsa.Objects().value(nummer).Versions.size(), 1);
    // The empty id makes Corsa hand out a new one, and the case's dossier is used instead of the
    // subject's.
    const QString inZaak =
        dienst.AddToCorsaZaak(*FMod, 1, fixture::SubjectBedrijf, fixture::ZaakLopend, Meta(), QString(), rtf);
    EXPECT_EQ(FCorsa.Relations().last().Document, inZaak);
    EXPECT_EQ(FCorsa.Folders().key(FCorsa.Relations().last().Folder), QStringLiteral("YOLZAAK1"));
    // A wrong password: no connection, so no id and a raised text.
    SetSetting(QStringLiteral("corsa_password"), QStringLiteral("fout"));
    EXPECT_EQ(Raised([&] { dienst.AddToCorsa(*FMod, 1, fixture::SubjectBedrijf, rtf, Meta(), QString()); }),
              QStringLiteral("no folderid from corsa! corsawebservice not connected"));
}
