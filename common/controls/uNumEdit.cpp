/*
 * Edits a decimal number whose value is the text on show: Value() parses that text each time, and
 * SetValue() clamps a number and writes it back as text. Typed keys are filtered one by one before
 * the spin box sees them, because validation accepts every text. Stepping ends in UpClick or
 * DownClick, which go through SetValue and so respect the limits. Limits and precision are passed
 * on to the base class, whose own range and rounding would otherwise interfere.
 */
#include "common/controls/uNumEdit.h"

#include "common/SysUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The range the spin box keeps when the edit has no limits of its own.
constexpr double kUnlimited = 1e15;

// Lets both the dot and the comma key produce the decimal separator in use.
QChar OtherSeparator(QChar Separator)
{
    return Separator == '.' ? QChar(',') : QChar('.');
}

} // namespace

TQorNumEdit::TQorNumEdit(QWidget* Parent) : QDoubleSpinBox(Parent)
{
    setDecimals(FPrecision);
    setSingleStep(FIncrement);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The range comes before the value, because the base class bounds a new value to the range it
    // has.
    ApplyRange();
    SetValue(0);
}

void TQorNumEdit::SetMinValue(double Value)
{
    FMinValue = Value;
    ApplyRange();
}

void TQorNumEdit::SetMaxValue(double Value)
{
    FMaxValue = Value;
    ApplyRange();
}

void TQorNumEdit::SetPrecision(int Value)
{
    // Read first, since setDecimals can rewrite the text from the base class's own number.
    const double current = this->Value();
    FPrecision = Value;
    setDecimals(Value);
    lineEdit()->setText(textFromValue(current));
}

void TQorNumEdit::SetEditorEnabled(bool Value)
{
    FEditorEnabled = Value;
    ApplyEditorState();
}

double TQorNumEdit::Value() const
{
    return valueFromText(Text());
}

void TQorNumEdit::SetValue(double Value)
{
    const double v = Clamped(Value);
    QDoubleSpinBox::setValue(v);
    // Written last, as this text is what Value() reads back: with two decimals, 1.256 is shown and
    // read as 1.26.
    lineEdit()->setText(textFromValue(v));
}

void TQorNumEdit::RecheckValue()
{
    // With limits 0 and 10 in force, a typed 12 becomes 10, formatted to the precision.
    SetValue(Value());
}

QString TQorNumEdit::Text() const
{
    return lineEdit()->text();
}

void TQorNumEdit::SetText(const QString& Text)
{
    lineEdit()->setText(Text);
}

QSize TQorNumEdit::sizeHint() const
{
    QSize size = QDoubleSpinBox::sizeHint();
    size.rwidth() -= WidthCorrection();
    return size;
}

QSize TQorNumEdit::minimumSizeHint() const
{
    QSize size = QDoubleSpinBox::minimumSizeHint();
    size.rwidth() -= WidthCorrection();
    return size;
}

// With the editor off, control characters except Backspace and Enter still pass, so a key such as
// Ctrl+C works. A sign is accepted at any position; a text like "1-2" is then no number and reads
// as FMinValue.
bool TQorNumEdit::IsValidChar(QChar Key) const
{
    const bool control = Key.unicode() < 32;
    if (!FEditorEnabled)
        return control && Key != '\b' && Key != '\r';
    if (control)
        return Key != '\r';
    return Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || Key == FormatSettings().DecimalSeparator;
}

void TQorNumEdit::UpClick()
{
    // Only the read-only state blocks a step; with FEditorEnabled false the value can still be
    // stepped, though not typed.
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() + FIncrement);
}

void TQorNumEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() - FIncrement);
}

void TQorNumEdit::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down) {
        Event->key() == Qt::Key_Up ? UpClick() : DownClick();
        Event->accept();
        return;
    }
    // Tested apart from the other keys, because IsValidChar lets their control characters through
    // even with the editor off. Pasted text is not filtered per character.
    if (Event->matches(QKeySequence::Paste) || Event->matches(QKeySequence::Cut)) {
        if (!FEditorEnabled || isReadOnly()) {
            Event->accept();
            return;
        }
        QDoubleSpinBox::keyPressEvent(Event);
        return;
    }
    // Enter and Return go to the spin box, which ends the edit and lets the dialog's
    // default button act.
    const QString typed = Event->text();
    // Keys that give no single character, such as Home, have nothing to filter.
    if (typed.size() != 1 || Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        QDoubleSpinBox::keyPressEvent(Event);
        return;
    }
    const QChar separator = FormatSettings().DecimalSeparator;
    QChar key = typed.front();
    if (key == OtherSeparator(separator))
        key = separator;
    if (key == separator) {
        QString rest = Text();
        // The key will replace the selection, so a separator inside it does not count: with ",2"
        // selected in "1,25" a new comma is accepted.
        if (lineEdit()->hasSelectedText())
            rest.remove(lineEdit()->selectionStart(), lineEdit()->selectedText().size());
        if (rest.contains(separator))
            key = QChar(); // a second separator
    }
    if (key.isNull() || !IsValidChar(key)) {
        QApplication::beep();
        Event->accept();
        return;
    }
    // The base class inserts the event's own text, so a swapped separator needs a new event with a
    // matching key code.
    if (key != typed.front()) {
        QKeyEvent replaced(Event->type(), key == '.' ? Qt::Key_Period : Qt::Key_Comma, Event->modifiers(),
                           QString(key));
        QDoubleSpinBox::keyPressEvent(&replaced);
        return;
    }
    QDoubleSpinBox::keyPressEvent(Event);
}

void TQorNumEdit::changeEvent(QEvent* Event)
{
    QDoubleSpinBox::changeEvent(Event);
    // The base class sets the inner edit by its read-only flag alone; this keeps typing off while
    // FEditorEnabled is false.
    if (Event->type() == QEvent::ReadOnlyChange)
        ApplyEditorState();
}

void TQorNumEdit::stepBy(int Steps)
{
    // Page Up arrives as ten steps and becomes ten single ones, each clamped: from 9, with
    // increment 1 and maximum 10, the value stops at 10.
    for (int i = 0; i < std::abs(Steps); ++i)
        Steps > 0 ? UpClick() : DownClick();
}

QAbstractSpinBox::StepEnabled TQorNumEdit::stepEnabled() const
{
    // The steps clamp themselves, and a read-only edit beeps instead of stepping.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TQorNumEdit::validate(QString&, int&) const
{
    // Typed characters are checked per key; any text reads as a number or as MinValue.
    return QValidator::Acceptable;
}

void TQorNumEdit::fixup(QString&) const {}

QString TQorNumEdit::textFromValue(double Value) const
{
    // The 2 is the minimum width and FPrecision the number of decimals.
    return Format("%*.*f", 2, FPrecision, Value);
}

double TQorNumEdit::valueFromText(const QString& Text) const
{
    double value = 0;
    // Text that does not parse counts as FMinValue, also when no limits apply. The number is not
    // clamped here.
    return TryStrToFloat(Text, value, FormatSettings()) ? value : FMinValue;
}

double TQorNumEdit::Clamped(double Value) const
{
    // std::clamp needs its bounds in order, and the limits are set one at a time: a minimum of 50
    // set while the maximum is 10 gives 10 to 50 for the moment.
    return Limited() ? std::clamp(Value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue))
                     : Value;
}

void TQorNumEdit::ApplyRange()
{
    // Without limits a wide range must still be set, as a QDoubleSpinBox starts with 0 to 99.99.
    if (Limited())
        setRange(std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    else
        setRange(-kUnlimited, kUnlimited);
}

void TQorNumEdit::ApplyEditorState()
{
    lineEdit()->setReadOnly(isReadOnly() || !FEditorEnabled);
}

int TQorNumEdit::WidthCorrection() const
{
    // Without limits the spin box would size itself for the widest value it keeps.
    if (Limited())
        return 0;
    const QFontMetrics metrics(font());
    // With two decimals the two texts have 20 and 11 characters, so the size hints shrink by about
    // nine digits. The lower bound of 0 keeps them from growing.
    return std::max(0, metrics.horizontalAdvance(textFromValue(-kUnlimited)) -
                           metrics.horizontalAdvance(textFromValue(-9999999.99)));
}
