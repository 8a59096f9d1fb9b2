// TfrmYolMail: the one mail window of a program. It takes a mail text, reads its header
// lines into the address, subject and confirmation fields, lets the user choose attachments
// among the documents of the subject and sends the mail to the area's SMTP server. A mail
// the user declines to send is kept beside its target document as a ".qormail" file.
//
// Calling order: set HuidigGebied (and DontOpen), PrepMail, then SendMessage. When
// SendMessage returns, the mail was sent exactly when DoelDocument exists; SMTP failures
// come back as exceptions.
#pragma once

#include "desk/couplings/mail/uYolMailText.h"

#include <QDialog>
#include <QList>
#include <memory>

class TmodDataParent;
class QTreeWidgetItem;

namespace Ui {
class TfrmYolMail;
}

class TfrmYolMail : public QDialog {
    Q_OBJECT

public:
    explicit TfrmYolMail(TmodDataParent& Data, QWidget* Parent = nullptr);
    ~TfrmYolMail() override;

    void PrepMail(int SubjectID, int ZaakID, bool NietVerzonden, const QString& AMessage);
    void SendMessage(const QString& DoelDocument);
    // The subject field, or "Geen onderwerp" when it is empty.
    QString SubjectLine() const;

    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    bool DontOpen() const { return FDontOpen; }
    void SetDontOpen(bool Value) { FDontOpen = Value; }
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }
    // Runs without a user (the print engine's /UNATTENDED): the window is never shown, so a
    // mail that cannot go out as it is stays unsent instead of waiting for nobody.
    bool Unattended() const { return FUnattended; }
    void SetUnattended(bool Value) { FUnattended = Value; }

    TYolMailConfimation Confirmation() const { return FConfirmation; }
    const QString& From() const { return FFrom; }
    const QString& DoelDocument() const { return FDoelDocument; }
    const QList<int>& SelectedAttachments() const { return FSelectedAttachments; }
    bool UseSMTP() const { return FUseSMTP; }
    // The file of a document key: positive DOCUMENT.DOCUMENTID, negative -DOCUMENTP.DOCUMENTPID.
    QString GetDocumentPath(int ADocID);

    // The Escape key and the window's own close go through "Annuleren".
    void reject() override;

private:
    enum TSmtpOutcome { soStop, soSend, soAsk };
    QString Setting(const QString& Name) const;
    void DetermineSender(const QString& HeaderFrom);
    void FillAttachments();
    void AttachmentChanged(QTreeWidgetItem* Item);
    bool AddAttachments(QStringList& Messages, QList<TMailAttachment>& Parts);
    // The send step of the button and of SendMessage; true when the mail went out.
    bool SendStep();
    void ShowModal();
    bool SendViaSmtp();
    void btnOKClick();
    void cmdAnnulerenClick();

    std::unique_ptr<Ui::TfrmYolMail> ui;
    TmodDataParent& FData;
    TYolMailConfimation FConfirmation = vmcBoth;
    QString FDoelDocument;
    bool FDontOpen = false;
    bool FUnattended = false;
    QString FFrom;
    int FHuidigGebied = -1;
    QString FOriginalMessage;
    QList<int> FSelectedAttachments;
    int FSubjectID = 0;
    int FZaakID = 0;
    bool FUseSMTP = false;
    bool FNietVerzonden = false;
    QString FSmtpHost;
    QString FSmtpPort; // converted when sending, so that a bad value fails before any connection
    bool FSmtpTlsVerplicht = false;
    bool FFilling = false;
};

// What a caller hands over for one mail.
struct TYolMailJob {
    int HuidigGebied = -1;
    int SubjectID = 0;
    int ZaakID = 0;
    bool NietVerzonden = false;
    bool DontOpen = false;
    bool Unattended = false;
    QString Message;      // the mail text with its header lines (may be empty)
    QString DoelDocument; // where the transmitted mail is stored
};

// The program's one mail window, made on first use and owned by the application.
TfrmYolMail& YolMail(TmodDataParent& Data);
// PrepMail and SendMessage on the program's window; true when DoelDocument exists after.
bool SendYolMail(TmodDataParent& Data, const TYolMailJob& Job);
// The program's one mail window becomes the document production's mail window (the print
// engine's output step, the documents list).
void InstallYolMailVenster(bool Unattended);
