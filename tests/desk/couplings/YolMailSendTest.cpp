// The mail window against an SMTP sink on 127.0.0.1 and a fixture database: envelope and
// headers from the header lines, attachments, the stored transmitted text, failures of the
// server, cancelling, and the window as a user drives it.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/mail/uYolMail.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSmtpServer.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Looks for a header by name, ignoring case, and returns the trimmed value of the first line that
// matches. A header that is absent and one that is empty both compare equal to QByteArray(), so a
// test for "no Cc" accepts either. Continuation lines of a folded header are not joined.
QByteArray HeaderOf(const QByteArray& Mail, const QByteArray& Name)
{
    // The blank line ends the headers. Cutting there keeps a body line such as "cc: ..." from
    // being taken for a header.
    const QByteArray head = Mail.left(Mail.indexOf("\r\n\r\n"));
    // Splitting at the line feed leaves the carriage return at the end of each line; trimmed()
    // takes it off the value.
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith(Name.toLower() + ':'))
            return line.mid(Name.size() + 1).trimmed();
    return QByteArray();
}

// The decoded attachments of a multipart mail, by file name.
QMap<QByteArray, QByteArray> AttachmentsOf(const QByteArray& Mail)
{
    // A map keeps one entry per file name, so the size checks in the tests count distinct names.
    // Its keys() come out sorted by name, not in the order of the mail.
    QMap<QByteArray, QByteArray> out;
    const QByteArray marker = "Content-Disposition: attachment; filename=\"";
    qsizetype at = 0;
    while ((at = Mail.indexOf(marker, at)) >= 0) {
        const qsizetype nameEnd = Mail.indexOf('"', at + marker.size());
        const QByteArray name = Mail.mid(at + marker.size(), nameEnd - at - marker.size());
        // The file's data starts after the blank line that closes the part's own headers; the 4
        // steps over "\r\n\r\n".
        const qsizetype start = Mail.indexOf("\r\n\r\n", nameEnd) + 4;
        // The next line that begins with "--" is the part's delimiter. Base64 has no "-" in its
        // alphabet, so the encoded data cannot end the search early, and fromBase64 skips the line
        // breaks inside it.
        const qsizetype end = Mail.indexOf("\r\n--", start);
        out[name] = QByteArray::fromBase64(Mail.mid(start, end - start));
        at = end;
    }
    return out;
}

// A file that is missing reads as empty. Comparing the result with a mail that has content
// therefore also proves that the file was written.
QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Runs each test once per database backend. SetUp builds a fixture database, a data module on it
// and a mail window on that, with the SMTP settings pointing at FSink. The tests pass text through
// PrepMail and SendMessage, then compare three places: what the sink received, what stands in the
// target file and which messages FAsk recorded.
class YolMailSendTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // A backend that is absent skips the test, unless the fixture says it is required, in
        // which case the test fails. Both macros return from SetUp, so the members below stay
        // null; TearDown still runs and copes with that.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FData.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        // The current user decides the default sender: the UPDATE below gives this user the
        // address that the tests expect as From.
        FData->SetGebruikernummer(fixture::Medewerker);
        // Stands in for the user: it records the messages shown and hands out the answers a test
        // has queued. The test keeps its own pointer so that it can do both after the window has
        // taken the interaction from the global setting.
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        // These settings are global, not part of the window. The deadline test copies them and
        // lowers one value, and TearDown resets them for the next test.
        THttpTransportSettings t;
        t.ConnectTimeoutSec = 5;
        t.LowSpeedTimeSec = 10;
        t.CaFile = MakeTestCertificates().CaFile;
        SetHttpTransportSettings(t);
        SetSetting("usesmtp", "ja");
        SetSetting("smtp-host", "127.0.0.1");
        // The port comes from the running sink, so it has to be read from FSink and cannot be a
        // constant.
        SetSetting("smtp-port", QString::number(FSink.Port()));
        // The general sender address. It is the fallback when the user's own address is not to be
        // used or is not known.
        SetSetting("afzender", "vergunningen@gemeente.nl");
        SetSetting("gebruik_e-mailadres_gebruiker", "ja");
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral(
                "UPDATE GEBRUIKER SET EMAILADRES = 'medewerker@gemeente.nl' WHERE GEBRUIKERID = %1")
                .arg(fixture::Medewerker));
        // Several tests change a setting after this point and expect the next Send to obey it, so
        // the window must not keep settings from its construction.
        FMail = std::make_unique<TfrmYolMail>(*FData);
        FMail->SetHuidigGebied(fixture::GebiedCentrum);
    }
    void TearDown() override
    {
        // The window goes first because it works on the data module and the global settings. The
        // fresh interaction then drops answers and messages left over, so nothing reaches the next
        // test.
        FMail.reset();
        ResetHttpTransportSettings();
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }

    void SetSetting(const char* Name, const QString& Value)
    {
        // This is an UPDATE without an insert: a name for which area 1 has no row in GEBIEDINST
        // changes nothing and gives no error. A test that needs a new setting needs its row in the
        // fixture database first.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromUtf8(Name)}});
    }
    // A document of the subject (case given) with a file of Size random bytes.
    int AddDocument(int Id, const QString& Name, int Size, int Zaak = fixture::ZaakLopend)
    {
        const QString path = FDir.filePath(Name);
        // Random bytes include line breaks, zeros and values above 127, so an attachment that
        // passes through any text conversion on its way would no longer compare equal.
        QByteArray bytes(Size, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(QRandomGenerator::global()->bounded(256));
        // The file is flushed and closed when f goes out of scope at the return, so it is complete
        // on disk before a test sends it.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, ZAAKNR, PRODUKTTYPENR, NAAM, BESCHRIJVING, "
                "PAD, DATUM) VALUES (:id, :s, :z, 1, :n, :b, :p, :d)"),
            {{QStringLiteral("id"), Id},
             {QStringLiteral("s"), fixture::SubjectBedrijf},
             {QStringLiteral("z"), Zaak},
             {QStringLiteral("n"), Name},
             {QStringLiteral("b"), QStringLiteral("Beschrijving ") + Name},
             {QStringLiteral("p"), path},
             {QStringLiteral("d"), QDateTime(QDate(2024, 3, 5), QTime(10, 0))}});
        return Id;
    }
    // Stores a file for a person instead of a subject and returns the negated id. The attachment
    // list uses that sign to keep the two tables apart: DOCUMENTP 601 has key -601 and cannot be
    // confused with DOCUMENT 601.
    int AddPersonDocument(int Id, const QString& Name)
    {
        const QString path = FDir.filePath(Name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("persoonsdocument");
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENTP (DOCUMENTPID, PERSOONNR, NAAM, PAD) VALUES (:id, :p, :n, :f)"),
            {{QStringLiteral("id"), Id},
             {QStringLiteral("p"), fixture::Persoon},
             {QStringLiteral("n"), Name},
             {QStringLiteral("f"), path}});
        return -Id;
    }
    // Finds a row by the key in its user data and gives null when the list does not hold it, for
    // instance because the case filter leaves it out. Look the row up again after a filter change
    // instead of keeping the pointer.
    QTreeWidgetItem* Line(int Key)
    {
        auto* list = FMail->findChild<QTreeWidget*>(QStringLiteral("lstvAttachments"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == Key)
                return list->topLevelItem(i);
        return nullptr;
    }
    void Tick(int Key)
    {
        QTreeWidgetItem* item = Line(Key);
        // The assertion returns from Tick alone. The caller goes on, so after a missing row Send
        // still sends, without that attachment, and the test is marked as failed.
        ASSERT_NE(item, nullptr);
        item->setCheckState(0, Qt::Checked);
    }
    QString Target(const QString& Name) const { return FDir.filePath(Name); }
    // PrepMail and an unattended SendMessage.
    void Send(const QString& Text, const QString& Doel, int Zaak = 0, const QList<int>& Ticks = {})
    {
        // The window stays closed when the mail can go out as it is. A fatal error, or a warning
        // answered with No, still opens it, and SendMessage then blocks until something closes it.
        FMail->SetDontOpen(true);
        FMail->PrepMail(fixture::SubjectBedrijf, Zaak, false, Text);
        // Ticking comes between the two calls: PrepMail fills the attachment list and SendMessage
        // reads the ticks.
        for (int key : Ticks)
            Tick(key);
        FMail->SendMessage(Doel);
    }

    TestSmtpServer FSink;
    QTemporaryDir FDir;
    // The order of these members matters. The data module uses the database and the window uses
    // the data module, and members are destroyed in reverse order, so each goes before what it
    // depends on.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FData;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    std::unique_ptr<TfrmYolMail> FMail;
};

INSTANTIATE_TEST_SUITE_P(Backends, YolMailSendTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

TEST_P(YolMailSendTest, HeaderLinesGiveEnvelopeAndHeaders)
{
    const QString doel = Target(QStringLiteral("mail1.txt"));
    Send(QStringLiteral(
             "email: Jan@X.nl, [NONE], jan@x.nl, piet@y.nl\ncc: c@x.nl\nbcc: geheim@x.nl\n"
             "onderwerp: Besluit café ‘De Hoek’\nconfirm=yol\nBeste heer,\n.punt aan het begin\nGroet"),
         doel);
    ASSERT_EQ(FSink.Mails().size(), 1);
    const SmtpMail m = FSink.Mails().first();
    // The text has no "from:" line, so the user's own address is the envelope sender.
    EXPECT_EQ(m.From, QByteArray("medewerker@gemeente.nl"));
    EXPECT_EQ(m.Recipients, QList<QByteArray>({"Jan@X.nl", "piet@y.nl", "c@x.nl", "geheim@x.nl"}));
    EXPECT_EQ(HeaderOf(m.Data, "To"), QByteArray("Jan@X.nl, piet@y.nl"));
    EXPECT_EQ(HeaderOf(m.Data, "Cc"), QByteArray("c@x.nl"));
    EXPECT_EQ(HeaderOf(m.Data, "Bcc"), QByteArray());
    // The blind recipient may appear in the envelope but nowhere in the mail, body included. As
    // the stored copy must equal this data, it does not name that recipient either.
    EXPECT_FALSE(m.Data.contains("geheim@x.nl"));
    // The é and the curly quotes are not ASCII, so the subject has to travel as a base64 encoded
    // word.
    EXPECT_TRUE(HeaderOf(m.Data, "Subject").startsWith("=?UTF-8?B?"));
    // SMTP doubles a dot at the start of a line, since a line with a single dot ends the mail, and
    // the receiver takes one off again. The line must arrive with exactly one dot.
    EXPECT_TRUE(m.Data.contains("\r\n.punt aan het begin\r\n"));
    EXPECT_FALSE(m.Tls);
    // The stored mail is what the server got.
    EXPECT_EQ(ReadAll(doel), m.Data);
    EXPECT_EQ(FMail->SubjectLine(), QStringLiteral("Besluit café ‘De Hoek’"));
    EXPECT_EQ(FMail->Confirmation(), vmcYol);
}

// Both mails go through the same window, so recipients, Cc, subject or ticks that survive the
// first PrepMail would show up in the second mail.
TEST_P(YolMailSendTest, AttachmentsArriveWholeAndASecondMailCarriesNothingOfTheFirst)
{
    // The sizes test the end of the base64 data. 300 * 1024 + 7 is 307207 bytes, one more than a
    // multiple of 3, which gives two padding characters; the 3 bytes of the second file give none.
    const int big = AddDocument(501, QStringLiteral("besluit.pdf"), 300 * 1024 + 7);
    const int small = AddDocument(502, QStringLiteral("bijlage.txt"), 3);
    const int person = AddPersonDocument(601, QStringLiteral("paspoort.png"));
    Send(QStringLiteral("email: a@x.nl\ncc: c@x.nl\nbcc: b@x.nl\nonderwerp: Eerste\nTekst"),
         Target(QStringLiteral("eerste.txt")), 0, {big, small, person});
    Send(QStringLiteral("email: z@x.nl\nonderwerp: Tweede\nTekst twee"),
         Target(QStringLiteral("tweede.txt")));
    ASSERT_EQ(FSink.Mails().size(), 2);
    const SmtpMail first = FSink.Mails()[0];
    const QMap<QByteArray, QByteArray> parts = AttachmentsOf(first.Data);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.value("besluit.pdf"), ReadAll(FDir.filePath(QStringLiteral("besluit.pdf"))));
    EXPECT_EQ(parts.value("bijlage.txt"), ReadAll(FDir.filePath(QStringLiteral("bijlage.txt"))));
    EXPECT_EQ(parts.value("paspoort.png"), QByteArray("persoonsdocument"));

    const SmtpMail second = FSink.Mails()[1];
    EXPECT_EQ(second.Recipients, QList<QByteArray>({"z@x.nl"}));
    EXPECT_EQ(HeaderOf(second.Data, "Cc"), QByteArray());
    EXPECT_EQ(HeaderOf(second.Data, "Subject"), QByteArray("Tweede"));
    EXPECT_TRUE(AttachmentsOf(second.Data).isEmpty());
    // Without attachments the mail is a single text part, not a multipart with one member.
    EXPECT_FALSE(second.Data.contains("multipart"));
    EXPECT_EQ(ReadAll(Target(QStringLiteral("tweede.txt"))), second.Data);
}

// Sends three times to walk through the sender rule. An address on the allowed list is taken from
// the "from:" line. One that is not on it does not stop the mail: the sender falls back to the
// user's address, or to the general one when the user's address is switched off.
TEST_P(YolMailSendTest, OnlyAnAllowedFromHeaderSetsTheSender)
{
    SetSetting("toegestane_afzenders", QStringLiteral("team@gemeente.nl, balie@gemeente.nl"));
    Send(QStringLiteral("from: team@gemeente.nl\nemail: a@x.nl\nonderwerp: x\nTekst"),
         Target(QStringLiteral("1.txt")));
    Send(QStringLiteral("from: directeur@bank.nl\nemail: a@x.nl\nonderwerp: x\nTekst"),
         Target(QStringLiteral("2.txt")));
    SetSetting("gebruik_e-mailadres_gebruiker", QStringLiteral("Nee"));
    Send(QStringLiteral("from: directeur@bank.nl\nemail: a@x.nl\nonderwerp: x\nTekst"),
         Target(QStringLiteral("3.txt")));
    ASSERT_EQ(FSink.Mails().size(), 3);
    EXPECT_EQ(FSink.Mails()[0].From, QByteArray("team@gemeente.nl"));
    EXPECT_EQ(FSink.Mails()[1].From, QByteArray("medewerker@gemeente.nl"));
    EXPECT_EQ(FSink.Mails()[2].From, QByteArray("vergunningen@gemeente.nl"));
    // Envelope sender and From header have to agree, also after the fallback.
    EXPECT_EQ(HeaderOf(FSink.Mails()[2].Data, "From"), QByteArray("vergunningen@gemeente.nl"));
}

TEST_P(YolMailSendTest, ServerFailuresGiveTheirTextAndNoDocument)
{
    const QString text = QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst");
    struct TCase {
        SmtpMode Mode;
        const char* Name;
    };
    // Both modes break off a conversation that had begun, which gives one common text with the
    // detail in brackets. That detail differs per mode, so only the start of the message is
    // compared.
    for (const TCase& c : {TCase{SmtpMode::Refuse, "refuse.txt"}, TCase{SmtpMode::Drop, "drop.txt"}}) {
        FSink.SetMode(c.Mode);
        const QString doel = Target(QString::fromUtf8(c.Name));
        try {
            Send(text, doel);
            // ADD_FAILURE records the failure without throwing, so it does not end up in the catch
            // below and the next mode is still tried.
            ADD_FAILURE() << "no failure for " << c.Name;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Het is niet gelukt de mail (geheel) te versturen. (melding: ")))
                << e.Message().toStdString();
        }
        // The target file counts as proof of sending, so it may exist only after the server has
        // accepted the mail.
        EXPECT_FALSE(QFile::exists(doel)) << c.Name;
    }
    EXPECT_TRUE(FSink.Mails().isEmpty());

    // A port where nobody listens.
    quint16 closed = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of
        // this block, which is why the number is copied out and used only afterwards.
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        closed = probe.serverPort();
    }
    SetSetting("smtp-port", QString::number(closed));
    const QString doel = Target(QStringLiteral("closed.txt"));
    try {
        Send(text, doel);
        ADD_FAILURE() << "no failure without a server";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Het is niet gelukt verbinding met de mailserver te maken."));
    }
    EXPECT_FALSE(QFile::exists(doel));
}

TEST_P(YolMailSendTest, APortThatIsNoNumberFailsBeforeSending)
{
    // A lenient conversion would stop at the letter and use port 25. The whole value has to be a
    // number, and the error must come before a connection is made.
    SetSetting("smtp-port", QStringLiteral("25a"));
    const QString doel = Target(QStringLiteral("poort.txt"));
    EXPECT_THROW(Send(QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst"), doel), EConvertError);
    EXPECT_TRUE(FSink.Commands().isEmpty());
    EXPECT_FALSE(QFile::exists(doel));
}

TEST_P(YolMailSendTest, StartTlsIsUsedWhenOfferedAndRequiredWhenTheAreaSaysSo)
{
    const QString text = QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst");
    SetSetting("smtp_tls_verplicht", QStringLiteral("ja"));
    // A server that does not offer STARTTLS hears no sender, no recipient and no mail.
    const QString clear = Target(QStringLiteral("clear.txt"));
    try {
        Send(text, clear);
        ADD_FAILURE() << "sent in clear";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("De mailserver biedt geen beveiligde verbinding (STARTTLS) aan, "
                                 "terwijl de instelling smtp_tls_verplicht dat vraagt; de mail is "
                                 "niet verstuurd."));
    }
    EXPECT_TRUE(FSink.Mails().isEmpty());
    // The greeting commands are allowed, because the client needs the server's answer to learn
    // whether STARTTLS is offered. What must not go out in clear are the addresses and the mail.
    for (const QByteArray& command : FSink.Commands())
        EXPECT_FALSE(command.toUpper().startsWith("MAIL") || command.toUpper().startsWith("RCPT"))
            << command.data();
    EXPECT_FALSE(QFile::exists(clear));

    // A second sink, which does offer STARTTLS, on its own port. The setting that requires TLS is
    // still on, so the same text now goes out and must arrive over the encrypted connection.
    TestSmtpServer tls(true);
    SetSetting("smtp-port", QString::number(tls.Port()));
    const QString doel = Target(QStringLiteral("tls.txt"));
    Send(text, doel);
    ASSERT_EQ(tls.Mails().size(), 1);
    EXPECT_TRUE(tls.Mails().first().Tls);
    EXPECT_TRUE(tls.Commands().contains("STARTTLS"));
    EXPECT_EQ(ReadAll(doel), tls.Mails().first().Data);
}

TEST_P(YolMailSendTest, AServerThatNeverFinishesEndsAtTheDeadline)
{
    // Starts from the settings made in SetUp, so the connect limit and the 10 seconds without
    // traffic stay in force and only the deadline is new.
    THttpTransportSettings t = HttpTransportSettings();
    t.DeadlineSec = 3;
    SetHttpTransportSettings(t);
    FSink.SetMode(SmtpMode::Trickle);
    const QString doel = Target(QStringLiteral("traag.txt"));
    QElapsedTimer clock;
    clock.start();
    try {
        Send(QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst"), doel);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("langer dan 3 seconden")))
            << e.Message().toStdString();
    }
    // The deadline, not the time without a byte (10 s), ended it.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(QFile::exists(doel));
}

TEST_P(YolMailSendTest, AnAddressThatIsNotOneAddressIsRefused)
{
    const QString text = QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst");
    const QString doel = Target(QStringLiteral("adres.txt"));
    // Each value contains an "@" but is not one bare address: line breaks, two addresses, angle
    // brackets, a display name, a second "@", a control character, or nothing before or after the
    // "@". An address with no "@" at all takes another path and is replaced by the general sender.
    for (const char* sender : {"a@b.nl\r\nBcc: c@d.nl", "a@b.nl c@d.nl", "a@b.nl,c@d.nl", "<a@b.nl>",
                               "Jan <a@b.nl>", "a@b@c.nl", "a\x01@b.nl", "@b.nl", "a@"}) {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBRUIKER SET EMAILADRES = :a WHERE GEBRUIKERID = :g"),
            {{QStringLiteral("a"), QString::fromUtf8(sender)}, {QStringLiteral("g"), fixture::Medewerker}});
        try {
            Send(text, doel);
            ADD_FAILURE() << "sent from " << sender;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Het afzenderadres \"")) &&
                        e.Message().endsWith(
                            QStringLiteral("\" is geen geldig e-mailadres; de mail is niet verstuurd.")))
                << e.Message().toStdString();
        }
    }
    // Gives every user a valid address, so that the refusals below can come only from the
    // recipients.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET EMAILADRES = 'm@gemeente.nl'"));
    // A recipient that is not one address stops the mail as a To without "@" does.
    FMail->SetUnattended(true);
    for (const char* to : {"a@x.nl<b@y.nl>", "a@x.nl@y.nl", "a@x.nl, geen-adres", "a@x.nl;(b)@y.nl"}) {
        FAsk->ClearMessages();
        Send(QStringLiteral("email: %1\nonderwerp: x\nTekst").arg(QString::fromUtf8(to)), doel);
        EXPECT_TRUE(!FAsk->Messages().isEmpty() &&
                    FAsk->Messages().first().contains(QStringLiteral("is geen geldig e-mailadres.")))
            << to;
    }
    FAsk->ClearMessages();
    FMail->PrepMail(fixture::SubjectBedrijf, 0, false, text);
    // Set in the window after PrepMail, so the parsing of the header lines has not seen this
    // value. The check therefore has to work on the fields as they stand when SendMessage runs.
    FMail->findChild<QLineEdit*>(QStringLiteral("txtCc"))
        ->setText(QStringLiteral("c@x.nl\r\nRCPT TO:<d@y.nl>"));
    FMail->SendMessage(doel);
    EXPECT_FALSE(FAsk->Messages().isEmpty());
    // Addresses are checked before the server is contacted, so the sink has not heard a single
    // command.
    EXPECT_TRUE(FSink.Commands().isEmpty());
    EXPECT_FALSE(QFile::exists(doel));
}

TEST_P(YolMailSendTest, AMailWhoseCopyCannotBeSavedIsToldAsSent)
{
    // A folder stands where the copy should go.
    const QString doel = Target(QStringLiteral("bezet.txt"));
    // A directory cannot be opened as a file for writing, so the copy fails while the sending
    // itself succeeds.
    ASSERT_TRUE(QDir().mkpath(doel));
    FAsk->ClearMessages();
    Send(QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst"), doel);
    EXPECT_EQ(FSink.Mails().size(), 1);
    // The mail has left and cannot be called back. The window must report success with a message,
    // not an exception, or the user would send it a second time.
    EXPECT_EQ(FMail->result(), QDialog::Accepted);
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(FAsk->Messages().first().startsWith(
        QStringLiteral("De mail is verstuurd, maar de kopie kon niet worden bewaard: ")))
        << FAsk->Messages().first().toStdString();
}

TEST_P(YolMailSendTest, NoAtInToIsFatalEvenWithAMissingAttachment)
{
    const int gone = AddDocument(503, QStringLiteral("weg.pdf"), 10);
    // The row stays in the database while its file is gone, so the document can still be ticked
    // and its absence shows only when the mail is checked.
    QFile::remove(FDir.filePath(QStringLiteral("weg.pdf")));
    FAsk->ClearMessages();
    // The window is shown after the fatal error; "Annuleren" (answered Yes) closes it.
    QTimer::singleShot(0, FMail.get(),
                       [this] { FMail->findChild<QPushButton*>(QStringLiteral("cmdAnnuleren"))->click(); });
    Send(QStringLiteral("email: geen adres\nTekst"), Target(QStringLiteral("fataal.txt")), 0, {gone});
    const QStringList shown = FAsk->Messages();
    ASSERT_FALSE(shown.isEmpty());
    // All problems are gathered into one message. The invalid address makes it fatal, so the
    // missing attachment is mentioned in it but the question whether to send anyway is left out.
    EXPECT_TRUE(
        shown.first().startsWith(QStringLiteral("Fatale fout: 'Naar:'-adres is geen geldig e-mail adres.")));
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Attachment weg.pdf niet gevonden.")));
    EXPECT_FALSE(shown.first().contains(QStringLiteral("Mail toch versturen?")));
    EXPECT_TRUE(FSink.Mails().isEmpty());
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("fataal.txt"))));
}

TEST_P(YolMailSendTest, WarningsAskAndNoKeepsTheMailUnsent)
{
    // Answers are used in the order they are queued: the first for the warning, the second for the
    // cancel question.
    FAsk->QueueAnswer(mrNo);  // "Mail toch versturen?"
    FAsk->QueueAnswer(mrYes); // "Annuleren" of the window shown then
    QTimer::singleShot(0, FMail.get(),
                       [this] { FMail->findChild<QPushButton*>(QStringLiteral("cmdAnnuleren"))->click(); });
    Send(QStringLiteral("email: a@x.nl\nonderwerp: Leeg\n"), Target(QStringLiteral("leeg.txt")));
    EXPECT_TRUE(FAsk->Messages().first().contains(QStringLiteral("Waarschuwing: E-mail bevat geen inhoud.")));
    EXPECT_TRUE(FAsk->Messages().first().endsWith(QStringLiteral("Mail toch versturen?")));
    EXPECT_TRUE(FSink.Mails().isEmpty());

    // Here the missing subject is the warning, and Yes sends the mail as it is.
    FAsk->QueueAnswer(mrYes);
    Send(QStringLiteral("email: a@x.nl\nTekst zonder onderwerp"), Target(QStringLiteral("zonder.txt")));
    ASSERT_EQ(FSink.Mails().size(), 1);
    EXPECT_EQ(HeaderOf(FSink.Mails().first().Data, "Subject"), QByteArray());
    // "Geen onderwerp" serves as the subject line within the program; the mail itself goes out
    // with no subject text.
    EXPECT_EQ(FMail->SubjectLine(), QStringLiteral("Geen onderwerp"));
}

TEST_P(YolMailSendTest, CancelWritesTheUnsentMailUnchangedAndASendRemovesIt)
{
    const QString doel = Target(QStringLiteral("brief.txt"));
    // The two texts cover both encodings of the unsent-mail file: the first fits in one byte per
    // character, while the Ω of the second needs UTF-8. Both rounds write the same brief.qormail,
    // so the second must replace the first.
    for (const QString& text : {QStringLiteral("email: a@x.nl\r\nonderwerp: Café\r\nBeste heer,\r\n"),
                                QStringLiteral("email: a@x.nl\nonderwerp: Ωmega\nTekst")}) {
        FMail->SetDontOpen(false);
        FMail->PrepMail(fixture::SubjectBedrijf, 0, false, text);
        QTimer::singleShot(0, FMail.get(), [this] {
            // The user edits the subject; the file still holds the text as it came.
            FMail->findChild<QLineEdit*>(QStringLiteral("txtSubject"))->setText(QStringLiteral("Gewijzigd"));
            FMail->findChild<QPushButton*>(QStringLiteral("cmdAnnuleren"))->click();
        });
        FMail->SendMessage(doel);
        EXPECT_EQ(ReadAll(Target(QStringLiteral("brief.qormail"))), QorMailBytes(text));
        EXPECT_FALSE(QFile::exists(doel));
    }
    EXPECT_TRUE(FSink.Mails().isEmpty());

    // Reopened as unsent and sent: the unsent-mail file goes.
    FMail->SetDontOpen(true);
    // The third argument marks the mail as an unsent one that is opened again, which is what makes
    // the label below appear.
    FMail->PrepMail(fixture::SubjectBedrijf, 0, true, QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst"));
    // The window itself is not shown here, so isVisible() would be false. isVisibleTo() asks
    // whether the label would show if its window did.
    EXPECT_TRUE(FMail->findChild<QLabel*>(QStringLiteral("lblNietVerzonden"))->isVisibleTo(FMail.get()));
    FMail->SendMessage(doel);
    EXPECT_TRUE(QFile::exists(doel));
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("brief.qormail"))));
}

TEST_P(YolMailSendTest, TheWindowAsAUserDrivesIt)
{
    const int zaakDoc = AddDocument(511, QStringLiteral("aanvraag.pdf"), 2048);
    AddDocument(512, QStringLiteral("ander.pdf"), 10, fixture::ZaakAfgerond);
    const int person = AddPersonDocument(611, QStringLiteral("uittreksel.pdf"));
    FMail->SetDontOpen(false);
    // Passing a case makes the "current case only" box visible and ticks it, so the list starts
    // with one of the three documents.
    FMail->PrepMail(fixture::SubjectBedrijf, fixture::ZaakLopend, false,
                    QStringLiteral("email: a@x.nl\nonderwerp: Aanvraag\nBeste heer,\n\nHierbij de stukken."));
    FMail->resize(760, 620);
    auto* chk = FMail->findChild<QCheckBox*>(QStringLiteral("chkCurrentZaakOnly"));
    EXPECT_TRUE(chk->isChecked());
    EXPECT_TRUE(chk->isVisibleTo(FMail.get()));
    EXPECT_EQ(FMail->windowTitle(), QStringLiteral("Yolvarium Mail"));
    EXPECT_FALSE(FMail->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Shows that the timer's code ran. If the window did not open, the checks inside it would be
    // passed over in silence.
    bool driven = false;
    // On the box itself, as a user clicks it.
    const auto clickBox = [chk] { QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(8, chk->height() / 2)); };
    // Capturing the locals by reference works because SendMessage, called below, does not return
    // until the window is closed, so they outlive this code.
    QTimer::singleShot(0, FMail.get(), [&] {
        driven = true;
        // Whatever fails below, the window does not stay open.
        struct TClose {
            TfrmYolMail* Mail;
            ~TClose()
            {
                if (Mail->isVisible())
                    Mail->done(QDialog::Rejected);
            }
        } close{FMail.get()};
        auto* list = FMail->findChild<QTreeWidget*>(QStringLiteral("lstvAttachments"));
        EXPECT_EQ(list->topLevelItemCount(), 1); // only the case's document
        // Off: the subject's and the person's documents; tick the person's, then filter again.
        clickBox();
        // The document of the other case and the person's document join the one already listed: 1
        // + 1 + 1.
        EXPECT_EQ(list->topLevelItemCount(), 3);
        ASSERT_NE(Line(person), nullptr);
        EXPECT_TRUE(Line(person)->text(0).endsWith(QStringLiteral(": uittreksel.pdf")));
        Tick(person);
        clickBox();
        Tick(zaakDoc);
        EXPECT_EQ(Line(zaakDoc)->text(2), QStringLiteral("05-03-2024"));
        // The person's row was ticked, filtered out and now comes back. Its tick has to survive
        // that, or changing the filter would silently drop an attachment.
        clickBox();
        EXPECT_EQ(Line(person)->checkState(0), Qt::Checked);
        auto* cc = FMail->findChild<QLineEdit*>(QStringLiteral("txtCc"));
        QTest::keyClicks(cc, QStringLiteral("kopie@x.nl"));
        auto* body = FMail->findChild<QPlainTextEdit*>(QStringLiteral("memBody"));
        // Ctrl+End puts the cursor after the last character, so the typed line comes below the
        // text instead of in front of it.
        QTest::keyClick(body, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, QStringLiteral("Met vriendelijke groet"));
        FMail->grab().save(QStringLiteral("/tmp/i36m/yolmail.png"));
        QTest::mouseClick(FMail->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    const QString doel = Target(QStringLiteral("venster.txt"));
    FMail->SendMessage(doel);
    EXPECT_TRUE(driven);
    EXPECT_EQ(FMail->result(), QDialog::Accepted);
    ASSERT_EQ(FSink.Mails().size(), 1);
    const SmtpMail m = FSink.Mails().first();
    EXPECT_EQ(m.Recipients, QList<QByteArray>({"a@x.nl", "kopie@x.nl"}));
    // One file was ticked under the filter and one without it; both must go along. The names are
    // in the map's sorted order.
    EXPECT_EQ(AttachmentsOf(m.Data).keys(), QList<QByteArray>({"aanvraag.pdf", "uittreksel.pdf"}));
    EXPECT_TRUE(m.Data.contains("Hierbij de stukken.\r\nMet vriendelijke groet\r\n"));
    EXPECT_EQ(ReadAll(doel), m.Data);
}

// Uses the program's own function instead of FMail: the job carries all that the other tests set
// on the window by hand.
TEST_P(YolMailSendTest, TheProgramsEntryPointSendsAJob)
{
    TYolMailJob job;
    job.HuidigGebied = fixture::GebiedCentrum;
    job.SubjectID = fixture::SubjectBedrijf;
    job.DontOpen = true;
    job.Message = QStringLiteral("email: a@x.nl\nonderwerp: Job\nTekst");
    job.DoelDocument = Target(QStringLiteral("job.txt"));
    EXPECT_TRUE(SendYolMail(*FData, job));
    // Two calls for the same data module give the same window, not a new one each time.
    EXPECT_EQ(&YolMail(*FData), &YolMail(*FData));
    ASSERT_EQ(FSink.Mails().size(), 1);
    EXPECT_EQ(ReadAll(job.DoelDocument), FSink.Mails().first().Data);
}

TEST_P(YolMailSendTest, WithADocumentStoreTheMailTakesACopy)
{
    QTemporaryDir data;
    // The environment belongs to the whole process. The old value is kept to be put back, and a
    // null result, unlike an empty one, means that the variable was not set.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    SetSetting("edocs_koppeling", QStringLiteral("ja"));
    const int plain = AddDocument(521, QStringLiteral("notitie.txt"), 100);
    const int stored = AddDocument(522, QStringLiteral("opgeslagen.pdf"), 100);
    // Gives this document an external id and a checksum that does not match its file, so it cannot
    // be taken as up to date. The other document has neither change.
    FFix->Db().ExecuteSQLStatement(QStringLiteral(
        "UPDATE DOCUMENT SET EXTERNID = 'E-9', MD5CHECKSUM = 'andere' WHERE DOCUMENTID = 522"));
    FAsk->QueueAnswer(mrYes); // send without the one that is not in step
    Send(QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst"), Target(QStringLiteral("store.txt")), 0,
         {plain, stored});
    // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
    // later tests with a data folder that no longer exists.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    EXPECT_TRUE(
        QFile::exists(data.filePath(QStringLiteral("yoledocs/%1_notitie.txt").arg(fixture::SubjectBedrijf))));
    ASSERT_FALSE(FAsk->Messages().isEmpty());
    EXPECT_TRUE(FAsk->Messages().last().contains(
        QStringLiteral("Attachment %1_opgeslagen.pdf niet gevonden.").arg(fixture::SubjectBedrijf)));
    ASSERT_EQ(FSink.Mails().size(), 1);
    // The attachment carries the name of the copy, with the subject's number in front, not the
    // name stored with the document.
    EXPECT_EQ(AttachmentsOf(FSink.Mails().first().Data).keys(),
              QList<QByteArray>({QStringLiteral("%1_notitie.txt").arg(fixture::SubjectBedrijf).toUtf8()}));
}

TEST_P(YolMailSendTest, WithoutAPersonalAddressTheGeneralOneIsUsed)
{
    // A value without "@" counts as no address. It leads to the general sender and a notice, not
    // to the refusal that a malformed address gets.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET EMAILADRES = 'onbekend' WHERE GEBRUIKERID = %1")
            .arg(fixture::Medewerker));
    FAsk->ClearMessages();
    // No SendMessage follows: the sender is chosen, and the user told, as soon as the mail is
    // prepared.
    FMail->PrepMail(fixture::SubjectBedrijf, 0, false, QStringLiteral("email: a@x.nl\nTekst"));
    EXPECT_EQ(FMail->From(), QStringLiteral("vergunningen@gemeente.nl"));
    EXPECT_EQ(FAsk->Messages(), QStringList({QStringLiteral(
                                    "Let op! Er is van u geen persoonlijk e-mailadres bekend. Het algemene "
                                    "e-mailadres (vergunningen@gemeente.nl) zal in plaats daarvan gebruikt "
                                    "worden als afzenderadres.")}));
}

TEST_P(YolMailSendTest, UnattendedAMailThatCannotGoOutStaysUnsent)
{
    TYolMailJob job;
    job.HuidigGebied = fixture::GebiedCentrum;
    job.SubjectID = fixture::SubjectBedrijf;
    // With nobody there to close it, a window would block the program. A fatal error that opens
    // the window under DontOpen gives false here and leaves it hidden.
    job.Unattended = true;
    job.Message = QStringLiteral("email: geen adres\nonderwerp: x\nTekst");
    job.DoelDocument = Target(QStringLiteral("onbewaakt.txt"));
    EXPECT_FALSE(SendYolMail(*FData, job));
    EXPECT_FALSE(YolMail(*FData).isVisible());
    EXPECT_TRUE(FSink.Mails().isEmpty());
    // The same job with a valid address goes out, so the failed attempt left nothing behind that
    // blocks the next one.
    job.Message = QStringLiteral("email: a@x.nl\nonderwerp: x\nTekst");
    EXPECT_TRUE(SendYolMail(*FData, job));
    EXPECT_EQ(FSink.Mails().size(), 1);
}
