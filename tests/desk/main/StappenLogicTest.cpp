// The step frame's workflow rules without screen or database: last results and conditions
// (both directions: what a finish stores, the overview then offers), deadlines and their
// texts, and the parsers of assignments, postponements and case status codes.
#include "common/Exception.h"
#include "desk/main/uBedrijfStappenLogic.h"

#include <gtest/gtest.h>

using namespace stappen;

namespace {

// Tuesday 4 June 2024, 10:00.
const TDateTime kTuesday = EncodeDateTime(2024, 6, 4, 10, 0, 0, 0);

// Leaves out the time, so dates can be compared without regard to the hour.
QString Day(TDateTime d)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), d);
}

} // namespace

TEST(StappenLogicTest, SplitLastResult)
{
    // Items are split at ":" and put in upper case, and everything from the first "&" on is
    // dropped: "x:y&z:w" gives X and Y. An empty text gives an empty list, not one empty item.
    const struct {
        const char* Text;
        QStringList Items;
    } cases[] = {
        {"ja:nee", {"JA", "NEE"}},         {"a&b", {"A"}}, {"ok", {"OK"}}, {"", {}}, {"x:y&z:w", {"X", "Y"}},
        {"O'Brien:ja", {"O'BRIEN", "JA"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLastResult(QString::fromUtf8(c.Text)), c.Items) << c.Text;
}

TEST(StappenLogicTest, CheckCondition)
{
    // What stands before the first "&" is not tested; every part after it must be among the items.
    // "X&A&C" with only A therefore fails on C.
    const struct {
        const char* Condition;
        QStringList Items;
        bool Offered;
    } cases[] = {
        {"ok", {}, true},            // process control's condition
        {"", {"JA"}, true},          // no "&": always
        {"A&B", {"A"}, false},       // only B is tested
        {"A&B", {"A", "B"}, true},   // B present
        {"X&a&b", {"B", "A"}, true}, // case ignored, order free
        {"X&A&C", {"A"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkcondition(QString::fromUtf8(c.Condition), c.Items), c.Offered) << c.Condition;
    // EXPECT_THROW sees only the type, so the inner handler checks the text and throws again. A
    // call that does not throw still fails the test.
    EXPECT_THROW(
        {
            try {
                checkcondition(QStringLiteral("a&b:c"), {});
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("checkcondition: condition 'a&b:c' too complex!"));
                throw;
            }
        },
        Exception);
}

TEST(StappenLogicTest, EdgeConditionsMatchAndStore)
{
    // The forms of a condition: plain text must equal the result apart from case, "*ja*" need only
    // occur in it, ":a:b:" lists alternatives, and "&" joins parts that may be given alone or
    // together. What is stored is in upper case without the outer marks. For an "&" condition only
    // the parts given are stored: "&a&b&" stores "A" for "a" and "A&B" for "a&b".
    const struct {
        const char* Condition;
        const char* Result;
        bool Match;
        const char* Stored;
    } cases[] = {
        {"ja", "Ja", true, "JA"},      {"nee", "Ja", false, "NEE"}, {"*ja*", "neeja", true, "JA"},
        {"***", "ja", false, ""},      {":a:b:", "b", true, "A:B"}, {"ja", "jaja", false, "JA"},
        {"", "wat dan ook", true, ""}, {"&a&b&", "a", true, "A"},   {"a&b", "b", true, "B"},
        {"&a&b&", "a&b", true, "A&B"}, {"&a&b&", "ab", false, ""},  {"o'k", "O'K", true, "O'K"},
    };
    for (const auto& c : cases) {
        QString stored;
        EXPECT_EQ(MatchEdgeCondition(QString::fromUtf8(c.Condition), QString::fromUtf8(c.Result), stored),
                  c.Match)
            << c.Condition << " / " << c.Result;
        // The stored text counts only after a match, so the Stored column of the rows that do not
        // match is not checked.
        if (c.Match) {
            EXPECT_EQ(stored, QString::fromUtf8(c.Stored)) << c.Condition << " / " << c.Result;
        }
    }
}

// What a finish stores for a matched edge is what the overview then offers for that result.
TEST(StappenLogicTest, StoredConditionIsOfferedAgain)
{
    // Runs every pair and skips those that do not match. For example "*ja*" with "neeja" stores
    // "JA", which has no "&" and is therefore offered. A stored text that checkcondition finds too
    // complex would throw and fail the test as well.
    for (const char* result : {"a", "b", "ja", "neeja", "x:y"}) {
        for (const char* condition : {"&a&b&", "a&b", "*ja*", ":a:b:", "", "ja", "x:y"}) {
            QString stored;
            if (!MatchEdgeCondition(QString::fromUtf8(condition), QString::fromUtf8(result), stored))
                continue;
            EXPECT_TRUE(checkcondition(stored, SplitLastResult(QString::fromUtf8(result))))
                << condition << " / " << result << " stored " << stored.toStdString();
        }
    }
}

TEST(StappenLogicTest, Deadlines)
{
    // 5 days from a Tuesday is a Sunday: stored as the Friday.
    EXPECT_EQ(Day(DeadlineFromDays(5, kTuesday)), QStringLiteral("2024-06-07"));
    EXPECT_EQ(Day(DeadlineFromDays(4, kTuesday)), QStringLiteral("2024-06-07")); // Saturday
    EXPECT_EQ(Day(DeadlineFromDays(6, kTuesday)), QStringLiteral("2024-06-10")); // Monday
    EXPECT_DOUBLE_EQ(DeadlineFromDays(1, kTuesday), kTuesday + 1);               // the time stays

    // The default falls on 11 September 2024, away from every expected date, so a fall back to it
    // cannot be mistaken for a computed deadline.
    const TDateTime def = kTuesday + 99;
    const QString set = QStringLiteral("dh1_5a-5b:14&dh1_5a-5c:7");
    // The text holds code:days pairs joined by "&", and a code must match a whole entry. Days
    // count from 4 June: 14 gives 18 June and 7 gives 11 June. Spaces around the number are
    // accepted, and the weekend rule holds here too: 5 days gives Sunday 9 June, so Friday 7 June.
    const struct {
        const char* SetDeadline;
        const char* Code;
        const char* Expect; // empty: the default
    } cases[] = {
        {"dh1_5a-5b:14&dh1_5a-5c:7", "dh1_5a-5b", "2024-06-18"},
        {"dh1_5a-5b:14&dh1_5a-5c:7", "dh1_5a-5c", "2024-06-11"},
        {"xdh1_5a-5b:14", "dh1_5a-5b", ""}, // only inside another code
        {"dh1_5a-5b:0", "dh1_5a-5b", ""},   // 0 days keeps the edge's own deadline
        {"dh1_5a-5b:abc", "dh1_5a-5b", ""},
        {"dh1_5a-5b:", "dh1_5a-5b", ""},
        {"", "dh1_5a-5b", ""},
        {"a:2&dh1_5a-5b: 5 ", "dh1_5a-5b", "2024-06-07"}, // a Sunday again
    };
    for (const auto& c : cases) {
        const TDateTime d =
            DeadlineOverride(QString::fromUtf8(c.SetDeadline), QString::fromUtf8(c.Code), def, kTuesday);
        // Looks at the first character: an empty Expect stands for the default.
        EXPECT_EQ(Day(d), *c.Expect ? QString::fromUtf8(c.Expect) : Day(def))
            << c.SetDeadline << " " << c.Code;
    }
    // Without a code no entry can apply, and the default comes back unchanged, time included.
    EXPECT_EQ(DeadlineOverride(set, QString(), def, kTuesday), def);
}

TEST(StappenLogicTest, DeadlineTextsAndTermLine)
{
    // One day has its own singular on both sides of today, and 0 has a text without a number.
    const struct {
        int Dagen;
        const char* Text;
    } cases[] = {{29, "nog 29 dagen"},  {2, "nog 2 dagen"},          {1, "nog 1 dag"},
                 {0, "dat is vandaag"}, {-1, "al 1 dag verstreken"}, {-4, "al 4 dagen verstreken"}};
    for (const auto& c : cases)
        EXPECT_EQ(DeadlineString(c.Dagen), QString::fromUtf8(c.Text));

    int dagen = 0;
    // Saturday 8 June: counted to Friday 7 June (3 days), the Saturday shown.
    const TDateTime start = EncodeDateTime(2024, 3, 1, 9, 0, 0, 0);
    EXPECT_EQ(TermijnCaption(start, EncodeDate(2024, 6, 8), 0, kTuesday, dagen),
              QStringLiteral("start 1-03, einde 8-06-2024, nog 3 dagen"));
    EXPECT_EQ(dagen, 3);
    // A third argument other than 0 puts the postponement in place of the days left, although the
    // end date is still shown.
    EXPECT_EQ(TermijnCaption(start, EncodeDate(2024, 6, 8), kTuesday - 3, kTuesday, dagen),
              QStringLiteral("start 1-03, einde 8-06-2024, maar is opgeschort"));
    // An end of 0 means that there is none, so neither a date nor a count is given.
    EXPECT_EQ(TermijnCaption(start, 0, 0, kTuesday, dagen),
              QStringLiteral("start 1-03, einde is niet bekend"));
}

TEST(StappenLogicTest, Assignments)
{
    bool complete = false;
    EXPECT_EQ(SplitAssignments(QStringLiteral("mh:ftr:ip3:"), complete), QStringList({"MH", "FTR", "IP3"}));
    EXPECT_TRUE(complete);
    // The last code without its ":" is refused; the codes before it still count.
    EXPECT_EQ(SplitAssignments(QStringLiteral("MH:DIB"), complete), QStringList({"MH"}));
    EXPECT_FALSE(complete);
    // An empty text is complete: there is no code that was cut off.
    EXPECT_TRUE(SplitAssignments(QString(), complete).isEmpty());
    EXPECT_TRUE(complete);

    using K = TAssignmentKind;
    // Number is -1 where the code carries none. The longer prefix must win, or HPRC12 would be
    // read as HP with the rest "RC12". Codes without a number must match whole, so MHX is not MH,
    // while a case status code may be followed by a date.
    const struct {
        const char* Code;
        K Kind;
        int Number;
    } cases[] = {
        {"SP3", K::SP, 3},         {"SP 1 ", K::SP, 1},
        {"HPRC12", K::HPRC, 12},   {"HP4", K::HP, 4},
        {"HPx", K::HP, -1},        {"DP20", K::DP, 20},
        {"IP5", K::IP, 5},         {"MH", K::MH, -1},
        {"MTH", K::MTH, -1},       {"MRH", K::MRH, -1},
        {"CTH", K::CTH, -1},       {"CRH", K::CRH, -1},
        {"DIB", K::DIB, -1},       {"SXO", K::SXO, -1},
        {"EDOCS", K::EDOCS, -1},   {"FOAC1-2-2025", K::ZsUpdate, -1},
        {"ZSAF", K::ZsUpdate, -1}, {"FTR", K::None, -1},
        {"MHX", K::None, -1},      {"O'NEIL", K::None, -1},
    };
    for (const auto& c : cases) {
        const TAssignment a = ClassifyAssignment(QString::fromUtf8(c.Code));
        EXPECT_EQ(a.Kind, c.Kind) << c.Code;
        EXPECT_EQ(a.Number, c.Number) << c.Code;
    }
    // SP is stricter than HP: HPx gives -1, but here the whole rest must be a number. A leading
    // digit is not enough, so the second code is refused too.
    EXPECT_THROW(ClassifyAssignment(QStringLiteral("SPdrie")), EConvertError);
    EXPECT_THROW(ClassifyAssignment(QStringLiteral("SP1'; drop table proces; --")), EConvertError);
}

TEST(StappenLogicTest, CaseStatusCodes)
{
    // The two letters after FO or ZS give the status and the rest is the date as day-month-year.
    // Status and date are judged apart: 31-02-2024 does not exist, so now is used while OP stays,
    // and the unknown XX leaves the status empty but keeps its date.
    const struct {
        const char* Code;
        const char* Status;
        const char* Date; // empty: now
    } cases[] = {
        {"FOAC12-3-2025", "ACC", "2025-03-12"}, {"ZSAF1-1-2024", "AF", "2024-01-01"}, {"FOON", "ON", ""},
        {"ZSOP31-02-2024", "OP", ""},           {"FOXX5-5-2025", "", "2025-05-05"},
    };
    for (const auto& c : cases) {
        QString status;
        TDateTime datum = 0;
        ParseZsUpdate(QString::fromUtf8(c.Code), kTuesday, status, datum);
        EXPECT_EQ(status, QString::fromUtf8(c.Status)) << c.Code;
        EXPECT_EQ(Day(datum), *c.Date ? QString::fromUtf8(c.Date) : Day(kTuesday)) << c.Code;
    }
}

TEST(StappenLogicTest, Postponement)
{
    // The parts are weeks, an optional list of product types, and the reason.
    TVerdaging v = ParseVerdaging(QStringLiteral("2:1,3:ziekte"));
    EXPECT_EQ(v.Weeks, 2);
    EXPECT_TRUE(v.HasProduktTypes);
    EXPECT_EQ(v.ProduktTypes, QList<int>({1, 3}));
    EXPECT_EQ(v.Reason, QStringLiteral("ziekte"));

    // The second part is not a list of numbers, so all that follows the first colon is the reason,
    // with its later colon kept.
    v = ParseVerdaging(QStringLiteral(" 3 :wacht op 'advies' van: politie"));
    EXPECT_EQ(v.Weeks, 3);
    EXPECT_FALSE(v.HasProduktTypes);
    EXPECT_EQ(v.Reason, QStringLiteral("wacht op 'advies' van: politie"));

    v = ParseVerdaging(QStringLiteral("0:1:ziekte"));
    EXPECT_EQ(v.Weeks, 0);
    // Weeks that are no number, or a text without a reason, give 0 weeks and no exception.
    EXPECT_EQ(ParseVerdaging(QStringLiteral("twee:ziekte")).Weeks, 0);
    EXPECT_EQ(ParseVerdaging(QStringLiteral("2")).Weeks, 0);
    // A product type 0 is left out of the list: "0,4" gives only 4.
    EXPECT_EQ(ParseVerdaging(QStringLiteral("1:0,4:x")).ProduktTypes, QList<int>({4}));
}
