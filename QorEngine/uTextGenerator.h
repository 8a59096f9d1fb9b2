// How a data value reads in a generated document: booleans as Dutch words, line breaks in
// the form of the output kind, and the options of a tag's format list (case, dates,
// enumeration texts, number layouts).
#pragma once

#include <QString>

class TDataCase;
class TDataDescription;

// The output kind; it selects the line-break text.
enum TDocType { dtRTF, dtHTML, dtWord };

class THelperTextGenerator {
public:
    THelperTextGenerator() = default;
    virtual ~THelperTextGenerator() = default;
    THelperTextGenerator(const THelperTextGenerator&) = delete;
    THelperTextGenerator& operator=(const THelperTextGenerator&) = delete;

    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }

    // Description may be none. Raises an assertion failure when no data case is set.
    QString DataValueToString(const QString& AValue, TDataDescription* Description, const QString& AFormat,
                              TDocType DocType);

private:
    void FormatNumber(const QString& Format, QString& Value, TDataDescription* Description);
    static void SplitNumber(const QString& ValueText, QString& IntegerPart, QString& Fraction);
    static QString GroupThousands(const QString& Digits, QChar Separator);
    static QString PadDecimals(const QString& Fraction, TDataDescription* Description);
    QString EnumerationText(TDataDescription* Description, const QString& Value,
                            const QString& DescriptionName);
    QString DateText(const QString& Value);

    TDataCase* FDataCase = nullptr;
};
