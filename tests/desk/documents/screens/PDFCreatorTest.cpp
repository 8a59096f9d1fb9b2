// PDF conversion through the real LibreOffice on an .rtf and a .docx of the fixture's company:
// the free PDF names, the rows repointed (a permit of another product type untouched), the
// originals removed or kept, and a temporary folder that is not empty refused.
#include "common/UserInteraction.h"
#include "desk/documents/screens/uPDFCreator.h"
#include "domain/dmData.h"
#include "tests/desk/documents/DocxFixture.h"
#include "tests/domain/DomainTestBase.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

using namespace testsupport;
using namespace docxfixture;

namespace {

// Each test puts source files on disk and matching DOCUMENT rows in the database, runs
// ConvertRtfToPdf and then reads both back. Rows hold bare file names, so a file in FBase and its
// row belong together only through that name.
class PDFCreatorConversionTest : public DomainTest {
public:
    // When the base set-up leaves FMod empty this returns early, and FData stays null; TearDown
    // has to cope with that. The assertion on the temporary folder is fatal, so the test body does
    // not run when there is no folder to work in.
    void SetUp() override
    {
        DomainTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        // The form is given only the root, through the doelbestanden setting, and looks for the
        // files in subfolder 1 of it. Changing this path without the setting makes the sources
        // unfindable.
        FBase = FDir.path() + QStringLiteral("/1/");
        // Only the path is set here; the folder itself is not created. The conversion therefore
        // starts without it, except in the test that makes it beforehand.
        FTemp = FDir.path() + QStringLiteral("/temp/");
        QDir().mkpath(FBase);
        SetSetting(QStringLiteral("doelbestanden"), FDir.path());
        SetSetting(QStringLiteral("pdfcreatie_temp_directory"), FTemp);
        SetSetting(QStringLiteral("conversietool"), QStringLiteral("pdfcreator"));
        SetSetting(QStringLiteral("locatie_pdfcreator"), QStringLiteral("soffice"));
        Db().CommitRetaining();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
    }
    // The data module was built on the database of the base fixture, so it has to go before the
    // base TearDown. DataModuleDestroy comes first because it needs the object that reset() then
    // deletes.
    void TearDown() override
    {
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        DomainTest::TearDown();
    }
    // The one parameter n fills both NAAM and PAD. The checksum gets a value that is not NULL on
    // purpose: only then does a NULL after the run prove that the conversion cleared it.
    void AddDoc(int Id, const QString& Pad)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, ZAAKNR, PRODUKTTYPENR, NAAM, PAD, "
                "MD5CHECKSUM) VALUES (:id, 1, 1, 1, 1, :n, :n, 'ABC')"),
            {{QStringLiteral("id"), Id}, {QStringLiteral("n"), Pad}});
        Db().CommitRetaining();
    }
    // The QFile is closed when the helper returns, so the whole text is on disk before a
    // conversion starts. A failed assertion here ends only the helper, not the test that called
    // it.
    void WriteRtf(const QString& Name)
    {
        QFile f(FBase + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Besluit op de aanvraag.\\par}");
    }
    // Loads the file instead of trusting its extension, so a missing, empty or truncated PDF gives
    // false.
    static bool IsPdf(const QString& File)
    {
        QPdfDocument doc;
        return doc.load(File) == QPdfDocument::Error::None && doc.pageCount() >= 1;
    }
    // The cast is to a reference: with any other implementation installed it throws std::bad_cast
    // instead of handing out a null pointer.
    THeadlessUserInteraction& Ui() { return dynamic_cast<THeadlessUserInteraction&>(UserInteraction()); }

    QTemporaryDir FDir;
    QString FBase;
    QString FTemp;
    std::unique_ptr<TmodData> FData;
};

// The number in the new name is the first one free for the base name, whatever the extension. For
// brief.rtf nothing numbered exists, which gives brief (1).pdf; for besluit.docx the number 1 is
// occupied by besluit (1).doc, which gives besluit (2).pdf, although no besluit (1).pdf exists.
TEST_P(PDFCreatorConversionTest, RtfAndDocxBecomePdfsUnderFreeNames)
{
    WriteRtf(QStringLiteral("brief.rtf"));
    TDocx docx;
    docx.Body = P(QStringLiteral("Vergunning verleend."));
    Write(FBase + QStringLiteral("besluit.docx"), docx);
    // An empty file will do, since it only has to occupy the name.
    QFile taken(FBase + QStringLiteral("besluit (1).doc"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    AddDoc(201, QStringLiteral("brief.rtf"));
    AddDoc(202, QStringLiteral("besluit.docx"));
    // The permit of the case names the letter; one of another product type keeps its name.
    Exec(QStringLiteral(
        "INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR, ZAAKNR, PAD) VALUES (901, 1, 1, "
        "1, 'brief.rtf')"));
    // Case and path equal those of permit 901, and only the product type differs: 3 against the 1
    // of the document. Repointing by case and file name alone would change this row too.
    Exec(QStringLiteral(
        "INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR, ZAAKNR, PAD) VALUES (902, 1, 3, "
        "1, 'brief.rtf')"));
    // The company's last screening names the letter and follows it; an earlier one keeps its name.
    Exec(QStringLiteral("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, DATUM, DOCUMENT) VALUES (801, 1, "
                        "'2024-05-01 00:00:00', 'brief.rtf')"));
    Exec(QStringLiteral("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, DATUM, DOCUMENT) VALUES (802, 1, "
                        "'2023-01-01 00:00:00', 'brief.rtf')"));
    // A screening without a date must not pass for the last one. Databases differ in whether NULL
    // sorts first or last, so a plain descending order on DATUM could pick this row.
    Exec(QStringLiteral("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, DATUM, DOCUMENT) VALUES (803, 1, NULL, "
                        "'brief.rtf')"));
    Db().CommitRetaining();
    // Leaves only the messages of this run, which are printed when the check on ErrorOccurred
    // fails.
    Ui().ClearMessages();
    TfrmPDFCreator creator(*FData);
    creator.ConvertRtfToPdf(fixture::SubjectBedrijf, 1);
    EXPECT_FALSE(creator.ErrorOccurred()) << Ui().Messages().join(u'\n').toStdString();
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 201")),
              QStringLiteral("brief (1).pdf"));
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 202")),
              QStringLiteral("besluit (2).pdf"));
    // Both rows started with checksum 'ABC', which belonged to the contents of the original file
    // and says nothing about the PDF.
    EXPECT_EQ(
        Count(QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTID IN (201, 202) AND MD5CHECKSUM IS NULL")),
        2);
    EXPECT_TRUE(IsPdf(FBase + QStringLiteral("brief (1).pdf")));
    EXPECT_TRUE(IsPdf(FBase + QStringLiteral("besluit (2).pdf")));
    // The sources disappear because pdfcreatie_bewaar_origineel is not set in this test; with the
    // value ja they stay.
    EXPECT_FALSE(QFileInfo::exists(FBase + QStringLiteral("brief.rtf")));
    EXPECT_FALSE(QFileInfo::exists(FBase + QStringLiteral("besluit.docx")));
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = 901")),
              QStringLiteral("brief (1).pdf"));
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = 902")),
              QStringLiteral("brief.rtf"));
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM BIBOB WHERE BIBOBID = 801")),
              QStringLiteral("brief (1).pdf"));
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM BIBOB WHERE BIBOBID = 802")),
              QStringLiteral("brief.rtf"));
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM BIBOB WHERE BIBOBID = 803")),
              QStringLiteral("brief.rtf"));
    // QDir::isEmpty is also true for a folder that does not exist, so this holds whether the run
    // empties the folder or removes it.
    EXPECT_TRUE(QDir(FTemp).isEmpty());
}

// With the original kept, the source row must keep its path, and the PDF gets a DOCUMENT row of
// its own with the subject and case of the source.
TEST_P(PDFCreatorConversionTest, KeepOriginalAddsARow)
{
    SetSetting(QStringLiteral("pdfcreatie_bewaar_origineel"), QStringLiteral("ja"));
    Db().CommitRetaining();
    WriteRtf(QStringLiteral("brief.rtf"));
    AddDoc(211, QStringLiteral("brief.rtf"));
    TfrmPDFCreator creator(*FData);
    creator.ConvertRtfToPdf(fixture::SubjectBedrijf, 1);
    EXPECT_FALSE(creator.ErrorOccurred()) << Ui().Messages().join(u'\n').toStdString();
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 211")),
              QStringLiteral("brief.rtf"));
    // The number of the new row is not known beforehand, so it is found by its path. The count of
    // exactly 1 also rules out a second insert.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"),
                    QStringLiteral("PAD = 'brief (1).pdf' AND SUBJECTNR = 1 AND ZAAKNR = 1")),
              1);
    EXPECT_TRUE(QFileInfo::exists(FBase + QStringLiteral("brief.rtf")));
    EXPECT_TRUE(IsPdf(FBase + QStringLiteral("brief (1).pdf")));
}

// One empty file in the temporary folder is enough to refuse the run. The refusal must come before
// anything is changed, so both the row and the source are checked afterwards.
TEST_P(PDFCreatorConversionTest, ATemporaryFolderThatIsNotEmptyIsRefused)
{
    WriteRtf(QStringLiteral("brief.rtf"));
    AddDoc(221, QStringLiteral("brief.rtf"));
    QDir().mkpath(FTemp);
    QFile old(FTemp + QStringLiteral("oud.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    Ui().ClearMessages();
    TfrmPDFCreator creator(*FData);
    creator.ConvertRtfToPdf(fixture::SubjectBedrijf, 1);
    EXPECT_TRUE(creator.ErrorOccurred());
    // Fatal, because the checks below index the first message and an empty list has none.
    ASSERT_EQ(Ui().Messages().size(), 1);
    // The text is checked in two parts because the path of the folder, different in each run,
    // stands between them.
    EXPECT_TRUE(Ui().Messages()[0].startsWith(
        QStringLiteral("Er is iets foutgegaan bij de conversie. De oorspronkelijke foutmelding is: Map ")));
    EXPECT_TRUE(Ui().Messages()[0].contains(QStringLiteral("is niet leeg.")));
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 221")),
              QStringLiteral("brief.rtf"));
    EXPECT_TRUE(QFileInfo::exists(FBase + QStringLiteral("brief.rtf")));
}

// The hot folder's tool: writes the PDF of a.rtf in two halves some ticks apart; b.rtf never.
TEST_P(PDFCreatorConversionTest, HotFolderTakesOnlyCompletePdfsAndStopsOnNo)
{
    // The other hot folder test writes this value in lower case; both spellings have to select the
    // same way of working.
    SetSetting(QStringLiteral("conversietool"), QStringLiteral("PDF-XChange"));
    Db().CommitRetaining();
    WriteRtf(QStringLiteral("a.rtf"));
    WriteRtf(QStringLiteral("b.rtf"));
    AddDoc(231, QStringLiteral("a.rtf"));
    AddDoc(232, QStringLiteral("b.rtf"));
    QByteArray pdf;
    {
        // The block is there for its end: the painter is destroyed first and completes the PDF,
        // then the writer, then the buffer. Only after that does pdf hold the whole file that the
        // timer cuts in two.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter p(&writer);
        p.drawText(100, 100, QStringLiteral("a"));
    }
    // Stays 0 until a.rtf arrives in the temporary folder and counts on from there, even after the
    // form has wiped that copy.
    int tick = 0;
    bool halfSeen = false;
    QWidget* modal = nullptr; // what takes the input while the form waits
    QTimer tool;
    tool.setInterval(100);
    // Runs on the same thread, from the event loop that turns while the form waits inside
    // ConvertRtfToPdf. A wait that does not process events would never let this tool write
    // anything.
    QObject::connect(&tool, &QTimer::timeout, [&] {
        if (!QFileInfo::exists(FTemp + QStringLiteral("a.rtf")) && tick == 0)
            return;
        ++tick;
        modal = QApplication::activeModalWidget();
        QFile out(FTemp + QStringLiteral("a.pdf"));
        if (tick == 1) {
            // The file closes when the lambda returns, so the first half really is on disk for the
            // polls that follow.
            out.open(QIODevice::WriteOnly);
            out.write(pdf.left(pdf.size() / 2));
        } else if (tick == 5) {
            // Four intervals after the first half was written, the file must still be there and
            // row 231 must still name a.rtf. Had the form taken the half, one of the two would
            // have changed.
            halfSeen =
                QFileInfo::exists(FTemp + QStringLiteral("a.pdf")) &&
                Count(QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTID = 231 AND PAD = 'a.rtf'")) == 1;
            // left and mid cut at the same position, so the halves join without loss for an odd
            // size too: of 7 bytes the first part has 3 and the second 4.
            out.open(QIODevice::Append);
            out.write(pdf.mid(pdf.size() / 2));
        }
    });
    tool.start();
    Ui().ClearMessages();
    // No PDF ever comes for b.rtf, so the form ends up asking whether to wait longer. This No ends
    // the wait; with Yes it would go on.
    Ui().QueueAnswer(mrNo);
    TfrmPDFCreator creator(*FData);
    creator.SetPollInterval(100);
    // The 2 returns as the number of seconds in the question checked below.
    creator.SetMaxWachttijd(2);
    creator.ConvertRtfToPdf(fixture::SubjectBedrijf, 1);
    tool.stop();
    EXPECT_EQ(modal, &creator);
    EXPECT_TRUE(halfSeen); // the half-written PDF stood for several checks and was not taken
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 231")),
              QStringLiteral("a (1).pdf"));
    EXPECT_TRUE(IsPdf(FBase + QStringLiteral("a (1).pdf")));
    EXPECT_FALSE(QFileInfo::exists(FBase + QStringLiteral("a.rtf")));
    // Stopping leaves the unconverted document as it was, in the database and on disk, while a.rtf
    // has already been completed.
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 232")),
              QStringLiteral("b.rtf"));
    EXPECT_TRUE(QFileInfo::exists(FBase + QStringLiteral("b.rtf")));
    const QString messages = Ui().Messages().join(u'|');
    EXPECT_TRUE(messages.contains(
        QStringLiteral("Er is al meer dan 2 seconden geen bestand meer geconverteerd. Wilt u "
                       "nog langer wachten?")))
        << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("Het gaat om b.rtf."))) << messages.toStdString();
    EXPECT_FALSE(QFileInfo::exists(FTemp + QStringLiteral("a.rtf"))); // the converted copy is wiped
}

// The hot folder's tool writes "brief _2_.pdf" for "brief (2).rtf" (no parentheses in its names)
// and keeps its input busy (a folder in its place): the PDF is taken, the copy that cannot be
// wiped is named in a warning once the waiting time has passed.
TEST_P(PDFCreatorConversionTest, HotFolderNameWithoutParenthesesAndACopyThatStays)
{
    SetSetting(QStringLiteral("conversietool"), QStringLiteral("pdf-xchange"));
    Db().CommitRetaining();
    WriteRtf(QStringLiteral("brief (2).rtf"));
    AddDoc(241, QStringLiteral("brief (2).rtf"));
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter p(&writer);
        p.drawText(100, 100, QStringLiteral("brief"));
    }
    QTimer tool;
    tool.setInterval(50);
    QObject::connect(&tool, &QTimer::timeout, [&] {
        const QString input = FTemp + QStringLiteral("brief (2).rtf");
        // False before the input arrives and also once a folder has taken its place, so the tool
        // does its work once.
        if (!QFileInfo(input).isFile())
            return;
        QFile::remove(input);
        // The subfolder keeps the folder from being empty, so neither removing a file nor removing
        // an empty directory gets rid of it.
        QDir().mkpath(input + QStringLiteral("/bezig"));
        QFile out(FTemp + QStringLiteral("brief _2_.pdf"));
        out.open(QIODevice::WriteOnly);
        out.write(pdf);
    });
    tool.start();
    Ui().ClearMessages();
    TfrmPDFCreator creator(*FData);
    creator.SetPollInterval(100);
    creator.SetMaxWachttijd(1);
    creator.ConvertRtfToPdf(fixture::SubjectBedrijf, 1);
    tool.stop();
    const QString pad = Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 241"));
    EXPECT_EQ(pad, QStringLiteral("brief (3).pdf")); // the free number after the source's own
    EXPECT_TRUE(IsPdf(FBase + pad));
    EXPECT_FALSE(QFileInfo::exists(FBase + QStringLiteral("brief (2).rtf")));
    EXPECT_FALSE(QFileInfo::exists(FTemp + QStringLiteral("brief _2_.pdf")));
    const QString messages = Ui().Messages().join(u'|');
    // Under load the wait-longer question may come first (answered Yes): the warning then waits longer.
    EXPECT_TRUE(messages.contains(QStringLiteral("1 tijdelijke bestanden zijn na ")))
        << messages.toStdString();
    // The number of seconds between this part and the previous one is left unchecked, because it
    // grows when the wait is extended.
    EXPECT_TRUE(
        messages.contains(QStringLiteral(" seconden nog niet gewist. Het gaat om brief (2).rtf in map ") +
                          FTemp + QStringLiteral(". Probeer deze handmatig te wissen.")))
        << messages.toStdString();
    // A copy that stays behind leads to a warning only; the conversion itself counts as
    // successful.
    EXPECT_TRUE(creator.ErrorOccurred() == false);
}

DOMAIN_SUITE(PDFCreatorConversionTest);

} // namespace
