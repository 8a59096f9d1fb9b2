// The list of integers in which every program keeps identifiers. It keeps neither
// unique nor sorted values: callers that need unique values test IndexOf first.
#pragma once

#include <initializer_list>
#include <vector>

class TIntegerList {
public:
    TIntegerList() = default;
    TIntegerList(std::initializer_list<int> values) : FItems(values) {}

    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    // Raises EListError "List index out of bounds (%d)" outside 0..Count-1.
    void Delete(int Index);

    int Add(int AInteger);
    // Index may be Count (append).
    void Insert(int Index, int AInteger);
    int GetInteger(int Index) const;
    void SetInteger(int Index, int Value);
    int operator[](int Index) const { return GetInteger(Index); }

    // First equal value, -1 when absent.
    int IndexOf(int AInteger) const;
    // Removes the first equal value; its former index or -1.
    int Remove(int AInteger);
    // Raise "First failed: No values in list" / "Last failed: No values in list" when empty.
    int First() const;
    int Last() const;

    std::vector<int>::const_iterator begin() const { return FItems.begin(); }
    std::vector<int>::const_iterator end() const { return FItems.end(); }

private:
    void CheckIndex(int Index) const;
    std::vector<int> FItems;
};
