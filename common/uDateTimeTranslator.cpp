// Dates with month and day names in one of four languages.
#include "common/uDateTimeTranslator.h"

#include <QLocale>

namespace {

// Turns a date into text with month and day names from a fixed table of four languages. A language
// is held as a 1-based position in that table, with 0 for none, and is converted from and to LCIDs
// at the edges. Formatting first swaps the name codes in the pattern for placeholders, lets the
// kernel format the rest, and then puts the chosen names where the placeholders stand.
struct TLanguage {
    int LCID;
    const char* Code;
    const char* LongMonths[12];
    const char* ShortMonths[12];
    const char* LongDays[7]; // Sunday first
    const char* ShortDays[7];
};

const TLanguage kLanguages[4] = {
    {1033,
     "en-us",
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
    {1043,
     "nl-nl",
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
      "november", "december"},
     {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
     {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"},
     {"zo", "ma", "di", "wo", "do", "vr", "za"}},
    {1036,
     "fr-fr",
     {"janvier", "f\u00e9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\u00fbt", "septembre",
      "octobre", "novembre", "d\u00e9cembre"},
     {"Jan", "Fev", "Mar", "Avr", "Mai", "Jui", "Jul", "Aou", "Sep", "Oct", "Nov", "Dec"},
     {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
     {"dim", "lun", "mar", "mer", "jeu", "ven", "sam"}},
    {1031,
     "de-de",
     {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
     {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"}},
};

// Gives the table position plus one, so 1036, third in the table, yields 3 and 0 is left for not
// found. Users of the result must subtract one before indexing.
int IndexOfLCID(int LCID)
{
    for (int i = 0; i < 4; ++i)
        if (kLanguages[i].LCID == LCID)
            return i + 1;
    return 0;
}

// Placeholders the date formatting copies as they stand.
const QString kLongDay = QStringLiteral("####");
const QString kShortDay = QStringLiteral("###");
const QString kLongMonth = QStringLiteral("@@@@");
const QString kShortMonth = QStringLiteral("@@@");

} // namespace

int LanguageCodeToLCID(const QString& Code)
{
    // The match is case-sensitive: "EN-US" takes the fallback below, which can itself be 0.
    for (const TLanguage& l : kLanguages)
        if (Code == QLatin1String(l.Code))
            return l.LCID;
    return UserDefaultLCID();
}

QString LCIDToLanguageCode(int LCID)
{
    const int index = IndexOfLCID(LCID);
    return index == 0 ? QString() : QString::fromLatin1(kLanguages[index - 1].Code);
}

int UserDefaultLCID()
{
    // The language alone counts, not the country, so a British locale also gives 1033.
    switch (QLocale().language()) {
    case QLocale::C:
    case QLocale::English: return 1033;
    case QLocale::Dutch: return 1043;
    case QLocale::French: return 1036;
    case QLocale::German: return 1031;
    default: return 0;
    }
}

// The default locale is read once, here; a later change of it does not alter this object.
TDateTimeTranslator::TDateTimeTranslator() : FOutputLanguage(IndexOfLCID(UserDefaultLCID())) {}

int TDateTimeTranslator::OutputLanguage() const
{
    return FOutputLanguage == 0 ? 0 : kLanguages[FOutputLanguage - 1].LCID;
}

void TDateTimeTranslator::SetOutputLanguage(int LCID)
{
    // Stored before the check, so a refused LCID also discards the earlier selection.
    FOutputLanguage = IndexOfLCID(LCID);
    if (FOutputLanguage == 0)
        throw Exception(Format("%s.%s %s", "TDateTimeTranslator", "SetInputLanguage",
                               "Language not recognized (dutch, english, french, german)"));
}

QString TDateTimeTranslator::FormatDateTime(const QString& Format, TDateTime DateTime) const
{
    const TFormatSettings& fs = FormatSettings();
    QString f = Format;
    // The six-letter code contains the five-letter one, so one test covers both. Six is replaced
    // first, or "dddddd" would become the short date followed by a stray d.
    if (f.contains(QLatin1String("ddddd"))) {
        // Lower case lets the codes inside the settings' formats match the replacements below.
        f.replace(QLatin1String("dddddd"), fs.LongDateFormat.toLower());
        f.replace(QLatin1String("ddddd"), fs.ShortDateFormat.toLower());
    }
    // Four letters go before three: the other way round "dddd" would turn into "###d".
    f.replace(QLatin1String("dddd"), kLongDay);
    f.replace(QLatin1String("ddd"), kShortDay);
    f.replace(QLatin1String("mmmm"), kLongMonth);
    f.replace(QLatin1String("mmm"), kShortMonth);
    QString s = ::FormatDateTime(f, DateTime, fs);

    int year = 0, month = 0, day = 0;
    DecodeDate(DateTime, year, month, day);
    // DayOfWeek counts from 1 for Sunday, the tables from 0.
    const int dow = DayOfWeek(DateTime) - 1;
    QString longMonth, shortMonth, longDay, shortDay;
    if (FOutputLanguage == 0) {
        longMonth = fs.LongMonthNames.value(month - 1);
        shortMonth = fs.ShortMonthNames.value(month - 1);
        longDay = fs.LongDayNames.value(dow);
        shortDay = fs.ShortDayNames.value(dow);
    } else {
        const TLanguage& l = kLanguages[FOutputLanguage - 1];
        longMonth = QString::fromUtf8(l.LongMonths[month - 1]);
        shortMonth = QString::fromUtf8(l.ShortMonths[month - 1]);
        longDay = QString::fromUtf8(l.LongDays[dow]);
        shortDay = QString::fromUtf8(l.ShortDays[dow]);
    }
    // Long markers go first again, since "####" contains "###" and would end as "Sun#". In Dutch,
    // "dddd d mmmm" on a Sunday 5 May goes through "#### 5 @@@@" to "zondag 5 mei".
    s.replace(kLongMonth, longMonth);
    s.replace(kShortMonth, shortMonth);
    s.replace(kLongDay, longDay);
    s.replace(kShortDay, shortDay);
    return s;
}
