// OK stays refused until both fields hold something: the schema needs a login that works.
#include "tools/setup/uBeheerder.h"

#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "ui_uBeheerder.h"

// Collects a login name and a password, which the caller reads through the two getters after
// exec() while the dialog still exists. OK goes through the accept override, which keeps the
// dialog open as long as either getter returns nothing.
TfrmBeheerder::TfrmBeheerder(QWidget* AParent) : QDialog(AParent), ui(std::make_unique<Ui::TfrmBeheerder>())
{
    ui->setupUi(this);
    connect(ui->btnKnoppen, &QDialogButtonBox::accepted, this, &TfrmBeheerder::accept);
    connect(ui->btnKnoppen, &QDialogButtonBox::rejected, this, &TfrmBeheerder::reject);
}

TfrmBeheerder::~TfrmBeheerder() = default;

QString TfrmBeheerder::InlogNaam() const
{
    return Trim(ui->edtInlognaam->text());
}

QString TfrmBeheerder::Wachtwoord() const
{
    // Not trimmed, unlike the login name: spaces belong to the password.
    return ui->edtWachtwoord->text();
}

void TfrmBeheerder::accept()
{
    if (InlogNaam().isEmpty() || Wachtwoord().isEmpty()) {
        UserInteraction().ShowError(QStringLiteral("Geef een inlognaam en een wachtwoord op."));
        return;
    }
    QDialog::accept();
}
