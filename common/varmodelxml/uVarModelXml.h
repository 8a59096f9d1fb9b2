// The engine's value model to and from the data-exchange XML: rows of a dataset
// written as one element each, and record elements poured back into rows. Kept out
// of common/ itself because it builds on the engine library, which builds on common/.
#pragma once

#include "QorEngine/model/uVarModel.h"

#include <libxml/tree.h>

// For each visible row with a node "export": an element named after the row under
// ParentNode, holding one element per data item of that node with its value.
void CopyVarModelToXML(TVarModel& VarModel, xmlNodePtr ParentNode);
// Each child element of Node fills one row: the first row is the template, each
// further child a new row made like it; the data items of a row's node "import" take
// the texts of the child's sub-elements of the same name (empty when absent). No child
// element leaves the model without rows. A model without rows raises.
void CopyXMLToVarModel(TVarModel& VarModel, xmlNodePtr Node);
