// The case and process kinds: the process with its end term and the ZS-DMS update, cases and
// the urgent closure, the workflow position, signals, terms, required documents, advice,
// objections and Bibob.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/enginebinding/RecordKindsTest.h"

#include "common/UserInteraction.h"
#include "common/qordblib.h"

using namespace testsupport;

namespace {

// Records the case updates, with the end term the process row held at that moment.
class TRecordingZsDms : public TZsDmsDienst {
public:
    // The reference is kept, not copied, so the database must outlive this recorder.
    explicit TRecordingZsDms(TOraBaseDatabase& ADb) : FDb(ADb) {}
    // Reads the process row back from the database at the moment of the call. A test can therefore
    // see whether the row was already written when the service was told, which the arguments alone
    // would not show.
    void UpdateZaak(int GebiedID, int ZaakID, const QString& Resultaat, TDateTime EindTermijn,
                    TDateTime Einddatum) override
    {
        // The lookup goes by case number, and the first row found counts. Tests that rely on the
        // stored part must therefore keep one process per case.
        TQueryHandle q =
            FDb.OpenQuery(QStringLiteral("SELECT EINDTERMIJN FROM PROCES WHERE ZAAKNR = %1").arg(ZaakID));
        q->First();
        // A case without a process and a process without an end term both give "none".
        const QString stored =
            q->Eof() || q->Value(0).isNull()
                ? QStringLiteral("none")
                : FormatDateTime(QStringLiteral("d-m-yyyy"), FieldValueToDateTime(q->Value(0)));
        // One line per call, for example "1 1 '' 14-6-2024 0 stored:14-6-2024": area, case, result
        // between quotes, end term as a date without its time, end date as the bare number, and
        // the term in the row.
        Calls << QStringLiteral("%1 %2 '%3' %4 %5 stored:%6")
                     .arg(GebiedID)
                     .arg(ZaakID)
                     .arg(Resultaat, FormatDateTime(QStringLiteral("d-m-yyyy"), EindTermijn))
                     .arg(Einddatum)
                     .arg(stored);
    }
    // The calls in order of arrival. Nothing here empties the list, so a test that makes several
    // writes clears it in between.
    QStringList Calls;

private:
    TOraBaseDatabase& FDb;
};

// Date literals differ per database, so the SQL that the tests put together takes its dates from
// here.
QString Sql(TDateTime Value, TDatabaseType Type)
{
    return DateTimeToSQL(Value, Type);
}

} // namespace

// Adds date reading and a process without a case to the shared record tests. The tests set the
// current process or subject, write or read records of a kind, and then check the tables directly
// with SQL.
class ProcesKinds : public RecordKindsTest {
public:
    // Gives the first value of the query as day-month-year without leading zeros, the notation the
    // records use. "NULL" stands for an empty column and for no row at all; use Count as well
    // where that difference matters.
    QString Date(const QString& Sql)
    {
        TQueryHandle q = Db().OpenQuery(Sql);
        q->First();
        return q->Eof() || q->Value(0).isNull()
                   ? QStringLiteral("NULL")
                   : FormatDateTime(QStringLiteral("d-m-yyyy"), FieldValueToDateTime(q->Value(0)));
    }
    // A process of product type 4 without a case, for the subject.
    int ProcesZonderZaak()
    {
        // ZAAKNR is left out of the insert, which is what makes this a process without a case. The
        // id is fixed at 50, so call this once per test.
        Exec("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, NUMBEROFCHECKS) VALUES (50, "
             "1, 4, 0, "
             "0)");
        return 50;
    }
};
BINDING_SUITE(ProcesKinds);

// What is read and written back unchanged must leave every PROCES row as it was, including cells
// that are not columns of that table, such as the registration number.
TEST_P(ProcesKinds, TheProcessRoundTrip)
{
    // The remark holds an ampersand and a colon, which must come through both ways. 14-6-2024 is a
    // Friday, so the weekend rule has no reason to move the term and the rows can stay equal.
    Exec("UPDATE PROCES SET OPMERKING = 'Let op: A & B', CONTACTPERSOON = 'Kees', NUMBEROFLETTERS = 3, "
         "STARTTERMIJN = " +
         Sql(EncodeDate(2024, 3, 1), Db().DatabaseType()) +
         ", EINDTERMIJN = " + Sql(EncodeDate(2024, 6, 14), Db().DatabaseType()) + " WHERE PROCESID = 1");
    // Taken after the update, so the comparison further on sees the effect of the write alone.
    const auto before = Rows("PROCES", "1 = 1", "PROCESID");
    const QStringList cells{"id",
                            "produkttypenr",
                            "aanvraagdatum",
                            "contactpersoon",
                            "opmerking",
                            "starttermijn",
                            "eindtermijn",
                            "zaaknr",
                            "registratienummer",
                            "numberofletters",
                            "numberofchecks",
                            "documentvlgnr",
                            "voorstelregnummer"};
    const auto records = Read("proces", cells);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Value(records[0], "zaaknr"), "1");
    EXPECT_EQ(Value(records[0], "registratienummer"), "DH-2024-001");
    EXPECT_EQ(Value(records[0], "opmerking"), "Let op: A & B");
    // A service is in place but the setting that turns it on is not made here. The empty call list
    // thus shows that the setting decides, not the lack of a service.
    auto zsdms = std::make_shared<TRecordingZsDms>(Db());
    CouplingServices().ZsDms = zsdms;
    Write("proces", records);
    EXPECT_EQ(Changes(before, Rows("PROCES", "1 = 1", "PROCESID")), "");
    EXPECT_TRUE(zsdms->Calls.isEmpty()) << "ZS-DMS is off";
}

// The prefix of the proposal tells which setting was used: "R-" comes from the general pattern,
// "EV-" from the one for product type 22.
TEST_P(ProcesKinds, TheProposedRegistrationNumberIsTheProcesssProductTypes)
{
    SetSetting("regnummervoorstel", "R-??");
    SetSetting("regnummervoorstel_evn", "EV-??");
    Exec("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, NUMBEROFCHECKS) VALUES (51, 1, "
         "22, 0, "
         "0)");
    // The current product type stays 1: the process's own decides, and no "wb" comes in front.
    const struct {
        int Proces;
        const char* Voorstel;
    } cases[] = {{fixture::ProcesLopend, "R-11"}, {51, "EV-11"}, {999, ""}};
    // Process 999 is not inserted by this test and still has to give one record, with an empty
    // proposal instead of an error.
    for (const auto& c : cases) {
        Mod().SetProcesID(c.Proces);
        const auto records = Read("proces", {"id", "voorstelregnummer"});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(Value(records[0], "voorstelregnummer"), c.Voorstel) << c.Proces;
    }
    EXPECT_EQ(Count("ZAAK", "REGISTRATIENUMMER LIKE 'R-%' OR REGISTRATIENUMMER LIKE 'EV-%'"), 0)
        << "a proposal takes no number";
}

// A term on a Saturday or Sunday goes back to the Friday before it, and the service must get the
// moved date, not the one that was sent.
TEST_P(ProcesKinds, TheEndTermMovesOffTheWeekendAndZsDmsHearsItAfterTheRow)
{
    auto zsdms = std::make_shared<TRecordingZsDms>(Db());
    CouplingServices().ZsDms = zsdms;
    // The switch is set for one area, the same area 1 that the expected calls begin with.
    SetSetting("zsdms_externe_service_aan", "ja", fixture::GebiedCentrum);
    // 15-6-2024 is a Saturday and goes back one day, 16-6-2024 a Sunday and goes back two; both
    // end on Friday 14-6-2024. Monday 17-6-2024 stays. An empty text clears the term and makes no
    // call.
    struct TCase {
        const char* Text; // nullptr: no element
        const char* Stored;
        const char* Call;
    } cases[] = {
        {"15-6-2024", "14-6-2024", "1 1 '' 14-6-2024 0 stored:14-6-2024"},
        {"16-6-2024 10:30", "14-6-2024", "1 1 '' 14-6-2024 0 stored:14-6-2024"},
        {"17-6-2024", "17-6-2024", "1 1 '' 17-6-2024 0 stored:17-6-2024"},
        {"", "NULL", nullptr},
        {nullptr, "NULL", nullptr},
    };
    // The order of the cases matters, because all of them write to the same process. The last one,
    // without an element, finds the NULL that the empty text before it left behind.
    for (const TCase& c : cases) {
        zsdms->Calls.clear();
        TRecord record{{"zaaknr", "1"}};
        if (c.Text)
            record.push_back({"eindtermijn", c.Text});
        Write("proces", {record});
        EXPECT_EQ(Date("SELECT EINDTERMIJN FROM PROCES WHERE PROCESID = 1"), c.Stored)
            << (c.Text ? c.Text : "none");
        // Compares the whole list, so a second call would fail as well. The stored part equals the
        // term passed on, which proves that the row was updated first.
        EXPECT_EQ(zsdms->Calls, c.Call ? QStringList{c.Call} : QStringList()) << (c.Text ? c.Text : "none");
    }
    // Without an element the term stays: set one first.
    Write("proces", {{{"zaaknr", "1"}, {"eindtermijn", "3-7-2024"}}});
    // Setting 3-7-2024, a Wednesday, with the service on may itself have been reported; the check
    // below is about the next write.
    zsdms->Calls.clear();
    // A write that changes something else on the process must leave the term alone and must not
    // report it again.
    Write("proces", {{{"zaaknr", "1"}, {"opmerking", "x"}}});
    EXPECT_EQ(Date("SELECT EINDTERMIJN FROM PROCES WHERE PROCESID = 1"), "3-7-2024");
    EXPECT_TRUE(zsdms->Calls.isEmpty());
}

// Three ways to give no case: leaving the element out is refused for a process that has none, "0"
// is accepted and stored as 0, and an empty element keeps the case the process already has.
TEST_P(ProcesKinds, TheCaseNumberOfAProcess)
{
    Mod().SetProcesID(ProcesZonderZaak());
    EXPECT_EQ(Refused("proces", {{{"opmerking", "x"}}}), "XmlReadProces:  krijg zaaknr niet binnen!");
    Write("proces", {{{"zaaknr", "0"}, {"opmerking", "nul"}}});
    EXPECT_EQ(Int("SELECT ZAAKNR FROM PROCES WHERE PROCESID = 50"), 0);
    // Back to the running process, which has a case, to show that an empty number does not cut
    // that link.
    Mod().SetProcesID(fixture::ProcesLopend);
    Write("proces", {{{"zaaknr", ""}, {"opmerking", "houdt zaak"}}});
    EXPECT_EQ(Int("SELECT ZAAKNR FROM PROCES WHERE PROCESID = 1"), fixture::ZaakLopend);
    EXPECT_EQ(Text("SELECT OPMERKING FROM PROCES WHERE PROCESID = 1"), "houdt zaak");
    // The registration number is not stored; in debug mode it is pointed out.
    auto ui = std::make_shared<THeadlessUserInteraction>();
    // Collects the messages so they can be counted instead of shown.
    SetUserInteraction(ui);
    FMod->SetDebugMode(true);
    Write("proces", {{{"zaaknr", "1"}, {"registratienummer", "ANDERS"}}});
    // The handler is set outside the module, so it is taken away before the checks. The messages
    // stay readable through the pointer held here.
    SetUserInteraction(nullptr);
    EXPECT_EQ(ui->Messages().size(), 1);
    EXPECT_EQ(Text("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = 1"), "DH-2024-001");
}

// "zaak" follows the current subject and may give none, one or more cases. "enkelezaak" follows
// the current process and demands that there is a case.
TEST_P(ProcesKinds, CasesOfTheSubjectAndOfTheProcess)
{
    const QStringList cells{"zaakid", "registratienummer", "produkttypenr", "besluit"};
    const auto zaken = Read("zaak", cells);
    ASSERT_EQ(zaken.size(), 2u);
    EXPECT_EQ(Value(zaken[1], "registratienummer"), "EX-2023-007");
    const auto enkel = Read("enkelezaak", cells);
    ASSERT_EQ(enkel.size(), 1u);
    EXPECT_EQ(Value(enkel[0], "zaakid"), "1");

    Mod().SetProcesID(ProcesZonderZaak());
    // Written out because the failure comes from a read; Refused is used here for writes, with
    // records to send.
    try {
        Read("enkelezaak", cells);
        ADD_FAILURE() << "no case, no read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Enkele zaak vindt 0 zaken.");
    }
    // A subject without cases gives an empty list, where the single case above raises an error.
    Mod().SetSubjectID(fixture::SubjectPersoon);
    EXPECT_TRUE(Read("zaak", cells).empty());
}

// Goes from an unchanged write to a new case, then an existing one, and last the deletion of an
// urgent closure.
TEST_P(ProcesKinds, WritingACase)
{
    const auto before = Rows("ZAAK", "1 = 1", "ZAAKID");
    Write("zaak", Read("zaak", {"zaakid", "registratienummer", "beoordeling", "aanvraagdd", "besluit",
                                "besluitdd", "eindtermijn", "fasenr"}));
    EXPECT_EQ(Changes(before, Rows("ZAAK", "1 = 1", "ZAAKID")), "") << "the first record only, unchanged";

    // This is the product type a new case falls back on when its record says 0.
    FMod->SetCurrentProduktTypeID(4);
    // The phase must exist beforehand, because the new case takes its description from this row by
    // the number 3.
    Exec("INSERT INTO FASE (FASEID, BESCHRIJVING) VALUES (3, 'Besluitvorming')");
    // The status "delete" alone removes nothing: without a case id the record is stored as a new
    // case. Only the text with "spoedsluiting" asks for a deletion.
    Write("zaak", {{{"updatestatus", "delete"},
                    {"produkttypenr", "0"},
                    {"registratienummer", "NW-1"},
                    {"fasenr", "3"}}});
    EXPECT_EQ(Int("SELECT PRODUKTTYPENR FROM ZAAK WHERE REGISTRATIENUMMER = 'NW-1'"), 4);
    EXPECT_EQ(Int("SELECT GEBRUIKERNR FROM ZAAK WHERE REGISTRATIENUMMER = 'NW-1'"), fixture::Medewerker);
    EXPECT_EQ(Text("SELECT FASEBESCHRIJVING FROM ZAAK WHERE REGISTRATIENUMMER = 'NW-1'"), "Besluitvorming");
    // The 7 is ignored. A product type is set when the case is made, not changed by a later write.
    Write("zaak", {{{"zaakid", "1"}, {"produkttypenr", "7"}, {"besluit", "verleend"}}});
    EXPECT_EQ(Int("SELECT PRODUKTTYPENR FROM ZAAK WHERE ZAAKID = 1"), 1) << "an existing case keeps its type";

    // The urgent closure: only a case that an inspection names as such.
    EXPECT_EQ(Refused("zaak", {{{"zaakid", "2"}, {"updatestatus", "Delete Spoedsluiting"}}}),
              "Zaak 2 is geen spoedsluiting, kan deze niet wissen.");
    // The refusal came although the status was written with capitals, so the text is matched
    // without regard to case, and the case is still there.
    EXPECT_EQ(Count("ZAAK", "ZAAKID = 2"), 1);
    // The inspection belongs to case 1 and names case 2 as its urgent closure. That second
    // reference is what allows the same request to succeed now.
    Exec("INSERT INTO CONTROLE (CONTROLEID, SUBJECTNR, ZAAKNR, ZAAKNRSPOEDSLUITING) VALUES (70, 1, 1, 2)");
    Write("zaak", {{{"zaakid", "2"}, {"updatestatus", "delete spoedsluiting"}}});
    EXPECT_EQ(Count("ZAAK", "ZAAKID = 2"), 0);
    // The reference is emptied along with the deletion, so the inspection does not keep pointing
    // at a case that is gone.
    EXPECT_EQ(Count("CONTROLE", "CONTROLEID = 70 AND ZAAKNRSPOEDSLUITING IS NULL"), 1)
        << "the inspection stays";
}

// The read gives one record per product type, whether or not the subject has a case of that type.
TEST_P(ProcesKinds, TheWorkflowPositionOfEveryProductType)
{
    // The company has a current process of type 1, an older case of type 3 without a position in
    // the workflow, and nothing of type 2. Without a case the number is empty, not "0".
    struct TCase {
        int Subject;
        int Produkt;
        QStringList Expected; // install, status, zaaknr, registratienummer, stepcode
    } cases[] = {
        {fixture::SubjectBedrijf, 1, {"1", "1", "1", "DH-2024-001", "aanvraag"}},
        {fixture::SubjectBedrijf, 3, {"0", "0", "2", "EX-2023-007", ""}},
        {fixture::SubjectBedrijf, 2, {"0", "0", "", "", ""}},
        {fixture::SubjectPersoon, 1, {"0", "0", "", "", ""}},
    };
    for (const TCase& c : cases) {
        Mod().SetSubjectID(c.Subject);
        const auto records = Read(
            "interproces", {"produkttypenr", "install", "status", "zaaknr", "registratienummer", "stepcode"});
        // The types run from 1 to 33 without 10, 11 and 21: 33 - 3 = 30. A new product type
        // changes this count and possibly the last type below.
        ASSERT_EQ(records.size(), 30u);
        QStringList types;
        for (const TRecord& r : records)
            types << Value(r, "produkttypenr");
        EXPECT_EQ(types.first(), "1");
        EXPECT_FALSE(types.contains("10") || types.contains("11") || types.contains("21") ||
                     types.contains("0"));
        EXPECT_EQ(types.last(), "33");
        // Picks the record of the type under test; the other records are checked by number and
        // type alone.
        for (const TRecord& r : records)
            if (Value(r, "produkttypenr") == QString::number(c.Produkt)) {
                QStringList got;
                for (const char* name : {"install", "status", "zaaknr", "registratienummer", "stepcode"})
                    got << Value(r, name);
                EXPECT_EQ(got, c.Expected) << c.Subject << "/" << c.Produkt;
            }
    }
    // The loop ended on the person, and the edges are those of the company's current process.
    Mod().SetSubjectID(fixture::SubjectBedrijf);
    QStringList edges;
    for (const TRecord& r : Read("edges", {"edge"}))
        edges << Value(r, "edge");
    EXPECT_EQ(edges, (QStringList{"edge_dh_aanvraag", "edge_dh_beoordelen", "edge_dh_besluiten"}));
}

// Codes are stored in lower case and cut at 40 characters, and a record without a signal is
// skipped: four records go in, three codes come out.
TEST_P(ProcesKinds, Signals)
{
    const QString lang = QStringLiteral("S").repeated(50);
    Write("signals", {{{"signal", "BELLEN"}}, {{"signal", lang}}, {{"geen", "x"}}, {{"signal", "Mail"}}});
    QStringList codes;
    for (const TRecord& r : Read("signals", {"signal"}))
        codes << Value(r, "signal");
    EXPECT_EQ(codes, (QStringList{"bellen", QStringLiteral("s").repeated(40), "mail"}));
    // "remove" counts by its value, not by being there: "1" deletes the code, "0" adds it like a
    // record without the element.
    Write("signals", {{{"signal", "mail"}, {"remove", "1"}}, {{"signal", "bellen"}, {"remove", "0"}}});
    EXPECT_EQ(Count("SIGNAL", "PROCESNR = 1 AND CODE = 'bellen'"), 2) << "added again, not looked for";
    EXPECT_EQ(Count("SIGNAL", "PROCESNR = 1 AND CODE = 'mail'"), 0);
    // This name is no code of its own but clears the whole process, here two times "bellen" and
    // the long code. Capitals make no difference.
    Write("signals", {{{"signal", "All_Flags"}, {"remove", "1"}}});
    EXPECT_EQ(Count("SIGNAL", "PROCESNR = 1"), 0);
}

// Writing terms does not update rows in place: the old row goes to the history table and the
// record becomes a new row with a new id.
TEST_P(ProcesKinds, TermsAreReplacedAndKeptInHistory)
{
    Exec("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, STARTDD, EINDDD) VALUES (60, "
         "5, 1, "
         "'advies', " +
         Sql(EncodeDate(2024, 3, 1), Db().DatabaseType()) + ", " +
         Sql(EncodeDate(2024, 4, 1), Db().DatabaseType()) + ")");
    // A term of process 2, which must stay out of the read below and is used at the end for the
    // refusal.
    Exec("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR) VALUES (61, 6, 2)");
    auto terms = Read("termijnen", {"termijnid", "termijnsoortnr", "freetext", "startdd", "einddd"});
    ASSERT_EQ(terms.size(), 1u);
    Write("termijnen", terms);
    // The old id is gone although the content is unchanged, so nothing may hold on to a term id
    // across a write.
    EXPECT_EQ(Count("TERMIJN", "TERMIJNID = 60"), 0);
    EXPECT_EQ(Count("TERMIJN", "PROCESNR = 1 AND TERMIJNSOORTNR = 5 AND FREETEXT = 'advies'"), 1);
    EXPECT_EQ(Date("SELECT EINDDD FROM TERMIJN WHERE PROCESNR = 1"), "1-4-2024");
    // The history row carries subject and product type, so it can be found by those as well as by
    // the process.
    EXPECT_EQ(Count("GES_TERMIJN", "SUBJECTNR = 1 AND PRODUKTTYPENR = 1 AND TERMIJNSOORTNR = 5"), 1);

    // Values that mean nothing get a fixed form: a kind that is no number becomes -1, and both
    // 1-1-1900 and an empty date become NULL.
    Write("termijnen", {{{"termijnsoortnr", "x"}, {"startdd", "1-1-1900"}, {"einddd", ""}}});
    EXPECT_EQ(Date("SELECT STARTDD FROM TERMIJN WHERE TERMIJNSOORTNR = -1"), "NULL");
    EXPECT_EQ(Date("SELECT EINDDD FROM TERMIJN WHERE TERMIJNSOORTNR = -1"), "NULL");
    // A term of another process is not this one's to replace.
    EXPECT_EQ(Refused("termijnen", {{{"termijnid", "61"}}}),
              "Row 61 of TERMIJN does not belong to PROCESNR 1; nothing is stored");
    EXPECT_EQ(Count("TERMIJN", "TERMIJNID = 61"), 1);
}

// A document can be required for several company types, but its presence is judged per document. A
// recent enough row for one type counts for the others too.
TEST_P(ProcesKinds, RequiredDocuments)
{
    Exec("INSERT INTO INSTBESCHDN (INSTBESCHDNID, BESCHRIJVING) VALUES (81, 'Huurcontract')");
    Exec("INSERT INTO INSTBESCHDN (INSTBESCHDNID, BESCHRIJVING) VALUES (82, 'Plattegrond')");
    for (int type : {1, 2})
        Exec(
            QStringLiteral("INSERT INTO INSTBEDRIJFTYPE (INSTBEDRIJFTYPEID, BESCHRIJVING) VALUES (%1, 't%1')")
                .arg(type));
    // Document 81 is required for types 1 and 2, document 82 for type 1, all in area 1. That makes
    // the three lines expected from the read.
    for (const auto& [doc, type] : std::initializer_list<std::pair<int, int>>{{81, 1}, {81, 2}, {82, 1}})
        Exec(QStringLiteral(
                 "INSERT INTO BESCHBEDRIJFTYPE (INSTBEDRIJFTYPENR, INSTBESCHDNNR, GEBIEDNR, VEREIST) VALUES "
                 "(%1, %2, 1, 1)")
                 .arg(type)
                 .arg(doc));
    const TDatabaseType t = Db().DatabaseType();
    // Here ISOK holds the date the document was seen and INTOK the yes or no; the record's "isok"
    // is worked out from them. 29 and 31 days lie on either side of the limit.
    Exec("INSERT INTO BESCHDN (BESCHDNID, INSTBESCHDNNR, INSTBEDRIJFTYPENR, SUBJECTNR, PROCESNR, ISOK, "
         "INTOK) VALUES "
         "(91, 81, 1, 1, 1, " +
         Sql(Now() - 29, t) + ", 1)");
    Exec("INSERT INTO BESCHDN (BESCHDNID, INSTBESCHDNNR, INSTBEDRIJFTYPENR, SUBJECTNR, PROCESNR, ISOK, "
         "INTOK) VALUES "
         "(92, 82, 1, 1, 1, " +
         Sql(Now() - 31, t) + ", 1)");
    const QStringList cells{"beschdnid", "instbeschdnnr", "instbedrijftypenr", "isok", "bedrijfnr"};
    const auto records = Read("bescheiden", cells);
    QStringList got;
    for (const TRecord& r : records)
        got << QStringLiteral("%1/%2: %3 %4")
                   .arg(Value(r, "instbeschdnnr"), Value(r, "instbedrijftypenr"), Value(r, "beschdnid"),
                        Value(r, "isok"));
    // 81/2 has no row of its own, hence the id -1, yet it is present through row 91 of type 1. Row
    // 92 has INTOK 1 but is too old and reads as 0.
    EXPECT_EQ(got, (QStringList{"81/1: 91 1", "81/2: -1 1", "82/1: 92 0"})) << "29 days counts, 31 does not";
    const auto proces = Read("procesbescheiden", {"beschdnid", "isok"});
    ASSERT_EQ(proces.size(), 2u);
    EXPECT_EQ(Value(proces[1], "isok"), "0");

    // Sent back: the states of both company types are replaced; 0 keeps no date, 1 stamps now.
    auto back = records;
    // The two records of document 81 now contradict each other, 0 for type 1 and 1 for type 2.
    // Document 82 goes back with the 0 it was read with.
    Set(back[0], "isok", "0");
    Set(back[1], "isok", "1");
    Write("bescheiden", back);
    // Two rows became three, because 81/2 now has a row of its own.
    EXPECT_EQ(Count("BESCHDN", "SUBJECTNR = 1"), 3);
    EXPECT_EQ(Count("BESCHDN", "BESCHDNID = 91 AND ISOK IS NULL AND INTOK = 0"), 0)
        << "81 was marked present by the second record";
    // One record with 1 is enough: both rows of document 81 are marked and dated, also the one
    // that was sent with 0.
    EXPECT_EQ(Count("BESCHDN", "INSTBESCHDNNR = 81 AND INTOK = 1 AND ISOK IS NOT NULL"), 2);
    EXPECT_EQ(Count("BESCHDN", "INSTBESCHDNNR = 82 AND INTOK = 0 AND ISOK IS NULL"), 1);
    // Replacing goes per company type named in the records. Type 1 loses its rows for 81 and 82
    // and gets this one, type 2 keeps its row for 81: 1 + 1 = 2.
    Write("bescheiden", {{{"instbeschdnnr", "82"}, {"instbedrijftypenr", "1"}, {"isok", "0"}}});
    EXPECT_EQ(Count("BESCHDN", "SUBJECTNR = 1"), 2) << "type 1 replaced by the one record";
}

// Covers for each kind when a record is inserted, when it updates a row, and which numbers it
// cannot do without.
TEST_P(ProcesKinds, AdviceObjectionsAndBibob)
{
    // Advice: a new one of -1 is inserted, not lost; the messages name what is missing.
    Write("adviezen", {{{"adviesid", "-1"},
                        {"zaaknr", "1"},
                        {"instantienr", "1"},
                        {"advies", "positief"},
                        {"verzoekdd", "2-4-2024"}}});
    EXPECT_EQ(Count("ADVIES", "SUBJECTNR = 1 AND ZAAKNR = 1 AND ADVIES = 'positief'"), 1);
    const auto adviezen = Read("adviezen", {"adviesid", "verzoekdd", "advies"});
    ASSERT_EQ(adviezen.size(), 1u);
    EXPECT_EQ(Value(adviezen[0], "verzoekdd"), "2-4-2024");
    // Writes that must be refused with exactly this message. The first has a good record before
    // the bad one, to show that the good one is not kept. An "x" for the number counts as missing,
    // and the first objection lacks two numbers but is refused for the case number.
    struct TCase {
        const char* Kind;
        std::vector<TRecord> Records;
        const char* Message;
    } cases[] = {
        {"adviezen",
         {{{"zaaknr", "1"}, {"instantienr", "1"}, {"advies", "eerst"}}, {{"instantienr", "1"}}},
         "XmlReadAdviezen: sorry, zaaknr is noodzakelijk!"},
        {"adviezen",
         {{{"zaaknr", "1"}, {"instantienr", "x"}}},
         "XmlReadAdviezen: sorry, instantienr is noodzakelijk!"},
        {"bezwaarberoep", {{{"tegenzaaknr", "1"}}}, "BezwaarBeroep heeft een zaaknr nodig."},
        {"bezwaarberoep",
         {{{"zaaknr", "2"}, {"bezwaarberoeptypenr", "1"}}},
         "BezwaarBeroep heeft een tegenZaakNr nodig."},
        {"bezwaarberoep",
         {{{"zaaknr", "2"}, {"tegenzaaknr", "1"}}},
         "BezwaarBeroep heeft een bezwaarBeroepTypeNr nodig."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Refused(c.Kind, c.Records), c.Message) << c.Kind;
    EXPECT_EQ(Count("ADVIES", "ADVIES = 'eerst'"), 0) << "the write is undone as one";

    Write("bezwaarberoep", {{{"zaaknr", "2"},
                             {"tegenzaaknr", "1"},
                             {"bezwaarberoeptypenr", "1"},
                             {"uitspraak", QStringLiteral("u").repeated(100)},
                             {"heeftvovo", "1"}}});
    auto bezwaren = Read("bezwaarberoep", {"bezwaarberoepid", "zaaknr", "uitspraak", "heeftvovo"});
    ASSERT_EQ(bezwaren.size(), 1u);
    // The ruling of 100 characters is cut to 96 instead of being refused.
    EXPECT_EQ(Value(bezwaren[0], "uitspraak").size(), 96);
    // With an id the record is an update, and what it leaves out keeps its value: both case
    // numbers are still found below.
    Write("bezwaarberoep",
          {{{"bezwaarberoepid", Value(bezwaren[0], "bezwaarberoepid")}, {"heeftvovo", "0"}}});
    EXPECT_EQ(Count("BEZWAARBEROEP", "HEEFTVOVO = 0 AND ZAAKNR = 2 AND TEGENZAAKNR = 1"), 1)
        << "an existing one needs none of the three";

    // Bibob: below 0 inserts, 0 is a row like any other; the person screenings always add.
    Exec("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, BESCHRIJVING) VALUES (0, 1, 'nul')");
    Write("bibob", {{{"bibobid", "-1"}, {"datum", "5-3-2024"}, {"beschrijving", "nieuw"}},
                    {{"bibobid", "0"}, {"datum", ""}, {"beschrijving", "bijgewerkt"}}});
    EXPECT_EQ(Count("BIBOB", "BEDRIJFNR = 1 AND BESCHRIJVING = 'nieuw'"), 1);
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM BIBOB WHERE BIBOBID = 0"), "bijgewerkt");
    // An empty date is stored here as 0, which is 30-12-1899 in TDateTime. It does not become
    // NULL, as an empty end term of a process does.
    EXPECT_EQ(Date("SELECT DATUM FROM BIBOB WHERE BIBOBID = 0"), "30-12-1899");
    EXPECT_EQ(Read("bibob", {"bibobid"}).size(), 2u);
    const std::vector<TRecord> pers{
        {{"persoonnr", "1"}, {"zaaknr", "1"}, {"bibobindicatie", "1"}, {"datum", "1-3-2024"}}};
    // The record has no id to recognise it by, so the same content written twice gives two rows.
    Write("bibobpers", pers);
    Write("bibobpers", pers);
    EXPECT_EQ(Count("BIBOBPERS", "PERSOONNR = 1 AND ZAAKNR = 1 AND BIBOBINDICATIE = 1"), 2);
    Mod().SetSubjectID(fixture::SubjectPersoon);
    EXPECT_TRUE(Read("bibob", {"bibobid"}).empty());
}

// Each write is refused as a whole, whether the row itself, a case it refers to or a date is
// wrong, and the tables must show no trace of it.
TEST_P(ProcesKinds, RowsOfAnotherSubjectAndDatesThatDoNotReadChangeNothing)
{
    // A second subject with a case, an advice and a Bibob row of its own.
    Exec("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, NUMBEROFCHECKS) VALUES (51, 2, 1, "
         "0, 0)");
    Exec("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, PRODUKTTYPENR) VALUES (40, 2, 51, 1)");
    Exec("INSERT INTO ADVIES (ADVIESID, SUBJECTNR, ZAAKNR, INSTANTIENR) VALUES (41, 2, 40, 1)");
    // Bibob rows are owned through BEDRIJFNR, so this one belongs to company 99 and not to the
    // current 1.
    Exec("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, BESCHRIJVING) VALUES (42, 99, 'ander')");
    // Taken after process 51 was added, so that row is part of the comparison.
    const auto before = Rows("PROCES", "1 = 1", "PROCESID");
    // The record's own row is checked before the case it names: advice 41 with case 40 is refused
    // over ADVIES, a new advice with case 40 over ZAAK. The dates are day first, so 1-13-2024
    // fails on month 13, and the remark sent along with 32-1-2024 must not be stored either.
    struct TCase {
        const char* Kind;
        std::vector<TRecord> Records;
        const char* Message;
    } cases[] = {
        {"zaak",
         {{{"zaakid", "40"}, {"besluit", "weg"}}},
         "Row 40 of ZAAK does not belong to SUBJECTNR 1; nothing is stored"},
        {"proces", {{{"zaaknr", "40"}}}, "Row 40 of ZAAK does not belong to SUBJECTNR 1; nothing is stored"},
        {"adviezen",
         {{{"adviesid", "41"}, {"zaaknr", "40"}, {"instantienr", "1"}}},
         "Row 41 of ADVIES does not belong to SUBJECTNR 1; nothing is stored"},
        {"adviezen",
         {{{"zaaknr", "40"}, {"instantienr", "1"}}},
         "Row 40 of ZAAK does not belong to SUBJECTNR 1; nothing is stored"},
        {"bezwaarberoep",
         {{{"zaaknr", "1"}, {"tegenzaaknr", "40"}, {"bezwaarberoeptypenr", "1"}}},
         "Row 40 of ZAAK does not belong to SUBJECTNR 1; nothing is stored"},
        {"bibob",
         {{{"bibobid", "42"}, {"beschrijving", "overgenomen"}}},
         "Row 42 of BIBOB does not belong to BEDRIJFNR 1; nothing is stored"},
        {"bibobpers",
         {{{"persoonnr", "1"}, {"zaaknr", "40"}}},
         "Row 40 of ZAAK does not belong to SUBJECTNR 1; nothing is stored"},
        {"proces",
         {{{"zaaknr", "1"}, {"opmerking", "eerst"}, {"verzoekdatum", "32-1-2024"}}},
         "Error in verzoekdatum: '32-1-2024' is no date"},
        {"proces",
         {{{"zaaknr", "1"}, {"eindtermijn", "morgen"}}},
         "Error in eindtermijn: 'morgen' is no date"},
        {"termijnen",
         {{{"termijnsoortnr", "1"}, {"startdd", "1-13-2024"}}},
         "Error in startdd: '1-13-2024' is no date"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Refused(c.Kind, c.Records), c.Message) << c.Kind;
    EXPECT_EQ(Changes(before, Rows("PROCES", "1 = 1", "PROCESID")), "");
    EXPECT_EQ(Count("ZAAK", "ZAAKID = 40 AND BESLUIT IS NULL"), 1);
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM BIBOB WHERE BIBOBID = 42"), "ander");
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(Count("TERMIJN", "1 = 1") + Count("BIBOBPERS", "1 = 1"), 0);
    // A process of another subject is not this subject's to change.
    Mod().SetProcesID(51);
    // Case 1 does belong to the subject, so the refusal rests on the process alone.
    EXPECT_EQ(Refused("proces", {{{"zaaknr", "1"}}}),
              "Row 51 of PROCES does not belong to SUBJECTNR 1; nothing is stored");
}
