// The IMAP session against the peer on 127.0.0.1 (STARTTLS with the throw-away CA): answers
// it cannot use, answers larger than the transport allows and a peer that never finishes all
// end in EImapError, and the program goes on.
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/platform/uCurlImap.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImapServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ImapSessieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TestCertificates& certs = MakeTestCertificates();
        ASSERT_TRUE(certs.Error.isEmpty()) << certs.Error.toStdString();
        FSettings.CaFile = certs.CaFile;
        FSettings.ConnectTimeoutSec = 5;
        FSettings.LowSpeedTimeSec = 20;
        FSettings.MaxAnswerMB = 1;
        FSettings.DeadlineSec = 60;
        SetHttpTransportSettings(FSettings);
        FServer.AddFolder(QStringLiteral("Advies"));
    }
    void TearDown() override { ResetHttpTransportSettings(); }

    TImapInstellingen Instellingen() const
    {
        TImapInstellingen i;
        i.Server = QStringLiteral("127.0.0.1");
        i.Poort = FServer.Port();
        i.Gebruiker = QStringLiteral("user");
        i.Wachtwoord = QStringLiteral("secret");
        return i;
    }
    // The error of a LIST in a new session; empty when there was none.
    QString ListFout()
    {
        try {
            TImapSessie sessie(Instellingen());
            sessie.List();
        } catch (const EImapError& e) {
            return e.Message();
        }
        return QString();
    }

    THttpTransportSettings FSettings;
    TestImapServer FServer;
};

TEST_F(ImapSessieTest, AnswersTheSessionCannotUseAreRefused)
{
    const QByteArray megabyte(1024 * 1024, 'a');
    struct TGeval {
        const char* Naam;
        QByteArray Antwoord;
        const char* Fout; // part of the error text
    };
    const TGeval gevallen[] = {
        {"literal without its end", "* LIST ({) \"/\" x\r\n", "niet te lezen"},
        {"a length that is no number", "* LIST () \"/\" {abc}\r\n", "niet te lezen"},
        {"a length inside the line", "* LIST () \"/\" {5}abcde\r\n", "niet te lezen"},
        {"60000 opening brackets", "* LIST " + QByteArray(60000, '(') + "\r\n", "niet te lezen"},
        {"65 levels", "* LIST " + QByteArray(65, '(') + QByteArray(65, ')') + " \"/\" x\r\n",
         "niet te lezen"},
        {"a list without its end", "* LIST (\\HasNoChildren \"/\" x\r\n", "niet te lezen"},
        {"a string without its end", "* LIST () \"/\" \"Advies\r\n", "niet te lezen"},
        // Nothing follows the announcement: waiting for the bytes would end in a time-out.
        {"a literal over the cap", "* LIST () \"/\" {2000000}\r\n", "groter dan 1 MB"},
        {"a literal length past any number", "* LIST () \"/\" {99999999999999999999999}\r\n",
         "groter dan 1 MB"},
        {"a line over the cap", "* LIST () \"/\" " + megabyte + "\r\n", "groter dan 1 MB"},
        {"many lines over the cap",
         (QByteArray("* LIST () \"/\" ") + QByteArray(1000, 'b') + "\r\n").repeated(1100), "groter dan 1 MB"},
    };
    for (const TGeval& g : gevallen) {
        FServer.SetAnswer("LIST", g.Antwoord);
        const QString fout = ListFout();
        EXPECT_TRUE(fout.contains(QString::fromUtf8(g.Fout))) << g.Naam << ": " << fout.toStdString();
    }
    // Nesting within the limit and a literal within the cap are read.
    FServer.SetAnswer("LIST", "* LIST ((((\\Marked)))) \"/\" {6}\r\nAdvies\r\n");
    TImapSessie sessie(Instellingen());
    const QList<TImapMap> mappen = sessie.List();
    ASSERT_EQ(mappen.size(), 1);
    EXPECT_EQ(mappen.first().Naam, QStringLiteral("Advies"));
}

TEST_F(ImapSessieTest, APeerThatNeverFinishesEndsAtTheDeadline)
{
    FSettings.DeadlineSec = 3;
    SetHttpTransportSettings(FSettings);
    FServer.SetTrickle("LIST", "* LIST () \"/\" Advies\r\n");
    QElapsedTimer klok;
    klok.start();
    const QString fout = ListFout();
    EXPECT_TRUE(fout.contains(QStringLiteral("langer dan 3 seconden"))) << fout.toStdString();
    // The deadline, not the time without a byte (20 s), ended it.
    EXPECT_LT(klok.elapsed(), 15000);
}

} // namespace
