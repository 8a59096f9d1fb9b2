// The documents list offscreen with Corsa as its store, against the local Corsa stand-in: a
// document uploaded, listed from Corsa, fetched and opened; a refused upload keeps file and row.
#include "common/UserInteraction.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "desk/documents/uDocumentStore.h"
#include "domain/dmData.h"
#include "tests/desk/couplings/CorsaStandIn.h"
#include "tests/domain/DomainTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

class CorsaDocumentenLijstTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        // Without a data module there is nothing to set up; FData and FFrame then stay null, which
        // TearDown allows for.
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        SetSetting(QStringLiteral("doelbestanden"), FDir.path());
        SetSetting(QStringLiteral("corsa_koppeling"), QStringLiteral("ja"));
        SetSetting(QStringLiteral("corsa_url"), FServer.Url(QStringLiteral("/corsa")));
        SetSetting(QStringLiteral("corsa_password"), QStringLiteral("Geheim&42"));
        // AddDoc puts its files here, and a document fetched from Corsa is expected back under the
        // same path.
        FFolder = FDir.path() + QStringLiteral("/1/");
        QDir().mkpath(FFolder);
        Db().CommitRetaining();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        // Records the path in place of starting a program, and answers true as if the document had
        // opened.
        TmodDataParent::SetDocumentOpener([this](void*, const QString& File) {
            FOpened << File;
            return true;
        });
        InstallCorsaCoupling();
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must be gone before the fixture is. The frame
        // holds a reference to the data module and goes before it; the module uses the fixture's
        // database and goes before the base class cleans up.
        TmodDataParent::SetDocumentOpener(nullptr);
        SetDocumentStoreFactory(nullptr);
        ResetCouplingServices();
        FFrame.reset();
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        DomainTest::TearDown();
    }
    void AddDoc(int Id, const QString& Name, const QByteArray& Content)
    {
        QFile f(FFolder + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Content);
        f.close();
        // The name serves for NAAM as well as PAD. EXTERNID and MD5CHECKSUM are not filled in,
        // which is the state of a document that is only local.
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
    void Open()
    {
        FFrame = std::make_unique<TsfmDocumentenLijst>(*FData);
        FFrame->resize(1100, 380);
        // No delay, so that the list is filled by the time the tests read it without waiting.
        FFrame->SetListDelay(0);
        FFrame->Initialize();
        FFrame->UpdateValues(fixture::SubjectBedrijf, 1, 2, -1, true, false);
        FFrame->UpdateUI();
        FFrame->show();
    }
    QTreeWidget* List() const { return FFrame->findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten")); }
    // Searches by the name in column 1 and answers null when it is not listed. Rows are looked up
    // anew on each call, so no test holds on to an item across a refresh.
    QTreeWidgetItem* Row(const QString& Name) const
    {
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (List()->topLevelItem(i)->text(1) == Name)
                return List()->topLevelItem(i);
        return nullptr;
    }
    QString StatusOf(const QString& Name) const
    {
        QTreeWidgetItem* item = Row(Name);
        // A missing row gives a readable text, so a comparison fails with a message instead of a
        // crash.
        return item ? item->text(4) : QStringLiteral("<niet getoond>");
    }
    void ClickRow(const QString& Name, bool Double = false)
    {
        QTreeWidgetItem* item = Row(Name);
        ASSERT_NE(item, nullptr) << Name.toStdString();
        const QRect r = List()->visualItemRect(item);
        // The rectangle of an item is in viewport coordinates, so the click must go to the
        // viewport and not to the tree itself.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
        if (Double)
            QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void Click(const char* Name)
    {
        auto* b = FFrame->findChild<QPushButton*>(QLatin1String(Name));
        // A click on a hidden or disabled button would do nothing and show up only later as a
        // puzzling difference.
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    THeadlessUserInteraction& Ui() { return dynamic_cast<THeadlessUserInteraction&>(UserInteraction()); }

    QTemporaryDir FDir;
    QString FFolder;
    TestHttpServer FServer;
    // Must stay below FServer, to which it is bound: members are built in the order of
    // declaration.
    CorsaStandIn FCorsa{FServer};
    std::unique_ptr<TmodData> FData;
    std::unique_ptr<TsfmDocumentenLijst> FFrame;
    QStringList FOpened;
};

TEST_P(CorsaDocumentenLijstTest, UploadListFetchAndOpen)
{
    AddDoc(301, QStringLiteral("brief.rtf"), "{\\rtf1 brief}");
    Open();
    EXPECT_EQ(FFrame->findChild<QPushButton*>(QStringLiteral("cmdDocVergrendelen"))->text(),
              QStringLiteral("Upload Corsa"));
    EXPECT_EQ(StatusOf(QStringLiteral("brief.rtf")), QStringLiteral("Lokaal"));
    ClickRow(QStringLiteral("brief.rtf"));
    Click("cmdDocVergrendelen");
    const QString id = Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 301"));
    ASSERT_FALSE(id.isEmpty()) << Ui().Messages().join(u'\n').toStdString();
    EXPECT_EQ(FCorsa.Objects().value(id).Versions.value(0).Bytes, QByteArray("{\\rtf1 brief}"));
    // The local file is removed after the upload, so the content read back at the end can only
    // have come from Corsa.
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("brief.rtf")));
    EXPECT_EQ(StatusOf(QStringLiteral("brief.rtf")), QStringLiteral("In Corsa"));

    // A document put in the subject's dossier by someone else is listed at the next refresh.
    const QString dossier = Text(QStringLiteral("SELECT EXTERNID FROM SUBJECT WHERE SUBJECTID = 1"));
    // The test adds no row to DOCUMENT for this one; it has to appear through the subject's
    // dossier alone.
    FCorsa.AddDocument(dossier, QStringLiteral("scan.pdf"), "%PDF-1.4 scan");
    FFrame->RefreshList();
    ASSERT_NE(Row(QStringLiteral("scan.pdf")), nullptr);
    EXPECT_EQ(StatusOf(QStringLiteral("scan.pdf")), QStringLiteral("In Corsa"));
    EXPECT_EQ(Row(QStringLiteral("scan.pdf"))->text(2), QStringLiteral("ingevoerd in Corsa"));

    // Opening fetches the uploaded one back from Corsa.
    ClickRow(QStringLiteral("brief.rtf"), true);
    ASSERT_EQ(FOpened.size(), 1) << Ui().Messages().join(u'\n').toStdString();
    EXPECT_EQ(FOpened[0], FFolder + QStringLiteral("brief.rtf"));
    QFile back(FOpened[0]);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("{\\rtf1 brief}"));
    FFrame->grab().save(QDir::tempPath() + QStringLiteral("/corsa-documentenlijst.png"));
}

TEST_P(CorsaDocumentenLijstTest, RefusedUploadKeepsFileAndRow)
{
    AddDoc(311, QStringLiteral("lokaal.rtf"), "b");
    FCorsa.FailRelation = true;
    Open();
    ClickRow(QStringLiteral("lokaal.rtf"));
    // Drops what opening and selecting may have reported, so the message found below comes from
    // the upload.
    Ui().ClearMessages();
    Click("cmdDocVergrendelen");
    EXPECT_TRUE(Ui().Messages().join(u'\n').contains(QStringLiteral("Relatie niet gelegd")));
    EXPECT_TRUE(QFileInfo::exists(FFolder + QStringLiteral("lokaal.rtf")));
    // Neither column may be left filled after the refusal; a remaining EXTERNID would tie the row
    // to a Corsa document while the file is still local.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"),
                    QStringLiteral("DOCUMENTID = 311 AND MD5CHECKSUM IS NULL AND EXTERNID IS NULL")),
              1);
    EXPECT_EQ(StatusOf(QStringLiteral("lokaal.rtf")), QStringLiteral("Lokaal"));
}

DOMAIN_SUITE(CorsaDocumentenLijstTest);

} // namespace
