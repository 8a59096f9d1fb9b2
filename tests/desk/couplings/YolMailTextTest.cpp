// The mail text logic without a window: header lines, address lists, the sender rule, the
// header encoding and the unsent-mail file's bytes.
#include "desk/couplings/mail/uYolMailText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One text with the fields expected from it. The strings are UTF-8, and "" means that the field
// stays empty. In Body a leading "|" stands for an empty first line; no lines and one empty line
// both join to "", so the table cannot tell those apart.
struct THeaderCase {
    const char* Name;
    const char* Text;
    const char* To;
    const char* Cc;
    const char* Bcc;
    const char* Subject;
    const char* From;
    TYolMailConfimation Confirmation;
    const char* Body; // lines joined with "|"
};

const THeaderCase HeaderCases[] = {
    {"only headers give an empty body", "email: a@x.nl\nonderwerp: Test\n", "a@x.nl", "", "", "Test", "",
     vmcBoth, ""},
    {"[NONE] alone empties To", "email: [NONE]\nHallo", "", "", "", "", "", vmcBoth, "Hallo"},
    {"an address twice with [NONE] between", "email: Jan@X.nl, [NONE], jan@x.nl ,piet@y.nl\nHallo",
     "Jan@X.nl,piet@y.nl", "", "", "", "", vmcBoth, "Hallo"},
    {"no @ and no [NONE] empties the field", "email: geen adres\ncc: ook niet\nHallo", "", "", "", "", "",
     vmcBoth, "Hallo"},
    {"onderwerp with = keeps key and =", "onderwerp=Vergunning\nHallo", "", "", "", "onderwerp=Vergunning",
     "", vmcBoth, "Hallo"},
    {"from without @ leaves the sender", "from: afdeling\nHallo", "", "", "", "", "", vmcBoth, "Hallo"},
    {"from with @", "FROM: team@gemeente.nl\nHallo", "", "", "", "", "team@gemeente.nl", vmcBoth, "Hallo"},
    {"noconfirm wins over confirm=yol", "confirm=yol noconfirm\nHallo", "", "", "", "", "", vmcNone, "Hallo"},
    {"confirm=outlook", "Confirm= Outlook \nHallo", "", "", "", "", "", vmcOutlook, "Hallo"},
    {"confirm=yol", "confirm=yol\nHallo", "", "", "", "", "", vmcYol, "Hallo"},
    {"confirm=none", "confirm=none\nHallo", "", "", "", "", "", vmcNone, "Hallo"},
    {"confirm without =", "confirm\nHallo", "", "", "", "", "", vmcBoth, "Hallo"},
    {"confirm= other value", "confirm=soms\nHallo", "", "", "", "", "", vmcBoth, "Hallo"},
    {"Email body line under the headers is a To header", "onderwerp: Besluit\nEmail: c@x.nl\nBeste heer,",
     "c@x.nl", "", "", "Besluit", "", vmcBoth, "Beste heer,"},
    {"a later line overwrites", "email: a@x.nl\nemail: b@x.nl\nbcc: c@x.nl;\nHallo", "b@x.nl", "", "c@x.nl;",
     "", "", vmcBoth, "Hallo"},
    {"CR LF lines and an empty line ends the headers", "cc: d@x.nl\r\n\r\nemail: e@x.nl\r\nTekst", "",
     "d@x.nl", "", "", "", vmcBoth, "|email: e@x.nl|Tekst"},
    {"no header lines", "Beste mevrouw,\nGroet", "", "", "", "", "", vmcBoth, "Beste mevrouw,|Groet"},
};

} // namespace

TEST(YolMailTextTest, HeaderLinesGiveFieldsAndBody)
{
    for (const THeaderCase& c : HeaderCases) {
        // The checks below share their lines for all cases; the trace adds the case's name to a
        // failure.
        SCOPED_TRACE(c.Name);
        const TYolMailHeader h = ParseMailText(QString::fromUtf8(c.Text));
        EXPECT_EQ(h.To, QString::fromUtf8(c.To));
        EXPECT_EQ(h.Cc, QString::fromUtf8(c.Cc));
        EXPECT_EQ(h.Bcc, QString::fromUtf8(c.Bcc));
        EXPECT_EQ(h.Subject, QString::fromUtf8(c.Subject));
        EXPECT_EQ(h.From, QString::fromUtf8(c.From));
        EXPECT_EQ(h.Confirmation, c.Confirmation);
        EXPECT_EQ(h.Body.join(u'|'), QString::fromUtf8(c.Body));
    }
    // Checks the list itself, since the joined form in the loop would also accept a single empty
    // line.
    EXPECT_TRUE(ParseMailText(QString()).Body.isEmpty());
}

TEST(YolMailTextTest, AddressListsAreStrippedAndSplit)
{
    // Separators, dots and blanks go from the end of the list only; the blank after the inner
    // comma stays.
    EXPECT_EQ(StripAddressList(QStringLiteral("a@x.nl, b@x.nl;. ,")), QStringLiteral("a@x.nl, b@x.nl"));
    // Comma and semicolon both separate, blanks around an address go, and the empty pieces from
    // ",," yield no entries.
    EXPECT_EQ(SplitAddressList(QStringLiteral("a@x.nl, b@x.nl;c@x.nl,,")),
              QStringList({QStringLiteral("a@x.nl"), QStringLiteral("b@x.nl"), QStringLiteral("c@x.nl")}));
}

TEST(YolMailTextTest, OnlyAllowedSendersCount)
{
    const QString user = QStringLiteral("jan@gemeente.nl");
    const QString afzender = QStringLiteral("vergunningen@gemeente.nl");
    const QString list = QStringLiteral("team@gemeente.nl; balie@gemeente.nl");
    EXPECT_TRUE(IsAllowedSender(QStringLiteral("JAN@gemeente.nl"), user, afzender, list));
    EXPECT_TRUE(IsAllowedSender(QStringLiteral("vergunningen@gemeente.nl"), user, afzender, list));
    // The sender is trimmed before comparing, and the list may use semicolons.
    EXPECT_TRUE(IsAllowedSender(QStringLiteral(" balie@gemeente.nl"), user, afzender, list));
    EXPECT_FALSE(IsAllowedSender(QStringLiteral("directeur@bank.nl"), user, afzender, list));
    // An entry has to match as a whole; an address that merely starts with an allowed one does not
    // count.
    EXPECT_FALSE(IsAllowedSender(QStringLiteral("team@gemeente.nl.evil.nl"), user, afzender, list));
    // An empty sender is refused even though the user's address is empty too, so two missing
    // values do not count as a match.
    EXPECT_FALSE(IsAllowedSender(QString(), QString(), QString(), QString()));
}

TEST(YolMailTextTest, HeaderValuesStayOnTheirLine)
{
    EXPECT_EQ(EncodeHeaderValue(QStringLiteral("Besluit")), QByteArray("Besluit"));
    // A line break in a value becomes a blank, so no header line can be added.
    EXPECT_EQ(EncodeHeaderValue(QStringLiteral("Hallo\r\nBcc: x@evil.nl")),
              QByteArray("Hallo  Bcc: x@evil.nl"));
    // The 60 é's alone take 120 bytes in UTF-8, which forces several encoded words. The emoji is a
    // surrogate pair and must not be cut between two of them.
    const QString text =
        QStringLiteral("Vergunning café ‘De Hoek’ – €25 ") + QString(60, u'é') + QStringLiteral("😀");
    const QByteArray encoded = EncodeHeaderValue(text);
    QString decoded;
    for (const QByteArray& line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        // RFC 2047 allows at most 75 characters for an encoded word, delimiters included.
        ASSERT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // Takes off the 10 characters of "=?UTF-8?B?" and the 2 of "?=". Each word is decoded by
        // itself, so a character divided over two words would come out damaged and the comparison
        // below would fail.
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    EXPECT_EQ(decoded, text);
    TMailMessage m;
    m.From = QStringLiteral("a@x.nl\r\nBcc: y@evil.nl");
    m.To = QStringLiteral("b@x.nl");
    m.Subject = QStringLiteral("Onderwerp\nX-Evil: 1");
    m.Body = {QStringLiteral("regel")};
    const QByteArray mime = BuildMimeMessage(m);
    const QByteArray head = mime.left(mime.indexOf("\r\n\r\n"));
    // The words may remain as part of the From or Subject value; what counts is that they do not
    // start a line of their own.
    EXPECT_FALSE(head.contains("\r\nBcc:"));
    EXPECT_FALSE(head.contains("\r\nX-Evil:"));

    // Long lists and long subjects fold, so no line passes SMTP's limit.
    QStringList many;
    // Forty addresses of 33 or 34 characters with their commas make 1389 characters, and the
    // subject below has 2000. Both exceed the 998 that a mail line may hold.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("adres.nummer%1@gemeente.example.nl").arg(i);
    m.To = many.join(u',');
    m.Subject = QString(2000, u'x');
    const QByteArray folded = BuildMimeMessage(m);
    const QByteArray foldedHead = folded.left(folded.indexOf("\r\n\r\n"));
    // Splitting at the line feed leaves the carriage return in the line, so 79 stands for 78
    // characters of text.
    for (const QByteArray& line : foldedHead.split('\n'))
        EXPECT_LE(line.size(), 79) << line.constData();
    // The 6 steps over "\r\nTo:". The value is taken to run up to the Subject header, so this
    // needs Subject to be the first header after To; no Cc is set.
    const qsizetype to = foldedHead.indexOf("\r\nTo:") + 6;
    const QByteArray toValue = foldedHead.mid(to, foldedHead.indexOf("\r\nSubject:") - to);
    // Undoing the folds and removing blanks must give back the list: folding may add space between
    // addresses but not lose or alter one.
    EXPECT_EQ(QByteArray(toValue).replace("\r\n", "").replace(' ', ""), many.join(u',').toUtf8());
}

TEST(YolMailTextTest, UnsentMailFileKeepsEveryCharacter)
{
    // Text that fits in Windows-1252 is written in it, é as E9 and € as 80, with its line breaks
    // kept. The literal is split before the 5 because "\x805" would be read as one escape.
    EXPECT_EQ(QorMailBytes(QStringLiteral("email: a@x.nl\r\nCafé €5")),
              QByteArray("email: a@x.nl\r\nCaf\xE9 \x80"
                         "5"));
    // Ω does not exist in Windows-1252, so the file becomes UTF-8, and the three bytes of the byte
    // order mark in front show which encoding was used.
    EXPECT_EQ(QorMailBytes(QStringLiteral("Ω")), QByteArray("\xEF\xBB\xBF\xCE\xA9"));
    // Only the last extension is replaced, so "brief.v2" survives; a name without an extension
    // gets one added.
    EXPECT_EQ(QorMailFileName(QStringLiteral("/d/s 1/brief.v2.txt")),
              QStringLiteral("/d/s 1/brief.v2.qormail"));
    EXPECT_EQ(QorMailFileName(QStringLiteral("/d/mail")), QStringLiteral("/d/mail.qormail"));
}
