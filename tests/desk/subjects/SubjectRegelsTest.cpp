// The rules of the subject window and the dossier without widgets: caption, height, fee
// periods and amounts, penalty amounts, pruning, the check boxes and the remarks' quotes.
#include "desk/subjects/uSubjectRegels.h"

#include <gtest/gtest.h>

using namespace subjectregels;

namespace {

// Calls the free functions of subjectregels with fixed input and compares the text or number that
// comes back, so no database or window is needed. Amounts pass through two scales here: LeesBedrag
// gives ten-thousandths, while the fee and penalty functions work with cents. Nothing is shared
// between the tests, so they can run in any order. S turns a QString into UTF-8, which lets a
// failed comparison print readable text.
std::string S(const QString& T)
{
    return T.toStdString();
}

TEST(SubjectRegelsCaption, MessageOnlyWhenNotOk)
{
    // Markup characters, inner quotes and accented letters must come through as typed; nothing is
    // escaped for display.
    const QString base = BedrijfNaamCaption(QStringLiteral("A & <B> 'C' Ærø"));
    EXPECT_EQ(S(base), "Bedrijf 'A & <B> 'C' Ærø'");
    // An empty message counts as OK, and the letter case of "OK" does not matter.
    for (const char* m : {"OK", "ok", "Ok", ""})
        EXPECT_EQ(S(BedrijfCaption(base, QString::fromLatin1(m))), S(base)) << m;
    EXPECT_EQ(S(BedrijfCaption(base, QStringLiteral("7 april"))), S(base) + "   MELDING : '7 april'!");
    EXPECT_EQ(S(DraaitCaption(QStringLiteral("Bedrijf 'X'"), QStringLiteral("stap.qmcnode1"))),
              "Bedrijf 'X', nu draait : 'stap.qmcnode1'");
}

TEST(SubjectRegelsHoogte, WithoutBelowAndAboveAPreference)
{
    EXPECT_EQ(DossierHoogte(400, 0, 300),
              400); // no preference: what the overview needs, even above the window
    EXPECT_EQ(DossierHoogte(300, 200, 650), 300);
    EXPECT_EQ(DossierHoogte(300, 450, 650), 450);
    // The preference is capped 100 below the third argument: with 650 at most 550 is given, so 600
    // becomes 550 while 450 above stays.
    EXPECT_EQ(DossierHoogte(300, 600, 650), 550);
}

TEST(SubjectRegelsPeriode, EveryRule)
{
    struct TGeval {
        QDate Start;
        std::optional<QDate> Eind;
        const char* Tekst;
    };
    // An end on the first of a month is exclusive and gives "tot"; an end on the last day is
    // inclusive and gives "t/m". So 1 January 2021 to 1 January 2022 and to 31 December 2021 are
    // both "Het jaar 2021". A period that does not fall on whole months shows both dates in full.
    // The February row needs the leap day: 29 February 2024 is recognised as a month's end.
    const TGeval gevallen[] = {
        {QDate(2021, 3, 15), std::nullopt, "15 maart 2021"},
        {QDate(2021, 1, 1), QDate(2022, 1, 1), "Het jaar 2021"},
        {QDate(2021, 2, 1), QDate(2021, 5, 1), "februari tot mei van het jaar 2021"},
        {QDate(2021, 11, 1), QDate(2022, 2, 1), "november 2021 tot februari 2022"},
        {QDate(2021, 1, 1), QDate(2021, 12, 31), "Het jaar 2021"},
        {QDate(2021, 1, 1), QDate(2021, 3, 31), "januari t/m maart van het jaar 2021"},
        {QDate(2021, 3, 1), QDate(2022, 2, 28), "maart 2021 t/m februari 2022"},
        {QDate(2021, 3, 15), QDate(2021, 4, 14), "15 maart 2021 t/m 14 april 2021"},
        {QDate(2024, 2, 1), QDate(2024, 2, 29), "februari t/m februari van het jaar 2024"},
        {QDate(2021, 12, 1), QDate(2021, 12, 31), "december 2021 t/m december 2021"},
        {QDate(2021, 1, 1), QDate(2023, 1, 1), "januari 2021 tot januari 2023"},
    };
    for (const TGeval& g : gevallen)
        EXPECT_EQ(S(PeriodeTekst(g.Start, g.Eind)), g.Tekst) << g.Tekst;
    EXPECT_EQ(S(MaandNaam(8)), "augustus");
}

TEST(SubjectRegelsLeges, YearFactorAndComputedAmount)
{
    // The factor is a percentage of a year, counted with both end days and capped at 100. Half a
    // year gives 184 * 100 / 365 = 50.4, cut to 50; a period without an end counts as a full year.
    EXPECT_EQ(JaarFactor(QDate(2021, 1, 1), QDate(2021, 12, 31)), 100);
    EXPECT_EQ(JaarFactor(QDate(2021, 7, 1), QDate(2021, 12, 31)), 50);  // 184 days
    EXPECT_EQ(JaarFactor(QDate(2024, 1, 1), QDate(2024, 12, 31)), 100); // 366 days
    EXPECT_EQ(JaarFactor(QDate(2021, 1, 1), std::nullopt), 100);
    const TBedrag tarief = LeesBedrag(QStringLiteral("100.00"));
    // Base amount plus number times tariff, then the percentage: 50 + 3 * 100 = 350.00, so 35000
    // cents, and half of that at factor 50.
    EXPECT_EQ(BerekendeLeges(LeesBedrag(QStringLiteral("50")), 3, tarief, 100), 35000);
    EXPECT_EQ(BerekendeLeges(LeesBedrag(QStringLiteral("50")), 3, tarief, 50), 17500);
    // The text is padded on the left to eight characters, so amounts line up in a column.
    EXPECT_EQ(S(LegesTekst(35000)), "  350.00");
    EXPECT_EQ(S(LegesTekst(17500)), "  175.00");
    EXPECT_EQ(S(LegesTekst(1234)), "   12.34");
    // Settings read leniently; truncated, never rounded, to cents.
    EXPECT_EQ(LeesBedrag(QString()), 0);
    // Spaces around the number are dropped and a comma works as the decimal sign; 12.5 is stored
    // as 125000 ten-thousandths.
    EXPECT_EQ(LeesBedrag(QStringLiteral(" 12,5 ")), 125000);
    EXPECT_EQ(LeesBedrag(QStringLiteral("abc")), 0);
    // 0.125 is 12.5 cents, which must come out as 12 and not 13.
    EXPECT_EQ(BerekendeLeges(LeesBedrag(QStringLiteral("0.125")), 0, 0, 100), 12);
    EXPECT_EQ(BerekendeLeges(LeesBedrag(QStringLiteral("10")), 1, LeesBedrag(QStringLiteral("0.01")), 33),
              330); // 3.3033
}

TEST(SubjectRegelsLod, TwoDecimalsAtMostNoTrailingZeros)
{
    EXPECT_EQ(S(LodBedragTekst(12500)), "125");
    EXPECT_EQ(S(LodBedragTekst(12550)), "125.5");
    EXPECT_EQ(S(LodBedragTekst(12555)), "125.55");
    // Amounts below one unit keep their leading zero and the zero in front of the cents; a missing
    // amount reads as plain "0".
    EXPECT_EQ(S(LodBedragTekst(5)), "0.05");
    EXPECT_EQ(S(LodBedragTekst(std::nullopt)), "0");
}

TEST(SubjectRegelsBoom, PagesAndPruning)
{
    EXPECT_EQ(PaginaVanKnoop(QStringLiteral("Betrokkenen"), false), 4);
    EXPECT_EQ(PaginaVanKnoop(QStringLiteral("Memo"), false), 17);
    EXPECT_EQ(PaginaVanKnoop(QStringLiteral("Evenementen"), true), 18);
    EXPECT_EQ(PaginaVanKnoop(QStringLiteral("memo"), false), -1); // exact text only
    // Stands in for the lookup that KnoopBlijft calls; -1 means nothing was found.
    const auto geen = [](int) { return -1; };
    for (const char* vast : {"Overzicht - vergunning", "Overzicht", "Documenten", "Bedrijf"})
        EXPECT_TRUE(KnoopBlijft(QString::fromUtf8(vast), false, 3, geen)) << vast;
    EXPECT_FALSE(KnoopBlijft(QStringLiteral("Bibob"), false, 3, geen));
    // Zero is a valid find, so the test for keeping a node must be against -1 and not against
    // zero.
    EXPECT_TRUE(KnoopBlijft(QStringLiteral("Bibob"), false, 3, [](int) { return 0; }));
    // For this node the third argument decides and the lookup does not: with 2 it goes although
    // the lookup finds something, with 3 it stays although nothing is found.
    EXPECT_FALSE(KnoopBlijft(QStringLiteral("Schenktijden"), false, 2, [](int) { return 1; }));
    EXPECT_TRUE(KnoopBlijft(QStringLiteral("Schenktijden"), false, 3, geen));
}

TEST(SubjectRegelsVinkjes, InAndOutOfAnApplication)
{
    // With -1 there is no application: the box is hidden but still counts as checked. With an
    // application number it is shown, and its check mark is the reverse of the second argument.
    EXPECT_FALSE(BepaalVinkjes(-1, true).Zichtbaar);
    EXPECT_TRUE(BepaalVinkjes(-1, true).Aangevinkt);
    EXPECT_TRUE(BepaalVinkjes(7, true).Zichtbaar);
    EXPECT_FALSE(BepaalVinkjes(7, true).Aangevinkt);
    EXPECT_TRUE(BepaalVinkjes(7, false).Aangevinkt);
}

TEST(SubjectRegelsBijzonderheden, QuotesDoubledAndBack)
{
    const QString t = QStringLiteral("Café 'De Hoek' & <b>");
    EXPECT_EQ(S(BijzonderhedenOpslaan(t)), "Café ''De Hoek'' & <b>");
    // Reading must undo exactly what saving did, or the quotes would double again each time the
    // remarks are saved.
    EXPECT_EQ(S(BijzonderhedenLezen(BijzonderhedenOpslaan(t))), S(t));
}

} // namespace
