#include "QorEngine/uTextGenerator.h"

#include "QorEngine/uDataCase.h"
#include "QorEngine/uModelDefinitions.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QStringList>
#include <cmath>

namespace {

QString LineBreakText(TDocType DocType)
{
    switch (DocType) {
    case dtRTF: return QStringLiteral("\\par");
    case dtHTML: return QStringLiteral("<br/>");
    case dtWord: return QStringLiteral("{qor:br/}");
    }
    return QString();
}

// The first character, and with AfterBlanks every character after a blank, "a".."z" only.
QString UpFirstLetters(const QString& Text, bool AfterBlanks)
{
    if (Text.size() <= 1)
        return Text;
    QString out = Text;
    out[0] = UpCaseChar(out[0]);
    if (AfterBlanks)
        for (qsizetype i = 1; i < out.size(); ++i)
            if (out[i - 1] == u' ')
                out[i] = UpCaseChar(out[i]);
    return out;
}

} // namespace

QString THelperTextGenerator::DataValueToString(const QString& AValue, TDataDescription* Description,
                                                const QString& AFormat, TDocType DocType)
{
    QorAssert(FDataCase != nullptr, QStringLiteral("Assertion failed: no data case (uTextGenerator)"));
    QString result = AValue;
    if (Description && Description->BaseType() == dtBoolean)
        result = AValue == u"1" ? QStringLiteral("waar") : QStringLiteral("niet waar");

    const QString lineBreak = LineBreakText(DocType);
    result.replace(QLatin1String("\\n"), lineBreak);
    result.replace(QLatin1String("\r\n"), lineBreak);
    result.replace(u'\n', lineBreak);
    if (DocType == dtRTF)
        result.replace(QLatin1String("\\par"), QStringLiteral("\\par\r\n"));

    if (AFormat.isEmpty())
        return result;
    const QStringList tokens = AFormat.split(u':');
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const bool last = i == tokens.size() - 1;
        const QString token = last ? Trim(tokens[i]) : tokens[i];
        if (token == u"datades") {
            const QString rest = tokens.mid(i + 1).join(u':');
            result = EnumerationText(Description, AValue, rest);
        } else if (token == u"dtformat") {
            result = DateText(result);
        } else if (token == u"l") {
            result = AnsiLowerCase(result);
        } else if (token == u"U" || token == u"u") {
            result = AnsiUpperCase(result);
        } else if (token == u"u1") {
            result = UpFirstLetters(result, false);
        } else if (token == u"a1") {
            result = UpFirstLetters(result, true);
        } else if (token.startsWith(u'N') || token.startsWith(u'n')) {
            try {
                FormatNumber(token, result, Description);
            } catch (const std::exception&) {
                result = AValue;
                Log().AddLog(ltError,
                             Format("SOMETHING WENT VERY WRONG IN CONVERTING %s (value %s)", AValue, result));
            }
        }
    }
    return result;
}

void THelperTextGenerator::FormatNumber(const QString& Format, QString& Value, TDataDescription* Description)
{
    QString integerPart, fraction;
    SplitNumber(Value, integerPart, fraction);
    QString format = Format.toUpper();
    int decimals = -1;
    if (!format.isEmpty() && format.back().isDigit() && format.back().unicode() < 128) {
        decimals = format.back().unicode() - '0';
        format.back() = u'-';
    }
    QString result;
    if (format == u"N,")
        result = GroupThousands(integerPart, u',');
    else if (format == u"N.")
        result = GroupThousands(integerPart, u'.');
    else if (format == u"N.,")
        result = GroupThousands(integerPart, u'.') + u',' + PadDecimals(fraction, Description);
    else if (format == u"N_,")
        result = integerPart + u',' + PadDecimals(fraction, Description);
    else if (format == u"N,.")
        result = GroupThousands(integerPart, u',') + u'.' + PadDecimals(fraction, Description);
    else if (format == u"N_.")
        result = integerPart + u'.' + PadDecimals(fraction, Description);
    else if (format == u"N.,-")
        result = GroupThousands(integerPart, u'.') + QStringLiteral(",-");
    else if (format == u"N_,-")
        result = integerPart + QStringLiteral(",-");
    else if (format == u"N,.-")
        result = GroupThousands(integerPart, u',') + QStringLiteral(".-");
    else if (format == u"N_.-")
        result = integerPart + QStringLiteral(".-");
    else
        result = Value;
    if (decimals >= 0 && result.endsWith(u'-')) {
        result.chop(1);
        result += fraction.left(decimals).leftJustified(decimals, u'0');
    }
    if (result.endsWith(u'.') || result.endsWith(u','))
        result.chop(1);
    Value = result;
}

void THelperTextGenerator::SplitNumber(const QString& ValueText, QString& IntegerPart, QString& Fraction)
{
    const double value = StrToFloatLenient(ValueText);
    Fraction.clear();
    if (value == std::trunc(value)) {
        IntegerPart = FloatToFixed(value, 0);
        return;
    }
    // Sign, integer digits and fraction come from the text, so that values between -1 and 0
    // keep their sign and their fraction.
    IntegerPart = FloatToFixed(std::trunc(std::fabs(value)), 0);
    if (value < 0)
        IntegerPart.prepend(u'-');
    const QString text = Trim(ValueText);
    qsizetype separator = text.indexOf(u'.');
    if (separator < 0)
        separator = text.indexOf(u',');
    if (separator < 0)
        return;
    for (qsizetype i = separator + 1; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        Fraction += text[i];
}

QString THelperTextGenerator::GroupThousands(const QString& Digits, QChar Separator)
{
    const bool negative = Digits.startsWith(u'-');
    QString out = negative ? Digits.mid(1) : Digits;
    for (qsizetype i = out.size() - 3; i > 0; i -= 3)
        out.insert(i, Separator);
    return negative ? u'-' + out : out;
}

QString THelperTextGenerator::PadDecimals(const QString& Fraction, TDataDescription* Description)
{
    if (!Description)
        return Fraction;
    return Fraction.leftJustified(Description->Precision(), u'0');
}

QString THelperTextGenerator::EnumerationText(TDataDescription* Description, const QString& Value,
                                              const QString& DescriptionName)
{
    TDataDescription* description = Description;
    if (!DescriptionName.isEmpty()) {
        description = nullptr;
        for (TDataDescription* candidate : FDataCase->AllDataDescriptions())
            if (candidate && candidate->Name() == DescriptionName)
                description = candidate;
    }
    if (!description || !description->Enumeration())
        return QString();
    return description->Enumeration()->ValueByName(Value);
}

QString THelperTextGenerator::DateText(const QString& Value)
{
    const TFormatSettings& caseSettings = FDataCase->FormatSettings();
    TDateTime date = 0;
    if (IsFloatStr(Value, caseSettings))
        date = StrToFloat(Value, caseSettings);
    else if (Value.isEmpty())
        return QString();
    else if (!TryStrToDateTime(Value, date, caseSettings))
        return Value;
    return FormatDateTime(QStringLiteral("d mmmm yyyy"), date, FormatSettings());
}
