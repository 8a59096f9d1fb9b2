/*
 * Shows the process types as checkable rows and lets the user edit the current row in the fields
 * beside the list. FLogica holds the data, and tree row i always stands for FLogica.Rijen()[i], so
 * the tree must not be sorted or filtered by itself. Edits go into FLogica at once and ToonRij
 * then redraws the row; nothing is stored before Write. FBezig is raised while code fills widgets,
 * so their signals are not taken for user edits. Initialize must load the rows before the page is
 * used, and Finalize empties the list again.
 */
#include "desk/main/fmManageProces.h"

#include "common/controls/uEvenGeduldAub.h"
#include "ui_fmManageProces.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>

namespace {

// Row icon 1 marks a case type that Squit XO knows; icon 0 any other.
QIcon RijIcoon(bool Squit)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (Squit) {
        p.setPen(QColor(0x80, 0x60, 0x00));
        p.setBrush(QColor(0xff, 0xd7, 0x00));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    } else {
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.setBrush(QColor(0xe0, 0xe0, 0xe0));
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    }
    return QIcon(pixmap);
}

} // namespace

TsfmManageProces::TsfmManageProces(TmodDataParent& Data, QWidget* Parent)
    : QFrame(Parent), ui(new Ui::TsfmManageProces), FLogica(Data)
{
    ui->setupUi(this);
    ui->lstvProcesses->setColumnWidth(0, 250);
    ui->lstvProcesses->setColumnWidth(1, 75);
    ui->lstvProcesses->setColumnWidth(2, 250);
    ui->lstvProcesses->addAction(ui->mnuSelecteerStandaard);
    ui->lstvProcesses->addAction(ui->mnuSelecteerIntakeAdvies);
    connect(ui->mnuSelecteerStandaard, &QAction::triggered, this, &TsfmManageProces::SelecteerStandaard);
    connect(ui->mnuSelecteerIntakeAdvies, &QAction::triggered, this,
            &TsfmManageProces::SelecteerIntakeAdvies);
    connect(ui->lstvProcesses, &QTreeWidget::currentItemChanged, this, [this] { RijGekozen(); });
    connect(ui->lstvProcesses, &QTreeWidget::itemChanged, this, &TsfmManageProces::VinkGewijzigd);
    // clicked comes only from the user, not from setChecked, so filling the field in RijGekozen
    // does not end up here.
    connect(ui->chkProcesGebruikt, &QCheckBox::clicked, this, [this](bool Aan) {
        const int rij = HuidigeRij();
        if (rij < 0 || FBezig)
            return;
        FLogica.Rijen()[rij].Aan = Aan;
        ToonRij(rij);
    });
    connect(ui->edtZaaktype, &QLineEdit::textEdited, this, [this](const QString& Tekst) {
        const int rij = HuidigeRij();
        if (rij < 0)
            return;
        FLogica.SetZaaktype(rij, Tekst);
        ToonRij(rij);
        FBezig = true;
        // The description is read back from the row, so the field shows whatever SetZaaktype left
        // there.
        ui->edtBeschrijving->setText(FLogica.Rijen()[rij].Beschrijving);
        FBezig = false;
    });
    connect(ui->edtBeschrijving, &QLineEdit::textEdited, this, [this](const QString& Tekst) {
        const int rij = HuidigeRij();
        if (rij < 0)
            return;
        FLogica.Rijen()[rij].Beschrijving = Tekst;
        ToonRij(rij);
    });
}

TsfmManageProces::~TsfmManageProces() = default;

// Answers -1 when no row is current; callers must test for that before indexing Rijen(). The
// const_cast is needed only because Qt's lookup takes a non-const pointer.
int TsfmManageProces::HuidigeRij() const
{
    const QTreeWidgetItem* item = ui->lstvProcesses->currentItem();
    return item ? ui->lstvProcesses->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void TsfmManageProces::Initialize()
{
    // The wait window deletes itself on closing; the QPointer then becomes null, so a later hide
    // request does nothing.
    QPointer<TfrmEvenGeduldAub> wacht;
    FLogica.SetWachten([this, &wacht](bool Tonen, const QString& Tekst) {
        if (Tonen) {
            wacht = new TfrmEvenGeduldAub(window());
            wacht->setAttribute(Qt::WA_DeleteOnClose);
            wacht->SetMemLine(0, Tekst);
            wacht->show();
            // Gets the wait window painted while loading holds up the event loop. User input is
            // left out, so no click can reach the page halfway through.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } else if (wacht)
            wacht->close();
    });
    ui->lstvProcesses->clear();
    FLogica.Initialize();
    VulLijst();
}

void TsfmManageProces::VulLijst()
{
    // Without the flag, each check state set below would come back through VinkGewijzigd as if the
    // user had changed it.
    FBezig = true;
    QTreeWidget& lijst = *ui->lstvProcesses;
    lijst.clear();
    // With the Squit link off, a zero icon size keeps the rows from reserving room for icons.
    lijst.setIconSize(FLogica.SquitAan() ? QSize(16, 16) : QSize(0, 0));
    for (int i = 0; i < FLogica.Rijen().size(); ++i) {
        auto* item = new QTreeWidgetItem(&lijst);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        (void)item;
        ToonRij(i);
    }
    const bool rijen = lijst.topLevelItemCount() > 0;
    ui->chkProcesGebruikt->setEnabled(rijen);
    ui->edtZaaktype->setEnabled(rijen);
    ui->edtBeschrijving->setEnabled(rijen);
    FBezig = false;
    // Selected after the flag is lowered, because RijGekozen ignores calls while it is up.
    if (rijen)
        lijst.setCurrentItem(lijst.topLevelItem(0));
    RijGekozen();
}

void TsfmManageProces::ToonRij(int Rij)
{
    QTreeWidgetItem* item = ui->lstvProcesses->topLevelItem(Rij);
    if (!item)
        return;
    const TProcesRij& r = FLogica.Rijen()[Rij];
    // Keeps the old value instead of simply clearing the flag: VulLijst calls this with the flag
    // up and needs it to stay up for the next rows.
    const bool bezig = FBezig;
    FBezig = true;
    item->setText(0, r.Caption);
    item->setText(1, r.Zaaktype);
    item->setText(2, r.Beschrijving);
    item->setCheckState(0, r.Aan ? Qt::Checked : Qt::Unchecked);
    if (FLogica.SquitAan())
        item->setIcon(0, RijIcoon(r.Squit));
    FBezig = bezig;
    if (Rij == HuidigeRij()) {
        QPalette pal = ui->edtZaaktype->palette();
        // A case type known to Squit gives the field a yellow background; otherwise the
        // application's own colour is restored.
        pal.setColor(QPalette::Base, r.Squit ? QColor(Qt::yellow)
                                             : QApplication::palette(ui->edtZaaktype).color(QPalette::Base));
        ui->edtZaaktype->setPalette(pal);
    }
}

// Copies the current row into the fields. The closing ToonRij is there for the field's background
// colour.
void TsfmManageProces::RijGekozen()
{
    const int rij = HuidigeRij();
    if (rij < 0 || FBezig)
        return;
    const TProcesRij& r = FLogica.Rijen()[rij];
    FBezig = true;
    ui->chkProcesGebruikt->setChecked(r.Aan);
    ui->edtZaaktype->setText(r.Zaaktype);
    ui->edtBeschrijving->setText(r.Beschrijving);
    FBezig = false;
    ToonRij(rij);
}

void TsfmManageProces::VinkGewijzigd(QTreeWidgetItem* Item, int Column)
{
    // Check marks are in column 0; changes to the other columns are text that ToonRij wrote.
    if (FBezig || Column != 0)
        return;
    const int rij = ui->lstvProcesses->indexOfTopLevelItem(Item);
    if (rij < 0)
        return;
    FLogica.Rijen()[rij].Aan = Item->checkState(0) == Qt::Checked;
    // The clicked check box need not be in the current row; the field beside the list follows only
    // when it is.
    if (rij == HuidigeRij()) {
        FBezig = true;
        ui->chkProcesGebruikt->setChecked(FLogica.Rijen()[rij].Aan);
        FBezig = false;
    }
}

void TsfmManageProces::SelecteerStandaard()
{
    FLogica.SelecteerStandaard();
    // The selection may touch any row, so all are redrawn, and then the fields of the current one.
    for (int i = 0; i < FLogica.Rijen().size(); ++i)
        ToonRij(i);
    RijGekozen();
}

void TsfmManageProces::SelecteerIntakeAdvies()
{
    FLogica.SelecteerIntakeAdvies();
    for (int i = 0; i < FLogica.Rijen().size(); ++i)
        ToonRij(i);
    RijGekozen();
}

void TsfmManageProces::Write()
{
    FLogica.Write();
}

void TsfmManageProces::Finalize()
{
    // The rows leave the tree before FLogica finishes, so no item is left pointing at a row number
    // that is gone.
    ui->lstvProcesses->clear();
    FLogica.Finalize();
}
