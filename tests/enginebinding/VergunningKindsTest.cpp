// The permit, exemption and fee kinds: the permits' update statuses and by-law names, the
// appendix numbers, exemptions by identifier, the copies of a football permit, fees kept
// per setting with their defaults and case, the tariffs of the latest date, refused fees,
// and the refusal of rows of another subject.
#include "tests/enginebinding/RecordKindsTestBase.h"

#include "common/UserInteraction.h"

using namespace testsupport;

// Runs the permit, appendix, exemption and fee kinds in both directions. Records go in through
// Write or WriteError, and the outcome is checked twice where it matters: in the tables by SQL,
// and through Read as the engine would see it. The tests pin down when a record updates, inserts,
// deletes or is skipped, and which fields an update leaves alone. Writes that fail halfway must
// leave earlier records of the same write without effect, and rows of another subject must stay as
// they are.
class VergunningKinds : public DossierKindsTest {
public:
    // The tests take fields out of a record with at(), which throws for a name that was not asked
    // for, so a new check on a permit needs its field in this list.
    const QStringList PermitFields{
        "vergunningid",  "updatestatus", "verleningdatum", "geldigheidsdatum", "zaaknr", "registratienummer",
        "produkttypenr", "produkttype",  "documentnummer", "vakafdelingnr",    "apvnaam"};
    // A permit of the other subject, to be left alone.
    int ForeignPermit()
    {
        // Drawn from the generator, so the number does not clash with identifiers that later
        // writes draw from it.
        const int id = Db().GetAnyID(QStringLiteral("GEN_VERGUNNINGID"));
        Exec(QStringLiteral("INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR, ZAAKNR, "
                            "DOCUMENTNUMMER) VALUES (%1, %2, 1, 1, 'VREEMD')")
                 .arg(id)
                 .arg(fixture::SubjectPersoon));
        return id;
    }
};
BINDING_SUITE(VergunningKinds);

TEST_P(VergunningKinds, PermitsByUpdateStatus)
{
    const std::vector<TRecord> before = Read("vergunningen", PermitFields);
    // Stops the test here if there is no permit, because before[0] is used next.
    ASSERT_EQ(before.size(), 1u);
    const TRecord& p = before[0];
    EXPECT_EQ(p.at("vergunningid"), QString::number(fixture::Vergunning));
    EXPECT_EQ(p.at("updatestatus"), "no_change");
    EXPECT_EQ(p.at("verleningdatum"), "30-10-2023");
    EXPECT_EQ(p.at("geldigheidsdatum"), "");
    EXPECT_EQ(p.at("zaaknr"), QString::number(fixture::ZaakAfgerond));
    // Belongs to the case, not the permit: the permit created below under case 1 shows DH-2024-001
    // instead.
    EXPECT_EQ(p.at("registratienummer"), "EX-2023-007");
    EXPECT_EQ(p.at("produkttype"), "Exploitatievergunning");
    EXPECT_EQ(p.at("apvnaam"), "") << "not a by-law permit";

    const QString id = QString::number(fixture::Vergunning);
    const QString zaak = QString::number(fixture::ZaakAfgerond);
    // Seven records in one write: one skipped, two deletes without a usable identifier, one
    // update, one update that finds no row, and two inserts. With the permit that was there, that
    // makes three rows afterwards.
    Write(
        "vergunningen",
        {// skipped although its fields differ
         {{"updatestatus", "no_change"}, {"vergunningid", id}, {"zaaknr", zaak}, {"documentnummer", "NIET"}},
         // nothing to delete without an identifier
         {{"updatestatus", "delete"}, {"zaaknr", zaak}},
         {{"updatestatus", "delete"}, {"vergunningid", "0"}},
         // an empty status updates by identifier; without one no row changes
         {{"updatestatus", ""},
          {"vergunningid", id},
          {"zaaknr", zaak},
          {"documentnummer", "EX-0008"},
          {"geldigheidsdatum", "1-11-2028"},
          {"produkttypenr", "3"},
          {"apvnaam", "Standplaats"}},
         {{"zaaknr", zaak}, {"documentnummer", "ZONDER-ID"}},
         // new: the product type of the process, and a module only for by-law permits
         {{"updatestatus", "new"}, {"zaaknr", "1"}, {"documentnummer", "NIEUW-1"}, {"apvnaam", "Terras"}},
         {{"updatestatus", "new"},
          {"zaaknr", "1"},
          {"documentnummer", "NIEUW-20"},
          {"produkttypenr", "20"},
          {"apvnaam", "Standplaats"}}});
    // Set by the fourth record. The first one names the same permit with "NIET", which must not
    // get through.
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENTNUMMER FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(id)),
              "EX-0008");
    EXPECT_EQ(
        DateOf(QStringLiteral("SELECT GELDIGHEIDSDATUM FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(id)),
        "1-11-2028");
    // The record did send apvnaam "Standplaats", yet the column keeps -1, the value for no module.
    EXPECT_EQ(Int(QStringLiteral("SELECT APVMODULENR FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(id)), -1)
        << "the module of an existing permit stays";
    EXPECT_EQ(Count("VERGUNNING", "DOCUMENTNUMMER IN ('NIET', 'ZONDER-ID')"), 0);
    // The record named no product type, so it took 1 from the process.
    EXPECT_EQ(Int("SELECT PRODUKTTYPENR FROM VERGUNNING WHERE DOCUMENTNUMMER = 'NIEUW-1'"), 1);
    // "Terras" was sent along but dropped, since product type 1 is not a by-law type.
    EXPECT_EQ(Int("SELECT APVMODULENR FROM VERGUNNING WHERE DOCUMENTNUMMER = 'NIEUW-1'"), -1);
    // The number of the module is not fixed in advance, so only its sign is checked; product type
    // 20 is the by-law type.
    EXPECT_GT(Int("SELECT APVMODULENR FROM VERGUNNING WHERE DOCUMENTNUMMER = 'NIEUW-20'"), 0);

    const std::vector<TRecord> after = Read("vergunningen", PermitFields);
    ASSERT_EQ(after.size(), 3u);
    // Keyed by document number, because the identifiers of the new permits are not known
    // beforehand.
    std::map<QString, TRecord> byNumber;
    for (const TRecord& r : after)
        byNumber[r.at("documentnummer")] = r;
    EXPECT_EQ(byNumber["NIEUW-20"].at("apvnaam"), "Standplaats");
    EXPECT_EQ(byNumber["NIEUW-20"].at("produkttype"), "APV");
    EXPECT_EQ(byNumber["NIEUW-1"].at("apvnaam"), "");
    EXPECT_EQ(byNumber["NIEUW-1"].at("registratienummer"), "DH-2024-001");

    // "delete" in any case deletes by identifier.
    Write("vergunningen",
          {{{"updatestatus", "Delete"}, {"vergunningid", byNumber["NIEUW-1"].at("vergunningid")}}});
    // The identifier came from the read above, so this also shows that a read permit can be
    // addressed in a later write.
    EXPECT_EQ(Count("VERGUNNING", "DOCUMENTNUMMER = 'NIEUW-1'"), 0);
}

TEST_P(VergunningKinds, PermitFailuresChangeNothing)
{
    // Lies in the table during all cases, so each case can also check that it was not touched.
    const int foreign = ForeignPermit();
    const QString id = QString::number(fixture::Vergunning);
    // In the first case a valid record, "EERST", comes before one without a case number. The
    // failure of the second must also undo the first, which is why the document number is compared
    // with EX-0007 after each case.
    struct TCase {
        const char* What;
        std::vector<TRecord> Records;
        QString Error;
    } cases[] = {
        {"no case",
         {{{"vergunningid", id}, {"zaaknr", "2"}, {"documentnummer", "EERST"}}, {{"vergunningid", id}}},
         "XmlReadVergunningen: krijg zaaknr niet binnen!"},
        {"update of another subject's permit",
         {{{"vergunningid", QString::number(foreign)}, {"zaaknr", "1"}, {"documentnummer", "OVERGENOMEN"}}},
         "does not belong"},
        {"delete of another subject's permit",
         {{{"updatestatus", "delete"}, {"vergunningid", QString::number(foreign)}}},
         "does not belong"},
    };
    for (const TCase& c : cases) {
        // Compares part of the message only, as the ownership errors hold more text than "does not
        // belong".
        EXPECT_TRUE(WriteError("vergunningen", c.Records).contains(c.Error)) << c.What;
        EXPECT_EQ(
            Text(QStringLiteral("SELECT DOCUMENTNUMMER FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(id)),
            "EX-0007")
            << c.What;
        EXPECT_EQ(
            Text(
                QStringLiteral("SELECT DOCUMENTNUMMER FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(foreign)),
            "VREEMD")
            << c.What;
    }

    // A registration number is only warned about, in debug mode, and never stored.
    auto ui = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(ui);
    // The warning is shown in debug mode only, so this has to be on before the write.
    FMod->SetDebugMode(true);
    Write("vergunningen", {{{"vergunningid", id}, {"zaaknr", "2"}, {"registratienummer", "XX-1"}}});
    SetUserInteraction(nullptr);
    EXPECT_EQ(ui->Messages().size(), 1);
    // value(0) gives an empty string when there is no message, so a missing warning fails the
    // check instead of breaking off the test.
    EXPECT_TRUE(ui->Messages().value(0).contains("XmlReadVergunningen: krijg registratienummer binnen!"));
}

TEST_P(VergunningKinds, AppendicesAreNumberedPerPermitCase)
{
    // An appendix carries two cases: its own in zaaknr and that of the permit in verg_zaaknr. The
    // numbering follows the latter.
    const QString vergZaak = QString::number(fixture::ZaakAfgerond);
    // Three separate writes are needed, since a write takes one appendix at most.
    for (int i = 1; i <= 3; ++i)
        Write("aanhangsel",
              {{{"zaaknr", "1"}, {"verg_zaaknr", vergZaak}, {"documentnummer", QString("A%1").arg(i)}},
               // only the first record is read
               {{"zaaknr", "1"}, {"verg_zaaknr", vergZaak}, {"documentnummer", "GENEGEERD"}}});
    // Each of the three writes offered this number in its second record.
    EXPECT_EQ(Count("AANHANGSEL", "DOCUMENTNUMMER = 'GENEGEERD'"), 0);
    const std::vector<TRecord> rows = Read("aanhangsel", {"aanhangselid", "verg_zaaknr", "documentnummer",
                                                          "volgnummer", "verleningdatum", "pad"});
    // Guards the indexing in the loop and the use of rows[0] after it.
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].at("documentnummer"), QString("A%1").arg(i + 1));
        // Not sent by the writes: the first appendix of the permit case gets 1, the next 2, then
        // 3.
        EXPECT_EQ(rows[i].at("volgnummer"), QString::number(i + 1));
        EXPECT_EQ(rows[i].at("pad"), "");
    }

    // An existing appendix takes only its date and permit case.
    Write("aanhangsel", {{{"aanhangselid", rows[0].at("aanhangselid")},
                          {"verleningdatum", "2-2-2024"},
                          {"documentnummer", "NEGEER"}}});
    // Compares both fields at once: the date is the new one, while "A1" has held out against
    // "NEGEER".
    EXPECT_EQ(Read("aanhangsel", {"verleningdatum", "documentnummer"})[0],
              (TRecord{{"verleningdatum", "2-2-2024"}, {"documentnummer", "A1"}}));

    // This record and the next each lack one of the two case numbers, so the message tells which
    // check refused it.
    EXPECT_EQ(WriteError("aanhangsel", {{{"verg_zaaknr", vergZaak}}}),
              "XmlReadAanhangsel: sorry, zaaknr is noodzakelijk!");
    EXPECT_EQ(WriteError("aanhangsel", {{{"zaaknr", "1"}}}),
              "XmlReadAanhangsel: sorry, vergunningzaaknr is noodzakelijk!");
}

TEST_P(VergunningKinds, ExemptionsByIdentifier)
{
    // Product type 9 here, so that this type can be told from one made during the write, which
    // gets 20.
    Exec(QStringLiteral(
        "INSERT INTO TYPEONTHEFFING (TYPEONTHEFFINGID, BESCHRIJVING, PRODUKTTYPENR) VALUES (70, "
        "'Proefontheffing', 9)"));
    // Puts an exemption with identifier 0 in place. Unlike with permits, where a delete for 0 does
    // nothing, 0 is an ordinary identifier here and must lead to an update.
    Exec(QStringLiteral(
             "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, TYPEONTHEFFINGNR, ZAAKNR, BESCHRIJVING, "
             "KOPPELREG, DOCUMENTNUMMER) VALUES (0, %1, 70, 1, 'nul', 'K0', 'D0')")
             .arg(fixture::SubjectBedrijf));
    // Three ways to identify an exemption: 0 finds its row and updates it; -5 finds none and
    // inserts; no identifier at all inserts too.
    Write("ontheffingen", {{{"ontheffingid", "0"},
                            {"typeontheffing", "Proefontheffing"},
                            {"zaaknr", "2"},
                            {"beschrijving", "bijgewerkt"},
                            {"koppelreg", "K-NIEUW"},
                            {"documentnummer", "D-NIEUW"},
                            {"geldigheidsdatumeinde", "31-12-2025"}},
                           {{"ontheffingid", "-5"},
                            {"typeontheffing", "Nachtontheffing"},
                            {"zaaknr", "1"},
                            {"beschrijving", "min vijf"}},
                           {{"typeontheffing", "proefontheffing"},
                            {"zaaknr", "1"},
                            {"beschrijving", "zonder id"},
                            {"koppelreg", "K2"}}});
    // Joined into one text to check four columns in one go: the description and the case (1 became
    // 2) follow the record, while K0 and D0 stay although K-NIEUW and D-NIEUW were sent.
    EXPECT_EQ(Text("SELECT BESCHRIJVING || '/' || KOPPELREG || '/' || DOCUMENTNUMMER || '/' || ZAAKNR FROM "
                   "ONTHEFFING "
                   "WHERE ONTHEFFINGID = 0"),
              "bijgewerkt/K0/D0/2")
        << "an update keeps KOPPELREG and DOCUMENTNUMMER";
    // The -5 is not stored; both inserts get a positive identifier of their own.
    EXPECT_EQ(Count("ONTHEFFING", "BESCHRIJVING IN ('min vijf', 'zonder id') AND ONTHEFFINGID > 0"), 2);
    // The write added this type itself, because no type of that name existed.
    EXPECT_EQ(Int("SELECT PRODUKTTYPENR FROM TYPEONTHEFFING WHERE BESCHRIJVING = 'Nachtontheffing'"), 20)
        << "a new type is a by-law type";
    // The record wrote "proefontheffing" in lower case and still landed on type 70 rather than on
    // a new one.
    EXPECT_EQ(Int("SELECT TYPEONTHEFFINGNR FROM ONTHEFFING WHERE BESCHRIJVING = 'zonder id'"), 70)
        << "types compare without case";

    const std::vector<TRecord> rows =
        Read("ontheffingen", {"ontheffingid", "typeontheffing", "zaaknr", "registratienummer", "beschrijving",
                              "geldigheidsdatumeinde", "koppelreg"});
    ASSERT_EQ(rows.size(), 3u);
    // The number of case 2, to which the update moved this exemption.
    EXPECT_EQ(rows[0].at("registratienummer"), "EX-2023-007");
    EXPECT_EQ(rows[0].at("geldigheidsdatumeinde"), "31-12-2025");
    // On an insert KOPPELREG is taken from the record; only an update leaves it alone.
    EXPECT_EQ(rows[2].at("koppelreg"), "K2");

    // This record has a case but no type, and the next a type but no case, so both required fields
    // are tested separately.
    EXPECT_EQ(WriteError("ontheffingen", {{{"zaaknr", "1"}}}), "ontheffingtype is leeg (dmDataParent)");
    EXPECT_EQ(WriteError("ontheffingen", {{{"typeontheffing", "Proefontheffing"}}}),
              "XmlReadOntheffing: krijg zaaknr niet binnen!");
    Exec(QStringLiteral(
             "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, TYPEONTHEFFINGNR, ZAAKNR, BESCHRIJVING) "
             "VALUES (900, %1, 70, 1, 'vreemd')")
             .arg(fixture::SubjectPersoon));
    // Ownership is what gets reported here, although the type "x" is unknown as well.
    EXPECT_TRUE(
        WriteError("ontheffingen", {{{"ontheffingid", "900"}, {"typeontheffing", "x"}, {"zaaknr", "1"}}})
            .contains("does not belong"));
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM ONTHEFFING WHERE ONTHEFFINGID = 900"), "vreemd");
}

TEST_P(VergunningKinds, CopiesOfAFootballPermitAreThoseOfEvents)
{
    Exec("DELETE FROM SENDDOC");
    // Only row 1 should come out. Row 2 is stored under football's own product type 31, row 3 has
    // send type 1 and row 4 is of area 2.
    Exec("INSERT INTO SENDDOC (SENDDOCID, PRODUKTTYPENR, SENDTYPE, AFDELING, DOCUMENTNAAM, GEBIEDNR) VALUES "
         "(1, 22, 2, 'Brandweer', 'kopie.rtf', 1), (2, 31, 2, 'Voetbal', 'v.rtf', 1), (3, 22, 1, 'Info', "
         "'i.rtf', 1), "
         "(4, 22, 2, 'Noord', 'n.rtf', 2)");
    // Sets the product type on the process row first, since the read takes it from there and not
    // from its template.
    const auto copies = [&](int produkt) {
        Exec(QStringLiteral("UPDATE PROCES SET PRODUKTTYPENR = %1 WHERE PROCESID = %2")
                 .arg(produkt)
                 .arg(fixture::ProcesLopend));
        QStringList got;
        for (const TRecord& r : Read("kopie vergunning", {"afdeling", "documentname"}))
            got << r.at("afdeling") + u':' + r.at("documentname");
        return got;
    };
    EXPECT_EQ(copies(31), QStringList{"Brandweer:kopie.rtf"});
    EXPECT_EQ(copies(22), QStringList{"Brandweer:kopie.rtf"});
    // No copies are stored under product type 1, and an empty list is a normal outcome, not an
    // error.
    EXPECT_EQ(copies(1), QStringList{});
}

TEST_P(VergunningKinds, FeesKeptPerSettingWithTheirDefaults)
{
    const QStringList fields{"legesid", "produkttypenr", "soortleges", "periodestart", "periodeeind",
                             "bedrag",  "apvnaam",       "betaald",    "zaaknr",       "registratienummer"};
    // Fee keeping of product type 1 is off by default.
    Write("leges", {{{"produkttypenr", "1"}, {"bedrag", "1000"}, {"periodestart", "1-1-2024"}}});
    EXPECT_EQ(Count("LEGES", "1 = 1"), 0) << "dropped without a message";

    // Switched on only now: the write above had to run without these settings. The fee it dropped
    // does not come back, as the total of four further down shows.
    SetSetting("dh_leges_bijhouden", "ja");
    SetSetting("leges_bijhouden_aw", "ja");
    // One fee per product type, each leaving out different fields, so that every default can be
    // checked on a row of its own.
    Write("leges",
          {{{"produkttypenr", "1"}, {"bedrag", "1000"}, {"soortleges", "2"}, {"periodestart", "1-1-2024"}},
           {{"produkttypenr", "2"}, {"periodestart", "5-2-2024"}, {"legesid", "987"}},
           {{"produkttypenr", "5"}, {"periodestart", "14-3-2024"}, {"periodeeind", ""}, {"aantal", "4"}},
           {{"produkttypenr", "4"}, {"periodestart", "14-3-2024"}, {"forceerzaaknr", "2"}}});
    // Without an amount WAARDE becomes -1, and without a number AANTAL becomes 1. The case is the
    // running one unless forceerzaaknr names another, as for type 4. Type 5 sends a start of
    // 14-3-2024 and an empty end and is stored with 1-1-2025 as its end.
    struct TCase {
        int Produkt;
        QString Eind;
        int Waarde, Aantal, Zaak;
    } cases[] = {{1, "NULL", 1000, 1, fixture::ZaakLopend},
                 {2, "NULL", -1, 1, fixture::ZaakLopend},
                 {5, "1-1-2025", -1, 4, fixture::ZaakLopend},
                 {4, "NULL", -1, 1, fixture::ZaakAfgerond}};
    for (const TCase& c : cases) {
        // Each product type occurs once in the table at this point, so it is enough to pick out
        // the row.
        const QString where = QStringLiteral(" FROM LEGES WHERE PRODUKTTYPENR = %1").arg(c.Produkt);
        EXPECT_EQ(DateOf("SELECT PERIODEEIND" + where), c.Eind) << c.Produkt;
        EXPECT_EQ(Int("SELECT WAARDE" + where), c.Waarde) << c.Produkt;
        EXPECT_EQ(Int("SELECT AANTAL" + where), c.Aantal) << c.Produkt;
        EXPECT_EQ(Int("SELECT ZAAKNR" + where), c.Zaak) << c.Produkt;
        EXPECT_EQ(Int("SELECT APVMODULENR" + where), -1) << c.Produkt;
    }
    EXPECT_EQ(Count("LEGES", "LEGESID = 987"), 0) << "an identifier of no row gives a new one";

    // The process's product type (1) for "leges", every fee for "allleges".
    const std::vector<TRecord> leges = Read("leges", fields);
    // Of the four fees only the one of product type 1 belongs to the process.
    ASSERT_EQ(leges.size(), 1u);
    EXPECT_EQ(leges[0].at("bedrag"), "1000");
    EXPECT_EQ(leges[0].at("soortleges"), "2");
    // A fee without a module reads as "onbekend", where a permit without one reads as empty.
    EXPECT_EQ(leges[0].at("apvnaam"), "onbekend");
    EXPECT_EQ(leges[0].at("registratienummer"), "DH-2024-001");
    QStringList order;
    for (const TRecord& r : Read("allleges", fields))
        order << r.at("produkttypenr");
    // Sorted by product type; they were written in the order 1, 2, 5, 4.
    EXPECT_EQ(order, (QStringList{"1", "2", "4", "5"}));

    // An existing fee is updated; its product type and module stay.
    TRecord back = leges[0];
    // The copy still holds the legesid that was read, and that makes the write an update instead
    // of an insert.
    back["bedrag"] = "1250";
    back["produkttypenr"] = "1";
    back["apvnaam"] = "";
    back.erase("registratienummer");
    Write("leges", {back});
    EXPECT_EQ(Int(QStringLiteral("SELECT WAARDE FROM LEGES WHERE LEGESID = %1").arg(leges[0].at("legesid"))),
              1250);
    // Still the four from before, so the update added no row.
    EXPECT_EQ(Count("LEGES", "1 = 1"), 4);

    // A fee of another subject is refused, and the write changes nothing.
    Exec(QStringLiteral(
             "INSERT INTO LEGES (LEGESID, SUBJECTNR, PRODUKTTYPENR, WAARDE) VALUES (950, %1, 2, 77)")
             .arg(fixture::SubjectPersoon));
    // The first fee is fine on its own, but the second names a row of another subject. The amount
    // of 5 must not be found afterwards, so a write goes through as a whole or not at all.
    EXPECT_TRUE(WriteError("leges", {{{"produkttypenr", "2"}, {"bedrag", "5"}},
                                     {{"legesid", "950"}, {"produkttypenr", "2"}, {"bedrag", "1"}}})
                    .contains("does not belong"));
    EXPECT_EQ(Int("SELECT WAARDE FROM LEGES WHERE LEGESID = 950"), 77);
    EXPECT_EQ(Count("LEGES", "WAARDE = 5"), 0);
}

TEST_P(VergunningKinds, TariffsOfTheLatestDateOfAllAreas)
{
    // Gives 1 January of the year as a date written for use in an SQL text.
    const auto vanaf = [](int y) { return DateTimeToSQL(EncodeDate(y, 1, 1), dtOracle); };
    Exec("INSERT INTO LEGESNAAM (PRODUKTTYPENR, APVMODULENR, SOORTLEGES, NAAM) VALUES (1, -1, 1, "
         "'Vergunning'), "
         "(20, 4, 1, 'Standplaats')");
    Exec("INSERT INTO APVMODULE (APVMODULEID, NAAM) VALUES (4, 'Markt')");
    // Area 1 has a tariff for 2024 and area 2 one for 2025. The latest date is sought over both,
    // so it is 1-1-2025, and area 1 does not fall back on its 5000 of the year before.
    Exec(QStringLiteral(
             "INSERT INTO LEGESW (LEGESWID, PRODUKTTYPENR, APVMODULENR, SOORTLEGES, VANAF, GEBIEDNR, "
             "WAARDE) VALUES (1, 1, -1, 1, %1, 1, 5000), (2, 1, -1, 1, %2, 2, 6000)")
             .arg(vanaf(2024), vanaf(2025)));
    const QStringList fields{"naam", "produkttypenr", "apvmodulenr", "apvnaam", "soortleges", "waarde"};
    EXPECT_TRUE(Read("legeswaarden", fields).empty()) << "area 1 has no tariffs on 1-1-2025";

    // Now area 1 has two tariffs on the latest date itself.
    Exec(QStringLiteral(
             "INSERT INTO LEGESW (LEGESWID, PRODUKTTYPENR, APVMODULENR, SOORTLEGES, VANAF, GEBIEDNR, "
             "WAARDE) VALUES (3, 1, -1, 1, %1, 1, 5500), (4, 20, 4, 1, %1, 1, 700)")
             .arg(vanaf(2025)));
    const std::vector<TRecord> rows = Read("legeswaarden", fields);
    // The 5000 is too old and the 6000 belongs to area 2, which leaves 5500 and 700.
    ASSERT_EQ(rows.size(), 2u);
    // Module -1 stands for none, hence the empty apvnaam.
    EXPECT_EQ(rows[0], (TRecord{{"naam", "Vergunning"},
                                {"produkttypenr", "1"},
                                {"apvmodulenr", "-1"},
                                {"apvnaam", ""},
                                {"soortleges", "1"},
                                {"waarde", "5500"}}));
    // Looked up through module 4 in APVMODULE.
    EXPECT_EQ(rows[1].at("apvnaam"), "Markt");
    EXPECT_EQ(rows[1].at("waarde"), "700");

    Exec("DELETE FROM LEGESW");
    // Without tariffs there is no latest date either; the read then gives no rows and does not
    // fail.
    EXPECT_TRUE(Read("legeswaarden", fields).empty());
}

TEST_P(VergunningKinds, RefusedFeesAreAddedOnEveryWrite)
{
    Write("lggeweigerd", {{{"zaaknr", "2"}}, {{"zaaknr", "1"}}});
    // The same case once more: it is added as a second row and not merged with the first.
    Write("lggeweigerd", {{{"zaaknr", "2"}}});
    const std::vector<TRecord> rows = Read("lggeweigerd", {"zaaknr", "registratienummer", "datum"});
    // One row from each of the two writes; the record for case 1 stood second and is left out.
    ASSERT_EQ(rows.size(), 2u) << "only the first record of a write";
    // The writes sent only the case number, so the registration number and the date were filled in
    // from elsewhere.
    EXPECT_EQ(rows[0],
              (TRecord{{"zaaknr", "2"}, {"registratienummer", "EX-2023-007"}, {"datum", "30-10-2023"}}));
    // A date alone is not enough, since the case is what identifies the refused fee.
    EXPECT_EQ(WriteError("lggeweigerd", {{{"datum", "1-1-2024"}}}),
              "XmlReadLgGeweigerd: sorry, zaaknr is noodzakelijk!");
}
