// The login dialog driven as a user drives it: name, password, OK or cancel.
#include "common/controls/uFormUtil.h"
#include "common/dmInstance.h"
#include "common/uPasswordHash.h"
#include "desk/admin/uInlog.h"
#include "tests/desk/admin/InlogTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace testsupport;

// Runs one dialog against the fixture database. The module is handed to the dialog so that the
// tests can see which user and department a login passes on.
class Inlog : public InlogTestBase {
protected:
    void SetUp() override
    {
        InlogTestBase::SetUp();
        // A skip or failure in the base only returns from the base's SetUp, so ini would still be
        // null here.
        if (IsSkipped() || HasFatalFailure())
            return;
        dlg = std::make_unique<TfrmInlog>(Db(), *ini);
        dlg->SetArguments({});
        dlg->SetProcesEigenaar(QStringLiteral("medewerker"));
        dlg->SetDataModules({&module});
    }
    void TearDown() override
    {
        // The dialog was built on the ini module and the database, so it goes before the base
        // takes those down.
        dlg.reset();
        InlogTestBase::TearDown();
    }
    // Shows the dialog, types the name (unless null) and password and presses OK.
    int Login(const QString& Naam, const QString& Wachtwoord)
    {
        // Set up before exec, which does not return until the handler has closed the dialog.
        OnNextModal([Naam, Wachtwoord](QWidget& d) {
            // A null name leaves the preselected user in place, while an empty one would clear the
            // box.
            if (!Naam.isNull())
                Child<QComboBox>(d, QStringLiteral("txtNaam"))->setCurrentText(Naam);
            auto* pw = Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"));
            // The name is filled in first because it decides whether the password box shows; with
            // passwords off it stays hidden for the process owner.
            if (pw->isVisible())
                QTest::keyClicks(pw, Wachtwoord);
            QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        // The tests expect 1 for a login that succeeds, 4 for one that is refused and 2 for cancel
        // or closing the window.
        return dlg->exec();
    }
    QString ShownName() { return Child<QComboBox>(*dlg, QStringLiteral("txtNaam"))->currentText(); }

    // Declared before dlg, so it is destroyed after the dialog that was given its address.
    TmodInstance module;
    std::unique_ptr<TfrmInlog> dlg;
};

TEST_P(Inlog, NamesAndPasswordsAsATable)
{
    struct TCase {
        const char* Wachtwoord; // the setting
        const char* Naam;
        QString Getypt;
        int Result;
        int ID;
    };
    // Names, passwords and the value "ja" match in any case. An empty setting counts as passwords
    // off, yet inkijker is still refused without a password.
    const TCase cases[] = {
        {"ja", "medewerker", QStringLiteral("welkom01"), 1, fixture::Medewerker},
        {"ja", "MEDEWERKER", QStringLiteral("WELKOM01"), 1, fixture::Medewerker},
        {"JA", "medewerker", QString(), 4, -1},
        {"ja", "medewerker", QStringLiteral("fout"), 4, -1},
        {"ja", "beheerder", QStringLiteral("Beheer-Test"), 1, fixture::Beheerder},
        // Passwords off: the process owner enters without one, anyone else needs theirs.
        {"nee", "medewerker", QString(), 1, fixture::Medewerker},
        {"nee", "inkijker", QString(), 4, -1},
        {"nee", "inkijker", QStringLiteral("inkijk01"), 1, fixture::Inkijker},
        {"", "inkijker", QString(), 4, -1},
        {"ja", "O'Brien-\u0133\u00e9", QStringLiteral("x"), 4, -1},
        {"ja", "medewerker", QString(200, u'w'), 4, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Wachtwoord) + " " + c.Naam + " " + c.Getypt.left(20).toStdString());
        // All rows use the same dialog, so each row also shows that a changed setting is picked up
        // at the next login.
        SetInstelling(QStringLiteral("wachtwoord"), QString::fromLatin1(c.Wachtwoord));
        // Clears the id of the row before, so that a login which sets none cannot pass on an old
        // value.
        dlg->SetID(-1);
        EXPECT_EQ(Login(QString::fromUtf8(c.Naam), c.Getypt), c.Result);
        if (c.Result == 1) {
            EXPECT_EQ(dlg->ID(), c.ID);
        }
        EXPECT_EQ(dlg->GebruikWachtwoord(),
                  QString::fromLatin1(c.Wachtwoord).toLower() == QLatin1String("ja"));
    }
}

TEST_P(Inlog, RightsOfTheUserKindsReachTheModules)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    ASSERT_EQ(Login(QStringLiteral("inkijker"), QStringLiteral("inkijk01")), 1);
    EXPECT_TRUE(dlg->IsInkijk());
    EXPECT_FALSE(dlg->IsAdmin());
    EXPECT_EQ(dlg->AfdelingID(), fixture::Afdeling);
    EXPECT_EQ(dlg->Naam(), QLatin1String("Inkijker"));
    EXPECT_EQ(dlg->UserInstellingen(), QLatin1String(DefaultUserSettingString));
    EXPECT_EQ(module.Gebruikernummer(), fixture::Inkijker);
    EXPECT_EQ(module.AfdelingNR(), fixture::Afdeling);
    // A second login on the same dialog must replace the rights of the first: IsInkijk has to go
    // back to false and the department to 0.
    ASSERT_EQ(Login(QStringLiteral("beheerder"), QStringLiteral("beheer-test")), 1);
    EXPECT_TRUE(dlg->IsAdmin());
    EXPECT_FALSE(dlg->IsInkijk());
    EXPECT_EQ(dlg->AfdelingID(), 0); // INSTANTIENR NULL
    EXPECT_EQ(module.Gebruikernummer(), fixture::Beheerder);

    // A user without a name keeps the name of the user before.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET NAAM = NULL, GEBRUIKERTYPE = NULL WHERE "
                                            "GEBRUIKERID = %1")
                                 .arg(fixture::Medewerker));
    Db().CommitRetaining();
    ASSERT_EQ(Login(QStringLiteral("medewerker"), QStringLiteral("welkom01")), 1);
    EXPECT_EQ(dlg->Naam(), QLatin1String("Beheerder"));
    // A NULL user type makes an ordinary user, so the administrator right of the login before must
    // not linger.
    EXPECT_FALSE(dlg->IsAdmin());
    EXPECT_FALSE(dlg->IsInkijk());

    // CheckRights on an id without a row changes nothing.
    dlg->SetID(999);
    dlg->CheckRights();
    EXPECT_EQ(module.Gebruikernummer(), fixture::Medewerker);
}

TEST_P(Inlog, EmptyAndPlainStoredPasswords)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    SetPaswoord(fixture::Medewerker, QVariant());
    // With NULL stored, only an empty entry gets in; any typed text is refused.
    EXPECT_EQ(Login(QStringLiteral("medewerker"), QStringLiteral("x")), 4);
    EXPECT_EQ(Login(QStringLiteral("medewerker"), QString()), 1);

    SetPaswoord(fixture::Medewerker, QStringLiteral("WelKom"));
    // The plain value is accepted in another case, and this login also replaces it with a hash.
    EXPECT_EQ(Login(QStringLiteral("medewerker"), QStringLiteral("welkom")), 1);
    const QString stored = Paswoord(fixture::Medewerker);
    EXPECT_TRUE(IsHashedPassword(stored));
    EXPECT_EQ(Login(QStringLiteral("medewerker"), QStringLiteral("WELKOM")), 1);
    // A login against a hash leaves it alone; only plain values are rewritten.
    EXPECT_EQ(Paswoord(fixture::Medewerker), stored);
}

TEST_P(Inlog, PreselectionAttemptsAndCaption)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    // Starts the count that the captions show. Each time the dialog is shown with passwords on
    // adds one, cancelled or not, so the three rounds below end at 3.
    dlg->SetPoging(0);
    OnNextModal([this](QWidget& d) {
        EXPECT_EQ(ShownName(), QLatin1String("medewerker")); // the process owner
        EXPECT_EQ(dlg->ID(), fixture::Medewerker);
        EXPECT_EQ(d.windowTitle(), QLatin1String("Inlogscherm, poging 1"));
        EXPECT_TRUE(Child<QLabel>(d, QStringLiteral("lblWachtwoord"))->isVisible());
        SaveFormAsPng(d, QStringLiteral("inlog.png"));
        QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    EXPECT_EQ(dlg->exec(), 2);

    // The name from the argument goes before the process owner and matches in any case, so
    // INKIJKER selects the list's own "inkijker".
    dlg->SetArguments({QStringLiteral("GEBRUIKERSNAAM=INKIJKER")});
    OnNextModal([this](QWidget& d) {
        EXPECT_EQ(ShownName(), QLatin1String("inkijker"));
        EXPECT_EQ(d.windowTitle(), QLatin1String("Inlogscherm, poging 2"));
        d.close();
    });
    EXPECT_EQ(dlg->exec(), 2);
    EXPECT_EQ(dlg->ID(), fixture::Inkijker);

    // The key is accepted in lower case too. An unknown name leaves the first entry showing, but
    // no user id is set.
    dlg->SetArguments({QStringLiteral("gebruikersnaam=niemand")});
    OnNextModal([this](QWidget& d) {
        EXPECT_EQ(ShownName(), QLatin1String("beheerder")); // the first of the list
        d.close();
    });
    dlg->exec();
    EXPECT_EQ(dlg->ID(), -1); // the process owner was not consulted
    EXPECT_EQ(dlg->Poging(), 3);

    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("nee"));
    dlg->SetArguments({});
    // With passwords off the caption carries no attempt. The process owner is preselected and
    // needs no password, so the box appears only when another name is chosen.
    OnNextModal([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), QLatin1String("Yol Inlogscherm"));
        EXPECT_FALSE(Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"))->isVisible());
        Child<QComboBox>(d, QStringLiteral("txtNaam"))->setCurrentText(QStringLiteral("inkijker"));
        EXPECT_TRUE(Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"))->isVisible());
        d.close();
    });
    dlg->exec();
}

INSTANTIATE_TEST_SUITE_P(Backends, Inlog, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
