/*
 * Asks for a document number, starting blank at each showing and closing as accepted only when the
 * trimmed text parses as an int other than -1.
 */
#include "desk/documents/screens/uVraagDocumentnummer.h"

#include "ui_uVraagDocumentnummer.h"

TfrmVraagDocumentnummer::TfrmVraagDocumentnummer(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmVraagDocumentnummer>())
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmVraagDocumentnummer::btnOKClick);
}

TfrmVraagDocumentnummer::~TfrmVraagDocumentnummer() = default;

void TfrmVraagDocumentnummer::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    ui->lblAlleenNummers->setStyleSheet(QString());
    ui->txtDocumentNummer->clear();
    ui->txtDocumentNummer->setFocus();
}

void TfrmVraagDocumentnummer::btnOKClick()
{
    bool ok = false;
    const int nummer = ui->txtDocumentNummer->text().trimmed().toInt(&ok);
    // FNummer holds -1 until a number is accepted, so a typed -1 is refused just like "12a" or a
    // blank field.
    if (!ok || nummer == -1) {
        ui->lblAlleenNummers->setStyleSheet(QStringLiteral("color: red;"));
        return;
    }
    FNummer = nummer;
    accept();
}
