/*
 * Computes the captions, texts, amounts and choices of the subject window from the arguments
 * alone, without shared state. For a fee, LeesBedrag turns typed text into ten-thousandths,
 * JaarFactor gives the share of a year, BerekendeLeges combines them into cents and LegesTekst
 * formats the result. For the tree, KnoopBlijft looks up a node's page with PaginaVanKnoop before
 * it asks for the user's right.
 */
#include "desk/subjects/uSubjectRegels.h"

#include "common/SysUtils.h"

#include <QRegularExpression>
#include <array>

namespace subjectregels {

QString BedrijfNaamCaption(const QString& Bedrijfsnaam)
{
    return QStringLiteral("Bedrijf '") + Bedrijfsnaam + u'\'';
}

QString BedrijfCaption(const QString& BedrijfNaam, const QString& Melding)
{
    if (!Melding.isEmpty() && Melding.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        return BedrijfNaam + QStringLiteral("   MELDING : '") + Melding + QStringLiteral("'!");
    return BedrijfNaam;
}

QString DraaitCaption(const QString& BedrijfNaam, const QString& Running)
{
    return BedrijfNaam + QStringLiteral(", nu draait : '") + Running + u'\'';
}

int DossierHoogte(int Nodig, int Voorkeur, int ClientHoogte)
{
    int h = Nodig;
    if (Voorkeur > 0) {
        // The limit comes after the preference and so wins: need 300, preference 500 and client
        // height 550 give 450. Without a preference the limit is not applied either.
        h = std::max(h, Voorkeur);
        h = std::min(h, ClientHoogte - 100);
    }
    return h;
}

QString MaandNaam(int Maand)
{
    static const std::array<const char*, 12> namen = {"januari",   "februari", "maart",    "april",
                                                      "mei",       "juni",     "juli",     "augustus",
                                                      "september", "oktober",  "november", "december"};
    return Maand >= 1 && Maand <= 12 ? QString::fromLatin1(namen[size_t(Maand - 1)]) : QString();
}

QString PeriodeTekst(const QDate& Start, const std::optional<QDate>& Eind)
{
    const int d1 = Start.day(), m1 = Start.month(), y1 = Start.year();
    if (!Eind)
        return QStringLiteral("%1 %2 %3").arg(d1).arg(MaandNaam(m1)).arg(y1);
    const int d2 = Eind->day(), m2 = Eind->month(), y2 = Eind->year();
    // The day after the end shows whether the period closes on the last day of a month: 30 June
    // gives 1 July, so d3 is 1.
    const QDate na = Eind->addDays(1);
    const int d3 = na.day(), m3 = na.month(), y3 = na.year();
    // The order of the tests matters, because the general month form further down also matches a
    // whole year. 1 January 2023 with end 1 January 2024 stops here as "Het jaar 2023".
    if (d1 == 1 && d2 == 1 && m1 == 1 && m2 == 1 && y2 == y1 + 1)
        return QStringLiteral("Het jaar ") + QString::number(y1);
    if (d1 == 1 && d2 == 1 && y1 == y2)
        return QStringLiteral("%1 tot %2 van het jaar %3").arg(MaandNaam(m1), MaandNaam(m2)).arg(y2);
    if (d1 == 1 && d2 == 1)
        return QStringLiteral("%1 %2 tot %3 %4").arg(MaandNaam(m1)).arg(y1).arg(MaandNaam(m2)).arg(y2);
    // The same three forms for an end date that is itself the last day, worded "t/m" instead of
    // "tot": 1 January to 31 December 2023 is also "Het jaar 2023".
    if (d1 == 1 && d3 == 1 && m1 == 1 && m3 == 1 && y3 == y1 + 1)
        return QStringLiteral("Het jaar ") + QString::number(y1);
    if (d1 == 1 && d3 == 1 && y1 == y3)
        return QStringLiteral("%1 t/m %2 van het jaar %3").arg(MaandNaam(m1), MaandNaam(m2)).arg(y1);
    if (d1 == 1 && d3 == 1)
        return QStringLiteral("%1 %2 t/m %3 %4").arg(MaandNaam(m1)).arg(y1).arg(MaandNaam(m2)).arg(y2);
    return QStringLiteral("%1 %2 %3 t/m %4 %5 %6")
        .arg(d1)
        .arg(MaandNaam(m1))
        .arg(y1)
        .arg(d2)
        .arg(MaandNaam(m2))
        .arg(y2);
}

TBedrag LeesBedrag(const QString& Tekst)
{
    QString t = Tekst.trimmed();
    t.replace(u',', u'.');
    // Every part of the pattern is optional, so text without a leading number still matches and
    // reads as 0, and "12 euro" reads as 12.
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d*))?"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return 0;
    const qint64 heel = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
    // Four digits make the fraction ten-thousandths: "12,5" gives 12 and "5000", together 125000.
    // Further digits are cut off, not rounded.
    QString frac = m.captured(3).left(4);
    while (frac.size() < 4)
        frac += u'0';
    const TBedrag b = heel * BedragPerEenheid + frac.toLongLong();
    // The sign is applied last, since "-0,5" has a whole part of 0 that could not carry it; the
    // result is -5000.
    return m.captured(1).isEmpty() ? b : -b;
}

int JaarFactor(const QDate& Start, const std::optional<QDate>& Eind)
{
    if (!Eind)
        return 100;
    // The extra day counts both the first and the last day: 1 January to 31 December 2023 is 364 +
    // 1 = 365 days, factor 100. In a leap year 366 days also truncate to 100.
    const qint64 dagen = Start.daysTo(*Eind) + 1;
    return int(dagen * 100 / 365);
}

qint64 BerekendeLeges(TBedrag Basis, int Aantal, TBedrag Tarief, int JaarFactorHonderdsten)
{
    // Base 50, three times a tariff of 12.50 and factor 50: 500000 + 3 * 125000 = 875000, which
    // gives 4375 cents.
    const TBedrag totaal = Basis + TBedrag(Aantal) * Tarief;
    // ten-thousandths * hundredths / 100 = ten-thousandths; to cents truncated.
    return totaal * JaarFactorHonderdsten / 100 / 100;
}

QString LegesTekst(qint64 Centen)
{
    return Format(QStringLiteral("%8.2f"), double(Centen) / 100.0);
}

QString LodBedragTekst(const std::optional<qint64>& Centen)
{
    if (!Centen)
        return QStringLiteral("0");
    const qint64 c = *Centen;
    // The sign is taken off before splitting, so that quotient and remainder are both positive.
    // -1250 splits into 12 and "50", loses the last zero and becomes "-12.5"; 5 becomes "0.05".
    const qint64 a = c < 0 ? -c : c;
    QString s = QString::number(a / 100);
    const int rest = int(a % 100);
    if (rest != 0) {
        QString f = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        if (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return c < 0 ? u'-' + s : s;
}

int PaginaVanKnoop(const QString& Tekst, bool Evenementen)
{
    // The position in this table is the page number, so entries can't be inserted or reordered
    // without shifting the pages.
    static const std::array<const char*, 27> knopen = {"Overzicht - vergunning",
                                                       "Overzicht",
                                                       "Documenten",
                                                       "Bedrijf",
                                                       "Betrokkenen",
                                                       "Lokaliteiten",
                                                       "Terrassen",
                                                       "Automaten",
                                                       "Beschrijving",
                                                       "Openingstijden",
                                                       "Schenktijden",
                                                       "Politieteam",
                                                       "Vergunningen",
                                                       "Ontheffingen",
                                                       "LOD",
                                                       "Leges",
                                                       "Meldingen",
                                                       "Memo",
                                                       "Extra info",
                                                       "Besluit",
                                                       "Geschiedenis",
                                                       "Bibob",
                                                       "Handhaving",
                                                       "Pandeigenaar",
                                                       "Toezicht",
                                                       "Bezwaar en beroep",
                                                       "Bestuurlijke maatregelen"};
    for (size_t i = 0; i < knopen.size(); ++i)
        if (Tekst == QLatin1String(knopen[i]))
            return int(i);
    // Shares page 18 with "Extra info", and has a page only when Evenementen is set.
    if (Tekst == QLatin1String("Evenementen") && Evenementen)
        return 18;
    return -1;
}

bool KnoopBlijft(const QString& Tekst, bool Evenementen, int Ondernemingsvorm,
                 const std::function<int(int)>& Recht)
{
    // Decided by the company form alone; Recht is not asked for this node.
    if (Tekst == QLatin1String("Schenktijden"))
        return Ondernemingsvorm == 3;
    const int pagina = PaginaVanKnoop(Tekst, Evenementen);
    // Nodes without a page and pages 0 to 3 stay whatever the user's rights are; from page 4 on, a
    // right of -1 removes the node.
    if (pagina < 0 || pagina <= 3)
        return true;
    return Recht(pagina) != -1;
}

TVinkjes BepaalVinkjes(int GesBedrijfID, bool OverzichtMetVergunning)
{
    TVinkjes v;
    v.Zichtbaar = GesBedrijfID >= 0;
    // Unticked only when the boxes are visible and the overview includes a permit; a hidden pair
    // stays ticked.
    v.Aangevinkt = !(OverzichtMetVergunning && v.Zichtbaar);
    return v;
}

QString BijzonderhedenOpslaan(const QString& Tekst)
{
    QString s = Tekst;
    return s.replace(u'\'', QStringLiteral("''"));
}

QString BijzonderhedenLezen(const QString& Opgeslagen)
{
    QString s = Opgeslagen;
    // Pairs are replaced from left to right without overlap, so four stored quotes come back as
    // two, which exactly undoes BijzonderhedenOpslaan.
    return s.replace(QStringLiteral("''"), QStringLiteral("'"));
}

} // namespace subjectregels
