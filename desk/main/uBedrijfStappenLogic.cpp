/*
 * Turns the texts of a workflow model and of its edges into decisions, dates and captions, and
 * keeps no state between calls. A workflow result is tested against an edge condition, and the
 * text stored from that match is what the condition check later holds against the split last
 * result. New deadlines and the term caption go through the same weekend shift, so that both count
 * to the Friday. The current time comes in as an argument. Unreadable numbers mostly give a
 * fallback value; the SP assignment raises instead.
 */
#include "desk/main/uBedrijfStappenLogic.h"

#include "common/Exception.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace stappen {

// Cuts at the nearest separator each round: "a:b&c" gives A and B, and C is lost. A colon at the
// end adds no empty item, but a leading or doubled one does.
QStringList SplitLastResult(const QString& Text)
{
    QStringList items;
    QString s = AnsiUpperCase(Text);
    for (;;) {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        const qsizetype amp = s.indexOf(QLatin1Char('&'));
        if (colon < 0 && amp < 0)
            break;
        const qsizetype at = colon < 0 ? amp : (amp < 0 ? colon : std::min(colon, amp));
        items << s.left(at);
        const bool wasAmp = s.at(at) == QLatin1Char('&');
        s = s.mid(at + 1);
        if (wasAmp)
            return items;
    }
    if (!s.isEmpty())
        items << s;
    return items;
}

// The text before the first "&" is not tested. Each piece after it must be among the items, in
// upper or lower case: "A&B&C" needs B and C.
bool checkcondition(const QString& Condition, const QStringList& List)
{
    if (!Condition.contains(QLatin1Char('&')))
        return true;
    if (Condition.contains(QLatin1Char(':')))
        throw Exception(QStringLiteral("checkcondition: condition '") + Condition +
                        QStringLiteral("' too complex!"));
    const QString rest = Condition.mid(Condition.indexOf(QLatin1Char('&')) + 1);
    for (const QString& piece : rest.split(QLatin1Char('&'))) {
        bool found = false;
        for (const QString& item : List)
            if (SameText(item, piece)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

namespace {

// Puts a separator at both ends, so that a search for ":JA:" finds a whole item and not the start
// of "JAAR". The size test gives an empty text or a lone separator two of them.
QString Wrapped(QString c, QChar sep)
{
    if (!c.startsWith(sep))
        c.prepend(sep);
    if (!c.endsWith(sep) || c.size() == 1)
        c.append(sep);
    return c;
}

QString Unwrapped(QString c, QChar sep)
{
    if (c.startsWith(sep))
        c.remove(0, 1);
    if (c.endsWith(sep))
        c.chop(1);
    return c;
}

} // namespace

// The first form present decides: star, then "&", then ":". Stored can be filled on a false result
// too, so it has meaning only on true.
bool MatchEdgeCondition(const QString& Condition, const QString& WorkflowResult, QString& Stored)
{
    QString c = AnsiUpperCase(Condition);
    const QString w = AnsiUpperCase(WorkflowResult);
    Stored.clear();
    // A star makes it a search for part of the result. The stars go out wherever they stand, so a
    // lone star leaves nothing and matches no result.
    if (c.contains(QLatin1Char('*'))) {
        c.remove(QLatin1Char('*'));
        Stored = c;
        return !c.isEmpty() && w.contains(c);
    }
    if (c.contains(QLatin1Char('&'))) {
        c = Wrapped(c, QLatin1Char('&'));
        if (!c.contains(QLatin1Char('&') + w + QLatin1Char('&')))
            return false;
        // The overview reads a stored "A&B" as "B must be among the last results", which the
        // result "a" that matched here is not: the state keeps the result it matched instead.
        Stored = w;
        return true;
    }
    if (c.isEmpty())
        return true;
    c = Wrapped(c, QLatin1Char(':'));
    // Unlike the "&" form, this one keeps the whole list: "ja:nee" with result "nee" stores
    // JA:NEE.
    Stored = Unwrapped(c, QLatin1Char(':'));
    return c.contains(QLatin1Char(':') + w + QLatin1Char(':'));
}

// DayOfWeek runs from 1 for Sunday to 7 for Saturday. Whole days are taken off, so the time of day
// stays.
TDateTime WeekendToFriday(TDateTime Value)
{
    switch (DayOfWeek(Value)) {
    case 1: return Value - 2;
    case 7: return Value - 1;
    default: return Value;
    }
}

TDateTime DeadlineFromDays(int Days, TDateTime Now)
{
    return WeekendToFriday(Now + Days);
}

TDateTime DeadlineOverride(const QString& SetDeadline, const QString& EdgeCode, TDateTime Default,
                           TDateTime Now)
{
    if (EdgeCode.isEmpty())
        return Default;
    // The code must stand at the start of an entry, or code "1" would take the days of "21:5".
    const QString own = EdgeCode + QLatin1Char(':');
    int p = Pos(own, SetDeadline);
    if (p != 1)
        p = Pos(QLatin1Char('&') + own, SetDeadline);
    if (p == 0)
        return Default;
    // Pos counts from 1 and points at the "&", so mid, which counts from 0, starts just after it.
    // For code B in "A:5&B:10" p is 4 and "B:10" remains.
    QString s = SetDeadline;
    if (p > 1)
        s = s.mid(p);
    const qsizetype amp = s.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        s = s.left(amp);
    s = s.mid(own.size());
    int days = -1;
    if (!TryStrToInt(Trim(s), days))
        days = -1;
    if (days <= 0)
        return Default;
    return DeadlineFromDays(days, Now);
}

QString DeadlineString(int Dagen)
{
    if (Dagen >= 2)
        return QStringLiteral("nog %1 dagen").arg(Dagen);
    if (Dagen == 1)
        return QStringLiteral("nog 1 dag");
    if (Dagen == 0)
        return QStringLiteral("dat is vandaag");
    if (Dagen == -1)
        return QStringLiteral("al 1 dag verstreken");
    return QStringLiteral("al %1 dagen verstreken").arg(-Dagen);
}

// The time of day is cut off both first: Monday 23:00 to Tuesday 01:00 is 1 day, not 0.
int DaysBetween(TDateTime Value, TDateTime Now)
{
    return static_cast<int>(std::trunc(Value)) - static_cast<int>(std::trunc(Now));
}

// "MH:DIB" gives only MH, with Complete false. An empty text gives no codes and is complete.
QStringList SplitAssignments(const QString& Text, bool& Complete)
{
    QStringList codes;
    QString s = AnsiUpperCase(Text);
    Complete = true;
    while (!s.isEmpty()) {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            Complete = false;
            break;
        }
        codes << s.left(colon);
        s = s.mid(colon + 1);
    }
    return codes;
}

namespace {

int NumberAfter(const QString& Code, int Skip)
{
    int value = -1;
    if (!TryStrToInt(Trim(Code.mid(Skip)), value))
        return -1;
    return value;
}

} // namespace

TAssignment ClassifyAssignment(const QString& Code)
{
    using K = TAssignmentKind;
    const QString c = AnsiUpperCase(Code);
    if (c.startsWith(QLatin1String("SP")))
        return {K::SP, StrToInt(Trim(c.mid(2)))};
    // HPRC has to come before HP, which would otherwise take "HPRC12" and find no number in
    // "RC12".
    if (c.startsWith(QLatin1String("HPRC")))
        return {K::HPRC, NumberAfter(c, 4)};
    if (c.startsWith(QLatin1String("HP")))
        return {K::HP, NumberAfter(c, 2)};
    if (c.startsWith(QLatin1String("DP")))
        return {K::DP, NumberAfter(c, 2)};
    if (c.startsWith(QLatin1String("IP")))
        return {K::IP, NumberAfter(c, 2)};
    static const struct {
        const char* Code;
        K Kind;
    } whole[] = {{"MH", K::MH},   {"MTH", K::MTH}, {"MRH", K::MRH}, {"CTH", K::CTH},
                 {"CRH", K::CRH}, {"DIB", K::DIB}, {"SXO", K::SXO}, {"EDOCS", K::EDOCS}};
    // These codes must match in full, unlike the prefixes around them: "MHX" ends as None.
    for (const auto& w : whole)
        if (c == QLatin1String(w.Code))
            return {w.Kind, -1};
    if (c.startsWith(QLatin1String("FO")) || c.startsWith(QLatin1String("ZS")))
        return {K::ZsUpdate, -1};
    return {};
}

// Reads by position: two characters of prefix, two of status, then the date. An unknown status
// gives an empty Status and no error.
void ParseZsUpdate(const QString& Code, TDateTime Now, QString& Status, TDateTime& Datum)
{
    const QString s = AnsiUpperCase(Code.mid(2, 2));
    if (s == QLatin1String("AC"))
        Status = QStringLiteral("ACC");
    else if (s == QLatin1String("AF") || s == QLatin1String("ON") || s == QLatin1String("OP"))
        Status = s;
    else
        Status.clear();
    const QDate d = QDate::fromString(Trim(Code.mid(4)), QStringLiteral("d-M-yyyy"));
    Datum = d.isValid() ? QDateToDateTime(d) : Now;
}

TVerdaging ParseVerdaging(const QString& Text)
{
    TVerdaging v;
    const qsizetype colon = Text.indexOf(QLatin1Char(':'));
    if (colon < 0 || !TryStrToInt(Trim(Text.left(colon)), v.Weeks))
        v.Weeks = 0;
    const QString rest = colon < 0 ? QString() : Text.mid(colon + 1);
    // "6:1,3:ziek" gives 6 weeks, types 1 and 3 and reason "ziek"; in "6:ziek" the rest is all
    // reason. Without the dot option a reason of several lines would be cut after the first.
    static const QRegularExpression pattern(QStringLiteral("^((\\d+,)*\\d+:)(.*)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pattern.match(rest);
    if (m.hasMatch()) {
        v.HasProduktTypes = true;
        for (const QString& n :
             m.captured(1).split(QRegularExpression(QStringLiteral("[,:]")), Qt::SkipEmptyParts)) {
            int t = 0;
            if (TryStrToInt(n, t) && t > 0)
                v.ProduktTypes << t;
        }
        v.Reason = m.captured(3);
    } else {
        v.Reason = rest;
    }
    return v;
}

QString TermijnCaption(TDateTime StartTermijn, TDateTime EindTermijn, double Opgeschort, TDateTime Now,
                       int& Dagen)
{
    // Only the count uses the Friday: an end on Sunday 16 March 2025 counts to the 14th, while the
    // caption shows 16-03-2025.
    TDateTime e = EindTermijn;
    if (e > 0)
        e = WeekendToFriday(e);
    Dagen = DaysBetween(e, Now);
    QString text = DeadlineString(Dagen);
    // Suspension changes the wording only; Dagen keeps its count.
    if (Opgeschort > 0)
        text = QStringLiteral("maar is opgeschort");
    const QString start = FormatDateTime(QStringLiteral("d-mm"), StartTermijn);
    if (EindTermijn != 0)
        return QStringLiteral("start %1, einde %2, %3")
            .arg(start, FormatDateTime(QStringLiteral("d-mm-yyyy"), EindTermijn), text);
    return QStringLiteral("start %1, einde is niet bekend").arg(start);
}

} // namespace stappen

namespace stappen {

// On the long scale 6 days is still afMiddel, 7 is afLaag and 14 is afGeen; on the short scale 3
// days is already afGeen.
TAlarmFase AlarmFase(int Dagen, bool KorteTermijn)
{
    if (KorteTermijn) {
        if (Dagen <= 0)
            return afHoog;
        if (Dagen == 1)
            return afMiddel;
        if (Dagen == 2)
            return afLaag;
        return afGeen;
    }
    if (Dagen <= 0)
        return afHoog;
    if (Dagen <= 6)
        return afMiddel;
    if (Dagen <= 13)
        return afLaag;
    return afGeen;
}

unsigned AlarmFaseColorBGR(TAlarmFase Fase)
{
    switch (Fase) {
    case afLaag: return 51432;
    case afMiddel: return 48895;
    case afHoog: return 255;
    default: return 0;
    }
}

} // namespace stappen
