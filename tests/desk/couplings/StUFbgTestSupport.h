// The person registry's tests share this: a fixture database on each backend with the
// coupling installed, and one stand-in server that plays the register (StUF-BG), GBA-V and
// the broker on their own paths, answering from per-path scripts.
#pragma once

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QMap>
#include <QMutex>
#include <functional>
#include <gtest/gtest.h>

// Texts in failure messages as texts.
inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}
// Items are joined with quote, comma, quote inside one outer pair, so a list of a and b prints as
// {"a", "b"}. An empty list prints as {""}, the same as a list holding one empty string.
inline void PrintTo(const QStringList& L, std::ostream* Os)
{
    *Os << "{\"" << L.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

namespace testsupport {

// A StUF-BG answer with the given body content; no body at all for "-".
inline QByteArray StUFAntwoord(const QByteArray& Body)
{
    // An empty Body still gives an empty body element, and only "-" leaves the element out. Tests
    // can so tell "found nothing" from "sent no body at all".
    const QByteArray inner = Body == "-" ? QByteArray() : "<body>" + Body + "</body>";
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:StUF=\"http://www.egem.nl/StUF/StUF0204\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><synchroonAntwoordBericht "
           "xmlns=\"http://www.egem.nl/StUF/sector/bg/0204\"><stuurgegevens "
           "xmlns=\"http://www.egem.nl/StUF/StUF0204\">"
           "<berichtsoort>La01</berichtsoort></stuurgegevens>" +
           inner + "</synchroonAntwoordBericht></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Both values travel as Base64 text inside the XML, so Message may itself be a whole XML document
// without any escaping. Two empty values give the answer the fixture uses for an unscripted broker
// call.
inline QByteArray BrokerAntwoord(const QByteArray& Message, const QByteArray& Succes)
{
    return "<s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><GetInformationResponse "
           "xmlns=\"urn:duverur\"><ResponseMessage><message>" +
           Message.toBase64() + "</message><succes>" + Succes.toBase64() +
           "</succes></ResponseMessage></GetInformationResponse></s:Body></s:Envelope>";
}

// The second word of the request line: "POST /brs HTTP/1.1" gives "/brs". A head without a space
// gives an empty path instead of an index error, because value() is used.
inline QByteArray PathOf(const HttpRequest& R)
{
    return R.Head.split(' ').value(1);
}

// The Base64 element of a broker request, decoded.
inline QString BrokerVeld(const HttpRequest& R, const char* Name)
{
    // The element is matched on its local name at any depth, so the prefix the client picks does
    // not matter. The text is put in a QString before doc goes out of scope and takes the tree
    // with it.
    const TXmlDocPtr doc = ParseYolXml(QString::fromUtf8(R.Body));
    QString text;
    GetNodeBase64Text(SelectFirstNode(doc.get(), Format(QStringLiteral("//*[local-name()='%s']"),
                                                        QString::fromLatin1(Name))),
                      text);
    return text;
}

// The dialogs as "Kind: text" and the wait hook's depth, recorded.
class TStUFbgUi : public THeadlessUserInteraction {
public:
    // Records the dialog first and then leaves the answer to the headless base class, so a test
    // sees the text whatever button is returned.
    TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) override
    {
        // Indexed directly by the enum value, so the order here must stay that of TMsgDlgType, and
        // a new dialog type needs its own entry.
        static const char* Kinds[] = {"Warning", "Error", "Information", "Confirmation", "Message"};
        Shown << QString::fromLatin1(Kinds[Type]) + QStringLiteral(": ") + Text;
        return THeadlessUserInteraction::MessageDlg(Text, Type, Buttons);
    }
    void BeginWait() override
    {
        // Depth goes up and down and is zero again when each BeginWait had its EndWait. Waits only
        // goes up, so a test can still see afterwards that there was a wait at all.
        ++Depth;
        ++Waits;
    }
    void EndWait() override { --Depth; }
    QStringList Shown;
    int Depth = 0;
    int Waits = 0;
};

// Base for tests that run once per database backend. SetUp installs the coupling and points its
// addresses at FServer; a test then scripts replies with Answer, calls the coupling, and looks at
// RequestsTo, FUi and the database. Paths without a script, or with a used-up one, get a default
// answer.
class StUFbgTestBase : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        // FAIL and GTEST_SKIP both return from SetUp at once, so nothing below runs without a
        // database. GoogleTest still calls TearDown then, which is why TearDown touches only
        // global hooks and none of the members that may be unset.
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        SetHttpTransportSettings(QuickTransport());
        // Time stands still at 1 March 2024 09:30:15.120, so times taken from this clock are the
        // same in every run and can be compared with the expected files.
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 1, 9, 30, 15, 120)));
        InstallStUFbgKoppeling(*FMod);
        FUi = std::make_shared<TStUFbgUi>();
        FUi->SetLogSink([](const QString&) {});
        SetUserInteraction(FUi);
        // Runs on the server's thread while the test thread may be in Answer, hence the lock.
        // Replies are used up in order: with two scripted for a path, the third request there gets
        // the default.
        FServer.SetHandler([this](const HttpRequest& R) {
            QMutexLocker lock(&FMutex);
            QList<HttpReply>& replies = FReplies[PathOf(R)];
            if (!replies.isEmpty())
                return replies.takeFirst();
            // Without a script: the register knows nothing, the broker takes every change.
            return HttpReply{200, PathOf(R) == "/broker" ? BrokerAntwoord("", "") : StUFAntwoord("")};
        });
        // One server plays every role; the path alone tells them apart, both for picking a script
        // in the handler and for filtering in RequestsTo.
        SetSetting("gba_server_adres_synchroon", FServer.Url(QStringLiteral("/brs")));
        SetSetting("gba_server_adres_asynchroon", FServer.Url(QStringLiteral("/brs-async")));
        SetSetting("gba_server_adres_gba-v", FServer.Url(QStringLiteral("/gbav")));
        SetSetting("gba_duverurservice_address", FServer.Url(QStringLiteral("/broker")));
        SetSetting("gba_use_duverurservice", QStringLiteral("ja"));
        SetSetting("gba_leverancier_brs", QStringLiteral("Centric"));
        SetSetting("gemeentepostcode", QStringLiteral("05 99"));
        SetSetting("gba_zender_organisatie", QStringLiteral("Gemeente"));
        SetSetting("gba_zender_applicatie", QStringLiteral("JOVIK"));
        SetSetting("gba_zender_administratie", QStringLiteral("V"));
        SetSetting("gba_zender_gebruiker", QStringLiteral("jovik"));
        SetSetting("gba_ontvanger_organisatie", QStringLiteral("Gemeente"));
        SetSetting("gba_ontvanger_applicatie", QStringLiteral("BRP"));
        SetSetting("gba_ontvanger_applicatie_asynchroon", QStringLiteral("BRP-ASYNC"));
        SetSetting("gba_ontvanger_administratie", QStringLiteral("B"));
        SetSetting("gba_ontvanger_gebruiker", QStringLiteral("brp"));
    }
    void TearDown() override
    {
        // These hooks are global to the process and would leak into the next test. The coupling is
        // removed here, while FMod, with which it was installed, still exists; members are
        // destroyed only after TearDown.
        SetUserInteraction(nullptr);
        RemoveStUFbgKoppeling();
        SetClock(nullptr);
        ResetHttpTransportSettings();
    }
    void SetSetting(const char* Name, const QString& Value)
    {
        // This is an UPDATE only: a name without a row for area 1 changes nothing, so a new
        // setting must first be in the fixture database.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromLatin1(Name)}});
    }
    void Answer(const QByteArray& Path, const QList<HttpReply>& Replies)
    {
        QMutexLocker lock(&FMutex);
        // Replaces what was left of an earlier script for this path and does not add to it.
        FReplies[Path] = Replies;
    }
    QList<HttpRequest> RequestsTo(const QByteArray& Path) const
    {
        QList<HttpRequest> result;
        for (const HttpRequest& r : FServer.Requests())
            if (PathOf(r) == Path)
                result << r;
        return result;
    }
    void Abonnement(const QString& Sleutel, int Bevestigd)
    {
        // A subscription row that is already synchronised and not being cancelled, with the fixed
        // register key REG-77. Only the local key and the confirmed flag vary.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO STUFBGPERSOON (SLEUTELYOL, SLEUTELGBA, NIEUW, GESYNCHRONISEERD, "
                           "ABONNEMENTOPZEGGEN, ABONNEMENTBEVESTIGD, GEBIEDNR, UITGBAV, FUNCTIEADRESGBAV) "
                           "VALUES (:s, 'REG-77', 0, 1, 0, :b, 1, 0, 'B')"),
            {{QStringLiteral("s"), Sleutel}, {QStringLiteral("b"), Bevestigd}});
    }
    // The body compared with the expected file (written there when JOVIK_WRITE_EXPECTED is set).
    void ExpectFile(const QByteArray& Body, const char* Name)
    {
        // In writing mode the file is written before it is read back, so the comparison then
        // compares the body with itself. Only a run without the variable tests anything; the
        // well-formedness check below works in both modes.
        const QString file =
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/expected/") + QString::fromLatin1(Name);
        if (qEnvironmentVariableIsSet("JOVIK_WRITE_EXPECTED"))
            WriteFileBytes(file, Body);
        EXPECT_EQ(Body, ReadFileBytes(file)) << Name;
        EXPECT_TRUE(ParseYolXml(QString::fromUtf8(Body))) << Name << " is no well-formed XML";
    }
    QString Raised(const std::function<void()>& Call)
    {
        // Only the application's own Exception is turned into text; any other type passes through
        // and fails the test. The fixed text for "no raise" lets one EXPECT_EQ check both that a
        // call raised and what it said.
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }

    std::shared_ptr<TStUFbgUi> FUi;
    // Members are destroyed in reverse order, so FMod goes before the database it was created on.
    // Keep FFix above FMod.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    // The server's handler reads the replies: they outlive it.
    QMutex FMutex;
    QMap<QByteArray, QList<HttpReply>> FReplies;
    TestHttpServer FServer;
};

} // namespace testsupport
