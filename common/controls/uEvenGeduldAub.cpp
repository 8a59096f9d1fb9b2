/*
 * Shows progress from inside a long-running call by rewriting the memo's text and then letting the
 * form paint.
 */
#include "common/controls/uEvenGeduldAub.h"

#include "ui_uEvenGeduldAub.h"

#include <QCoreApplication>

TfrmEvenGeduldAub::TfrmEvenGeduldAub(QWidget* Parent) : QDialog(Parent), ui(new Ui::TfrmEvenGeduldAub)
{
    ui->setupUi(this);
}

// Defined here, where the Ui class is complete, because unique_ptr needs that to delete it.
TfrmEvenGeduldAub::~TfrmEvenGeduldAub() = default;

void TfrmEvenGeduldAub::SetMemLine(int Line, const QString& Text)
{
    if (Line < 0)
        return;
    QStringList lines = ui->memDetails->toPlainText().split('\n');
    if (ui->memDetails->document()->isEmpty())
        lines.clear();
    while (lines.size() <= Line)
        lines << QString();
    lines[Line] = Text;
    ui->memDetails->setPlainText(lines.join('\n'));
    // The caller keeps the main thread busy: paint now, without taking user input.
    repaint();
    // Timers and queued slots can still run inside this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QPlainTextEdit* TfrmEvenGeduldAub::Details() const
{
    return ui->memDetails;
}
