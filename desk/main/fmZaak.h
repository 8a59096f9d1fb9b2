// TfrmZaak: the case window. One window made at start-up and reused; ShowZaak fills it
// and waits until it is closed. While it is shown, input to the windows that were open
// is held back; a subject window that "Open adres" opens is not, so the user can work in it
// while the case window stays.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class TmodDataParent;

namespace Ui {
class TfrmZaak;
}

class TfrmZaak : public QDialog {
    Q_OBJECT

public:
    explicit TfrmZaak(TmodDataParent& Data, QWidget* Parent = nullptr);
    ~TfrmZaak() override;

    // Fills the window, shows it and answers when it has been closed. Herkomst: a widget of
    // the window it is opened from (the active window when none is given).
    void ShowZaak(int ZaakID, int SubjectID, bool OpenAdres, QWidget* Herkomst = nullptr);
    // Fills the window without showing it.
    void Vul(int ZaakID, int SubjectID, bool OpenAdres);
    int SubjectID() const { return FSubjectID; }

    // Opens the case's subject (the main window's subject opener).
    std::function<void(int SubjectID)> FOnOpenBedrijf;

    Ui::TfrmZaak& Form() const { return *ui; }
    // Input to this window is held back while the case window is shown.
    bool Geblokkeerd(const QWidget* Window) const;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override;

private:
    void btnOpenAdresClick();
    void Blokkeer();
    void Deblokkeer(bool BehalveHerkomst);

    std::unique_ptr<Ui::TfrmZaak> ui;
    TmodDataParent& FData;
    int FSubjectID = -1;
    QPointer<QWidget> FHerkomst;
    QList<QPointer<QWidget>> FGeblokkeerd;
};

// The program's one case window; nullptr until start-up made it.
TfrmZaak* frmZaak();
void SetFrmZaak(TfrmZaak* Window);
