/*
 * Puts the print engine's questions to the user in modal dialogs built in code. TDialoogKeuzes
 * makes a new form for each question, centres it on the main window, runs it and reads the answer
 * while the form still exists.
 */
#include "printengine/fmMailOrLetter.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The size is settled first, because the position is worked out from it. Without a main window the
// placement is left to the desktop.
void CentreOn(QWidget& Dialog, QWidget* Main)
{
    if (!Main)
        return;
    Dialog.adjustSize();
    Dialog.move(Main->geometry().center() - QPoint(Dialog.width() / 2, Dialog.height() / 2));
}

} // namespace

// The window hints leave out a close button, but Escape still ends the dialog. FSendMail is then
// still false, so the answer is a letter.
TfrmMailOrLetter::TfrmMailOrLetter(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMailOrLetter"));
    setWindowTitle(QStringLiteral("Brief of e-mail?"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Wilt u dat Yol een brief maakt, of een e-mail stuurt?"), this);
    label->setObjectName(QStringLiteral("lblVraag"));
    layout->addWidget(label);
    auto* buttons = new QHBoxLayout;
    auto* brief = new QPushButton(QStringLiteral("Brief"), this);
    brief->setObjectName(QStringLiteral("btnBrief"));
    auto* mail = new QPushButton(QStringLiteral("E-mail"), this);
    mail->setObjectName(QStringLiteral("btnEmail"));
    buttons->addStretch();
    buttons->addWidget(brief);
    buttons->addWidget(mail);
    layout->addLayout(buttons);
    connect(brief, &QPushButton::clicked, this, [this] {
        FSendMail = false;
        accept();
    });
    connect(mail, &QPushButton::clicked, this, [this] {
        FSendMail = true;
        accept();
    });
}

TfrmSelectVariant::TfrmSelectVariant(const QStringList& Lines, QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmSelectVariant"));
    setWindowTitle(QStringLiteral("selecteer een document"));
    auto* layout = new QVBoxLayout(this);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lstVarianten"));
    FList->addItems(Lines);
    // Preselecting the first line lets OK work without a click. With no lines the current row
    // stays -1, the same value as no choice.
    FList->setCurrentRow(0);
    layout->addWidget(FList);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(300, sizeHint().height());
}

int TfrmSelectVariant::Chosen() const
{
    // Cancelling leaves a row selected, so the dialog's result decides whether that row counts.
    return result() == QDialog::Accepted ? FList->currentRow() : -1;
}

bool TDialoogKeuzes::VraagMail()
{
    TfrmMailOrLetter form(FMainWindow);
    CentreOn(form, FMainWindow);
    // The outcome of exec is not needed: only the e-mail button sets the flag that is read next.
    form.exec();
    return form.SendMail();
}

int TDialoogKeuzes::KiesVariant(const QStringList& Lines)
{
    TfrmSelectVariant form(Lines, FMainWindow);
    CentreOn(form, FMainWindow);
    form.exec();
    return form.Chosen();
}
