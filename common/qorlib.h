// The shared helper library of all programs: text, number and date conversion with
// fixed rules, yes/no words, natural comparison, GUID texts, exception texts,
// command-line arguments and starting other programs.
#pragma once

#include "common/Exception.h"
#include "common/StringList.h"
#include "common/SysUtils.h"

#include <QByteArray>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <exception>

// --- Encodings -------------------------------------------------------------------

// A text encoding with its byte-order mark ("preamble").
class TEncoding {
public:
    virtual ~TEncoding() = default;
    virtual QByteArray GetBytes(const QString& Text) const = 0;
    virtual QString GetString(const QByteArray& Bytes) const = 0;
    virtual QByteArray GetPreamble() const { return {}; }
    // The system's ANSI code page (Windows-1252).
    static const TEncoding& Default();
    // UTF-8 whose preamble is the byte-order mark.
    static const TEncoding& UTF8();
};

class TAnsiEncoding : public TEncoding {
public:
    QByteArray GetBytes(const QString& Text) const override;
    QString GetString(const QByteArray& Bytes) const override;
};

class TUTF8Encoding : public TEncoding {
public:
    QByteArray GetBytes(const QString& Text) const override;
    QString GetString(const QByteArray& Bytes) const override;
    QByteArray GetPreamble() const override;
};

// UTF-8 without a byte-order mark.
class TNoBOMUnicode : public TUTF8Encoding {
public:
    QByteArray GetPreamble() const override { return {}; }
};

// --- Text helpers (positions are 1-based) -----------------------------------------

// Every UTF-16 code unit from 128 on as "\u<n>G", n the unit as RTF's signed 16-bit number
// (U+9F78 gives \u-24712G); unchanged when the text is plain ASCII.
QString RtfEscapeUnicode(const QString& Text);
// Prefix + Value; empty when Prefix (not Value) is empty.
QString PrependIfNotEmpty(const QString& Value, const QString& Prefix);
QString AppendIfNotEmpty(const QString& Value, const QString& Suffix);
void TruncateStr(QString& S, int MaxLen);
QString TruncatedStr(const QString& S, int MaxLen);
// Only "a".."z" change.
QChar UpCaseChar(QChar Ch);
QString StrDelete(const QString& S, int Index, int Count);
// Removes a UTF-8 byte-order mark read as ANSI (codes 239 187 191), then one U+FEFF.
void StripUtf8Bom(QString& S);
QString TrimCharsUpTo(const QString& S, int MaxCode);
void SplitNameValue(const QString& Text, QString& Name, QString& Value);
// Returns the part and removes it from S.
QString CutStr(QString& S, int Index, int Count);
QString ReplaceCharAll(const QString& S, QChar OldChar, QChar NewChar);
int CountChar(const QString& Ch, const QString& Text);
// Left to right; replaced text is never searched again.
QString ReplaceAllText(const QString& Text, const QString& Find, const QString& Replacement, bool IgnoreCase);
QString ReplaceEvery(const QString& Text, const QString& Find, const QString& Replacement);
// The native separator "/" added when missing; an empty path stays empty.
QString AddBackslash(const QString& Path);
// One trailing "/" removed.
QString RemoveBackslash(const QString& Path);
QString StringOfSpaces(int Count);

// --- Tests ---------------------------------------------------------------------------

bool IsIntegerStr(const QString& Text);
bool IsDigitsOnly(const QString& Text);
bool IsNumericStr(const QString& Text);
bool IsDotNumberStr(const QString& Text);
bool IsFloatStr(const QString& Text, const TFormatSettings& FormatSettings);
// Dutch eleven test of a citizen service number.
bool PassesElevenTest(const QString& Text);

// --- Numbers (never raise for bad text) ------------------------------------------------

QString FloatToStrMaxDecimals(int Decimals, const TFormatSettings& FormatSettings, double Value);
QString FloatToStrTrimZeros(int Decimals, double Value);
int StrToIntOrMinus1(const QString& Text);
int StrToIntOrZero(const QString& Text);
// Accepts both "." and "," as the decimal separator; 0 when nothing fits.
double StrToFloatLenient(const QString& Text);
double StrToFloatOrZero(const QString& Text, const TFormatSettings& FormatSettings);

// --- Yes and no ------------------------------------------------------------------------

int BoolToInt(bool Value);
bool IntToBool(int Value);
// J, JA, Y, YES, T, TRUE, 1, ON (any case) are true.
bool TextToBool(const QString& Text);
QString BoolToJaNee(bool Value);
QString BoolToYesNo(bool Value);
QString BoolToTrueFalse(bool Value);
QString BoolToZeroOne(bool Value);

// --- Dates (years outside 1..9999 allowed) ----------------------------------------------

// "yyyymmddhhnnss" + two digits of milliseconds; empty gives 0; an impossible date or
// time raises EConvertError.
TDateTime CompactStrToDateTime(const QString& Text);
TDateTime IncMonthEx(int Months, TDateTime Date);
// Three numbers separated by single characters: d-m-y when the first is below 32, else y-m-d.
bool TryTextToDate(const QString& Text, TDateTime& Date);

// --- Comparison ------------------------------------------------------------------------

// A total order for sorting mixed list texts: numbers (by value), then dates (by date),
// then other texts (by first character, then naturally with digit runs as numbers).
// Equal values written differently compare 0.
int CompareNatural(const QString& A, const QString& B, const TFormatSettings& FormatSettings);
// Sort callback for TStringList::CustomSort under the process-wide settings.
int NaturalSortCompare(const TStringList& List, int Index1, int Index2);

// --- Other helpers -----------------------------------------------------------------------

// Colours as 0x00BBGGRR.
using TColor = qint32;
TColor FadeColorStep(TColor Color, TColor Target);

// The whole stream from position 0, decoded (the ANSI code page when Encoding is null);
// a failure's text goes to ErrorText and Text stays empty. Frees Encoding when OwnsEncoding.
void StreamToStr(QIODevice* Stream, const TEncoding* Encoding, bool OwnsEncoding, QString& Text,
                 QString& ErrorText);

// The value of the first command-line argument Name=value (name without regard to case).
QString GetParamValue(const QString& Name);
// Parses name=value arguments as GetParamValue does, from a given list.
QString GetParamValueFrom(const QStringList& Arguments, const QString& Name);

// Top-left corner of a form of FormSize centred on Mouse, kept 50 pixels inside the
// right and bottom edge of Monitor and then at least 50 pixels from its top and left.
// The screens move the form there (QCursor::pos, the screen's available geometry).
QPoint PlaceFormAtMouse(const QSize& FormSize, const QPoint& Mouse, const QRect& Monitor);

QString FormatExceptionText(const QString& Where, const std::exception& E, bool AsHtml);
QString ExceptionChainText(const std::exception& E, bool AsHtml);

// Resident size of the own process in bytes; raises EOSError when it cannot be read.
qint64 GetWorkingSetSize();

QString NewGuidHex(); // 32 lower-case hexadecimal digits
QString NewGuidStr(); // 8-4-4-4-12 upper-case, no braces

// Opens a file or address with the desktop's opener; false when that could not start.
bool ShellOpen(void* WindowHandle, const QString& FileName);

// Splits a Windows-style command line into arguments: blanks separate, double quotes
// group, backslashes escape only before a quote. No shell is involved.
QStringList SplitCommandLine(const QString& Parameters);
// The program to start for FileName: ".exe" dropped; a bare name from the program folder
// when a file of that name is there, else from PATH. Empty when none is found.
QString ResolveProgram(const QString& FileName);
// Starts a program with its arguments (never through a shell). With Wait the call blocks
// until the program ends or the application is closing. True when the program started.
// Window states have no counterpart and are ignored.
bool ShellExecuteWait(const QString& FileName, const QString& Parameters, bool Wait, bool Maximized,
                      bool Hidden);
bool ShellExecuteWait(const QString& FileName, const QStringList& Arguments, bool Wait, bool Maximized,
                      bool Hidden);

// The login name of the process owner; "Unknown" when it cannot be read.
QString GetWindowsUserName();
