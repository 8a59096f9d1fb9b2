#include "QorEngine/language/QorGrammar.h"
#include "QorEngine/language/uQorLexer.h"

#include <gtest/gtest.h>

namespace {

struct TScanned {
    QStringList Tokens; // code:text, strings as code:"value"
    int Lines = 0;
};

TScanned ScanWith(TLexer& lexer)
{
    TScanned result;
    for (int code = lexer.parse(); code != 0; code = lexer.parse())
        result.Tokens << (code == tkCHARACTER_STRING
                              ? QStringLiteral("%1:\"%2\"").arg(code).arg(lexer.StringValue())
                              : QStringLiteral("%1:%2").arg(code).arg(lexer.TokenText()));
    result.Lines = lexer.Line();
    return result;
}

// Scans from the lines and from the whole text; both must read the same.
TScanned Scan(const QString& text)
{
    const QStringList input = text.split(u'\n');
    QStringList output;
    std::vector<quint16> codes;
    TLexer lexer;
    lexer.Reset(&input, &output, &codes);
    const TScanned result = ScanWith(lexer);
    QStringList textOutput;
    std::vector<quint16> textCodes;
    TLexer textLexer;
    textLexer.Reset(QStringView(text), &textOutput, &textCodes);
    const TScanned fromText = ScanWith(textLexer);
    EXPECT_EQ(fromText.Tokens, result.Tokens) << qPrintable(text.left(80));
    // A final line end adds a line to the list, not to the text.
    EXPECT_EQ(fromText.Lines + (text.endsWith(u'\n') ? 1 : 0), result.Lines) << qPrintable(text.left(80));
    EXPECT_EQ(textCodes, codes);
    return result;
}

QString Codes(const QString& text)
{
    return Scan(text).Tokens.join(u' ');
}

} // namespace

TEST(Scanner, TokenRulesAndPriorities)
{
    struct Case {
        const char* Text;
        const char* Expected;
    } cases[] = {
        // keywords ignore case and beat identifiers; a longer word is an identifier
        {"callnext call CALLNEXT Call callx calls",
         "278:callnext 277:call 278:CALLNEXT 277:Call 280:callx 280:calls"},
        {"and AND node div else end goto runto lock",
         "257:and 257:AND 259:node 265:div 267:else 268:end 274:goto 275:runto 276:lock"},
        {"ask say interface dataset if mod nil not or",
         "271:ask 270:say 272:interface 264:dataset 281:if 288:mod 289:nil 290:not 293:or"},
        {"begin graph model then exit var while until repeat with",
         "294:begin 297:graph 298:model 307:then 313:exit 309:var 310:while 314:until 312:repeat 311:with"},
        {"_x x_1 A9 endx", "280:_x 280:x_1 280:A9 280:endx"},
        // symbols, longest match first
        {":= : , . = >= > [ <= ( < - <> + ^ ] ) ; / * **",
         "258::= 261:: 262:, 266:. 269:= 273:>= 279:> 283:[ 284:<= 285:( 286:< 287:- 291:<> 296:+ 308:^ "
         "299:] "
         "301:) 302:; 304:/ 305:* 306:**"},
        {"***", "306:** 305:*"},
        // numbers: no sign, no exponent; "12." is a number and a dot
        {"12 1.5 12. 3 1.2.3 7e2", "263:12 300:1.5 263:12 266:. 263:3 300:1.2 266:. 263:3 263:7 280:e2"},
        {"12abc", "263:12 280:abc"},
        // characters that start no token are skipped, also above code 255 and a lone "}"
        {"a ! # ? } \u00e9 \u20ac b", "280:a 280:b"},
        {"a{ comment } b { two\nlines } c", "280:a 280:b 280:c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codes(QString::fromUtf8(c.Text)), QString::fromLatin1(c.Expected)) << c.Text;
}

TEST(Scanner, StringRules)
{
    struct Case {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"'it''s'", "260:\"it's\""},
        {"''''", "260:\"'\""},
        {"'''' x", "260:\"'\" 280:x"},
        {"''", "260:\"\""},
        {"'''a'", "260:\"'a\""},
        {"'a''' b", "260:\"a'\" 280:b"},
        {"'{not a comment}'", "260:\"{not a comment}\""},
        {"'two\nlines'", "260:\"two\nlines\""},
        // a string that is never closed ends with the input
        {"'open", "260:\"open\n\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codes(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
}

TEST(Scanner, LongStringStopsAt255AndTheRestIsScanned)
{
    const QString text = u'\'' + QString(255, u'a') + QStringLiteral("bc'");
    const TScanned scanned = Scan(text);
    ASSERT_EQ(scanned.Tokens.size(), 3);
    EXPECT_EQ(scanned.Tokens[0], QStringLiteral("260:\"%1\"").arg(QString(255, u'a')));
    EXPECT_EQ(scanned.Tokens[1], QStringLiteral("280:bc"));
    // the closing quote opens a new string, which runs to the end of the input
    EXPECT_EQ(scanned.Tokens[2], QStringLiteral("260:\"\n\""));
}

TEST(Scanner, TokenTextLimit)
{
    EXPECT_EQ(Scan(QString(254, u'x')).Tokens.size(), 1);
    for (const QString& text : {QString(255, u'x'), QString(300, u'7')}) {
        try {
            Scan(text);
            ADD_FAILURE() << "no failure for a token of " << text.size();
        } catch (const EQorParserError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("sourcecode: quote not properly ended"));
        }
    }
}

TEST(Scanner, TokenNamesLinesAndEcho)
{
    const QStringList input{QStringLiteral("model m;"), QString(), QStringLiteral("x div y")};
    QStringList output;
    std::vector<quint16> codes;
    TLexer lexer;
    lexer.Reset(&input, &output, &codes);
    QList<int> lines;
    while (lexer.parse() != 0)
        lines << lexer.Line();
    QStringList names;
    for (quint16 code : codes)
        names << TLexer::TokenName(code);
    EXPECT_EQ(names, QStringList({"_MODEL", "_IDENTIFIER", "_SEMICOLON", "_IDENTIFIER", "", "_IDENTIFIER"}));
    EXPECT_EQ(lines, QList<int>({1, 1, 1, 3, 3, 3}));
    EXPECT_EQ(output.size(), 3); // one empty line per line end skipped
    EXPECT_EQ(lexer.Line(), 3);
}

TEST(Scanner, LineLongerThanTheBufferIsRefusedWithItsLine)
{
    const QStringList input{QStringLiteral("a"), QString(2047, u' '), QString(2048, u' ')};
    QStringList output;
    std::vector<quint16> codes;
    TLexer lexer;
    lexer.Reset(&input, &output, &codes);
    EXPECT_EQ(lexer.parse(), tkIDENTIFIER);
    try {
        lexer.parse();
        ADD_FAILURE() << "the long line was read";
    } catch (const EQorParserError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error Line 3: line too long (more than 2047 characters)"));
    }
}

TEST(Scanner, StringsBelowTheLimitCloseOnTheirLine)
{
    for (const int length : {1, 2, 100, 253, 254}) {
        const QString content(length, u'b');
        EXPECT_EQ(Codes(u'\'' + content + QStringLiteral("'\tx")),
                  QStringLiteral("260:\"%1\" 280:x").arg(content))
            << length;
        EXPECT_EQ(Codes(u'\'' + content + QStringLiteral("'")), QStringLiteral("260:\"%1\"").arg(content))
            << length;
        // with a doubled quote the string is read on to the limit, then the rest is scanned
        const QString doubled = QStringLiteral("\t 'a''") + content + QStringLiteral("' y");
        EXPECT_EQ(Codes(doubled),
                  length <= 253 ? QStringLiteral("260:\"a'%1\" 280:y").arg(content)
                                : QStringLiteral("260:\"a'%1\" 280:b 260:\" y\n\"").arg(content.left(253)))
            << length;
    }
}

TEST(Scanner, StringOfExactly255EndsAtItsQuote)
{
    const QString content(254, u'a');
    EXPECT_EQ(Codes(u'\'' + content + QStringLiteral("''' x")),
              QStringLiteral("260:\"%1'\" 280:x").arg(content));
}

TEST(Scanner, StringOfExactly255EndingInALineBreakEndsAtTheQuoteOnTheNextLine)
{
    // The printer writes such a string back as it was read: its closing quote opens the next line.
    const QString content = QString(254, u'a') + u'\n';
    const TScanned scanned = Scan(u'\'' + content + QStringLiteral("' x"));
    EXPECT_EQ(scanned.Tokens.join(u' '), QStringLiteral("260:\"%1\" 280:x").arg(content));
}
