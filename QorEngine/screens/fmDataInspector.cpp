/*
 * Fills a debug dialog from a data case: Refresh() copies the nodes of the case's path into FNodes
 * and the list widget, and ShowSelectedNode() turns the current row back into a node and fills the
 * data rows and the source memo from it. Clicks, key releases and column headers lead to
 * ShowSelectedNode() again, so the views are rebuilt rather than patched. FNodes and the list
 * widget must stay in step, because the row number is what links them.
 */
#include "QorEngine/screens/fmDataInspector.h"

#include "QorEngine/language/uQorParser.h"
#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/screens/fmValue.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "ui_fmDataInspector.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

TfrmDataInspector::TfrmDataInspector(QWidget* Parent)
    : QDialog(Parent), ui(new Ui::TfrmDataInspector), FSource(std::make_unique<TSourceTreeNodes>()),
      FLauncher(StartEditorProcess)
{
    ui->setupUi(this);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({180, 560});
    ui->Splitter2->setSizes({280, 220});
    ui->lstvData->header()->setSectionsClickable(true);
    ui->lstvData->setColumnWidth(0, 130);
    ui->lstvData->setColumnWidth(1, 200);
    // The dialog is the parent and so deletes the value window; FValueForm needs no delete of its
    // own.
    FValueForm = new TfrmValue(this);
    connect(ui->lbxNodes, &QListWidget::itemClicked, this, [this] { ShowSelectedNode(); });
    ui->lbxNodes->installEventFilter(this);
    connect(ui->lstvData->header(), &QHeaderView::sectionClicked, this, &TfrmDataInspector::ColumnClick);
    connect(ui->lstvData, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedData(); });
}

// Defaulted here, where the Ui class and the source tree are complete types, which their
// unique_ptr members need to delete them.
TfrmDataInspector::~TfrmDataInspector() = default;

void TfrmDataInspector::SetDataCase(TDataCase* Value)
{
    // Nothing of another case may stay reachable: it may be freed already.
    if (Value != FDataCase) {
        FValueForm->Clear();
        FNodes.clear();
        ui->lbxNodes->clear();
        // FDataCase still holds the former case here, but with FNodes empty SelectedNode() gives
        // null, so this call just empties the views.
        ShowSelectedNode();
    }
    FDataCase = Value;
    if (!Value)
        Refresh();
}

void TfrmDataInspector::SetSource(const QString& Value)
{
    TQorParser parser;
    parser.SetSourceText(Value);
    parser.Parse();
    // The tree must be taken over because the parser ends with this method. The memo keeps its old
    // text until ShowSelectedNode() runs again.
    FSource = parser.TakeParseNodeList();
}

TNode* TfrmDataInspector::SelectedNode() const
{
    const int row = ui->lbxNodes->currentRow();
    return row >= 0 && row < static_cast<int>(FNodes.size()) ? FNodes[static_cast<std::size_t>(row)]
                                                             : nullptr;
}

void TfrmDataInspector::Refresh(TNode* ANode)
{
    if (!isVisible())
        return;
    // Without ANode the node shown before stays selected while the path still names it.
    TNode* select = ANode ? ANode : SelectedNode();
    // The selection had to be read before this point, since SelectedNode() depends on both FNodes
    // and the current row.
    FNodes = FDataCase ? InspectorNodes(*FDataCase) : std::vector<TNode*>();
    ui->lbxNodes->clear();
    for (TNode* node : FNodes)
        ui->lbxNodes->addItem(InspectorNodeLabel(*node));
    // Pointers are compared, not followed, so a node that has left the path does no harm here.
    const auto found = std::find(FNodes.begin(), FNodes.end(), select);
    if (found != FNodes.end())
        ui->lbxNodes->setCurrentRow(static_cast<int>(found - FNodes.begin()));
    ShowSelectedNode();
    if (FEditor.isEmpty())
        FValueForm->Clear();
}

void TfrmDataInspector::ShowSelectedNode()
{
    ui->lstvData->clear();
    ui->memSource->clear();
    TNode* node = SelectedNode();
    if (!node || !FDataCase)
        return;
    std::vector<TInspectorRow> rows = InspectorRows(*FDataCase, *node);
    SortInspectorRows(rows, FKolom, FSortType, FDataCase->FormatSettings());
    for (const TInspectorRow& row : rows)
        new QTreeWidgetItem(ui->lstvData, {row.Name, row.Value, row.Status});
    if (!FShowSource)
        return;
    TSourceTreeNode* source = FSource ? FSource->GetItem(node->Index()) : nullptr;
    if (!source || source->NodeType() != snNode)
        return;
    // A new printer for each node keeps the text of the node shown before out of the memo.
    FPrettyPrinter = TPrettyprinter();
    try {
        FPrettyPrinter.WriteNode(source);
    } catch (const Exception& e) {
        Log().AddLog(ltError, QStringLiteral("Data inspector: ") + e.Message());
    }
    // After an exception this still shows what the printer had collected up to then.
    ui->memSource->setPlainText(FPrettyPrinter.Source().join(QLatin1Char('\n')));
}

void TfrmDataInspector::ColumnClick(int Column)
{
    // From column 0 ascending, a click on column 0 gives descending; a click on column 1 then
    // sorts the values, still descending.
    if (Column == FKolom)
        FSortType = FSortType == stAscending ? stDescending : stAscending;
    else
        FKolom = Column;
    ShowSelectedNode();
}

void TfrmDataInspector::OpenSelectedData()
{
    TNode* node = SelectedNode();
    QTreeWidgetItem* row = ui->lstvData->currentItem();
    if (!node || !row)
        return;
    TData* data = node->GetDataByName(row->text(0));
    if (!data)
        return;
    if (FEditor.isEmpty()) {
        FValueForm->UpdateValue(data);
        FValueForm->show();
        FValueForm->raise();
        return;
    }
    QString error;
    const QString fileName =
        WriteValueFile(FSaveDir, InspectorNodeLabel(*node), data->Name(), data->Value(), error);
    if (fileName.isEmpty()) {
        Log().AddLog(ltError, error);
        UserInteraction().ShowError(error);
        return;
    }
    // The editor starts in the folder of the value file. If it fails to start, the file stays on
    // disk.
    if (!FLauncher(FEditor, EditorArguments(FArguments, fileName), QFileInfo(fileName).absolutePath())) {
        error = QStringLiteral("The editor \"%1\" could not be started").arg(FEditor);
        Log().AddLog(ltError, error);
        UserInteraction().ShowError(error);
    }
}

bool TfrmDataInspector::eventFilter(QObject* Watched, QEvent* Event)
{
    // Keys move the current row on the press, so by the release it is the new one; itemClicked
    // covers the mouse only.
    if (Watched == ui->lbxNodes && Event->type() == QEvent::KeyRelease)
        ShowSelectedNode();
    return QDialog::eventFilter(Watched, Event);
}
