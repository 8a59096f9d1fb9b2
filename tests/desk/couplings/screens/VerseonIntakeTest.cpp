// The Verseon case intake under offscreen on the fixture with request files in a temporary
// folder and the Verseon peer on the stand-in server: tray rows, folders, the start edges,
// the previews, the subject found or made, cancelling, a refused intake that keeps nothing,
// and the dialog as PNGs.
#include "common/UserInteraction.h"
#include "common/qorlibFiles.h"
#include "desk/couplings/screens/uVerseon.h"
#include "desk/documents/uDocumentStore.h"
#include "domain/dmData.h"
#include "domain/uCouplingServices.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/VerseonStandIn.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Takes Verseon requests from a folder into the database, through the service, the dialog and the
// intake class, and checks the rows they leave. The helpers here build a request as SOAP XML and
// make the PDF and PNG that the peer serves. The fixture points the settings at a temporary folder
// and the test server, installs the coupling and gets its form. Tests write a request file, start
// the intake, and compare row counts from before and after, so a refused or cancelled request
// shows up as unchanged counts.
struct TNaw {
    QString Naam = QStringLiteral("Nieuw & Co");
    QString Postcode = QStringLiteral("9999zz");
    QString Straat = QStringLiteral("Kade");
    QString Nummer = QStringLiteral("3");
    QString Letter = QStringLiteral("b");
    QString Sleutel = QStringLiteral("NAW-1");
    QString Plaats = QStringLiteral("Haven");
};

// Builds the answer to a case request. Without a Naw the whole RolNamens element is left out,
// which makes a request without an applicant. Each pair in Documenten is a description, used as
// file name, and the document's key, such as "aanvraag.pdf" and "VD-PDF". Names, keys,
// descriptions and the identification are escaped, so "Nieuw & Co" is valid XML. The arg calls
// with several values fill their markers in one pass, so a percent sign in a value is not taken
// for a marker.
QByteArray Verzoek(const TNaw* Naw, const QString& Ident,
                   const QList<QPair<QString, QString>>& Documenten = {})
{
    QString naw;
    if (Naw)
        naw = QStringLiteral(
                  "<ns:RolNamens><ns:NAW><ns:NAWSleutel2>%1</ns:NAWSleutel2><ns:NAWVolledigeNaam>%2"
                  "</ns:NAWVolledigeNaam><ns:NAWPostcode>%3</ns:NAWPostcode><ns:NAWToeStraat>%4"
                  "</ns:NAWToeStraat><ns:NAWToeHuisnummer>%5</ns:NAWToeHuisnummer><ns:NAWToeHuisletter>"
                  "%6</ns:NAWToeHuisletter><ns:NAWPlaats>%7</ns:NAWPlaats></ns:NAW></ns:RolNamens>")
                  .arg(XMLEscapeText(Naw->Sleutel), XMLEscapeText(Naw->Naam), Naw->Postcode, Naw->Straat,
                       Naw->Nummer, Naw->Letter, Naw->Plaats);
    QString docs;
    for (const auto& d : Documenten)
        docs += QStringLiteral(
                    "<ns:Document><ns:EDMSOmschrijving>%1</ns:EDMSOmschrijving><ns:DocKenmerkProduct>%2"
                    "</ns:DocKenmerkProduct></ns:Document>")
                    .arg(XMLEscapeText(d.first), d.second);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope xmlns:soapenv=\"http://"
               "schemas.xmlsoap.org/soap/envelope/\" xmlns:ns=\"http://www.verseon.nl/verseon/via/"
               "webservice/2009\"><soapenv:Body><ns:OpvragenZaakResponse><ns:OpvragenZaakResult>"
               "<ns:EDMSIdentificatie>%1</ns:EDMSIdentificatie><ns:ProductDatum_product>24-03-01T10:00:00"
               "</ns:ProductDatum_product>%2<ns:RolDocumenten>%3</ns:RolDocumenten>"
               "</ns:OpvragenZaakResult></ns:OpvragenZaakResponse></soapenv:Body></soapenv:Envelope>")
        .arg(XMLEscapeText(Ident), naw, docs)
        .toUtf8();
}

// Makes a one-page PDF in a temporary folder and returns its bytes; the folder is gone afterwards.
QByteArray PdfBytes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.pdf"));
    {
        // The inner block ends the painter and then the writer, in reverse order of declaration.
        // Only then is the PDF complete on disk and can it be read.
        QPdfWriter writer(file);
        QPainter p(&writer);
        // The large text gives the page clearly dark pixels, which the preview test looks for.
        p.setFont(QFont(QStringLiteral("Sans"), 40));
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter,
                   QStringLiteral("Aanvraag"));
    }
    return ReadFileBytes(file);
}

QByteArray PngBytes()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded into the buffer, which writes straight into bytes; it has to be open
    // for writing first.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fixture shared by the intake tests. It owns the server, database, data module and peer,
// while the form comes from the installed coupling and is only pointed to.
class VerseonIntakeTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            // An absent backend fails the test only when it is required; otherwise the test is
            // skipped.
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FMod->SetGebruikernummer(fixture::Medewerker);
        FUi = std::make_shared<THeadlessUserInteraction>();
        // The sink swallows log lines; messages to the user are still collected and checked in the
        // tests.
        FUi->SetLogSink([](const QString&) {});
        SetUserInteraction(FUi);
        SetHttpTransportSettings(QuickTransport());
        QDir().mkpath(Comm());
        QDir().mkpath(Temp());
        SetSetting("verseon_serveradres", FServer.Url(QStringLiteral("/verseon")));
        SetSetting("verseon_comm_folder", Comm());
        SetSetting("verseon_temp_folder", Temp());
        SetSetting("doelbestanden", FRoot.filePath(QStringLiteral("dossiers")));
        FPeer = std::make_unique<VerseonStandIn>(FServer);
        // The three documents cover the three preview pages: a PDF, an image, and a type that has
        // no preview.
        FPeer->AddDocument(QStringLiteral("VZ-1"), QStringLiteral("VD-PDF"), QStringLiteral("aanvraag.pdf"),
                           PdfBytes());
        FPeer->AddDocument(QStringLiteral("VZ-1"), QStringLiteral("VD-PNG"), QStringLiteral("tekening.png"),
                           PngBytes());
        FPeer->AddDocument(QStringLiteral("VZ-1"), QStringLiteral("VD-XYZ"), QStringLiteral("bijlage.xyz"),
                           "?");
        InstallVerseon(*FMod, nullptr);
        // The form exists only after the coupling is installed, so this order matters.
        FForm = VerseonScherm();
    }
    void TearDown() override
    {
        // These registrations are global and refer to objects of this fixture. They are undone
        // here, while those objects still exist, so that the next test does not meet them.
        RemoveVerseon();
        SetDocumentStoreFactory(nullptr);
        ResetCouplingServices();
        ResetHttpTransportSettings();
        SetUserInteraction(nullptr);
    }
    QString Comm() const { return FRoot.filePath(QStringLiteral("comm")); }
    QString Temp() const { return FRoot.filePath(QStringLiteral("temp")); }
    // Changes a setting of area 1 by its name. It only updates, so the setting must already have a
    // row there; a name without one changes nothing. The values are bound, so a path needs no
    // quoting.
    void SetSetting(const char* Name, const QString& Value)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromLatin1(Name)}});
        // Committed, so that a rollback of a refused intake does not take the settings along.
        FFix->Db().CommitRetaining();
    }
    // Puts a request in the folder that the coupling reads and returns its path, as the dialog and
    // the intake expect it.
    QString Schrijf(const QString& Naam, const QByteArray& Inhoud)
    {
        const QString file = QDir(Comm()).filePath(Naam);
        WriteFileBytes(file, Inhoud);
        return file;
    }
    int Count(const QString& Sql) { return FFix->Db().GetInteger(Sql, 0); }
    // The row counts of the four tables an intake writes to. The default comparison lets one check
    // cover them all.
    struct TTelling {
        int Subjecten, Bedrijven, Processen, Zaken;
        bool operator==(const TTelling&) const = default;
    };
    TTelling Tel()
    {
        return {Count(QStringLiteral("SELECT COUNT(*) FROM SUBJECT")),
                Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJF")),
                Count(QStringLiteral("SELECT COUNT(*) FROM PROCES")),
                Count(QStringLiteral("SELECT COUNT(*) FROM ZAAK"))};
    }
    QListWidget& Edges() { return *Child<QListWidget>(*FForm, QStringLiteral("lbxProcesses")); }
    QPushButton& OK() { return *Child<QPushButton>(*FForm, QStringLiteral("btnOK")); }
    // Clicks the row of the given start edge as a user would. List items are not widgets, so the
    // click goes to the viewport at the middle of the item's rectangle, which is in viewport
    // coordinates. If the edge is not listed nothing is clicked and OK stays as it was.
    void KiesEdge(int EdgeID)
    {
        for (int i = 0; i < Edges().count(); ++i)
            if (Edges().item(i)->data(Qt::UserRole).toInt() == EdgeID) {
                QListWidgetItem* item = Edges().item(i);
                QTest::mouseClick(Edges().viewport(), Qt::LeftButton, {},
                                  Edges().visualItemRect(item).center());
            }
    }

    // Members are destroyed in reverse order: the peer goes before the server it was given, and
    // the data module before the database it works on.
    QTemporaryDir FRoot;
    TestHttpServer FServer;
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodData> FMod;
    std::shared_ptr<THeadlessUserInteraction> FUi;
    std::unique_ptr<VerseonStandIn> FPeer;
    TfrmVerseon* FForm = nullptr;
};

TEST_P(VerseonIntakeTest, TrayRowsFromTheFolderAndTheFolderErrors)
{
    TVerseonDienst& dienst = *CouplingServices().Verseon;
    // An existing but empty folder gives no rows and no message, unlike the missing folder at the
    // end of this test.
    EXPECT_TRUE(dienst.Verzoeken(1).empty());
    EXPECT_TRUE(FUi->Messages().isEmpty());
    TNaw naw;
    Schrijf(QStringLiteral("b.xml"), Verzoek(&naw, QStringLiteral("VZ-1")));
    // The first request has already been turned into bytes, so changing naw affects only the
    // second.
    naw.Naam = QStringLiteral("Eerste");
    Schrijf(QStringLiteral("a.xml"), Verzoek(&naw, QStringLiteral("VZ-2")));
    Schrijf(QStringLiteral("kapot.xml"), "<soapenv:Envelope>");
    Schrijf(QStringLiteral("anders.txt"), "x");
    const auto rows = dienst.Verzoeken(1);
    // Four files give two rows: the one that does not parse and the one that is not XML are passed
    // over without a message. The rows come in order of file name, so a.xml is first although it
    // was written last.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Naam, QStringLiteral("Eerste"));
    EXPECT_EQ(rows[0].Straat, QStringLiteral("Kade 3 b"));
    EXPECT_EQ(rows[0].Bestand, QDir(Comm()).filePath(QStringLiteral("a.xml")));
    EXPECT_EQ(rows[1].Naam, QStringLiteral("Nieuw & Co"));

    // The new setting is picked up by the next call, without installing the coupling again.
    SetSetting("verseon_comm_folder", FRoot.filePath(QStringLiteral("weg")));
    EXPECT_TRUE(dienst.Verzoeken(1).empty());
    ASSERT_EQ(FUi->Messages().size(), 1);
    EXPECT_TRUE(
        FUi->Messages().first().contains(QStringLiteral("De Verseon Communicatie Folder is niet gevonden")));
}

TEST_P(VerseonIntakeTest, TheDialogListsStartEdgesAndShowsEachPreviewPage)
{
    TNaw naw;
    const QString file = Schrijf(QStringLiteral("v.xml"),
                                 Verzoek(&naw, QStringLiteral("VZ-1"),
                                         {{QStringLiteral("aanvraag.pdf"), QStringLiteral("VD-PDF")},
                                          {QStringLiteral("tekening.png"), QStringLiteral("VD-PNG")},
                                          {QStringLiteral("bijlage.xyz"), QStringLiteral("VD-XYZ")},
                                          {QStringLiteral("../../ontsnapt.png"), QStringLiteral("VD-PNG")}}));
    // A known description makes the text of the start edge predictable: the description, two
    // spaces, and the product type in brackets.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE STEP SET DESCRIPTION = 'Aanvraag ontvangen' WHERE STEPID = 1"));
    FForm->VulDialoog(file);
    ASSERT_EQ(Edges().count(), 1);
    EXPECT_EQ(Edges().item(0)->text(),
              QStringLiteral("Aanvraag ontvangen  (") + FMod->GetProduktType(1) + u')');
    EXPECT_EQ(Edges().item(0)->data(Qt::UserRole).toInt(), fixture::EdgeStart);
    // OK waits for a start edge to be chosen, as the check after KiesEdge shows.
    EXPECT_FALSE(OK().isEnabled());
    EXPECT_EQ(Child<QLabel>(*FForm, QStringLiteral("pnlBedrijfsnaam"))->text(), QStringLiteral("Nieuw & Co"));
    // The dialog writes the number and letter together, "Kade 3b", where the tray row has "Kade 3
    // b".
    EXPECT_EQ(Child<QLabel>(*FForm, QStringLiteral("pnlAdres"))->text(), QStringLiteral("Kade 3b"));
    // The keys keep the order of the documents in the request, and one that occurs twice is kept
    // twice, so the positions match those in the combo box.
    EXPECT_EQ(FForm->RegistratieCodeLijst(),
              (QStringList{QStringLiteral("VD-PDF"), QStringLiteral("VD-PNG"), QStringLiteral("VD-XYZ"),
                           QStringLiteral("VD-PNG")}));
    FForm->resize(820, 540);
    // Shown before KiesEdge, which clicks at real positions in the list.
    FForm->show();
    KiesEdge(fixture::EdgeStart);
    EXPECT_TRUE(OK().isEnabled());

    // The first document is previewed at once.
    EXPECT_EQ(FForm->VoorbeeldPagina(), 1);
    // Stops the test here if there is no viewer, because getekend uses it without a check.
    ASSERT_NE(FForm->PdfViewer(), nullptr);
    const QString pngs = QStringLiteral(QT_TESTCASE_BUILDDIR "/verseon-png/");
    QDir().mkpath(pngs);
    // The viewer draws its pages in the background: the picture once the text is on it.
    const auto getekend = [&] {
        const QImage beeld = FForm->PdfViewer()->viewport()->grab().toImage();
        // Every second pixel in both directions is enough to hit the large letters. A gray value
        // below 60 is near black, which the light page itself does not reach.
        for (int y = 0; y < beeld.height(); y += 2)
            for (int x = 0; x < beeld.width(); x += 2)
                if (qGray(beeld.pixel(x, y)) < 60)
                    return true;
        return false;
    };
    // Keeps handling events while it waits, so the viewer can draw, and gives up after ten
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor(getekend, 10000));
    FForm->grab().save(pngs + QStringLiteral("verseon-pdf.png"));
    auto* combo = Child<QComboBox>(*FForm, QStringLiteral("cbxGeselecteerdDocument"));
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user, so the signal is emitted by hand.
    const auto kies = [&](int i) {
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    };
    kies(1);
    EXPECT_EQ(FForm->VoorbeeldPagina(), 0);
    // The viewer is removed as soon as another kind of document is chosen, so a pointer to it must
    // not be kept.
    EXPECT_EQ(FForm->PdfViewer(), nullptr);
    FForm->grab().save(pngs + QStringLiteral("verseon-plaatje.png"));
    kies(2);
    EXPECT_EQ(FForm->VoorbeeldPagina(), 2);
    FForm->grab().save(pngs + QStringLiteral("verseon-geen-voorbeeld.png"));
    // A description with a path names a file inside the temporary folder only.
    kies(3);
    EXPECT_EQ(FForm->VoorbeeldPagina(), 0);
    EXPECT_TRUE(QFile::exists(QDir(Temp()).filePath(QStringLiteral("ontsnapt.png"))));
    EXPECT_FALSE(QFile::exists(FRoot.filePath(QStringLiteral("ontsnapt.png"))));
    EXPECT_TRUE(FUi->Messages().isEmpty()) << FUi->Messages().join(u'\n').toStdString();
    FForm->hide();
}

TEST_P(VerseonIntakeTest, TheSubjectIsFoundByKeyCompanyOrSubpersonElseMade)
{
    TVerseonIntake intake(*FMod, 1);
    // Gives the fixture person a key of its own for the first case in the table.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE SUBJECT SET VERSEONSLEUTEL = 'K-2' WHERE SUBJECTID = %1")
            .arg(fixture::SubjectPersoon));
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE SUBPERSOON SET STRAATLETTER = 'a' WHERE SUBPERSOONID = %1")
            .arg(fixture::SubPersoon));
    // The cases follow the order of the search. K-2 finds the person although the address is the
    // company's, so the key goes before the address. The unknown key K-9 falls back on the
    // address, where 1234ab equals 1234AB. A subperson's address leads to the person it belongs
    // to. Another house number or an extra letter gives no match, which is -1.
    struct TGeval {
        const char* Wat;
        QString Sleutel, Postcode, Nummer, Letter;
        int Subject;
    } gevallen[] = {
        {"key", QStringLiteral("K-2"), QStringLiteral("1234AB"), QStringLiteral("1"), QString(),
         fixture::SubjectPersoon},
        {"company, other case", QStringLiteral("K-9"), QStringLiteral("1234ab"), QStringLiteral("1"),
         QString(), fixture::SubjectBedrijf},
        {"subperson, letter in other case", QString(), QStringLiteral("1235ef"), QStringLiteral("7"),
         QStringLiteral("A"), fixture::SubjectPersoon},
        {"number differs", QString(), QStringLiteral("1234AB"), QStringLiteral("2"), QString(), -1},
        {"letter differs", QString(), QStringLiteral("1234AB"), QStringLiteral("1"), QStringLiteral("c"), -1},
    };
    for (const TGeval& g : gevallen) {
        TVerseonVerzoek v;
        v.Sleutel2 = g.Sleutel;
        v.Postcode = g.Postcode;
        v.Huisnummer = g.Nummer;
        v.Huisletter = g.Letter;
        // The text in Wat tells which case of the table failed.
        EXPECT_EQ(intake.ZoekSubject(v), g.Subject) << g.Wat;
    }

    // No match: an "Overig" subject with its company and the Verseon key, the raw values bound.
    FMod->SetGebruikernummer(fixture::Medewerker);
    // The doubled quote is SQL for a single one, so the name becomes Mark O'Brien. It returns
    // below as the owner of the new subject, which shows that the quote survives the intake.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET NAAM = 'Mark O''Brien' WHERE GEBRUIKERID = %1")
            .arg(fixture::Medewerker));
    TNaw naw;
    naw.Naam = QStringLiteral("O'Brien & Zn");
    const QString file = Schrijf(QStringLiteral("v.xml"), Verzoek(&naw, QStringLiteral("REG'2024-1")));
    const TTelling voor = Tel();
    intake.NeemOp(file, fixture::EdgeStart);
    // One request adds exactly one row to each of the four tables.
    EXPECT_EQ(Tel(), (TTelling{voor.Subjecten + 1, voor.Bedrijven + 1, voor.Processen + 1, voor.Zaken + 1}));
    const int s = intake.SubjectID();
    TQueryHandle q = FFix->Db().OpenQuery(
        QStringLiteral(
            "SELECT S.NAAM, S.SUBJECTTYPE, S.VERSEONSLEUTEL, S.EIGENAAR, S.PLAATS, B.NAAM, B.POSTCODE, "
            "B.STRAAT, B.STRAATNUMMER, B.STRAATLETTER FROM SUBJECT S JOIN BEDRIJF B ON B.SUBJECTNR = "
            "S.SUBJECTID WHERE S.SUBJECTID = %1")
            .arg(s));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Value(0).toString(), QStringLiteral("O'Brien & Zn"));
    EXPECT_EQ(q->Value(1).toString(), QStringLiteral("Overig"));
    EXPECT_EQ(q->Value(2).toString(), QStringLiteral("NAW-1"));
    EXPECT_EQ(q->Value(3).toString(), QStringLiteral("Mark O'Brien"));
    EXPECT_EQ(q->Value(4).toString(), QStringLiteral("Haven"));
    EXPECT_EQ(q->Value(5).toString(), QStringLiteral("O'Brien & Zn"));
    // The postcode 9999zz from the request is stored in capitals.
    EXPECT_EQ(q->Value(6).toString(), QStringLiteral("9999ZZ"));
    // The street holds the full line, while the number and the letter are also stored apart in the
    // two columns after it.
    EXPECT_EQ(q->Value(7).toString(), QStringLiteral("Kade 3 b"));
    EXPECT_EQ(q->Value(8).toInt(), 3);
    EXPECT_EQ(q->Value(9).toString(), QStringLiteral("b"));
    q.Close();
    EXPECT_EQ(
        FFix->Db().GetText(
            QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %1").arg(intake.ZaakID())),
        QStringLiteral("REG'2024-1"));
    // The identification in the request serves twice: as registration number above and as the
    // Verseon key of the case here.
    EXPECT_EQ(
        FFix->Db().GetText(
            QStringLiteral("SELECT VERSEONZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %1").arg(intake.ZaakID())),
        QStringLiteral("REG'2024-1"));
    // The process points to the new case, so the two were stored as one whole.
    EXPECT_EQ(FFix->Db().GetInteger(
                  QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = %1").arg(intake.ProcesID()), 0),
              intake.ZaakID());
    // Committed: a rollback keeps it.
    FFix->Db().Rollback();
    EXPECT_EQ(Tel().Subjecten, voor.Subjecten + 1);
    // The same applicant again is found by the key.
    TVerseonVerzoek again;
    // Only the key is filled in, so an address cannot be what finds the subject.
    again.Sleutel2 = QStringLiteral("NAW-1");
    EXPECT_EQ(intake.ZoekSubject(again), s);
}

TEST_P(VerseonIntakeTest, CancelGivesMinusOneAndNothing)
{
    TNaw naw;
    const QString file = Schrijf(QStringLiteral("v.xml"), Verzoek(&naw, QStringLiteral("VZ-1")));
    const TTelling voor = Tel();
    // Three different values that no intake would hand back together, so the check below shows
    // that cancelling leaves the caller's variables alone.
    int subject = 11, proces = 12, zaak = 13;
    OnNextModal([](QWidget& d) {
        QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("btnAnnuleren")), Qt::LeftButton);
    });
    EXPECT_EQ(CouplingServices().Verseon->OpenZaak(1, file, subject, proces, zaak), -1);
    EXPECT_EQ(std::tuple(subject, proces, zaak), std::tuple(11, 12, 13));
    EXPECT_EQ(Tel(), voor);
    // The file stays in the folder, so the request can still be taken in later.
    EXPECT_TRUE(QFile::exists(file));
}

TEST_P(VerseonIntakeTest, OkTakesTheRequestInAndARefusedIntakeKeepsNothingAndStaysOpen)
{
    TNaw naw;
    // A registration number that a case already has: the case is refused, after subject and
    // process were written.
    const QString kapot = Schrijf(QStringLiteral("kapot.xml"), Verzoek(&naw, QStringLiteral("DH-2024-001")));
    const TTelling voor = Tel();
    int subject = -1, proces = -1, zaak = -1;
    bool bleefOpen = false;
    OnNextModal([&](QWidget& d) {
        KiesEdge(fixture::EdgeStart);
        QTest::mouseClick(&OK(), Qt::LeftButton);
        // Read inside the handler, straight after the click on OK: the refusal has been reported
        // by then and the dialog should still be there.
        bleefOpen = d.isVisible();
        // A refused intake does not close the dialog, so without this click OpenZaak would not
        // return.
        QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("btnAnnuleren")), Qt::LeftButton);
    });
    EXPECT_EQ(CouplingServices().Verseon->OpenZaak(1, kapot, subject, proces, zaak), -1);
    EXPECT_TRUE(bleefOpen);
    ASSERT_EQ(FUi->Messages().size(), 1);
    EXPECT_TRUE(FUi->Messages().first().startsWith(QStringLiteral("Het verzoek is niet opgenomen")));
    // All four counts are as before, so the subject and process written ahead of the refused case
    // were undone with it.
    EXPECT_EQ(Tel(), voor);
    EXPECT_TRUE(QFile::exists(kapot));

    // A request without NAW is refused before anything is written.
    TVerseonIntake intake(*FMod, 1);
    const QString zonder = Schrijf(QStringLiteral("zonder.xml"), Verzoek(nullptr, QStringLiteral("VZ-3")));
    // Called without the dialog, so the exception reaches the test instead of becoming a message.
    EXPECT_THROW(intake.NeemOp(zonder, fixture::EdgeStart), Exception);
    EXPECT_EQ(Tel(), voor);

    const QString goed = Schrijf(QStringLiteral("goed.xml"), Verzoek(&naw, QStringLiteral("VZ-1")));
    // No cancel is needed here: after a successful intake OK closes the dialog itself.
    OnNextModal([&](QWidget&) {
        KiesEdge(fixture::EdgeStart);
        QTest::mouseClick(&OK(), Qt::LeftButton);
    });
    // The result is the start edge that was chosen, where a cancelled dialog gives -1, and the
    // three variables now hold the new keys.
    EXPECT_EQ(CouplingServices().Verseon->OpenZaak(1, goed, subject, proces, zaak), fixture::EdgeStart);
    EXPECT_GT(subject, 0);
    EXPECT_EQ(FFix->Db().GetInteger(
                  QStringLiteral("SELECT SUBJECTNR FROM PROCES WHERE PROCESID = %1").arg(proces), 0),
              subject);
    EXPECT_EQ(
        FFix->Db().GetText(QStringLiteral("SELECT VERSEONZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
        QStringLiteral("VZ-1"));
    // Still compared with the counts from the start of the test: of the three requests only the
    // last one left a case.
    EXPECT_EQ(Tel().Zaken, voor.Zaken + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, VerseonIntakeTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

} // namespace
