/*
 * Puts the announced case documents in a modal list and passes opening and deleting on to FLogic.
 * LoadZaak or LoadAll lets the logic read the rows, and Toon copies them into the tree in the same
 * order, so that a row number is also the logic's index. The window class at the end loads first
 * and then runs the form.
 */
#include "desk/couplings/screens/uZsDmsZaakDocumenten.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uWaitCursor.h"
#include "ui_uZsDmsZaakDocumenten.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

TfrmZsDmsZaakDocumenten::TfrmZsDmsZaakDocumenten(TmodDataParent& AData, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmZsDmsZaakDocumenten>()), FLogic(AData)
{
    ui->setupUi(this);
    ui->lstvDocumenten->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->cmdOpenen, &QPushButton::clicked, this, [this] { cmdOpenenClick(); });
    connect(ui->cmdVerwijderen, &QPushButton::clicked, this, [this] { cmdVerwijderenClick(); });
    connect(ui->cmdSluiten, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->lstvDocumenten, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOpenenClick(); });
}

TfrmZsDmsZaakDocumenten::~TfrmZsDmsZaakDocumenten() = default;

QTreeWidget* TfrmZsDmsZaakDocumenten::lstvDocumenten() const
{
    return ui->lstvDocumenten;
}

void TfrmZsDmsZaakDocumenten::Veilig(const std::function<void()>& Work)
{
    // The program's own Exception ends here as a message with its text, so a refused or failed
    // action leaves the dialog open for another choice.
    try {
        Work();
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
}

void TfrmZsDmsZaakDocumenten::LoadZaak(const QString& ExterneZaaksleutel)
{
    TWaitCursor wacht;
    FLogic.LoadZaak(ExterneZaaksleutel);
    Toon();
}

void TfrmZsDmsZaakDocumenten::LoadAll()
{
    TWaitCursor wacht;
    FLogic.LoadAll();
    Toon();
}

void TfrmZsDmsZaakDocumenten::Toon()
{
    QTreeWidget& lijst = *ui->lstvDocumenten;
    lijst.clear();
    QList<QTreeWidgetItem*> items;
    for (const TZaakDocumentRegel& r : FLogic.Regels())
        items << new QTreeWidgetItem(QStringList{r.Zaak, r.Datum, r.Bestandsnaam, r.Omschrijving});
    lijst.addTopLevelItems(items);
}

int TfrmZsDmsZaakDocumenten::Geselecteerd() const
{
    QTreeWidgetItem* item = ui->lstvDocumenten->currentItem();
    // An item can stay current after it is deselected, hence the second test. Without a selection
    // the answer is -1, which the logic ignores.
    return item && item->isSelected() ? ui->lstvDocumenten->indexOfTopLevelItem(item) : -1;
}

void TfrmZsDmsZaakDocumenten::cmdOpenenClick()
{
    Veilig([this] { FLogic.Openen(Geselecteerd()); });
}

void TfrmZsDmsZaakDocumenten::cmdVerwijderenClick()
{
    const int index = Geselecteerd();
    if (index < 0)
        return;
    Veilig([&] {
        TWaitCursor wacht;
        FLogic.Verwijderen(index);
    });
    Toon();
}

void TfrmZsDmsZaakDocumenten::done(int Result)
{
    // Both accept and reject come through done, so the documents are freed whichever way the
    // dialog is closed. The rows go first, because they stand for indices in the list that Leeg
    // empties.
    ui->lstvDocumenten->clear();
    FLogic.Leeg();
    QDialog::done(Result);
}

void TZsDmsZaakDocumentenVenster::ToonZaak(const QString& ExterneZaaksleutel)
{
    FForm.LoadZaak(ExterneZaaksleutel);
    FForm.exec();
}

void TZsDmsZaakDocumentenVenster::ToonAlle()
{
    FForm.LoadAll();
    FForm.exec();
}
