// The subject list print dialog offscreen over the fixture's company and person: the list
// templates of area 1, one record per subject with the fields the list adds, cancel between
// subjects, and the dialog's own errors.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "desk/documents/screens/uPrintLijst.h"
#include "domain/dmData.h"
#include "tests/domain/DomainTestBase.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <libxml/tree.h>

using namespace testsupport;

namespace {

// Level 0 and format 0 serialise the node without added line breaks or indentation, so tests can
// match runs of adjacent tags literally. The text is copied into the QString before the buffer is
// freed.
QString Dump(xmlNodePtr Node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, Node->doc, Node, 0, 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// The dialog is handed pointers to the list widget and to nodes inside FPrints, both owned here.
// It has to go before them, so FDialog is declared last and TearDown resets it first.
class PrintLijstDialogTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        // Empty files will do, because only the names count for the template list:
        // printen_huur_lijst.rtf shows up as "huur lijst", while brief.rtf lacks the prefix and
        // stays out.
        for (const char* name : {"printen_huur_lijst.rtf", "printen_adressen.docx", "brief.rtf"}) {
            QFile f(FDir.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        SetSetting(QStringLiteral("bronbestanden"), FDir.path());
        Db().CommitRetaining();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        TXMLParseError error;
        // There are no blanks between the tags. A blank would become a text node, and
        // root->children and its next would no longer be the two elements handed to the dialog.
        FPrints =
            ParseXMLSafely("<prints><bedrijf></bedrijf><subpersoon></subpersoon></prints>", error, "UTF-8");
        xmlNodePtr root = xmlDocGetRootElement(FPrints.get());
        // The item texts go up to index 8 (caption in 0, subject number in 5, message in 8), hence
        // nine columns.
        FList.setColumnCount(9);
        AddItem(QStringLiteral("Caf\u00e9 De Hoek"), fixture::SubjectBedrijf, QStringLiteral("let op"));
        AddItem(QStringLiteral("Petra Jansen"), fixture::SubjectPersoon, QString());
        FDialog = std::make_unique<TfrmPrintLijst>(*FData);
        FDialog->SetListView(&FList);
        FDialog->SetBedrijfNode(root->children);
        FDialog->SetSubPersoonNode(root->children->next);
    }
    void TearDown() override
    {
        FDialog.reset();
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        DomainTest::TearDown();
    }
    void AddItem(const QString& Caption, int Subject, const QString& Melding)
    {
        auto* item = new QTreeWidgetItem(&FList);
        item->setText(0, Caption);
        item->setText(5, QString::number(Subject));
        item->setText(8, Melding);
    }
    QListWidget* Templates() const
    {
        return FDialog->findChild<QListWidget*>(QStringLiteral("lbxDocumentNaam"));
    }
    QPushButton* Button(const char* Name) const
    {
        return FDialog->findChild<QPushButton*>(QLatin1String(Name));
    }
    xmlNodePtr Bedrijf() const { return xmlDocGetRootElement(FPrints.get())->children; }
    xmlNodePtr SubPersoon() const { return Bedrijf()->next; }
    int Records(xmlNodePtr Node) const
    {
        int n = 0;
        // The comparison adds 0 or 1, so text nodes between the records do not count.
        for (xmlNodePtr c = Node->children; c; c = c->next)
            n += c->type == XML_ELEMENT_NODE;
        return n;
    }

    QTemporaryDir FDir;
    std::unique_ptr<TmodData> FData;
    TXmlDocPtr FPrints;
    QTreeWidget FList;
    std::unique_ptr<TfrmPrintLijst> FDialog;
};
DOMAIN_SUITE(PrintLijstDialogTest);

TEST_P(PrintLijstDialogTest, WritesOneRecordPerSubject)
{
    FDialog->show();
    QStringList names;
    for (int i = 0; i < Templates()->count(); ++i)
        names << Templates()->item(i)->text();
    // The standard document leads and the others follow by name, without prefix and extension and
    // with blanks for underscores.
    EXPECT_EQ(names, (QStringList{"printen (standaard document)", "adressen", "huur lijst"}));
    EXPECT_EQ(Templates()->currentRow(), 0);
    Templates()->setCurrentRow(2);
    if (qEnvironmentVariableIsSet("JOVIK_GRAB"))
        FDialog->grab().save(qEnvironmentVariable("JOVIK_GRAB") + QStringLiteral("-printlijst.png"));
    QTest::mouseClick(Button("cmdStart"), Qt::LeftButton);
    EXPECT_EQ(FDialog->result(), QDialog::Accepted);
    EXPECT_EQ(FDialog->DocumentNaam(), QStringLiteral("printen_huur_lijst"));
    ASSERT_EQ(Records(Bedrijf()), 1);
    const QString bedrijf = Dump(Bedrijf());
    EXPECT_TRUE(bedrijf.contains(QStringLiteral("<bedrijfid>%1</bedrijfid>").arg(fixture::Bedrijf)))
        << bedrijf.toStdString();
    // The expected total comes from the same database instead of a fixed number. It must not be
    // empty, or the check below would accept an empty element.
    const QString opp = Text(
        QStringLiteral("SELECT SUM(OPPERVLAKTE) FROM LOKALITEIT WHERE BEDRIJFNR = %1").arg(fixture::Bedrijf));
    ASSERT_FALSE(opp.isEmpty());
    EXPECT_TRUE(
        bedrijf.contains(QStringLiteral("<totoppervlakte>") + opp + QStringLiteral("</totoppervlakte>")));
    EXPECT_TRUE(bedrijf.contains(QStringLiteral("<registratienummer>DH-2024-001</registratienummer>")));
    // Two closing tags end the text: the record is itself a bedrijf element inside the bedrijf
    // node that collects the records. The message from column 8 is its last field.
    EXPECT_TRUE(bedrijf.endsWith(QStringLiteral("<melding>let op</melding></bedrijf></bedrijf>")))
        << bedrijf.toStdString();
    ASSERT_EQ(Records(SubPersoon()), 1);
    EXPECT_TRUE(Dump(SubPersoon()).contains(QStringLiteral("Jansen")));
    // The label keeps the last subject handled, and its "Bedrijf : " prefix is used for a person
    // too.
    EXPECT_EQ(FDialog->findChild<QLabel*>(QStringLiteral("lblMelding"))->text(),
              QStringLiteral("Bedrijf : Petra Jansen"));
}

TEST_P(PrintLijstDialogTest, CancelStopsAfterTheCurrentSubject)
{
    FDialog->show();
    // Heard while the first subject's messages are handled.
    QTimer::singleShot(0, Button("cmdAnnuleren"), &QPushButton::click);
    // The timer has to be queued before this click, because the click returns only when the run is
    // over.
    QTest::mouseClick(Button("cmdStart"), Qt::LeftButton);
    EXPECT_EQ(FDialog->result(), QDialog::Rejected);
    EXPECT_EQ(FDialog->DocumentNaam(), QStringLiteral("printen"));
    // The subject in progress is finished and keeps its record; the second one is not started.
    EXPECT_EQ(Records(Bedrijf()), 1);
    EXPECT_EQ(Records(SubPersoon()), 0);
}

TEST_P(PrintLijstDialogTest, AnEmptyFolderSettingAndMissingNodes)
{
    SetSetting(QStringLiteral("bronbestanden"), QString());
    FDialog->show();
    // The dialog was built in SetUp with the old setting, so the templates are read no earlier
    // than the show. Without a folder even the standard entry is absent.
    EXPECT_EQ(Templates()->count(), 0);
    auto user = std::make_shared<THeadlessUserInteraction>();
    user->SetLogSink([](const QString&) {});
    SetUserInteraction(user);
    FDialog->SetBedrijfNode(nullptr);
    QTest::mouseClick(Button("cmdStart"), Qt::LeftButton);
    EXPECT_EQ(FDialog->DocumentNaam(), QStringLiteral("printen"));
    // The company node is still null here, yet only the list view is reported: that check comes
    // first and ends the attempt.
    FDialog->SetListView(nullptr);
    QTest::mouseClick(Button("cmdStart"), Qt::LeftButton);
    SetUserInteraction(nullptr);
    EXPECT_EQ(user->Messages(),
              (QStringList{"uPrintLijst: Bedrijfnode not assigned!", "uPrintLijst: Listview not assigned!"}));
    EXPECT_TRUE(FDialog->isVisible());
    EXPECT_EQ(Records(Bedrijf()), 0);
    // Nothing running: cancel closes at once.
    QTest::mouseClick(Button("cmdAnnuleren"), Qt::LeftButton);
    EXPECT_FALSE(FDialog->isVisible());
    EXPECT_EQ(FDialog->result(), QDialog::Rejected);
}

} // namespace
