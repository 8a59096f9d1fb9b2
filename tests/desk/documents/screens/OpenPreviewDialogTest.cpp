// The open and preview dialog offscreen over a folder of real files: the preview of a PDF, a
// picture and an unknown file, the selected files and their descriptions, the document types
// and the process rule.
#include "common/UserInteraction.h"
#include "common/uKeyValue.h"
#include "desk/documents/screens/uOpenPreviewDialog.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder with four files, a real PDF, a real JPEG and two files
// of plain text, and a dialog already shown on that folder. The tests reach widgets by object name
// and drive them with simulated mouse and key events, so the dialog's own signal handling is
// exercised, and then compare its public getters and current preview page.
class OpenPreviewDialogFolderTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal assertion here makes the framework skip the test body, so no test runs on an
        // incomplete folder.
        ASSERT_TRUE(FDir.isValid());
        {
            // The inner scope matters: the painter is destroyed before the writer, which ends the
            // drawing and completes the PDF before the dialog can read it.
            QPdfWriter pdf(FDir.filePath(QStringLiteral("besluit.pdf")));
            QPainter p(&pdf);
            p.drawText(100, 100, QStringLiteral("Besluit"));
        }
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(FDir.filePath(QStringLiteral("foto.jpg"))));
        // Both files hold text that is no valid image, so the .pcx name alone cannot produce a
        // picture.
        for (const char* name : {"scan.pcx", "notitie.xyz"}) {
            QFile f(FDir.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("geen plaatje");
        }
        FDialog = std::make_unique<TfrmOpenPreviewDialog>();
        FDialog->SetStartDirectory(FDir.path());
        FDialog->show();
    }
    QListWidget* Files() const { return FDialog->findChild<QListWidget*>(QStringLiteral("JvFileListBox1")); }
    QStackedWidget* Pages() const
    {
        return FDialog->findChild<QStackedWidget*>(QStringLiteral("pgcPreview"));
    }
    QString Page() const { return Pages()->currentWidget()->objectName(); }
    // The assertion leaves only this helper, not the calling test, which carries on without a
    // click. The event goes to the viewport because visualItemRect returns viewport coordinates.
    void ClickFile(const QString& Name, Qt::KeyboardModifiers Mods = {})
    {
        const auto items = Files()->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << Name.toStdString();
        QTest::mouseClick(Files()->viewport(), Qt::LeftButton, Mods,
                          Files()->visualItemRect(items[0]).center());
    }

    QTemporaryDir FDir;
    // Declared after FDir and therefore destroyed first, so the dialog is gone before the folder
    // is removed.
    std::unique_ptr<TfrmOpenPreviewDialog> FDialog;
};

TEST_F(OpenPreviewDialogFolderTest, PreviewsByKind)
{
    EXPECT_EQ(Page(), QStringLiteral("tabEmpty"));
    EXPECT_FALSE(FDialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled());
    struct {
        const char* File;
        const char* Page;
    } cases[] = {{"besluit.pdf", "pnlPDF"},
                 {"foto.jpg", "tabPicture"},
                 {"scan.pcx", "tabEmpty"},
                 {"notitie.xyz", "tabEmpty"}};
    for (const auto& c : cases) {
        ClickFile(QLatin1String(c.File));
        EXPECT_EQ(Page(), QLatin1String(c.Page)) << c.File;
        // Until something is typed, the description is the file name itself.
        EXPECT_EQ(FDialog->CurrentBeschrijving(), QLatin1String(c.File));
        EXPECT_TRUE(FDialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled());
        if (QLatin1String(c.File) == QLatin1String("besluit.pdf")) {
            auto* view = FDialog->findChild<QPdfView*>(QStringLiteral("pdfView"));
            ASSERT_NE(view, nullptr);
            // The page count shows that the document was really loaded, not just that the PDF page
            // was brought forward.
            EXPECT_EQ(view->document()->pageCount(), 1);
            FDialog->grab().save(QStringLiteral("/tmp/i34png/openpreview-pdf.png"));
        }
        if (QLatin1String(c.File) == QLatin1String("foto.jpg"))
            FDialog->grab().save(QStringLiteral("/tmp/i34png/openpreview-foto.png"));
    }
}

TEST_F(OpenPreviewDialogFolderTest, SelectedFilesAndDescriptions)
{
    ClickFile(QStringLiteral("foto.jpg"));
    auto* alt = FDialog->findChild<QLineEdit*>(QStringLiteral("txtAltName"));
    // The field already holds the default name; without clearing it, the typed text would be mixed
    // with it.
    alt->clear();
    QTest::keyClicks(alt, QStringLiteral("Foto van de gevel"));
    EXPECT_EQ(FDialog->FileNameCount(), 1);
    EXPECT_EQ(FDialog->FileName(0), FDir.filePath(QStringLiteral("foto.jpg")));
    EXPECT_EQ(FDialog->Beschrijving(0), QStringLiteral("Foto van de gevel"));
    // With one file selected, index 1 is the first past the end and yields an empty string.
    EXPECT_EQ(FDialog->FileName(1), QString());
    ClickFile(QStringLiteral("besluit.pdf"), Qt::ControlModifier);
    ClickFile(QStringLiteral("scan.pcx"), Qt::ControlModifier);
    EXPECT_EQ(FDialog->FileNameCount(), 3);
    // Indexes follow the list, not the clicks: foto.jpg was clicked first, yet besluit.pdf is at 0
    // and scan.pcx at 2. With several files selected, these descriptions are the file names.
    EXPECT_EQ(FDialog->Beschrijving(0), QStringLiteral("besluit.pdf"));
    EXPECT_EQ(FDialog->Beschrijving(2), QStringLiteral("scan.pcx"));
    EXPECT_EQ(FDialog->FileName(3), QString());
    EXPECT_EQ(FDialog->FileName(-1), QString());
}

TEST_F(OpenPreviewDialogFolderTest, DocumentTypesAndTheProcessRule)
{
    auto* types = FDialog->findChild<QComboBox*>(QStringLiteral("cbxDocTypes"));
    EXPECT_EQ(types->currentText(), QStringLiteral("Aanvraag"));
    // Choosing the empty text does not leave the box blank; the selection ends on another type.
    types->setCurrentIndex(types->findText(QString()));
    EXPECT_EQ(types->currentText(), QStringLiteral("Toezicht"));

    // The reference cast throws if the installed interaction object is not the headless one, whose
    // recorded messages are read below.
    auto& ui = dynamic_cast<THeadlessUserInteraction&>(UserInteraction());
    auto* processen = FDialog->findChild<QComboBox*>(QStringLiteral("cbxProceslijst"));
    EXPECT_FALSE(processen->isEnabled());
    // An empty process list never asks for one.
    FDialog->SetForceerProdukttype(true);
    ClickFile(QStringLiteral("foto.jpg"));
    ui.ClearMessages();
    QTest::mouseClick(FDialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_EQ(FDialog->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.Messages().isEmpty());

    TStringList list(true);
    list.AddObject(QStringLiteral("Vergunning Alcoholwet"), new TKeyValue(1, 1));
    FDialog->SetProceslijst(list);
    // The earlier acceptance closed the dialog and left its result set, so both are reset before
    // the second round.
    FDialog->setResult(0);
    FDialog->show();
    EXPECT_TRUE(processen->isEnabled());
    ClickFile(QStringLiteral("foto.jpg"));
    QTest::mouseClick(FDialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_TRUE(FDialog->isVisible());
    // The joined text must match completely, so a second message would fail here too.
    EXPECT_EQ(ui.Messages().join(u'|'), QStringLiteral("Kies een vergunningsoort."));
    // Picking the only entry is enough: the file is not clicked again, so its selection must have
    // survived the refusal.
    processen->setCurrentIndex(0);
    QTest::mouseClick(FDialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(FDialog->isVisible());
    EXPECT_EQ(FDialog->ProceslijstItemIndex(), 0);
}

} // namespace
