// The documents list offscreen against the stores' stand-ins on 127.0.0.1: before each listing
// the documents that Corsa, Verseon, eDocs or the ZS-DMS system hold for the subject and the
// system does not know yet are taken in, each committed on its own; known ids (live, snapshot,
// other product type) are never fetched; hostile names stay inside the subject folder; a list
// error of eDocs shows once and the database's documents still show; a dropped connection keeps
// what came before it.
#include "common/UserInteraction.h"
#include "common/qorlibFiles.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/couplings/clients/uExternDocumentStore.h"
#include "desk/couplings/clients/uVerseonStore.h"
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "desk/documents/uDocumentStore.h"
#include "domain/dmData.h"
#include "domain/uCouplingServices.h"
#include "platform/uDesktopOpener.h"
#include "tests/desk/couplings/CorsaStandIn.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/desk/couplings/VerseonStandIn.h"
#include "tests/desk/couplings/ZsDmsStandIn.h"
#include "tests/domain/DomainTestBase.h"

#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

class DocumentSyncTest : public DomainTest {
public:
    // When the base class leaves FMod empty, nothing of this fixture is built. That is why
    // TearDown tests FData before using it.
    void SetUp() override
    {
        DomainTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        SetHttpTransportSettings(QuickTransport());
        FRoot = FDir.path() + QStringLiteral("/doel");
        // Files of a subject go to a folder named after its number under this root. The rows made
        // here have SUBJECTNR 1, hence the folder /doel/1/.
        SetSetting(QStringLiteral("doelbestanden"), FRoot);
        FFolder = FRoot + QStringLiteral("/1/");
        QDir().mkpath(FFolder);
        Db().CommitRetaining();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        // The factory is emptied before the stores are installed, so that each test starts from
        // the same set, whatever ran before it.
        SetDocumentStoreFactory(nullptr);
        InstallExternDocumentStores();
        InstallCorsaCoupling();
        InstallVerseonStore();
        // Notes the path and reports success, so no desktop program starts and a test can see what
        // would have been opened. The lambda holds this fixture, so TearDown has to take it away
        // again.
        TmodDataParent::SetDocumentOpener([this](void*, const QString& File) {
            FOpened << File;
            return true;
        });
        // Messages from the set-up must not count, as many tests expect Shown() to be empty right
        // after Open.
        Ui().ClearMessages();
    }
    // The order matters. First the callbacks go, since some refer to the fixture or to local
    // variables of a test that has ended. Then the frame goes before the data module it was built
    // on, and the data module before the database that the base class closes down.
    void TearDown() override
    {
        SetDocumentStoreFactory(nullptr);
        SetZsDmsDocumenttypeKeuze(nullptr);
        TmodDataParent::SetDocumentOpener(nullptr);
        SetDocumentOpener(nullptr);
        ResetCouplingServices();
        ResetHttpTransportSettings();
        FFrame.reset();
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        DomainTest::TearDown();
    }
    // Switch is the setting that turns the store on; the others hold its address and login. The
    // commit at the end also covers settings that a test changed just before the call.
    void Store(const char* Switch, const QList<std::pair<const char*, QString>>& Settings)
    {
        SetSetting(QLatin1String(Switch), QStringLiteral("ja"));
        for (const auto& [name, value] : Settings)
            SetSetting(QLatin1String(name), value);
        Db().CommitRetaining();
    }
    // A committed DOCUMENT row of the subject that carries an outside id.
    void Known(int Id, const QString& ExternID, int ProduktType = 1)
    {
        // NAAM and PAD both get a name made from the id, so Known(521, ...) shows up in the list
        // as bekend521.pdf. No file is written for it, and the row has no case.
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, NAAM, PAD, "
                           "EXTERNID) VALUES (:id, 1, :p, :t, :n, :n, :e)"),
            {{QStringLiteral("id"), Id},
             {QStringLiteral("p"), fixture::ProcesLopend},
             {QStringLiteral("t"), ProduktType},
             {QStringLiteral("n"), QStringLiteral("bekend%1.pdf").arg(Id)},
             {QStringLiteral("e"), ExternID}});
        Db().CommitRetaining();
    }
    // A document of a snapshot of the subject's company that carries an outside id.
    void KnownInHistory(const QString& ExternID)
    {
        // The snapshot of the company comes first because the document row points to it by this
        // new id. Nothing is added to DOCUMENT, so Committed stays 0 for an id that is known only
        // this way.
        const int ges = Db().GetAnyID(QStringLiteral("GEN_GESBEDRIJFID"));
        Exec(QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR) VALUES (%1, %2)")
                 .arg(ges)
                 .arg(fixture::Bedrijf));
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO GES_DOCUMENT (GES_DOCUMENTID, GES_BEDRIJFNR, NAAM, EXTERNID) VALUES (%1, %2, "
                "'oud.pdf', :e)")
                .arg(Db().GetAnyID(QStringLiteral("GEN_GESDOCUMENTID")))
                .arg(ges),
            {{QStringLiteral("e"), ExternID}});
        Db().CommitRetaining();
    }
    // A local document of the running case with its file in the subject folder.
    void Local(int Id, const QString& Name, const QByteArray& Content)
    {
        // PAD holds just the file name, so the file has to lie in the subject folder under that
        // same name. EXTERNID stays empty, which makes this a document that can still be uploaded.
        WriteFileBytes(FFolder + Name, Content);
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, ZAAKNR, NAAM, "
                "BESCHRIJVING, PAD, DATUM) VALUES (:id, 1, :p, 1, :z, :n, 'Brief', :n, :d)"),
            {{QStringLiteral("id"), Id},
             {QStringLiteral("p"), fixture::ProcesLopend},
             {QStringLiteral("z"), fixture::ZaakLopend},
             {QStringLiteral("n"), Name},
             {QStringLiteral("d"), QDateTime(QDate(2024, 3, 5), QTime(10, 0))}});
        Db().CommitRetaining();
    }
    void ClickRow(const QString& Name, bool Double = false)
    {
        // The row is looked up afresh at each click, so a refresh in between does no harm. If it
        // is missing, the assertion fails the test but leaves only this helper; the test itself
        // runs on.
        QTreeWidgetItem* item = Row(Name);
        ASSERT_NE(item, nullptr) << Name.toStdString();
        const QRect r = List()->visualItemRect(item);
        // The click goes to the viewport, since visualItemRect gives its coordinates relative to
        // that and not to the whole widget.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
        if (Double)
            QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Finds the button by its object name. A wrong name gives null, and the callers use the result
    // without a check.
    QPushButton* Button(const char* Name) const
    {
        return FFrame->findChild<QPushButton*>(QLatin1String(Name));
    }
    void Open()
    {
        // Each call makes a new frame in place of the former one, which lets a test open the list
        // again as another user.
        FFrame = std::make_unique<TsfmDocumentenLijst>(*FData);
        FFrame->resize(1100, 380);
        // The delay has to be 0 before UpdateValues, because the tests read the list directly
        // after Open and do not wait for a timer.
        FFrame->SetListDelay(0);
        FFrame->Initialize();
        FFrame->UpdateValues(fixture::SubjectBedrijf, 1, 2, -1, true, false);
        FFrame->UpdateUI();
        FFrame->show();
    }
    // Looked up in the current frame each time, so it may be called only after Open and follows a
    // frame that was replaced.
    QTreeWidget* List() const { return FFrame->findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten")); }
    // Sorted, so that comparisons do not depend on the order in which the list shows its rows. The
    // name is in column 1.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(1);
        names.sort();
        return names;
    }
    // Gives the first row with exactly this name in column 1, or null. Tests that go on to use the
    // row assert on it first.
    QTreeWidgetItem* Row(const QString& Name) const
    {
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (List()->topLevelItem(i)->text(1) == Name)
                return List()->topLevelItem(i);
        return nullptr;
    }
    // Rows with the outside id, seen from a second connection: only committed rows count.
    int Committed(const QString& ExternID)
    {
        // A connection of its own cannot see work that the first one has left uncommitted. The
        // fallback of -1 differs from both 0 and 1, so a count without a result is not taken for
        // an absent row.
        std::unique_ptr<TYolDatabase> other = Connect(QStringLiteral("tweede"));
        return other->GetInteger(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID = :e"),
                                 {{QStringLiteral("e"), ExternID}}, -1);
    }
    // Every file under the target folder, relative to it.
    QStringList Files() const
    {
        QStringList files;
        // Hidden files are included so that a temporary file left behind would show up as well.
        // The walk starts above the target folder, which also brings to light a file written next
        // to it.
        QDirIterator it(FDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(FDir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    // The cast is to a reference, so another kind of user interaction throws here instead of
    // giving null.
    THeadlessUserInteraction& Ui() { return dynamic_cast<THeadlessUserInteraction&>(UserInteraction()); }
    // Empty means that no message was shown. With several messages each one stands on its own
    // line.
    QString Shown() { return Ui().Messages().join(u'\n'); }

    QTemporaryDir FDir;
    QString FRoot;
    QString FFolder;
    TestHttpServer FServer;
    // Declared before FFrame, because members are destroyed in reverse order and the frame refers
    // to the data module.
    std::unique_ptr<TmodData> FData;
    std::unique_ptr<TsfmDocumentenLijst> FFrame;
    QStringList FOpened;
};

TEST_P(DocumentSyncTest, CorsaBySubjectAndByCase)
{
    CorsaStandIn corsa(FServer);
    Store("corsa_koppeling", {{"corsa_url", FServer.Url(QStringLiteral("/corsa"))},
                              {"corsa_password", QStringLiteral("Geheim&42")}});
    // Two folders, one named after the subject and one after the case. Until the setting further
    // down is changed, only the first may be read.
    const QString subjectMap = corsa.FolderId(QStringLiteral("YOLSUBJECT1"));
    const QString zaakMap = corsa.FolderId(QStringLiteral("YOLZAAK1"));
    // Of the four documents in the subject folder three are known, each in a different way: as a
    // live row, as a row of another product type and as a row of a snapshot. Only scan.pdf remains
    // to be fetched.
    const QString bekend = corsa.AddDocument(subjectMap, QStringLiteral("bekend.pdf"), "1");
    const QString anderType = corsa.AddDocument(subjectMap, QStringLiteral("ander.pdf"), "2");
    const QString historie = corsa.AddDocument(subjectMap, QStringLiteral("historie.pdf"), "3");
    const QString scan = corsa.AddDocument(subjectMap, QStringLiteral("scan.pdf"), "%PDF scan");
    const QString inZaak = corsa.AddDocument(zaakMap, QStringLiteral("zaak.pdf"), "%PDF zaak");
    Known(501, bekend);
    Known(502, anderType, 3); // listed under another product type, known all the same
    KnownInHistory(historie);

    // Capturing starts before Open, since the lines looked for are written during the first
    // listing.
    LogCapture log;
    Open();
    EXPECT_EQ(Shown(), QString());
    ASSERT_NE(Row(QStringLiteral("scan.pdf")), nullptr) << Names().join(u',').toStdString();
    EXPECT_EQ(Row(QStringLiteral("scan.pdf"))->text(4), QStringLiteral("In Corsa"));
    EXPECT_EQ(Row(QStringLiteral("scan.pdf"))->text(2), QStringLiteral("ingevoerd in Corsa"));
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("scan.pdf")), QByteArray("%PDF scan"));
    EXPECT_EQ(Committed(scan), 1);
    // One fetch for four listed documents: the known ones are dropped on their id, before any
    // content is asked for.
    EXPECT_EQ(corsa.Count(QStringLiteral("GetFileVersion")), 1);
    EXPECT_EQ(Row(QStringLiteral("zaak.pdf")), nullptr);
    // The stores that are switched off leave a line too, so the log tells for every store whether
    // it was asked.
    const QString text = log.Text();
    for (const char* line : {"Getting filelist from Corsa", "in yol zijn de volgende al gevonden:",
                             "uit corsa moet dus worden opgehaald:", "Geen Verseon", "Geen eDocs of ZsDms"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // The id known from the snapshot only is among those logged, which shows that the history was
    // searched as well.
    EXPECT_TRUE(text.contains(QStringLiteral(" - ") + historie));

    // A second refresh registers nothing twice.
    FFrame->RefreshList();
    EXPECT_EQ(corsa.Count(QStringLiteral("GetFileVersion")), 1);
    EXPECT_EQ(Committed(scan), 1);

    // By case: the running case's dossier.
    SetSetting(QStringLiteral("corsa_koppeling_op_zaak"), QStringLiteral("ja"));
    Db().CommitRetaining();
    FFrame->RefreshList();
    ASSERT_NE(Row(QStringLiteral("zaak.pdf")), nullptr) << Shown().toStdString();
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("zaak.pdf")), QByteArray("%PDF zaak"));
    EXPECT_EQ(Committed(inZaak), 1);
    EXPECT_EQ(corsa.Count(QStringLiteral("GetFileVersion")), 2);
    // The picture is there to be looked at; nothing checks it or whether it was saved.
    FFrame->grab().save(QDir::tempPath() + QStringLiteral("/documentsync-corsa.png"));
}

TEST_P(DocumentSyncTest, VerseonKeepsEachRemainingDocumentUnderItsOwnName)
{
    VerseonStandIn verseon(FServer);
    Store("verseon_koppeling", {{"verseon_serveradres", FServer.Url(QStringLiteral("/verseon"))}});
    Exec(QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = 'VZ-9' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    // The known document comes first on purpose. Once VD-1 and VD-4 are left out, VD-2 and VD-3
    // move to places 0 and 1. Names taken by place from the full list would then be bekend.pdf and
    // brief.pdf, where brief.pdf and bijlage.docx are right.
    verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("bekend.pdf"), "1");
    verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-2"), QStringLiteral("brief.pdf"), "brief");
    verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-3"), QStringLiteral("bijlage.docx"),
                        "bijlage");
    verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-4"), QStringLiteral("oud.pdf"), "oud");
    Known(511, QStringLiteral("VD-1"));
    KnownInHistory(QStringLiteral("VD-4"));

    Open();
    EXPECT_EQ(Shown(), QString());
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("brief.pdf")), QByteArray("brief"));
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("bijlage.docx")), QByteArray("bijlage"));
    // The document known from the snapshot is not fetched, so no file appears for it either.
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("oud.pdf")));
    for (const char* id : {"VD-2", "VD-3"}) {
        EXPECT_EQ(Committed(QLatin1String(id)), 1) << id;
        EXPECT_EQ(
            Text(QStringLiteral("SELECT NAAM FROM DOCUMENT WHERE EXTERNID = '%1'").arg(QLatin1String(id))),
            QLatin1String(id) == QLatin1String("VD-2") ? QStringLiteral("brief.pdf")
                                                       : QStringLiteral("bijlage.docx"));
    }
    // Committed counts rows in DOCUMENT only; the row of VD-4 is in GES_DOCUMENT and must stay the
    // only one.
    EXPECT_EQ(Committed(QStringLiteral("VD-4")), 0);
    EXPECT_EQ(Row(QStringLiteral("brief.pdf"))->text(4), QStringLiteral("In Verseon"));
}

TEST_P(DocumentSyncTest, EDocsRegistersTheRefreshedRecordAndAListErrorShowsOnce)
{
    EDocsStandIn edocs(FServer);
    Store("edocs_koppeling", {{"edocs_server_adres", FServer.Url(QStringLiteral("/edocs"))},
                              {"edocs_gebruiker", QStringLiteral("yol")},
                              {"edocs_wachtwoord", QStringLiteral("Geheim&42")}});
    // This store finds the documents through EXTERNEZAAKSLEUTEL, not through the key column of the
    // test above.
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'DHW.2024.1' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    const QString bekend = edocs.AddDocument(QStringLiteral("DHW.2024.1"), QStringLiteral("bekend.pdf"), "1");
    // The apostrophe tests the file name: O'Brien besluit.pdf has to be registered as O_Brien
    // besluit.pdf.
    const QString nieuw =
        edocs.AddDocument(QStringLiteral("DHW.2024.1"), QStringLiteral("O'Brien besluit.pdf"), "%PDF b");
    Known(521, bekend);

    LogCapture log;
    Open();
    EXPECT_EQ(Shown(), QString());
    // The list gives no file name; the record read again before it is registered does (made
    // safe for the folder).
    ASSERT_NE(Row(QStringLiteral("O_Brien besluit.pdf")), nullptr) << Names().join(u',').toStdString();
    EXPECT_EQ(Row(QStringLiteral("O_Brien besluit.pdf"))->text(4), QStringLiteral("In eDocs"));
    EXPECT_EQ(Committed(nieuw), 1);
    // The checksum is filled at registration, although no content has been written to disk.
    // Opening the document later replaces it with that of the fetched file, as a test further down
    // shows.
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE EXTERNID = '%1'").arg(nieuw)),
              QStringLiteral("99"));
    EXPECT_EQ(Committed(bekend), 1);
    // One record is read again for two documents on the list, so the known one costs no extra
    // call.
    EXPECT_EQ(edocs.Aantal(QStringLiteral("documentOpvragen")), 1);
    EXPECT_TRUE(QDir(FFolder).entryList(QDir::Files).isEmpty()); // the content stays in eDocs
    EXPECT_TRUE(log.Text().contains(QStringLiteral("uit eDocs moet dus worden opgehaald:")));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("id: %1; naam: ").arg(nieuw)));

    // A list that fails: one error box, and the database's documents are listed all the same.
    edocs.WeigerLijst(true);
    Ui().ClearMessages();
    FFrame->RefreshList();
    ASSERT_EQ(Ui().Messages().size(), 1) << Shown().toStdString();
    EXPECT_TRUE(Shown().startsWith(
        QStringLiteral("Ophalen lijst documenten uit eDocs is mislukt. Oorspronkelijke melding: ")));
    // Both the document taken in earlier and the one that was already known come from the
    // database. For the other two stores tested with an error, the list stays empty instead.
    EXPECT_NE(Row(QStringLiteral("O_Brien besluit.pdf")), nullptr);
    EXPECT_NE(Row(QStringLiteral("bekend521.pdf")), nullptr);
}

TEST_P(DocumentSyncTest, ZsDmsTakesInTheDocumentsOfEveryRunningCase)
{
    ZsDmsStandIn dms(FServer);
    Store("zsdms_externe_service_aan",
          {{"zsdms_externe_leverancier", QStringLiteral("Korvelin")},
           {"zsdms_externe_adres_beantwoordvraag", FServer.Url(QStringLiteral("/vraag"))}});
    // With this state added, the second case counts as running again. Without it only one case
    // would be asked for its documents.
    AddState(60, fixture::ProcesAfgerond, fixture::EdgeBesluiten); // its case runs again
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-2' WHERE ZAAKID = %1")
             .arg(fixture::ZaakAfgerond));
    Db().CommitRetaining();
    dms.AddDocument(QStringLiteral("ZK-1"), QStringLiteral("D1"), QStringLiteral("een.pdf"), "1");
    dms.AddDocument(QStringLiteral("ZK-1"), QStringLiteral("D2"), QStringLiteral("bekend.pdf"), "2");
    dms.AddDocument(QStringLiteral("ZK-2"), QStringLiteral("D3"), QStringLiteral("drie.pdf"), "3");
    Known(531, QStringLiteral("D2"));

    Open();
    EXPECT_EQ(Shown(), QString());
    // One list call for each of the two running cases, though the frame was opened once.
    EXPECT_EQ(dms.Aantal(QStringLiteral("geefLijstZaakdocumenten_Lv01")), 2);
    EXPECT_EQ(Committed(QStringLiteral("D1")), 1);
    EXPECT_EQ(Committed(QStringLiteral("D3")), 1);
    EXPECT_EQ(Committed(QStringLiteral("D2")), 1);
    // The document is put under the case whose key listed it, here the reopened case and not the
    // other running one.
    EXPECT_EQ(Int(QStringLiteral("SELECT ZAAKNR FROM DOCUMENT WHERE EXTERNID = 'D3'")),
              fixture::ZaakAfgerond);
    EXPECT_NE(Row(QStringLiteral("een.pdf")), nullptr);
    EXPECT_NE(Row(QStringLiteral("drie.pdf")), nullptr);
    // A second refresh lists both cases again and must find D1 by its id.
    FFrame->RefreshList();
    EXPECT_EQ(Committed(QStringLiteral("D1")), 1);
}

// Names a store may answer; every one must land inside the subject folder.
const char* const HostileNames[] = {"..",          "../../buiten.pdf", "/etc/passwd",
                                    "sub/map.pdf", "C:\\win\\x.pdf",   "."};

TEST_P(DocumentSyncTest, CorsaNamesIdsAndRepeatsFromOutside)
{
    CorsaStandIn corsa(FServer);
    Store("corsa_koppeling", {{"corsa_url", FServer.Url(QStringLiteral("/corsa"))},
                              {"corsa_password", QStringLiteral("Geheim&42")}});
    const QString map = corsa.FolderId(QStringLiteral("YOLSUBJECT1"));
    QStringList ids;
    // The content repeats the name, so every document differs from the others. Six names give six
    // ids.
    for (const char* name : HostileNames)
        ids << corsa.AddDocument(map, QLatin1String(name), QByteArray("inhoud ") + name);
    corsa.Relate(map, QString());   // an empty id
    corsa.Relate(map, ids.first()); // the same id twice

    Open();
    EXPECT_EQ(Shown(), QString());
    // The folder now has eight entries: six documents, an empty id and a repeat. Six fetches mean
    // that the empty id was skipped and the repeat was not fetched again.
    EXPECT_EQ(corsa.Count(QStringLiteral("GetFileVersion")), ids.size());
    for (const QString& id : ids) {
        EXPECT_EQ(Committed(id), 1) << id.toStdString();
        const QString pad = Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE EXTERNID = '%1'").arg(id));
        // For this store PAD holds the full path. Comparing its folder with FFolder shows that
        // neither "../../" nor an absolute name has moved the file.
        EXPECT_EQ(QFileInfo(pad).absolutePath() + u'/', FFolder) << pad.toStdString();
        EXPECT_TRUE(QFileInfo(pad).isFile()) << pad.toStdString();
    }
    // Counts over all ids, so a row made for the empty id or a second row for the repeated one
    // would show up here.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID IS NOT NULL")), ids.size());
    for (const QString& f : Files())
        EXPECT_TRUE(f.startsWith(QLatin1String("doel/1/"))) << f.toStdString();
    // As many files as ids: even "." and ".." led to a file of their own, and no two names ended
    // in the same file.
    EXPECT_EQ(Files().size(), ids.size());
}

TEST_P(DocumentSyncTest, VerseonNamesFromOutsideStayInTheFolder)
{
    VerseonStandIn verseon(FServer);
    Store("verseon_koppeling", {{"verseon_serveradres", FServer.Url(QStringLiteral("/verseon"))}});
    Exec(QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = 'VZ-9' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    int n = 0;
    // The counter is raised before use, so the ids run from VD-1 to VD-6 and n is 6 afterwards.
    // The loops and counts below rely on that.
    for (const char* name : HostileNames)
        verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-%1").arg(++n), QLatin1String(name),
                            "x");
    // Two entries that must add no row: one without an id, and one that repeats VD-1 under another
    // name.
    verseon.AddDocument(QStringLiteral("VZ-9"), QString(), QStringLiteral("leeg.pdf"), "x");
    verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("weer.pdf"), "x");

    Open();
    EXPECT_EQ(Shown(), QString());
    for (int i = 1; i <= n; ++i) {
        const QString pad = Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE EXTERNID = 'VD-%1'").arg(i));
        EXPECT_EQ(QFileInfo(pad).absolutePath() + u'/', FFolder) << pad.toStdString();
        EXPECT_EQ(Committed(QStringLiteral("VD-%1").arg(i)), 1);
    }
    // Still n rows, so neither the empty id nor weer.pdf was registered.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID IS NOT NULL")), n);
    for (const QString& f : Files())
        EXPECT_TRUE(f.startsWith(QLatin1String("doel/1/"))) << f.toStdString();
}

TEST_P(DocumentSyncTest, ADroppedConnectionKeepsWhatCameBefore)
{
    CorsaStandIn corsa(FServer);
    Store("corsa_koppeling", {{"corsa_url", FServer.Url(QStringLiteral("/corsa"))},
                              {"corsa_password", QStringLiteral("Geheim&42")}});
    const QString map = corsa.FolderId(QStringLiteral("YOLSUBJECT1"));
    QStringList ids;
    // Each file is filled with its own digit, doc2.pdf with 4000 times "2". A file that was cut
    // short or mixed up with another would therefore be noticed.
    for (int i = 1; i <= 5; ++i)
        ids << corsa.AddDocument(map, QStringLiteral("doc%1.pdf").arg(i), QByteArray(4000, char('0' + i)));
    // The third of the five is dropped, which leaves two documents before it and two after it.
    corsa.DropFetchOf(ids[2]);

    Open();
    EXPECT_EQ(Ui().Messages().size(), 1) << Shown().toStdString();
    // The error comes before the rows are read from the database, so even the two documents
    // already taken in are not listed yet.
    EXPECT_EQ(List()->topLevelItemCount(), 0); // the refresh ended
    EXPECT_EQ(Committed(ids[0]), 1);
    EXPECT_EQ(Committed(ids[1]), 1);
    // The third failed, and the fourth and fifth were not reached, as the refresh stops at the
    // first dropped connection.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Committed(ids[i]), 0) << i;
    // Nothing half-written: the first two files whole, no third file nor a temporary one.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("doel/1/doc1.pdf"), QStringLiteral("doel/1/doc2.pdf")}));
    EXPECT_EQ(ReadFileBytes(FFolder + QStringLiteral("doc2.pdf")), QByteArray(4000, '2'));

    // Once the store answers again the rest comes in, nothing twice.
    corsa.DropFetchOf(QString());
    Ui().ClearMessages();
    FFrame->RefreshList();
    EXPECT_EQ(Shown(), QString());
    EXPECT_EQ(Names().size(), 5);
    // The count is exactly 1 for the first two as well: they were known by id and not registered
    // again.
    for (const QString& id : ids)
        EXPECT_EQ(Committed(id), 1);
}

TEST_P(DocumentSyncTest, CorsaAndVerseonErrorsEndTheRefreshWithTheirText)
{
    // A row that needs no store. It is absent from the list as long as a refresh fails and has to
    // be back after the last one.
    Known(541, QStringLiteral("X-1"));
    {
        CorsaStandIn corsa(FServer);
        Store("corsa_koppeling", {{"corsa_url", FServer.Url(QStringLiteral("/corsa"))},
                                  {"corsa_password", QStringLiteral("Geheim&42")}});
        // The envelope itself is well formed, but the escaped text inside diffgram breaks off in
        // the middle of a tag. The error must therefore come from reading the inner document list,
        // not from the SOAP answer.
        corsa.SetRawAnswer(
            QStringLiteral("QueryExecute"),
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<QueryExecuteResponse><QueryExecuteResult><diffgram>&lt;NewDataSet&gt;&lt;Table"
            "</diffgram></QueryExecuteResult></QueryExecuteResponse></soap:Body></soap:Envelope>");
        Open();
        EXPECT_EQ(Shown(), QStringLiteral("De lijst van documenten uit Corsa is geen geldige XML."));
        EXPECT_EQ(List()->topLevelItemCount(), 0);
        FFrame.reset();
    }
    // Switched off so that the next refresh gets as far as the other store. The commit follows
    // inside Store.
    SetSetting(QStringLiteral("corsa_koppeling"), QStringLiteral("nee"));
    VerseonStandIn verseon(FServer);
    Store("verseon_koppeling", {{"verseon_serveradres", FServer.Url(QStringLiteral("/verseon"))}});
    Exec(QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = 'VZ-9' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    const QByteArray fout =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
        "<faultstring>Zaak onbekend</faultstring></s:Fault></s:Body></s:Envelope>";
    FServer.Script({{500, fout}, {500, fout}}); // a fault is tried once more, then shown
    // The error of the first part is still held and would make the count below 2.
    Ui().ClearMessages();
    Open();
    ASSERT_EQ(Ui().Messages().size(), 1) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains(QStringLiteral("Zaak onbekend"))) << Shown().toStdString();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    // Once Verseon answers the list is whole again.
    Ui().ClearMessages();
    FFrame->RefreshList();
    EXPECT_EQ(Shown(), QString());
    EXPECT_NE(Row(QStringLiteral("bekend541.pdf")), nullptr);
}

TEST_P(DocumentSyncTest, EDocsOpensByFetchingAndAdministratorsUpload)
{
    EDocsStandIn edocs(FServer);
    Store("edocs_koppeling", {{"edocs_server_adres", FServer.Url(QStringLiteral("/edocs"))},
                              {"edocs_gebruiker", QStringLiteral("yol")},
                              {"edocs_wachtwoord", QStringLiteral("Geheim&42")}});
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'DHW.2024.1' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    const QString scan =
        edocs.AddDocument(QStringLiteral("DHW.2024.1"), QStringLiteral("scan.pdf"), "%PDF scan");
    // The list gets one document of each sort: scan.pdf exists only in the store, brief.rtf only
    // on disk.
    Local(551, QStringLiteral("brief.rtf"), "{\\rtf1 brief}");

    Open();
    // Users who are not administrators neither upload to eDocs nor release.
    EXPECT_FALSE(Button("cmdDocVergrendelen")->isVisible());
    EXPECT_FALSE(Button("cmdDocVrijgeven")->isVisible());
    // Opening the row fetches the content into the subject folder first and then hands that path
    // to the opener. The assertion stops the test if nothing was opened, since FOpened[0] is read
    // next.
    ClickRow(QStringLiteral("scan.pdf"), true);
    ASSERT_EQ(FOpened, QStringList{FFolder + QStringLiteral("scan.pdf")}) << Shown().toStdString();
    EXPECT_EQ(ReadFileBytes(FOpened[0]), QByteArray("%PDF scan"));
    // The stored checksum now belongs to the file just fetched.
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE EXTERNID = '%1'").arg(scan)),
              FData->GetMD5(FOpened[0]));

    // The right is granted and committed before the user is switched and the list opened again, so
    // the new frame sets its buttons for a user who already has it.
    Exec(QStringLiteral(
             "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (%1, 'bt2', 1)")
             .arg(fixture::Beheerder));
    Db().CommitRetaining();
    FData->SetGebruikernummer(fixture::Beheerder);
    Open();
    EXPECT_EQ(Button("cmdDocVergrendelen")->text(), QStringLiteral("Upload eDocs"));
    // The upload works on the selected row, so the row is clicked before the button is checked.
    ClickRow(QStringLiteral("brief.rtf"));
    FFrame->grab().save(QDir::tempPath() + QStringLiteral("/documentsync-edocs.png"));
    ASSERT_TRUE(Button("cmdDocVergrendelen")->isVisible() && Button("cmdDocVergrendelen")->isEnabled());
    QTest::mouseClick(Button("cmdDocVergrendelen"), Qt::LeftButton);
    const QString id = Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 551"));
    ASSERT_FALSE(id.isEmpty()) << Shown().toStdString();
    // The store received the bytes of the local file, under the key of the case the document
    // belongs to.
    EXPECT_EQ(edocs.Documenten().value(id).Inhoud, QByteArray("{\\rtf1 brief}"));
    EXPECT_EQ(edocs.Documenten().value(id).Zaak, QStringLiteral("DHW.2024.1"));
    // After the upload the store holds the content, and the local copy is gone.
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("brief.rtf")));
    // What the list uploaded itself is known at the next refresh: not taken in again.
    EXPECT_EQ(Committed(id), 1);
}

TEST_P(DocumentSyncTest, ZsDmsUploadsWithThePickedTypeOnce)
{
    ZsDmsStandIn dms(FServer);
    Store("zsdms_externe_service_aan",
          {{"zsdms_externe_leverancier", QStringLiteral("Korvelin")},
           {"zsdms_externe_adres_beantwoordvraag", FServer.Url(QStringLiteral("/vraag"))},
           {"zsdms_externe_adres_ontvangasynchroon", FServer.Url(QStringLiteral("/asynchroon"))},
           {"zsdms_externe_adres_vrijeberichten", FServer.Url(QStringLiteral("/vrij"))}});
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    Local(561, QStringLiteral("besluit.pdf"), "%PDF besluit");
    QStringList offered;
    bool cancel = true;
    // Stands in for the dialog in which the user picks a type. A type is filled in even when
    // cancelling, so only the return value may decide whether the upload goes on. The lambda
    // refers to local variables, and TearDown removes it.
    SetZsDmsDocumenttypeKeuze([&](const QStringList& Types, QString& Type) {
        offered = Types;
        Type = QStringLiteral("Besluit (uitgaand)");
        return !cancel;
    });

    Open();
    EXPECT_EQ(Button("cmdDocVergrendelen")->text(), QStringLiteral("Upload DMS"));
    ClickRow(QStringLiteral("besluit.pdf"));
    // Cancelled: nothing sent, nothing shown, nothing changed.
    QTest::mouseClick(Button("cmdDocVergrendelen"), Qt::LeftButton);
    // The choice was really offered, so the missing upload below is due to the cancelling and not
    // to a button that did nothing.
    EXPECT_EQ(offered.size(), 7);
    EXPECT_EQ(Shown(), QString());
    EXPECT_EQ(dms.Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 0);
    EXPECT_TRUE(QFileInfo::exists(FFolder + QStringLiteral("besluit.pdf")));

    cancel = false;
    // The row is selected again before the second try, now with cancel switched off.
    ClickRow(QStringLiteral("besluit.pdf"));
    QTest::mouseClick(Button("cmdDocVergrendelen"), Qt::LeftButton);
    EXPECT_EQ(Shown(), QString());
    const QString id = Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 561"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(dms.Documenten().value(id).Zaak, QStringLiteral("ZK-1"));
    EXPECT_EQ(dms.Documenten().value(id).Inhoud, QByteArray("%PDF besluit"));
    // The type that was picked travels with the document as its description.
    EXPECT_TRUE(
        dms.LaatsteToevoeging().contains("<ZKN:dct.omschrijving>Besluit (uitgaand)</ZKN:dct.omschrijving>"));
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("besluit.pdf")));
    // The refresh after the upload lists the case's documents: the uploaded one is known.
    EXPECT_EQ(Committed(id), 1);

    // A document the DMS already holds is refused (a local copy of it, say).
    WriteFileBytes(FFolder + QStringLiteral("besluit.pdf"), "%PDF besluit");
    // With the file back and the checksum empty, the upload button is enabled again, but EXTERNID
    // keeps its value. That takes the click as far as the refusal tested here.
    Exec(QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = NULL WHERE DOCUMENTID = 561"));
    Db().CommitRetaining();
    FFrame->RefreshList();
    Ui().ClearMessages();
    ClickRow(QStringLiteral("besluit.pdf"));
    ASSERT_TRUE(Button("cmdDocVergrendelen")->isEnabled())
        << Row(QStringLiteral("besluit.pdf"))->text(4).toStdString();
    QTest::mouseClick(Button("cmdDocVergrendelen"), Qt::LeftButton);
    EXPECT_EQ(Shown(), QStringLiteral("Document zit al in extern DMS."));
    // Still the one from the first upload: the refusal comes before anything is sent.
    EXPECT_EQ(dms.Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 1);
}

TEST_P(DocumentSyncTest, EveryActiveStoreSynchronisesAndTheFirstServesTheList)
{
    CorsaStandIn corsa(FServer);
    TestHttpServer verseonServer;
    VerseonStandIn verseon(verseonServer);
    Store("corsa_koppeling", {{"corsa_url", FServer.Url(QStringLiteral("/corsa"))},
                              {"corsa_password", QStringLiteral("Geheim&42")}});
    Store("verseon_koppeling", {{"verseon_serveradres", verseonServer.Url(QStringLiteral("/verseon"))}});
    Exec(QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = 'VZ-9' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    corsa.AddDocument(corsa.FolderId(QStringLiteral("YOLSUBJECT1")), QStringLiteral("uit-corsa.pdf"), "c");
    verseon.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("uit-verseon.pdf"),
                        "v");

    LogCapture log;
    Open();
    EXPECT_EQ(Shown(), QString());
    // One document from each store in a single listing. Names are sorted, so this says nothing
    // about which store was asked first; the log below does.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("uit-corsa.pdf"), QStringLiteral("uit-verseon.pdf")}));
    // Both stores are read, but the upload button belongs to one of them, the first that is
    // active.
    EXPECT_EQ(Button("cmdDocVergrendelen")->text(), QStringLiteral("Upload Corsa"));
    const QString text = log.Text();
    EXPECT_LT(text.indexOf(QLatin1String("Getting filelist from Corsa")),
              text.indexOf(QLatin1String("Getting filelist from Verseon")));
    EXPECT_FALSE(text.contains(QLatin1String("Geen Corsa")));
    EXPECT_FALSE(text.contains(QLatin1String("Geen Verseon")));
    EXPECT_TRUE(text.contains(QLatin1String("Geen eDocs of ZsDms")));
}

TEST_P(DocumentSyncTest, EDocsNamesFromOutside)
{
    EDocsStandIn edocs(FServer);
    Store("edocs_koppeling", {{"edocs_server_adres", FServer.Url(QStringLiteral("/edocs"))},
                              {"edocs_gebruiker", QStringLiteral("yol")},
                              {"edocs_wachtwoord", QStringLiteral("Geheim&42")}});
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'DHW.2024.1' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    // Three names: an absolute path, a bare ".." and a plain one. The last shows that the names
    // before it do not stop the run.
    const QString absoluut =
        edocs.AddDocument(QStringLiteral("DHW.2024.1"), QStringLiteral("/etc/cron.d/evil.pdf"), "a");
    const QString omhoog = edocs.AddDocument(QStringLiteral("DHW.2024.1"), QStringLiteral(".."), "b");
    const QString daarna = edocs.AddDocument(QStringLiteral("DHW.2024.1"), QStringLiteral("c.pdf"), "c");

    Open();
    // Each name keeps only a safe base inside the subject folder; the content stays in eDocs.
    EXPECT_EQ(Shown(), QString());
    for (const QString& id : {absoluut, omhoog, daarna}) {
        EXPECT_EQ(Committed(id), 1);
        const QString pad = Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE EXTERNID = '%1'").arg(id));
        // Here PAD is a bare name and not a full path, so any slash or backslash in it would
        // already be wrong. The name ".." must also have been replaced by something usable.
        EXPECT_FALSE(pad.isEmpty() || pad == QLatin1String(".") || pad == QLatin1String("..") ||
                     pad.contains(u'/') || pad.contains(u'\\'))
            << pad.toStdString();
    }
    // Of the path only the last part is kept: /etc/cron.d/evil.pdf becomes evil.pdf.
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE EXTERNID = '%1'").arg(absoluut)),
              QStringLiteral("evil.pdf"));
    EXPECT_TRUE(Files().isEmpty());
}

TEST_P(DocumentSyncTest, ZsDmsDecosLinksOpenWithoutAFile)
{
    ZsDmsStandIn dms(FServer);
    // With the link-only setting on, a document is opened by its address and its content is not
    // fetched.
    Store("zsdms_externe_service_aan",
          {{"zsdms_externe_leverancier", QStringLiteral("Decos")},
           {"zsdms_externe_adres_beantwoordvraag", FServer.Url(QStringLiteral("/vraag"))},
           {"zsdms_externe_document_alleen_link", QStringLiteral("ja")}});
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    dms.AddDocument(QStringLiteral("ZK-1"), QStringLiteral("D1"), QStringLiteral("een.pdf"), "1");
    QList<QUrl> urls;
    // This opener takes addresses, while the one from SetUp takes files. Having both in place
    // shows which way a document was opened. It refers to a local variable, so TearDown has to
    // clear it.
    SetDocumentOpener([&](const QUrl& Url) {
        urls << Url;
        return true;
    });

    Open();
    EXPECT_TRUE(Button("cmdOpenZaak")->isVisible()); // Decos shows its cases
    ClickRow(QStringLiteral("een.pdf"), true);
    EXPECT_EQ(Shown(), QString());
    // The address given ends in the id of the document on the clicked row, and it is opened
    // exactly once.
    EXPECT_EQ(urls, QList<QUrl>{QUrl(QStringLiteral("http://dms/D1"))});
    // The file opener was not used and nothing was written to disk.
    EXPECT_TRUE(FOpened.isEmpty());
    EXPECT_TRUE(Files().isEmpty());
}

DOMAIN_SUITE(DocumentSyncTest);

} // namespace
