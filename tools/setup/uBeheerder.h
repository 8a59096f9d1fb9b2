// The question for the first administrator's login and password when the setup tool
// creates the schema in an empty database.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmBeheerder;
}

class TfrmBeheerder : public QDialog {
    Q_OBJECT

public:
    explicit TfrmBeheerder(QWidget* AParent = nullptr);
    ~TfrmBeheerder() override;

    QString InlogNaam() const;
    QString Wachtwoord() const;

private:
    void accept() override;
    std::unique_ptr<Ui::TfrmBeheerder> ui;
};
