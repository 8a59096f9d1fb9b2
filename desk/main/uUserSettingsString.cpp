// The per-user settings string: field layout, the upgrade of older strings, reader and writer.
#include "desk/main/uUserSettingsString.h"

#include "common/qorlib.h"

namespace {

// The 1-based field of the string; empty beyond its end.
QString Field(const QString& Text, int Position, int Length)
{
    // QString::mid cuts off at the end of the text and gives an empty string beyond it, so a short
    // settings string needs no length checks in the reader.
    return Text.mid(Position - 1, Length);
}

int NumberField(const QString& Text, int Position, int Length)
{
    return StrToIntOrZero(Field(Text, Position, Length));
}

bool FlagField(const QString& Text, int Position)
{
    return TextToBool(Field(Text, Position, 1));
}

// A whole number: an optional "-" and then digits only.
bool WholeNumber(const QString& Text, int& Value)
{
    // Stricter than NumberField, which has no way to tell a garbled field from a real 0. Here
    // "080" gives 80 and "-12" gives -12, while "", "-", "8 0" and "abc" are refused and leave
    // Value untouched.
    if (Text.isEmpty())
        return false;
    const qsizetype start = Text.startsWith(u'-') ? 1 : 0;
    if (start == Text.size())
        return false;
    for (qsizetype i = start; i < Text.size(); ++i)
        if (Text[i] < u'0' || Text[i] > u'9')
            return false;
    Value = Text.toInt();
    return true;
}

QString Flag(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// The index of a letter is the numeric value of its sort order, so a new order needs its letter at
// the same place. Both conversions below use this table.
const char SortLetters[] = "NSPTCOMEDL"; // in the order of TSortOrder

} // namespace

const std::vector<TFilterAction>& FilterActions()
{
    // Each group holds six filters with the bits 1 to 32, so a full group is 63. Group and bit are
    // what stored strings contain: changing them for an existing filter changes the meaning of
    // settings already saved, while the order of the rows does not matter to the string.
    static const std::vector<TFilterAction> filters = {
        {"acDrankEnHoreca", "Alcoholwet", {1}, 0, 1},
        {"acArt35", "Art 35", {9}, 0, 2},
        {"acBibob", "Bibob", {17}, 0, 4},
        {"acExploitatie", "Exploitatie", {3}, 0, 8},
        {"acAanwezigheidsvergunning", "Aanwezigheidsvergunning", {5}, 0, 16},
        {"acEvenementen", "Evenementen", {22}, 1, 2},
        {"acVoorlopigeVergunning", "Voorlopige vergunning", {23}, 1, 4},
        {"acNachtontheffing", "Nachtontheffing", {27}, 1, 8},
        {"acHandhaving", "Handhaving", {19}, 0, 32},
        {"acAPV", "APV", {20, 29}, 1, 1},
        {"acTerras", "Terrasvergunning", {4}, 1, 16},
        {"acSexInrichtingen", "Sex inrichtingen", {24}, 1, 32},
        {"acExploitatieGrowshop", "Exploitatie growshop", {30}, 2, 1},
        {"acVoetbalvergunning", "Voetbalvergunning", {31}, 2, 2},
        {"acExploitatieCoffeeshop", "Exploitatie coffeeshop", {32}, 2, 4},
        {"acBezwaarEnBeroep", "Bezwaar en beroep", {33}, 2, 8},
        {"acExploitatieSpeelautohallen", "Expl. speelautohal", {26}, 2, 16},
        {"acExploitatieEscort", "Escort", {25}, 2, 32},
    };
    return filters;
}

void TUserSettingsString::SetFilter(const TFilterAction& Filter, bool On)
{
    // For example, with group C at 5, switching on the filter with bit 8 gives 13, and switching
    // it off again gives 5; the other filters of the group keep their state.
    if (On)
        Groepen[Filter.Groep] |= Filter.Bit;
    else
        Groepen[Filter.Groep] &= ~Filter.Bit;
}

QString PadNumber(int Value, int Maximum, int Width)
{
    // Limiting first keeps the text within Width as long as Maximum has no more digits than that.
    // PadNumber(7, 99, 2) gives "07", PadNumber(120, 99, 2) gives "99" and a negative value gives
    // zeros.
    const int v = qBound(0, Value, Maximum);
    return QString::number(v).rightJustified(Width, u'0');
}

QChar SortOrderLetter(TSortOrder Order)
{
    return QChar::fromLatin1(SortLetters[Order]);
}

TSortOrder SortOrderFromLetter(QChar Letter)
{
    // The loop ends at the terminating zero of the letter table.
    for (int i = 0; SortLetters[i]; ++i)
        if (Letter == QChar::fromLatin1(SortLetters[i]))
            return static_cast<TSortOrder>(i);
    return soNaam;
}

int StartLijstCode(QChar Letter)
{
    if (Letter == u'M')
        return 992;
    if (Letter == u'Z')
        return 991;
    if (Letter == u'E')
        return 994;
    return 0;
}

QString UpgradeUserSettingsString(const QString& Text)
{
    QString s = Text;
    // Index 4 holds a digit or "-" when group C is present. In an older string it holds the letter
    // of position 7: "0512TN" becomes "051200TN", which moves all later fields to their present
    // positions. Text shorter than five characters stays as it is.
    if (s.size() >= 5 && !s[4].isDigit() && s[4] != u'-')
        s.insert(4, QStringLiteral("00"));
    return s;
}

TUserSettingsString ReadUserSettingsString(const QString& Text)
{
    // The upgrade comes first because every position below counts from the present layout.
    const QString s = UpgradeUserSettingsString(Text);
    TUserSettingsString r;
    for (int g = 0; g < 3; ++g)
        r.Groepen[g] = qBound(0, NumberField(s, 1 + 2 * g, 2), 63);
    r.ToonAlleSubjecten = Field(s, 7, 1) == QLatin1String("T");
    // s[7] is position 8 counted from zero, and is read only after the field proved not empty.
    r.SortOrder = SortOrderFromLetter(Field(s, 8, 1).isEmpty() ? QChar(u'N') : s[7]);
    r.WerknemerSortering = NumberField(s, 9, 1);
    const QString start = Field(s, 10, 1);
    r.StartLijst = start.isEmpty() ? QChar(u'O') : start[0];
    r.Maximized = Field(s, 11, 1) == QLatin1String("A");
    for (int i = 0; i < 9; ++i) {
        int width = 0;
        // Widths start at positions 12, 15 and so on up to 36. A number below 50 is raised to 50,
        // so "020" gives 50; "abc" gives -1.
        r.Breedtes[i] = WholeNumber(Field(s, 12 + 3 * i, 3), width) ? qMax(width, 50) : -1;
    }
    r.FastFilterIndex = NumberField(s, 39, 2);
    // The one flag that counts as on when its field is missing; the other flags are then off.
    r.DossierUitgeklapt = Field(s, 41, 1).isEmpty() ? true : FlagField(s, 41);
    r.Werkbakken = FlagField(s, 42);
    r.BedrijfDigDosHeight = NumberField(s, 43, 4);
    r.SubPersoonDigDosHeight = NumberField(s, 47, 4);
    r.BedrijfMaximized = FlagField(s, 51);
    r.SubPersoonMaximized = FlagField(s, 52);
    r.Evenementen = FlagField(s, 53);
    r.DrankEnHoreca = FlagField(s, 54);
    return r;
}

QString WriteUserSettingsString(const TUserSettingsString& Settings)
{
    // The order and widths here must match the positions in ReadUserSettingsString. Groups and the
    // five single characters fill 11 positions, nine widths bring it to 38, the fast filter to 40,
    // two flags to 42, two heights to 50 and the last four flags to 54.
    QString s;
    for (int g = 0; g < 3; ++g)
        s += PadNumber(Settings.Groepen[g], 99, 2);
    s += Settings.ToonAlleSubjecten ? u'T' : u'F';
    s += SortOrderLetter(Settings.SortOrder);
    s += PadNumber(Settings.WerknemerSortering, 9, 1);
    const QChar start = Settings.StartLijst;
    // The reader keeps any letter it finds, so an unknown one is turned into "O" here.
    s += (start == u'Z' || start == u'M' || start == u'E') ? start : QChar(u'O');
    s += Settings.Maximized ? u'A' : u'I';
    for (int w : Settings.Breedtes)
        s += PadNumber(w, 999, 3);
    s += PadNumber(Settings.FastFilterIndex, 99, 2);
    s += Flag(Settings.DossierUitgeklapt);
    s += Flag(Settings.Werkbakken);
    s += PadNumber(Settings.BedrijfDigDosHeight, 9999, 4);
    s += PadNumber(Settings.SubPersoonDigDosHeight, 9999, 4);
    s += Flag(Settings.BedrijfMaximized);
    s += Flag(Settings.SubPersoonMaximized);
    s += Flag(Settings.Evenementen);
    s += Flag(Settings.DrankEnHoreca);
    return s;
}

QString KeepUsersScreenFlags(const QString& Built, const QString& Stored)
{
    const TUserSettingsString stored = ReadUserSettingsString(Stored);
    // Padding and cutting to exactly 54 characters makes sure that indexes 52 and 53 exist and are
    // the last two.
    QString s = Built.leftJustified(54, u'0', true);
    s[52] = stored.Evenementen ? u'1' : u'0';
    s[53] = stored.DrankEnHoreca ? u'1' : u'0';
    return s;
}
