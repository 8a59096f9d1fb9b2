#include "QorEngine/language/uQorLexer.h"

#include <array>

#include "QorEngine/language/QorGrammar.h"

#include <cstring>

namespace {

struct TKeyword {
    const char* Text;
    int Length;
    int Code;
    const char* Name;
};

// In rule order; an identifier that equals one of these (ignoring case) is the keyword.
const TKeyword Keywords[] = {
    {"and", 3, tkAND, "_AND"},
    {"node", 4, tkNODE, "_NODE"},
    {"div", 3, tkDIV, ""},
    {"else", 4, tkELSE, ""},
    {"end", 3, tkEND, "_END"},
    {"goto", 4, tkJUMP, "_JUMP"},
    {"runto", 5, tkPROCEED, "_PROCEED"},
    {"lock", 4, tkLOCK, "_LOCK"},
    {"call", 4, tkCALL, "_CALL"},
    {"callnext", 8, tkCALLNEXT, "_CALLNEXT"},
    {"ask", 3, tkINPUT, "_INPUT"},
    {"say", 3, tkOUTPUT, "_OUTPUT"},
    {"interface", 9, tkINTERFACE, "_INTERFACE"},
    {"dataset", 7, tkDATASET, "_DATASET"},
    {"if", 2, tkIF, "_IF"},
    {"mod", 3, tkMOD, ""},
    {"nil", 3, tkNIL, ""},
    {"not", 3, tkNOT, ""},
    {"or", 2, tkOR, ""},
    {"begin", 5, tkPBEGIN, "_PBEGIN"},
    {"graph", 5, tkGRAPH, "_GRAPH"},
    {"model", 5, tkMODEL, "_MODEL"},
    {"then", 4, tkTHEN, "_THEN"},
    {"exit", 4, tkEXIT, "_EXIT"},
    {"var", 3, tkVAR, "_VAR"},
    {"while", 5, tkWHILE, "_WHILE"},
    {"until", 5, tkUNTIL, "_UNTIL"},
    {"repeat", 6, tkREPEAT, "_REPEAT"},
    {"with", 4, tkWITH, ""},
};
constexpr int LongestKeyword = 9;

// The keywords by length and first letter (positions + 1 in Keywords, 0 for none): a word
// is compared with at most the two keywords that share both.
using TKeywordSlots = std::array<std::array<quint8, 3>, (LongestKeyword + 1) * 26>;
const TKeywordSlots& KeywordSlots()
{
    static const TKeywordSlots byWord = [] {
        TKeywordSlots table{};
        for (const TKeyword& keyword : Keywords)
            for (quint8& slot : table[static_cast<size_t>(keyword.Length * 26 + (keyword.Text[0] - 'a'))])
                if (slot == 0) {
                    slot = static_cast<quint8>(&keyword - Keywords + 1);
                    break;
                }
        return table;
    }();
    return byWord;
}

inline bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

inline bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

struct TTokenName {
    int Code;
    const char* Name;
};
const TTokenName OtherTokenNames[] = {{258, "_ASSIGNMENT"}, {260, "_CHARACTER_STRING"},
                                      {262, "_COMMA"},      {263, "_DIGSEQ"},
                                      {266, "_DOT"},        {269, "_EQUAL"},
                                      {273, "_GE"},         {279, "_GT"},
                                      {280, "_IDENTIFIER"}, {283, "_LBRAC"},
                                      {284, "_LE"},         {285, "_LPAREN"},
                                      {286, "_LT"},         {296, "_PLUS"},
                                      {300, "_REALNUMBER"}, {301, "_RPAREN"},
                                      {302, "_SEMICOLON"},  {305, "_STAR"},
                                      {306, "_STARSTAR"},   {308, "_POINTER"}};

} // namespace

const QString& TLexer::TokenName(int code)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> result(64);
        for (const TKeyword& keyword : Keywords)
            result[static_cast<size_t>(keyword.Code - 256)] = QString::fromLatin1(keyword.Name);
        for (const auto& entry : OtherTokenNames)
            result[static_cast<size_t>(entry.Code - 256)] = QString::fromLatin1(entry.Name);
        return result;
    }();
    if (code < 256 || code >= 256 + static_cast<int>(names.size()))
        return names[0];
    return names[static_cast<size_t>(code - 256)];
}

void TLexer::Reset(QStringView text, QStringList* output, std::vector<quint16>* tokens)
{
    Reset(nullptr, output, tokens);
    FText = text;
}

void TLexer::Reset(const QStringList* input, QStringList* output, std::vector<quint16>* tokens)
{
    FInput = input;
    FText = {};
    FTextPos = 0;
    FOutput = output;
    FTokens = tokens;
    FNextLine = 0;
    FLineNo = 0;
    FColumn = 0;
    FBuffer = nullptr;
    FBufferLength = -1;
    FPos = 0;
    FAtEnd = false;
    FTokenText = {};
    FStringValue.clear();
}

void TLexer::Fail(const QString& message) const
{
    throw EQorParserError(message);
}

bool TLexer::NextLine()
{
    QStringView line;
    if (FInput) {
        if (FNextLine >= FInput->size())
            return false;
        line = (*FInput)[FNextLine++];
    } else {
        if (FTextPos >= FText.size())
            return false;
        const QChar* data = FText.data();
        const qsizetype size = FText.size();
        qsizetype end = FTextPos;
        // The line ends at the first LF or CR (both below 14).
        while (end < size && (data[end].unicode() > u'\r' || (data[end] != u'\n' && data[end] != u'\r')))
            ++end;
        line = FText.sliced(FTextPos, end - FTextPos);
        if (end + 1 < size && data[end] == u'\r' && data[end + 1] == u'\n')
            ++end;
        FTextPos = end + 1;
    }
    ++FLineNo;
    // The line and its line end must fit the character buffer; a longer line is refused
    // rather than read past the buffer.
    if (line.size() + 1 > BufferSize)
        Fail(QStringLiteral("Error Line %1: line too long (more than %2 characters)")
                 .arg(FLineNo)
                 .arg(BufferSize - 1));
    FBuffer = line.data();
    FBufferLength = static_cast<int>(line.size());
    FPos = 0;
    FColumn = 1;
    return true;
}

QChar TLexer::GetCharAtLineEnd()
{
    if (FPos > FBufferLength && !NextLine()) {
        FAtEnd = true;
        return QChar(0);
    }
    const QChar c = FPos < FBufferLength ? FBuffer[FPos] : QChar(u'\n');
    ++FPos;
    ++FColumn;
    return c;
}

void TLexer::UngetChar()
{
    if (FAtEnd)
        return;
    if (FPos <= 0)
        Fail(QStringLiteral("sourcecode: input buffer overflow"));
    --FPos;
    --FColumn;
}

int TLexer::Keyword(const QChar* text, int length) const
{
    if (length < 1 || length > LongestKeyword)
        return 0;
    auto lowerOf = [](char16_t c) {
        return static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
    };
    const char first = lowerOf(text[0].unicode());
    if (first < 'a' || first > 'z')
        return 0;
    // Most words share length and first letter with no keyword.
    const auto& candidates = KeywordSlots()[static_cast<size_t>(length * 26 + (first - 'a'))];
    if (candidates[0] == 0)
        return 0;
    char lower[LongestKeyword] = {};
    for (int i = 0; i < length; ++i)
        lower[i] = lowerOf(text[i].unicode());
    for (const quint8 slot : candidates) {
        if (slot == 0)
            break;
        if (std::memcmp(Keywords[slot - 1].Text, lower, static_cast<size_t>(length)) == 0)
            return slot;
    }
    return 0;
}

int TLexer::Token(int code, int start, int length)
{
    FTokenText = QStringView(FBuffer + start, length);
    if (FTokens)
        FTokens->push_back(static_cast<quint16>(code));
    return code;
}

// identifier: letter or "_", then letters, digits and "_"; a keyword wins over an identifier.
int TLexer::ReadIdentifier(int start)
{
    while (FPos < FBufferLength && (IsLetter(FBuffer[FPos].unicode()) || IsDigit(FBuffer[FPos].unicode()))) {
        ++FPos;
        ++FColumn;
    }
    const int length = FPos - start;
    // The scanner looks at one character past the token; the token text holds at most 254.
    if (length >= TokenTextLimit)
        Fail(QStringLiteral("sourcecode: quote not properly ended"));
    if (const int keyword = Keyword(FBuffer + start, length))
        return Token(Keywords[keyword - 1].Code, start, length);
    return Token(tkIDENTIFIER, start, length);
}

// number: digits, or digits "." digits; "12." followed by anything else is "12" and ".".
int TLexer::ReadNumber(int start)
{
    auto skipDigits = [this] {
        while (FPos < FBufferLength && IsDigit(FBuffer[FPos].unicode())) {
            ++FPos;
            ++FColumn;
        }
    };
    skipDigits();
    int code = tkDIGSEQ;
    if (FPos + 1 < FBufferLength && FBuffer[FPos] == u'.' && IsDigit(FBuffer[FPos + 1].unicode())) {
        FPos += 2;
        FColumn += 2;
        skipDigits();
        code = tkREALNUMBER;
    }
    const int length = FPos - start;
    if (length >= TokenTextLimit)
        Fail(QStringLiteral("sourcecode: quote not properly ended"));
    return Token(code, start, length);
}

// string: an even run of quotes followed by another character is a complete string
// (two quotes the empty string, four a single quote); a lone quote starts a string that
// runs to the next single quote, doubled quotes standing for one.
int TLexer::ReadQuote(int start)
{
    int quotes = 1;
    while (FPos < FBufferLength && FBuffer[FPos] == u'\'') {
        ++quotes;
        ++FPos;
        ++FColumn;
    }
    if (quotes % 2 == 0) {
        if (quotes + 1 >= TokenTextLimit)
            Fail(QStringLiteral("sourcecode: quote not properly ended"));
        FStringValue = QString(quotes / 2 - 1, u'\'');
        return Token(tkCHARACTER_STRING, start, quotes);
    }
    // Only the first quote is the token; the rest is read as the string's content.
    FColumn -= FPos - (start + 1);
    FPos = start + 1;
    const int code = Token(tkCHARACTER_STRING, start, 1);
    // The usual string closes on its own line, shorter than the limit and without a doubled
    // quote: it is taken whole, as the loop below would read it.
    for (int end = FPos; end < FBufferLength && end - FPos < StringLimit; ++end) {
        if (FBuffer[end] != u'\'')
            continue;
        if (end + 1 < FBufferLength && FBuffer[end + 1] == u'\'')
            break;
        FStringValue = QString(FBuffer + FPos, end - FPos);
        FColumn += end + 1 - FPos;
        FPos = end + 1;
        return code;
    }
    FStringValue.clear();
    while (FStringValue.size() < StringLimit) {
        const QChar c = GetChar();
        if (FAtEnd)
            break;
        if (c == u'\'') {
            const QChar next = GetChar();
            if (next == u'\'' && !FAtEnd) {
                FStringValue.append(u'\'');
                continue;
            }
            UngetChar();
            break;
        }
        FStringValue.append(c);
    }
    // A string of exactly the longest length still ends at its closing quote; only the text
    // of a longer one is scanned on as ordinary text. When its last character was a line end,
    // the closing quote starts the next line.
    if (FStringValue.size() == StringLimit && !FAtEnd && FPos > FBufferLength)
        NextLine();
    if (FStringValue.size() == StringLimit && FPos < FBufferLength && FBuffer[FPos] == u'\'' &&
        !(FPos + 1 < FBufferLength && FBuffer[FPos + 1] == u'\'')) {
        ++FPos;
        ++FColumn;
    }
    return code;
}

void TLexer::ReadComment()
{
    for (;;) {
        const QChar c = GetChar();
        if (FAtEnd || c == u'}')
            return;
    }
}

int TLexer::parse()
{
    for (;;) {
        // Blanks between tokens are passed over in the line itself.
        while (FPos < FBufferLength && (FBuffer[FPos] == u' ' || FBuffer[FPos] == u'\t')) {
            ++FPos;
            ++FColumn;
        }
        const QChar ch = GetChar();
        if (FAtEnd) {
            FTokenText = {};
            return 0;
        }
        const int start = FPos - 1;
        const char16_t c = ch.unicode();
        if (IsLetter(c))
            return ReadIdentifier(start);
        if (IsDigit(c))
            return ReadNumber(start);
        auto followedBy = [this](char16_t next) {
            if (FPos < FBufferLength && FBuffer[FPos] == next) {
                ++FPos;
                ++FColumn;
                return true;
            }
            return false;
        };
        switch (c) {
        case u':':
            if (followedBy(u'='))
                return Token(tkASSIGNMENT, start, 2);
            return Token(tkCOLON, start, 1);
        case u'\'': return ReadQuote(start);
        case u',': return Token(tkCOMMA, start, 1);
        case u'.': return Token(tkDOT, start, 1);
        case u'=': return Token(tkEQUAL, start, 1);
        case u'>':
            if (followedBy(u'='))
                return Token(tkGE, start, 2);
            return Token(tkGT, start, 1);
        case u'<':
            if (followedBy(u'='))
                return Token(tkLE, start, 2);
            if (followedBy(u'>'))
                return Token(tkNOTEQUAL, start, 2);
            return Token(tkLT, start, 1);
        case u'[': return Token(tkLBRAC, start, 1);
        case u']': return Token(tkRBRAC, start, 1);
        case u'(': return Token(tkLPAREN, start, 1);
        case u')': return Token(tkRPAREN, start, 1);
        case u'-': return Token(tkMINUS, start, 1);
        case u'+': return Token(tkPLUS, start, 1);
        case u'^': return Token(tkPOINTER, start, 1);
        case u';': return Token(tkSEMICOLON, start, 1);
        case u'/': return Token(tkSLASH, start, 1);
        case u'*':
            if (followedBy(u'*'))
                return Token(tkSTARSTAR, start, 2);
            return Token(tkSTAR, start, 1);
        case u'{': ReadComment(); continue;
        case u'\n':
            if (FOutput)
                FOutput->append(QString());
            continue;
        default: continue; // a character that starts no token is skipped
        }
    }
}
