// The event kinds: the main event with its large texts, events with the subject's MISCDD
// and the delete record, event locations with area, district and the description sent to
// the outside case system, the main events still to come and the festivities' defaults.
#include "tests/enginebinding/RecordKindsTestBase.h"

using namespace testsupport;

// Sends records of named text fields through the binding into the fixture database and reads them
// back as records. Exec, Text, Int and Count go to the tables by SQL, for foreign rows that have
// to exist beforehand and for columns the field lists leave out. Records carry no subject: it
// comes from the binding's current subject, so rows of subject 2 are inserted by SQL to provoke a
// refusal. Steps within a test build on the rows left by earlier steps, so their order matters.
class EvenementKinds : public DossierKindsTest {
public:
    // Goes to the subject row by SQL, since the event records read here do not carry this column.
    // The id 1 is fixed, so it fits tests that write events for that subject.
    QString MiscDD() { return DateOf(QStringLiteral("SELECT MISCDD FROM SUBJECT WHERE SUBJECTID = 1")); }
};
BINDING_SUITE(EvenementKinds);

TEST_P(EvenementKinds, TheMainEventWithItsLargeTexts)
{
    // An engine dataset as one of the large texts: markup, quotes and line breaks intact.
    QString big = QStringLiteral("<dataset name=\"geluid\"><graph>&amp; 'dB(A)' \"80\"</graph></dataset>\n");
    // Doubling repeats the same 67-character line: 11 doublings give 137216 characters, the first
    // size that reaches 100000.
    while (big.size() < 100000)
        big += big;
    // Without a hoofdeventid the record becomes a new row.
    Write("hoofdevent", {{{"zaaknr", "40"},
                          {"naam", "Zomerfeest"},
                          {"aantalbezoekers", "2500"},
                          {"prijzengeldloterij", "125.5"},
                          {"begindd", "12-7-2025"},
                          {"minimum_ehboers", "4"},
                          {"data", big},
                          {"zondagswet", "ja"}}});
    // geluid and einddd are asked for though the write did not supply them; minimum_ehboers is
    // left out and checked by SQL instead.
    const QStringList fields{
        "hoofdeventid", "subjectnr", "zaaknr",     "naam",   "aantalbezoekers", "prijzengeldloterij",
        "begindd",      "data",      "zondagswet", "geluid", "einddd"};
    std::vector<TRecord> rows = Read("hoofdevent", fields);
    // An ASSERT, because rows[0] below would be out of range on an empty result.
    ASSERT_EQ(rows.size(), 1u);
    // The record named no subject; the number comes from the binding.
    EXPECT_EQ(rows[0].at("subjectnr"), QString::number(fixture::SubjectBedrijf));
    EXPECT_EQ(rows[0].at("zaaknr"), "40");
    EXPECT_EQ(rows[0].at("naam"), "Zomerfeest");
    EXPECT_EQ(rows[0].at("aantalbezoekers"), "2500");
    EXPECT_EQ(rows[0].at("prijzengeldloterij"), "125.5");
    EXPECT_EQ(rows[0].at("begindd"), "12-7-2025");
    // Compares the whole text, so a cut, a changed quote or a lost line break would show.
    EXPECT_EQ(rows[0].at("data"), big);
    EXPECT_EQ(rows[0].at("geluid"), "");
    const QString id = rows[0].at("hoofdeventid");
    EXPECT_EQ(Int("SELECT MINIMUM_EHBOERS FROM HOOFDEVENT WHERE HOOFDEVENTID = " + id), 4);

    // An absent large text stays, an empty one is emptied; the case of an existing event stays.
    Write("hoofdevent",
          {{{"hoofdeventid", id}, {"zaaknr", "41"}, {"zondagswet", ""}, {"aantalbezoekers", ""}}});
    rows = Read("hoofdevent", fields);
    EXPECT_EQ(rows[0].at("data"), big);
    EXPECT_EQ(rows[0].at("zondagswet"), "");
    // Case 41 was sent along with the identifier, yet the row still holds 40.
    EXPECT_EQ(rows[0].at("zaaknr"), "40");
    // An empty number clears the column and reads back empty, not as 0.
    EXPECT_EQ(rows[0].at("aantalbezoekers"), "");

    // An existing event needs a zaaknr in its record too, even though the number sent is not
    // stored, as 41 showed above.
    EXPECT_EQ(WriteError("hoofdevent", {{{"hoofdeventid", id}, {"naam", "zonder zaak"}}}),
              "Een hoofdevent heeft een zaaknr nodig.");
    // The event belongs to subject 2 but hangs under case 1, so the refusal must come from the
    // event's own SUBJECTNR.
    Exec("INSERT INTO HOOFDEVENT (HOOFDEVENTID, SUBJECTNR, ZAAKNR, NAAM) VALUES (900, 2, 1, 'Vreemd')");
    EXPECT_TRUE(
        WriteError("hoofdevent", {{{"hoofdeventid", "900"}, {"zaaknr", "1"}, {"naam", "Overgenomen"}}})
            .contains("does not belong"));
    // The refused write left the old name in place.
    EXPECT_EQ(Text("SELECT NAAM FROM HOOFDEVENT WHERE HOOFDEVENTID = 900"), "Vreemd");
}

TEST_P(EvenementKinds, EventsSetTheEarliestStartAndDeleteByCase)
{
    const QString zaak = QString::number(fixture::ZaakLopend);
    // The later day is written first, so the 10-7-2025 expected in MISCDD cannot come from simply
    // keeping the first record's date.
    Write("evenementen",
          {{{"zaaknr", zaak}, {"naam", "Dag 2"}, {"startdd", "12-7-2025"}, {"inaanvraag", "1"}},
           {{"zaaknr", zaak}, {"naam", "Dag 1"}, {"startdd", "10-7-2025"}, {"tijd", "14:00-23:00"}}});
    EXPECT_EQ(MiscDD(), "10-7-2025");
    const QStringList fields{"evenementid",       "zaaknr",  "naam", "inaanvraag",
                             "registratienummer", "startdd", "tijd", "gmlocaties"};
    std::vector<TRecord> rows = Read("evenementen", fields);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("inaanvraag"), "1");
    // The records written had no registration number; it comes from the case they hang under.
    EXPECT_EQ(rows[0].at("registratienummer"), "DH-2024-001");
    EXPECT_EQ(rows[1].at("tijd"), "14:00-23:00");

    // Written back as read: an existing event keeps its case; gmlocaties is not read back.
    Exec("UPDATE EVENEMENT SET GMLOCATIES = '(52.1; 5.1)'");
    // The copy keeps its evenementid, so the write changes that row instead of adding a third one.
    TRecord back = rows[1];
    back["naam"] = "Dag 1 bis";
    back["gmlocaties"] = "";
    back.erase("registratienummer");
    Write("evenementen", {back});
    // Joining both columns checks in one query that the name changed while the empty gmlocaties in
    // the record did not wipe the stored value.
    EXPECT_EQ(
        Text("SELECT NAAM || ' ' || GMLOCATIES FROM EVENEMENT WHERE EVENEMENTID = " + back.at("evenementid")),
        "Dag 1 bis (52.1; 5.1)");

    // One delete record, in any case, removes every event and location of its case.
    Exec(QStringLiteral("INSERT INTO EVENEMENTLOC (EVENEMENTLOCID, ZAAKNR) VALUES (800, %1)").arg(zaak));
    // The record has no evenementid: zaaknr alone decides which rows go, and the mixed capitals
    // must still count as the delete word.
    Write("evenementen", {{{"zaaknr", zaak}, {"inaanvraag", "DeLete"}}});
    EXPECT_EQ(Count("EVENEMENT", "ZAAKNR = " + zaak), 0);
    EXPECT_EQ(Count("EVENEMENTLOC", "ZAAKNR = " + zaak), 0);
    // With no event left the date moves to the far end, 31-12-9999, rather than staying on the
    // deleted 10-7-2025.
    EXPECT_EQ(MiscDD(), "31-12-9999");

    // A missing case gives a different message for a delete than for an ordinary record, which the
    // next check covers.
    EXPECT_EQ(WriteError("evenementen", {{{"inaanvraag", "delete"}}}),
              "XMLReadEvenementen: sorry, kan niet wissen zonder zaaknr");
    EXPECT_EQ(WriteError("evenementen", {{{"naam", "los"}}}), "XMLReadEvenementen: sorry, zaaknr is vital!");
    // A case of another subject is refused.
    Exec("INSERT INTO ZAAK (ZAAKID, SUBJECTNR) VALUES (70, 2)");
    // Event 71 is reached in two ways below: through its case 70, and by its own identifier
    // combined with case 1. Both have to be refused.
    Exec("INSERT INTO EVENEMENT (EVENEMENTID, ZAAKNR, NAAM) VALUES (71, 70, 'vreemd')");
    EXPECT_TRUE(WriteError("evenementen", {{{"zaaknr", "70"}, {"inaanvraag", "delete"}}})
                    .contains("does not belong"));
    EXPECT_TRUE(WriteError("evenementen", {{{"evenementid", "71"}, {"zaaknr", "1"}, {"naam", "x"}}})
                    .contains("does not belong"));
    // One count covers both refusals: the row is still there and still has its old name.
    EXPECT_EQ(Count("EVENEMENT", "EVENEMENTID = 71 AND NAAM = 'vreemd'"), 1);
}

TEST_P(EvenementKinds, LocationsAreaDistrictAndTheOutsideDescription)
{
    // The test shares ownership with the coupling services, so it can read Calls after the binding
    // has made them.
    auto zsdms = std::make_shared<TRecordingDossierZsDms>();
    CouplingServices().ZsDms = zsdms;
    // Sending depends on this setting; the end of the test turns it to "nee" and expects silence.
    SetSetting("zsdms_externe_service_aan", "ja");
    Exec("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (71, 'Binnenstad', 'BI')");
    const QString zaak = QString::number(fixture::ZaakLopend);
    EXPECT_EQ(WriteError("evenementenloc", {{{"straatnaam", "Markt"}}}),
              "XMLReadEvenementLoc: sorry, zaaknr is vital!");

    // The street is 30 + 60 = 90 characters, with the markup characters inside the first 30, so
    // they survive the cut to 50 that both the column and the message apply.
    const QString street = QStringLiteral("Kade van Smit & Zonen <Noord> ") + QString(60, u'x');
    const QString place = QStringLiteral("Jovik") + QString(40, u'y');
    Write("evenementenloc", {{{"zaaknr", zaak},
                              {"straatnaam", street},
                              {"straatnummer", "12"},
                              {"straatletter", "a"},
                              {"postcode", "1234AB"},
                              {"plaats", place},
                              {"gebied", "noord"},
                              {"stadsdeel", "binnenstad"}}});
    // The full line is 14 + 50 + 2 + 45 = 111 characters, of which 80 are sent; the cut falls
    // inside the place name, after 14 of its characters.
    const QString line = QStringLiteral("1234AB, 12 a, ") + street.left(50) + QStringLiteral(", ") + place;
    // Guards the test data: with a line of 80 or less the cut would go unchecked.
    ASSERT_GT(line.size(), 80);
    // One call in total, so the refused write without a case sent nothing.
    ASSERT_EQ(zsdms->Calls.size(), 1);
    const QString sent = zsdms->Calls[0];
    EXPECT_TRUE(sent.startsWith(QStringLiteral("1|%1|<ZKN:omschrijving>").arg(zaak))) << sent.toStdString();
    EXPECT_TRUE(sent.contains("Smit &amp; Zonen &lt;Noord&gt;")) << "escaped, no markup reaches the message";
    // The line is cut to 80 first and escaped afterwards, so an entity such as &amp; is not split
    // and the escaped text may be longer than 80.
    EXPECT_TRUE(sent.endsWith(line.left(80).toHtmlEscaped() + "</ZKN:omschrijving>")) << sent.toStdString();

    const QStringList fields{"evenementlocid", "straatnaam", "stadsdeel", "stadsdeelcode",
                             "stadsdeelnr",    "gebied",     "gebiednr"};
    std::vector<TRecord> rows = Read("evenementenloc", fields);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("straatnaam"), street.left(50));
    // The record said "noord"; the area is found regardless of case and comes back in the table's
    // spelling.
    EXPECT_EQ(rows[0].at("gebied"), "Noord");
    EXPECT_EQ(rows[0].at("gebiednr"), "2");
    EXPECT_EQ(rows[0].at("stadsdeel"), "Binnenstad");
    EXPECT_EQ(rows[0].at("stadsdeelcode"), "BI");

    // An existing location: no area means area 1, an unknown district keeps the old one, and
    // nothing goes outside.
    Write("evenementenloc", {{{"evenementlocid", rows[0].at("evenementlocid")}, {"stadsdeel", "Nergens"}}});
    rows = Read("evenementenloc", fields);
    EXPECT_EQ(rows[0].at("gebiednr"), "1");
    // 71 is the district inserted above; the unknown name "Nergens" did not clear it.
    EXPECT_EQ(rows[0].at("stadsdeelnr"), "71");
    EXPECT_EQ(zsdms->Calls.size(), 1);

    // Switched off, a new location sends nothing either.
    SetSetting("zsdms_externe_service_aan", "nee");
    Write("evenementenloc", {{{"zaaknr", zaak}, {"straatnaam", "Plein"}}});
    EXPECT_EQ(zsdms->Calls.size(), 1);
}

TEST_P(EvenementKinds, MainEventsStillToComeOfAnySubject)
{
    // Freezes the clock at noon on 1-6-2025, so past and future do not depend on the day the test
    // runs.
    const TDateTime now = EncodeDateTime(2025, 6, 1, 12, 0, 0, 0);
    SetClock(std::make_shared<TFixedClock>(now));
    const auto at = [](TDateTime t) { return DateTimeToSQL(t, dtOracle); };
    // All three events began two days ago and differ in their end: an hour ago (a day counts as 1,
    // so 1.0 / 24), tomorrow, or none. Only "Morgen" qualifies; an event without an end is not
    // listed.
    Exec(QStringLiteral(
             "INSERT INTO HOOFDEVENT (HOOFDEVENTID, SUBJECTNR, ZAAKNR, NAAM, BEGINDD, EINDDD) VALUES "
             "(1, 1, 1, 'Gisteren', %1, %2), (2, 2, 2, 'Morgen', %1, %3), (3, 1, 1, 'Open', %1, NULL)")
             .arg(at(now - 2), at(now - 1.0 / 24), at(now + 1)));
    const std::vector<TRecord> rows =
        Read("toekomstigevenement", {"zaaknr", "naam", "subjectnaam", "registratienummer", "einddd"});
    ASSERT_EQ(rows.size(), 1u);
    // The event is listed although it belongs to subject 2. Its end, now + 1, is noon on 2-6-2025
    // and shows without the time.
    EXPECT_EQ(rows[0], (TRecord{{"zaaknr", "2"},
                                {"naam", "Morgen"},
                                {"subjectnaam", "Petra Jansen"},
                                {"registratienummer", "EX-2023-007"},
                                {"einddd", "2-6-2025"}}));
}

TEST_P(EvenementKinds, FestivitiesAreWrittenWhole)
{
    // The records complement each other: the first lacks day, length and akkoord and so shows the
    // defaults, the second lacks the description.
    Write("dagenregeling", {{{"zaaknr", "1"}, {"beschrijving", "Koningsdag"}, {"meldingdag", "1-4-2025"}},
                            {{"zaaknr", "1"},
                             {"dag", "27-4-2025"},
                             {"lengte", "2"},
                             {"meldingdag", "2-4-2025"},
                             {"muziek", "live"},
                             {"akkoord", "1"},
                             {"isart4", "1"}}});
    const QStringList fields{"dagenregelingid", "dag",    "beschrijving", "zaaknr", "registratienummer",
                             "lengte",          "muziek", "akkoord",      "isart4", "meldingdag"};
    std::vector<TRecord> rows = Read("dagenregeling", fields);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("dag"), "30-12-1899") << "an absent day is day zero";
    EXPECT_EQ(rows[0].at("lengte"), "-1");
    EXPECT_EQ(rows[0].at("akkoord"), "-1");
    EXPECT_EQ(rows[0].at("registratienummer"), "DH-2024-001");
    EXPECT_EQ(rows[1].at("dag"), "27-4-2025");
    EXPECT_EQ(rows[1].at("isart4"), "1");

    // Every column is written: what the record lacks is stored empty, -1 or day zero.
    Write("dagenregeling",
          {{{"dagenregelingid", rows[1].at("dagenregelingid")}, {"zaaknr", "1"}, {"lengte", "3"}}});
    // The rewritten row moves from second to first place. It lost its day and its meldingdag,
    // while the Koningsdag row, also without a day, still has meldingdag 1-4-2025.
    rows = Read("dagenregeling", fields);
    EXPECT_EQ(rows[0].at("lengte"), "3") << "day zero sorts first";
    // "live" is gone because the record did not mention it; a main event, by contrast, keeps a
    // large text that is absent.
    EXPECT_EQ(rows[0].at("muziek"), "");
    EXPECT_EQ(rows[0].at("meldingdag"), "30-12-1899");

    EXPECT_EQ(WriteError("dagenregeling", {{{"beschrijving", "zonder zaak"}}}),
              "XMLReadDagenRegeling: krijg zaaknr niet binnen!");
    // Case 1 is in order here, so the refusal rests on company 55, which is not the subject's.
    Exec("INSERT INTO DAGENREGELING (DAGENREGELINGID, BEDRIJFNR, ZAAKNR, BESCHRIJVING) VALUES (900, 55, 1, "
         "'vreemd')");
    EXPECT_TRUE(WriteError("dagenregeling", {{{"dagenregelingid", "900"}, {"zaaknr", "1"}}})
                    .contains("does not belong"));
}
