// The scanner of the model language: reads the model text line by line and hands the
// parser one token code at a time, keeping the token's text, the value of the last
// string and the line counter readable until the next token.
#pragma once

#include "common/Exception.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

QOR_DECLARE_EXCEPTION(EQorParserError, Exception)

class TLexerParserBase {
public:
    virtual ~TLexerParserBase() = default;
    virtual int parse() = 0;
};

class TLexer : public TLexerParserBase {
public:
    // Limits of the scanner: one source line (with its line end) must fit the character
    // buffer; token texts stay below TokenTextLimit; string values hold at most StringLimit.
    static constexpr int BufferSize = 2048;
    static constexpr int TokenTextLimit = 255;
    static constexpr int StringLimit = 255;

    TLexer() = default;

    // Points the scanner at the lists of one parse and resets its state. The code of every
    // token read is appended to tokens (TokenName gives its name).
    void Reset(const QStringList* input, QStringList* output, std::vector<quint16>* tokens);
    // The same over one text whose lines end in CR LF, LF or CR (a final line end adds no
    // line); the text must stay unchanged until the parse is done.
    void Reset(QStringView text, QStringList* output, std::vector<quint16>* tokens);
    // The name of a token code for the Tokens list (empty for the unnamed tokens).
    static const QString& TokenName(int code);
    // The next token code; 0 at the end of the input. Scanner failures raise EQorParserError.
    int parse() override;

    // The text of the last token read (as written) and the value of the last string token.
    QStringView TokenText() const { return FTokenText; }
    const QString& StringValue() const { return FStringValue; }
    int Line() const { return FLineNo; }
    int Column() const { return FColumn; }
    void SetLine(int Value) { FLineNo = Value; }

private:
    QChar GetChar()
    {
        if (FPos < FBufferLength) {
            ++FColumn;
            return FBuffer[FPos++];
        }
        return GetCharAtLineEnd();
    }
    // GetChar at or past the end of the line: the line end, or the next line's first character.
    QChar GetCharAtLineEnd();
    void UngetChar();
    bool NextLine();
    int Keyword(const QChar* text, int length) const;
    int Token(int code, int start, int length);
    int ReadIdentifier(int start);
    int ReadNumber(int start);
    int ReadQuote(int start);
    void ReadComment();
    [[noreturn]] void Fail(const QString& message) const;

    const QStringList* FInput = nullptr;
    // Without an input list, the lines are read from this text.
    QStringView FText;
    qsizetype FTextPos = 0;
    QStringList* FOutput = nullptr;
    std::vector<quint16>* FTokens = nullptr;
    int FNextLine = 0;
    int FLineNo = 0;
    int FColumn = 0;
    // The current line's characters; a line end follows them, then the buffer is empty.
    const QChar* FBuffer = nullptr;
    int FBufferLength = 0;
    int FPos = 0;
    bool FAtEnd = false;
    QStringView FTokenText;
    QString FStringValue;
};
