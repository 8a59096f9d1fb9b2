// Conversions of the value model: the dataset text (reader and writer), copies,
// empty datasets shaped like a graph of a data case, and the tree view of a model.
#pragma once

#include "QorEngine/model/uVarModel.h"

#include <QString>
#include <memory>

class TDataCase;

// A new model read from dataset text; none when the text is not a complete dataset.
std::unique_ptr<TVarModel> StringToVarModel(const QString& Text);
std::unique_ptr<TVarModel> StringToVarModel(QStringView Text);
// The dataset text of a model; leaves the current row and node at the last ones written.
// Raises "Varmodel not assigned" for none.
QString VarModelToString(TVarModel* Model, bool Escape = false);
// A copy with the same rows, nodes and cells; iterations renumbered to the positions.
std::unique_ptr<TVarModel> CopyVarModel(const TVarModel* Model);

// An empty dataset shaped like a graph of the data case (iteration 0): one row, its nodes and
// empty cells; a dataset variable gets the empty dataset of its row graph, nested to a
// bounded depth. None when there is no such graph. Callers pass Depth 0.
std::unique_ptr<TVarModel> GraphToVarModel(TDataCase* DataCase, const QString& GraphName, int Depth = 0);
// One row per in-path iteration of the graph, with the current values.
std::unique_ptr<TVarModel> GraphIterationsToVarModel(TDataCase* DataCase, const QString& GraphName,
                                                     const QString& RowName);

// The internal position of a visible row, or of the last visible row when ExternalIndex lies
// past the end; Beyond tells how far past it lies. For no model 0 and Beyond unchanged.
int ExternalToInternalIndex(const TVarModel* Model, int ExternalIndex);
int ExternalToInternalIndex(const TVarModel* Model, int ExternalIndex, int& Beyond);

// Whether a value is exactly one nested dataset text, as the writer puts it raw in a cell.
bool IsNestedDatasetText(QStringView Value);

// The tree the value window shows; the screens implement it over their own tree widget.
// Items are numbered by the implementation; -1 stands for none (the top level).
class TValueTreeView {
public:
    virtual ~TValueTreeView() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;
    // Adds an item under Parent (-1: at the top) and returns its number.
    virtual int AddChild(int Parent, const QString& Text) = 0;
    // Scrolls the first item into view.
    virtual void MakeFirstVisible() = 0;
};

// Adds the rows, nodes and cells of a model under Parent; a cell whose value is dataset
// text gets the tree of that dataset. Raises "Treeview is nil" / "Varmodel is nil".
void VarModelToTreeView(TValueTreeView* TreeView, TVarModel* Model, int Parent = -1);
