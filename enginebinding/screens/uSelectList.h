// A string list that remembers which of its lines are selected, in the order in which they
// were selected: the option lists of the question renderer pass through it between the
// case's datasets and the list controls. No widgets here; the list-box copies live with the
// controls.
#pragma once

#include "common/QorIntlist.h"
#include "common/StringList.h"

class TSelectList : public TStringList {
public:
    TSelectList() = default;

    // Empties the lines and the selection.
    void Clear();
    bool Selected(int Index) const { return FSelectedList.IndexOf(Index) >= 0; }
    // True adds the position when it is not there yet; false removes it.
    void SetSelected(int Index, bool Value);
    // The position selected first; -1 when nothing is selected.
    int ItemIndex() const { return FSelectedList.Count() > 0 ? FSelectedList[0] : -1; }
    // The selected positions in selection order.
    const TIntegerList& SelectedList() const { return FSelectedList; }

private:
    TIntegerList FSelectedList;
};
