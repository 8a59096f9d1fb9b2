// The outside case registration of an interactive intake, against a stand-in case store and
// eDocs on 127.0.0.1: the number on every case, the planned end date by product, the eDocs
// registration, switched off, and a refusal that is shown while the intake goes on.
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "tests/desk/subjects/intake/AanvraagTestBase.h"
#include "tests/support/TestHttpServer.h"

using namespace testsupport;

namespace {

// This reply stands for an accepted registration: it carries no Operatiefout, and the tests expect
// it to produce no message for the user.
const QByteArray Gelukt =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><MultipleResponse "
    "xmlns=\"urn:zm\"><Operatiestatus>operatie succesvol</Operatiestatus></MultipleResponse>"
    "</s:Body></s:Envelope>";
// A refusal also arrives with HTTP status 200, so only the Operatiefout in the body tells it from
// success. OffOrRefused looks for this text in the message shown.
const QByteArray Geweigerd =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><MultipleResponse "
    "xmlns=\"urn:zm\"><Operatiefout>Zaak bestaat al</Operatiefout></MultipleResponse></s:Body></s:Envelope>";
const QByteArray EDocsGelukt = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                               "<r:zaakRegistrerenResponse xmlns:r=\"urn:d\"/></s:Body></s:Envelope>";

// The handler records every request before it picks a reply, so FActies and FBerichten have the
// same index for the same call. Tests run an intake with Verwerk and then read both lists in the
// order the calls came in.
class AanvraagRegistratieTest : public AanvraagTest {
protected:
    void SetUp() override
    {
        AanvraagTest::SetUp();
        // A return in the base's SetUp leaves only that method, so a skip or fatal failure has to
        // be tested again before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        THttpTransportSettings snel;
        snel.ConnectTimeoutSec = 5;
        snel.LowSpeedTimeSec = 10;
        SetHttpTransportSettings(snel);
        FServer.SetHandler([this](const HttpRequest& r) {
            const QByteArray actie = r.Header("SOAPAction");
            // Keeps the part after the last slash without the quotes: "urn:x/zaakRegistreren"
            // becomes zaakRegistreren. Without a slash lastIndexOf gives -1 and the whole value
            // stays.
            FActies << QString::fromLatin1(actie.mid(actie.lastIndexOf('/') + 1).replace('"', ""));
            FBerichten << QString::fromUtf8(r.Body);
            // The action is tested before the path, so a request for a number gets its answer
            // whatever address it was sent to.
            if (actie.contains("nieuwZaaknummer"))
                return HttpReply{
                    200, "<a><b:zaaknummerResponse xmlns:b=\"urn:n\">YOL.2024.7</b:zaaknummerResponse></a>"};
            if (r.Head.contains("/edocs"))
                return HttpReply{200, EDocsGelukt};
            return HttpReply{200, FWeiger ? Geweigerd : Gelukt};
        });
        SetSetting(QStringLiteral("zakenmagazijn_koppeling"), QStringLiteral("ja"));
        SetSetting(QStringLiteral("zakenmagazijn_server_adres_base"), FServer.Url(QStringLiteral("/zm")));
        SetSetting(QStringLiteral("edocs_server_adres"), FServer.Url(QStringLiteral("/edocs")));
        SetSetting(QStringLiteral("edocs_gebruiker"), QStringLiteral("yol"));
        SetSetting(QStringLiteral("edocs_wachtwoord"), QStringLiteral("Geheim"));
        Db().CommitRetaining(); // the runs below are undone, the settings stay
    }
    // Commits, so that the setting survives the rollback between two runs. Call it after that
    // rollback, or the rows of the previous run are kept too.
    void Zet(const char* Naam, const char* Waarde)
    {
        SetSetting(QString::fromLatin1(Naam), QString::fromLatin1(Waarde));
        Db().CommitRetaining();
    }
    void TearDown() override
    {
        // The transport settings live outside the fixture and would otherwise carry over into
        // later tests.
        ResetHttpTransportSettings();
        AanvraagTest::TearDown();
    }
    // An intake of the fixture's company (it has a chamber of commerce number).
    void Verwerk(bool Evenement)
    {
        Nieuw();
        VulBedrijf(QStringLiteral("Café De Hoek"), QStringLiteral("Markt"), QStringLiteral("1"));
        (Evenement ? A().chkOverigeVergunningen : A().chkAanwezigheid).Checked = true;
        A().VerwerkAanvraag();
    }

    TestHttpServer FServer;
    QStringList FActies, FBerichten;
    bool FWeiger = false;
};
AANVRAAG_SUITE(AanvraagRegistratieTest);

TEST_P(AanvraagRegistratieTest, CaseNumberOnEveryCaseWithPlannedEnd)
{
    Verwerk(false);
    EXPECT_EQ(A().VmrkZaaksleutel, QStringLiteral("YOL.2024.7"));
    EXPECT_EQ(Count(QStringLiteral("ZAAK"),
                    QStringLiteral("PRODUKTTYPENR = 5 AND EXTERNEZAAKSLEUTEL = 'YOL.2024.7'")),
              1);
    // With eDocs not switched on there are two calls: first the number, then the registration that
    // uses it.
    ASSERT_EQ(FActies.size(), 2);
    EXPECT_EQ(FActies.at(0), QStringLiteral("nieuwZaaknummer"));
    // 1344 hours are 56 days: from the fixed clock's 4 March to 29 April, with the time of day
    // dropped.
    EXPECT_TRUE(FBerichten.at(1).contains(QStringLiteral("2024-04-29T00:00:00"))); // + 1344 hours
    EXPECT_TRUE(FBerichten.at(1).contains(QStringLiteral("Handmatige aanvraag")));
    EXPECT_TRUE(FUser->Messages().isEmpty());
    Db().RollbackRetaining();

    // Other permits: + 1008 hours; with eDocs switched on the case is registered there too.
    Zet("edocs_koppeling", "ja");
    // Emptied so that the indexes below count from the second run.
    FActies.clear();
    FBerichten.clear();
    Verwerk(true);
    ASSERT_EQ(FActies.size(), 3);
    // 1008 hours are 42 days, from 4 March to 15 April.
    EXPECT_TRUE(FBerichten.at(1).contains(QStringLiteral("2024-04-15T00:00:00")));
    EXPECT_EQ(FActies.at(2), QStringLiteral("zaakRegistreren"));
    EXPECT_TRUE(FBerichten.at(2).contains(QStringLiteral("YOL.2024.7")));
    EXPECT_TRUE(FUser->Messages().isEmpty());
}

TEST_P(AanvraagRegistratieTest, OffOrRefused)
{
    Zet("zakenmagazijn_koppeling", "nee");
    Verwerk(false);
    EXPECT_TRUE(FActies.isEmpty());
    EXPECT_TRUE(A().VmrkZaaksleutel.isEmpty());
    Db().RollbackRetaining();

    // A refusal is shown; the intake goes on with the number it got.
    Zet("zakenmagazijn_koppeling", "ja");
    // Only the registration is refused, as the handler answers the number request before it looks
    // at this flag.
    FWeiger = true;
    Verwerk(false);
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages().first().startsWith(
        QStringLiteral("Registratie zaak niet gelukt. Oorspronkelijke foutmelding: ")))
        << FUser->Messages().first().toStdString();
    EXPECT_TRUE(FUser->Messages().first().contains(QStringLiteral("Zaak bestaat al")))
        << FUser->Messages().first().toStdString();
    // The case row keeps the number although the store refused the registration.
    EXPECT_EQ(Count(QStringLiteral("ZAAK"),
                    QStringLiteral("PRODUKTTYPENR = 5 AND EXTERNEZAAKSLEUTEL = 'YOL.2024.7'")),
              1);
}

} // namespace
