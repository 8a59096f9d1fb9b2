/*
 * Lists cases in a tree and opens the case window on a double click. UpdateUI builds a selection
 * from the stored subject, person, subject list and area, reads the rows and fills the tree; those
 * values must therefore be set before it is called. ResetColumns then sets the widths, and
 * PasKolom6Aan gives the front-office column the space that is left, again after each resize. The
 * case number travels in a hidden column, which the double click reads back.
 */
#include "desk/main/fmZaakOverzicht.h"

#include "common/dmYOLIniFile.h"
#include "desk/main/fmZaak.h"
#include "domain/dmDataParent.h"
#include "ui_fmZaakOverzicht.h"

#include <QHeaderView>
#include <QResizeEvent>

TsfmZaakOverzicht::TsfmZaakOverzicht(TmodDataParent& Data, QWidget* Parent)
    : QFrame(Parent), ui(new Ui::TsfmZaakOverzicht), FData(Data)
{
    ui->setupUi(this);
    ui->lstvZaak->setColumnHidden(zkZaakID, true);
    ui->lstvZaak->header()->setStretchLastSection(false);
    connect(ui->lstvZaak, &QTreeWidget::itemDoubleClicked, this, [this] { lstvZaakDblClick(); });
}

TsfmZaakOverzicht::~TsfmZaakOverzicht() = default;

QTreeWidget& TsfmZaakOverzicht::lstvZaak() const
{
    return *ui->lstvZaak;
}

void TsfmZaakOverzicht::UpdateUI(TZaakOverzichtType Type)
{
    FZaakOverzichtType = Type;
    TZaakSelectie s;
    s.Type = Type;
    s.SubjectID = FSubjectID;
    s.PersoonID = FPersoonID;
    s.SubjectList = FSubjectList;
    s.HuidigGebied = FHuidigGebied;
    QTreeWidget& lijst = *ui->lstvZaak;
    // Painting is off during the fill to avoid flicker and must come back on both paths, or the
    // list would stay frozen after a failed read. After such a failure the list is empty.
    lijst.setUpdatesEnabled(false);
    lijst.clear();
    try {
        QList<QTreeWidgetItem*> items;
        for (const TZaakRij& rij : LeesZaakRijen(FData, s)) {
            auto* item = new QTreeWidgetItem;
            for (int k = 0; k < ZaakKolommen; ++k)
                item->setText(k, rij[k]);
            items.append(item);
        }
        lijst.addTopLevelItems(items);
    } catch (...) {
        lijst.setUpdatesEnabled(true);
        throw;
    }
    lijst.setUpdatesEnabled(true);
    ResetColumns(FHuidigGebied);
}

void TsfmZaakOverzicht::ResetColumns(int GebiedID)
{
    (void)GebiedID; // outside requests are a setting of the program, not of one area
    const bool fo = FData.Ini().OntvangtExterneAanvragen();
    const auto breedtes = ZaakKolomBreedtes(fo);
    QHeaderView* kop = ui->lstvZaak->header();
    // The widths of the table, widened where this desktop's font needs more for a caption.
    for (int k = 0; k < int(breedtes.size()); ++k)
        ui->lstvZaak->setColumnWidth(k, breedtes[k] > 1 ? std::max(breedtes[k], kop->sectionSizeHint(k))
                                                        : breedtes[k]);
    kop->setSectionResizeMode(zkBeoordeling, fo ? QHeaderView::Interactive : QHeaderView::Fixed);
    ui->lstvZaak->setColumnHidden(zkBeoordeling, !fo);
    setMinimumWidth(ZaakLijstBreedte(fo));
    PasKolom6Aan();
}

// Hidden columns do not count. With a viewport of 805 and 600 taken by the columns before it, the
// column gets 805 - 5 - 600 = 200; it never drops below 40.
void TsfmZaakOverzicht::PasKolom6Aan()
{
    QTreeWidget& lijst = *ui->lstvZaak;
    int rest = lijst.viewport()->width() - 5;
    for (int k = 0; k < zkFrontOffice; ++k)
        if (!lijst.isColumnHidden(k))
            rest -= lijst.columnWidth(k);
    lijst.setColumnWidth(zkFrontOffice, std::max(rest, 40));
}

void TsfmZaakOverzicht::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    PasKolom6Aan();
}

void TsfmZaakOverzicht::lstvZaakDblClick()
{
    const QTreeWidgetItem* item = ui->lstvZaak->currentItem();
    if (!item)
        return;
    bool ok = false;
    int zaak = item->text(zkZaakID).toInt(&ok);
    // toInt gives 0 on unreadable text, which would pass the test below as a case number.
    if (!ok)
        zaak = -1;
    if (zaak < 0)
        return;
    // A window set for this list goes before the program's shared one; when neither exists the
    // double click does nothing.
    TfrmZaak* venster = FZaakVenster ? FZaakVenster : frmZaak();
    if (venster)
        venster->ShowZaak(zaak, FSubjectID, FZaakOverzichtType != zotSubject, this);
}
