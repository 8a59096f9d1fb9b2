// TfrmSquitXOWaiting: the small borderless window shown while Squit XO is asked, with its
// message and four pages of images cycled to show movement. It is the coupling's waiting
// window (TSquitXOWachtVenster); InstallSquitXOVensters puts one in place at start-up.
#pragma once

#include "desk/couplings/clients/dmSquitXOCustomClientKoppeling.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmSquitXOWaiting;
}

class TfrmSquitXOWaiting : public QWidget, public TSquitXOWachtVenster {
    Q_OBJECT
public:
    // A window of its own that belongs to MainForm and is centred on it when shown (on the
    // screen without one).
    explicit TfrmSquitXOWaiting(QWidget* MainForm = nullptr);
    ~TfrmSquitXOWaiting() override;

    void Show() override;
    void SetMessage(const QString& AText) override;
    void Close() override;
    bool Visible() const override { return isVisible(); }

    QString Message() const;
    int Pagina() const;
    QTimer& Timer1() { return FTimer1; }
    // The timer's tick: the next page, after the last the first again.
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    std::unique_ptr<Ui::TfrmSquitXOWaiting> ui;
    QPointer<QWidget> FMainForm;
    QTimer FTimer1;
};
