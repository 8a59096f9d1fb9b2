/*
 * Shows a small window with a message while the caller is busy. Show places it, returns to the
 * first page and starts a timer that turns the page every 200 ms; closeEvent stops that timer
 * again. The caller's work can keep the event loop from running, so Show and SetMessage handle
 * pending events themselves, and the pages turn only while events are being handled.
 */
#include "desk/couplings/screens/fmSquitXOWaiting.h"

#include "ui_fmSquitXOWaiting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

// Four dots with the n-th one lit: the page's image.
QPixmap Stippen(int Lit)
{
    const qreal dpr = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels but drawn in logical ones: at a ratio of 2 it is 176 by
    // 44, while the coordinates below still count in 88 by 22.
    QPixmap pm(QSize(88, 22) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == Lit ? QColor(0x1f, 0x5f, 0xa8) : QColor(0xc5, 0xd3, 0xe3));
        // The dots start at 4, 26, 48 and 70; the last ends at 84, which leaves the same margin of
        // 4 on both sides.
        p.drawEllipse(QRectF(4 + i * 22, 4, 14, 14));
    }
    return pm;
}

} // namespace

TfrmSquitXOWaiting::TfrmSquitXOWaiting(QWidget* MainForm)
    : QWidget(MainForm, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TfrmSquitXOWaiting>()), FMainForm(MainForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(282, 142);
    setWindowOpacity(0.85);
    const QList<QLabel*> images{ui->Image1, ui->Image2, ui->Image3, ui->Image4};
    for (int i = 0; i < images.size(); ++i)
        images[i]->setPixmap(Stippen(i));
    FTimer1.setInterval(200);
    connect(&FTimer1, &QTimer::timeout, this, &TfrmSquitXOWaiting::Timer1Timer);
}

TfrmSquitXOWaiting::~TfrmSquitXOWaiting() = default;

void TfrmSquitXOWaiting::Show()
{
    // FMainForm turns null when the main window is destroyed. The last fallback has the window's
    // own size, so the move below then ends at (0, 0).
    const QRect gebied = FMainForm ? FMainForm->frameGeometry()
                                   : (screen() ? screen()->availableGeometry() : QRect(0, 0, 282, 142));
    move(gebied.center() - rect().center());
    ui->PageControl1->setCurrentIndex(0);
    FTimer1.start();
    show();
    raise();
    // Gets the window painted before the caller goes on. Other waiting events are handled too, so
    // other handlers can run during this call.
    QCoreApplication::processEvents();
}

void TfrmSquitXOWaiting::SetMessage(const QString& AText)
{
    ui->lblMessage->setText(AText);
    ui->lblMessage->repaint();
    QCoreApplication::processEvents();
}

void TfrmSquitXOWaiting::Close()
{
    close();
}

QString TfrmSquitXOWaiting::Message() const
{
    return ui->lblMessage->text();
}

int TfrmSquitXOWaiting::Pagina() const
{
    return ui->PageControl1->currentIndex();
}

void TfrmSquitXOWaiting::closeEvent(QCloseEvent* Event)
{
    FTimer1.stop();
    QWidget::closeEvent(Event);
}

void TfrmSquitXOWaiting::Timer1Timer()
{
    // With four pages, page 3 gives (3 + 1) % 4 = 0, the first page again.
    ui->PageControl1->setCurrentIndex((ui->PageControl1->currentIndex() + 1) % ui->PageControl1->count());
}
