// The handler base classes: loading an interface into a handler, reference filling,
// reconciling the shown value and validating typed input.
#include "QorEngine/runtime/uInterfacesClass.h"

#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "common/qorlib.h"

#include <QRegularExpression>

// --- TInterfaceTypeGenerator -------------------------------------------------------

void TInterfaceTypeGenerator::Create()
{
    // Both flags are reset before the virtual hook runs, so an InitGenerator that switches one on
    // keeps its setting.
    FIsEditor = false;
    FHasInput = false;
    InitGenerator();
}

void TInterfaceTypeGenerator::Destroy()
{
    DoneGenerator();
}

QString TInterfaceTypeGenerator::CheckData()
{
    return QString();
}

// InterfaceData is read without a test, so it must not be null. Later steps such as
// InsertVariables work from the copies made here; FData and FDataCase are plain pointers that this
// class does not delete.
void TInterfaceTypeGenerator::LoadInterfaceData(TInterface* InterfaceData)
{
    FData = InterfaceData->Data();
    // A data case the caller set stays.
    if (!FDataCase)
        FDataCase = InterfaceData->DataCase();
    // Iterations beyond the first get their own range of tags; computed wide so that a
    // very high iteration wraps instead of overflowing.
    const qint64 iteration = InterfaceData->Iteration();
    // Iteration 2 with index 7 gives tag 200007, iteration 0 gives plain 7. The ranges stay apart
    // as long as an index is below 100000. Iteration 50000 with index 7 wraps from 5000000007 to
    // 705032711.
    FUniqueTag = iteration > 0
                     ? static_cast<int>(static_cast<quint32>(iteration * 100000 + InterfaceData->Index()))
                     : InterfaceData->Index();
    FInterfaceIndex = InterfaceData->Index();
    FBron = InterfaceData->Bron();
    FElements = InterfaceData->Elements();
    FRWtype = InterfaceData->RWType();
    FName = InterfaceData->Name();
    FExtra = InterfaceData->Extra();
}

void TInterfaceTypeGenerator::WriteInterfaceData(TInterface* InterfaceData)
{
    InterfaceData->SetBron(FBron);
    InterfaceData->SetElements(FElements);
    InterfaceData->SetExtra(FExtra);
}

QString TInterfaceTypeGenerator::InsertVariables(const QString& RawText, bool ForceTranslation, TNode* ANode)
{
    if (FIsEditor && !ForceTranslation)
        return RawText;
    QString result;
    // AnyStatus keeps its default of false here, so a reference to an item whose status is not
    // known becomes empty text.
    TranslateText(RawText, FDataCase, false, result, ANode);
    return result;
}

// Differs from InsertVariables in two ways: a quote in a value is doubled, so O'Neil becomes
// O''Neil, and values are inserted whatever the status of their item. Quotes in RawText itself are
// left alone.
QString TInterfaceTypeGenerator::InsertVariablesForSQL(const QString& RawText, bool ForceTranslation,
                                                       TNode* ANode)
{
    if (FIsEditor && !ForceTranslation)
        return RawText;
    QString result;
    TranslateTextQuoted(RawText, FDataCase, false, result, ANode);
    return result;
}

void TInterfaceTypeGenerator::PrepareDataValue()
{
    if (!FData)
        return;
    const TDataCase* dataCase = FDataCase ? FDataCase : FData->DataCase();
    // On the way back the edited value wins whatever the status is, so the switch below is
    // skipped.
    if (dataCase && dataCase->GoingBack()) {
        FData->SetValue(FData->EditedValue());
        return;
    }
    // For an item not in the path or inferred, the value is the source and overwrites the edited
    // value; for a touched or initialized one it is the reverse. The two interfaced states change
    // neither.
    switch (FData->Status()) {
    case dsNotInPath:
    case dsInferred: FData->SetEditedValue(FData->Value()); break;
    case dsTouched:
    case dsInitialized: FData->SetValue(FData->EditedValue()); break;
    case dsInterfacedWait:
    case dsInterfacedPass: break;
    }
}

// --- TInterfaceUITypeGenerator -----------------------------------------------------

void TInterfaceUITypeGenerator::LoadInterfaceData(TInterface* InterfaceData)
{
    // The base part comes first, so when the cast below fails the base fields already describe the
    // refused interface.
    TInterfaceTypeGenerator::LoadInterfaceData(InterfaceData);
    auto* ui = dynamic_cast<TUIInterface*>(InterfaceData);
    if (!ui)
        throw Exception(QStringLiteral(
            "TInterfaceUITypeGenerator.LoadInterfaceData: ander object dan TUIInterface is aangeboden"));
    if (const TFontX* style = ui->Style()) {
        FFont = *style;
        FFontClassname = style->Caption();
    }
    FHeight = ui->Height();
    FHint = ui->Hint();
    FWidth = ui->Width();
    FTop = ui->Top();
    Fleft = ui->Left();
    FText = ui->Text();
    FData = ui->Data();
    FStringMask.clear();
    if (FData && FData->Description()) {
        FStringMask = FData->Description()->StringMask();
        FMaskError = FData->Description()->MaskError();
    }
}

void TInterfaceUITypeGenerator::WriteInterfaceData(TInterface* InterfaceData)
{
    TInterfaceTypeGenerator::WriteInterfaceData(InterfaceData);
    auto* ui = dynamic_cast<TUIInterface*>(InterfaceData);
    // Loading throws on another class, while writing just stops here, after the base has written
    // its three texts. Font and mask are not written back.
    if (!ui)
        return;
    ui->SetHeight(FHeight);
    ui->SetHint(FHint);
    ui->SetWidth(FWidth);
    ui->SetTop(FTop);
    ui->SetLeft(Fleft);
    ui->SetText(FText);
}

QString TInterfaceUITypeGenerator::FormatMaskError(const QString& MaskError, const QString& Name,
                                                   const QString& Value)
{
    // The name goes in first: a ^waarde inside the name is still replaced, while a ^name typed in
    // the value stays as it is.
    return ReplaceEvery(ReplaceEvery(MaskError, QStringLiteral("^name"), Name), QStringLiteral("^waarde"),
                        Value);
}

namespace {

// A number typed with either decimal separator.
bool ReadNumber(const QString& Value, double& N)
{
    // Tried as typed, then with commas as points, then with points as commas; the first that reads
    // wins. So 1,5 and 1.5 both give one and a half, whichever separator FormatSettings uses.
    return TryStrToFloat(Value, N, FormatSettings()) ||
           TryStrToFloat(ReplaceEvery(Value, QStringLiteral(","), QStringLiteral(".")), N,
                         FormatSettings()) ||
           TryStrToFloat(ReplaceEvery(Value, QStringLiteral("."), QStringLiteral(",")), N, FormatSettings());
}

QString LowerThanMinimum(const QString& Value, const QString& Minimum)
{
    return Format("%s is kleiner dan de laagst toegestane waarde (%s)", Value, Minimum);
}

QString HigherThanMaximum(const QString& Value, const QString& Maximum)
{
    return Format("%s is groter dan de hoogst toegestane waarde (%s)", Value, Maximum);
}

} // namespace

// Reads the text by base type, then checks the range, then length and mask. Without a Description
// it falls back on that of the loaded item; with neither, the value is accepted.
QString TInterfaceUITypeGenerator::ValidateInputValue(const QString& Value, TDataDescription* Description)
{
    QString message;
    if (!Description && FData)
        Description = FData->Description();
    if (!Description)
        return message;

    double n = 0;
    // An unreadable date or number keeps its own message: the range checks would compare a
    // number the text never gave.
    bool readable = true;
    const TDataType baseType = Description->BaseType();
    switch (baseType) {
    case dtDate:
    case dtTime:
    case dtDateTime:
        if (IsNumericStr(Value)) {
            n = StrToFloatLenient(Value);
        } else {
            TDateTime date = 0;
            readable = TryTextToDate(Value, date);
            if (readable)
                n = date;
            else
                message = Format("Ongeldige datum: '%s'", Value);
        }
        break;
    case dtInteger:
        readable = ReadNumber(Value, n);
        if (!readable)
            message = Format("Ongeldig getal: '%s'", Value);
        break;
    case dtBoolean:
        // A mandatory boolean passes only when its text reads as true; other text gets the message
        // for missing input.
        if (Description->NotNull() && !TextToBool(Value))
            message = QStringLiteral("Invoer verplicht");
        break;
    default: break;
    }

    // Zero means no limit, and the limit itself is still allowed: with minimum 18 and maximum 0,
    // 17 is refused while 18 and 5000 pass.
    const int minimum = Description->Minimum();
    const int maximum = Description->Maximum();
    if (readable && baseType == dtInteger) {
        const QString shown = FloatToStrTrimZeros(Description->Precision(), n);
        if (minimum != 0 && n < minimum)
            message = LowerThanMinimum(shown, QString::number(minimum));
        else if (maximum != 0 && n > maximum)
            message = HigherThanMaximum(shown, QString::number(maximum));
    } else if (readable && (baseType == dtDate || baseType == dtTime || baseType == dtDateTime)) {
        const QString pattern = QStringLiteral("dd mm yyyy");
        if (minimum != 0 && n < minimum)
            message = LowerThanMinimum(FormatDateTime(pattern, n), FormatDateTime(pattern, minimum));
        if (maximum != 0 && n > maximum)
            message = HigherThanMaximum(FormatDateTime(pattern, n), FormatDateTime(pattern, maximum));
    }

    if (baseType == dtString || baseType == dtBlob) {
        const int inputLength = Description->InputLength();
        // A length below 1 sets no limit. An optional empty value passes without meeting the mask.
        if (inputLength >= 1 && Value.size() > inputLength) {
            message = Format("Invoer is te lang (%d karakters is het maximum, de lengte is %d)", inputLength,
                             static_cast<int>(Value.size()));
        } else if (Value.isEmpty()) {
            if (Description->NotNull())
                message = QStringLiteral("Invoer verplicht");
        } else if (!Description->StringMask().isEmpty()) {
            // The mask may match anywhere in the value, so [0-9]+ accepts a1b; a mask that must
            // cover the whole value needs its own anchors.
            const QRegularExpression mask(Description->StringMask());
            if (!mask.isValid())
                message = Format("Error in regular expression: %s", mask.errorString());
            else if (!mask.match(Value).hasMatch())
                message = FormatMaskError(FMaskError, FData ? FData->Name() : QString(), Value);
        }
    }
    return message;
}

// --- TInterfaceFixedTypeGenerator --------------------------------------------------

void TInterfaceFixedTypeGenerator::LoadInterfaceData(TInterface* InterfaceData)
{
    TInterfaceTypeGenerator::LoadInterfaceData(InterfaceData);
    auto* fixed = dynamic_cast<TFixedInterface*>(InterfaceData);
    if (!fixed)
        throw Exception(
            QStringLiteral("TInterfaceFixedTypeGenerator.LoadInterfaceData: Interface data is niet "
                           "van de klasse TFixedInterface"));
    FMapping = fixed->Mapping();
}

void TInterfaceFixedTypeGenerator::WriteInterfaceData(TInterface* InterfaceData)
{
    TInterfaceTypeGenerator::WriteInterfaceData(InterfaceData);
    // An interface of another class gets just the base fields, without an exception.
    if (auto* fixed = dynamic_cast<TFixedInterface*>(InterfaceData))
        fixed->SetMapping(FMapping);
}
