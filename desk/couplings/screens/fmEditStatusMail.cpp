/*
 * Shows one addressee and writes a changed reply date straight into the caller's record.
 * Initialize builds the frame, places it and calls Fill, which keeps the pointer to the record;
 * after that the picker's Change signal leads to txtDateReplyAcceptDate. The frame does not own
 * the record, so the record must outlive it or be replaced through another Fill.
 */
#include "desk/couplings/screens/fmEditStatusMail.h"

#include "common/controls/QorDatePickerEdit.h"
#include "ui_fmEditStatusMail.h"

#include <QBoxLayout>

TsfmEditStatusMail::TsfmEditStatusMail(QWidget* AParent)
    : QWidget(AParent), ui(std::make_unique<Ui::TsfmEditStatusMail>())
{
    ui->setupUi(this);
    connect(ui->txtDateReply, &TQorDatePickerEdit::Change, this, [this] { txtDateReplyAcceptDate(); });
}

TsfmEditStatusMail::~TsfmEditStatusMail() = default;

QLabel* TsfmEditStatusMail::lblSentTo() const
{
    return ui->lblSentTo;
}

TQorDatePickerEdit* TsfmEditStatusMail::txtDateReply() const
{
    return ui->txtDateReply;
}

TsfmEditStatusMail* TsfmEditStatusMail::Initialize(QObject* AOwner, QWidget* AParent,
                                                   TStatusMailObject* AStatusMailObject)
{
    auto* frame = new TsfmEditStatusMail(AParent);
    // A parent already deletes its children, so only an owner that is another object needs this
    // connection.
    if (AOwner && AOwner != AParent)
        QObject::connect(AOwner, &QObject::destroyed, frame, &QObject::deleteLater);
    frame->setMinimumWidth(300);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Below the frames already there: before the layout's closing spacer, when it has one.
    if (auto* lijst = qobject_cast<QBoxLayout*>(AParent ? AParent->layout() : nullptr)) {
        int plek = lijst->count();
        // With two frames and a spacer count() is 3 and the spacer sits at 2; the new frame goes
        // in at 2 and pushes the spacer to 3.
        if (plek > 0 && lijst->itemAt(plek - 1)->spacerItem())
            --plek;
        lijst->insertWidget(plek, frame);
    }
    frame->Fill(AStatusMailObject);
    frame->show();
    return frame;
}

void TsfmEditStatusMail::Fill(TStatusMailObject* AStatusMail)
{
    // A Change raised while the picker is being set is ignored, so a half-filled picker cannot
    // overwrite the record's date.
    FFilling = true;
    FStatusMailObject = AStatusMail;
    ui->lblSentTo->setText(AStatusMail ? AStatusMail->FName : QString());
    const TDateTime datum = AStatusMail ? AStatusMail->FDateReply : 0;
    if (datum > 0)
        ui->txtDateReply->SetDate(DateTimeToQDate(datum));
    ui->txtDateReply->SetChecked(datum > 0);
    FFilling = false;
}

void TsfmEditStatusMail::txtDateReplyAcceptDate()
{
    if (FFilling || !FStatusMailObject)
        return;
    FStatusMailObject->FDateReply = ui->txtDateReply->Value();
}
