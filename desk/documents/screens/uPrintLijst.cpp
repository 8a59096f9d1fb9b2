/*
 * Lets the user pick a list template and then adds data for the listed subjects to XML nodes
 * supplied by the caller. The caller sets the list view and the company node before the start
 * button is used; Start raises an error without them. Start runs in the dialog's own thread and
 * lets events through after each subject, which is how the cancel handler can set FAnnuleren in
 * the middle of a run. The dialog then closes as accepted or rejected, and DocumentNaam gives the
 * chosen template.
 */
#include "desk/documents/screens/uPrintLijst.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "domain/dmData.h"
#include "enginebinding/dmXmlMotorHelper.h"
#include "enginebinding/dmXmlMotorImportExport.h"
#include "ui_uPrintLijst.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>
#include <libxml/tree.h>

namespace {

const char* const StandaardDocument = "printen (standaard document)";

// xmlNewTextChild escapes characters such as & in the text; xmlNewChild would expect them to be
// escaped already.
void AddChild(xmlNodePtr Node, const char* Name, const QString& Text)
{
    xmlNewTextChild(Node, nullptr, BAD_CAST Name, BAD_CAST Text.toUtf8().constData());
}

} // namespace

TfrmPrintLijst::TfrmPrintLijst(TmodData& Data, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmPrintLijst>()), FData(Data)
{
    ui->setupUi(this);
    connect(ui->cmdStart, &QPushButton::clicked, this, &TfrmPrintLijst::cmdStartClick);
    connect(ui->cmdAnnuleren, &QPushButton::clicked, this, &TfrmPrintLijst::cmdAnnulerenClick);
}

TfrmPrintLijst::~TfrmPrintLijst() = default;

void TfrmPrintLijst::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    Status(QString());
    FillDocumentList();
    ui->cmdStart->setFocus();
    ui->ProgressBar->setValue(0);
    FWorking = false;
}

void TfrmPrintLijst::Status(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
    ui->lblMelding->setText(Text);
    // The label is painted at once, because during a run control does not return to the event loop
    // between two messages.
    ui->lblMelding->repaint();
}

void TfrmPrintLijst::FillDocumentList()
{
    ui->lbxDocumentNaam->clear();
    // Without a folder the list stays empty and no row is current; Start then falls back on the
    // standard document.
    const QString folder = FData.Ini().InstellingByName(FData.Db(), QStringLiteral("bronbestanden"), 1);
    if (folder.isEmpty())
        return;
    ui->lbxDocumentNaam->addItem(QLatin1String(StandaardDocument));
    const QStringList files = QDir(folder).entryList({QStringLiteral("printen_*")}, QDir::Files, QDir::Name);
    // "printen_per_straat.docx" is shown as "per straat": the extension goes, then the 8
    // characters of "printen_", and underscores become spaces. Start turns this back into the
    // template name, so both conversions must change together.
    for (const QString& f : files)
        ui->lbxDocumentNaam->addItem(QFileInfo(f).completeBaseName().mid(8).replace(u'_', u' '));
    ui->lbxDocumentNaam->setCurrentRow(0);
}

void TfrmPrintLijst::cmdStartClick()
{
    // An error must not pass through Qt's event handling: it is shown and the dialog stays.
    try {
        Start();
    } catch (const std::exception& e) {
        // Cleared here too, or the cancel button would go on waiting for a run that has already
        // ended.
        FWorking = false;
        const auto* own = dynamic_cast<const Exception*>(&e);
        UserInteraction().ShowError(own ? own->Message() : QString::fromLocal8Bit(e.what()));
        return;
    }
    FWorking = false;
    if (FAnnuleren)
        reject();
    else
        accept();
}

// During a run this only leaves a request, and cmdStartClick closes the dialog once the loop has
// stopped. Closing here would end the dialog while Start is still using it.
void TfrmPrintLijst::cmdAnnulerenClick()
{
    FAnnuleren = true;
    if (!FWorking)
        reject();
}

void TfrmPrintLijst::Start()
{
    FWorking = true;
    FAnnuleren = false;
    const int row = ui->lbxDocumentNaam->currentRow();
    // Row 0 is the standard document and -1 means no row; both give "printen". A later row with
    // the text "per straat" gives "printen_per_straat".
    if (row > 0)
        FDocumentNaam =
            QStringLiteral("printen_") + ui->lbxDocumentNaam->item(row)->text().replace(u' ', u'_');
    else
        FDocumentNaam = QStringLiteral("printen");
    Status(QStringLiteral("Start"));
    if (!FListView)
        throw Exception(QStringLiteral("uPrintLijst: Listview not assigned!"));
    if (!FBedrijfNode)
        throw Exception(QStringLiteral("uPrintLijst: Bedrijfnode not assigned!"));

    TmodXmlMotorHelper helper(nullptr, &FData.Db(), &FData);
    TmodXmlMotorImportExport binding(nullptr, &helper);
    const int count = FListView->topLevelItemCount();
    ui->ProgressBar->setRange(0, count);
    ui->ProgressBar->setValue(0);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = FListView->topLevelItem(i);
        Status(QStringLiteral("Bedrijf : ") + item->text(0));
        // Tested before anything is written for this subject, so a cancelled run holds no
        // half-finished record. Records of earlier subjects stay in the caller's nodes.
        if (FAnnuleren)
            break;
        ui->ProgressBar->setValue(ui->ProgressBar->value() + 1);
        // The index counts sub-texts, which start one column further on: the default 4 reads
        // column 5. The value there is used as a subject number, and text that is not a number
        // becomes 0.
        const int subject = item->text(FIndexBedrijfID + 1).trimmed().toInt();
        binding.SetSubjectID(subject);
        // A subject without a company is written as a sub-person if it is one and the caller
        // supplied a node for it; otherwise it is passed over.
        if (binding.BedrijfID() <= 0) {
            if (binding.SubPersoonID() > 0 && FSubPersoonNode)
                binding.XmlWriteSubpersoon(FSubPersoonNode);
        } else {
            const int proces = FData.GetAnyProcesID(subject);
            binding.SetProcesID(proces);
            binding.XmlWriteBedrijf(FBedrijfNode);
            const QString id = QString::number(binding.BedrijfID());
            // The record just written is found again by the text of its bedrijfid child, because
            // the additions below belong inside it. The first match is taken, and without a match
            // they are left out.
            xmlNodePtr record = nullptr;
            for (xmlNodePtr c = FBedrijfNode->children; c && !record; c = c->next)
                if (c->type == XML_ELEMENT_NODE && GetXMLChildText(c, "bedrijfid") == id)
                    record = c;
            if (record) {
                helper.XmlWriteVergunningHouders(record);
                AddChild(record, "totoppervlakte",
                         FData.Db().GetText(
                             QStringLiteral("SELECT SUM(OPPERVLAKTE) FROM LOKALITEIT WHERE BEDRIJFNR = %1")
                                 .arg(id)));
                AddChild(record, "registratienummer", FData.GetRegistratieNummerFromProces(proces));
                AddChild(record, "melding", item->text(8));
            }
        }
        // So that the cancel button is heard between subjects.
        QCoreApplication::processEvents();
    }
}
