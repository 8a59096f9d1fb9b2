/*
 * Joins a line edit and a narrow button into one widget and passes their signals on as its own.
 * What a click does is left to whoever connects to ButtonClick.
 */
#include "common/controls/QorEditPlus.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TQorEditPlus::TQorEditPlus(QWidget* Parent)
    : QWidget(Parent), FOpenButton(new QToolButton(this)), FEdit(new QLineEdit(this))
{
    FEdit->setObjectName(QStringLiteral("FEdit"));
    FOpenButton->setObjectName(QStringLiteral("FOpenButton"));
    FOpenButton->setText(QStringLiteral("..."));
    FOpenButton->setFixedWidth(20);
    FOpenButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addWidget(FOpenButton);
    setFocusProxy(FEdit);
    // With the edit's own policy, a layout stretches the pair as it would a plain line edit.
    setSizePolicy(FEdit->sizePolicy());
    // textChanged also comes from SetText, so Change is not limited to typing.
    connect(FEdit, &QLineEdit::textChanged, this, &TQorEditPlus::Change);
    connect(FOpenButton, &QToolButton::clicked, this, &TQorEditPlus::ButtonClick);
}

QString TQorEditPlus::Text() const
{
    return FEdit->text();
}

void TQorEditPlus::SetText(const QString& Text)
{
    FEdit->setText(Text);
}

int TQorEditPlus::CaretPosX() const
{
    // The cursor can stand at either end of a selection: with characters 2 to 5 selected from the
    // left it is at 5, and the answer is 2.
    return FEdit->hasSelectedText() ? FEdit->selectionStart() : FEdit->cursorPosition();
}

void TQorEditPlus::SetTabStop(bool Value)
{
    const Qt::FocusPolicy policy = Value ? Qt::StrongFocus : Qt::ClickFocus;
    FEdit->setFocusPolicy(policy);
    FOpenButton->setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}
