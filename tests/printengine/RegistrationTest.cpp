// Real runs with "/SAVE": the DOCUMENT row of the produced document, the row each kind of
// link names, a link that needs a missing case, a subject without process, and the
// placement in an outside archive that works or fails.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "desk/documents/uPrintJob.h"
#include "domain/uCouplingServices.h"
#include "printengine/uPrintRun.h"
#include "tests/printengine/PrintEngineTestBase.h"

#include <QFileInfo>

using namespace testsupport;

namespace {

// The fixed clock gives this moment, so the expected texts can be written out: 20240402 in file
// names, 02/04/2024 in the archive metadata.
const TDateTime RegisterNow = EncodeDateTime(2024, 4, 2, 10, 30, 0, 0);

// Stands in for the Corsa archive: it notes what it is handed and answers a fixed identifier,
// which a test then expects in the row's EXTERNID.
class TFakeCorsa : public TCorsaDienst {
public:
    QString AddToCorsa(TmodDataParent&, int, int SubjectID, const QString& Bestand,
                       const TDocumentMetadata& Metadata, const QString& VolgNummer) override
    {
        // The subject number is filled in first, then the four texts in a single arg call, so a
        // percent sign followed by a digit in one of those texts is not taken for a placeholder.
        // An entry reads like "1|brief_20240402 (1).rtf|description|02/04/2024|sequence".
        Calls << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(SubjectID)
                     .arg(QFileInfo(Bestand).fileName(), Metadata.Inhoud, Metadata.Datum, VolgNummer);
        return QStringLiteral("CORSA-77");
    }
    QStringList Calls;
};

// Unlike the Corsa interface, PutDocument returns nothing, so a placement here has no identifier
// to give to the row.
class TFakeSquitXO : public TSquitXODienst {
public:
    void PutDocument(int, const QString& Bestand, const QString&, const QString& Omschrijving,
                     const QString& Kenmerk, const QString&) override
    {
        // Kenmerk goes last, because the test recognises the document number by the end of the
        // entry.
        Calls << QFileInfo(Bestand).fileName() + u'|' + Omschrijving + u'|' + Kenmerk;
    }
    QStringList Calls;
};

// Runs TPrintRun inside the test process, with a fixed clock, recorded messages and replaceable
// archive services. A test changes FRequest or the database, calls SaveRun, and then reads the
// resulting row through LastDocument and Column.
class PrintRegistrationTest : public PrintEngineTest {
public:
    void SetUp() override
    {
        // Leaving the base SetUp early does not leave this one, so FMod is checked before anything
        // that needs the database.
        PrintEngineTest::SetUp();
        if (!FMod)
            return;
        SetClock(std::make_shared<TFixedClock>(RegisterNow));
        FHeadless = std::make_shared<THeadlessUserInteraction>();
        // An empty sink takes the log lines; the tests read the messages themselves back through
        // Messages().
        FHeadless->SetLogSink([](const QString&) {});
        SetUserInteraction(FHeadless);
        FIni = FDir.filePath(QStringLiteral("jovik_ora.ini"));
        WriteFile(FIni, IniText());
        FRequest.DoelDirectory = Doel();
        FRequest.SubjectID = fixture::SubjectBedrijf;
        FRequest.BedrijfID = fixture::Bedrijf;
        FRequest.ProcesID = fixture::ProcesLopend;
        WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("Geachte <subject.naam>")));
    }
    void TearDown() override
    {
        // The run goes first, because it was given a bare pointer to FRunDb.
        FRun.reset();
        FRunDb.reset();
        ResetCouplingServices();
        // The interaction is global and outlives the test. A fresh one replaces FHeadless, whose
        // sink may refer to local variables of a test body that has already ended.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        PrintEngineTest::TearDown();
    }
    // Runs the job of brief.rtf with "/SAVE"; the link record, when given, goes along.
    bool SaveRun(const QString& LinkXml = QString(), QString* Job = nullptr)
    {
        // LinkDoc points into this document, which is freed on return. That is why a call without
        // a link sets LinkDoc to null rather than leaving the pointer of an earlier call in
        // FRequest.
        TXmlDocPtr link;
        if (!LinkXml.isEmpty()) {
            TXMLParseError error;
            link = ParseXMLSafely(LinkXml.toUtf8(), error, "UTF-8");
            FRequest.LinkDoc = xmlDocGetRootElement(link.get());
        } else
            FRequest.LinkDoc = nullptr;
        // The run works over a database connection of its own, so what the test has changed so far
        // must be committed before it starts.
        Db().CommitRetaining();
        const QString job =
            WritePrintJob(Db(), FRequest, QStringLiteral("brief.rtf"), fixture::Medewerker, {});
        // Handed out before the run, so the caller can look for the job file after a failure too.
        if (Job)
            *Job = job;
        FRunDb = std::make_unique<TYolDatabase>();
        FRun = std::make_unique<TPrintRun>(FView, QStringList{job, "/SAVE"}, FRunDb.get(), FIni);
        bool ok = false;
        try {
            // An exception turns into the answer false, with its text kept in FError for the
            // caller to compare.
            ok = FRun->RunJob();
        } catch (const std::exception& e) {
            FError = MessageOf(e);
        }
        // Run before database again, for the pointer it holds; both are gone before the test looks
        // at the result.
        FRun.reset();
        FRunDb.reset();
        // Brings the test's own connection up to date, so the queries that follow see the rows the
        // run committed.
        Db().Refresh();
        return ok;
    }
    // Gives the first column of the first row. The marker text keeps a missing row apart from an
    // empty value.
    QString Text(const QString& Sql)
    {
        TQueryHandle q = Db().OpenQuery(Sql);
        return q->IsEmpty() ? QStringLiteral("<geen rij>") : FieldValueToString(q->Value(0));
    }
    // An empty table gives -1, so comparing the value before and after a run works for the first
    // document as well.
    int LastDocument() { return Int(QStringLiteral("SELECT COALESCE(MAX(DOCUMENTID), -1) FROM DOCUMENT")); }
    // Name becomes part of the SQL text itself, so it must be a plain column name.
    QString Column(int Id, const QString& Name)
    {
        return Text(QStringLiteral("SELECT %1 FROM DOCUMENT WHERE DOCUMENTID = %2").arg(Name).arg(Id));
    }
    void Setting(const QString& Name, const QString& Value)
    {
        // Stored for the area GebiedCentrum and committed at once, ready for the run's separate
        // connection.
        SetSetting(Name, Value, fixture::GebiedCentrum);
        Db().CommitRetaining();
    }

    QString FIni;
    QString FError;
    TPrintJobRequest FRequest;
    TPrintRunView FView;
    std::shared_ptr<THeadlessUserInteraction> FHeadless;
    // Declared before FRun: members are destroyed in reverse order, so the run still goes before
    // its database when TearDown has not released them.
    std::unique_ptr<TYolDatabase> FRunDb;
    std::unique_ptr<TPrintRun> FRun;
};
PRINTENGINE_SUITE(PrintRegistrationTest);

TEST_P(PrintRegistrationTest, DocumentRowWithNumberDescriptionAndPath)
{
    // The expected number is worked out before the run, from the same state the run starts with;
    // afterwards the new row is there too.
    const int volg = Mod().GetDocumentvolgnummer(fixture::ProcesLopend);
    const QString nummer = Mod().GetDocumentvolgnummer(1, volg, fixture::GebiedCentrum);
    const int before = LastDocument();
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    const int id = LastDocument();
    ASSERT_GT(id, before);
    EXPECT_EQ(Column(id, "DOCUMENTNUMMER"), nummer);
    EXPECT_EQ(Column(id, "PAD"), "brief_20240402.rtf") << "inside the subject's folder only the name";
    EXPECT_EQ(Column(id, "NAAM"), "brief");
    // With no description row for this letter, the description is its name followed by the date
    // written out.
    EXPECT_EQ(Column(id, "BESCHRIJVING"),
              "brief " + FormatDateTime(QStringLiteral("dd mmmm yyyy"), RegisterNow));
    EXPECT_EQ(Column(id, "PRODUKTTYPENR"), "1");
    EXPECT_EQ(Column(id, "ZAAKNR"), QString::number(fixture::ZaakLopend));
    EXPECT_EQ(Column(id, "PROCESNR"), QString::number(fixture::ProcesLopend));
    EXPECT_EQ(Column(id, "SUBJECTNR"), QString::number(fixture::SubjectBedrijf));
    EXPECT_EQ(Column(id, "STAPNR"), "1");
    // No archive is coupled in this test, so both the identifier and the digest stay empty.
    EXPECT_EQ(Column(id, "EXTERNID"), "");
    EXPECT_EQ(Column(id, "MD5CHECKSUM"), "");
    EXPECT_TRUE(QFileInfo::exists(SubjectFolder() + "brief_20240402.rtf"));

    // The description of the letter's row, whatever case its name is in; a forced folder
    // keeps the whole path.
    Exec(QStringLiteral(
        "INSERT INTO DOCUMENTBESCHRIJVING (NAAM, GEBIEDNR, BESCHRIJVING) VALUES ('Brief.DOC', 1, "
        "'Brief aan de ondernemer')"));
    // FRequest keeps this folder for the next run. The file name has no " (1)" although
    // brief_20240402.rtf exists in the subject's folder, since the name is still free here.
    FRequest.ForceTargetFolder = FDir.filePath(QStringLiteral("elders"));
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    const int forced = LastDocument();
    EXPECT_EQ(Column(forced, "BESCHRIJVING"), "Brief aan de ondernemer");
    EXPECT_EQ(Column(forced, "PAD"), FDir.filePath(QStringLiteral("elders/brief_20240402.rtf")));
    EXPECT_TRUE(FHeadless->Messages().isEmpty()) << FHeadless->Messages().join(u'\n').toStdString();
}

TEST_P(PrintRegistrationTest, DocumentThatDoesNotOpenIsToldAndStillRegistered)
{
    // A machine without a program that opens letters.
    SetDocumentOpener([](const QUrl&) { return false; });
    QStringList shown;
    // Collects the lines in a local list, so the test can require exactly one message with its
    // full text.
    FHeadless->SetLogSink([&](const QString& Line) { shown << Line; });
    const int before = LastDocument();
    QString job;
    ASSERT_TRUE(SaveRun(QString(), &job)) << FError.toStdString();
    const QString file = SubjectFolder() + QStringLiteral("brief_20240402.rtf");
    EXPECT_EQ(shown, QStringList{"Error: Kan het document " + file + " niet openen."});
    const int id = LastDocument();
    ASSERT_GT(id, before);
    EXPECT_EQ(Column(id, "PAD"), "brief_20240402.rtf");
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(job)) << "a made document ends its job";
}

TEST_P(PrintRegistrationTest, EachLinkKindWritesItsRow)
{
    // Without extension, because the later cases add a sequence such as " (4)" before ".rtf".
    const QString doel = SubjectFolder() + QStringLiteral("brief_20240402");
    // Both permits belong to the same case; 902 has the later date and the higher key and is the
    // one expected to get the path.
    Exec(QStringLiteral(
             "INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR, ZAAKNR, VERLENINGDATUM) VALUES "
             "(901, 1, 1, %1, '2024-01-01 00:00:00'), (902, 1, 1, %1, '2024-02-01 00:00:00')")
             .arg(fixture::ZaakLopend));
    // Two attachments of one case: 911 is reached by naming it in aanhangselnr, and 912, with the
    // higher VOLGNUMMER, is expected when no number is given.
    Exec(QStringLiteral(
             "INSERT INTO AANHANGSEL (AANHANGSELID, ZAAKNR, VOLGNUMMER) VALUES (911, %1, 1), (912, %1, 2)")
             .arg(fixture::ZaakLopend));
    Exec(QStringLiteral("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, BESCHRIJVING, DATUM) VALUES (921, 1, 'oud', "
                        "'2023-01-01 00:00:00'), (922, 1, 'nieuw', '2024-01-01 00:00:00')"));
    // The id in the enforcement link is a HANDHDEFID. Id 301 therefore leads to row 931, although
    // 932 has the later date.
    Exec(QStringLiteral(
        "INSERT INTO HANDHDEF (HANDHDEFID, CONSTNUM, VOLGNUMMER, ACTIE, OVERTREDING, GROND, PERIODE, "
        "GEBIEDNR) VALUES (301, 3, 1, 0, 'Geluid', 'APV', '1 week', 1), (302, 3, 2, 0, 'Licht', "
        "'APV', '1 week', 1)"));
    Exec(QStringLiteral(
        "INSERT INTO HANDHAVING (HANDHAVINGID, BEDRIJFNR, HANDHDEF, DATUM) VALUES (931, 1, 301, "
        "'2024-01-01 00:00:00'), (932, 1, 302, '2024-03-01 00:00:00')"));
    Exec(QStringLiteral(
             "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, TYPEONTHEFFINGNR, ZAAKNR, BESCHRIJVING, "
             "DATUMVERLENING) VALUES (941, 1, 1, %1, 'a', '2024-01-01 00:00:00')")
             .arg(fixture::ZaakLopend));
    // Link is the inside of the tdocument element, Query reads the linked row after the run, and
    // Expected is what it must answer.
    struct Case {
        const char* Link;
        const char* Query;
        QString Expected;
    };
    // The order matters: the runs write to the same folder on the same date, so the first makes
    // brief_20240402.rtf, the second " (1)", the third " (2)", up to " (6)" for the seventh. The
    // second case makes its file too, but its name "ander" does not match the letter, so the
    // permit stays without a path; "BRIEF" in the first case does match. A case added in between
    // shifts the numbers after it.
    const QList<Case> cases = {
        {"<islinked>vergunning</islinked><documentname>BRIEF</documentname>",
         "SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = 902", "brief_20240402.rtf"},
        {"<islinked>vergunning</islinked><documentname>ander</documentname>",
         "SELECT COALESCE(PAD, '-') FROM VERGUNNING WHERE VERGUNNINGID = 902", "-"},
        {"<islinked>aanhangsel</islinked><documentname>brief</documentname><aanhangselnr>911</aanhangselnr>",
         "SELECT PAD FROM AANHANGSEL WHERE AANHANGSELID = 911", "brief_20240402 (2).rtf"},
        {"<islinked>aanhangsel</islinked><documentname>brief</documentname>",
         "SELECT PAD FROM AANHANGSEL WHERE AANHANGSELID = 912", "brief_20240402 (3).rtf"},
        {"<islinked>bibob</islinked><documentname>iets</documentname>",
         "SELECT DOCUMENT FROM BIBOB WHERE BIBOBID = 922", doel + " (4).rtf"},
        {"<islinked>handhaving</islinked><documentname>brief</documentname><id>301</id>",
         "SELECT DOCUMENT FROM HANDHAVING WHERE HANDHAVINGID = 931", doel + " (5).rtf"},
        {"<islinked>ontheffing</islinked><documentname>brief</documentname>",
         "SELECT PAD FROM ONTHEFFING WHERE ONTHEFFINGID = 941", doel + " (6).rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        // Clears the path the first case wrote; otherwise the second case would find that old
        // value instead of "-".
        Exec(QStringLiteral("UPDATE VERGUNNING SET PAD = NULL WHERE VERGUNNINGID = 902"));
        ASSERT_TRUE(
            SaveRun(QStringLiteral("<tdocument>") + QLatin1String(c.Link) + QStringLiteral("</tdocument>")))
            << FError.toStdString();
        EXPECT_EQ(Text(QLatin1String(c.Query)), c.Expected);
    }
    // The rows that were not chosen must have stayed untouched through the whole series.
    EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(PAD, '-') FROM VERGUNNING WHERE VERGUNNINGID = 901")),
              "-");
    EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(DOCUMENT, '-') FROM HANDHAVING WHERE HANDHAVINGID = 932")),
              "-");
}

TEST_P(PrintRegistrationTest, LinkNeedingAMissingCaseCommitsNothing)
{
    // An exemption link needs the case number of the process, so taking it away makes the
    // registration fail after the job has been accepted.
    Exec(QStringLiteral("UPDATE PROCES SET ZAAKNR = NULL WHERE PROCESID = %1").arg(fixture::ProcesLopend));
    const int documents = Int(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT"));
    const int volg = Mod().GetDocumentvolgnummer(fixture::ProcesLopend);
    QString job;
    EXPECT_FALSE(
        SaveRun(QStringLiteral("<tdocument><islinked>ontheffing</islinked><documentname>brief</documentname>"
                               "</tdocument>"),
                &job));
    // The cause stands at the end and the general text at the start, so the two are checked
    // separately and what lies between is left open.
    EXPECT_TRUE(FError.endsWith(QLatin1String("VerwijzingNaarOntheffing: een zaaknummer is verplicht!")))
        << FError.toStdString();
    EXPECT_TRUE(FError.startsWith(QStringLiteral("genereren document niet gelukt, de foutmelding is : \r")));
    // Neither a row nor a used sequence number may remain from the failed run.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT")), documents);
    EXPECT_EQ(Mod().GetDocumentvolgnummer(fixture::ProcesLopend), volg);
    EXPECT_TRUE(QFileInfo::exists(job)) << "the job file stays";
}

TEST_P(PrintRegistrationTest, WithoutProcessTheSubjectsFirstProcessOrNoRow)
{
    // With -1 for the process, the row is filed under the process GetAnyProcesID finds for the
    // subject, and it gets no document number.
    FRequest.ProcesID = -1;
    const int before = LastDocument();
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    const int id = LastDocument();
    ASSERT_GT(id, before);
    EXPECT_EQ(Column(id, "PROCESNR"), QString::number(Mod().GetAnyProcesID(fixture::SubjectBedrijf)));
    EXPECT_EQ(Column(id, "PAD"), "brief_20240402.rtf");
    EXPECT_EQ(Column(id, "DOCUMENTNUMMER"), "");
    // A forced folder keeps its path here too.
    FRequest.ForceTargetFolder = FDir.filePath(QStringLiteral("elders"));
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    EXPECT_EQ(Column(LastDocument(), "PAD"), FDir.filePath(QStringLiteral("elders/brief_20240402.rtf")));
    // A subject without any process: no row, and still a success.
    FRequest.ForceTargetFolder.clear();
    Exec(QStringLiteral("DELETE FROM PROCES WHERE SUBJECTNR = %1").arg(fixture::SubjectPersoon));
    FRequest.SubjectID = fixture::SubjectPersoon;
    // The company set in SetUp goes with the other subject, so it is cleared along with the change
    // of subject.
    FRequest.BedrijfID = -1;
    const int last = LastDocument();
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    // The highest key is unchanged, so the successful run added no row.
    EXPECT_EQ(LastDocument(), last);
}

TEST_P(PrintRegistrationTest, ArchivePlacementWorkingOrFailing)
{
    // Placement needs both settings: the coupling on, and opening the document here off.
    Setting(QStringLiteral("corsa_koppeling"), QStringLiteral("ja"));
    Setting(QStringLiteral("corsa_doc_open"), QStringLiteral("nee"));
    // The stand-in has no archive: shown, and the row is written without identifier and digest.
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    int id = LastDocument();
    EXPECT_EQ(Column(id, "EXTERNID"), "");
    EXPECT_EQ(Column(id, "MD5CHECKSUM"), "");
    // The failing archive is reported and does not stop the run: SaveRun still answered true.
    EXPECT_EQ(FHeadless->Messages(),
              QStringList{"Corsa faalt, yolengine gaat door\r\nEr is geen koppeling met Corsa"});
    EXPECT_EQ(FOpened.size(), 1) << "opened after the commit";
    // A working archive: identifier, digest, and the file read-only.
    FHeadless->ClearMessages();
    FOpened.clear();
    auto corsa = std::make_shared<TFakeCorsa>();
    // The run finds its archive through this global set of services; TearDown puts the set back.
    CouplingServices().Corsa = corsa;
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    id = LastDocument();
    const QString file = SubjectFolder() + Column(id, "PAD");
    EXPECT_EQ(Column(id, "EXTERNID"), "CORSA-77");
    // Compared with a digest of the file as it now lies on disk, so a change to its contents after
    // the digest was taken would show here.
    EXPECT_EQ(Column(id, "MD5CHECKSUM"), Mod().GetMD5(file));
    EXPECT_FALSE(Column(id, "MD5CHECKSUM").isEmpty());
    ASSERT_EQ(corsa->Calls.size(), 1);
    // The text stops after the day, so the check does not depend on how the month is written. The
    // " (1)" comes from the first run of this test, which already took the plain name.
    EXPECT_TRUE(corsa->Calls[0].startsWith(QStringLiteral("1|brief_20240402 (1).rtf|brief 02 ")))
        << corsa->Calls[0].toStdString();
    EXPECT_TRUE(corsa->Calls[0].contains(QLatin1String("|02/04/2024|")));
    EXPECT_FALSE(QFile::permissions(file) &
                 (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        << "archived: read-only";
    EXPECT_EQ(FOpened, QStringList{file});
    EXPECT_TRUE(FHeadless->Messages().isEmpty());
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // Squit XO: the digest, no identifier.
    Setting(QStringLiteral("corsa_koppeling"), QStringLiteral("nee"));
    Setting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    Setting(QStringLiteral("squit_doc_plaatsen_in_sxo"), QStringLiteral("ja"));
    auto squit = std::make_shared<TFakeSquitXO>();
    CouplingServices().SquitXO = squit;
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    id = LastDocument();
    EXPECT_EQ(Column(id, "EXTERNID"), "");
    EXPECT_EQ(Column(id, "MD5CHECKSUM"), Mod().GetMD5(SubjectFolder() + Column(id, "PAD")));
    ASSERT_EQ(squit->Calls.size(), 1);
    EXPECT_TRUE(squit->Calls[0].endsWith(u'|' + Column(id, "DOCUMENTNUMMER")))
        << squit->Calls[0].toStdString();
}

TEST_P(PrintRegistrationTest, MultiDocumentRunNamesTheRecordAfterTheDescription)
{
    WritePiece(QStringLiteral("brief.rtf"),
               RtfDoc(QStringLiteral("<loop:01personen><loop:personen/achternaam>"
                                     "</loop:01personen>")));
    TXMLParseError error;
    TXmlDocPtr data =
        ParseXMLSafely(QByteArray("<prints><personen><persoon><achternaam>Aal</achternaam></persoon>"
                                  "<persoon><achternaam>Bos</achternaam></persoon></personen></prints>"),
                       error, "UTF-8");
    // XMLInfo and DocMultiple point to objects local to this test, which must stay alive until
    // SaveRun has written the job file.
    FRequest.XMLInfo = xmlDocGetRootElement(data.get());
    TStringList multiple;
    // Links the letter to the personen element: each persoon in it gives a document of its own,
    // here Aal and Bos.
    multiple.Add(QStringLiteral("brief=personen"));
    FRequest.DocMultiple = &multiple;
    const int before = LastDocument();
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    const QString date = FormatDateTime(QStringLiteral("dd mmmm yyyy"), RegisterNow);
    // Ordered by key, so the rows come in the order they were registered: Aal first, then Bos.
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral(
            "SELECT BESCHRIJVING, DOCUMENTNUMMER FROM DOCUMENT WHERE DOCUMENTID > %1 ORDER BY DOCUMENTID")
            .arg(before));
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(FieldValueToString(q->Value(0)), "brief " + date + " Aal");
    const QString first = FieldValueToString(q->Value(1));
    q->Next();
    EXPECT_EQ(FieldValueToString(q->Value(0)), "brief " + date + " Bos");
    EXPECT_NE(FieldValueToString(q->Value(1)), first) << "each document its own number";
}

TEST_P(PrintRegistrationTest, ArchiveCoupledButOpenedHereIsNotPlaced)
{
    Setting(QStringLiteral("corsa_koppeling"), QStringLiteral("ja"));
    Setting(QStringLiteral("corsa_doc_open"), QStringLiteral("ja"));
    auto corsa = std::make_shared<TFakeCorsa>();
    CouplingServices().Corsa = corsa;
    ASSERT_TRUE(SaveRun()) << FError.toStdString();
    // With opening here switched on, the coupled archive is not called, and so there is no
    // identifier for the row.
    EXPECT_TRUE(corsa->Calls.isEmpty());
    EXPECT_EQ(Column(LastDocument(), "EXTERNID"), "");
    // opened by the output step and once more after the commit, as the coupled areas do
    EXPECT_EQ(FOpened, QStringList(2, SubjectFolder() + "brief_20240402.rtf"));
    // A placed document is made read-only; this one was not placed, so its owner can still write
    // to it.
    EXPECT_TRUE(QFile::permissions(SubjectFolder() + "brief_20240402.rtf") & QFileDevice::WriteOwner);
}

} // namespace
