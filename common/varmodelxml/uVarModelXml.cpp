/*
 * Carries values between the rows of a model and a libxml2 tree, one function per direction.
 * Writing reads the data items of a row's node "export", reading fills those of its node "import".
 * Both make a row current before they ask for a node by name, then use the returned index on that
 * same row.
 */
#include "common/varmodelxml/uVarModelXml.h"

#include "common/Exception.h"
#include "common/qorxmllib.h"

void CopyVarModelToXML(TVarModel& VarModel, xmlNodePtr ParentNode)
{
    for (int g = 0; g < VarModel.GraphCount(); ++g) {
        const TGraphRec& graph = VarModel.GraphRef(g);
        if (graph.TupleVisibility != tvVisible)
            continue;
        VarModel.SetCurrentGraph(g);
        const int node = VarModel.GetNodeByName(QStringLiteral("export"));
        if (node < 0)
            continue;
        xmlNodePtr row = NewXMLNode(ParentNode->doc, graph.Name);
        if (!row)
            continue;
        xmlAddChild(ParentNode, row);
        for (const TDataRec& data : graph.Nodes[node].Datas) {
            if (xmlNodePtr item = NewXMLNode(ParentNode->doc, data.Name, data.Value))
                xmlAddChild(row, item);
        }
    }
}

void CopyXMLToVarModel(TVarModel& VarModel, xmlNodePtr Node)
{
    if (VarModel.GraphCount() == 0)
        throw Exception(QStringLiteral("CopyXMLToVarModel:VarModel.GraphCount = 0"));
    // The first row is the template of every record.
    while (VarModel.GraphCount() > 1)
        VarModel.DeleteGraph(VarModel.GraphCount() - 1);
    // Counts element children alone, so whitespace text between records does not shift the rows.
    // The first record reuses the template row: three records call AddGraphLikeFirst twice and
    // fill rows 0, 1 and 2.
    int row = 0;
    for (xmlNodePtr record = Node->children; record; record = record->next) {
        if (record->type != XML_ELEMENT_NODE)
            continue;
        if (row > 0)
            VarModel.AddGraphLikeFirst();
        VarModel.SetCurrentGraph(row);
        const int node = VarModel.GetNodeByName(QStringLiteral("import"));
        if (node >= 0) {
            for (TDataRec& data : VarModel.GraphRef(row).Nodes[node].Datas)
                data.Value = GetXMLChildText(record, data.Name);
        }
        ++row;
    }
    if (row == 0)
        VarModel.DeleteGraph(0);
}
