/*
 * Builds a file picker from a drive list, a folder list and a file list, and shows the focused
 * file beside them. SetStartDirectory is the one way to another folder: the drive and folder lists
 * both go through it, and it drops the preview and refills the lists. Preview runs when the
 * focused file or the selection changes and keeps the loaded name in FCurrentFileName, so that the
 * same file is not loaded twice. accept and reject drop the preview before closing; FileName,
 * Beschrijving and DocType read the widgets, so they still answer after that.
 */
#include "desk/documents/screens/uOpenPreviewDialog.h"

#include "common/UserInteraction.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

// These are page indexes of FPages and must keep the order in which the constructor adds the three
// pages.
enum { tabPicture, tabPDF, tabEmpty };

// DocType returns these texts as they stand. The empty entry at index 7 is the separator; the
// handler in the constructor moves on to index 8, so a separator needs an entry after it.
const char* const DocTypes[] = {"Aanvraag",       "Bijlage",
                                "Advies",         "Besluit",
                                "Aanhangsel",     "Brief",
                                "BIBOB",          "",
                                "Toezicht",       "Bezwaarschrift",
                                "Beroepschrift",  "Rapportage",
                                "Zienswijzen",    "Aanvullende stukken",
                                "Uitspraak",      "Verzoekschrift vovo",
                                "Verweerschrift", "Pleitnotitie"};

} // namespace

TfrmOpenPreviewDialog::TfrmOpenPreviewDialog(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmOpenPreviewDialog"));
    setWindowTitle(QStringLiteral("Open file"));
    setStyleSheet(QStringLiteral("TfrmOpenPreviewDialog { background: white; }"));
    resize(900, 520);
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    FDrives = new QComboBox(this);
    FDrives->setObjectName(QStringLiteral("JvDriveCombo1"));
    FFolders = new QListWidget(this);
    FFolders->setObjectName(QStringLiteral("JvDirectoryListBox1"));
    FFiles = new QListWidget(this);
    FFiles->setObjectName(QStringLiteral("JvFileListBox1"));
    // Several files can be selected while one is current: Preview shows the current one, FileName
    // returns the selected ones.
    FFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(FDrives);
    left->addWidget(FFolders, 1);
    left->addWidget(FFiles, 2);
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Beschrijving"), this));
    FAltName = new QLineEdit(this);
    FAltName->setObjectName(QStringLiteral("txtAltName"));
    right->addWidget(FAltName);
    FProcessen = new QComboBox(this);
    FProcessen->setObjectName(QStringLiteral("cbxProceslijst"));
    right->addWidget(FProcessen);
    FDocTypes = new QComboBox(this);
    FDocTypes->setObjectName(QStringLiteral("cbxDocTypes"));
    for (const char* t : DocTypes)
        FDocTypes->addItem(QString::fromUtf8(t));
    right->addWidget(FDocTypes);
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("pgcPreview"));
    FPicture = new QLabel(this);
    FPicture->setObjectName(QStringLiteral("tabPicture"));
    FPicture->setAlignment(Qt::AlignCenter);
    FPdfPanel = new QWidget(this);
    FPdfPanel->setObjectName(QStringLiteral("pnlPDF"));
    FPdfPanel->setLayout(new QVBoxLayout);
    FPdfPanel->layout()->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QLabel(QStringLiteral("Geen voorbeeld"), this);
    empty->setObjectName(QStringLiteral("tabEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    FPages->addWidget(FPicture);
    FPages->addWidget(FPdfPanel);
    FPages->addWidget(empty);
    right->addWidget(FPages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("Annuleren"), this);
    cancel->setObjectName(QStringLiteral("cmdAnnuleren"));
    buttons->addWidget(FOK);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    main->addLayout(right, 2);

    connect(FOK, &QPushButton::clicked, this, &TfrmOpenPreviewDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmOpenPreviewDialog::reject);
    // One click can raise both signals. The second Preview call then finds the same name in
    // FCurrentFileName and just sets the OK button again.
    connect(FFiles, &QListWidget::currentItemChanged, this, &TfrmOpenPreviewDialog::Preview);
    connect(FFiles, &QListWidget::itemSelectionChanged, this, &TfrmOpenPreviewDialog::Preview);
    connect(FFolders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
        // The path is built from the item's text before the call, because SetStartDirectory clears
        // FFolders and that deletes the item. Double-clicking ".." in /data/a gives /data/a/..,
        // which absolutePath reduces to /data.
        SetStartDirectory(QDir(FFolder).absoluteFilePath(Item->text()));
    });
    // activated is raised by the user's choice and not by setCurrentIndex, so SetStartDirectory
    // can set the drive without being called again.
    connect(FDrives, &QComboBox::activated, this,
            [this](int Index) { SetStartDirectory(FDrives->itemData(Index).toString()); });
    connect(FDocTypes, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // The empty item is a separator: the next type is taken.
        if (Index >= 0 && FDocTypes->itemText(Index).isEmpty())
            FDocTypes->setCurrentIndex(Index + 1);
    });
    FillVolumes();
    SetStartDirectory(QDir::currentPath());
}

TfrmOpenPreviewDialog::~TfrmOpenPreviewDialog() = default;

void TfrmOpenPreviewDialog::FillVolumes()
{
    FDrives->clear();
    // The root path is stored as item data as well, because SetStartDirectory looks the drive up
    // with findData.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            FDrives->addItem(v.rootPath(), v.rootPath());
}

// A path that is no folder, or the folder already shown, changes nothing. FFolder must be set
// before FillFolder, which lists whatever it names.
void TfrmOpenPreviewDialog::SetStartDirectory(const QString& Value)
{
    const QString folder = QDir(Value).absolutePath();
    if (!QFileInfo(folder).isDir() || folder == FFolder)
        return;
    FFolder = folder;
    // For a volume that is not in the list findData gives -1, and the combo box then shows no
    // drive.
    FDrives->setCurrentIndex(FDrives->findData(QStorageInfo(folder).rootPath()));
    ResetPreview();
    FillFolder();
    // FillFolder leaves no file current, so this call comes down to disabling OK.
    Preview();
}

void TfrmOpenPreviewDialog::FillFolder()
{
    const QDir dir(FFolder);
    FFolders->clear();
    if (!dir.isRoot())
        FFolders->addItem(QStringLiteral(".."));
    FFolders->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    // Without the blocker, clearing and filling the list could start Preview halfway;
    // SetStartDirectory calls it once the list is complete.
    const QSignalBlocker block(FFiles);
    FFiles->clear();
    FFiles->addItems(dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
    FFiles->setCurrentRow(-1);
}

void TfrmOpenPreviewDialog::SetProceslijst(const TStringList& Items)
{
    FProcessen->clear();
    for (int i = 0; i < Items.Count(); ++i)
        FProcessen->addItem(Items[i], QVariant::fromValue(static_cast<void*>(Items.Objects(i))));
    // No process is chosen beforehand, so that accept can tell whether the user picked one.
    FProcessen->setCurrentIndex(-1);
    FProcessen->setEnabled(Items.Count() > 0);
}

int TfrmOpenPreviewDialog::ProceslijstItemIndex() const
{
    return FProcessen->currentIndex();
}

QString TfrmOpenPreviewDialog::CurrentBeschrijving() const
{
    return FAltName->text();
}

QString TfrmOpenPreviewDialog::DocType() const
{
    return FDocTypes->currentText();
}

int TfrmOpenPreviewDialog::FileNameCount() const
{
    return int(FFiles->selectedItems().size());
}

// Counts the selected rows from top to bottom, whatever order they were clicked in. With rows 2
// and 5 selected and Index 1, row 2 raises n from 0 to 1 and row 5 is the match. n counts selected
// rows alone, since && skips the increment for the others.
QString TfrmOpenPreviewDialog::FileName(int Index) const
{
    int n = 0;
    for (int i = 0; i < FFiles->count(); ++i)
        if (FFiles->item(i)->isSelected() && n++ == Index)
            return QDir(FFolder).filePath(FFiles->item(i)->text());
    return QString();
}

// The single description field can describe one file, so with two or more selected each file gets
// its own name instead.
QString TfrmOpenPreviewDialog::Beschrijving(int Index) const
{
    if (FileNameCount() < 2)
        return FAltName->text();
    return QFileInfo(FileName(Index)).fileName();
}

void TfrmOpenPreviewDialog::showEvent(QShowEvent* Event)
{
    FPages->setCurrentIndex(tabEmpty);
    FDocTypes->setCurrentIndex(0);
    FProcessen->setEnabled(FProcessen->count() > 0);
    QDialog::showEvent(Event);
}

// The view goes before the document it shows. Clearing FCurrentFileName makes Preview load the
// next file even when it is the same one again.
void TfrmOpenPreviewDialog::ResetPreview()
{
    FCurrentFileName.clear();
    delete FPdfView;
    FPdfView = nullptr;
    delete FPdfDocument;
    FPdfDocument = nullptr;
    FPicture->clear();
    FPages->setCurrentIndex(tabEmpty);
}

void TfrmOpenPreviewDialog::Preview()
{
    FOK->setEnabled(false);
    QListWidgetItem* item = FFiles->currentItem();
    const QString file = item ? QDir(FFolder).filePath(item->text()) : QString();
    // The name check also protects a description the user has typed: a selection change on the
    // same file does not put the file name back.
    if (item && file != FCurrentFileName) {
        ResetPreview();
        FCurrentFileName = file;
        FAltName->setText(QFileInfo(file).fileName());
        const QString ext = QFileInfo(file).suffix().toLower();
        static const QStringList pictures = {QStringLiteral("gif"), QStringLiteral("cur"),
                                             QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                             QStringLiteral("bmp"), QStringLiteral("png")};
        if (ext == QLatin1String("pdf")) {
            FPdfDocument = new QPdfDocument(this);
            // When the PDF does not load, the empty page that ResetPreview selected stays in view.
            if (FPdfDocument->load(file) == QPdfDocument::Error::None) {
                FPdfView = new QPdfView(FPdfPanel);
                FPdfView->setObjectName(QStringLiteral("pdfView"));
                FPdfView->setDocument(FPdfDocument);
                FPdfView->setZoomMode(QPdfView::ZoomMode::FitInView);
                FPdfPanel->layout()->addWidget(FPdfView);
                FPages->setCurrentIndex(tabPDF);
                FPdfView->setFocus();
            } else {
                delete FPdfDocument;
                FPdfDocument = nullptr;
            }
        } else if (pictures.contains(ext)) {
            // .pcx, .emf and .wmf are not read here: they get the empty page.
            QImageReader reader(file);
            const QImage image = reader.read();
            // An unreadable picture gives a message and the empty page, but OK is enabled below
            // all the same: the preview does not decide what may be added.
            if (image.isNull())
                UserInteraction().ShowError(reader.errorString());
            else {
                // Before the pages have a size, 400 x 300 is used. The picture is fitted inside
                // with its proportions kept: 800 x 400 becomes 400 x 200, and a smaller picture is
                // enlarged.
                const QSize room = FPages->size().isEmpty() ? QSize(400, 300) : FPages->size();
                FPicture->setPixmap(
                    QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                FPages->setCurrentIndex(tabPicture);
            }
        }
    }
    FOK->setEnabled(item != nullptr);
}

// The dialog stays open when a process is required, the list has entries and none is chosen. An
// empty or hidden list does not hold the user up.
void TfrmOpenPreviewDialog::accept()
{
    if (FProcessen->isVisible() && FProcessen->count() > 0 && FForceerProdukttype &&
        FProcessen->currentIndex() < 0) {
        UserInteraction().ShowMessage(QStringLiteral("Kies een vergunningsoort."));
        return;
    }
    // This empties CurrentFileName too; after closing, the chosen files come from FileName.
    ResetPreview();
    QDialog::accept();
}

void TfrmOpenPreviewDialog::reject()
{
    ResetPreview();
    QDialog::reject();
}
