// The ZS-DMS case documents screen under offscreen on announcement rows of both backends: the
// columns and dates, a key in another letter case, a broken row left out, opening allowed and
// refused kinds of file, deleting a matching and a non-matching line, and names from the
// message that try to leave "yoledocs".
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/screens/uZsDmsZaakDocumenten.h"
#include "domain/dmDataParent.h"
#include "platform/uDesktopOpener.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// The arguments fill the message by number, not in parameter order: %1 is the document key, %2 the
// description, %3 the file name, %4 the content and %5 the case key. Values go in without XML
// escaping, so a name holding "&" or "<" would make the message malformed. A null Base64 means
// Inhoud is encoded here; a non-null one replaces it as it stands, which allows content that
// cannot be decoded.
QString Bericht(const QString& Zaak, const QString& Doc, const QString& Bestand, const QString& Omschrijving,
                const QByteArray& Inhoud, const QString& Base64 = QString())
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?><ZKN:edcLk01 xmlns:ZKN=\"http://www.egem.nl/StUF/sector/zkn/0310\" "
               "xmlns:StUF=\"http://www.egem.nl/StUF/StUF0301\"><ZKN:object><ZKN:identificatie>%1"
               "</ZKN:identificatie><ZKN:dct.omschrijving>Overige</ZKN:dct.omschrijving><ZKN:titel>T"
               "</ZKN:titel><ZKN:beschrijving>%2</ZKN:beschrijving><ZKN:inhoud StUF:bestandsnaam=\"%3\" "
               "ZKN:contentType=\"application/pdf\">%4"
               "</ZKN:inhoud><ZKN:isRelevantVoor><ZKN:gerelateerde><ZKN:identificatie>%5"
               "</ZKN:identificatie></ZKN:gerelateerde></ZKN:isRelevantVoor></ZKN:object></ZKN:edcLk01>")
        .arg(Doc, Omschrijving, Bestand, Base64.isNull() ? QString::fromLatin1(Inhoud.toBase64()) : Base64,
             Zaak);
}

// Runs per backend on four announcement rows: two cases that differ only in letter case, one
// unreadable message, and one message naming another case than its own row. The tests count on
// these rows, so an added row shifts the expected totals and line numbers.
class ZsDmsZaakDocumentenTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // FAIL and GTEST_SKIP both return from SetUp at once, but googletest still calls TearDown.
        // The later members are then null, so TearDown has to cope with a half-built fixture.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FData.reset(CreateDataModule<TmodDataParent>(nullptr, &Db()));
        FData->SetGebruikernummer(fixture::Beheerder);
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        // The opener records the path instead of starting a program, and reports success. It
        // captures this, so it must be taken away again before the fixture object goes.
        SetDocumentOpener([this](const QUrl& Url) {
            FGeopend << Url.toLocalFile();
            return true;
        });
        // Area 1 gets a date format with a time part, where "nn" stands for minutes. The first
        // row's 5 March 2024, 10:20 is therefore expected as "05-03-2024 10:20".
        Db().ExecuteSQLStatement(QStringLiteral(
            "UPDATE GEBIEDINST SET WAARDE = 'dd-mm-yyyy hh:nn' WHERE GEBIEDNR = 1 AND "
            "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = 'datumformaat')"));
        Aankondiging("ZAAK-1", D("DOC-1"), Bericht("ZAAK-1", D("DOC-1"), "brief.pdf", "Brief", "%PDF-1"),
                     EncodeDateTime(2024, 3, 5, 10, 20, 0, 0));
        // The same case as the first row but for letter case, and without a date: the 0 is stored
        // as NULL and shows up as "onbekend".
        Aankondiging("Zaak-1", D("DOC-2"), Bericht("Zaak-1", D("DOC-2"), "foto.jpg", "Foto", "JPG"), 0);
        // The elements are never closed, so parsing this message fails and the row yields no line.
        Aankondiging("ZAAK-2", D("DOC-3"), QStringLiteral("<object><identificatie>kapot"), 0);
        // The row is stored under ZAAK-2 while its message names ANDERE. The screen shows the
        // message's key, and a delete by that key finds no row.
        Aankondiging("ZAAK-2", D("DOC-4"), Bericht("ANDERE", D("DOC-4"), "notitie.txt", "Notitie", "tekst"),
                     0);
        // Committed so that a second connection can count the rows later.
        Db().CommitRetaining();
        FForm = std::make_unique<TfrmZsDmsZaakDocumenten>(*FData);
    }
    void TearDown() override
    {
        // The form was built on the data module and goes first; the other way round it would hold
        // a reference to a destroyed object.
        FForm.reset();
        SetDocumentOpener(nullptr);
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        // FData is null when SetUp stopped at the database check.
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
    }
    TYolDatabase& Db() { return FFix->Db(); }
    // Inserts one announcement with bound parameters, so quotes or path characters in the keys and
    // the message reach the table unchanged. A Datum of 0 becomes NULL. It does not commit;
    // callers do that after their last row.
    void Aankondiging(const char* Zaak, const QString& Doc, const QString& Tekst, TDateTime Datum)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO ZSDMSZAAKHASDOC (EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL, BERICHT, "
                           "TOEGEVOEGDDD) VALUES (:z, :d, :b, :t)"),
            {{QStringLiteral("z"), QString::fromUtf8(Zaak)},
             {QStringLiteral("d"), Doc},
             {QStringLiteral("b"), Tekst},
             {QStringLiteral("t"), Datum > 0 ? QVariant(DateTimeToQDateTime(Datum)) : QVariant()}});
    }
    // A document key of this backend's run: parallel test shards share the "yoledocs" folder.
    QString D(const char* Doc) const
    {
        return QString::fromUtf8(Doc) +
               (GetParam() == dbSQLite ? QStringLiteral("-s") : QStringLiteral("-p"));
    }
    QTreeWidget& Lijst() { return *FForm->lstvDocumenten(); }
    QStringList Rij(int I)
    {
        QStringList r;
        for (int c = 0; c < 4; ++c)
            r << Lijst().topLevelItem(I)->text(c);
        return r;
    }
    void Kies(int I) { Lijst().setCurrentItem(Lijst().topLevelItem(I)); }
    // Presses the button through a real mouse event, so the button's own connection is tested as
    // well. The tests show the form before they use it.
    void Klik(const char* Knop)
    {
        QTest::mouseClick(Child<QPushButton>(*FForm, QString::fromLatin1(Knop)), Qt::LeftButton);
    }
    int Rijen() { return Db().GetInteger(QStringLiteral("SELECT COUNT(*) FROM ZSDMSZAAKHASDOC"), -1); }
    // Every file under the per-user data folder (the test's own), relative to it.
    QStringList Bestanden()
    {
        QStringList lijst;
        const QString basis = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Hidden files are included so that a stray ".bashrc" would be found. The filter also
        // yields folders, which isFile() drops below, and the sort gives a fixed order, since the
        // iterator promises none.
        QDirIterator it(basis, QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next(), it.fileInfo().isFile())
                lijst << QDir(basis).relativeFilePath(it.filePath());
        lijst.sort();
        return lijst;
    }

    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FData;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    std::unique_ptr<TfrmZsDmsZaakDocumenten> FForm;
    // Paths handed to the opener, in the order of opening. A refused file must leave its size
    // unchanged.
    QStringList FGeopend;
};

TEST_P(ZsDmsZaakDocumentenTest, OneCaseInAnyLetterCaseWithDatesAndContent)
{
    // The lower-case key matches both ZAAK-1 and Zaak-1, hence two lines, each showing the key in
    // its own spelling.
    FForm->LoadZaak(QStringLiteral("zaak-1"));
    ASSERT_EQ(Lijst().topLevelItemCount(), 2);
    EXPECT_EQ(Lijst().headerItem()->text(0), QStringLiteral("Zaak"));
    EXPECT_EQ(Lijst().headerItem()->text(3), QStringLiteral("Omschrijving"));
    EXPECT_EQ(Rij(0), QStringList({"ZAAK-1", "05-03-2024 10:20", "brief.pdf", "Brief"}));
    EXPECT_EQ(Rij(1), QStringList({"Zaak-1", "onbekend", "foto.jpg", "Foto"}));
    // The content lies in "yoledocs" under the keys' name with the document's extension.
    const TExternDocument& doc = *FForm->Logic().Regels()[0].Document;
    // The name is the case key, " - ", the document key and the extension of the announced name;
    // on SQLite this gives "ZAAK-1 - DOC-1-s.pdf". The announced "brief.pdf" itself lends only its
    // extension.
    EXPECT_EQ(QFileInfo(doc.FTempFilePath).fileName(),
              QStringLiteral("ZAAK-1 - ") + D("DOC-1") + QStringLiteral(".pdf"));
    QFile f(doc.FTempFilePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1"));
    EXPECT_FALSE(QFileInfo(doc.FTempFilePath).permissions() & QFileDevice::ExeOwner);

    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->grab().save(QDir::temp().filePath(QStringLiteral("i51-zsdms-documenten.png")));
}

TEST_P(ZsDmsZaakDocumentenTest, AllLeavesOutTheBrokenRow)
{
    const TLogTypes voor = Log().LogTypes();
    // With only errors logged, the last log line is the one about the broken row and not some
    // later message of another kind. The old setting is put back before the first expectation, so
    // a failure cannot leave it changed.
    Log().SetLogTypes({ltError});
    FForm->LoadAll();
    Log().SetLogTypes(voor);
    EXPECT_TRUE(Log().LastLogLine().contains(
        QStringLiteral("Failed to add external document %1 to YOL. Error: Error parsing XML. Line: 1,")
            .arg(D("DOC-3"))))
        << Log().LastLogLine().toStdString();
    ASSERT_EQ(Lijst().topLevelItemCount(), 3);
    QStringList zaken;
    for (int i = 0; i < 3; ++i)
        zaken << Rij(i)[0];
    zaken.sort(); // the order of the keys follows the server's collation
    // The sort compares character codes, where capitals come before small letters: "ZAAK-1"
    // precedes "Zaak-1".
    EXPECT_EQ(zaken, QStringList({"ANDERE", "ZAAK-1", "Zaak-1"}));
    // A broken row is a matter for the log; the user gets no message about it.
    EXPECT_TRUE(FAsk->Messages().isEmpty());
    // Closing frees the records and empties the list.
    FForm->show();
    Klik("cmdSluiten");
    EXPECT_EQ(Lijst().topLevelItemCount(), 0);
    EXPECT_TRUE(FForm->Logic().Regels().empty());
}

TEST_P(ZsDmsZaakDocumentenTest, OpensOnlyDocumentKinds)
{
    Aankondiging("ZAAK-1", D("DOC-5"),
                 Bericht("ZAAK-1", D("DOC-5"), "start.desktop", "Starter", "[Desktop Entry]"), 0);
    Db().CommitRetaining();
    FForm->LoadZaak(QStringLiteral("ZAAK-1"));
    ASSERT_EQ(Lijst().topLevelItemCount(), 3);
    FForm->show();
    Klik("cmdOpenen"); // no selection: nothing
    EXPECT_TRUE(FGeopend.isEmpty());
    Kies(0);
    Klik("cmdOpenen");
    ASSERT_EQ(FGeopend.size(), 1);
    EXPECT_TRUE(
        FGeopend[0].endsWith(QStringLiteral("/yoledocs/ZAAK-1 - ") + D("DOC-1") + QStringLiteral(".pdf")));
    // The double click opens too.
    Kies(2);
    // The signal is emitted directly, so no mouse position inside the list is needed.
    emit Lijst().itemDoubleClicked(Lijst().topLevelItem(2), 0);
    ASSERT_EQ(FGeopend.size(), 2);
    EXPECT_TRUE(FGeopend[1].endsWith(D("DOC-2") + QStringLiteral(".jpg")));
    // A launcher is written (inside the folder) but never handed to the desktop.
    Kies(1);
    EXPECT_EQ(Rij(1)[2], QStringLiteral("start.desktop"));
    // Cleared first, so that the single message counted below can only come from this refusal.
    FAsk->ClearMessages();
    Klik("cmdOpenen");
    EXPECT_EQ(FGeopend.size(), 2);
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(FAsk->Messages()[0].contains(QStringLiteral("'.desktop' wordt hier niet geopend")));
}

TEST_P(ZsDmsZaakDocumentenTest, DeletesTheMatchingAnnouncementAtOnce)
{
    FForm->LoadAll();
    FForm->show();
    Kies(0); // ZAAK-1 / DOC-1
    Klik("cmdVerwijderen");
    EXPECT_EQ(Lijst().topLevelItemCount(), 2);
    // Committed: another connection sees it gone.
    TTestDatabase& test = FFix->Test();
    std::unique_ptr<TYolDatabase> ander = test.Connect(QStringLiteral("i51ander"));
    ASSERT_TRUE(ander);
    // Four rows less one. The broken DOC-3 has no line on the screen but still counts in the
    // table, which is why the list holds two and the table three.
    EXPECT_EQ(ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM ZSDMSZAAKHASDOC"), -1), 3);
    // The message names another case than its row: nothing goes, the line stays.
    Kies(0);
    // The lines follow the key of the row, not the one shown: DOC-4 lies under ZAAK-2 and so comes
    // before Zaak-1, although the screen calls it ANDERE.
    ASSERT_EQ(Rij(0)[0], QStringLiteral("ANDERE"));
    Klik("cmdVerwijderen");
    EXPECT_EQ(Lijst().topLevelItemCount(), 2);
    EXPECT_EQ(Rijen(), 3);
    // A key in other letter case still matches.
    Kies(1);
    ASSERT_EQ(Rij(1)[0], QStringLiteral("Zaak-1"));
    // Calls the logic without the button; the result is the number of rows deleted. DOC-3 and
    // DOC-4 remain, so the table goes from three to two.
    EXPECT_EQ(FForm->Logic().Verwijderen(1), 1);
    EXPECT_EQ(Rijen(), 2);
}

TEST_P(ZsDmsZaakDocumentenTest, NamesFromTheMessageStayInsideTheFolder)
{
    // The rows of SetUp go, so that each line on the screen belongs to one of the cases below.
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM ZSDMSZAAKHASDOC"));
    // One announcement whose keys and file name are chosen freely. A null Base64 lets the message
    // encode ordinary content.
    struct Geval {
        const char* Zaak;
        const char* Doc;
        const char* Bestand;
        const char* Base64;
    };
    // The document keys carry a mark, so that the test finds its own files among those of others.
    const Geval gevallen[] = {
        {"../../x", "D1-zsdmsproef", "../../.bashrc", nullptr},
        {"Z", "../D2-zsdmsproef", "/etc/passwd", nullptr},
        {"Z", "D3-zsdmsproef", "x.desktop", nullptr},
        {"Z", "D4-zsdmsproef", "a.pdf/../../b", nullptr},
        {"Z\u00e4k \u00fc", "D5\u00e9-zsdmsproef", "Brief \u00fc.pdf", nullptr},
    };
    for (const Geval& g : gevallen)
        Aankondiging(g.Zaak, D(g.Doc),
                     Bericht(QString::fromUtf8(g.Zaak), D(g.Doc), QString::fromUtf8(g.Bestand),
                             QStringLiteral("x"), "inhoud",
                             g.Base64 ? QString::fromLatin1(g.Base64) : QString()),
                     0);
    // Content that is no Base64 makes no line and no file, not a shorter one.
    Aankondiging("Z", D("D6-zsdmsproef"),
                 Bericht(QStringLiteral("Z"), D("D6-zsdmsproef"), QStringLiteral("c.pdf"),
                         QStringLiteral("x"), "inhoud", QStringLiteral("aW5ob3Vk!!!niet base64***")),
                 0);
    Db().CommitRetaining();
    FForm->LoadAll();
    const auto& regels = FForm->Logic().Regels();
    // Six rows were added and five lines are expected: the row whose content cannot be decoded is
    // missing. Asserted, because the checks below compare against this number.
    ASSERT_EQ(regels.size(), std::size(gevallen));
    // Each line's file lies directly in "yoledocs", one file per line.
    const QString map =
        QFileInfo(QDir::cleanPath(TZsDmsZaakDocumentenLogic::DocumentenMap())).absoluteFilePath();
    // Distinct paths show that no two documents ended up in the same file, also after their names
    // were changed to fit the folder.
    QSet<QString> paden;
    for (const auto& r : regels) {
        EXPECT_EQ(QFileInfo(r.Document->FTempFilePath).absolutePath(), map)
            << r.Document->FTempFilePath.toStdString();
        EXPECT_TRUE(QFileInfo(r.Document->FTempFilePath).isFile());
        paden.insert(r.Document->FTempFilePath);
    }
    EXPECT_EQ(paden.size(), qsizetype(std::size(gevallen)));
    // Nothing of these messages anywhere else under the data folder.
    for (const QString& f : Bestanden())
        if (f.contains(QLatin1String("zsdmsproef")) || f.endsWith(QLatin1String(".bashrc"))) {
            // The 9 is the length of "yoledocs/". When no slash follows it, the file lies directly
            // in the folder and not in a subfolder.
            EXPECT_TRUE(f.startsWith(QStringLiteral("yoledocs/")) && !f.mid(9).contains(u'/'))
                << f.toStdString();
        }
    // Nothing that is not a document is opened, whatever its name said.
    FForm->show();
    for (int i = 0; i < Lijst().topLevelItemCount(); ++i) {
        Kies(i);
        Klik("cmdOpenen");
    }
    for (const QString& f : FGeopend)
        EXPECT_TRUE(TZsDmsZaakDocumentenLogic::ToegestaneExtensies().contains(ExtractFileExt(f).toLower()))
            << f.toStdString();
    EXPECT_EQ(FGeopend.size(), 1); // the pdf; no extension, .bashrc and .desktop refused
}

TEST_P(ZsDmsZaakDocumentenTest, TheFailedRequestsScreenShowsItModally)
{
    TZsDmsZaakDocumentenVenster venster(*FForm);
    // Starts at -1 so that a dialog that never appeared differs from an empty list.
    int gezien = -1;
    // The hook has to be set before ToonZaak, which does not return until the dialog is closed. It
    // counts the lines while the dialog is open, because closing empties the list.
    OnNextModal([&](QWidget& Dialog) {
        gezien = Lijst().topLevelItemCount();
        static_cast<QDialog&>(Dialog).accept();
    });
    venster.ToonZaak(QStringLiteral("ZAAK-2"));
    EXPECT_EQ(gezien, 1); // DOC-3 is broken
    EXPECT_EQ(Lijst().topLevelItemCount(), 0);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, ZsDmsZaakDocumentenTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());
