// The enforcement kinds: the series walk of the enforcement steps, inspections and their
// violations (delete, the Velmark group rule, another subject's rows), the reference
// lists with and without link tables, the chosen measures in two steps and the orders.
#include "tests/enginebinding/RecordKindsTestBase.h"

using namespace testsupport;

// Tests the enforcement kinds from inspection to order, where ownership runs through a chain: a
// violation or chosen measure points to an inspection, and the inspection to a subject.
// Inspection() inserts such a chain by SQL, for the current subject or for a foreign one, and the
// tests then write through the binding and look at the rows that result. Reference lists are
// filled by SQL as well and are then just read. Refused writes are followed by a look at the
// database, because a refusal must leave nothing half done.
class HandhavingKinds : public DossierKindsTest {
public:
    // An inspection of the subject with one violation; the inspection's id.
    int Inspection(int Subject, int Zaak = fixture::ZaakLopend)
    {
        // The id is drawn before the insert because the violation refers to it through CONTROLENR.
        // Going by SQL bypasses the binding's subject, so the row can belong to someone else.
        const int id = Db().GetAnyID(QStringLiteral("GEN_CONTROLEID"));
        Exec(
            QStringLiteral("INSERT INTO CONTROLE (CONTROLEID, SUBJECTNR, ZAAKNR, STATUS) VALUES (%1, %2, %3, "
                           "'open')")
                .arg(id)
                .arg(Subject)
                .arg(Zaak));
        // The remark 'eerste' lets tests see whether this violation was changed.
        Exec(QStringLiteral(
                 "INSERT INTO OVERTREDING (OVERTREDINGID, CONTROLENR, OPMERKING) VALUES (%1, %2, 'eerste')")
                 .arg(Db().GetAnyID(QStringLiteral("GEN_OVERTREDINGID")))
                 .arg(id));
        return id;
    }
    // An edge with this code is what makes DitIsVelmark answer true. It can be inserted halfway
    // through a test, which allows the behaviour before and after to be compared.
    void MakeVelmark()
    {
        Exec("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR) VALUES (90, "
             "'edge_iaex1_0', 1, "
             "NULL, 1)");
    }
};
BINDING_SUITE(HandhavingKinds);

TEST_P(HandhavingKinds, TheCurrentSeriesOfEnforcementSteps)
{
    // The expected lists fit a walk from the newest step back for as long as the numbers drop: 3,
    // 1, 2 gives 1, 2 because 3 before 1 is no drop, 2, 2 gives a single 2, and 1, 2, 1, 2, 3
    // gives the last run. The rising 5, 7, 150 gives nothing at all, and a lone 4 is listed
    // although it is not 1.
    struct TCase {
        std::vector<int> Volgnummers; // oldest first
        QStringList Listed;
    } cases[] = {{{3, 1, 2}, {"1", "2"}},
                 {{5, 7, 150}, {}},
                 {{4}, {"4"}},
                 {{2, 2}, {"2"}},
                 {{1, 2, 1, 2, 3}, {"1", "2", "3"}},
                 {{1, 2, 3}, {"1", "2", "3"}},
                 {{}, {}}};
    for (const TCase& c : cases) {
        // Clears the steps of the previous case, which would otherwise join the series.
        Exec("DELETE FROM HANDHAVING");
        // Gives every step a date one day later than the one before, so the order in the vector is
        // also the order in time, starting at 1-1-2024.
        int day = 1;
        for (int v : c.Volgnummers)
            Exec(QStringLiteral(
                     "INSERT INTO HANDHAVING (HANDHAVINGID, BEDRIJFNR, VOLGNUMMER, DATUM) VALUES (%1, %2, "
                     "%3, %4)")
                     .arg(Db().GetAnyID(QStringLiteral("GEN_HANDHAVINGID")))
                     .arg(fixture::Bedrijf)
                     .arg(v)
                     .arg(DateTimeToSQL(EncodeDate(2024, 1, day++), dtOracle)));
        EXPECT_EQ(Column("handhaving", "volgnummer"), c.Listed) << c.Listed.join(',').toStdString();
    }

    // A write always adds one step for the company, from the first record only.
    Exec("DELETE FROM HANDHAVING");
    // The second record, with constnum 9, must leave no trace.
    Write("handhaving", {{{"constnum", "2"},
                          {"volgnummer", "1"},
                          {"datum", "3-4-2024"},
                          {"handhdef", "201"},
                          {"constatering", "Geluidsoverlast 'snachts"},
                          {"document", "brief.rtf"}},
                         {{"constnum", "9"}}});
    // The identifier 1 does not make this an update: the step is added as a new row.
    Write("handhaving", {{{"handhavingid", "1"}, {"volgnummer", "2"}, {"datum", "5-4-2024"}}});
    const std::vector<TRecord> rows = Read("handhaving", {"bedrijfnr", "constnum", "volgnummer", "datum",
                                                          "handhdef", "constatering", "document"});
    // One row from each of the two writes.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TRecord{{"bedrijfnr", QString::number(fixture::Bedrijf)},
                                {"constnum", "2"},
                                {"volgnummer", "1"},
                                {"datum", "3-4-2024"},
                                {"handhdef", "201"},
                                {"constatering", "Geluidsoverlast 'snachts"},
                                {"document", "brief.rtf"}}));
    // The second write had no constnum, and an absent number is stored as -1.
    EXPECT_EQ(rows[1].at("constnum"), "-1");
}

TEST_P(HandhavingKinds, DefinitionsOfTheAreaAndDocuments)
{
    // Two definitions with the same CONSTNUM and VOLGNUMMER in areas 1 and 2, so the area is what
    // has to tell them apart.
    Exec("INSERT INTO HANDHDEF (HANDHDEFID, CONSTNUM, VOLGNUMMER, ACTIE, OVERTREDING, GROND, PERIODE, "
         "GEBIEDNR) "
         "VALUES (201, 2, 1, 0, 'Geluid', 'APV 2:1', '1 week', 1), (2201, 2, 1, 1, 'Noord', 'x', 'y', 2)");
    Exec(
        "INSERT INTO HANDHAVINGDOCUMENT (HANDHAVINGDOCUMENTID, BRONDOCUMENT) VALUES (3, 'waarschuwing.rtf')");
    // The record names differ from the columns: handhavingdefid reads HANDHDEFID and
    // constateringnum reads CONSTNUM.
    const std::vector<TRecord> defs =
        Read("handhavingdef", {"handhavingdefid", "constateringnum", "volgnummer", "actie", "overtreding",
                               "grond", "periode"});
    ASSERT_EQ(defs.size(), 1u) << "the area's own";
    EXPECT_EQ(defs[0], (TRecord{{"handhavingdefid", "201"},
                                {"constateringnum", "2"},
                                {"volgnummer", "1"},
                                {"actie", "0"},
                                {"overtreding", "Geluid"},
                                {"grond", "APV 2:1"},
                                {"periode", "1 week"}}));
    EXPECT_EQ(Read("handhavingdocument", {"handhavingdocumentid", "brondocument"}),
              (std::vector<TRecord>{{{"handhavingdocumentid", "3"}, {"brondocument", "waarschuwing.rtf"}}}));
}

TEST_P(HandhavingKinds, InspectionsWriteDeleteAndRefuse)
{
    // New, read back, then updated.
    Write("controle", {{{"controledd", "12-6-2024"},
                        {"controleur", "A. Jansen"},
                        {"status", "nieuw"},
                        {"zaaknr", "1"},
                        {"overtredinggroepnr", "1"},
                        {"toelichting", "Nooduitgang <geblokkeerd> & afgesloten"}}});
    std::vector<TRecord> rows = Read("controle", {"controleid", "controledd", "controleur", "status",
                                                  "zaaknr", "overtredinggroepnr", "toelichting", "typepand"});
    // Stops here if the row is missing, since its identifier is needed for everything that
    // follows.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("controledd"), "12-6-2024");
    EXPECT_EQ(rows[0].at("toelichting"), "Nooduitgang <geblokkeerd> & afgesloten");
    // Not in the written record, so the new row has nothing to show for it.
    EXPECT_EQ(rows[0].at("typepand"), "");
    const QString id = rows[0].at("controleid");
    // With the identifier the same row is updated; controleur is left out on purpose and must keep
    // its value.
    Write("controle", {{{"controleid", id}, {"status", "afgehandeld"}, {"typepand", "horeca"}}});
    rows = Read("controle", {"controleid", "status", "typepand", "controleur"});
    EXPECT_EQ(rows[0], (TRecord{{"controleid", id},
                                {"status", "afgehandeld"},
                                {"typepand", "horeca"},
                                {"controleur", "A. Jansen"}}));

    // A number that is none names its field, and the record's other columns stay as they were.
    const QString bad = WriteError("controle", {{{"controleid", id}, {"status", "fout"}, {"zaaknr", "12a"}}});
    EXPECT_TRUE(bad.contains("controle.zaaknr")) << bad.toStdString();
    // The status "fout" came in the same record as the bad number and was not kept either.
    EXPECT_EQ(Read("controle", {"status"})[0].at("status"), "afgehandeld");

    // "delete" in any case takes the violations first; without an identifier nothing goes.
    const int other = Inspection(fixture::SubjectBedrijf);
    // The first record alone would be a valid delete. The second has no identifier and raises,
    // which undoes the first as well, as the count after it shows.
    EXPECT_EQ(WriteError("controle", {{{"controleid", QString::number(other)}, {"status", "delete"}},
                                      {{"status", "Delete"}}}),
              "Geen controleid gekregen om te wissen.");
    EXPECT_EQ(Count("CONTROLE", QStringLiteral("CONTROLEID = %1").arg(other)), 1);
    // The same delete now stands alone and goes through.
    Write("controle", {{{"controleid", QString::number(other)}, {"status", "DeLeTe"}}});
    EXPECT_EQ(Count("CONTROLE", QStringLiteral("CONTROLEID = %1").arg(other)), 0);
    // The violation made along with the inspection has to be gone too, as it would otherwise point
    // to a row that no longer exists.
    EXPECT_EQ(Count("OVERTREDING", QStringLiteral("CONTROLENR = %1").arg(other)), 0);

    // Another subject's inspection is neither changed nor deleted.
    const int foreign = Inspection(fixture::SubjectPersoon);
    // Deleting and updating are both tried, since each needs the ownership check.
    for (const char* status : {"delete", "afgehandeld"})
        EXPECT_TRUE(WriteError("controle", {{{"controleid", QString::number(foreign)}, {"status", status}}})
                        .contains("does not belong"))
            << status;
    EXPECT_EQ(Text(QStringLiteral("SELECT STATUS FROM CONTROLE WHERE CONTROLEID = %1").arg(foreign)), "open");
    // The violation is counted as well: a delete starts with the violations, so they would be the
    // first to go missing.
    EXPECT_EQ(Count("OVERTREDING", QStringLiteral("CONTROLENR = %1").arg(foreign)), 1);
}

TEST_P(HandhavingKinds, TheVelmarkGroupRule)
{
    // Made before the edition changes; at the end it serves as the existing inspection that may
    // still move to group 1.
    const int existing = Inspection(fixture::SubjectBedrijf);
    EXPECT_EQ(WriteError("controle", {{{"overtredinggroepnr", "1"}}}), "") << "other editions take any group";
    MakeVelmark();
    // Checks the switch itself first, so a failure below points to the group rule.
    ASSERT_TRUE(FMod->DitIsVelmark());
    // An empty group is refused just like 0 and 1, so leaving the group blank does not get round
    // the minimum.
    for (const char* groep : {"1", "0", ""})
        EXPECT_EQ(WriteError("controle", {{{"overtredinggroepnr", groep}}}),
                  "Overtredinggroepnr moet 2 of hoger zijn.")
            << groep;
    // 2 is the lowest group accepted.
    EXPECT_EQ(WriteError("controle", {{{"overtredinggroepnr", "2"}}}), "");
    // The rule applies to new inspections: this one has an identifier and may be set to group 1.
    Write("controle", {{{"controleid", QString::number(existing)}, {"overtredinggroepnr", "1"}}});
    EXPECT_EQ(
        Int(QStringLiteral("SELECT OVERTREDINGGROEPNR FROM CONTROLE WHERE CONTROLEID = %1").arg(existing)),
        1);
    // Three rows: the one from Inspection(), the one with group 1 written before the switch and
    // the one with group 2. The three refused writes added nothing.
    EXPECT_EQ(Count("CONTROLE", "1 = 1"), 3);
}

TEST_P(HandhavingKinds, ViolationsNeedAnInspectionOfTheSubject)
{
    const int controle = Inspection(fixture::SubjectBedrijf);
    // A controlenr of 0 counts as no inspection.
    EXPECT_EQ(WriteError("overtreding", {{{"controlenr", "0"}, {"opmerking", "los"}}}),
              "Om een overtreding op te kunnen slaan is een bijbehorende controle nodig.");
    Write("overtreding", {{{"controlenr", QString::number(controle)},
                           {"overtredingtypenr", "4"},
                           {"kenbaardd", "1-7-2024"},
                           {"maatregelnrs", "1;2"},
                           {"trede", "2"}}});
    std::vector<TRecord> rows = Read("overtreding", {"overtredingid", "controlenr", "overtredingtypenr",
                                                     "kenbaardd", "maatregelnrs", "trede", "opmerking"});
    // The violation that Inspection() made comes first and the one just written second.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("controlenr"), QString::number(controle));
    EXPECT_EQ(rows[1].at("kenbaardd"), "1-7-2024");
    // The list of measures is kept as one text, semicolon included.
    EXPECT_EQ(rows[1].at("maatregelnrs"), "1;2");
    // An existing violation keeps its inspection.
    Write("overtreding",
          {{{"overtredingid", rows[0].at("overtredingid")}, {"controlenr", "77"}, {"opmerking", "nieuw"}}});
    rows = Read("overtreding", {"controlenr", "opmerking"});
    // The 77 in the record was ignored while the remark from the same record was stored.
    EXPECT_EQ(rows[0], (TRecord{{"controlenr", QString::number(controle)}, {"opmerking", "nieuw"}}));

    // Two ways in are tried: a new violation under the foreign inspection, and an existing
    // violation addressed by its own identifier without naming an inspection.
    const int foreign = Inspection(fixture::SubjectPersoon);
    const int foreignViolation =
        Int(QStringLiteral("SELECT OVERTREDINGID FROM OVERTREDING WHERE CONTROLENR = %1").arg(foreign));
    EXPECT_TRUE(
        WriteError("overtreding", {{{"controlenr", QString::number(foreign)}}}).contains("does not belong"));
    EXPECT_TRUE(WriteError("overtreding",
                           {{{"overtredingid", QString::number(foreignViolation)}, {"opmerking", "x"}}})
                    .contains("does not belong"));
    // Still the remark that Inspection() gave it.
    EXPECT_EQ(Text(QStringLiteral("SELECT OPMERKING FROM OVERTREDING WHERE OVERTREDINGID = %1")
                       .arg(foreignViolation)),
              "eerste");
}

TEST_P(HandhavingKinds, ReferenceListsPerLinkTable)
{
    // Types 4 and 5 have their own group numbers, 2 and 3; these count until the link tables are
    // filled further down.
    Exec("INSERT INTO OVERTREDINGGROEP (OVERTREDINGGROEPID, NAAM) VALUES (2, 'Horeca'), (3, 'Prostitutie')");
    Exec("INSERT INTO OVERTREDINGTYPE (OVERTREDINGTYPEID, OVERTREDINGGROEPNR, ARTIKEL, BESCHRIJVING) VALUES "
         "(4, 2, 'art. 2:30', 'Sluitingstijd'), (5, 3, 'art. 3:5', 'Zonder vergunning')");
    Exec("INSERT INTO MAATREGEL (MAATREGELID, BESCHRIJVING, DEADLINEDAGEN, ISBESLUIT) VALUES (1, "
         "'Waarschuwing', 14, "
         "0), (2, 'Sluiting', 0, 1)");
    Exec("INSERT INTO OVERTREDINGZNMAATREGELBIJTREDE (OVERTREDINGTYPENR, MAATREGELNR, TREDE) VALUES (4, 1, "
         "1), (4, 2, "
         "2)");
    Exec("INSERT INTO HANDHAVINGDOCUMENT (HANDHAVINGDOCUMENTID, BRONDOCUMENT) VALUES (8, 'sluiting.rtf')");
    Exec("INSERT INTO MAATREGELZNDOCUMENTINSTEP (MAATREGELNR, OVERTREDINGTYPENR, HANDHAVINGDOCUMENTNR, "
         "STEPCODE) "
         "VALUES (2, 4, 8, 'hh_besluit')");
    const QStringList typeFields{"overtredingtypeid", "overtredinggroepnr", "artikel", "verjaringstermijn",
                                 "heeftspecificatie"};
    // Joins the first two requested fields, so type 4 in group 2 becomes "4/2" and a list can be
    // compared at a glance, order and duplicates included.
    const auto listed = [&](const QString& kind, const QStringList& fields) {
        QStringList got;
        for (const TRecord& r : Read(kind, fields))
            got << r.at(fields[0]) + u'/' + r.at(fields[1]);
        return got;
    };
    // Without links each row once with its own group.
    EXPECT_EQ(listed("overtredingtype", typeFields), (QStringList{"4/2", "5/3"}));
    // The insert gave no term, and it reads as 0 rather than empty.
    EXPECT_EQ(Read("overtredingtype", typeFields)[0].at("verjaringstermijn"), "0");
    EXPECT_EQ(Column("maatregel", "maatregelid"), (QStringList{"1", "2"}));
    {
        // Calls the writer on a bare node, to look at the elements themselves instead of a record
        // of texts, and so see whether an element is missing or merely empty.
        TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
        xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "import", nullptr);
        xmlDocSetRootElement(doc.get(), root);
        Mod().XmlWriteMaatregel(root);
        // The records lie two levels below the import node, hence the two steps down.
        xmlNodePtr first = xmlFirstElementChild(xmlFirstElementChild(root));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(TmodXmlMotorImportExport::ChildNamed(first, "overtredinggroepnr"), nullptr)
            << "no group element without links";
        EXPECT_NE(TmodXmlMotorImportExport::ChildNamed(first, "maatregelnrnadeadline"), nullptr);
    }
    // With links once per link, and nothing that has no link.
    Exec("INSERT INTO OVERTREDINGTYPEZNGROEP (OVERTREDINGTYPENR, OVERTREDINGGROEPNR) VALUES (4, 2), (4, 3)");
    // A single link is enough to switch the whole list: measure 1 has none and disappears from it.
    Exec("INSERT INTO MAATREGELZNGROEP (MAATREGELNR, OVERTREDINGGROEPNR) VALUES (2, 3)");
    // Type 4 appears twice, once per link. Type 5 is gone although its own row still names group
    // 3, so the linked list does not fall back on that column.
    EXPECT_EQ(listed("overtredingtype", typeFields), (QStringList{"4/2", "4/3"}));
    EXPECT_EQ(listed("maatregel", {"maatregelid", "overtredinggroepnr"}), (QStringList{"2/3"}));

    EXPECT_EQ(listed("overtredinggroep", {"overtredinggroepid", "naam"}),
              (QStringList{"2/Horeca", "3/Prostitutie"}));
    // The text is put together from the step and the measure's description: step 1 with measure 1
    // gives "Trede 1: Waarschuwing".
    EXPECT_EQ(Column("overtredingznmaatregelbijtrede", "beschrijving"),
              (QStringList{"Trede 1: Waarschuwing", "Trede 2: Sluiting"}));
    // The column HANDHAVINGDOCUMENTNR appears in the record as documentnr.
    EXPECT_EQ(Read("maatregelheeftdocument", {"maatregelnr", "overtredingtypenr", "documentnr", "stepcode"}),
              (std::vector<TRecord>{{{"maatregelnr", "2"},
                                     {"overtredingtypenr", "4"},
                                     {"documentnr", "8"},
                                     {"stepcode", "hh_besluit"}}}));
}

TEST_P(HandhavingKinds, ChosenMeasuresAreReplacedInTwoSteps)
{
    const int controle = Inspection(fixture::SubjectBedrijf);
    const QString c = QString::number(controle);
    const QStringList fields{"bestmaatregelvmrkid", "controlenr",          "overtredingtypenr",
                             "maatregelnr",         "controlenropheffing", "zaaknr"};
    // Two measures for the same violation type; just the second names an inspection for lifting
    // it.
    Write("bestmaatregelvmrk", {{{"controlenr", c}, {"overtredingtypenr", "4"}, {"maatregelnr", "1"}},
                                {{"controlenr", c},
                                 {"overtredingtypenr", "4"},
                                 {"maatregelnr", "2"},
                                 {"controlenropheffing", "12"}}});
    std::vector<TRecord> rows = Read("bestmaatregelvmrk", fields);
    ASSERT_EQ(rows.size(), 2u);
    // An absent controlenropheffing reads as empty, not as -1.
    EXPECT_EQ(rows[0].at("controlenropheffing"), "");
    EXPECT_EQ(rows[1].at("controlenropheffing"), "12");
    EXPECT_EQ(rows[0].at("zaaknr"), QString::number(fixture::ZaakLopend)) << "through the inspection";

    // Writing back what was read adds new rows: identifiers are never used.
    Write("bestmaatregelvmrk", {rows[0], rows[1]});
    // Two existing rows plus two copies, so a caller that wants to replace the measures has to
    // remove the old ones first.
    EXPECT_EQ(Read("bestmaatregelvmrk", fields).size(), 4u);

    // First step: "delete existing" removes them all and inserts nothing; second: the new ones.
    Write("bestmaatregelvmrk", {{{"updatestatus", "delete existing"}, {"controlenr", c}},
                                {{"controlenr", c}, {"maatregelnr", "9"}}});
    // Measure 9 stood in the same write as the delete record and was not stored, so the new
    // measures need a second write.
    EXPECT_TRUE(Read("bestmaatregelvmrk", fields).empty());
    // The second step: without a delete record the measure is inserted as usual.
    Write("bestmaatregelvmrk", {{{"controlenr", c}, {"overtredingtypenr", "5"}, {"maatregelnr", "2"}}});
    EXPECT_EQ(Column("bestmaatregelvmrk", "overtredingtypenr"), QStringList{"5"});

    const int foreign = Inspection(fixture::SubjectPersoon);
    // Hangs under the foreign inspection, so the delete below has something it could wrongly
    // remove.
    Exec(QStringLiteral("INSERT INTO BESTMAATREGELVMRK (BESTMAATREGELVMRKID, CONTROLENR) VALUES (990, %1)")
             .arg(foreign));
    EXPECT_TRUE(WriteError("bestmaatregelvmrk",
                           {{{"updatestatus", "delete existing"}, {"controlenr", QString::number(foreign)}}})
                    .contains("does not belong"));
    EXPECT_EQ(Count("BESTMAATREGELVMRK", "BESTMAATREGELVMRKID = 990"), 1);
}

TEST_P(HandhavingKinds, OrdersAreInsertedAndTiedToTheirViolation)
{
    const int controle = Inspection(fixture::SubjectBedrijf);
    const int overtreding =
        Int(QStringLiteral("SELECT OVERTREDINGID FROM OVERTREDING WHERE CONTROLENR = %1").arg(controle));
    // One amount uses a decimal comma and one a point; "abc" is no amount. The first order names a
    // violation, the second does not.
    Write("last onder dwangsom", {{{"totaalbedrag", "1250,50"},
                                   {"bedragperdag", "250.25"},
                                   {"produkttypenr", "1"},
                                   {"einddatum", "1-9-2024"},
                                   {"overtredingnr", QString::number(overtreding)}},
                                  {{"totaalbedrag", "abc"}, {"produkttypenr", "3"}}});
    const QStringList fields{"lodwangsomid", "overtredingnr", "produkttypenr", "bedragperdag",
                             "totaalbedrag", "startdatum",    "einddatum"};
    const std::vector<TRecord> lods = Read("last onder dwangsom", fields);
    // The second order has product type 3 and is stored but not listed; it is checked by SQL
    // below.
    ASSERT_EQ(lods.size(), 1u) << "the process's product type only";
    // The order is found again together with its violation, so the write has tied the two.
    EXPECT_EQ(lods[0].at("overtredingnr"), QString::number(overtreding));
    // "1250,50" was read with its comma and comes back with a point and without the trailing zero.
    EXPECT_EQ(lods[0].at("totaalbedrag"), "1250.5");
    EXPECT_EQ(lods[0].at("bedragperdag"), "250.25");
    EXPECT_EQ(lods[0].at("startdatum"), "30-12-1899") << "an absent date is day zero";
    EXPECT_EQ(lods[0].at("einddatum"), "1-9-2024");
    // An amount that cannot be read is stored as 0 and does not refuse the order, unlike the
    // number in controle.zaaknr, which raises.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LODWANGSOM WHERE PRODUKTTYPENR = 3 AND TOTAALBEDRAG = 0"), 1);

    // An order without a violation stays unlinked.
    Write("last onder bestuursdwang",
          {{{"maatregel", "Verwijderen terras"}, {"overtredingnr", "0"}, {"begstartdatum", "2-9-2024"}}});
    const std::vector<TRecord> lobs =
        Read("last onder bestuursdwang",
             {"lobestuursdwangid", "overtredingnr", "maatregel", "begstartdatum", "begeinddatum"});
    ASSERT_EQ(lobs.size(), 1u);
    // Sent as 0, read back as -1: both stand for no violation.
    EXPECT_EQ(lobs[0].at("overtredingnr"), "-1");
    EXPECT_EQ(lobs[0].at("maatregel"), "Verwijderen terras");
    EXPECT_EQ(lobs[0].at("begeinddatum"), "30-12-1899");
    // The link is kept in a column of the violation, so no violation may have been given an order
    // here.
    EXPECT_EQ(Count("OVERTREDING", "LOBESTUURSDWANGNR IS NOT NULL"), 0);

    // A violation of another subject is not tied to.
    const int foreign = Inspection(fixture::SubjectPersoon);
    // The violation made along with the foreign inspection, looked up because Inspection() returns
    // just the inspection's id.
    const int foreignViolation =
        Int(QStringLiteral("SELECT OVERTREDINGID FROM OVERTREDING WHERE CONTROLENR = %1").arg(foreign));
    EXPECT_TRUE(WriteError("last onder bestuursdwang",
                           {{{"maatregel", "x"}, {"overtredingnr", QString::number(foreignViolation)}}})
                    .contains("does not belong"));
    // The refusal concerns the violation, but the order itself must not stay behind either.
    EXPECT_EQ(Count("LOBESTUURSDWANG", "MAATREGEL = 'x'"), 0);
}
