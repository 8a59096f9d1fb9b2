// The process start check on the fixture, both backends, a fixed clock: the case found by
// its Squit XO key, by the process's case and by number, or made; the dates and the one
// state; the coupling's case type and key; a missing start edge rolled back whole.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "desk/main/workflow/uStartZaak.h"
#include "tests/domain/DataTestBase.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

constexpr int Subject = 42;
// The day handed to each check as the application date. Terms are reckoned from it: Start + 56 is
// 27 July 2024.
const TDateTime Start = EncodeDate(2024, 6, 1);

// Gives each test a form of its own on the fixture's data, plus helpers that call the check and
// read back what it wrote.
class StartZaakTest : public DataTest {
protected:
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be asked about here before the data is touched.
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two days and ten hours after Start, so a date taken from the clock cannot pass for the
        // application date.
        FNu = EncodeDateTime(2024, 6, 3, 10, 0, 0, 0);
        SetClock(std::make_shared<TFixedClock>(FNu));
        AddSubject(Subject, QStringLiteral("Zaal \"De Ster\" & <Zonen> é"));
        FStart = std::make_unique<TfrmStartZaak>(Data());
    }
    // Runs the check with product type 1 and date Start. A key of -1 and an empty number stand for
    // "not given"; a SubjectID of -1 leaves the choice to the form's own subject.
    int Check(int Sleutel, const QString& Nummer, int SubjectID = Subject,
              const QString& Edge = QStringLiteral("edge_dh_aanvraag"), bool Aan = true)
    {
        return FStart->CheckProces(Aan, 1, Sleutel, SubjectID, Edge, Nummer, Start);
    }
    // Inserts a case directly, past the code under test. Number and key are bound as parameters,
    // so quotes and accents need no escaping, and an empty key goes in as NULL instead of an empty
    // text.
    void AddZaak(int id, int subject, int produkttype, const QString& nummer, const QString& sleutel = {})
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, "
                           "REGISTRATIENUMMER, SXOZAAKSLEUTEL) VALUES (%1, %2, %3, :n, :s)")
                .arg(id)
                .arg(subject)
                .arg(produkttype),
            {{QStringLiteral("n"), nummer},
             {QStringLiteral("s"), sleutel.isEmpty() ? QVariant() : QVariant(sleutel)}});
    }
    int ZaakVan(int proces)
    {
        return Int(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = %1").arg(proces));
    }
    // Reads the first column of the first row. A NULL date gives 0, which differs from Start and
    // from FNu, so a date that was not filled in fails the comparison.
    TDateTime Datum(const QString& sql)
    {
        TQueryHandle q = Db().OpenQuery(sql);
        return q->Value(0).toDateTime().isValid() ? QDateTimeToDateTime(q->Value(0).toDateTime()) : 0;
    }

    TDateTime FNu = 0;
    // Made in SetUp and not in the constructor, because Data() is ready only once the base SetUp
    // has run.
    std::unique_ptr<TfrmStartZaak> FStart;
};
DOMAIN_SUITE(StartZaakTest);

// Each row runs the check for a new subject and compares the case behind the returned process with
// the one expected.
TEST_P(StartZaakTest, FindsTheCaseOrMakesOne)
{
    // Cases 60 and 62 belong to other subjects than the ones checked below, so finding them shows
    // that neither the key nor the number is tied to the subject.
    AddZaak(60, 7, 1, QStringLiteral("SX-60"), QStringLiteral("77"));
    // Product type 3, while Check asks for type 1: the number matches but the case must not be
    // used.
    AddZaak(61, 1, 3, QStringLiteral("ANDER-61"));
    AddZaak(62, 1, 1, QStringLiteral("NR-62"));
    // The first row gives a key and a number that lead to different cases; expecting 60 and not 62
    // fixes that the key goes first. Key 78 is on no case, so the second row falls back to the
    // number.
    const struct {
        const char* Naam;
        int Sleutel;
        const char* Nummer;
        int Verwacht; // -1: a new case
    } gevallen[] = {
        {"by the Squit XO key", 77, "NR-62", 60},
        {"key unknown: by number", 78, "NR-62", 62},
        {"no key, by number", -1, "NR-62", 62},
        {"another product type's number", -1, "ANDER-61", -1},
        {"nothing given", -1, "", -1},
    };
    // Counts up to 101 through 105. A subject used twice would bring along the process, and so the
    // case, of the row before; the counts at the end also rely on these ids being above 100.
    int subject = 100;
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.Naam);
        AddSubject(++subject, QStringLiteral("S"));
        const int proces = Check(g.Sleutel, QString::fromUtf8(g.Nummer), subject);
        ASSERT_GT(proces, 0);
        const int zaak = ZaakVan(proces);
        if (g.Verwacht >= 0)
            EXPECT_EQ(zaak, g.Verwacht);
        else {
            EXPECT_GT(zaak, 0);
            // A new case may get any id but those of the three inserted above.
            EXPECT_TRUE(zaak < 60 || zaak > 62) << zaak;
            EXPECT_EQ(Int(QStringLiteral("SELECT SUBJECTNR FROM ZAAK WHERE ZAAKID = %1").arg(zaak)), subject);
            // The number that was turned down for its product type is not copied to the new case
            // either.
            EXPECT_NE(Text(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
                      QStringLiteral("ANDER-61"));
        }
        // The process is dated and stands on the start edge alone.
        EXPECT_DOUBLE_EQ(
            Datum(QStringLiteral("SELECT AANVRAAGDATUM FROM PROCES WHERE PROCESID = %1").arg(proces)), Start);
        EXPECT_DOUBLE_EQ(
            Datum(QStringLiteral("SELECT STARTTERMIJN FROM PROCES WHERE PROCESID = %1").arg(proces)), Start);
        EXPECT_DOUBLE_EQ(
            Datum(QStringLiteral("SELECT EINDTERMIJN FROM PROCES WHERE PROCESID = %1").arg(proces)),
            Start + 56);
        EXPECT_EQ(Count(QStringLiteral("STATE"), QStringLiteral("PROCESNR = %1").arg(proces)), 1);
        EXPECT_EQ(Int(QStringLiteral("SELECT EDGENR FROM STATE WHERE PROCESNR = %1").arg(proces)),
                  fixture::EdgeStart);
    }
    // Nothing is committed: another workstation sees none of it until the caller commits.
    auto ander = Connect(QStringLiteral("ander"));
    // Five rows made five processes, yet the second connection counts none before the commit and
    // five after it.
    EXPECT_EQ(ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR > 100"), -1), 0);
    Db().CommitRetaining();
    // The second connection has already read once, so it is refreshed before it counts again.
    ander->Refresh();
    EXPECT_EQ(ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR > 100"), -1), 5);
}

// Without a key or a number, the subject's running process is the one lead to a case. The same
// process must come back both times, with its case kept or replaced.
TEST_P(StartZaakTest, TheProcesssCaseAndADeletedOne)
{
    // The fixture's running process of the company has its case.
    EXPECT_EQ(Check(-1, {}, fixture::SubjectBedrijf), fixture::ProcesLopend);
    EXPECT_EQ(ZaakVan(fixture::ProcesLopend), fixture::ZaakLopend);
    // A process that points at a deleted case gets a new one, with the term's end as given.
    Exec(QStringLiteral("UPDATE PROCES SET ZAAKNR = 999 WHERE PROCESID = %1").arg(fixture::ProcesLopend));
    EXPECT_EQ(Check(-1, {}, fixture::SubjectBedrijf), fixture::ProcesLopend);
    const int zaak = ZaakVan(fixture::ProcesLopend);
    // The process must have been moved off the dead reference, not merely accepted with it.
    EXPECT_NE(zaak, 999);
    EXPECT_DOUBLE_EQ(Datum(QStringLiteral("SELECT EINDTERMIJN FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
                     Start + 56);
    EXPECT_DOUBLE_EQ(Datum(QStringLiteral("SELECT AANVRAAGDD FROM ZAAK WHERE ZAAKID = %1").arg(zaak)), Start);
    // The state: due a day from now, set now, for the subject.
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral(
            "SELECT DEADLINE, SET_TS, EXECUTED_TS, EXECUTED, ENTITY FROM STATE WHERE PROCESNR = %1")
            .arg(fixture::ProcesLopend));
    // The check has run twice on this process by now, so one row means the second run did not
    // leave another state beside the first. It is an ASSERT because the values below are read from
    // that row.
    ASSERT_EQ(q->RecordCount(), 1);
    // The deadline follows the clock and not the application date: 4 June 2024, 10:00.
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(q->Value(0).toDateTime()), FNu + 1);
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(q->Value(1).toDateTime()), FNu);
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(q->Value(2).toDateTime()), FNu);
    // The state gets an execution time equal to its set time, while EXECUTED itself stays NULL.
    EXPECT_TRUE(q->Value(3).isNull());
    EXPECT_EQ(q->Value(4).toInt(), fixture::SubjectBedrijf);
}

TEST_P(StartZaakTest, TheSubjectOfTheFormAndNotRunning)
{
    // With the first argument false the check answers -1 and makes no process, though subject and
    // edge are valid.
    EXPECT_EQ(Check(-1, {}, Subject, QStringLiteral("edge_dh_aanvraag"), false), -1);
    EXPECT_EQ(Count(QStringLiteral("PROCES"), QStringLiteral("SUBJECTNR = %1").arg(Subject)), 0);
    FStart->SetSubjectID(Subject);
    // A subject of -1 makes the check use the one set on the form just before.
    const int proces = Check(-1, {}, -1);
    EXPECT_EQ(Int(QStringLiteral("SELECT SUBJECTNR FROM PROCES WHERE PROCESID = %1").arg(proces)), Subject);
}

// The same form serves both halves, so switching the setting on has to take effect without
// building it again.
TEST_P(StartZaakTest, TheCouplingsCaseTypeAndKey)
{
    Exec(QStringLiteral(
        "INSERT INTO ZAAKTYPE (ZAAKTYPEID, EDGECODE, SECOND_EDGE, ZAAKTYPE, BESCHRIJVING) VALUES "
        "(5, 'edge_dh_aanvraag', 'edge_dh_beoordelen', 'ZT-é&<', 'Aanvraag')"));
    // Off: no case type and no key.
    int zaak = ZaakVan(Check(55, {}));
    EXPECT_EQ(Text(QStringLiteral("SELECT ZAAKTYPE FROM ZAAK WHERE ZAAKID = %1").arg(zaak)), QString());
    // NULL is tested in SQL, because a comparison with QString() is also true for an empty text.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE ZAAKID = %1 AND SXOZAAKSLEUTEL IS NULL")
                      .arg(zaak)),
              1);
    // On: the start edge's case type, and the key as text, also -1.
    SetSetting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    // A new subject has no process yet; Subject would bring back the case made while the coupling
    // was off.
    AddSubject(43, QStringLiteral("S"));
    zaak = ZaakVan(Check(56, {}, 43));
    EXPECT_EQ(Text(QStringLiteral("SELECT ZAAKTYPE FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("ZT-é&<"));
    EXPECT_EQ(Text(QStringLiteral("SELECT SXOZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("56"));
    EXPECT_EQ(ZaakVan(Check(56, {}, 43)), zaak); // found again by its key
    AddSubject(44, QStringLiteral("S"));
    // With the coupling on, -1 is stored like any other key, where the first half left NULL.
    zaak = ZaakVan(Check(-1, {}, 44));
    EXPECT_EQ(Text(QStringLiteral("SELECT SXOZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("-1"));
}

// The program log sent to a file of its own while a test runs, standard lines only.
class TLogRegels {
public:
    // The current settings are saved in the initialiser list, before the body changes them, so the
    // destructor can put them back.
    TLogRegels() : FTypes(Log().LogTypes()), FToFile(Log().LogToFile())
    {
        // QTemporaryDir::path() has no slash at its end, so one is added to make it a directory
        // prefix.
        Log().SetPath(FDir.path() + u'/');
        Log().SetLogToFile(true);
        Log().SetLogTypes({ltStandard});
    }
    // Pending lines are flushed while the log still points at the temporary file. The body runs
    // before FDir is destroyed, so the path is reset before the directory is removed.
    ~TLogRegels()
    {
        Log().Flush();
        Log().SetLogTypes(FTypes);
        Log().SetLogToFile(FToFile);
        Log().ResetPath();
    }
    // Flushes first, so that lines still held back are in the file when it is read. Both line
    // endings are accepted; a closing line end yields one empty last entry.
    QStringList Regels()
    {
        Log().Flush();
        return QString::fromUtf8(ReadFileBytes(Log().LogFile()))
            .split(QRegularExpression(QStringLiteral("\r?\n")));
    }

private:
    QTemporaryDir FDir;
    TLogTypes FTypes;
    bool FToFile;
};

TEST_P(StartZaakTest, TheStepsInTheLog)
{
    int proces = -1;
    QStringList regels;
    {
        // Lives in its own block, so the log settings are restored before the queries and
        // comparisons below.
        TLogRegels log;
        proces = Check(78, QStringLiteral("N&<'é"));
        regels = log.Regels();
    }
    const int zaak = ZaakVan(proces);
    // arg() fills the lowest placeholder first: Subject goes to %1 near the end of the line, then
    // the date to %2 near its start. Key 78 is on no case, so the search's error is logged and the
    // check goes on to make one.
    const QStringList verwacht = {
        QStringLiteral(
            "CheckProces(ProcesAan: True; StartDatum: %2; ProduktTypeNR: 1; "
            "Registratienummer: N&<'é; EdgeCode: edge_dh_aanvraag; ASubjectID: %1; SxoZaaksleutel: 78)")
            .arg(Subject)
            // "yyyy/mm/dd" under the program's date separator "-".
            .arg(QStringLiteral("2024-06-01")),
        QStringLiteral("Op zoek naar bestaande zaken."),
        QStringLiteral("GetZaakIDBySxoZaaksleutel in CheckProces veroorzaakt exception: Aantal zaken bij SXO "
                       "zaaksleutel 78 niet gelijk aan 1: 0 zaken gevonden. Geen probleem, doorgaan..."),
        QStringLiteral("Geen zaak gevonden, aanmaken."),
        QStringLiteral("Zaak gevonden, zaakid: %1.").arg(zaak),
        QStringLiteral("Result CheckProces: %1").arg(proces),
    };
    // Each line in its order, among the lines the domain writes.
    int waar = 0;
    // The position in the log does not move back, so a line that appears too early is not found.
    // Lines are compared by their end, which leaves room for a prefix. Once one is missing, the
    // position stays at the end and the lines after it fail too.
    for (const QString& v : verwacht) {
        while (waar < regels.size() && !regels[waar].endsWith(v))
            ++waar;
        EXPECT_LT(waar, regels.size()) << v.toStdString() << "\n" << regels.join(u'\n').toStdString();
    }
    // The number given is the case's.
    EXPECT_EQ(Text(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("N&<'é"));
}

TEST_P(StartZaakTest, ErrorsOfTheKeySearch)
{
    // Two cases on one key: that error passes on.
    AddZaak(70, 7, 1, QStringLiteral("A-70"), QStringLiteral("88"));
    // No case on a key is passed over, as the log test shows, but two on one key leave it
    // undecided which is meant, so the check must not pick one.
    AddZaak(71, 7, 1, QStringLiteral("A-71"), QStringLiteral("88"));
    try {
        Check(88, {});
        // FAIL() records the failure and returns, so the handler below sees just what the check
        // throws.
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains(QLatin1String(": 2 zaken gevonden."))) << E.Message().toStdString();
    }
}

TEST_P(StartZaakTest, AMissingEdgeRaisesAndTheRollbackLeavesNothing)
{
    // Settles the set-up rows first, so the rollback further on undoes what the check wrote and
    // not the subject itself. The counts are taken after it, as the state to return to.
    Db().CommitRetaining();
    const int zaken = Count(QStringLiteral("ZAAK"), QStringLiteral("1 = 1"));
    const int states = Count(QStringLiteral("STATE"), QStringLiteral("1 = 1"));
    try {
        Check(-1, QStringLiteral("N-1"), Subject, QStringLiteral("edge_bestaat_niet"));
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Geen edge gevonden, er zit een (erge) fout in de systeemtabellen van Yol"));
    }
    // Nothing was committed: a second workstation sees no process yet.
    auto ander = Connect(QStringLiteral("ander"));
    EXPECT_EQ(ander->GetInteger(
                  QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = %1").arg(Subject), -1),
              0);
    // The error leaves the transaction to the caller, and this rollback must take back process,
    // case and state together.
    Db().Rollback();
    EXPECT_EQ(Count(QStringLiteral("PROCES"), QStringLiteral("SUBJECTNR = %1").arg(Subject)), 0);
    EXPECT_EQ(Count(QStringLiteral("ZAAK"), QStringLiteral("1 = 1")), zaken);
    EXPECT_EQ(Count(QStringLiteral("STATE"), QStringLiteral("1 = 1")), states);
}

// The installed form is shared beyond one test, so the test starts by clearing it and ends by
// clearing it again; the form it installs is built on this test's own Data().
TEST_P(StartZaakTest, TheAccessorNeedsAnInstance)
{
    InstallStartZaak(nullptr);
    EXPECT_THROW(frmStartZaak(), Exception);
    InstallStartZaak(std::make_unique<TfrmStartZaak>(Data()));
    frmStartZaak().SetSubjectID(Subject);
    EXPECT_EQ(frmStartZaak().SubjectID(), Subject);
    InstallStartZaak(nullptr);
}

} // namespace
