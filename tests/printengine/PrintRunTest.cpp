// The run in-process: the command line, reading the job file (line 9, the signals, the
// print data), the log of the run and its clean-up under a fixed clock, a forced target
// folder, and the multi-document run with its document numbers and pauses.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "desk/documents/uPrintJob.h"
#include "printengine/fmMain.h"
#include "printengine/uPrintRun.h"
#include "tests/printengine/PrintEngineTestBase.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using namespace testsupport;

namespace {

// Checks how a list of arguments splits into the job file's path and the switches. Arguments that
// are no switch are joined again with a blank, as in "/srv/x.prn /log /nodelete", and quotes and
// outer blanks around the path are dropped. "/PATCH=NOVELL" sets no flag and does not end up in
// the path, wherever it stands.
TEST(PrintCommandLine, SwitchesAndPaths)
{
    // The rows are filled by position, so the five values after the path are Log, NoDelete, Save,
    // Print and DontOpen. The third row reads false, false, true, false, true: "/SAVE" and
    // "/DONTOPEN" were given. A new flag put between these fields shifts the meaning of the rows
    // below.
    struct Case {
        QStringList Args;
        QString Path;
        bool Log, NoDelete, Save, Print, DontOpen;
    } cases[] = {
        {{"\"/srv/doel/17 brief.rtf.prn\"", "/PATCH=NOVELL"},
         "/srv/doel/17 brief.rtf.prn",
         false,
         false,
         false,
         false,
         false},
        {{"/PATCH=NOVELL", "/srv/doel/mijn map/1 a.rtf.prn", "/LOG", "/NODELETE", "/SAVE", "/PRINT",
          "/DONTOPEN"},
         "/srv/doel/mijn map/1 a.rtf.prn",
         true,
         true,
         true,
         true,
         true},
        {{"/srv/x.prn", "/DONTOPEN", "/PATCH=NOVELL", "/SAVE"},
         "/srv/x.prn",
         false,
         false,
         true,
         false,
         true},
        // lower case is no switch: it stays part of the path
        {{"/srv/x.prn", "/log", "/nodelete"}, "/srv/x.prn /log /nodelete", false, false, false, false, false},
        // switch-like words inside a path stay
        {{"/srv/LOGS/PRINTS/a /LOGb.prn", "/LOG"},
         "/srv/LOGS/PRINTS/a /LOGb.prn",
         true,
         false,
         false,
         false,
         false},
        {{"/srv/SAVE/NODELETE.prn"}, "/srv/SAVE/NODELETE.prn", false, false, false, false, false},
        {{"  /srv/a.prn  "}, "/srv/a.prn", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(u'|').toStdString());
        const TPrintParameters p = ParseCommandLine(c.Args);
        EXPECT_EQ(p.PrnBestand, c.Path);
        EXPECT_EQ(p.DoLog, c.Log);
        EXPECT_EQ(p.NoDelete, c.NoDelete);
        EXPECT_EQ(p.Save, c.Save);
        EXPECT_EQ(p.Print, c.Print);
        EXPECT_EQ(p.DontOpen, c.DontOpen);
        // Unattended has no column of its own: the rows leave the switch out, so it has to stay
        // off for them. The two checks after the loop cover the switch itself.
        EXPECT_FALSE(p.Unattended);
    }
    EXPECT_TRUE(ParseCommandLine({"/a.prn", "/UNATTENDED"}).Unattended);
    EXPECT_EQ(ParseCommandLine({"/a.prn", "/UNATTENDED"}).PrnBestand, "/a.prn");
}

// Takes the place of the status window: it keeps the texts the run reports in the order they came,
// so a test can look at them afterwards. It can also break a run off at a chosen status, which
// gives a failure in the middle of a run without damaging files or data.
class TRecordingView : public TPrintRunView {
public:
    void ShowStatus(const QString& Text) override
    {
        // The text is stored before the comparison, so a status that makes the run fail is still
        // the last one in Statuses.
        Statuses << Text;
        // An empty FailAt switches the failure off. The whole text has to match, so with several
        // documents the name and the "(2 van 3)" part pick out one of them.
        if (!FailAt.isEmpty() && Text == FailAt)
            throw Exception(QStringLiteral("gestopt bij ") + Text);
    }
    QString FailAt; // a status at which the run fails
    void SetCaption(const QString& Text) override { Captions << Text; }
    void SetStatusCaption(const QString& Text) override { StatusCaption = Text; }
    void SetBeschrijving(const QString& Text) override { Beschrijving = Text; }
    void Beep() override { ++Beeps; }
    QStringList Statuses;
    QStringList Captions;
    QString StatusCaption;
    QString Beschrijving;
    int Beeps = 0;
};

const TDateTime FixedNow = EncodeDateTime(2024, 4, 2, 10, 30, 0, 0);

// A test fills FRequest, lets Job write the job file from it, and hands that path to Run, which
// builds a run on a database object of its own. The results are then read from the target folder,
// FView, FHeadless and the log folder.
class PrintRunTest : public PrintEngineTest {
public:
    void SetUp() override
    {
        PrintEngineTest::SetUp();
        // Without FMod the base has stopped early too, so the folders and settings used below were
        // not made.
        if (!FMod)
            return;
        SetClock(std::make_shared<TFixedClock>(FixedNow));
        // The same object is registered for the program and kept here, so a test can read the
        // messages that a user would have had to answer. The sink drops their log text to keep the
        // test output quiet.
        FHeadless = std::make_shared<THeadlessUserInteraction>();
        FHeadless->SetLogSink([](const QString&) {});
        SetUserInteraction(FHeadless);
        FIni = FDir.filePath(QStringLiteral("jovik_ora.ini"));
        // The run does not share the fixture's connection: it opens the same database through this
        // connection file. Data that a test writes must therefore be committed before the run can
        // see it.
        WriteFile(FIni, IniText());
        FRequest.DoelDirectory = Doel();
        FRequest.SubjectID = fixture::SubjectBedrijf;
        FRequest.BedrijfID = fixture::Bedrijf;
        FRequest.ProcesID = fixture::ProcesLopend;
    }
    void TearDown() override
    {
        // The run holds a plain pointer to the database object, so it has to go first.
        FRun.reset();
        FRunDb.reset();
        Log().Flush();
        // The log outlives a single test. Without this, the types switched on by "/LOG" in one
        // test would still be on in the next, and tests that expect an empty log would fail.
        Log().SetLogTypes({});
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        PrintEngineTest::TearDown();
    }
    QString Job(const QString& Document, const QStringList& Signals = {})
    {
        // Commits what the test has changed so far, because the run reads through a second
        // connection. Changes made after this call need a commit of their own.
        Db().CommitRetaining();
        return WritePrintJob(Db(), FRequest, Document, fixture::Medewerker, Signals);
    }
    // The answer refers to the run held in FRun, so it is valid until the next call of Run. FView
    // is shared by the runs of one test: its statuses, captions and beeps add up over them.
    TPrintRun& Run(const QStringList& Args)
    {
        FRunDb = std::make_unique<TYolDatabase>();
        FRun = std::make_unique<TPrintRun>(FView, Args, FRunDb.get(), FIni);
        return *FRun;
    }
    // Joins the contents of the files in the log folder in order of name. Text of earlier runs in
    // the same test is included, so a hit does not prove which run wrote it. The flush comes first
    // because lines may still be waiting to be written.
    QString LogText()
    {
        Log().Flush();
        QString all;
        for (const QString& f : FilesIn(FDir.filePath(QStringLiteral("log"))))
            all += ReadFile(FDir.filePath(QStringLiteral("log/")) + f);
        return all;
    }
    // The caller owns the document. A root node taken from it and put into FRequest is valid just
    // as long as the document, so the result has to be kept in a variable until Job has run.
    TXmlDocPtr Xml(const QString& Text)
    {
        TXMLParseError error;
        return ParseXMLSafely(Text.toUtf8(), error, "UTF-8");
    }

    QString FIni;
    TPrintJobRequest FRequest;
    // Declared before FRun on purpose: members are destroyed in reverse order, so the view and the
    // database object are still there when the run goes.
    TRecordingView FView;
    std::shared_ptr<THeadlessUserInteraction> FHeadless;
    std::unique_ptr<TYolDatabase> FRunDb;
    std::unique_ptr<TPrintRun> FRun;
};
PRINTENGINE_SUITE(PrintRunTest);

TEST_P(PrintRunTest, ReadsTheJobFileIntoTheFiller)
{
    const QString path = FDir.filePath(QStringLiteral("hand.prn"));
    // Counted from zero, the lines are: 0 the description or forced folder, 1 the subject's name,
    // 2 to 5 the subject, company, sub-person and process, 6 the user, 7 the started file, 8 the
    // template, 9 the holders for multi-document runs, and from 10 on the print data up to
    // "signals:". The arguments follow in that same order.
    WriteFile(path,
              QStringLiteral("forcetargetfolder::%1\r\nCaf\u00e9\r\n%2\r\n%3\r\n-1\r\n%4\r\n%5\r\nm.mdlwf\r\n"
                             "brief.rtf\r\nBrief:leiding;zonder;Bijlage:a:b;na:laatste\r\n"
                             "<prints><x>1</x><linkdoc><id>7</id></linkdoc></prints>\r\nsignals:\r\n"
                             "Sig_A\r\nsig_b\r\n")
                  .arg(FDir.filePath(QStringLiteral("forced")))
                  .arg(fixture::SubjectBedrijf)
                  .arg(fixture::Bedrijf)
                  .arg(fixture::ProcesLopend)
                  .arg(fixture::Medewerker));
    TPrintRun& run = Run({path, "/PATCH=NOVELL"});
    // The steps are taken one by one instead of through RunJob, so that the filler can be examined
    // before a document is made. The order matters: the path comes from the parameters, and the
    // database is connected before the job file is read.
    run.ParseParameters();
    ASSERT_TRUE(run.ConnectDatabase());
    ASSERT_TRUE(run.ReadPrnFile());
    TTekstproductie& t = run.Tekstproductie();
    EXPECT_EQ(run.ForcenewFolder(), FDir.filePath(QStringLiteral("forced")));
    // The folder is the part behind "forcetargetfolder::", while the view gets the line as a
    // whole.
    EXPECT_EQ(FView.Beschrijving, "forcetargetfolder::" + FDir.filePath(QStringLiteral("forced")));
    EXPECT_EQ(FView.Captions.value(0), "Yol Print Engine - subject 'Caf\u00e9'");
    EXPECT_EQ(t.SubjectID(), fixture::SubjectBedrijf);
    EXPECT_EQ(t.BedrijfID(), fixture::Bedrijf);
    EXPECT_EQ(t.SubPersoonID(), -1);
    EXPECT_EQ(t.ProcesID(), fixture::ProcesLopend);
    // The area, the product type and the case are not among the lines of the job file, so reading
    // that file alone would not give these values.
    EXPECT_EQ(t.HuidigGebied(), fixture::GebiedCentrum);
    EXPECT_EQ(t.Produkttypenr(), 1);
    EXPECT_EQ(t.ZaakNr(), fixture::ZaakLopend);
    EXPECT_EQ(t.GebruikerID(), fixture::Medewerker);
    EXPECT_EQ(t.StartedMRUFilename(), "m.mdlwf");
    EXPECT_EQ(t.BronDocument(), "brief.rtf");
    // line 9: names lower-cased, an item without ":" skipped, the text after the last ";" ignored
    EXPECT_EQ(t.HasDocMultiple(QStringLiteral("/x/BRIEF.rtf")), "leiding");
    // The item is split at its first ":", so the rest of "Bijlage:a:b" stays together as "a:b".
    EXPECT_EQ(t.HasDocMultiple(QStringLiteral("bijlage.doc")), "a:b");
    EXPECT_EQ(t.HasDocMultiple(QStringLiteral("zonder")), "");
    EXPECT_EQ(t.HasDocMultiple(QStringLiteral("na")), "");
    // the signals go to the internal list, the link record is found
    ASSERT_TRUE(t.LinkDoc());
    EXPECT_EQ(GetXMLNodeText(t.LinkDoc()), "7");
    WriteFile(Bron() + QStringLiteral("s.rtf"),
              RtfDoc(QStringLiteral("<if:sig_a>A</if:sig_a><if:sig_b>B</if:sig_b>"
                                    "<if:sig_c>C</if:sig_c>")));
    // Without a process, the signals cannot come from that process's records in the database, so
    // "AB" proves that they came from the job file. "Sig_A" answers to "if:sig_a", and the piece
    // for sig_c, which was not listed, disappears.
    t.SetProcesID(-1);
    ASSERT_TRUE(t.Fill(Bron() + QStringLiteral("s.rtf"), Doel() + QStringLiteral("s.rtf")));
    EXPECT_EQ(RtfBody(ReadFile(Doel() + QStringLiteral("s.rtf"))), "AB");
}

TEST_P(PrintRunTest, JobFilesWithoutSignalsLineOrWithBadPrintData)
{
    const QString head = QStringLiteral("\r\n\r\n%1\r\n%2\r\n-1\r\n-1\r\n3\r\n\r\nbrief.rtf\r\n\r\n")
                             .arg(fixture::SubjectBedrijf)
                             .arg(fixture::Bedrijf);
    const QString path = FDir.filePath(QStringLiteral("los.prn"));
    // With no "signals:" line, the print data run to the end of the file, here over three lines.
    WriteFile(path, head + QStringLiteral("<prints>\r\n<r><x><v>1</v></x></r>\r\n</prints>\r\n"));
    {
        TPrintRun& run = Run({path});
        run.ParseParameters();
        ASSERT_TRUE(run.ConnectDatabase());
        run.SetupLog();
        run.ReadPrnFile();
        EXPECT_TRUE(FindPrintsElement(run.Tekstproductie().XMLInfo(), QStringLiteral("r")));
    }
    // The element r is not closed, so this is no XML. The signals line itself is in order, which
    // leaves the print data as the one cause.
    WriteFile(path, head + QStringLiteral("<prints><r></prints>\r\nsignals:\r\n"));
    TPrintRun& run = Run({path});
    run.ParseParameters();
    ASSERT_TRUE(run.ConnectDatabase());
    // The log has to be set up before the job file is read, otherwise the message about the print
    // data would have no file to go to.
    run.SetupLog();
    run.ReadPrnFile();
    ASSERT_TRUE(run.Tekstproductie().XMLInfo());
    // After a parse error the filler still has a document, but one without a root element. Code
    // that uses the print data must reckon with both.
    EXPECT_FALSE(xmlDocGetRootElement(run.Tekstproductie().XMLInfo()));
    // The message appears without "/LOG", because errors are written in any case. "regel 1" counts
    // within the print data, not within the job file.
    EXPECT_TRUE(LogText().contains(QStringLiteral("zijn geen XML (regel 1: "))) << LogText().toStdString();
}

TEST_P(PrintRunTest, LogNamedAfterTheJobAndOldLogsCleanedUp)
{
    const QString logs = FDir.filePath(QStringLiteral("log/"));
    const QDateTime now = DateTimeToQDateTime(FixedNow);
    struct Old {
        const char* Name;
        double Days;
        // The limit lies at seven days: 7.2 days old goes, 6.8 stays. Age alone is not enough, as
        // "ander.txt" stays after 30 days because its name does not start with "jovprinter".
        bool Stays;
    } olds[] = {{"jovprinter oud.txt", 7.2, false},
                {"jovprinter recent.txt", 6.8, true},
                {"ander.txt", 30, true},
                {"jovprinter.txt", 8, false}};
    for (const Old& o : olds) {
        QFile f(logs + QLatin1String(o.Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // a write at close would set the time again
        // The age is counted back from the fixed clock, not from today: 7.2 days is 622080 seconds
        // before FixedNow. The file has to be open for its time to be set.
        ASSERT_TRUE(f.setFileTime(now.addSecs(qint64(-o.Days * 86400)), QFileDevice::FileModificationTime));
    }
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("x")));
    const QString job = Job(QStringLiteral("brief.rtf"));
    TPrintRun& run = Run({job, "/PATCH=NOVELL", "/LOG"});
    ASSERT_TRUE(run.RunJob());
    for (const Old& o : olds)
        EXPECT_EQ(QFileInfo::exists(logs + QLatin1String(o.Name)), o.Stays) << o.Name;
    // The name holds the job's name and the start time to the millisecond. Since the clock stands
    // still, a second run of the same job gets exactly this name again, which the end of this test
    // relies on.
    const QString name = QStringLiteral("jovprinter 1 brief.rtf 2024-04-02 10.30.00.000.txt");
    Log().Flush();
    EXPECT_TRUE(QFileInfo::exists(logs + name)) << FilesIn(logs).join(u'|').toStdString();
    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("Log gestart.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Versie YolPE: ") + TPrintRun::Version()));
    EXPECT_TRUE(text.contains(QStringLiteral("<-- PRN bestand: ") + job + QStringLiteral(" -->")));
    EXPECT_TRUE(text.contains(QStringLiteral("Deleting old log \"jovprinter oud.txt\".")));
    EXPECT_EQ(FView.StatusCaption, "Status tekstproduktie (versie " + TPrintRun::Version() + ")");
    EXPECT_TRUE(FView.Statuses.contains(QStringLiteral("Starten tekstproduktie")));
    // without "/LOG" only errors are written (a new program starts with no log type on)
    Log().Flush();
    Log().SetLogTypes({});
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("x")));
    TPrintRun& second = Run({Job(QStringLiteral("brief.rtf"))});
    ASSERT_TRUE(second.RunJob());
    Log().Flush();
    // the same name again: the old file is deleted, and without an error nothing is written
    EXPECT_FALSE(QFileInfo::exists(logs + name));
}

TEST_P(PrintRunTest, ForcedTargetFolderAndNoDelete)
{
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("<subject.naam>")));
    FRequest.ForceTargetFolder = FDir.filePath(QStringLiteral("elders"));
    const QString job = Job(QStringLiteral("brief.rtf"));
    TPrintRun& run = Run({job, "/NODELETE"});
    ASSERT_TRUE(run.RunJob());
    EXPECT_TRUE(QFileInfo::exists(job));
    // The beeps are counted by the view. The other "/NODELETE" run, with twelve documents, expects
    // two as well, so the number does not grow with the documents.
    EXPECT_EQ(FView.Beeps, 2);
    EXPECT_EQ(FilesIn(FDir.filePath(QStringLiteral("elders"))), QStringList{"brief_20240402.rtf"});
    EXPECT_EQ(RtfBody(ReadFile(FDir.filePath(QStringLiteral("elders/brief_20240402.rtf")))),
              "Caf\u00e9 De Hoek");
    // A forced folder replaces the subject's own folder, which is not even created.
    EXPECT_FALSE(QFileInfo::exists(SubjectFolder()));
}

TEST_P(PrintRunTest, MultiDocumentRunOneRecordPerDocument)
{
    // The template prints three fields, but the records fill one each, so a document's text shows
    // directly which record it was made from.
    WritePiece(QStringLiteral("Vergunning.rtf"),
               RtfDoc(QStringLiteral("<loop:01leidinggevenden><loop:leidinggevenden/achternaam>"
                                     "<loop:leidinggevenden/naam><loop:leidinggevenden/beschrijving>;"
                                     "</loop:01leidinggevenden>")));
    TXmlDocPtr data =
        Xml(QStringLiteral("<prints><leidinggevenden><persoon><achternaam>Aal</achternaam></persoon>"
                           "<persoon><naam>Bos</naam></persoon><persoon><beschrijving>Cor</beschrijving>"
                           "<achternaam></achternaam></persoon></leidinggevenden></prints>"));
    // FRequest just points to this node and to the list below. Both are local to the test, so they
    // must still exist when Job writes the file.
    FRequest.XMLInfo = xmlDocGetRootElement(data.get());
    TStringList multiple;
    multiple.Add(QStringLiteral("vergunning=leidinggevenden"));
    FRequest.DocMultiple = &multiple;
    // Read before the job is written, so the later comparison covers writing and running together:
    // three documents raise the number by two. The query names process 1 directly, so it must be
    // the process that FRequest uses.
    const int before =
        Int(QStringLiteral("SELECT COALESCE(DOCUMENTVLGNR, 0) FROM PROCES WHERE PROCESID = 1"));
    const QString job = Job(QStringLiteral("Vergunning.rtf"));
    ASSERT_TRUE(Run({job, "/PATCH=NOVELL"}).RunJob());
    EXPECT_FALSE(QFileInfo::exists(job));
    // The run changed the number through its own connection, so the fixture's view of the data has
    // to be renewed before it is read again.
    Db().Refresh();
    EXPECT_EQ(Int(QStringLiteral("SELECT COALESCE(DOCUMENTVLGNR, 0) FROM PROCES WHERE PROCESID = 1")),
              before + 2);
    const QStringList files = FilesIn(SubjectFolder());
    ASSERT_EQ(files.size(), 3) << files.join(u'|').toStdString();
    QStringList bodies;
    for (const QString& f : files)
        bodies << RtfBody(ReadFile(SubjectFolder() + f));
    // The order of the file names need not be that of the records, so the texts are sorted before
    // they are compared.
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{"Aal;", "Bos;", "Cor;"})) << "each document holds exactly its own record";
    EXPECT_TRUE(FView.Captions.contains(QStringLiteral("Starten tekstproduktie Aal (1 van 3)")));
    EXPECT_TRUE(FView.Captions.contains(QStringLiteral("Starten tekstproduktie Bos (2 van 3)")));
    EXPECT_TRUE(FView.Captions.contains(QStringLiteral("Starten tekstproduktie Cor (3 van 3)")));
    // Three documents stay below the first pause at five, and a problem would also have shown up
    // here as a message.
    EXPECT_TRUE(FHeadless->Messages().isEmpty()) << FHeadless->Messages().join(u'\n').toStdString();
}

TEST_P(PrintRunTest, MultiDocumentRunPausesAfterEveryFifth)
{
    WritePiece(QStringLiteral("lijst.rtf"), RtfDoc(QStringLiteral("<loop:01r><loop:r/naam></loop:01r>")));
    QString xml = QStringLiteral("<prints><r>");
    for (int i = 1; i <= 12; ++i)
        xml += QStringLiteral("<x><naam>n%1</naam></x>").arg(i);
    TXmlDocPtr data = Xml(xml + QStringLiteral("</r></prints>"));
    FRequest.XMLInfo = xmlDocGetRootElement(data.get());
    // Without a process there is no process record whose document number could count along; the
    // twelve documents must still get different names.
    FRequest.ProcesID = -1;
    TStringList multiple;
    multiple.Add(QStringLiteral("lijst=r"));
    FRequest.DocMultiple = &multiple;
    const QString job = Job(QStringLiteral("lijst.rtf"));
    ASSERT_TRUE(Run({job, "/NODELETE"}).RunJob());
    EXPECT_EQ(FilesIn(SubjectFolder()).size(), 12);
    // Twelve documents give a pause after the fifth and after the tenth, so two messages. The
    // headless interaction answers them at once and the run goes on.
    EXPECT_EQ(FHeadless->Messages().count(QStringLiteral(
                  "Druk op OK om verder te gaan met het produceren van de resterende teksten")),
              2);
    EXPECT_TRUE(QFileInfo::exists(job));
    EXPECT_EQ(FView.Beeps, 2);
    // a holder that is not in the print data: nothing is made and the job file stays
    multiple.Clear();
    // FRequest still points to this list, so the next job file gets the new holder without another
    // assignment.
    multiple.Add(QStringLiteral("lijst=elders"));
    const QString other = Job(QStringLiteral("lijst.rtf"));
    EXPECT_FALSE(Run({other}).RunJob());
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(FilesIn(SubjectFolder()).size(), 12);
}

TEST_P(PrintRunTest, MultiDocumentRunStopsAtTheFirstFailure)
{
    WritePiece(QStringLiteral("lijst.rtf"), RtfDoc(QStringLiteral("<loop:01r><loop:r/naam></loop:01r>")));
    TXmlDocPtr data = Xml(QStringLiteral("<prints><r><x><naam>een</naam></x><x><naam>twee</naam></x>"
                                         "<x><naam>drie</naam></x></r></prints>"));
    FRequest.XMLInfo = xmlDocGetRootElement(data.get());
    TStringList multiple;
    multiple.Add(QStringLiteral("lijst=r"));
    FRequest.DocMultiple = &multiple;
    const QString job = Job(QStringLiteral("lijst.rtf"));
    // The first document is finished by the time this status is shown, and the third has not been
    // started.
    FView.FailAt = QStringLiteral("Starten tekstproduktie twee (2 van 3)");
    TPrintRun& run = Run({job});
    EXPECT_THROW(run.RunJob(), Exception);
    EXPECT_TRUE(QFileInfo::exists(job));
    const QStringList files = FilesIn(SubjectFolder());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(RtfBody(ReadFile(SubjectFolder() + files[0])), "een");
    // the records are back in the print data
    xmlNodePtr holder = FindPrintsElement(run.Tekstproductie().XMLInfo(), QStringLiteral("r"));
    ASSERT_TRUE(holder);
    EXPECT_EQ(xmlChildElementCount(holder), 3u);
}

TEST_P(PrintRunTest, FailuresKeepTheJobFile)
{
    // a missing job file
    EXPECT_THROW(Run({FDir.filePath(QStringLiteral("weg.prn"))}).RunJob(), Exception);
    EXPECT_EQ(FView.Statuses.last(), "JovPrint.ParseParameters, interne fout: kan '" +
                                         FDir.filePath(QStringLiteral("weg.prn")) + "' niet vinden");
    // a loop without its end: the document fails through GenerateDocument's text
    WritePiece(QStringLiteral("kapot.rtf"), RtfDoc(QStringLiteral("<loop:01r>x")));
    const QString job = Job(QStringLiteral("kapot.rtf"));
    try {
        Run({job}).RunJob();
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
            "genereren document niet gelukt, de foutmelding is : \rStart van loop ('<loop:') ")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(job));
    EXPECT_TRUE(FilesIn(SubjectFolder()).isEmpty());
    // a template that exists but does not load: nothing made, the run fails, the job file stays
    ASSERT_TRUE(QDir(Bron()).mkdir(QStringLiteral("map.rtf")));
    const QString unread = Job(QStringLiteral("map.rtf"));
    // This failure is answered with false, whereas the loop without its end above throws. A caller
    // has to handle both.
    EXPECT_FALSE(Run({unread}).RunJob());
    EXPECT_TRUE(QFileInfo::exists(unread));
    EXPECT_TRUE(FilesIn(SubjectFolder()).isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Kan brondocument '") + Bron() +
                                   QStringLiteral("map.rtf' niet lezen")));
}

} // namespace

namespace {

// The status window as its user sees it: the run starts once it shows, and it closes itself.
TEST_P(PrintRunTest, StatusWindowRunsOnceShownAndCloses)
{
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("<subject.naam>")));
    const QString job = Job(QStringLiteral("brief.rtf"));
    // Declared before the window, so that it is destroyed after it; the window gets a plain
    // pointer.
    auto db = std::make_unique<TYolDatabase>();
    TfrmMain window({job, QStringLiteral("/PATCH=NOVELL")}, db.get(), FIni);
    EXPECT_EQ(window.windowTitle(), "Yol Print Engine");
    EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar")->maximum(), 9);
    EXPECT_EQ(window.findChild<QProgressBar*>("pgbWord")->maximum(), 7);
    QString grabbed;
    // The picture is taken inside the signal, because the window closes itself soon afterwards.
    // The backend's name is part of the file name, so the runs on the two databases do not
    // overwrite each other's picture.
    QObject::connect(&window, &TfrmMain::Finished, &window, [&] {
        grabbed =
            QDir::temp().filePath(QStringLiteral("yolpe-status-%1.png").arg(BackendName(GetParam()).c_str()));
        window.grab().save(grabbed);
    });
    // The spy has to exist before the window shows, or a quick run could finish unnoticed and the
    // wait would time out.
    QSignalSpy finished(&window, &TfrmMain::Finished);
    window.show();
    EXPECT_FALSE(window.CanClose()) << "the run waits for the event loop";
    // Waiting runs the event loop, and that is what lets the run start. It gives up after 20
    // seconds.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(window.ExitCode(), 0);
    EXPECT_TRUE(window.CanClose());
    EXPECT_EQ(window.findChild<QGroupBox*>("grpStatus")->title(),
              "Status tekstproduktie (versie " + TPrintRun::Version() + ")");
    EXPECT_EQ(window.findChild<QLabel*>("lblBron")->text(), "brief.rtf");
    EXPECT_EQ(window.findChild<QLabel*>("lblDoel")->text(), "brief_20240402.rtf");
    // FRequest was given no subject name, so the quotes in the title stay empty.
    EXPECT_EQ(window.windowTitle(), "Yol Print Engine - subject ''");
    EXPECT_FALSE(QFileInfo::exists(job));
    // Closing comes after Finished and needs the event loop again, so this keeps handling events
    // for at most five seconds until the window is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
}

} // namespace
