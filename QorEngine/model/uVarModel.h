// The in-memory value model of a dataset variable: rows (graphs) of named nodes of
// named cells, with a tuple status and a visibility per row. Visible rows have an
// external number: their position among the visible rows in internal order.
#pragma once

#include "common/Exception.h"

#include <QList>
#include <QString>
#include <vector>

enum TTupleStatus : quint8 { tsDeleted, tsNew, tsNormal };
enum TTupleVisibility : quint8 { tvVisible, tvInvisible };

// The words of the dataset text ("delete", "new", "normal"; "visible", "invisible").
QString TupleStatusWord(TTupleStatus Status);
QString TupleVisibilityWord(TTupleVisibility Visibility);

struct TDataRec {
    QString Name;
    QString Value;
};

struct TNodeRec {
    std::vector<TDataRec> Datas;
    QString Name;
};

struct TGraphRec {
    qint32 Iteration = 0;
    QString Name;
    TTupleStatus TupleStatus = tsNormal;
    TTupleVisibility TupleVisibility = tvVisible;
    std::vector<TNodeRec> Nodes;
};

// Positions that do not lie within the model.
QOR_DECLARE_EXCEPTION(EVarModelError, Exception)

class TVarModel {
public:
    TVarModel() = default;

    int CurrentData() const { return FCurrentData; }
    void SetCurrentData(int Value) { FCurrentData = Value; }
    int CurrentNode() const { return FCurrentNode; }
    void SetCurrentNode(int Value) { FCurrentNode = Value; }
    int CurrentGraph() const { return FCurrentGraph; }
    void SetCurrentGraph(int Value) { FCurrentGraph = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }

    // Rows.
    int GraphCount() const { return static_cast<int>(FGraphs.size()); }
    int ExternalGraphCount() const { return static_cast<int>(FInternalIDList.size()); }
    // -1 when ExternalIndex is negative or not below ExternalGraphCount.
    int GetInternalIndex(int ExternalIndex) const;
    // A negative Iteration becomes the new row's position; the new row is current.
    int AddGraph(const QString& Name, TTupleStatus TupleStatus, TTupleVisibility TupleVisibility,
                 int Iteration);
    // A new visible row with status tsNew and a copy of the nodes and cells of row 0.
    int AddGraphLikeFirst();
    void InsertGraph(int ExternalIndex, const QString& Name, TTupleStatus TupleStatus,
                     TTupleVisibility TupleVisibility);
    void DeleteGraph(int InternalIndex);
    void SwapGraph(int GraphIndex1, int GraphIndex2);
    TGraphRec GetGraph(int Index) const;
    // Exact comparison; -1 when none.
    int GetGraphByName(const QString& Name) const;
    void SetGraphIteration(int Index, int Iteration);
    void SetGraphName(int Index, const QString& Name);
    void SetTupleStatus(int Index, TTupleStatus TupleStatus);
    void SetTupleVisibility(int InternalIndex, TTupleVisibility TupleVisibility);

    // Nodes of the current row.
    int AddNode(const QString& Name);
    int NodeCount() const;
    TNodeRec GetNode(int Index) const;
    // Exact comparison; -1 when none or when there is no current row.
    int GetNodeByName(const QString& Name) const;
    int GetNodeByName(QStringView Name) const { return FindNode(Name); }
    void DeleteNode(int Index);

    // Cells of the current node of the current row.
    int AddData(const QString& Name, const QString& Value);
    int DataCount() const;
    TDataRec GetData() const;
    TDataRec GetData(int DataIndex) const;
    TDataRec GetData(int NodeIndex, int DataIndex) const;
    TDataRec GetData(int GraphIndex, int NodeIndex, int DataIndex) const;
    // "cell", "node.cell" or "row.node.cell" (the cell name may hold further dots). Moves
    // the current row and node as it goes, also when it fails; -1 when not found.
    int GetDataByName(const QString& Name);
    int GetDataByName(QStringView Name);
    void SetData(const QString& AValue);
    // Every cell of every row with these row, node and cell names (ignoring case).
    void SetData(const QString& GraphName, const QString& NodeName, const QString& DataName,
                 const QString& AValue);
    void DeleteData(int Index);

    // The stated invariant: the internal ID list holds exactly the visible rows, ascending.
    bool InternalIDListValid() const;
    const QList<int>& InternalIDList() const { return FInternalIDList; }

    // Read access without copying, for the dataset text writer and the other routines of
    // the engine that walk whole models.
    const TGraphRec& GraphRef(int Index) const;
    TGraphRec& GraphRef(int Index);

private:
    int FindGraph(QStringView Name) const;
    int FindNode(QStringView Name) const;
    int FindData(QStringView Name) const;
    TGraphRec& CurrentGraphRec();
    const TGraphRec& CurrentGraphRec() const;
    TNodeRec& CurrentNodeRec();
    const TNodeRec& CurrentNodeRec() const;
    void CheckGraphIndex(int Index) const;
    void RenumberAndRebuild();
    void RebuildInternalIDList();

    // A new model starts at positions 0, like the original.
    int FCurrentData = 0;
    int FCurrentNode = 0;
    int FCurrentGraph = 0;
    std::vector<TGraphRec> FGraphs;
    QString FName;
    QList<int> FInternalIDList;
};
