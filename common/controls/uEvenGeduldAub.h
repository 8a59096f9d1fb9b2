// The please-wait form: a title, a subtitle and a memo whose lines show the progress
// of work that keeps the main thread busy.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmEvenGeduldAub;
}

class QPlainTextEdit;

class TfrmEvenGeduldAub : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEvenGeduldAub(QWidget* Parent = nullptr);
    ~TfrmEvenGeduldAub() override;

    // Replaces line Line (from 0; missing lines are added empty) and repaints at once.
    void SetMemLine(int Line, const QString& Text);
    QPlainTextEdit* Details() const;

private:
    std::unique_ptr<Ui::TfrmEvenGeduldAub> ui;
};
