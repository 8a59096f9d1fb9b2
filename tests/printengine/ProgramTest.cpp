// The real YolPE_ora started as the main program starts it: a process with an argument
// list, its connection file beside the program, on job files of the real writer for the
// fixture's subjects. Success shows in the document and the removed job file; failure in
// the kept job file, the exit code and the run's log.
#include "common/Clock.h"
#include "desk/documents/uPrintJob.h"
#include "tests/printengine/PrintEngineTestBase.h"

#include <QFileInfo>
#include <QProcess>

using namespace testsupport;

namespace {

class PrintProgramTest : public PrintEngineTest {
public:
    void SetUp() override
    {
        PrintEngineTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FProgramDir.isValid());
        // The program reads jovik_ora.ini beside itself: a copy of it in a folder of its own.
        FProgram = FProgramDir.filePath(QStringLiteral("YolPE_ora"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(YOLPE_ORA_PATH), FProgram));
        QFile::setPermissions(FProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFile(FProgramDir.filePath(QStringLiteral("jovik_ora.ini")), IniText());
        QFile::setPermissions(FProgramDir.filePath(QStringLiteral("jovik_ora.ini")),
                              QFile::ReadOwner | QFile::WriteOwner);
        FRequest.DoelDirectory = Doel();
        FRequest.SubjectID = fixture::SubjectBedrijf;
        FRequest.BedrijfID = fixture::Bedrijf;
        FRequest.ProcesID = fixture::ProcesLopend;
        WritePiece(QStringLiteral("brief.rtf"),
                   RtfDoc(QStringLiteral(
                       "<subject.naam>, <if:instelling.produceer_rtf>rtf </if:instelling.produceer_rtf>"
                       "<if:besluit>besluit </if:besluit><loop:01r><loop:r/v>;</loop:01r>")));
    }
    QString Job(const QString& Document, const QStringList& Signals = {})
    {
        Db().CommitRetaining();
        return WritePrintJob(Db(), FRequest, Document, fixture::Medewerker, Signals);
    }
    // Runs the program to its end; answers its exit code (-1 when it did not end).
    int Start(const QStringList& Arguments, bool Unattended = true)
    {
        Db().CommitRetaining();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), FDir.path());
        if (Unattended)
            env.insert(QStringLiteral("JOVIK_UNATTENDED"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(FProgram, Arguments);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        FErr = QString::fromLocal8Bit(p.readAllStandardError());
        if (p.exitStatus() != QProcess::NormalExit)
            ADD_FAILURE() << "the program crashed: " << FErr.toStdString();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString LogText() const
    {
        QString all;
        const QString folder = FDir.filePath(QStringLiteral("log/"));
        for (const QString& f : FilesIn(folder))
            all += ReadFile(folder + f);
        return all;
    }
    QString Today() const { return FormatDateTime(QStringLiteral("yyyymmdd"), Date()); }

    QTemporaryDir FProgramDir;
    QString FProgram;
    QString FErr;
    TPrintJobRequest FRequest;
};
PRINTENGINE_SUITE(PrintProgramTest);

TEST_P(PrintProgramTest, MakesTheDocumentAndRemovesTheJobFile)
{
    TXMLParseError error;
    TXmlDocPtr data =
        ParseXMLSafely("<prints><r><x><v>een</v></x><x><v>twee</v></x></r></prints>", error, "UTF-8");
    FRequest.XMLInfo = xmlDocGetRootElement(data.get());
    const QString job = Job(QStringLiteral("brief.rtf"), {QStringLiteral("besluit")});
    ASSERT_EQ(Start({job, QStringLiteral("/PATCH=NOVELL"), QStringLiteral("/LOG")}), 0) << FErr.toStdString();
    EXPECT_FALSE(QFileInfo::exists(job));
    const QString doc = SubjectFolder() + QStringLiteral("brief_") + Today() + QStringLiteral(".rtf");
    ASSERT_TRUE(QFileInfo::exists(doc)) << FilesIn(SubjectFolder()).join(u'|').toStdString();
    const QString out = ReadFile(doc);
    EXPECT_RTF_BALANCED(out);
    EXPECT_EQ(RtfBody(out), "Caf\u00e9 De Hoek, rtf besluit een;twee;");
    EXPECT_TRUE(LogText().contains(QStringLiteral("Log gestart.")));

    // The person subject of area 2, without process; with "/NODELETE" the job file stays.
    FRequest = {};
    FRequest.DoelDirectory = Doel();
    FRequest.SubjectID = fixture::SubjectPersoon;
    FRequest.SubPersoonID = fixture::SubPersoon;
    const QString second = Job(QStringLiteral("brief.rtf"));
    ASSERT_EQ(Start({second, QStringLiteral("/PATCH=NOVELL"), QStringLiteral("/NODELETE")}), 0)
        << FErr.toStdString();
    EXPECT_TRUE(QFileInfo::exists(second));
    const QString personDoc = Doel() + QString::number(fixture::SubjectPersoon) + QStringLiteral("/brief_") +
                              Today() + QStringLiteral(".rtf");
    ASSERT_TRUE(QFileInfo::exists(personDoc));
    EXPECT_EQ(RtfBody(ReadFile(personDoc)), "Petra Jansen, rtf ");
}

TEST_P(PrintProgramTest, FailuresKeepTheJobFileAndExitNonZero)
{
    // A missing job file: nothing to keep; the box names it (headless, on the error output).
    const QString missing = Doel() + QStringLiteral("17 weg.rtf.prn");
    EXPECT_EQ(Start({missing, QStringLiteral("/PATCH=NOVELL")}), 1);
    EXPECT_TRUE(FErr.contains(QStringLiteral("JovPrint.ParseParameters, interne fout: kan '") + missing +
                              QStringLiteral("' niet vinden")))
        << FErr.toStdString();

    // A missing template.
    const QString noTemplate = Job(QStringLiteral("ontbreekt.rtf"));
    EXPECT_EQ(Start({noTemplate, QStringLiteral("/PATCH=NOVELL")}), 1);
    EXPECT_TRUE(QFileInfo::exists(noTemplate));
    EXPECT_TRUE(LogText().contains(Bron() + QStringLiteral("ontbreekt.doc niet gevonden")))
        << LogText().toStdString();

    // Lines 2 to 5 that are no numbers.
    const QString bad = Doel() + QStringLiteral("1 brief.rtf.prn");
    WriteFile(
        bad,
        QStringLiteral(
            "\r\n\r\n1\r\neen\r\n-1\r\n1\r\n3\r\n\r\nbrief.rtf\r\n\r\n<prints></prints>\r\nsignals:\r\n"));
    EXPECT_EQ(Start({bad, QStringLiteral("/PATCH=NOVELL")}), 1);
    EXPECT_TRUE(QFileInfo::exists(bad));
    EXPECT_TRUE(LogText().contains(QStringLiteral("'een' is not a valid integer value")))
        << LogText().toStdString();

    // A template that fails while filling: GenerateDocument's text.
    WritePiece(QStringLiteral("kapot.rtf"), RtfDoc(QStringLiteral("<loop:01r>zonder eind")));
    const QString broken = Job(QStringLiteral("kapot.rtf"));
    EXPECT_EQ(Start({broken, QStringLiteral("/PATCH=NOVELL"), QStringLiteral("/UNATTENDED")}, false), 1);
    EXPECT_TRUE(QFileInfo::exists(broken));
    EXPECT_TRUE(LogText().contains(QStringLiteral("genereren document niet gelukt, de foutmelding is : ")))
        << LogText().toStdString();
    EXPECT_TRUE(FilesIn(SubjectFolder()).isEmpty());
}

} // namespace
