// Date and time texts of the kernel: FormatDateTime with the original's tokens
// and the readers StrToDate / StrToTime / StrToDateTime.
#include "common/Clock.h"
#include "common/SysUtils.h"

namespace {

// Length of the run of the same character from i, at least 1. Case counts here: in "Mm" each
// letter is a run of its own.
int RepeatCount(const QString& f, qsizetype i)
{
    const QChar c = f[i];
    int n = 1;
    while (i + n < f.size() && f[i + n] == c)
        ++n;
    return n;
}

bool StartsWithCI(const QString& f, qsizetype i, const char* what)
{
    const qsizetype len = qsizetype(strlen(what));
    return f.mid(i, len).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Whether the hours run to 12 depends on a marker that usually comes after them, as in "h:nn
// am/pm", so the whole format is searched before anything is written. A marker within quotes is
// plain text and does not count.
bool Uses12Hour(const QString& f)
{
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == 'a' || c == 'A') {
            if (StartsWithCI(f, i, "am/pm") || StartsWithCI(f, i, "a/p") || StartsWithCI(f, i, "ampm"))
                return true;
        }
    }
    return false;
}

QString Pad2(int v)
{
    return QString::number(v).rightJustified(2, '0');
}

// Walks the format once: each case writes its part and moves i past what it used. Letter tokens
// ignore case. C, T and a run of five or more D's call this method again with a format from the
// settings.
void AppendFormat(QString& out, const QString& f, TDateTime dt, const TFormatSettings& fs, int depth)
{
    // A settings format may itself hold C, T or ddddd, even referring to itself; the limit ends
    // that recursion after two nested levels and writes nothing for deeper ones.
    if (depth > 2)
        return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, sec, msec);
    const bool twelve = Uses12Hour(f);
    QChar lastToken = ' ';
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar start = f[i];
        QChar token = start.unicode() < 128 ? start.toUpper() : start;
        if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
            // M means minutes when the last letter token was H: "hh:mm" writes minutes, since the
            // colon does not touch lastToken. The token is then kept as N, so a further mm, as in
            // "hh:mm mm", is the month again.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y': {
            const int n = RepeatCount(f, i);
            // One or two Y's write the last two digits, three or more the full year: 2024 becomes
            // 24 or 2024.
            out += n <= 2 ? Pad2(year % 100) : QString::number(year).rightJustified(4, '0');
            i += n;
            break;
        }
        case 'M': {
            const int n = RepeatCount(f, i);
            if (n == 1)
                out += QString::number(month);
            else if (n == 2)
                out += Pad2(month);
            else if (n == 3)
                out += fs.ShortMonthNames.value(month - 1);
            else
                out += fs.LongMonthNames.value(month - 1);
            i += n;
            break;
        }
        case 'D': {
            const int n = RepeatCount(f, i);
            // DayOfWeek counts from 1, the name lists from 0.
            const int dow = DayOfWeek(dt) - 1;
            if (n == 1)
                out += QString::number(day);
            else if (n == 2)
                out += Pad2(day);
            else if (n == 3)
                out += fs.ShortDayNames.value(dow);
            else if (n == 4)
                out += fs.LongDayNames.value(dow);
            else if (n == 5)
                AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            else
                AppendFormat(out, fs.LongDateFormat, dt, fs, depth + 1);
            i += n;
            break;
        }
        case 'H': {
            const int n = RepeatCount(f, i);
            int h = hour;
            if (twelve) {
                // 0 and 12 both show as 12, 13 as 1.
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : Pad2(h);
            i += n;
            break;
        }
        case 'N': {
            const int n = RepeatCount(f, i);
            out += n == 1 ? QString::number(minute) : Pad2(minute);
            i += n;
            break;
        }
        case 'S': {
            const int n = RepeatCount(f, i);
            out += n == 1 ? QString::number(sec) : Pad2(sec);
            i += n;
            break;
        }
        case 'Z': {
            const int n = RepeatCount(f, i);
            out += n == 1 ? QString::number(msec) : QString::number(msec).rightJustified(3, '0');
            i += n;
            break;
        }
        case 'T': {
            const int n = RepeatCount(f, i);
            AppendFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
            i += n;
            break;
        }
        case 'C': {
            AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            // At exactly midnight only the date is written, so a value without a time shows none.
            if (hour != 0 || minute != 0 || sec != 0 || msec != 0) {
                out += ' ';
                AppendFormat(out, fs.LongTimeFormat, dt, fs, depth + 1);
            }
            i += 1;
            break;
        }
        case 'A': {
            if (StartsWithCI(f, i, "am/pm")) {
                out += hour >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
                // The case of the first letter in the format decides for the whole marker: "AM/PM"
                // gives PM, "am/pm" gives pm.
                if (f[i].isUpper())
                    out.replace(out.size() - 2, 2, out.right(2).toUpper());
                i += 5;
            } else if (StartsWithCI(f, i, "a/p")) {
                QChar c = hour >= 12 ? 'p' : 'a';
                out += f[i].isUpper() ? c.toUpper() : c;
                i += 3;
            } else if (StartsWithCI(f, i, "ampm")) {
                out += hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += start;
                i += 1;
            }
            break;
        }
        case '/':
            out += fs.DateSeparator;
            i += 1;
            break;
        case ':':
            out += fs.TimeSeparator;
            i += 1;
            break;
        case '\'':
        case '"': {
            qsizetype j = i + 1;
            // Without a closing quote the rest of the format is taken as text; i then lands past
            // the end and the loop stops.
            while (j < f.size() && f[j] != start)
                ++j;
            out += f.mid(i + 1, j - i - 1);
            i = j + 1;
            break;
        }
        default: out += start; i += 1;
        }
    }
}

// Reads a run of ASCII digits at i; false when none.
bool ScanNumber(const QString& s, qsizetype& i, int& value, int& digits)
{
    // The spaces are passed even when no number follows. Nine digits at most keep value below
    // 1,000,000,000 and so within an int; a tenth digit stays unread for the caller.
    while (i < s.size() && s[i] == ' ')
        ++i;
    digits = 0;
    value = 0;
    while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9' && digits < 9) {
        value = value * 10 + (s[i].unicode() - '0');
        ++i;
        ++digits;
    }
    return digits > 0;
}

bool ScanChar(const QString& s, qsizetype& i, QChar c)
{
    // Spaces before c are passed over, unless c is itself a space, as a date separator can be.
    while (i < s.size() && s[i] == ' ' && c != ' ')
        ++i;
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

enum TDateOrder { doDMY, doMDY, doYMD };

// The first D, M or Y in the format decides, whatever follows; a format with none of them counts
// as day first.
TDateOrder DateOrder(const QString& shortDateFormat)
{
    for (QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        if (u == 'D')
            return doDMY;
        if (u == 'M')
            return doMDY;
        if (u == 'Y')
            return doYMD;
    }
    return doDMY;
}

bool ScanDate(const QString& s, qsizetype& i, TDateTime& date, const TFormatSettings& fs)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!ScanNumber(s, i, n1, l1) || !ScanChar(s, i, fs.DateSeparator) || !ScanNumber(s, i, n2, l2))
        return false;
    const TDateOrder order = DateOrder(fs.ShortDateFormat);
    int y = 0, m = 0, d = 0, yLen = 0;
    qsizetype save = i;
    // A second separator makes the third number required; without one the date has two parts and
    // takes the current year.
    if (ScanChar(s, i, fs.DateSeparator)) {
        if (!ScanNumber(s, i, n3, l3))
            return false;
        switch (order) {
        case doDMY: d = n1, m = n2, y = n3, yLen = l3; break;
        case doMDY: m = n1, d = n2, y = n3, yLen = l3; break;
        case doYMD: y = n1, m = n2, d = n3, yLen = l1; break;
        }
    } else {
        // ScanChar may have passed over spaces; they are put back so the caller goes on right
        // behind the second number.
        i = save;
        int cy = 0, cm = 0, cd = 0;
        DecodeDate(Date(), cy, cm, cd);
        y = cy;
        yLen = 4;
        if (order == doMDY)
            m = n1, d = n2;
        else if (order == doYMD)
            m = n1, d = n2;
        else
            d = n1, m = n2;
    }
    // Only years typed with one or two digits get a century; 0024 stays 24. In 2024 with a window
    // of 50 the base is 1974: 74 becomes 1974, while 73 first becomes 1973, lies before the base
    // and moves to 2073.
    if (y <= 99 && yLen <= 2) {
        int cy = 0, cm = 0, cd = 0;
        DecodeDate(Date(), cy, cm, cd);
        const int centuryBase = cy - fs.TwoDigitYearCenturyWindow;
        y += centuryBase / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
            y += 100;
    }
    return TryEncodeDate(y, m, d, date);
}

bool ScanTime(const QString& s, qsizetype& i, TDateTime& time, const TFormatSettings& fs)
{
    // Only the hour is required: "14" is 14:00. Each separator found makes the number after it
    // required.
    int h = 0, m = 0, sec = 0, ms = 0, len = 0;
    if (!ScanNumber(s, i, h, len))
        return false;
    if (ScanChar(s, i, fs.TimeSeparator)) {
        if (!ScanNumber(s, i, m, len))
            return false;
        if (ScanChar(s, i, fs.TimeSeparator)) {
            if (!ScanNumber(s, i, sec, len))
                return false;
            if (ScanChar(s, i, '.')) {
                if (!ScanNumber(s, i, ms, len))
                    return false;
            }
        }
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    int pm = -1;
    if (StartsWithCI(s, i, "am") ||
        (!fs.TimeAMString.isEmpty() &&
         s.mid(i, fs.TimeAMString.size()).compare(fs.TimeAMString, Qt::CaseInsensitive) == 0)) {
        pm = 0;
        i += 2;
    } else if (StartsWithCI(s, i, "pm") ||
               (!fs.TimePMString.isEmpty() &&
                s.mid(i, fs.TimePMString.size()).compare(fs.TimePMString, Qt::CaseInsensitive) == 0)) {
        pm = 1;
        i += 2;
    }
    if (pm >= 0) {
        // With a marker the hour must be 1 to 12: 12 am becomes 0, 12 pm stays 12, 3 pm becomes
        // 15, and 13 pm is refused.
        if (h == 0 || h > 12)
            return false;
        if (pm == 0 && h == 12)
            h = 0;
        else if (pm == 1 && h < 12)
            h += 12;
    }
    return TryEncodeTime(h, m, sec, ms, time);
}

bool AtEnd(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i >= s.size();
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime dt, const TFormatSettings& settings)
{
    QString out;
    AppendFormat(out, format.isEmpty() ? QStringLiteral("C") : format, dt, settings, 0);
    return out;
}

QString DateToStr(TDateTime dt, const TFormatSettings& settings)
{
    return FormatDateTime(settings.ShortDateFormat, dt, settings);
}

QString TimeToStr(TDateTime dt, const TFormatSettings& settings)
{
    return FormatDateTime(settings.LongTimeFormat, dt, settings);
}

QString DateTimeToStr(TDateTime dt, const TFormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("C"), dt, settings);
}

bool TryStrToDate(const QString& text, TDateTime& date, const TFormatSettings& settings)
{
    qsizetype i = 0;
    TDateTime d = 0;
    // Anything but spaces behind the date makes the text invalid, and date keeps its old value on
    // failure.
    if (!ScanDate(text, i, d, settings) || !AtEnd(text, i))
        return false;
    date = d;
    return true;
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
    TDateTime d = 0;
    if (!TryStrToDate(text, d, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

bool TryStrToTime(const QString& text, TDateTime& time, const TFormatSettings& settings)
{
    qsizetype i = 0;
    TDateTime t = 0;
    if (!ScanTime(text, i, t, settings) || !AtEnd(text, i))
        return false;
    time = t;
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& dt, const TFormatSettings& settings)
{
    qsizetype i = 0;
    TDateTime d = 0, t = 0;
    // The date is tried first. Once one is read, the rest must be empty or a time; there is no
    // second try as a time alone.
    if (ScanDate(text, i, d, settings)) {
        if (AtEnd(text, i)) {
            dt = d;
            return true;
        }
        if (!ScanTime(text, i, t, settings) || !AtEnd(text, i))
            return false;
        // Before day 0 the whole part is negative and the time is a fraction counted away from
        // zero: day -2 at 06:00 is -2.25, not -1.75.
        dt = d < 0 ? d - t : d + t;
        return true;
    }
    // The failed date may have moved i, as "14:30" does past the 14, so the time is read from the
    // start.
    i = 0;
    if (!ScanTime(text, i, t, settings) || !AtEnd(text, i))
        return false;
    dt = t;
    return true;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    TDateTime d = 0;
    if (!TryStrToDateTime(text, d, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return d;
}
