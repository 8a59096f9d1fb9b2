// The shared helper library of all programs: texts, numbers, dates, comparison,
// exception texts, command-line arguments and starting other programs.
#include "common/qorlib.h"

#include "common/Clock.h"
#include "common/Win1252.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <unistd.h>

// --- Encodings -------------------------------------------------------------------

QByteArray TAnsiEncoding::GetBytes(const QString& Text) const
{
    // ANSI is fixed here as Windows-1252, whatever the locale of the machine, so files read the
    // same everywhere.
    return Win1252Encode(Text);
}

QString TAnsiEncoding::GetString(const QByteArray& Bytes) const
{
    return Win1252Decode(Bytes);
}

QByteArray TUTF8Encoding::GetBytes(const QString& Text) const
{
    return Text.toUtf8();
}

QString TUTF8Encoding::GetString(const QByteArray& Bytes) const
{
    return QString::fromUtf8(Bytes);
}

// GetBytes does not put this mark in front of its result; a writer that wants the mark in its file
// has to write it first.
QByteArray TUTF8Encoding::GetPreamble() const
{
    return QByteArray("\xEF\xBB\xBF");
}

// The object is made on the first call and lives until the program ends. Callers must not delete
// it, nor pass it to StreamToStr with OwnsEncoding set, which would delete it. The same holds for
// UTF8().
const TEncoding& TEncoding::Default()
{
    static const TAnsiEncoding ansi;
    return ansi;
}

const TEncoding& TEncoding::UTF8()
{
    static const TUTF8Encoding utf8;
    return utf8;
}

// --- Text helpers --------------------------------------------------------------------

QString RtfEscapeUnicode(const QString& Text)
{
    // Characters up to 127 pass unchanged, including backslashes and braces, so Text may hold RTF
    // codes already. Plain ASCII text is returned without building a copy.
    bool wide = false;
    for (QChar c : Text)
        wide = wide || c.unicode() > 127;
    if (!wide)
        return Text;
    QString out;
    out.reserve(Text.size() + 16);
    for (QChar c : Text) {
        if (c.unicode() < 128)
            out += c;
        else // \u takes a signed 16-bit number: code units above 32767 are written below zero
            out += QStringLiteral("\\u%1G").arg(int(qint16(c.unicode())));
    }
    return out;
}

QString PrependIfNotEmpty(const QString& Value, const QString& Prefix)
{
    return Prefix.isEmpty() ? QString() : Prefix + Value;
}

QString AppendIfNotEmpty(const QString& Value, const QString& Suffix)
{
    return Value.isEmpty() ? QString() : Value + Suffix;
}

// A MaxLen of zero or below empties the text.
void TruncateStr(QString& S, int MaxLen)
{
    if (S.size() > qMax(MaxLen, 0))
        S.truncate(qMax(MaxLen, 0));
}

QString TruncatedStr(const QString& S, int MaxLen)
{
    QString s = S;
    TruncateStr(s, MaxLen);
    return s;
}

// Handles a to z alone; accented letters stay as they are.
QChar UpCaseChar(QChar Ch)
{
    return (Ch.unicode() >= 'a' && Ch.unicode() <= 'z') ? QChar(Ch.unicode() - 32) : Ch;
}

// Index counts from 1, and a position outside the text leaves it unchanged, unlike CutStr, which
// takes an Index below 1 as 1. Count is clipped to what is left: from "abcdef", Index 5 and Count
// 10 remove "ef".
QString StrDelete(const QString& S, int Index, int Count)
{
    if (Index < 1 || Index > S.size() || Count <= 0)
        return S;
    QString s = S;
    s.remove(Index - 1, qMin<qsizetype>(Count, S.size() - Index + 1));
    return s;
}

// The mark can arrive in two shapes: as three characters when UTF-8 bytes were decoded one by one,
// or as the single character U+FEFF when they were decoded properly.
void StripUtf8Bom(QString& S)
{
    if (S.size() >= 3 && S[0].unicode() == 239 && S[1].unicode() == 187 && S[2].unicode() == 191)
        S.remove(0, 3);
    if (!S.isEmpty() && S[0].unicode() == 0xFEFF)
        S.remove(0, 1);
}

// With MaxCode 32 this strips blanks and control characters from both ends. The second loop stops
// at b, so text made up entirely of such characters gives an empty result.
QString TrimCharsUpTo(const QString& S, int MaxCode)
{
    qsizetype b = 0, e = S.size();
    while (b < e && int(S[b].unicode()) <= MaxCode)
        ++b;
    while (e > b && int(S[e - 1].unicode()) <= MaxCode)
        --e;
    return (b == 0 && e == S.size()) ? S : S.mid(b, e - b);
}

// The first "=" splits, so a value may contain more of them: "a=b=c" gives "a" and "b=c". Text
// without one is all name. Name must not be the same variable as Text, because it is overwritten
// before Value is taken from Text.
void SplitNameValue(const QString& Text, QString& Name, QString& Value)
{
    const qsizetype at = Text.indexOf('=');
    if (at < 0) {
        Name = Text;
        Value.clear();
    } else {
        Name = Text.left(at);
        Value = Text.mid(at + 1);
    }
}

// Returns the part and removes it from S, so repeated calls can eat a text from the front. An
// Index below 1 counts as 1: with S "abcdef", Index 0 and Count 2 return "ab" and leave "cdef".
QString CutStr(QString& S, int Index, int Count)
{
    // The same characters that Copy would return are removed.
    const qsizetype from = qMax(Index, 1) - 1;
    if (from >= S.size() || Count <= 0)
        return {};
    const qsizetype n = qMin<qsizetype>(Count, S.size() - from);
    const QString part = S.mid(from, n);
    S.remove(from, n);
    return part;
}

QString ReplaceCharAll(const QString& S, QChar OldChar, QChar NewChar)
{
    QString s = S;
    s.replace(OldChar, NewChar);
    return s;
}

// The first character of Ch is the one counted; the rest of Ch is ignored.
int CountChar(const QString& Ch, const QString& Text)
{
    return Ch.isEmpty() ? 0 : int(Text.count(Ch[0]));
}

namespace {

// Lower case per character, so that positions in the copy match the original.
QString LowerPerChar(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        c = c.toLower();
    return out;
}

} // namespace

QString ReplaceAllText(const QString& Text, const QString& Find, const QString& Replacement, bool IgnoreCase)
{
    // An empty Find has to leave here: it would match at each position without moving forward, and
    // the loop below would not end.
    if (Text.isEmpty() || Find.isEmpty())
        return Text;
    // The search runs in the copies while the output is cut from Text itself, so text outside the
    // matches keeps its case.
    const QString hay = IgnoreCase ? LowerPerChar(Text) : Text;
    const QString needle = IgnoreCase ? LowerPerChar(Find) : Find;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = hay.indexOf(needle, from);
        if (at < 0)
            break;
        out += QStringView(Text).mid(from, at - from);
        out += Replacement;
        // The search goes on behind the match in the source text, so Replacement is not searched
        // again and matches do not overlap: in "aaa", replacing "aa" by "b" gives "ba".
        from = at + Find.size();
    }
    out += QStringView(Text).mid(from);
    return out;
}

QString ReplaceEvery(const QString& Text, const QString& Find, const QString& Replacement)
{
    return ReplaceAllText(Text, Find, Replacement, false);
}

// The separator added is "/". An empty path stays empty, since a slash would turn it into the root
// folder.
QString AddBackslash(const QString& Path)
{
    if (Path.isEmpty() || Path.endsWith('/'))
        return Path;
    return Path + '/';
}

// Takes off one slash at most; the root "/" becomes empty.
QString RemoveBackslash(const QString& Path)
{
    return Path.endsWith('/') ? Path.left(Path.size() - 1) : Path;
}

QString StringOfSpaces(int Count)
{
    return QString(qMax(Count, 0), ' ');
}

// --- Tests ---------------------------------------------------------------------------

namespace {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A lone "-" passes here, and so passes the tests built on this one. A true answer from those
// tests is about shape and does not promise that a conversion will succeed.
bool StartsNumber(const QString& s)
{
    return !s.isEmpty() && (s[0] == '-' || IsAsciiDigit(s[0]));
}

} // namespace

// The size is not looked at: "99999999999" passes although it does not fit an int.
bool IsIntegerStr(const QString& Text)
{
    if (!StartsNumber(Text))
        return false;
    for (qsizetype i = 1; i < Text.size(); ++i)
        if (!Text[i].isDigit())
            return false;
    return true;
}

bool IsDigitsOnly(const QString& Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text)
        if (!c.isDigit())
            return false;
    return true;
}

bool IsNumericStr(const QString& Text)
{
    if (!StartsNumber(Text))
        return false;
    // One point or comma is accepted, whichever it is, so "1,5" and "1.5" pass and "1.234,5" does
    // not.
    int separators = 0;
    for (qsizetype i = 1; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == '.' || c == ',')
            ++separators;
        else if (!IsAsciiDigit(c))
            return false;
    }
    return separators <= 1;
}

// The number of points is free, so "1.2.3" passes.
bool IsDotNumberStr(const QString& Text)
{
    if (!StartsNumber(Text))
        return false;
    for (qsizetype i = 1; i < Text.size(); ++i)
        if (!IsAsciiDigit(Text[i]) && Text[i] != '.')
            return false;
    return true;
}

// Separators are not counted, so Classify still has to try the conversion after this test.
bool IsFloatStr(const QString& Text, const TFormatSettings& FormatSettings)
{
    if (!StartsNumber(Text))
        return false;
    for (qsizetype i = 1; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c.unicode() > 255 || (!IsAsciiDigit(c) && c != FormatSettings.DecimalSeparator))
            return false;
    }
    return true;
}

bool PassesElevenTest(const QString& Text)
{
    // An empty number would pad to nine zeros and pass; it is no number at all.
    if (Text.isEmpty())
        return false;
    // A shorter number is padded with zeros in front, which add nothing to the sum, so a number
    // that lost its leading zero still passes.
    const QString s = Text.size() < 9 ? Text.rightJustified(9, '0') : Text;
    if (s.size() != 9)
        return false;
    // The first eight digits weigh 9 down to 2 and the ninth must equal the sum modulo 11. For
    // 111222333 the sum is 9+8+7+12+10+8+9+6 = 69, and 69 mod 11 is 3, the last digit. A remainder
    // of 10 equals no digit, so such a number fails.
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        if (!IsAsciiDigit(s[i]))
            return false;
        if (i < 8)
            sum += (9 - i) * (s[i].unicode() - '0');
    }
    return s[8].unicode() - '0' == sum % 11;
}

// --- Numbers -------------------------------------------------------------------------

namespace {

// "12.500" becomes "12.5", and "3.00" becomes "3." and then "3". Without the separator test, "100"
// printed with no decimals would shrink to "1". Empty text is set to "0" before back() is called,
// which needs at least one character.
QString TrimDecimals(QString s, const QString& separators)
{
    auto hasSeparator = [&] {
        for (QChar c : separators)
            if (s.contains(c))
                return true;
        return false;
    };
    if (hasSeparator()) {
        while (s.endsWith('0'))
            s.chop(1);
    }
    if (s.isEmpty())
        s = QStringLiteral("0");
    if (separators.contains(s.back()))
        s.chop(1);
    return s;
}

} // namespace

// Decimals is held between 0 and 18, and the padding to width 12 is trimmed off again. NaN,
// infinity and a failing Format give "0", so a caller cannot tell those from a real zero.
QString FloatToStrMaxDecimals(int Decimals, const TFormatSettings& FormatSettings, double Value)
{
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    try {
        const QString s = Trim(Format(FormatSettings, "%*.*f", 12, qBound(0, Decimals, 18), Value));
        return TrimDecimals(s, QString(FormatSettings.DecimalSeparator));
    } catch (const Exception&) {
        return QStringLiteral("0");
    }
}

// Works like FloatToStrMaxDecimals but formats under the process-wide settings, and for that
// reason strips behind a point as well as a comma.
QString FloatToStrTrimZeros(int Decimals, double Value)
{
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    try {
        const QString s = Trim(Format("%*.*f", 12, qBound(0, Decimals, 18), Value));
        return TrimDecimals(s, QStringLiteral(".,"));
    } catch (const Exception&) {
        return QStringLiteral("0");
    }
}

// The text "-1" and text that is no number give the same answer, so this suits values that cannot
// be negative.
int StrToIntOrMinus1(const QString& Text)
{
    int v = 0;
    return TryStrToInt(Trim(Text), v) ? v : -1;
}

int StrToIntOrZero(const QString& Text)
{
    int v = 0;
    return TryStrToInt(Trim(Text), v) ? v : 0;
}

// The text is tried as it stands, then with points turned into commas, then with commas turned
// into points, and the first that converts wins. Where the process-wide separator is a comma,
// "2.5" is read on the second try.
double StrToFloatLenient(const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    double v = 0;
    if (TryStrToFloat(Text, v, FormatSettings()))
        return v;
    if (TryStrToFloat(ReplaceCharAll(Text, '.', ','), v, FormatSettings()))
        return v;
    if (TryStrToFloat(ReplaceCharAll(Text, ',', '.'), v, FormatSettings()))
        return v;
    return 0;
}

double StrToFloatOrZero(const QString& Text, const TFormatSettings& FormatSettings)
{
    double v = 0;
    return TryStrToFloat(Text, v, FormatSettings) ? v : 0;
}

// --- Yes and no ------------------------------------------------------------------------

int BoolToInt(bool Value)
{
    return Value ? 1 : 0;
}

// Strictly 1 is true, matching what BoolToInt writes; 2 and -1 are false.
bool IntToBool(int Value)
{
    return Value == 1;
}

// Case is ignored but blanks are not trimmed, so " ja" is false, as is empty or unknown text.
bool TextToBool(const QString& Text)
{
    static const QStringList yes = {"J", "JA", "Y", "YES", "T", "TRUE", "1", "ON"};
    return yes.contains(UpperCase(Text));
}

QString BoolToJaNee(bool Value)
{
    return Value ? QStringLiteral("ja") : QStringLiteral("nee");
}

QString BoolToYesNo(bool Value)
{
    return Value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString BoolToTrueFalse(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

QString BoolToZeroOne(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// --- Dates -------------------------------------------------------------------------------

namespace {

// The extended-range encoding: any year QDate knows (there is no year 0).
bool TryEncodeDateEx(int year, int month, int day, TDateTime& date)
{
    // date is written only for a day that exists. The subtraction moves the Julian day number to
    // the day count of TDateTime.
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    date = double(d.toJulianDay() - kDateDelta);
    return true;
}

// In a TDateTime the fraction counts forward in time even when the day number is negative, so
// before day 0 the time is subtracted: day -2 at 06:00 is -2.25, not -1.75.
TDateTime Combine(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

} // namespace

// Reads fixed positions: four digits of year, then pairs for month, day, hour, minute, second and
// a last part. Parts missing at the end read as 0, so "20240305" is midnight on that day, while
// text without a month or day gives month or day 0 and raises.
TDateTime CompactStrToDateTime(const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    auto part = [&](int index, int count) { return StrToIntOrZero(Copy(Text, index, count)); };
    TDateTime date = 0;
    if (!TryEncodeDateEx(part(1, 4), part(5, 2), part(7, 2), date))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const TDateTime time = EncodeTime(part(9, 2), part(11, 2), part(13, 2), part(15, 2));
    return Combine(date, time);
}

TDateTime IncMonthEx(int Months, TDateTime Date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Date, year, month, day);
    // Counted without a gap at year 0, so that a step across it lands one year on.
    int astronomical = (year > 0 ? year : year + 1) + Months / 12;
    // Division and remainder both round toward zero, so negative steps work too: January 2024 with
    // -13 months gives year 2023 and month 0, which the correction turns into December 2022.
    month += Months % 12;
    if (month > 12) {
        month -= 12;
        ++astronomical;
    } else if (month < 1) {
        month += 12;
        --astronomical;
    }
    // Back to the calendar without a year 0: a count of 0 is the year -1.
    year = astronomical > 0 ? astronomical : astronomical - 1;
    // The day is held to the length of the new month: 31-1-2024 plus one month is 29-2-2024. Going
    // back a month then gives 29-1, so steps cannot simply be undone.
    day = qMin(day, DaysInAMonth(year, month));
    TDateTime result = 0;
    // A result that cannot be encoded leaves the date as it was, without an error.
    if (!TryEncodeDateEx(year, month, day, result))
        return Date;
    return Combine(result, TimeOf(Date));
}

bool TryTextToDate(const QString& Text, TDateTime& Date)
{
    qsizetype i = 0;
    // Reads a run of digits from i and leaves i behind it. It fails when there are no digits or
    // the number does not fit an int.
    auto number = [&](int& value) {
        const qsizetype from = i;
        while (i < Text.size() && Text[i].isDigit())
            ++i;
        value = StrToIntOrMinus1(Text.mid(from, i - from));
        return i > from && value != -1;
    };
    int first = 0, second = 0;
    if (!number(first) || i >= Text.size())
        return false;
    // The separator may be one character of whatever kind, and the two need not be the same.
    ++i; // one separator
    if (!number(second) || i >= Text.size())
        return false;
    ++i;
    const QString rest = Text.mid(i);
    const int third = StrToIntOrMinus1(rest);
    // IsIntegerStr is needed besides the conversion, which trims blanks. Text behind the last
    // number, such as a time, makes the whole text no date.
    if (!IsIntegerStr(rest) || third == -1)
        return false;
    // A first number below 32 is a day, otherwise a year: "5-3-2024" and "2024-03-05" are the same
    // date. A year of two digits in front is not recognised: "24-03-05" is read as 24 March of the
    // year 5.
    if (first < 32)
        return TryEncodeDateEx(third, second, first, Date);
    return TryEncodeDateEx(first, second, third, Date);
}

// --- Comparison ------------------------------------------------------------------------

namespace {

// The order of these values is the sort order, since CompareNatural compares them: numbers come
// first, then dates, then other text.
enum TNaturalClass { ncNumber, ncDate, ncText };

// The date is tried before the number because "1.2.2024" also has the shape that IsFloatStr
// accepts when the separator is a point. value has a meaning only for ncNumber and ncDate.
TNaturalClass Classify(const QString& s, const TFormatSettings& fs, double& value)
{
    TDateTime d = 0;
    if (TryTextToDate(s, d)) {
        value = d;
        return ncDate;
    }
    if (IsFloatStr(s, fs) && TryStrToFloat(s, value, fs))
        return ncNumber;
    return ncText;
}

int Sign(qsizetype v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Character by character, a run of digits "0".."9" compared as a number (a longer
// run is larger); the first characters decide by code when they differ.
int CompareNaturalText(const QString& a, const QString& b)
{
    if (!a.isEmpty() && !b.isEmpty() && a[0] != b[0])
        return a[0].unicode() < b[0].unicode() ? -1 : 1;
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && IsAsciiDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsAsciiDigit(b[ej]))
                ++ej;
            // "file9" comes before "file10" because its run is shorter. Leading zeros count toward
            // the length, so "a007" comes after "a10".
            if (ei - i != ej - j)
                return Sign((ei - i) - (ej - j));
            // Runs of equal length sort the same as text and as numbers, so nothing is converted
            // and long runs cannot overflow.
            const int c = QStringView(a).mid(i, ei - i).compare(QStringView(b).mid(j, ej - j));
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is the beginning of the other here, and the shorter one sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

int CompareNatural(const QString& A, const QString& B, const TFormatSettings& FormatSettings)
{
    if (A == B)
        return 0;
    double va = 0, vb = 0;
    const TNaturalClass ca = Classify(A, FormatSettings, va);
    const TNaturalClass cb = Classify(B, FormatSettings, vb);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == ncText)
        return CompareNaturalText(A, B);
    // Equal values give 0 even when the texts differ, as "1" and "01" do, so 0 does not mean that
    // A and B are the same text.
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

int NaturalSortCompare(const TStringList& List, int Index1, int Index2)
{
    // The process-wide settings decide what counts as a number, so they must not change while a
    // list is being sorted.
    return CompareNatural(List.Strings(Index1), List.Strings(Index2), FormatSettings());
}

// --- Other helpers ---------------------------------------------------------------------

TColor FadeColorStep(TColor Color, TColor Target)
{
    // Each of the three colour bytes moves a seventh of its distance to the target: from 0 to 255
    // the first step is 36. Below a distance of 7 the division would give 0 and the fade would
    // stall, so the byte jumps to the target. Bits above the lowest 24 are dropped.
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = (Color >> shift) & 0xFF;
        const int t = (Target >> shift) & 0xFF;
        const int distance = t - c;
        const int step = std::abs(distance) < 7 ? distance : distance / 7;
        result |= TColor((c + step) & 0xFF) << shift;
    }
    return result;
}

void StreamToStr(QIODevice* Stream, const TEncoding* Encoding, bool OwnsEncoding, QString& Text,
                 QString& ErrorText)
{
    // Taken over before the first return, so an owned encoding is deleted on each way out, errors
    // included.
    std::unique_ptr<const TEncoding> owned(OwnsEncoding ? Encoding : nullptr);
    Text.clear();
    ErrorText.clear();
    if (!Stream)
        return;
    if (!Stream->isOpen() || !Stream->isReadable()) {
        ErrorText = QStringLiteral("Stream is not open for reading");
        return;
    }
    // A pipe or socket cannot go back and is read from where it stands; other streams are read
    // from the start, wherever the caller left them.
    if (!Stream->isSequential() && !Stream->seek(0)) {
        ErrorText = Stream->errorString();
        return;
    }
    constexpr qint64 chunkSize = 1 << 20;
    QByteArray bytes;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = Stream->read(chunk.data(), chunkSize);
        // On a read error the bytes gathered so far are dropped: Text stays empty and ErrorText
        // tells why.
        if (n < 0) {
            ErrorText = Stream->errorString();
            return;
        }
        if (n == 0)
            break;
        bytes.append(chunk.constData(), n);
    }
    // The bytes are decoded in one go after the last chunk, so a character of several bytes that
    // falls across two chunks stays whole. Without an encoding the ANSI one is used.
    Text = (Encoding ? Encoding : &TEncoding::Default())->GetString(bytes);
}

QString GetParamValueFrom(const QStringList& Arguments, const QString& Name)
{
    // The first argument with the name wins, without regard to case, and its value runs from the
    // first "=" to the end. An absent name and an empty value both give empty text.
    for (const QString& argument : Arguments) {
        const qsizetype at = argument.indexOf('=');
        const QString name = at < 0 ? QString() : argument.left(at);
        if (SameText(name, Name))
            return at < 0 ? QString() : argument.mid(at + 1);
    }
    return {};
}

QString GetParamValue(const QString& Name)
{
    if (!QCoreApplication::instance())
        return {};
    // The first entry is the program itself and is skipped.
    return GetParamValueFrom(QCoreApplication::arguments().mid(1), Name);
}

QPoint PlaceFormAtMouse(const QSize& FormSize, const QPoint& Mouse, const QRect& Monitor)
{
    constexpr int margin = 50;
    // The form is centred on the mouse and then pushed inside a margin. On a monitor 1920 wide
    // starting at 0, a form 400 wide with the mouse at 1900 starts at 1700, would end at 2100,
    // past 1870, and moves to 1470.
    int left = Mouse.x() - FormSize.width() / 2;
    int top = Mouse.y() - FormSize.height() / 2;
    const int right = Monitor.x() + Monitor.width() - margin;
    const int bottom = Monitor.y() + Monitor.height() - margin;
    if (left + FormSize.width() > right)
        left = right - FormSize.width();
    if (top + FormSize.height() > bottom)
        top = bottom - FormSize.height();
    // Left and top are corrected last and so win: a form too large for the monitor keeps its upper
    // left corner in view.
    left = qMax(left, Monitor.x() + margin);
    top = qMax(top, Monitor.y() + margin);
    return {left, top};
}

QString ExceptionChainText(const std::exception& E, bool AsHtml)
{
    const QString br = AsHtml ? QStringLiteral("[br]") : QStringLiteral("\r\n");
    QString text;
    auto append = [&](const QString& message, const QString& trace) {
        // The text so far goes in as an argument and not as the format, so a "%" in a message does
        // no harm.
        if (!text.isEmpty())
            text = Format("%s%sInner:%s", text, br, br);
        text += message;
        // Compares character codes: letters and digits lie above "." and get a full stop, while a
        // text that ends in ".", "!" or ")" does not.
        if (!text.isEmpty() && text.back().unicode() > '.')
            text += '.';
        if (!trace.isEmpty()) {
            if (!text.isEmpty())
                text += br + br;
            text += trace + br;
        }
    };
    // An Exception is followed from the outermost inward until there is no inner one. Other
    // exceptions carry a single text, taken as UTF-8.
    if (const auto* e = dynamic_cast<const Exception*>(&E)) {
        for (; e; e = e->InnerException())
            append(e->Message(), e->StackTrace());
    } else {
        append(QString::fromUtf8(E.what()), QString());
    }
    // Done at the end so that line breaks inside messages and stack traces are converted too.
    if (AsHtml)
        text.replace(QLatin1String("\r\n"), br);
    return text;
}

QString FormatExceptionText(const QString& Where, const std::exception& E, bool AsHtml)
{
    const QString br = AsHtml ? QStringLiteral("[br]") : QStringLiteral("\r\n");
    return Format("Exception in %s. Details:%s%s", Where, br, ExceptionChainText(E, AsHtml));
}

qint64 GetWorkingSetSize()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        // errno is copied at once, before a later call can change it.
        const int code = errno;
        throw EOSError(
            Format("System Error.  Code: %d.%s%s", code, "\r\n", QString::fromLocal8Bit(strerror(code))));
    }
    // The second field is the resident memory in pages, multiplied by the page size below: 2500
    // pages of 4096 bytes are 10240000 bytes. A missing field leaves ok false and raises like an
    // unreadable one.
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields[1].toLongLong(&ok) : 0;
    if (!ok)
        throw EOSError(
            QStringLiteral("System Error.  Code: %1.\r\nUnreadable process memory counters").arg(EIO));
    return pages * sysconf(_SC_PAGESIZE);
}

QString NewGuidHex()
{
    // A non-empty answer from GuidHexFromSource takes the place of a random one. NewGuidStr does
    // not ask it and so is random each time.
    const QString fixed = GuidHexFromSource();
    if (!fixed.isEmpty())
        return fixed;
    // Id128 gives 32 hexadecimal digits without dashes or braces, whereas NewGuidStr keeps the
    // dashes and uses upper case.
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString NewGuidStr()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool ShellOpen(void* WindowHandle, const QString& FileName)
{
    Q_UNUSED(WindowHandle);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || FileName.isEmpty())
        return false;
    // A file goes as an absolute path, so that no name can read as an option.
    const bool isUrl =
        FileName.contains(QLatin1String("://")) || FileName.startsWith(QLatin1String("mailto:"));
    const QString target = isUrl ? FileName : QFileInfo(FileName).absoluteFilePath();
    // True means that the opener was started, not that it could open the target. The target is
    // passed as one argument without a shell, so blanks in it need no quoting.
    return QProcess::startDetached(opener, {target});
}

QStringList SplitCommandLine(const QString& Parameters)
{
    QStringList args;
    QString current;
    bool inArgument = false, inQuotes = false;
    const qsizetype n = Parameters.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Parameters[i];
        if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        // Set for a quote as well, so that "" yields an empty argument instead of none.
        inArgument = true;
        if (c == '\\') {
            qsizetype j = i;
            while (j < n && Parameters[j] == '\\')
                ++j;
            // Backslashes are special only in front of a quote: there each pair gives one
            // backslash, and an odd one left over makes the quote literal. Two backslashes and a
            // quote give one backslash, and the quote, left at j, opens or closes quoting in the
            // next round.
            const qsizetype count = j - i;
            if (j < n && Parameters[j] == '"') {
                current += QString(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++j;
                }
            } else {
                current += QString(count, '\\');
            }
            i = j;
        } else if (c == '"') {
            // Inside quotes a doubled quote stands for one literal quote, and the quoting goes on.
            if (inQuotes && i + 1 < n && Parameters[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
        } else {
            current += c;
            ++i;
        }
    }
    // The last argument has no blank behind it to end it; one whose quote was not closed ends here
    // too.
    if (inArgument)
        args << current;
    return args;
}

// Drops ".exe", so that names written for Windows work. A bare name is looked for beside the
// program first and then on the PATH; a name with a folder is not searched for. An empty result
// means not found.
QString ResolveProgram(const QString& FileName)
{
    QString name = FileName;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return {};
    if (!name.contains('/')) {
        if (QCoreApplication::instance()) {
            const QString local = QCoreApplication::applicationDirPath() + '/' + name;
            if (QFileInfo(local).isFile())
                return local;
        }
        return QStandardPaths::findExecutable(name);
    }
    if (QFileInfo(name).isFile())
        return name;
    // A file that really carries the ".exe" ending is still found under its full name.
    return QFileInfo(FileName).isFile() ? FileName : QString();
}

bool ShellExecuteWait(const QString& FileName, const QStringList& Arguments, bool Wait, bool Maximized,
                      bool Hidden)
{
    Q_UNUSED(Maximized);
    Q_UNUSED(Hidden);
    const QString program = ResolveProgram(FileName);
    if (program.isEmpty())
        return false;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(Arguments);
    // The started program gets end-of-file when it reads input, so it cannot hang waiting for
    // someone to type.
    process->setStandardInputFile(QProcess::nullDevice());
    if (!Wait)
        return process->startDetached();
    // The output of the started program goes straight to this program's own output and is not
    // collected here.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted(-1))
        return false;
    // Waits in steps of 100 ms so that a closing application is noticed between them. The calling
    // thread is blocked meanwhile. The exit code is not looked at: true means that the program was
    // started.
    while (process->state() != QProcess::NotRunning) {
        if (QCoreApplication::closingDown()) {
            // Destroying the QProcess would kill the program; let it run on.
            (void)process.release();
            return true;
        }
        process->waitForFinished(100);
    }
    return true;
}

bool ShellExecuteWait(const QString& FileName, const QString& Parameters, bool Wait, bool Maximized,
                      bool Hidden)
{
    return ShellExecuteWait(FileName, SplitCommandLine(Parameters), Wait, Maximized, Hidden);
}

QString GetWindowsUserName()
{
    // sysconf gives -1 when the system names no size; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // Asks for the account of the effective user. pw_name points into buffer, so it has to be
    // copied into a QString before the buffer goes. A failed lookup and an account that does not
    // exist both give "Unknown".
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result || !pw.pw_name)
        return QStringLiteral("Unknown");
    return QString::fromLocal8Bit(pw.pw_name);
}
