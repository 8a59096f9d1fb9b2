// The list of integers in which every program keeps identifiers.
#include "common/QorIntlist.h"

#include "common/Exception.h"

#include <algorithm>

// Every indexed access passes through here first, because the vector's operator[] and iterators do
// no checking. On an empty list every index throws.
void TIntegerList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TIntegerList::Delete(int Index)
{
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

int TIntegerList::Add(int AInteger)
{
    FItems.push_back(AInteger);
    return Count() - 1;
}

void TIntegerList::Insert(int Index, int AInteger)
{
    // Count itself is let through, since CheckIndex would reject it: Insert(3, x) on a three-item
    // list appends.
    if (Index != Count())
        CheckIndex(Index);
    FItems.insert(FItems.begin() + Index, AInteger);
}

int TIntegerList::GetInteger(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

void TIntegerList::SetInteger(int Index, int Value)
{
    CheckIndex(Index);
    FItems[size_t(Index)] = Value;
}

int TIntegerList::IndexOf(int AInteger) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), AInteger);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TIntegerList::Remove(int AInteger)
{
    const int index = IndexOf(AInteger);
    // The index comes straight from IndexOf, so it needs no second check. With 5, 7, 5 a Remove(5)
    // leaves 7, 5 and returns 0.
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
    return index;
}

int TIntegerList::First() const
{
    // front() on an empty vector is undefined, hence the test; Last does the same for back().
    if (FItems.empty())
        throw EListError(QStringLiteral("First failed: No values in list"));
    return FItems.front();
}

int TIntegerList::Last() const
{
    if (FItems.empty())
        throw EListError(QStringLiteral("Last failed: No values in list"));
    return FItems.back();
}
