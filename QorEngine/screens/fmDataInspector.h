// The data inspector: a debug window over a running engine. It lists the nodes the case
// has passed, shows a node's data items with value and status and the node's model
// source, and opens a value in the value window or, with an outside editor, as a file.
#pragma once

#include "QorEngine/language/uGenerateSource.h"
#include "QorEngine/screens/uDataInspectorRules.h"

#include <QDialog>
#include <memory>
#include <vector>

class TDataCase;
class TNode;
class TSourceTreeNodes;
class TfrmValue;

namespace Ui {
class TfrmDataInspector;
}

class TfrmDataInspector : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDataInspector(QWidget* Parent = nullptr);
    ~TfrmDataInspector() override;

    TDataCase* DataCase() const { return FDataCase; }
    // Not owned; none makes the value window forget its item.
    void SetDataCase(TDataCase* Value);
    // Parses the model text and keeps the tree, whatever errors the parse found.
    void SetSource(const QString& Value);
    const QString& Editor() const { return FEditor; }
    void SetEditor(const QString& Value) { FEditor = Value; }
    const QString& SaveDir() const { return FSaveDir; }
    void SetSaveDir(const QString& Value) { FSaveDir = Value; }
    const QString& Arguments() const { return FArguments; }
    void SetArguments(const QString& Value) { FArguments = Value; }
    bool ShowSource() const { return FShowSource; }
    void SetShowSource(bool Value) { FShowSource = Value; }
    // How the editor starts; StartEditorProcess unless set.
    void SetEditorLauncher(TEditorLauncher Value) { FLauncher = std::move(Value); }

    // Refills the node list from the case's path (only while shown) and selects ANode.
    void Refresh(TNode* ANode = nullptr);
    // The value window, owned by the inspector.
    TfrmValue* ValueForm() const { return FValueForm; }
    // The node whose items are shown, or none.
    TNode* SelectedNode() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowSelectedNode();
    void ColumnClick(int Column);
    void OpenSelectedData();

    std::unique_ptr<Ui::TfrmDataInspector> ui;
    TfrmValue* FValueForm = nullptr;
    TDataCase* FDataCase = nullptr;
    QString FEditor;
    QString FSaveDir;
    QString FArguments;
    std::unique_ptr<TSourceTreeNodes> FSource;
    bool FShowSource = false;
    TPrettyprinter FPrettyPrinter;
    int FKolom = 0;
    TSortType FSortType = stAscending;
    TEditorLauncher FLauncher;
    // The nodes of lbxNodes, by row.
    std::vector<TNode*> FNodes;
};
