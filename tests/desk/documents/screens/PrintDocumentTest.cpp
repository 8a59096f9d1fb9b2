// The print document over the text production form on the fixture database, both backends:
// the section signals for process -1 and for a real process (seen by a second connection
// thanks to the commit), none left afterwards, the caller's print data, the record kept
// after a produced letter and undone after a failure; and the document record TYolDocument.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qordblib.h"
#include "desk/documents/screens/uPrintDocument.h"
#include "desk/documents/screens/uTekstProduktie.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmData.h"
#include "domain/dmProcesControl.h"
#include "tests/domain/DomainTestBase.h"

#include <libxml/tree.h>

using namespace testsupport;

namespace {

// The form's production replaced: it records what the engine would see and can fail.
class TSeeingTekstProduktie : public TfrmTekstProduktie {
public:
    // Both are kept as references, so the module and the second connection have to outlive the
    // form.
    TSeeingTekstProduktie(TmodData& Data, TYolDatabase& Other)
        : TfrmTekstProduktie(Data), FData(Data), FOther(Other)
    {}
    // Called by TPrintDocument while the signals are in place, the only moment at which they can
    // be observed. Each call replaces Intern, Seen and PrintData, but Documents grows, so it also
    // shows how often the form was called.
    void GenerateDocument(const QString& Document) override
    {
        Documents << Document;
        const TStringList& list = FData.ProcesControl().InteralSignals();
        Intern.clear();
        for (int i = 0; i < list.Count(); ++i)
            Intern << list[i];
        Seen.clear();
        // The second connection sees committed rows only, so a filled Seen proves that the signals
        // were committed before production began. Sorting on SIGNALID gives them in the order of
        // their numbers.
        TQueryHandle q = FOther.OpenQuery(
            QStringLiteral("SELECT CODE FROM SIGNAL WHERE PROCESNR = %1 ORDER BY SIGNALID").arg(ProcesID()));
        for (q->First(); !q->Eof(); q->Next())
            Seen << FieldValueToString(q->Value(0));
        FOther.CommitRetaining();
        // Keeps the print data as text, because the tree may change or disappear once the run is
        // over.
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, XMLInfo()->doc, XMLInfo(), 0, 0);
        PrintData = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        // As the Word method records its letter.
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, "
                           "SUBJECTNR, NAAM, PAD) VALUES (%1, 1, %2, %3, 'gemaakt', "
                           "'gemaakt.docx')")
                .arg(FData.Db().GetAnyID(QStringLiteral("GEN_DOCUMENTID")))
                .arg(ProcesID() == -1 ? 1 : ProcesID())
                .arg(SubjectID()));
        // Thrown after the insert on purpose: a failing run then leaves a row that has to be
        // undone.
        if (Fail)
            throw Exception(QStringLiteral("het sjabloon is kapot"));
    }
    QStringList Documents, Intern, Seen;
    QString PrintData;
    bool Fail = false;

private:
    TmodData& FData;
    TYolDatabase& FOther;
};

// Works with two connections to one database: the run goes through the first, and FOther shows
// what others would see of it.
class PrintDocumentFormTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (!FMod)
            return;
        FOther = Connect(QStringLiteral("tweede"));
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        FForm = std::make_unique<TSeeingTekstProduktie>(*FData, *FOther);
        // A new object for each test, so its messages start empty and can be compared as a whole
        // list. The empty sink keeps its log output out of the test run.
        FUser = std::make_shared<THeadlessUserInteraction>();
        FUser->SetLogSink([](const QString&) {});
        SetUserInteraction(FUser);
        // Commits what went before, so a run that is undone cannot take the set-up with it.
        Db().CommitRetaining();
    }
    // The form refers to both the module and the second connection, so it goes before them, and
    // everything is gone before the base closes its database.
    void TearDown() override
    {
        SetUserInteraction(nullptr);
        FForm.reset();
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        FOther.reset();
        DomainTest::TearDown();
    }
    int Gemaakt() { return Count(QStringLiteral("DOCUMENT"), QStringLiteral("NAAM = 'gemaakt'")); }
    // Counted through the second connection, so 0 means that the removal was committed and not
    // merely carried out on the first.
    int OtherSignals(int Proces)
    {
        const int n = FOther->GetInteger(
            QStringLiteral("SELECT COUNT(*) FROM SIGNAL WHERE PROCESNR = %1").arg(Proces), -1);
        FOther->CommitRetaining();
        return n;
    }

    std::unique_ptr<TYolDatabase> FOther;
    std::unique_ptr<TmodData> FData;
    std::unique_ptr<TSeeingTekstProduktie> FForm;
    std::shared_ptr<THeadlessUserInteraction> FUser;
};
DOMAIN_SUITE(PrintDocumentFormTest);

// Without a process the section signals are kept in memory under process -1, and their names lack
// the pd_ that the database rows have.
TEST_P(PrintDocumentFormTest, EverySectionWithoutAProcessUsesTheInMemorySignals)
{
    // Legal form 3 gives the signal natuurlijkpersoon; the next test sets 1 and gets the one for
    // rechtspersoon.
    Exec(QStringLiteral("UPDATE BEDRIJF SET RECHTSVORMNR = 3 WHERE BEDRIJFID = %1").arg(fixture::Bedrijf));
    // A leftover from earlier use. It is missing from the list checked below, so the run has to
    // clear the old signals before adding its own.
    FData->ProcesControl().AddSignal(-1, QStringLiteral("oud"));
    TPrintDocument doc(*FData, *FForm);
    doc.SetSubjectID(fixture::SubjectBedrijf);
    doc.SetDocument(QStringLiteral("Status"));
    doc.SetPrintInfos(AllPrintInfos());
    doc.SetDoSave(true);
    doc.Generate();
    EXPECT_EQ(FForm->Documents, QStringList{QStringLiteral("Status")});
    EXPECT_EQ(FForm->Intern, (QStringList{"natuurlijkpersoon", "naw", "vormen", "kvk", "bijzonderheden",
                                          "bestuurders", "ondernemers", "leidinggevenden", "lokaliteiten",
                                          "terras", "openingstijden", "vergunningen", "geschiedenis"}));
    EXPECT_EQ(FData->ProcesControl().InteralSignals().Count(), 0);
    EXPECT_TRUE(FForm->PrintData.startsWith(QStringLiteral("<prints>")));
    for (const char* part : {"<openingstijden>", "<openingstijden1>", "<openingstijden2>", "<vergunningen>"})
        EXPECT_TRUE(FForm->PrintData.contains(QLatin1String(part))) << part;
    // Only the subject was set on the document; the company number was looked up from it, and the
    // user comes from the data module.
    EXPECT_EQ(FForm->BedrijfID(), fixture::Bedrijf);
    EXPECT_EQ(FForm->SubPersoonID(), -1);
    EXPECT_EQ(FForm->GebruikerID(), fixture::Medewerker);
    EXPECT_TRUE(FForm->DoSave());
    // The letter the run recorded stays.
    EXPECT_EQ(Gemaakt(), 1);
    EXPECT_TRUE(FUser->Messages().isEmpty());
}

TEST_P(PrintDocumentFormTest, ARealProcessGetsSignalRowsThatAreRemovedAfterwards)
{
    Exec(QStringLiteral("UPDATE BEDRIJF SET RECHTSVORMNR = 1 WHERE BEDRIJFID = %1").arg(fixture::Bedrijf));
    TPrintDocument doc(*FData, *FForm);
    doc.SetSubjectID(fixture::SubjectBedrijf);
    doc.SetProcesID(fixture::ProcesLopend);
    doc.SetDocument(QStringLiteral("legesbon"));
    doc.SetPrintInfos({piNAW, piVergunningen, piLeges});
    TXMLParseError error;
    TXmlDocPtr own = ParseXMLSafely("<prints><leges><bedrag>12.50</bedrag></leges></prints>", error, "UTF-8");
    // The document gets a node inside own, so own has to stay alive until Generate is done.
    doc.SetXMLInfo(xmlDocGetRootElement(own.get()));
    doc.Generate();
    // Three sections were asked for, but piLeges leaves no signal. The first row comes from the
    // legal form and not from a requested section.
    EXPECT_EQ(FForm->Seen, (QStringList{"pd_rechtspersoon", "pd_naw", "pd_vergunningen"}));
    // Print data supplied by the caller reaches the form unchanged, with nothing of the document's
    // own added.
    EXPECT_EQ(FForm->PrintData, QStringLiteral("<prints><leges><bedrag>12.50</bedrag></leges></prints>"));
    EXPECT_EQ(OtherSignals(fixture::ProcesLopend), 0);
    EXPECT_EQ(Gemaakt(), 1);

    // A failing production: both messages, the run undone, the signals gone all the same.
    FForm->Fail = true;
    // Lets go of the caller's print data, so the second run builds its own.
    doc.SetXMLInfo(nullptr);
    doc.Generate();
    // The whole list is compared, so this also shows that the successful first run reported
    // nothing. Generate itself does not throw when the production fails.
    EXPECT_EQ(FUser->Messages(),
              (QStringList{
                  QStringLiteral("Programma zei: \rhet sjabloon is kapot"),
                  QStringLiteral("Helaas kon het document niet gemaakt worden, het programma gaat desondanks "
                                 "door")}));
    // Still 1: the letter of the first run stays, and the row inserted just before the exception
    // is undone.
    EXPECT_EQ(Gemaakt(), 1);
    EXPECT_EQ(OtherSignals(fixture::ProcesLopend), 0);
}

// The two requirements are tested one at a time, each with the other fulfilled, so each message
// can only come from its own check.
TEST_P(PrintDocumentFormTest, NoSubjectOrTemplateFailsBeforeAnythingChanges)
{
    TPrintDocument doc(*FData, *FForm);
    EXPECT_EQ(doc.ProcesID(), -1);
    EXPECT_FALSE(doc.DoSave());
    doc.SetDocument(QStringLiteral("Status"));
    try {
        doc.Generate();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("PrintDocument heeft geen subjectid gekregen."));
    }
    doc.SetSubjectID(fixture::SubjectBedrijf);
    doc.SetDocument(QString());
    try {
        doc.Generate();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("PrintDocument heeft geen document gekregen."));
    }
    // The form was never called, so both checks come before any production.
    EXPECT_TRUE(FForm->Documents.isEmpty());
}

TEST_P(PrintDocumentFormTest, TheDocumentRecordFromLiveAndSnapshotRows)
{
    // Chosen for its gaps and odd spelling: no case number, no product type and an extension in
    // capitals.
    Exec(QStringLiteral(
             "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, ZAAKNR, PAD, NAAM, "
             "BESCHRIJVING, DOCUMENTNUMMER, PRODUKTTYPENR) VALUES (900, 3, %1, %2, NULL, 'Brief.MSG', "
             "'brief', 'Een brief', 'DH-7', NULL)")
             .arg(fixture::ProcesLopend)
             .arg(fixture::SubjectBedrijf));
    {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM DOCUMENT WHERE DOCUMENTID = 900"));
        q->First();
        // The last argument says which kind of row this is: false for a live DOCUMENT row, true
        // for a snapshot row with the GES_ columns.
        TYolDocument doc(*FData, fixture::SubjectBedrijf, *q, false);
        EXPECT_EQ(doc.DocumentID(), 900);
        EXPECT_EQ(doc.ProcesNr(), fixture::ProcesLopend);
        EXPECT_EQ(doc.StapNr(), 3);
        EXPECT_EQ(doc.Ges_BedrijfNr(), -1);
        // ZAAKNR is NULL in the row, so the case was found through the process; the registration
        // number then comes from that case.
        EXPECT_EQ(doc.ZaakNr(), fixture::ZaakLopend);
        EXPECT_EQ(doc.Registratienummer(), QStringLiteral("DH-2024-001"));
        // Brief.MSG gives .msg, so the comparison behind IsMsg does not depend on how the name was
        // typed.
        EXPECT_EQ(doc.Extension(), QStringLiteral(".msg"));
        EXPECT_TRUE(doc.IsMsg());
        EXPECT_EQ(doc.ProdukttypeNr(), 0);
        EXPECT_EQ(doc.Documentnummer(), QStringLiteral("DH-7"));
        EXPECT_TRUE(doc.Md5Checksum().isEmpty());
        // The names are case-sensitive: zsdms and ZSDMS are unknown, while ZsDms in the next loop
        // is known. An empty name counts as unknown too.
        for (const char* name : {"zsdms", "ZSDMS", "verseon", "Onbekend", ""}) {
            doc.FindExternZaakID(QLatin1String(name));
            EXPECT_EQ(doc.ExternZaakID(), QStringLiteral("onbekend zaaksysteem")) << name;
        }
        for (const char* name : {"Verseon", "SXO", "Vmrk", "ZsDms"}) {
            doc.FindExternZaakID(QLatin1String(name));
            EXPECT_NE(doc.ExternZaakID(), QStringLiteral("onbekend zaaksysteem")) << name;
        }
    }
    // A made-up snapshot row of constants, so no snapshot has to be stored first. It has no
    // process or step column, and for those the record gives -1.
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral(
            "SELECT 5 AS GES_DOCUMENTID, 7 AS GES_BEDRIJFNR, 'oud' AS NAAM, 'Oud' AS BESCHRIJVING, NULL "
            "AS DATUM, 'X-1' AS DOCUMENTNUMMER, 'e1' AS EXTERNID, 'ab' AS MD5CHECKSUM, 'oud.pdf' AS PAD, "
            "1 AS PRODUKTTYPENR, %1 AS ZAAKNR")
            .arg(fixture::ZaakAfgerond));
    // The record reads the current row, so the query has to stand on one before the constructor
    // runs.
    q->First();
    TYolDocument ges(*FData, fixture::SubjectBedrijf, *q, true);
    EXPECT_EQ(ges.DocumentID(), 5);
    EXPECT_EQ(ges.Ges_BedrijfNr(), 7);
    EXPECT_EQ(ges.ProcesNr(), -1);
    EXPECT_EQ(ges.StapNr(), -1);
    EXPECT_TRUE(ges.IsGesDocument());
    EXPECT_EQ(ges.ZaakNr(), fixture::ZaakAfgerond);
    EXPECT_EQ(ges.Registratienummer(), QStringLiteral("EX-2023-007"));
    EXPECT_EQ(ges.Extension(), QStringLiteral(".pdf"));
    EXPECT_FALSE(ges.IsMsg());
    EXPECT_EQ(ges.ExternID(), QStringLiteral("e1"));
    // A NULL date is read as 0.
    EXPECT_EQ(ges.Datum(), 0);
}

} // namespace
