/*
 * Builds the graphs, nodes and data items of a data case from a compiled model in one pass,
 * entering each node and item in the case's index as it goes, and makes the first graph current.
 */
#include "QorEngine/runtime/uCompiledCase.h"

#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/runtime/uDataCase.h"

void CompiledModelToDataCase(const TCompiledModel& Model, TDataCase& DataCase)
{
    DataCase.SetModelName(Model.Name);
    DataCase.SetSourceTree(Model.Tree.get());
    TGraph* first = nullptr;
    for (int g = 0; g < Model.Graphs.size(); ++g) {
        const TCompiledGraph& compiled = Model.Graphs[g];
        TGraph* graph = DataCase.AddGraph();
        graph->SetIndex(g);
        graph->SetName(compiled.Name);
        graph->SetSourceTreeIndex(compiled.SourceTreeIndex);
        graph->SetIteration(0);
        graph->SetLoaded(true);
        for (const TCompiledNode& compiledNode : compiled.Nodes) {
            TNode* node = graph->AddNode();
            // A node's number is the position of its declaration, as goto and runto name it.
            node->SetIndex(compiledNode.SourceTreeIndex);
            node->SetSourceTreeIndex(compiledNode.SourceTreeIndex);
            node->SetName(compiledNode.Name);
            node->SetIteration(0);
            node->SetStartStatementIndex(compiledNode.StartStatementIndex);
            node->SetCurrentStatementIndex(compiledNode.StartStatementIndex);
            node->SetLoaded(true);
            // The index files a node under its SourceTreeIndex at this moment, so that number has
            // to be set before.
            DataCase.AddNode(node);
            for (const TCompiledData& compiledData : compiledNode.Data) {
                TData* data = node->AddData();
                data->SetIndex(compiledData.Index);
                data->SetName(compiledData.Name);
                data->SetDatasetName(compiledData.DatasetName);
                data->SetIteration(0);
                // AddData uses the item's Index as key, so it comes after SetIndex.
                DataCase.AddData(data);
            }
        }
        // A graph without nodes gets no start node.
        if (graph->NodeCount() > 0) {
            graph->SetStartNodeIndex(graph->GetNode(0)->Index());
            graph->SetCurrentNodeIndex(graph->GetNode(0)->Index());
        }
        // SetCurrentNodeIndex can mark the graph as changed, so the mark is cleared after the
        // building is done.
        graph->SetChanged(false);
        if (!first)
            first = graph;
    }
    // A model without graphs leaves the case without a current graph.
    if (first)
        DataCase.SetCurrentGraph(first);
}
