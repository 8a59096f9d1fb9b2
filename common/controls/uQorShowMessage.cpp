/*
 * Puts lines of text in a modal form. The free functions and both Show overloads end in
 * SetContents followed by ShowModal, the shorter ones filling in the caption "Information".
 */
#include "common/controls/uQorShowMessage.h"

#include "ui_uQorShowMessage.h"

#include <QApplication>

TfrmQorShowMessage::TfrmQorShowMessage(QWidget* Parent) : TQorDialog(Parent), ui(new Ui::TfrmQorShowMessage)
{
    ui->setupUi(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TQorDialog::accept);
}

TfrmQorShowMessage::~TfrmQorShowMessage() = default;

void TfrmQorShowMessage::SetContents(const QString& ScreenCaption, const QStringList& Lines)
{
    setWindowTitle(ScreenCaption);
    ui->memMessage->setPlainText(Lines.join('\n'));
}

void TfrmQorShowMessage::Show(const QString& ScreenCaption, const QStringList& Lines)
{
    SetContents(ScreenCaption, Lines);
    ShowModal();
}

void TfrmQorShowMessage::Show(const QStringList& Lines)
{
    Show(QStringLiteral("Information"), Lines);
}

void ShowMessageWindow(const QString& ScreenCaption, const QStringList& Lines)
{
    // The form can live on the stack because Show is modal: it comes back only after the user has
    // closed it.
    TfrmQorShowMessage form(QApplication::activeWindow());
    form.Show(ScreenCaption, Lines);
}

void ShowInformation(const QStringList& Lines)
{
    ShowMessageWindow(QStringLiteral("Information"), Lines);
}
