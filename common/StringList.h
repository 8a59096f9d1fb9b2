// The string list of the original runtime: lines with an object slot each,
// name=value access with case-insensitive names, "Text" with CR LF after each line,
// optional sorting and ownership of the objects.
#pragma once

#include "common/Exception.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

// Base of the objects that hang behind list lines (TKeyValue and others).
class TObject {
public:
    virtual ~TObject() = default;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);
    ~TStringList();

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // Room for Count entries in all, for a caller that knows how many follow.
    void Reserve(int Count) { FItems.reserve(std::size_t(std::max(Count, 0))); }
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, const QString& s);
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* object);

    int Add(const QString& s);
    int AddObject(const QString& s, TObject* object);
    void AddStrings(const TStringList& other);
    void Insert(int index, const QString& s);
    void InsertObject(int index, const QString& s, TObject* object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);

    int IndexOf(const QString& s) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const TObject* object) const;

    // name=value lines; the separator is NameValueSeparator ("=").
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);
    QString Values(const QString& name) const;
    // An empty value removes the line, as in the original.
    void SetValues(const QString& name, const QString& value);

    // Every line followed by CR LF.
    QString Text() const;
    // Splits at CR LF, LF or CR; a last line without a break counts.
    void SetText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool v);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool v) { FOwnsObjects = v; }
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }

    void Sort();
    // Sorts with a comparison of two line indexes, like the original's CustomSort.
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
    // Binary search in a sorted list: true when found; index is where it is or would go.
    bool Find(const QString& s, int& index) const;

    // UTF-8 (a leading byte-order mark is skipped); false when the file cannot be read.
    bool LoadFromFile(const QString& fileName);
    // UTF-8 without a byte-order mark; false when the file cannot be written.
    bool SaveToFile(const QString& fileName) const;

    QStringList ToQStringList() const;
    static TStringList FromQStringList(const QStringList& lines);

private:
    struct TItem {
        QString Str;
        TObject* Obj = nullptr;
    };
    int CompareStrings(const QString& a, const QString& b) const;
    void CheckIndex(int index) const;
    void FreeObject(TObject* o);
    int InsertSorted(const QString& s, TObject* object);

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    bool FStrictDelimiter = false;
    TDuplicates FDuplicates = dupIgnore;
    QChar FNameValueSeparator = '=';
    QChar FDelimiter = ',';
    QChar FQuoteChar = '"';
};
