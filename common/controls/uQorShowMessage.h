// Shows a long text in a form with an OK button.
#pragma once

#include "common/controls/QorDialog.h"

#include <QStringList>
#include <memory>

namespace Ui {
class TfrmQorShowMessage;
}

class TfrmQorShowMessage : public TQorDialog {
    Q_OBJECT
public:
    explicit TfrmQorShowMessage(QWidget* Parent = nullptr);
    ~TfrmQorShowMessage() override;

    // Sets the caption and the text and shows the form modally.
    void Show(const QString& ScreenCaption, const QStringList& Lines);
    void Show(const QStringList& Lines);
    // The text without showing the form (the gallery, previews).
    void SetContents(const QString& ScreenCaption, const QStringList& Lines);

private:
    std::unique_ptr<Ui::TfrmQorShowMessage> ui;
};

// Creates the form, shows it as above and frees it.
void ShowMessageWindow(const QString& ScreenCaption, const QStringList& Lines);
void ShowInformation(const QStringList& Lines);
