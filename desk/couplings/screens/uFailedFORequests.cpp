/*
 * Fills a grid with the parked requests and turns the buttons and the double click into calls on
 * FLogic, which does the database and message work. Calls that may fail run through Veilig, so an
 * Exception ends in an error box and does not escape from a Qt slot. After a run, a deletion or a
 * file the grid is loaded again, also when the action failed. Hidden columns carry the id that the
 * row actions read back through GeselecteerdID.
 */
#include "desk/couplings/screens/uFailedFORequests.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uQorShowMessage.h"
#include "common/controls/uWaitCursor.h"
#include "ui_uFailedFORequests.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The hidden columns of an item: the subject text and the FOFOUTBERICHTID.
constexpr int KolomSubject = 4;
constexpr int KolomID = 5;

} // namespace

TfrmFailedFORequests::TfrmFailedFORequests(TmodInstance& AInstance, TmodDataParent& ADataParent,
                                           TmodData& AData, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmFailedFORequests>()), FLogic(AInstance, ADataParent, AData)
{
    ui->setupUi(this);
    ui->lstvAanvragen->setColumnCount(6);
    ui->lstvAanvragen->setColumnHidden(KolomSubject, true);
    ui->lstvAanvragen->setColumnHidden(KolomID, true);
    ui->lstvAanvragen->setColumnWidth(0, 100);
    ui->lstvAanvragen->setColumnWidth(1, 100);
    ui->lstvAanvragen->setColumnWidth(2, 100);
    // Column 3, the reason, takes the width that is left over; the header's own stretching of the
    // last section is off, so that it does not compete with this.
    ui->lstvAanvragen->header()->setStretchLastSection(false);
    ui->lstvAanvragen->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    connect(ui->cmdVerwerken, &QPushButton::clicked, this, [this] { cmdVerwerkenClick(); });
    connect(ui->cmdVerwijderen, &QPushButton::clicked, this, [this] { cmdVerwijderenClick(); });
    connect(ui->cmdSluiten, &QPushButton::clicked, this, [this] { cmdSluitenClick(); });
    connect(ui->cmdVerwerkBestand, &QPushButton::clicked, this, [this] { cmdVerwerkBestandClick(); });
    connect(ui->cmdToonDocumenten, &QPushButton::clicked, this, [this] { cmdToonDocumentenClick(); });
    connect(ui->lstvAanvragen, &QTreeWidget::itemDoubleClicked, this, [this] { lstvAanvragenDblClick(); });
    // An empty string means that the user cancelled, and cmdVerwerkBestandClick then stops. A
    // replacement set with SetBestandKiezer must keep to that.
    FBestandKiezer = [](QWidget* Ouder) {
        QFileDialog dialoog(Ouder);
        dialoog.setFileMode(QFileDialog::ExistingFile);
        dialoog.setDefaultSuffix(QStringLiteral("xml"));
        dialoog.setNameFilters({QStringLiteral("XML (*.xml)"), QStringLiteral("Alle bestanden (*)")});
        return dialoog.exec() == QDialog::Accepted && !dialoog.selectedFiles().isEmpty()
                   ? dialoog.selectedFiles().first()
                   : QString();
    };
    FBerichtVenster = [this](const QString& Caption, const QStringList& Regels) {
        TfrmQorShowMessage venster(this);
        venster.Show(Caption, Regels);
    };
}

TfrmFailedFORequests::~TfrmFailedFORequests() = default;

QTreeWidget* TfrmFailedFORequests::lstvAanvragen() const
{
    return ui->lstvAanvragen;
}

// Catches Exception and what derives from it; other types pass through to the caller. Code after a
// Veilig call therefore still runs when the work failed, which the refreshes below count on.
void TfrmFailedFORequests::Veilig(const std::function<void()>& Work)
{
    try {
        Work();
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
}

// Qt also sends a show event when a minimised window is restored, so the list may be loaded more
// than once in the life of the window.
void TfrmFailedFORequests::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfrmFailedFORequests::FormShow()
{
    const bool debug = FLogic.VerwerkBestandZichtbaar();
    ui->cmdVerwerkBestand->setVisible(debug);
    ui->cmdVerwerkBestand->setEnabled(debug);
    // Hidden beforehand, because the check queries the database: when it throws, the button simply
    // stays hidden.
    ui->cmdToonDocumenten->setVisible(false);
    Veilig([this] { ui->cmdToonDocumenten->setVisible(FLogic.ToonDocumentenZichtbaar()); });
    VerversLijst();
}

void TfrmFailedFORequests::VulLijst()
{
    // FLogic returns the complete list before the first item is made, so a failing query leaves
    // the grid empty and not half filled. The tree owns the items.
    for (const TFoFoutRegel& r : FLogic.VulLijst()) {
        auto* item = new QTreeWidgetItem(ui->lstvAanvragen);
        item->setText(0, r.Datum);
        item->setText(1, r.Zaaksleutel);
        item->setText(2, r.Categorie);
        item->setText(3, r.Melding);
        item->setText(KolomSubject, r.Subject);
        item->setText(KolomID, r.FoutBerichtID);
    }
}

void TfrmFailedFORequests::VerversLijst()
{
    // Painting is off while the rows are replaced. Veilig keeps an Exception from skipping the
    // line that turns it on again.
    ui->lstvAanvragen->setUpdatesEnabled(false);
    ui->lstvAanvragen->clear();
    Veilig([this] { VulLijst(); });
    // 100 pixels unless a date or category needs more.
    for (int c = 0; c < 3; ++c) {
        ui->lstvAanvragen->resizeColumnToContents(c);
        if (ui->lstvAanvragen->columnWidth(c) < 100)
            ui->lstvAanvragen->setColumnWidth(c, 100);
    }
    ui->lstvAanvragen->setUpdatesEnabled(true);
}

int TfrmFailedFORequests::GeselecteerdID() const
{
    // In a tree the current row and the selected row are separate things: a row can stay current
    // after its selection was taken away, so both are checked.
    const QTreeWidgetItem* item = ui->lstvAanvragen->currentItem();
    if (!item || !item->isSelected())
        return -1;
    bool ok = false;
    const int id = item->text(KolomID).toInt(&ok);
    return ok ? id : -1;
}

void TfrmFailedFORequests::cmdVerwerkenClick()
{
    const int id = GeselecteerdID();
    if (id == -1)
        return;
    Veilig([&] {
        // The wait cursor lives inside the lambda, so it is destroyed before Veilig shows an error
        // box.
        const TWaitCursor wacht;
        FLogic.Verwerken(id);
    });
    VerversLijst();
}

void TfrmFailedFORequests::cmdVerwijderenClick()
{
    if (!ui->lstvAanvragen->currentItem())
        return;
    // A row that is current but not selected gives -1 here, which FLogic.Verwijderen turns into an
    // Exception after its question.
    const int id = GeselecteerdID();
    Veilig([&] { FLogic.Verwijderen(id); });
    VerversLijst();
}

void TfrmFailedFORequests::cmdSluitenClick()
{
    close();
}

void TfrmFailedFORequests::cmdVerwerkBestandClick()
{
    const QString bestand = FBestandKiezer(this);
    if (bestand.isEmpty())
        return;
    Veilig([&] {
        const TWaitCursor wacht;
        FLogic.VerwerkBestand(bestand);
    });
    VerversLijst();
}

void TfrmFailedFORequests::cmdToonDocumentenClick()
{
    // With a selected row the case key from column 1 goes along; without one FLogic shows the
    // documents of all cases.
    const QTreeWidgetItem* item = ui->lstvAanvragen->currentItem();
    const bool selectie = item && item->isSelected();
    Veilig([&] { FLogic.ToonZaakDocumenten(selectie, selectie ? item->text(1) : QString()); });
}

void TfrmFailedFORequests::lstvAanvragenDblClick()
{
    const QTreeWidgetItem* item = ui->lstvAanvragen->currentItem();
    if (!item)
        return;
    Veilig([&] {
        // The text is fetched before the window opens, so when that fails the user sees only the
        // error box.
        const QStringList regels = FLogic.DubbelklikTekst(GeselecteerdID());
        FBerichtVenster(QStringLiteral("Aanvraag van %1").arg(item->text(0)), regels);
    });
}
