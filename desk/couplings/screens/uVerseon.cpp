/*
 * Shows a Verseon request in a dialog, previews its documents and leaves the intake itself to
 * FIntake. OpenZaak fills the dialog from the request file and runs it modally; OK calls NeemOp,
 * and only a successful intake closes the dialog as accepted, after which the new ids are read
 * back. The last part keeps one dialog and one service object and registers the service in
 * CouplingServices. InstallVerseon must have run before the service can open a case.
 */
#include "desk/couplings/screens/uVerseon.h"

#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uVerseonStore.h"
#include "domain/dmData.h"
#include "domain/uCouplingServices.h"
#include "ui_uVerseon.h"

#include <QApplication>
#include <QPdfDocument>
#include <QPdfView>
#include <QPixmap>
#include <QPointer>

namespace {
constexpr int PaginaPlaatje = 0;
constexpr int PaginaPdf = 1;
constexpr int PaginaLeeg = 2;
} // namespace

TfrmVerseon::TfrmVerseon(TmodData& AData, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmVerseon>()), FData(AData), FIntake(AData, 1)
{
    ui->setupUi(this);
    ui->pgcVoorbeeld->setCurrentIndex(PaginaLeeg);
    connect(ui->lbxProcesses, &QListWidget::itemSelectionChanged, this, &TfrmVerseon::UpdateOK);
    connect(ui->lbxProcesses, &QListWidget::itemClicked, this, &TfrmVerseon::UpdateOK);
    connect(ui->cbxGeselecteerdDocument, &QComboBox::activated, this, &TfrmVerseon::ToonVoorbeeld);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        if (NeemOp())
            accept();
    });
    connect(ui->btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmVerseon::~TfrmVerseon()
{
    // The viewer and its PDF document go while the panel that holds the viewer still exists; the
    // remaining child widgets are deleted later by the QDialog base.
    VerwijderPdf();
}

int TfrmVerseon::VoorbeeldPagina() const
{
    return ui->pgcVoorbeeld->currentIndex();
}

void TfrmVerseon::UpdateOK()
{
    ui->btnOK->setEnabled(ui->lbxProcesses->currentItem() && ui->lbxProcesses->currentItem()->isSelected());
}

void TfrmVerseon::VerwijderPdf()
{
    // The view goes before the document it shows. Both pointers become null, so a second call does
    // nothing.
    delete FPdfView;
    FPdfView = nullptr;
    delete FPDF;
    FPDF = nullptr;
}

void TfrmVerseon::ToonVoorbeeld(int Index)
{
    // Each call starts from the empty page, so an early return below leaves "Geen voorbeeld" on
    // the screen and not the previous document.
    VerwijderPdf();
    ui->imgPlaatje->clear();
    ui->pgcVoorbeeld->setCurrentIndex(PaginaLeeg);
    if (Index < 0 || Index >= int(FDocumenten.size()))
        return;
    TVerseonClient client(FData, FHuidigGebied);
    QString file;
    try {
        file = VerseonVoorbeeldBestand(FData, client, FHuidigGebied, FDocumenten[size_t(Index)]);
    } catch (const std::exception& e) {
        // Without a preview the request can still be taken in.
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
        return;
    }
    if (file.isEmpty())
        return;
    switch (VerseonVoorbeeldSoort(file)) {
    case vvPdf: {
        FPDF = new QPdfDocument(this);
        if (FPDF->load(file) != QPdfDocument::Error::None) {
            Log().AddLog(ltError, QStringLiteral("PDF kan niet worden getoond: ") + file);
            VerwijderPdf();
            return;
        }
        // The viewer is made only after the file has loaded, so FPdfView is null unless a PDF is
        // on the screen.
        FPdfView = new QPdfView(ui->pnlPDF);
        FPdfView->setObjectName(QStringLiteral("pdfViewer"));
        FPdfView->setPageMode(QPdfView::PageMode::MultiPage);
        FPdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        FPdfView->setDocument(FPDF);
        ui->pnlPDF->layout()->addWidget(FPdfView);
        ui->pgcVoorbeeld->setCurrentIndex(PaginaPdf);
        break;
    }
    case vvPlaatje: {
        const QPixmap plaatje(file);
        if (plaatje.isNull())
            return;
        ui->imgPlaatje->setPixmap(plaatje);
        ui->pgcVoorbeeld->setCurrentIndex(PaginaPlaatje);
        break;
    }
    case vvLeeg: break;
    }
}

void TfrmVerseon::VulDialoog(const QString& FileName)
{
    FCurrentXMLFileName = FileName;
    const TVerseonVerzoek v = LeesVerseonVerzoek(FileName);
    ui->lbxProcesses->clear();
    for (const TVerseonStartEdge& e : VerseonStartEdges(FData)) {
        auto* item = new QListWidgetItem(e.Tekst, ui->lbxProcesses);
        item->setData(Qt::UserRole, e.EdgeID);
    }
    // No workflow is chosen in advance: UpdateOK keeps the OK button disabled until the user
    // selects one.
    ui->lbxProcesses->setCurrentItem(nullptr);
    ui->lbxProcesses->clearSelection();
    ui->cbxGeselecteerdDocument->clear();
    FRegistratieCodeLijst.clear();
    for (const QString& fout : v.Fouten)
        Log().AddLog(ltError, fout);
    // FDocumenten, the combo box and FRegistratieCodeLijst are filled in the same order, so the
    // combo index also finds the document in ToonVoorbeeld.
    FDocumenten = v.Documenten;
    for (const TVerseonDocument& d : FDocumenten) {
        ui->cbxGeselecteerdDocument->addItem(d.Omschrijving);
        FRegistratieCodeLijst << d.Kenmerk;
    }
    ui->pnlBedrijfsnaam->clear();
    ui->pnlAdres->clear();
    if (v.HeeftNaw) {
        ui->pnlBedrijfsnaam->setText(v.Naam);
        ui->pnlAdres->setText(v.Straat + u' ' + v.Huisnummer + v.Huisletter);
    }
    UpdateOK();
    ToonVoorbeeld(-1);
    if (!FDocumenten.empty()) {
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the first
        // preview is asked for explicitly.
        ui->cbxGeselecteerdDocument->setCurrentIndex(0);
        ToonVoorbeeld(0);
    }
}

bool TfrmVerseon::NeemOp()
{
    QListWidgetItem* item = ui->lbxProcesses->currentItem();
    const int edge = item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FIntake.SetGebiedID(FHuidigGebied);
        FIntake.NeemOp(FCurrentXMLFileName, edge);
    } catch (const std::exception& e) {
        // The cursor is put back before the message, otherwise the error box would appear under
        // the wait cursor.
        QApplication::restoreOverrideCursor();
        // The dialog stays open for another try; nothing of this intake was kept.
        UserInteraction().ShowError(QStringLiteral("Het verzoek is niet opgenomen: ") +
                                    QString::fromUtf8(e.what()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    // The area is read back from the intake after success, and later previews then use that value.
    FHuidigGebied = FIntake.GebiedID();
    return true;
}

int TfrmVerseon::OpenZaak(const QString& FileName, int& SubjectID, int& ProcesID, int& ZaakID)
{
    VulDialoog(FileName);
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    if (exec() != QDialog::Accepted)
        return -1;
    // The ids were set in FIntake by the NeemOp call that led to accept, so they are read only
    // after an accepted dialog.
    SubjectID = FIntake.SubjectID();
    ProcesID = FIntake.ProcesID();
    ZaakID = FIntake.ZaakID();
    QListWidgetItem* item = ui->lbxProcesses->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

namespace {

// A guarded pointer, because the main window is the parent and may delete the dialog first.
// OpenZaak of the service then answers -1.
QPointer<TfrmVerseon> gScherm;

class TVerseonDienstScherm : public TVerseonDienst {
public:
    explicit TVerseonDienstScherm(TmodData& AData) : FData(AData) {}
    std::vector<TVerseonVerzoekRij> Verzoeken(int GebiedID) override
    {
        QString fout;
        auto rows = VerseonVerzoeken(FData, GebiedID, fout);
        if (!fout.isEmpty())
            UserInteraction().ShowError(fout);
        return rows;
    }
    int OpenZaak(int GebiedID, const QString& Bestand, int& SubjectID, int& ProcesID, int& ZaakID) override
    {
        if (!gScherm)
            return -1;
        gScherm->SetHuidigGebied(GebiedID);
        return gScherm->OpenZaak(Bestand, SubjectID, ProcesID, ZaakID);
    }
    void CloseZaak(int GebiedID, int ProcesID, int ZaakID) override
    {
        TVerseonClient(FData, GebiedID).CloseZaak(ProcesID, ZaakID);
    }

private:
    TmodData& FData;
};

std::shared_ptr<TVerseonDienst> gDienst;

} // namespace

void InstallVerseon(TmodData& Data, QWidget* MainWindow)
{
    // A second installation first takes down the earlier dialog and service, so that two do not
    // exist side by side.
    RemoveVerseon();
    gScherm = new TfrmVerseon(Data, MainWindow);
    gDienst = std::make_shared<TVerseonDienstScherm>(Data);
    CouplingServices().Verseon = gDienst;
    InstallVerseonStore();
}

void RemoveVerseon()
{
    // The registered service is replaced only when it is still this one; a service put there since
    // then stays. The replacement is a plain TVerseonDienst and not null, so callers can go on
    // using the pointer.
    if (gDienst && CouplingServices().Verseon == gDienst)
        CouplingServices().Verseon = std::make_shared<TVerseonDienst>();
    gDienst.reset();
    delete gScherm;
    gScherm = nullptr;
}

TfrmVerseon* VerseonScherm()
{
    return gScherm;
}
