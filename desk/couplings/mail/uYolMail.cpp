/*
 * Prepares one mail in a dialog and sends it over SMTP. PrepMail resets the window from a mail
 * text, fills the attachment list, reads the settings and picks the sender; SendMessage then sends
 * at once or opens the dialog, whose OK button runs the same SendStep. Settings are looked up for
 * FHuidigGebied, so the area must be set before PrepMail. The mail is written to the target path
 * only after SmtpSend has returned; a declined text goes to a file beside it. YolMail reuses one
 * window, so state from the previous mail lasts until it is set again.
 */
#include "desk/couplings/mail/uYolMail.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "desk/couplings/clients/platform/uCurlSmtp.h"
#include "desk/documents/uMailVenster.h"
#include "domain/dmDataParent.h"
#include "ui_uYolMail.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QSaveFile>
#include <QTreeWidgetItem>

namespace {

const QString FatalTo = QStringLiteral("Fatale fout: 'Naar:'-adres is geen geldig e-mail adres.");

// An address as a message shows it: control characters as "?".
QString Shown(QString Address)
{
    for (QChar& c : Address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return Address;
}

QString DatumText(const QVariant& Value)
{
    const QDateTime d = Value.toDateTime();
    return Value.isNull() || !d.isValid() ? QStringLiteral("onbekend")
                                          : d.toString(QStringLiteral("dd-MM-yyyy"));
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short write
// leaves an existing file at Path as it was.
bool WriteWhole(const QString& Path, const QByteArray& Bytes, QString& Error)
{
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.commit()) {
        Error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

TfrmYolMail::TfrmYolMail(TmodDataParent& Data, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmYolMail>()), FData(Data)
{
    ui->setupUi(this);
    // No border icons: the window closes only through its two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->lblNietVerzonden->setVisible(false);
    ui->lstvAttachments->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmYolMail::btnOKClick);
    connect(ui->cmdAnnuleren, &QPushButton::clicked, this, &TfrmYolMail::cmdAnnulerenClick);
    // Connected to clicked, which setChecked does not emit: PrepMail can set the box without
    // triggering a fill, and calls FillAttachments itself.
    connect(ui->chkCurrentZaakOnly, &QCheckBox::clicked, this, &TfrmYolMail::FillAttachments);
    connect(ui->lstvAttachments, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* Item, int) { AttachmentChanged(Item); });
}

// Defined here because the unique_ptr needs the complete Ui::TfrmYolMail to delete it, and the
// header only declares that class.
TfrmYolMail::~TfrmYolMail() = default;

QString TfrmYolMail::Setting(const QString& Name) const
{
    return FData.Ini().InstellingByName(FData.Db(), Name, FHuidigGebied);
}

void TfrmYolMail::PrepMail(int SubjectID, int ZaakID, bool NietVerzonden, const QString& AMessage)
{
    FNietVerzonden = NietVerzonden;
    ui->lblNietVerzonden->setVisible(NietVerzonden);
    FOriginalMessage = AMessage;
    FSubjectID = SubjectID;
    FZaakID = ZaakID;
    FConfirmation = vmcBoth;
    FFrom.clear();
    FDoelDocument.clear();

    ui->txtTo->clear();
    ui->txtCc->clear();
    ui->txtBcc->clear();
    ui->txtSubject->clear();
    ui->memBody->clear();
    // Must be empty before FillAttachments runs, since the ticks of the new rows are derived from
    // this list.
    FSelectedAttachments.clear();

    // With a case the list starts with the documents of that case only; without one the box is
    // hidden and unticked, which lists by subject.
    const bool zaak = FZaakID > 0;
    ui->chkCurrentZaakOnly->setChecked(zaak);
    ui->chkCurrentZaakOnly->setVisible(zaak);
    ui->chkCurrentZaakOnly->setEnabled(zaak);

    const TYolMailHeader header = ParseMailText(AMessage);
    ui->txtTo->setText(header.To);
    ui->txtCc->setText(header.Cc);
    ui->txtBcc->setText(header.Bcc);
    ui->txtSubject->setText(OneLine(header.Subject));
    ui->memBody->setPlainText(header.Body.join(u'\n'));
    FConfirmation = header.Confirmation;

    FillAttachments();

    FUseSMTP = Setting(QStringLiteral("usesmtp")) == QLatin1String("ja");
    FSmtpHost = Setting(QStringLiteral("smtp-host")).trimmed();
    FSmtpPort = Setting(QStringLiteral("smtp-port")).trimmed();
    FSmtpTlsVerplicht = Setting(QStringLiteral("smtp_tls_verplicht")) == QLatin1String("ja");

    DetermineSender(header.From);
}

void TfrmYolMail::DetermineSender(const QString& HeaderFrom)
{
    const QString afzender = Setting(QStringLiteral("afzender")).trimmed();
    // Only "nee", in any case, turns this off; an empty setting means that the user's own address
    // is used.
    const bool ownAddress =
        Setting(QStringLiteral("gebruik_e-mailadres_gebruiker")).toLower() != QLatin1String("nee");
    // Also fetched when the mail text names a sender, because IsAllowedSender compares that name
    // with the user's address.
    QString user;
    if (ownAddress || !HeaderFrom.isEmpty())
        user = FData.Db()
                   .GetText(QStringLiteral("SELECT EMAILADRES FROM GEBRUIKER WHERE GEBRUIKERID = :id"),
                            {{QStringLiteral("id"), FData.Gebruikernummer()}})
                   .trimmed();
    // A sender named by the mail text counts only when the installation sends as it.
    if (!HeaderFrom.isEmpty()) {
        if (IsAllowedSender(HeaderFrom, user.contains(u'@') ? user : QString(), afzender,
                            Setting(QStringLiteral("toegestane_afzenders")))) {
            FFrom = OneLine(HeaderFrom);
            return;
        }
        // A refused sender does not stop the mail: it is logged and the choice goes on as if the
        // text had named none.
        Log().AddLog(ltStandard,
                     QStringLiteral("Afzender \"%1\" uit de mailtekst is niet toegestaan.").arg(HeaderFrom));
    }
    if (!ownAddress) {
        FFrom = afzender;
    } else if (user.contains(u'@')) {
        FFrom = user;
    } else {
        UserInteraction().ShowMessage(
            QStringLiteral(
                "Let op! Er is van u geen persoonlijk e-mailadres bekend. Het algemene e-mailadres (") +
            afzender + QStringLiteral(") zal in plaats daarvan gebruikt worden als afzenderadres."));
        // The general address may itself be empty; that is only caught in SendViaSmtp, which then
        // throws.
        FFrom = afzender;
    }
}

// Rebuilds the list for the current filter. The selection lives in FSelectedAttachments and not in
// the rows, so switching the filter does not lose earlier ticks.
void TfrmYolMail::FillAttachments()
{
    // The check event stays off while the list is filled, also after a failure.
    struct TGuard {
        bool& Flag;
        explicit TGuard(bool& F) : Flag(F) { Flag = true; }
        ~TGuard() { Flag = false; }
    } guard(FFilling);
    QTreeWidget* list = ui->lstvAttachments;
    list->clear();
    auto addLine = [&](int Key, const QStringList& Columns) {
        auto* item = new QTreeWidgetItem(list, Columns);
        item->setData(0, Qt::UserRole, Key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, FSelectedAttachments.contains(Key) ? Qt::Checked : Qt::Unchecked);
    };
    const bool zaakOnly = ui->chkCurrentZaakOnly->isChecked();
    {
        TQueryHandle q =
            zaakOnly ? FData.Db().OpenQuery(
                           QStringLiteral("select * from document where zaaknr = :id order by NAAM"),
                           {{QStringLiteral("id"), FZaakID}})
                     : FData.Db().OpenQuery(
                           QStringLiteral("select * from document where subjectnr = :id order by NAAM"),
                           {{QStringLiteral("id"), FSubjectID}});
        for (q->First(); !q->Eof(); q->Next()) {
            const QVariant pt = q->FieldByName(QStringLiteral("PRODUKTTYPENR"));
            addLine(q->FieldByName(QStringLiteral("DOCUMENTID")).toInt(),
                    {q->FieldByName(QStringLiteral("NAAM")).toString(),
                     q->FieldByName(QStringLiteral("BESCHRIJVING")).toString(),
                     DatumText(q->FieldByName(QStringLiteral("DATUM"))),
                     pt.isNull() ? QString() : FData.GetProduktType(pt.toInt())});
        }
    }
    // Person documents are tied to the subject through rolpersoon and not to a case, so the case
    // filter leaves them out.
    if (zaakOnly)
        return;
    TQueryHandle q = FData.Db().OpenQuery(
        QStringLiteral(
            "select documentp.*, persoon.achternaam, persoon.voorletters from documentp, persoon where "
            "persoonnr = persoonid and persoon.persoonid in (select persoonnr from rolpersoon where "
            "subjectnr = :id)"),
        {{QStringLiteral("id"), FSubjectID}});
    for (q->First(); !q->Eof(); q->Next()) {
        const QString initials = q->FieldByName(QStringLiteral("VOORLETTERS")).toString();
        const QString caption = (initials.isEmpty() ? QString() : initials + u' ') +
                                q->FieldByName(QStringLiteral("ACHTERNAAM")).toString() +
                                QStringLiteral(": ") + q->FieldByName(QStringLiteral("NAAM")).toString();
        // Negated so that both tables fit in one list of keys: document 12 is 12, person document
        // 12 is -12. GetDocumentPath uses the sign to choose the table.
        addLine(-q->FieldByName(QStringLiteral("DOCUMENTPID")).toInt(),
                {caption, QString(), DatumText(q->FieldByName(QStringLiteral("DATUM"))), QString()});
    }
}

void TfrmYolMail::AttachmentChanged(QTreeWidgetItem* Item)
{
    // While addLine sets up a row, itemChanged already fires before the check state is set. The
    // row would then look unticked and its key would be dropped from the selection.
    if (FFilling || !Item)
        return;
    const int key = Item->data(0, Qt::UserRole).toInt();
    if (Item->checkState(0) == Qt::Checked) {
        // Keeps each key once, so that a file is not attached twice. The order of ticking becomes
        // the order of the attachments.
        if (!FSelectedAttachments.contains(key))
            FSelectedAttachments << key;
    } else {
        FSelectedAttachments.removeAll(key);
    }
}

// Returns an empty string when the row does not exist. A path that is returned need not exist
// either, so callers must test the file, as AddAttachments does.
QString TfrmYolMail::GetDocumentPath(int ADocID)
{
    TQueryHandle q =
        ADocID < 0 ? FData.Db().OpenQuery(QStringLiteral("select * from documentp where documentpid = :id"),
                                          {{QStringLiteral("id"), -ADocID}})
                   : FData.Db().OpenQuery(QStringLiteral("select * from document where documentid = :id"),
                                          {{QStringLiteral("id"), ADocID}});
    if (q->IsEmpty())
        return QString();
    // All fields are read before q.Close(). Only person documents have their PERSOONNR read, only
    // the others their MD5CHECKSUM.
    QString pad = q->FieldByName(QStringLiteral("PAD")).toString();
    const QString externId = q->FieldByName(QStringLiteral("EXTERNID")).toString();
    const bool person = ADocID < 0;
    const int persoon = person ? q->FieldByName(QStringLiteral("PERSOONNR")).toInt() : 0;
    const QString md5 = person ? QString() : q->FieldByName(QStringLiteral("MD5CHECKSUM")).toString();
    q.Close();
    // When the stored path leads nowhere, the same file name is tried in the subject's own folder.
    // Without a file name the stored path stays as it is.
    if (pad.isEmpty() || !QFileInfo::exists(pad)) {
        const QString bare = BareFileName(pad);
        if (!bare.isEmpty())
            pad = FData.GetSubjectPath(FSubjectID) + u'/' + bare;
    }
    // One of the two settings being "ja" is enough to go on to the copy; otherwise the file itself
    // is attached.
    if (Setting(QStringLiteral("edocs_koppeling")) != QLatin1String("ja") &&
        Setting(QStringLiteral("zsdms_externe_service_aan")) != QLatin1String("ja"))
        return pad;

    // With a document store the mail takes a copy, never the file the store keeps in step.
    const QString prefix =
        person ? QStringLiteral("p%1%2").arg(persoon).arg(FSubjectID) : QString::number(FSubjectID);
    // For "brief.pdf" in subject 42 the copy is named "42_brief.pdf"; for a document of person 7
    // it is "p742_brief.pdf".
    const QString temp = GetUserAppFolder(QStringLiteral("yoledocs")) + prefix + u'_' + BareFileName(pad);
    const bool local = QFileInfo(pad).isFile();
    // The local file is used for a person document, for a document without a store id, or when its
    // MD5 equals the recorded one. A differing checksum means that the disk does not hold the
    // recorded content.
    if (local && (person || externId.isEmpty() || FData.GetMD5(pad) == md5)) {
        // QFile::copy refuses to overwrite, so a copy left by an earlier mail has to go first.
        QFile::remove(temp);
        if (!QFile::copy(pad, temp))
            throw EFileError(QStringLiteral("Kan \"%1\" niet kopiëren naar \"%2\".").arg(pad, temp));
    } else if (!externId.isEmpty()) {
        // No store client is coupled in this build: the copy stays missing and the sender
        // gets the "niet gevonden" warning.
        Log().AddLog(ltError, QStringLiteral(
                                  "Document %1 (externid %2) kan niet uit de documentopslag gehaald worden.")
                                  .arg(BareFileName(pad), externId));
    } else {
        Log().AddLog(ltStandard, QStringLiteral("File %1 bestaat niet, en er is geen externid.").arg(pad));
    }
    return temp;
}

// Goes on after a missing file, so that the user sees every missing attachment in one message. The
// false result makes SendViaSmtp ask before sending without them.
bool TfrmYolMail::AddAttachments(QStringList& Messages, QList<TMailAttachment>& Parts)
{
    bool all = true;
    for (int key : std::as_const(FSelectedAttachments)) {
        const QString path = GetDocumentPath(key);
        QFile f(path);
        if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            Messages << QStringLiteral("Attachment %1 niet gevonden.").arg(BareFileName(path));
            all = false;
            continue;
        }
        Parts << TMailAttachment{QFileInfo(path).fileName(), f.readAll()};
    }
    return all;
}

// Returns false when the mail is stopped by a check or declined by the user, and true once
// SmtpSend has returned. A bad sender, a bad port or a failed transfer throws instead, and by then
// nothing has been written to FDoelDocument.
bool TfrmYolMail::SendViaSmtp()
{
    // The sender comes from the user's row or the settings as it stands: it must be one address.
    if (FFrom.trimmed().isEmpty())
        throw Exception(QStringLiteral(
            "Er is geen afzenderadres bekend (instelling afzender); de mail is niet verstuurd."));
    if (!IsOneMailAddress(FFrom))
        throw Exception(
            QStringLiteral("Het afzenderadres \"%1\" is geen geldig e-mailadres; de mail is niet verstuurd.")
                .arg(Shown(FFrom)));
    // Built anew for every mail: nothing of an earlier mail goes along.
    TMailMessage mail;
    mail.From = FFrom;
    QStringList notes;
    // The checks only make this worse, from soSend to soAsk to soStop, hence the test before each
    // soAsk. A wrong recipient together with an empty subject gives one error naming both, and no
    // question.
    TSmtpOutcome outcome;
    const QString to = ui->txtTo->text();
    if (!to.contains(u'@')) {
        notes << FatalTo;
        outcome = soStop;
    } else {
        mail.To = StripAddressList(to);
        outcome = soSend;
    }
    const QString cc = ui->txtCc->text();
    const QString bcc = ui->txtBcc->text();
    // A Cc or Bcc text without "@" counts as not filled in, whereas To without one stops the mail.
    if (cc.contains(u'@'))
        mail.Cc = StripAddressList(cc);
    // Kept apart from the TMailMessage on purpose: blind recipients go into the envelope only, so
    // the others do not find them in the message.
    const QString blind = bcc.contains(u'@') ? StripAddressList(bcc) : QString();
    mail.Subject = ui->txtSubject->text();
    if (mail.Subject.isEmpty()) {
        notes << QStringLiteral("Waarschuwing: 'Onderwerp:' is leeg.");
        if (outcome != soStop)
            outcome = soAsk;
    }
    const QString body = ui->memBody->toPlainText();
    if (body.isEmpty()) {
        notes << QStringLiteral("Waarschuwing: E-mail bevat geen inhoud.");
        if (outcome != soStop)
            outcome = soAsk;
    } else {
        mail.Body = body.split(u'\n');
    }
    // Every recipient one address: a blank, bracket or line break would make it another one.
    for (const QString& list : {mail.To, mail.Cc, blind})
        for (const QString& a : SplitAddressList(list))
            if (!IsOneMailAddress(a)) {
                notes << QStringLiteral("Fatale fout: \"%1\" is geen geldig e-mailadres.").arg(Shown(a));
                outcome = soStop;
            }
    // The call stands first in the condition, so it also runs for a mail that is already stopped
    // and its notes join the same error message.
    if (!AddAttachments(notes, mail.Attachments) && outcome != soStop)
        outcome = soAsk;

    if (outcome == soStop) {
        UserInteraction().ShowError(notes.join(u'\n'));
        return false;
    }
    if (outcome == soAsk) {
        notes << QStringLiteral("Mail toch versturen?");
        if (UserInteraction().MessageDlg(notes.join(u'\n'), mtWarning, {mbYes, mbNo}) != mrYes)
            return false;
    }

    TSmtpEnvelope envelope;
    envelope.Host = FSmtpHost;
    envelope.RequireTls = FSmtpTlsVerplicht;
    bool ok = true;
    // An empty setting means port 25. "abc" fails in toInt and "70000" fails the range test, both
    // before a connection is made.
    envelope.Port = FSmtpPort.isEmpty() ? 25 : FSmtpPort.toInt(&ok);
    if (!ok || envelope.Port <= 0 || envelope.Port > 65535)
        throw EConvertError(
            QStringLiteral(
                "De instelling smtp-port (%1) is geen geldig poortnummer; de mail is niet verstuurd.")
                .arg(FSmtpPort));
    envelope.From = FFrom.toUtf8();
    // The server delivers by this list and not by the header lines, so To, Cc and the blind
    // recipients must all be in it.
    for (const QString& list : {mail.To, mail.Cc, blind})
        for (const QString& a : SplitAddressList(list))
            envelope.Recipients << a.toUtf8();
    const QByteArray text = BuildMimeMessage(mail);
    // SMTP failures are turned into an Exception with a text for the user, which btnOKClick can
    // show as it is.
    try {
        SmtpSend(envelope, text);
    } catch (const ESmtpTlsMissingError&) {
        throw Exception(
            QStringLiteral("De mailserver biedt geen beveiligde verbinding (STARTTLS) aan, terwijl "
                           "de instelling smtp_tls_verplicht dat vraagt; de mail is niet verstuurd."));
    } catch (const ESmtpConnectError&) {
        throw Exception(QStringLiteral("Het is niet gelukt verbinding met de mailserver te maken."));
    } catch (const ESmtpSendError& e) {
        throw Exception(QStringLiteral("Het is niet gelukt de mail (geheel) te versturen. (melding: ") +
                        e.Message() + u')');
    }
    // The mail went out: a copy that cannot be kept is told as such, never as a failed send,
    // so that nobody sends it again.
    QString error;
    if (!WriteWhole(FDoelDocument, text, error)) {
        const QString message =
            QStringLiteral("De mail is verstuurd, maar de kopie kon niet worden bewaard: %1").arg(error);
        Log().AddLog(ltError, message + QStringLiteral(" (") + FDoelDocument + u')');
        UserInteraction().ShowWarning(message);
    }
    return true;
}

bool TfrmYolMail::SendStep()
{
    // The Outlook road has no counterpart here: SMTP serves every mail.
    const bool sent = SendViaSmtp();
    if (sent) {
        // Set here because done() is only called for a visible window; a mail sent without opening
        // the dialog must also end as Accepted.
        setResult(QDialog::Accepted);
        // For a mail marked as not sent before, the ".qormail" file beside the target has served
        // its purpose once the mail is out.
        if (FNietVerzonden) {
            const QString unsent = QorMailFileName(FDoelDocument);
            if (QFile::exists(unsent))
                QFile::remove(unsent);
        }
        if (isVisible())
            done(QDialog::Accepted);
    } else if (!isVisible()) {
        // A hidden window opens after a refused attempt so that the user can correct the mail; a
        // visible one simply stays open.
        ShowModal();
    }
    return sent;
}

// vmcOutlook and vmcNone send without asking, while vmcBoth and vmcYol open the dialog first
// unless DontOpen or Unattended is set. On the direct road exceptions reach the caller; in the
// dialog the OK button shows them.
void TfrmYolMail::SendMessage(const QString& DoelDocument)
{
    FDoelDocument = DoelDocument;
    // The window is reused, so an Accepted from the previous mail must not remain as the result of
    // this one.
    setResult(QDialog::Rejected);
    if (FConfirmation == vmcOutlook || FConfirmation == vmcNone || FDontOpen || FUnattended)
        SendStep();
    else
        ShowModal();
}

void TfrmYolMail::ShowModal()
{
    // With nobody to answer, exec() would block forever. Returning leaves the result at Rejected
    // and the log holds the only trace.
    if (FUnattended) {
        Log().AddLog(ltError, QStringLiteral("De mail naar %1 is niet verstuurd.").arg(ui->txtTo->text()));
        return;
    }
    // Centred on the program's main window.
    const QWidget* main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // YolMail makes its window without a parent, so there the active window serves as the centre.
    if (main && main != this)
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    exec();
}

void TfrmYolMail::btnOKClick()
{
    // Qt does not support exceptions leaving a slot. Caught here, the error is shown and the
    // window stays open for another attempt.
    try {
        SendStep();
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
}

void TfrmYolMail::cmdAnnulerenClick()
{
    const QString question =
        QStringLiteral("Weet u zeker dat u de mail niet wilt verzenden?\n"
                       "Het programma gaat dan gewoon door, wijzigingen worden niet opgeslagen.");
    if (!UserInteraction().AskYesNo(question))
        return;
    // What is kept is the text as PrepMail received it, not the edited fields, as the question
    // warns. An empty text leaves no file.
    if (!FOriginalMessage.isEmpty()) {
        QString error;
        const QString unsent = QorMailFileName(FDoelDocument);
        if (!WriteWhole(unsent, QorMailBytes(FOriginalMessage), error))
            UserInteraction().ShowError(
                QStringLiteral("Kan bestand \"%1\" niet schrijven: %2").arg(unsent, error));
    }
    // Uses done() because reject() is overridden to come back here and would ask the question
    // again. The window closes even when the file could not be written.
    done(QDialog::Rejected);
}

void TfrmYolMail::reject()
{
    cmdAnnulerenClick();
}

QString TfrmYolMail::SubjectLine() const
{
    const QString s = ui->txtSubject->text();
    return s.isEmpty() ? QStringLiteral("Geen onderwerp") : s;
}

TfrmYolMail& YolMail(TmodDataParent& Data)
{
    // A QPointer turns null when the window is destroyed elsewhere, so the next call makes a new
    // one instead of using a dead pointer.
    static QPointer<TfrmYolMail> window;
    static TmodDataParent* owner = nullptr;
    // The window holds a reference to its Data, so another Data needs another window. References
    // obtained earlier are invalid from then on.
    if (window && owner != &Data)
        delete window.data();
    if (!window) {
        window = new TfrmYolMail(Data, nullptr);
        owner = &Data;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.data(), &QObject::deleteLater);
        QObject::connect(&Data, &QObject::destroyed, [] { delete window.data(); });
    }
    return *window;
}

bool SendYolMail(TmodDataParent& Data, const TYolMailJob& Job)
{
    TfrmYolMail& mail = YolMail(Data);
    // These come before PrepMail, which reads the settings of the area, and before SendMessage,
    // which decides by the two flags. All three are set for each job because the shared window
    // remembers the last one.
    mail.SetHuidigGebied(Job.HuidigGebied);
    mail.SetDontOpen(Job.DontOpen);
    mail.SetUnattended(Job.Unattended);
    mail.PrepMail(Job.SubjectID, Job.ZaakID, Job.NietVerzonden, Job.Message);
    mail.SendMessage(Job.DoelDocument);
    return QFileInfo::exists(Job.DoelDocument);
}

namespace {

// A thin adapter that passes the calls on to the shared window. It holds a reference and owns
// nothing, so destroying it leaves the window alive.
class TYolMailVenster final : public TMailVenster {
public:
    TYolMailVenster(TmodDataParent& Data, int Gebied, bool Unattended) : FMail(YolMail(Data))
    {
        FMail.SetHuidigGebied(Gebied);
        FMail.SetUnattended(Unattended);
    }
    void SetDontOpen(bool Value) override { FMail.SetDontOpen(Value); }
    void PrepMail(int SubjectID, int ZaakID, int NietVerzonden, const QString& Text) override
    {
        FMail.PrepMail(SubjectID, ZaakID, NietVerzonden != 0, Text);
    }
    void SendMessage(const QString& TargetPath) override { FMail.SendMessage(TargetPath); }
    QString SubjectLine() const override { return FMail.SubjectLine(); }

private:
    TfrmYolMail& FMail;
};

} // namespace

void InstallYolMailVenster(bool Unattended)
{
    // Unattended is captured by value and applies to each adapter this factory makes, while the
    // window behind them comes from YolMail(Data).
    SetMailVensterFactory([Unattended](TmodDataParent& Data, int Gebied) {
        return std::make_unique<TYolMailVenster>(Data, Gebied, Unattended);
    });
}
