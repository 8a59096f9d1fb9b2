/*
 * Lets the line edit take the input first and then rewrites the text without its other characters,
 * keeping the cursor at the same digit.
 */
#include "common/controls/QorIntegerEdit.h"

#include "common/qorlib.h"

TQorIntegerEdit::TQorIntegerEdit(QWidget* Parent) : QLineEdit(Parent)
{
    connect(this, &QLineEdit::textChanged, this, &TQorIntegerEdit::StripNonDigits);
}

int TQorIntegerEdit::Value() const
{
    return StrToIntOrMinus1(text());
}

void TQorIntegerEdit::SetValue(int Value)
{
    setText(Value < 0 ? QString() : QString::number(Value));
}

void TQorIntegerEdit::StripNonDigits(const QString& Text)
{
    QString digits;
    int cursor = 0;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i] >= '0' && Text[i] <= '9') {
            digits += Text[i];
            // Typing "a" after the 1 of "12" gives "1a2" with the cursor at 2; one digit lies
            // before it, so it returns to 1.
            if (i < cursorPosition())
                ++cursor;
        }
    }
    // Ends the nested call that setText below causes by emitting textChanged again.
    if (digits == Text)
        return;
    setText(digits);
    setCursorPosition(cursor);
}
