/*
 * Keeps selected line positions in a list beside the lines.
 */
#include "enginebinding/screens/uSelectList.h"

void TSelectList::Clear()
{
    // Unqualified, this would call itself without end.
    TStringList::Clear();
    FSelectedList.Clear();
}

void TSelectList::SetSelected(int Index, bool Value)
{
    const int at = FSelectedList.IndexOf(Index);
    // Selecting 2, 0, 2 leaves 2, 0.
    if (Value && at < 0)
        FSelectedList.Add(Index);
    else if (!Value && at >= 0)
        FSelectedList.Delete(at);
}
