// TsfmEditStatusMail: one addressee of an advice request in the status-mail form, its name
// and the date its reply came in (unchecked: no reply yet). The frame edits the entry of the
// caller's list in place; the entry (TStatusMailObject) is the documents list's record.
#pragma once

#include "desk/documents/uStatusMail.h"

#include <QWidget>
#include <memory>

class QLabel;
class TQorDatePickerEdit;
namespace Ui {
class TsfmEditStatusMail;
}

class TsfmEditStatusMail : public QWidget {
    Q_OBJECT
public:
    explicit TsfmEditStatusMail(QWidget* AParent = nullptr);
    ~TsfmEditStatusMail() override;

    // A frame for the entry, placed in AParent below the frames already there (AParent's
    // vertical layout), as wide as AParent and at least 300 wide; AOwner owns it.
    static TsfmEditStatusMail* Initialize(QObject* AOwner, QWidget* AParent,
                                          TStatusMailObject* AStatusMailObject);
    void Fill(TStatusMailObject* AStatusMail);
    // The date the user set (0: the box unchecked) goes into the entry at once.
    void txtDateReplyAcceptDate();

    TStatusMailObject* StatusMailObject() const { return FStatusMailObject; }
    QLabel* lblSentTo() const;
    TQorDatePickerEdit* txtDateReply() const;

private:
    std::unique_ptr<Ui::TsfmEditStatusMail> ui;
    TStatusMailObject* FStatusMailObject = nullptr;
    bool FFilling = false;
};
