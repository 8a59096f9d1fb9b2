// The steps' text production as the program installs it, both backends: DoSave set through the
// main window's screens reaches the form of the steps' letters (also one made before), seen in
// the switches the print engine (a stand-in that records them) is started with; the other
// screens' calls go to the screens it wraps.
#include "desk/documents/screens/uStapTekstProduktie.h"
#include "tests/domain/DataTestBase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

// Plays the screens that were installed earlier and get wrapped. It records DoSave as well, so
// that the test can tell whether that call was passed on.
class TRecordingSchermen : public TSchermen {
public:
    QStringList Calls;
    void ResetOpeningstijden() override { Calls << QStringLiteral("Openingstijden"); }
    void SetTekstProduktieDoSave(bool Value) override { Calls << QStringLiteral("DoSave %1").arg(Value); }
    void SetStartAanvraagEnabled(bool Value) override
    {
        Calls << QStringLiteral("StartAanvraag %1").arg(Value);
    }
};

} // namespace

class StapTekstProduktieTest : public DataTest {
public:
    void SetUp() override
    {
        DataTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(FDir.isValid());
        QDir(FDir.path()).mkpath(QStringLiteral("bron"));
        QDir(FDir.path()).mkpath(QStringLiteral("doel"));
        SetSetting(QStringLiteral("bronbestanden"), FDir.filePath(QStringLiteral("bron")));
        SetSetting(QStringLiteral("doelbestanden"), FDir.filePath(QStringLiteral("doel")));
        Db().CommitRetaining();
        const QString engine = FDir.filePath(QStringLiteral("YolPE_ora"));
        QFile script(engine);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its arguments to args.txt, one on each line, and replaces what an
        // earlier start left there. The path stands between single quotes, so it may not contain
        // one itself.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Args().toUtf8() + "'\n");
        script.close();
        QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("JOVIK_UNATTENDED", "1");
    }
    void TearDown() override
    {
        // The environment variable and the maker belong to the process, not to the test, so both
        // are taken back here. gtest also runs this after a skipped SetUp, when neither was set.
        qunsetenv("JOVIK_UNATTENDED");
        SetStapTekstProductieMaker({});
        DataTest::TearDown();
    }
    QString Args() const { return FDir.filePath(QStringLiteral("args.txt")); }
    QStringList Switches() const
    {
        QFile f(Args());
        // The marker tells an engine that never ran from one that ran without switches.
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<niet gestart>")};
        // The first argument is dropped: a start with "x", "/SAVE" gives just "/SAVE".
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts).mid(1);
    }

    QTemporaryDir FDir;
};

TEST_P(StapTekstProduktieTest, DoSaveOfTheStartUpReachesTheStepsLettersAndTheRestIsPassedOn)
{
    TMainServices services;
    auto vorige = std::make_shared<TRecordingSchermen>();
    // Must be set before the install, which wraps the screens it finds here. The production is
    // made before the first DoSave, so the switch has to reach an existing form.
    services.Schermen = vorige;
    InstallStapTekstProduktie(services, FDir.path());
    const std::unique_ptr<TStapTekstProductie> productie = MaakStapTekstProductie(Data());
    TStapDocumentContext context;
    context.ProcesID = fixture::ProcesLopend;
    context.BedrijfID = fixture::Bedrijf;
    context.SubjectID = fixture::SubjectBedrijf;
    context.GebruikerID = fixture::Medewerker;
    context.HuidigGebied = fixture::GebiedCentrum;
    productie->SetContext(context);

    services.Schermen->SetTekstProduktieDoSave(false);
    productie->GenerateDocument(QStringLiteral("brief"));
    // Proves that the engine ran; without it the missing /SAVE below would also hold for a start
    // that never happened.
    ASSERT_TRUE(Switches().contains(QStringLiteral("/PATCH=NOVELL"))) << Switches().join(u' ').toStdString();
    EXPECT_FALSE(Switches().contains(QStringLiteral("/SAVE")));
    // The start-up sets it true again: the form made before follows.
    QFile::remove(Args());
    services.Schermen->SetTekstProduktieDoSave(true);
    productie->GenerateDocument(QStringLiteral("brief"));
    // The arguments of the first start were removed, so a /SAVE found here comes from the second
    // one.
    EXPECT_TRUE(Switches().contains(QStringLiteral("/SAVE"))) << Switches().join(u' ').toStdString();
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();

    services.Schermen->SetStartAanvraagEnabled(true);
    services.Schermen->ResetOpeningstijden();
    // Neither DoSave call is in the list: the wrapper keeps those to itself and passes the other
    // calls on in order.
    EXPECT_EQ(vorige->Calls,
              QStringList({QStringLiteral("StartAanvraag 1"), QStringLiteral("Openingstijden")}));
}

DOMAIN_SUITE(StapTekstProduktieTest);
