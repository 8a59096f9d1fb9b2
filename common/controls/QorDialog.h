// The base of the forms that are shown modally: the modal result is one of the
// system's own (OK, Cancel, Retry, Yes, ...), as the callers test it.
#pragma once

#include "common/UserInteraction.h"

#include <QDialog>

class TQorDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Shows the form modally; closing it without a result answers mrCancel.
    TModalResult ShowModal()
    {
        const int result = exec();
        return result == 0 ? mrCancel : static_cast<TModalResult>(result);
    }
    // Closes the form with this result.
    void SetModalResult(TModalResult Result) { done(Result); }
    TModalResult ModalResult() const { return static_cast<TModalResult>(result()); }

    void accept() override { done(mrOk); }
    void reject() override { done(mrCancel); }
};
