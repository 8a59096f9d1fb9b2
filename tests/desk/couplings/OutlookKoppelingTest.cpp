// The advice-request mailbox against the IMAP peer on 127.0.0.1 (STARTTLS with the throw-away
// CA), on both backends for its settings: the folder path as the setting writes it, the scan
// of a folder from fixture mails (exact subjects, known senders, dates kept, one count per
// sender, letter case), encoded headers, the commands that reach the server (reading only),
// and failures that end in the one message and 0 with earlier dates kept.
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/dmOutlookKoppeling.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImapServer.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs the mailbox scan against a local IMAP peer and checks what it leaves behind: reply dates in
// the status list, the message shown, the log and the commands the peer received. The fixture
// writes connection and folder path into the settings table, and the scan reads them when it runs,
// so a test redirects it by changing settings or starting a second peer. FLijst is shared by
// pointer: the scan writes dates into it and passes over entries that have one, so a test that
// scans repeatedly has to clear them. The last test checks the text helpers without database or
// peer.
const QString Registratie = QStringLiteral("DH-2024-001");
// Base of the expected dates: the fixture folder is loaded with it, and 09:30 at offset +01:00 is
// the instant 08:30 UTC.
const QDateTime Start(QDate(2024, 3, 4), QTime(9, 30, 0), Qt::OffsetFromUTC, 3600);

// The parameter is the database backend that holds the settings. Members are destroyed in reverse
// order of declaration, so the database fixture stands first and goes last.
class OutlookKoppelingTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            // A required backend that is not available fails the test; another one skips it. Both
            // macros return from SetUp, so the members filled further down stay null.
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        const TestCertificates& certs = MakeTestCertificates();
        ASSERT_TRUE(certs.Error.isEmpty()) << certs.Error.toStdString();
        THttpTransportSettings t;
        t.CaFile = certs.CaFile;
        t.ConnectTimeoutSec = 5;
        t.LowSpeedTimeSec = 10;
        SetHttpTransportSettings(t);
        FData.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        FServer = std::make_unique<TestImapServer>(true);
        // The quote and the blank force the client to quote and escape the password in LOGIN; sent
        // as bare words it would not match.
        FServer->SetLogin("advies", "Ge\"heim wacht");
        FServer->AddFolder(QStringLiteral("Advies aanvragen"));
        // A top-level Advies beside INBOX/Advies: a lookup that ignores the parent level would
        // take the wrong one.
        FServer->AddFolder(QStringLiteral("Advies"));
        FServer->AddFolder(QStringLiteral("INBOX/Advies"));
        FServer->AddFolder(QStringLiteral("Adviezen \u00e9\u00e9n & twee"));
        FServer->AddFolderFromEml(QStringLiteral("INBOX/Advies/2024"),
                                  QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/adviesmail"), Start);
        Koppel(*FServer);
        Set("inbox_adviesaanvragen", QStringLiteral("INBOX,Advies,2024"));
        // Later Set calls are not committed. They still reach the module, because FData was made
        // on this same database object.
        FFix->Db().CommitRetaining();
        FKoppeling = std::make_unique<TmodOutlookKoppeling>(*FData);
        FKoppeling->SetHuidigGebied(1);
        // The first field is FDateReply, where 0 means no reply yet. Entries 1 to 3 are open;
        // entry 4 is dated beforehand and has to come out unchanged.
        FLijst = {{"1", {0, "politie@noord.nl", "Politie Noord", 0, 11}},
                  {"2", {0, "brandweer@veilig.nl", "Brandweer", 0, 12}},
                  {"3", {0, "ggd@regio.nl", "GGD", 0, 13}},
                  {"4", {EncodeDate(2024, 1, 10), "bibob@land.nl", "Bibob", 1, 14}}};
        FKoppeling->SetStatusMailList(&FLijst);
        FKoppeling->SetLogWaarnemer([this](TLogType, const QString& Regel) { FLog << Regel; });
    }
    void TearDown() override
    {
        // Goes first: it was built on FData, holds the address of FLijst and has a callback that
        // writes to FLog. Left to the member order it would outlive FLijst and FLog, which are
        // declared after it.
        FKoppeling.reset();
        FServer.reset();
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        ResetHttpTransportSettings();
        // GoogleTest runs TearDown after a skipped or failed SetUp too, so FData can still be null
        // here.
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
    }
    // Changes the row of area 1, the area SetHuidigGebied selects. It updates without inserting,
    // so a setting name that has no row changes nothing and the old state stays in force.
    void Set(const char* Naam, const QString& Waarde)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND INSTELLINGNR = "
                           "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), QString::fromLatin1(Naam)}});
    }
    // Points the connection settings at one peer. This also puts the right password back, but
    // leaves imap_beveiliging and the folder path as they were.
    void Koppel(const TestImapServer& Server)
    {
        Set("imap_server", QStringLiteral("127.0.0.1"));
        Set("imap_poort", QString::number(Server.Port()));
        Set("imap_gebruiker", QStringLiteral("advies"));
        Set("imap_wachtwoord", QStringLiteral("Ge\"heim wacht"));
    }
    TDateTime Datum(int I) const { return FLijst[std::size_t(I)].second.FDateReply; }
    QString Fouten() const
    {
        QStringList f;
        for (const QString& m : FAsk->Messages())
            f << m;
        return f.join(u'|');
    }

    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FData;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    std::unique_ptr<TestImapServer> FServer;
    std::unique_ptr<TmodOutlookKoppeling> FKoppeling;
    TStatusMailList FLijst;
    QStringList FLog;
};

TEST_P(OutlookKoppelingTest, ScanSetsTheDatesOfKnownSendersOnce)
{
    EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 2);
    // Politie: its first mail (09:30 local time of the mailbox) sets the date; the second does not count.
    EXPECT_EQ(DateTimeToQDateTime(Datum(0)), Start);
    // QDateTime compares instants, so the offset in which the converted date is expressed does not
    // matter.
    EXPECT_EQ(DateTimeToQDateTime(Datum(1)), Start.addSecs(60)); // the encoded From
    EXPECT_EQ(Datum(2), 0);                                      // "GGD@Regio.nl" is not "ggd@regio.nl"
    EXPECT_EQ(Datum(3), EncodeDate(2024, 1, 10));                // a dated entry stays
    // One warning: the sender in other letter case; the other case and the lower-case subject are skipped.
    EXPECT_EQ(FAsk->Messages(), QStringList{QStringLiteral("Kan niet bepalen van welke instantie het bericht "
                                                           "afkomstig is.")})
        << Fouten().toStdString();
    EXPECT_TRUE(FLog.contains(QStringLiteral("Looping through 7 emails.")));
    EXPECT_TRUE(FLog.contains(QStringLiteral("Subject: RE: Advies DH-2024-001 \u2013 brandveiligheid")));
    EXPECT_TRUE(FLog.contains(QStringLiteral("      From: brandweer@veilig.nl")));
    // Of the seven mails two fall out on their subject, which leaves five; these give two dates
    // and one warning.
    EXPECT_EQ(FLog.count(QStringLiteral("  --> processing this one.")), 5);
    // Top level of the tree SetUp built: INBOX, Advies aanvragen, Advies and the name beyond
    // ASCII. The deeper indents in the next two lines are the levels below it.
    EXPECT_TRUE(FLog.contains(QStringLiteral("  Nr of boxes: 4")));
    EXPECT_TRUE(FLog.contains(QStringLiteral("    Box 1: Advies")));
    EXPECT_TRUE(FLog.contains(QStringLiteral("      Box 1: 2024")));
    // Only read: no flag, copy, move or deletion; headers only with PEEK; the password not in the record.
    const QList<QByteArray> opdrachten = FServer->Commands();
    QByteArrayList verben;
    for (const QByteArray& o : opdrachten) {
        const QList<QByteArray> w = o.split(' ');
        // Word 0 is the tag and word 1 the command. UID is a prefix, so it is kept together with
        // the word after it: "UID FETCH" rather than "UID".
        verben << (w.value(1).toUpper() == "UID" ? "UID " + w.value(2).toUpper() : w.value(1).toUpper());
        // The words are sought in the whole command, arguments included, so a fixture folder or
        // search text that contains one of them would fail here too.
        for (const char* verboden : {"STORE", "COPY", "MOVE", "EXPUNGE", "DELETE", "APPEND"})
            EXPECT_FALSE(o.toUpper().contains(verboden)) << o.toStdString();
        if (o.toUpper().contains("FETCH")) {
            EXPECT_TRUE(o.toUpper().contains("BODY.PEEK[")) << o.toStdString();
        }
        // Only the part after the quote is sought, because escaping puts a backslash inside the
        // full password and a search for the whole would miss it.
        EXPECT_FALSE(o.contains("heim")) << o.toStdString();
    }
    // The exact sequence is fixed: capabilities are asked again after STARTTLS, the folder is
    // opened with EXAMINE, which is read-only where SELECT is not, and one UID FETCH serves the
    // five or more mails.
    EXPECT_EQ(verben, QByteArrayList({"CAPABILITY", "STARTTLS", "CAPABILITY", "LOGIN", "LIST", "EXAMINE",
                                      "UID SEARCH", "UID FETCH", "LOGOUT"}));
    for (const ImapMessage& m : FServer->Messages(QStringLiteral("INBOX/Advies/2024")))
        EXPECT_FALSE(m.Seen);
    for (const QString& r : FLog)
        EXPECT_FALSE(r.contains(QStringLiteral("heim"))) << r.toStdString();
}

TEST_P(OutlookKoppelingTest, FolderPathAsTheSettingWritesIt)
{
    struct Geval {
        const char* Pad;
        int Aantal;     // -1: the catch-all
        const char* In; // part of the shown text
    };
    const Geval gevallen[] = {
        {"\"Advies aanvragen\"", 0, ""},                  // quoted: one name with a blank
        {"Advies aanvragen", -1, "(aanvragen)"},          // unquoted: two levels
        {"INBOX, Advies ,2024", 2, ""},                   // blanks around entries
        {"inbox,Advies,2024", 2, ""},                     // INBOX in any case
        {"INBOX,Advies,Ontbreekt", -1, "(Ontbreekt)"},    // a missing level
        {"Advies,2024", -1, "(2024)"},                    // a level under the wrong parent
        {"\"Adviezen \u00e9\u00e9n & twee\"", 0, ""},     // a name beyond ASCII (modified UTF-7)
        {"INBOX/Advies/2024", -1, "(INBOX/Advies/2024)"}, // the separator is not part of the setting
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.Pad);
        // Dates from the previous row would make the senders count as answered: the fourth row
        // would then give 0 instead of 2.
        for (auto& [k, e] : FLijst)
            if (k != "4")
                e.FDateReply = 0;
        FAsk->ClearMessages();
        Set("inbox_adviesaanvragen", QString::fromUtf8(g.Pad));
        const int aantal = FKoppeling->UpdateStatusMailList(Registratie);
        // A folder that exists but is empty gives 0, just as a failure does. The absence of
        // "mislukt" tells the two apart.
        if (g.Aantal >= 0) {
            EXPECT_EQ(aantal, g.Aantal);
            EXPECT_FALSE(Fouten().contains(QStringLiteral("mislukt"))) << Fouten().toStdString();
        } else {
            EXPECT_EQ(aantal, 0);
            // The text names the first level that was not found, not the whole path: "Advies
            // aanvragen" finds Advies and stops at aanvragen.
            EXPECT_EQ(FAsk->Messages().value(0),
                      QStringLiteral("Controle e-mail is mislukt.\r\nOriginele melding: \r\nDe opgegeven "
                                     "mailbox %1 kan niet gevonden worden.")
                          .arg(QString::fromLatin1(g.In)));
        }
    }
    // A server with another hierarchy separator: the levels are joined with its own.
    TestImapServer punt(true);
    punt.SetLogin("advies", "Ge\"heim wacht");
    // Folder names are still handed to this peer with a slash; on the wire they appear with the
    // dot, as the EXAMINE line below shows.
    punt.SetSeparator('.');
    punt.AddFolder(QStringLiteral("INBOX/Advies"));
    punt.AddFolderFromEml(QStringLiteral("INBOX/Advies/2024"),
                          QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/adviesmail"), Start);
    Koppel(punt);
    for (auto& [k, e] : FLijst)
        if (k != "4")
            e.FDateReply = 0;
    Set("inbox_adviesaanvragen", QStringLiteral("INBOX,Advies,2024"));
    EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 2);
    // The whole line is compared, tag included, so a different numbering of the commands fails
    // here even when the folder name is right.
    EXPECT_TRUE(punt.Commands().contains(QByteArray("J002 EXAMINE \"INBOX.Advies.2024\"")));
    // Blanks and commas both separate outside quotes, so "a b" gives two entries and "c d" in
    // quotes one. Two commas in a row give an empty entry, which keeps its place.
    EXPECT_EQ(TmodOutlookKoppeling::SplitFolderPath(QStringLiteral("a b,\"c d\",,e")),
              QStringList({"a", "b", "c d", "", "e"}));
}

TEST_P(OutlookKoppelingTest, NoSettingNoConnection)
{
    Set("inbox_adviesaanvragen", QString());
    // An empty path means there is nothing to scan: the call returns 0 before a command is sent,
    // and the user is not told of an error.
    EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 0);
    EXPECT_TRUE(FServer->Commands().isEmpty());
    EXPECT_TRUE(FAsk->Messages().isEmpty());
}

TEST_P(OutlookKoppelingTest, FailuresEndInTheMessageAndKeepEarlierDates)
{
    // Set before the failing scans, so that a scan that clears the list before it has logged in is
    // noticed.
    FLijst[0].second.FDateReply = EncodeDate(2024, 2, 1);
    // A wrong password.
    Set("imap_wachtwoord", QStringLiteral("fout"));
    EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 0);
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(FAsk->Messages()[0].startsWith(
        QStringLiteral("Controle e-mail is mislukt.\r\nOriginele melding: \r\n")));
    // The closing quote is part of the search because "fout" is also the ordinary Dutch word for
    // an error and may occur in the message itself.
    EXPECT_FALSE(FAsk->Messages()[0].contains(QStringLiteral("fout\""))) << FAsk->Messages()[0].toStdString();
    EXPECT_EQ(Datum(0), EncodeDate(2024, 2, 1));
    EXPECT_TRUE(FLog.contains(QStringLiteral("UpdateStatusMailList failed.")));
    EXPECT_TRUE(FLog.contains(QStringLiteral("  Errortype: EImapError")));
    // A server that offers no TLS: nothing is sent in clear, not even the user name.
    TestImapServer zonderTls(false);
    zonderTls.AddFolderFromEml(QStringLiteral("INBOX/Advies/2024"),
                               QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/adviesmail"), Start);
    // Restores the right password as well, so the lack of TLS is the one reason left for this scan
    // to fail.
    Koppel(zonderTls);
    FAsk->ClearMessages();
    EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 0);
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(FAsk->Messages()[0].contains(QStringLiteral("Controle e-mail is mislukt.")));
    for (const QByteArray& o : zonderTls.Commands())
        EXPECT_FALSE(o.toUpper().contains("LOGIN")) << o.toStdString();
    EXPECT_TRUE(zonderTls.LastPassword().isEmpty());
    EXPECT_EQ(Datum(0), EncodeDate(2024, 2, 1));
    EXPECT_EQ(Datum(1), 0);
}

TEST_P(OutlookKoppelingTest, TlsFromTheStartAndPeersThatAreNotTrusted)
{
    // imaps: TLS from the first byte.
    ImapPeerOptions imaps;
    imaps.ImplicitTls = true;
    imaps.OfferStartTls = false;
    TestImapServer direct(imaps);
    direct.SetLogin("advies", "Ge\"heim wacht");
    direct.AddFolder(QStringLiteral("INBOX/Advies"));
    direct.AddFolderFromEml(QStringLiteral("INBOX/Advies/2024"),
                            QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/adviesmail"), Start);
    Koppel(direct);
    // Koppel does not touch this setting, so it has to be set back by hand before the STARTTLS
    // peers below.
    Set("imap_beveiliging", QStringLiteral("imaps"));
    EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 2) << Fouten().toStdString();
    // A certificate for another host, or from a CA nobody trusts: refused before the login.
    Set("imap_beveiliging", QStringLiteral("starttls"));
    for (ImapCertificate cert : {ImapCertificate::Wrong, ImapCertificate::Foreign}) {
        ImapPeerOptions o;
        o.Certificate = cert;
        TestImapServer vreemd(o);
        vreemd.SetLogin("advies", "Ge\"heim wacht");
        Koppel(vreemd);
        FAsk->ClearMessages();
        // The first scan already dated its senders, so 0 alone proves little here; the message and
        // the empty password are what show the refusal.
        EXPECT_EQ(FKoppeling->UpdateStatusMailList(Registratie), 0);
        ASSERT_EQ(FAsk->Messages().size(), 1);
        EXPECT_TRUE(FAsk->Messages()[0].startsWith(QStringLiteral("Controle e-mail is mislukt.")));
        // The peer has no folders, so a scan that did log in would fail later with the same
        // opening text. That no password arrived proves the certificate stopped it.
        EXPECT_TRUE(vreemd.LastPassword().isEmpty());
    }
}

TEST(ImapTekst, HeadersAndNames)
{
    // In Q encoding the underscore stands for a blank and =C3=AB are the two UTF-8 bytes of one
    // letter. Text outside the encoded word is kept.
    EXPECT_EQ(DecodeerKopWaarde("=?UTF-8?Q?Brandweer_Zo=C3=ABn?= <b@v.nl>"),
              QStringLiteral("Brandweer Zo\u00ebn <b@v.nl>"));
    // The blank between two adjacent encoded words is dropped, the one before plain text stays.
    // Each word is decoded in its own character set.
    EXPECT_EQ(DecodeerKopWaarde("=?iso-8859-1?q?Caf=E9?= =?UTF-8?B?w6k=?= x"),
              QStringLiteral("Caf\u00e9\u00e9 x"));
    EXPECT_EQ(DecodeerKopWaarde("Gewoon \xc3\xbc"), QStringLiteral("Gewoon \u00fc"));
    // An unknown character set with unreadable content gives an empty text and does not raise.
    EXPECT_EQ(DecodeerKopWaarde("=?unknown?B?!!?="), QString());
    // The field name is matched without regard to case, and a folded value is joined: the line
    // break goes, the blank after it stays.
    EXPECT_EQ(KopVeld("Subject: a\r\n b\r\nFrom: x\r\n", "subject"), QByteArray("a b"));
    EXPECT_EQ(KopVeld("Subject: a\r\n", "From"), QByteArray());
    for (const QString& naam : {QStringLiteral("Adviezen & co"), QStringLiteral("Beh\u00e9er/\u00fc\u00df"),
                                QStringLiteral("\u65e5\u672c")})
        EXPECT_EQ(TImapSessie::DecodeerMapNaam(TImapSessie::CodeerMapNaam(naam)), naam);
    // The ampersand opens an encoded run in modified UTF-7, so a literal one is written as "&-".
    EXPECT_EQ(TImapSessie::CodeerMapNaam(QStringLiteral("&")), QByteArray("&-"));
    // Three UTF-16 units are 48 bits, which is exactly eight base64 digits without padding.
    EXPECT_EQ(TImapSessie::CodeerMapNaam(QStringLiteral("\u65e5\u672c\u8a9e")), QByteArray("&ZeVnLIqe-"));
    const QDateTime d = TImapSessie::LeesInternalDate("17-Jul-1996 02:44:25 -0700");
    // 02:44:25 at seven hours behind UTC is 09:44:25 UTC on the same day.
    EXPECT_EQ(d.toUTC(), QDateTime(QDate(1996, 7, 17), QTime(9, 44, 25), Qt::UTC));
    EXPECT_FALSE(TImapSessie::LeesInternalDate("17-Jux-1996 02:44:25 -0700").isValid());
}

} // namespace

// Runs the TEST_P cases once per backend; the ImapTekst test takes no parameter and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, OutlookKoppelingTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());
