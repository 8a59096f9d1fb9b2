/*
 * Lists the addressees of one document and lets the user set the reply date of each.
 * UpdateSbxStatusMailList makes an edit frame per entry, and each frame writes into the caller's
 * list as soon as a date changes, so the result of the form only tells how it was closed.
 * StatusMailScherm returns a function that makes the form when needed, fills it, runs it and
 * removes the frames again.
 */
#include "desk/couplings/screens/fmStatusMail.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/screens/fmEditStatusMail.h"
#include "domain/dmDataParent.h"
#include "ui_fmStatusMail.h"

#include <QPointer>
#include <QPushButton>

TfrmStatusMail::TfrmStatusMail(TmodDataParent& AData, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmStatusMail>()), FData(AData)
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnOpenEmail, &QPushButton::clicked, this, [this] { btnOpenEmailClick(); });
}

TfrmStatusMail::~TfrmStatusMail() = default;

QScrollArea* TfrmStatusMail::sbxStatusMailList() const
{
    return ui->sbxStatusMailList;
}

QList<TsfmEditStatusMail*> TfrmStatusMail::Frames() const
{
    return ui->sbxStatusMailListInhoud->findChildren<TsfmEditStatusMail*>(QString(),
                                                                          Qt::FindDirectChildrenOnly);
}

void TfrmStatusMail::ClearSbxStatusMailList()
{
    // Frames() returns a separate list, so deleting a frame does not disturb the loop. The delete
    // is immediate, so no frame keeps a pointer into an earlier list and the next ones start in an
    // empty layout.
    for (TsfmEditStatusMail* frame : Frames())
        delete frame;
}

void TfrmStatusMail::UpdateSbxStatusMailList(int SubjectId, const QString& FileName,
                                             TStatusMailList& StatusMailList)
{
    (void)SubjectId;
    Log().AddLog(ltDebug, Format(QStringLiteral("UpdateSbxStatusMailList filename %s"), FileName));
    ClearSbxStatusMailList();
    FFileName = FileName;
    QWidget* inhoud = ui->sbxStatusMailListInhoud;
    for (std::size_t i = 0; i < StatusMailList.size(); ++i) {
        // The frame keeps the address of this entry, so entries must not be moved or removed while
        // the frames exist. Owner and parent are the same widget, which deletes the frame as its
        // child.
        TsfmEditStatusMail* frame = TsfmEditStatusMail::Initialize(inhoud, inhoud, &StatusMailList[i].second);
        frame->setObjectName(QStringLiteral("editStatusMail") + QString::number(i));
    }
}

void TfrmStatusMail::btnOpenEmailClick()
{
    // An error in opening the document is shown here and the form stays open, with the dates
    // entered so far.
    try {
        FData.OpenDocument(FHuidigGebied, window(), FFileName);
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
}

TStatusMailScherm StatusMailScherm()
{
    // Copies of the returned function share this pointer and so use one form. It turns null when
    // the parent window destroys the form, and the next call then makes a new one.
    auto form = std::make_shared<QPointer<TfrmStatusMail>>();
    return [form](TmodDataParent& Data, int Gebied, int SubjectId, const QString& FileName,
                  TStatusMailList& List, QWidget* Parent) {
        if (!*form)
            *form = new TfrmStatusMail(Data, Parent ? Parent->window() : nullptr);
        TfrmStatusMail& f = **form;
        f.SetHuidigGebied(Gebied);
        f.UpdateSbxStatusMailList(SubjectId, FileName, List);
        const bool ok = f.exec() == QDialog::Accepted;
        // The frames point into List, which lives only until the caller's next listing.
        f.ClearSbxStatusMailList();
        return ok;
    };
}
