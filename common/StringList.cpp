/*
 * Keeps text lines, each paired with an object pointer, in one vector. Lines that are added, or
 * parsed from plain, delimited or file text, all go through AddObject, which appends them or, on a
 * sorted list, lets a binary search choose the place and applies the duplicates rule. That search
 * relies on the lines being ordered by the current comparison, so a change of case sensitivity
 * sorts again. The ownership flag decides whether an object is deleted when its line is removed,
 * its slot is overwritten or the list is cleared.
 */
#include "common/StringList.h"

#include "common/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

// The members already have their defaults here, so the assignment clears an empty list and then
// copies.
TStringList::TStringList(const TStringList& other)
{
    *this = other;
}

TStringList& TStringList::operator=(const TStringList& other)
{
    // Without this test, assigning a list to itself would clear the lines before they were copied.
    if (this == &other)
        return *this;
    // Must run before the flags are copied: the old objects are freed under this list's own
    // ownership setting.
    Clear();
    // Objects are shared, never owned twice.
    FItems = other.FItems;
    FSorted = other.FSorted;
    FCaseSensitive = other.FCaseSensitive;
    // The target gives up ownership even if it had it before, so the pointers stay valid no longer
    // than their real owner keeps them.
    FOwnsObjects = false;
    FStrictDelimiter = other.FStrictDelimiter;
    FDuplicates = other.FDuplicates;
    FNameValueSeparator = other.FNameValueSeparator;
    FDelimiter = other.FDelimiter;
    FQuoteChar = other.FQuoteChar;
    return *this;
}

TStringList::~TStringList()
{
    Clear();
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::FreeObject(TObject* o)
{
    // Deleting a null pointer does nothing, so lines without an object need no test. The virtual
    // destructor of TObject makes this right for derived classes.
    if (FOwnsObjects)
        delete o;
}

const QString& TStringList::Strings(int index) const
{
    CheckIndex(index);
    // The reference points into the vector, so it must not be kept across a change of the list.
    return FItems[std::size_t(index)].Str;
}

void TStringList::SetStrings(int index, const QString& s)
{
    CheckIndex(index);
    FItems[std::size_t(index)].Str = s;
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[std::size_t(index)].Obj;
}

void TStringList::SetObjects(int index, TObject* object)
{
    CheckIndex(index);
    TItem& it = FItems[std::size_t(index)];
    // Storing the same pointer again must not free it, or the slot would be left holding a deleted
    // object.
    if (it.Obj != object)
        FreeObject(it.Obj);
    it.Obj = object;
}

int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    // The one comparison behind searching, sorting, duplicates and names. Under the default
    // setting "Abc" and "ABC" are equal.
    return a.compare(b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Narrows lo..hi until they cross; lo then is the first place whose line is not less than s. In a,
// c, e a search for "d" moves lo to 2, then hi to 1, and gives index 2 with false. The lines must
// be sorted by CompareStrings.
bool TStringList::Find(const QString& s, int& index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(FItems[std::size_t(mid)].Str, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without duplicates a hit is the sole one, and lo = mid, now above hi, ends the
                // loop. With dupAccept the search goes on to the left and ends at the first of the
                // equal lines.
                if (FDuplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringList::InsertSorted(const QString& s, TObject* object)
{
    int index = 0;
    if (Find(s, index)) {
        // The index of the line already present is returned; neither s nor object is stored.
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EListError(QStringLiteral("String list does not allow duplicates"));
    }
    // With dupAccept index is that of the first equal line, so a new duplicate goes in front of
    // the older ones.
    FItems.insert(FItems.begin() + index, TItem{s, object});
    return index;
}

int TStringList::Add(const QString& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, TObject* object)
{
    // On a sorted list the returned index is the place found for the line, which need not be the
    // last.
    if (FSorted)
        return InsertSorted(s, object);
    FItems.push_back(TItem{s, object});
    return Count() - 1;
}

void TStringList::AddStrings(const TStringList& other)
{
    for (const TItem& it : other.FItems)
        AddObject(it.Str, it.Obj);
}

void TStringList::Insert(int index, const QString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, TObject* object)
{
    // A sorted list picks the place itself; a place given by the caller could break the order that
    // Find needs.
    if (FSorted)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
    // CheckIndex is not used because index == Count is valid here and appends.
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FItems.insert(FItems.begin() + index, TItem{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    // The pointer is saved and the line erased first, so that the object's destructor runs when
    // the list no longer refers to it.
    TObject* o = FItems[std::size_t(index)].Obj;
    FItems.erase(FItems.begin() + index);
    FreeObject(o);
}

void TStringList::Clear()
{
    // The lines are swapped out before the objects are freed, so the list is already empty while
    // destructors run. The vector's capacity goes with them.
    std::vector<TItem> items;
    items.swap(FItems);
    for (TItem& it : items)
        FreeObject(it.Obj);
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
}

void TStringList::Move(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    // Copied out because erase destroys the line. The target counts in the list after the removal:
    // in a, b, c, d Move(0, 2) gives b, c, a, d.
    TItem it = FItems[std::size_t(from)];
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, it);
}

int TStringList::IndexOf(const QString& s) const
{
    // The sorted list uses the binary search; otherwise the first equal line is found by walking
    // the list.
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[std::size_t(i)].Str, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[std::size_t(i)].Str;
        const qsizetype p = s.indexOf(FNameValueSeparator);
        // Lines without a separator are passed over, so they never match, not even an empty name.
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[std::size_t(i)].Obj == object)
            return i;
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString& s = Strings(index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    // The split is at the first separator: "a=b=c" has the name "a" and, in ValueFromIndex, the
    // value "b=c".
    return p >= 0 ? s.left(p) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& s = Strings(index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value)
{
    SetStrings(index, Names(index) + FNameValueSeparator + value);
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    // The whole line is rewritten with the caller's spelling of the name: SetValues("size", "2")
    // turns "Size=1" into "size=2" when case is ignored.
    if (i >= 0)
        SetStrings(i, name + FNameValueSeparator + value);
    else
        Add(name + FNameValueSeparator + value);
}

QString TStringList::Text() const
{
    QString out;
    for (const TItem& it : FItems) {
        out += it.Str;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TStringList::SetText(const QString& text)
{
    Clear();
    // Reserved after Clear, which gives the capacity away. The count is an estimate from LF alone;
    // text broken by single CRs makes the vector grow as usual.
    FItems.reserve(std::size_t(text.count(u'\n')) + 1);
    // Model sources of many thousand lines come through here: the characters are scanned
    // in place and each line made once.
    const QChar* const data = text.constData();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        // Characters above CR are dismissed by the first comparison; lower ones such as tab fail
        // the second and also stay part of the line.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        Add(QString(data + start, i - start));
        // CR LF is one break. Without the skip "a\r\nb" would yield an empty line between "a" and
        // "b".
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // After a final break start equals n and nothing is added, so the output of Text does not gain
    // an empty line when read back.
    if (start < n)
        Add(QString(data + start, n - start));
}

QString TStringList::DelimitedText() const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[std::size_t(i)].Str;
        // Quotes are needed wherever SetDelimitedText would otherwise stop or misread: at a quote,
        // a delimiter or, unless strict, a blank or control character.
        bool quote = s.contains(FQuoteChar) || s.contains(FDelimiter);
        if (!FStrictDelimiter)
            for (QChar c : s)
                if (c.unicode() <= ' ')
                    quote = true;
        if (s.isEmpty())
            quote = false;
        if (i > 0)
            out += FDelimiter;
        if (quote) {
            QString q = s;
            // Inner quotes are doubled, so a"b becomes "a""b"; the parser turns each pair back
            // into one.
            q.replace(FQuoteChar, QString(2, FQuoteChar));
            out += FQuoteChar + q + FQuoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStringList::SetDelimitedText(const QString& text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isBreak = [&](QChar c) { return c == FDelimiter || (!FStrictDelimiter && c.unicode() <= ' '); };
    // A leading blank counts as a break and would otherwise produce an empty first item.
    if (!FStrictDelimiter)
        while (i < n && text[i].unicode() <= ' ')
            ++i;
    while (i < n) {
        QString item;
        if (text[i] == FQuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == FQuoteChar) {
                    // Two quotes in a row stand for one and stay inside the item; a single quote
                    // closes it.
                    if (i + 1 < n && text[i + 1] == FQuoteChar) {
                        item += FQuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text that follows the closing quote directly still belongs to the item: "a"b reads
            // as ab.
            while (i < n && !isBreak(text[i]))
                item += text[i++];
        } else {
            while (i < n && !isBreak(text[i]))
                item += text[i++];
        }
        Add(item);
        // Blanks around a delimiter are swallowed with it, so "a , b" gives two items. "a b" does
        // too, as the blank alone ends an item.
        if (!FStrictDelimiter)
            while (i < n && text[i].unicode() <= ' ')
                ++i;
        if (i < n && text[i] == FDelimiter) {
            ++i;
            // A delimiter at the very end announces one more, empty item: "a," gives "a" and "".
            if (i >= n)
                Add(QString());
            if (!FStrictDelimiter)
                while (i < n && text[i].unicode() <= ' ')
                    ++i;
        }
    }
}

QString TStringList::CommaText() const
{
    // The settings are changed on a copy, which leaves this list untouched. The copy owns no
    // objects, so its destruction deletes none.
    TStringList copy(*this);
    copy.FDelimiter = ',';
    copy.FQuoteChar = '"';
    copy.FStrictDelimiter = false;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString& text)
{
    // The parser reads its settings from the members, so they are set for the call and put back
    // afterwards.
    const QChar d = FDelimiter, q = FQuoteChar;
    const bool strict = FStrictDelimiter;
    FDelimiter = ',';
    FQuoteChar = '"';
    FStrictDelimiter = false;
    SetDelimitedText(text);
    FDelimiter = d;
    FQuoteChar = q;
    FStrictDelimiter = strict;
}

void TStringList::SetSorted(bool sorted)
{
    // Sorts when the list changes from unsorted to sorted; switching sorting off keeps the present
    // order.
    if (sorted && !FSorted) {
        FSorted = true;
        Sort();
    }
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool v)
{
    FCaseSensitive = v;
    // The comparison has changed, so lines in the old order could be missed by the binary search.
    if (FSorted)
        Sort();
}

void TStringList::Sort()
{
    // Stable, so lines that compare equal, such as "a" and "A" without case, keep their relative
    // order. Objects move with their lines.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& a, const TItem& b) { return CompareStrings(a.Str, b.Str) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // Sort an index permutation with the caller's comparison of line indexes.
    std::vector<int> order(FItems.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The callback receives indexes into this list, so no line may move until the sort is done;
    // FItems is replaced at the end.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FItems.size());
    for (int i : order)
        sorted.push_back(FItems[std::size_t(i)]);
    FItems.swap(sorted);
}

bool TStringList::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    // On failure the old lines are still there, as SetText has not run yet.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    SetText(QString::fromUtf8(data));
    return true;
}

bool TStringList::SaveToFile(const QString& fileName) const
{
    // Written beside the old file and renamed over it: a failed write leaves the old one.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = Text().toUtf8();
    // A short write skips commit, and QSaveFile then discards what was written.
    return f.write(data) == data.size() && f.commit();
}

QStringList TStringList::ToQStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (const TItem& it : FItems)
        out << it.Str;
    return out;
}

TStringList TStringList::FromQStringList(const QStringList& lines)
{
    TStringList l;
    // The new list is unsorted, so order and duplicates of the source are kept.
    for (const QString& s : lines)
        l.Add(s);
    return l;
}
