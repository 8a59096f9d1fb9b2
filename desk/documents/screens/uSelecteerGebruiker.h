// TfrmSelecteerGebruiker: picks the user on whose behalf a letter is made when the request
// names none.
#pragma once

#include <QDialog>
#include <memory>

class TOraBaseDatabase;

namespace Ui {
class TfrmSelecteerGebruiker;
}

class TfrmSelecteerGebruiker : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSelecteerGebruiker(TOraBaseDatabase& Db, QWidget* Parent = nullptr);
    ~TfrmSelecteerGebruiker() override;

    // The picked user after closing; -1 when none was selected.
    int GebruikerID() const { return FGebruikerID; }

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    std::unique_ptr<Ui::TfrmSelecteerGebruiker> ui;
    TOraBaseDatabase& FDb;
    int FGebruikerID = -1;
};
