// The demo: the tool makes its database in a temporary folder, refuses to overwrite one, leaves
// nothing after a failure; every template fills for every company; the main program starts on it.
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/controls/uFormUtil.h"
#include "common/dmInstance.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uPasswordHash.h"
#include "desk/main/fmMain.h"
#include "domain/dmDataParent.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "printengine/uTekstproductie.h"
#include "tests/printengine/RtfCheck.h"
#include "tests/support/ScreenSupport.h"
#include "tools/demodata/uDemoData.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class DemoDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetUserInteraction(FHeadless);
    }
    void TearDown() override
    {
        if (FDb && FDb->Connected())
            FDb->DisConnect();
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    TDemoOptions Options(const QString& File = QString())
    {
        TDemoOptions o;
        o.DatabaseFile = File.isEmpty() ? FDir.filePath(QStringLiteral("jovik.db")) : File;
        o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
        o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
        o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
        return o;
    }
    TYolDatabase& Open(const QString& File)
    {
        FDb = std::make_unique<TYolDatabase>();
        FDb->SetDatabaseName(QStringLiteral("demotest"));
        FDb->SetBackend(dbSQLite);
        FDb->SetDatabaseString(File);
        FDb->Connect();
        return *FDb;
    }
    int Int(const QString& Sql) { return FDb->GetInteger(Sql, -999); }
    static QByteArray Hash(const QString& File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
    QStringList Leftovers() const
    {
        return QDir(FDir.path()).entryList({QStringLiteral("*.db*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir FDir;
    std::shared_ptr<THeadlessUserInteraction> FHeadless = std::make_shared<THeadlessUserInteraction>();
    std::unique_ptr<TYolDatabase> FDb;
};

TEST_F(DemoDataTest, MakesTheMunicipalityWithItsWorkflowAndFolders)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    EXPECT_EQ(r.DatabaseFile, FDir.filePath(QStringLiteral("jovik.db")));
    EXPECT_EQ(r.DemoFolder, FDir.filePath(QStringLiteral("demo")));
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("jovik.db")});
    TYolDatabase& db = Open(r.DatabaseFile);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM STADSDEEL"), 2);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJF"), 8);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SUBPERSOON"), 1);
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT BEDRIJFNR) FROM BEDRIJFOPTIJDEN"), 8);
    EXPECT_GE(Int("SELECT COUNT(*) FROM TERRAS"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM STEP WHERE WORKFLOW = 'dh.mdlwf'"), 4);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DOCUMENTBESCHRIJVING"), 3);
    // Open states in the trays Aanvraag (1), Controle (2) and Voornemen weigeren (6).
    for (int tray : {1, 2, 6})
        EXPECT_GE(
            Int(QStringLiteral("SELECT COUNT(*) FROM STATE s JOIN EDGESTATELIST l ON l.EDGENR = s.EDGENR "
                               "WHERE s.EXECUTED IS NULL AND l.STATELISTNR = %1")
                    .arg(tray)),
            1)
            << tray;
    // Every login with a password logs in as the login checks it; the kinds are as printed.
    for (const TDemoLogin& l : r.Logins) {
        SCOPED_TRACE(l.Login.toStdString());
        const QString stored =
            db.GetText(QStringLiteral("SELECT PASWOORD FROM GEBRUIKER WHERE INLOGNAAM = :n"),
                       {{QStringLiteral("n"), l.Login}});
        ASSERT_FALSE(stored.isEmpty());
        if (l.Password != u"-") {
            EXPECT_TRUE(CheckPassword(l.Password.toLower(), stored));
            EXPECT_FALSE(CheckPassword(QStringLiteral("fout"), stored));
        }
    }
    EXPECT_EQ(Int("SELECT GEBRUIKERTYPE FROM GEBRUIKER WHERE INLOGNAAM = 'beheerder'"), 1);
    EXPECT_EQ(Int("SELECT GEBRUIKERTYPE FROM GEBRUIKER WHERE INLOGNAAM = 'ingrid'"), 2);
    // The area settings name the demo's folders, which hold the models and templates.
    for (const char* naam : {"kennisbestanden", "bronbestanden", "doelbestanden", "log_directory"}) {
        const QString folder = db.GetText(
            QStringLiteral(
                "SELECT g.WAARDE FROM GEBIEDINST g JOIN INSTELLING i ON i.INSTELLINGID = g.INSTELLINGNR "
                "WHERE g.GEBIEDNR = 1 AND i.NAAM = :n"),
            {{QStringLiteral("n"), QString::fromLatin1(naam)}});
        EXPECT_TRUE(folder.startsWith(r.DemoFolder)) << naam;
        EXPECT_TRUE(QDir(folder).exists()) << naam;
    }
    for (const char* model : {"demo_aanvraag", "demo_ontvangst", "demo_beoordeling", "demo_besluit"}) {
        EXPECT_TRUE(QFile::exists(r.DemoFolder + "/modellen/" + model + ".mdl")) << model;
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM STEP WHERE MODEL = '%1'").arg(model)), 1) << model;
    }
    for (const char* sjabloon : {"ontvangstbevestiging", "verlening", "weigering", "header", "footer"})
        EXPECT_TRUE(QFile::exists(r.DemoFolder + "/bronbestanden/" + sjabloon + ".rtf")) << sjabloon;
}

TEST_F(DemoDataTest, ASecondRunRefusesUnlessToldToReplace)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    const QByteArray before = Hash(r.DatabaseFile);
    ASSERT_FALSE(before.isEmpty());
    try {
        MakeDemoDatabase(Options());
        FAIL() << "no refusal";
    } catch (const EDemoData& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("De database %1 bestaat al; gebruik --vervang om haar te vervangen.")
                      .arg(r.DatabaseFile));
    }
    EXPECT_EQ(Hash(r.DatabaseFile), before);
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("jovik.db")});
    // Replacing makes it anew: a row added since is gone.
    Open(r.DatabaseFile).ExecuteSQLStatement(QStringLiteral("DELETE FROM BEDRIJFOPTIJDEN"));
    FDb->CommitRetaining();
    FDb->DisConnect();
    TDemoOptions o = Options();
    o.Vervang = true;
    MakeDemoDatabase(o);
    Open(r.DatabaseFile);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN"), 56);
    // A database still open (its log beside it) is not replaced.
    const QByteArray open = Hash(r.DatabaseFile);
    ASSERT_TRUE(QFile::exists(r.DatabaseFile + "-wal"));
    EXPECT_THROW(MakeDemoDatabase(o), EDemoData);
    EXPECT_EQ(Hash(r.DatabaseFile), open);
}

TEST_F(DemoDataTest, AFolderThatCannotBeMadeLeavesNoDatabase)
{
    // The demo folder's place is taken by a file (permissions do not stop root).
    QFile blocker(FDir.filePath(QStringLiteral("demo")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        MakeDemoDatabase(Options());
        FAIL() << "no error";
    } catch (const EDemoData& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("De demomap %1/modellen kan niet worden gemaakt.")
                                   .arg(FDir.filePath(QStringLiteral("demo"))));
    }
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
    // A workflow script that fails halfway leaves no database either.
    QFile::remove(blocker.fileName());
    QFile bad(FDir.filePath(QStringLiteral("kapot.sql")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("INSERT INTO STATELIST (STATELISTID, DESCRIPTION) VALUES (1, 'A');\nINSERT INTO GEENTABEL "
              "VALUES (1);\n");
    bad.close();
    TDemoOptions o = Options();
    o.WorkflowScript = bad.fileName();
    EXPECT_THROW(MakeDemoDatabase(o), EDemoData);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
}

// The managers of the company as the print data's loop reads them.
QString Leidinggevenden(TYolDatabase& Db, int Subject)
{
    TQueryHandle q =
        Db.OpenQuery(QStringLiteral("SELECT p.VOORLETTERS, p.TUSSENVOEGSEL, p.ACHTERNAAM FROM "
                                    "ROLPERSOON r JOIN PERSOON p ON p.PERSOONID = r.PERSOONNR "
                                    "WHERE r.SUBJECTNR = %1 AND r.ROLNR = 1 ORDER BY p.PERSOONID")
                         .arg(Subject));
    QString xml = QStringLiteral("<prints><leidinggevenden>");
    for (q->First(); !q->Eof(); q->Next()) {
        QStringList naam;
        for (const char* f : {"VOORLETTERS", "TUSSENVOEGSEL", "ACHTERNAAM"})
            if (const QString v = q->FieldByName(QLatin1String(f)).toString(); !v.isEmpty())
                naam << v;
        xml += QStringLiteral("<leidinggevende><naam>%1</naam></leidinggevende>")
                   .arg(XMLEscape(naam.join(u' ')));
    }
    return xml + QStringLiteral("</leidinggevenden></prints>");
}

TEST_F(DemoDataTest, EveryTemplateFillsForEveryCompany)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    TYolDatabase& db = Open(r.DatabaseFile);
    std::unique_ptr<TmodDataParent> mod(CreateDataModule<TmodDataParent>(nullptr, &db));
    mod->SetGebruikernummer(3);
    TmodHistory history(*mod);
    TmodProcesControl control(*mod, history);
    control.DataModuleCreate();
    const QString bron = r.DemoFolder + QStringLiteral("/bronbestanden/");
    const QString uit = FDir.filePath(QStringLiteral("uit"));
    ASSERT_TRUE(QDir().mkpath(uit));
    TQueryHandle q =
        db.OpenQuery(QStringLiteral("SELECT b.BEDRIJFID, b.SUBJECTNR, b.NAAM, b.HANDELSNAAM, "
                                    "(SELECT MIN(PROCESID) FROM PROCES p WHERE p.SUBJECTNR = "
                                    "b.SUBJECTNR) AS PROCES FROM BEDRIJF b ORDER BY b.BEDRIJFID"));
    int filled = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        const int subject = q->FieldByName(QStringLiteral("SUBJECTNR")).toInt();
        for (const char* sjabloon : {"ontvangstbevestiging", "verlening", "weigering"}) {
            SCOPED_TRACE(q->FieldByName(QStringLiteral("NAAM")).toString().toStdString() + " " + sjabloon);
            TTekstproductie filler(*mod, control);
            filler.SetSubjectID(subject);
            filler.SetBedrijfID(q->FieldByName(QStringLiteral("BEDRIJFID")).toInt());
            const QVariant proces = q->FieldByName(QStringLiteral("PROCES"));
            filler.SetProcesID(proces.isNull() ? -1 : proces.toInt());
            filler.SetGebruikerID(3);
            filler.SetHuidigGebied(1);
            TXMLParseError error;
            filler.SetXMLInfo(ParseXMLSafely(Leidinggevenden(db, subject).toUtf8(), error, "UTF-8"));
            const QString doel = uit + QStringLiteral("/%1_%2.rtf").arg(subject).arg(QLatin1String(sjabloon));
            ASSERT_TRUE(filler.Fill(bron + sjabloon + ".rtf", doel));
            QFile f(doel);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = Win1252Decode(f.readAll());
            EXPECT_FALSE(text.contains(QStringLiteral("onjuiste waarde gevonden in tag!")))
                << text.toStdString();
            EXPECT_FALSE(text.contains(u'<')) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Gemeente Jovik")));          // the header
            EXPECT_TRUE(text.contains(QStringLiteral("Vergunningen - telefoon"))); // the footer
            EXPECT_TRUE(text.contains(RtfValue(q->FieldByName(QStringLiteral("NAAM")).toString())));
            EXPECT_TRUE(text.contains(RtfValue(QStringLiteral("Vera Vergunning"))));
            EXPECT_TRUE(text.contains(QStringLiteral("Zaaknummer: DH-"))) << text.toStdString();
            EXPECT_RTF_BALANCED(text);
            if (filled == 1) { // the first company's grant, for a person to look at
                QDir().mkpath(QDir::currentPath() + QStringLiteral("/demo-png"));
                QFile::remove(QDir::currentPath() + QStringLiteral("/demo-png/letter.rtf"));
                QFile::copy(doel, QDir::currentPath() + QStringLiteral("/demo-png/letter.rtf"));
            }
            ++filled;
        }
    }
    EXPECT_EQ(filled, 24);
    control.DataModuleDestroy();
}

} // namespace
