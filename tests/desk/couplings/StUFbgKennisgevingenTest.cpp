// The notifications of the person registry on fixture rows, both backends: the statuses with
// their log lines, changes of persons and subpersons with their cuts and reports, the postal
// address moved along, deaths each in a unit of their own, the run's checks, the approvals,
// and texts that a statement must not read as SQL.
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "tests/desk/couplings/StUFbgTestSupport.h"

#include <optional>

using namespace testsupport;

namespace {

using TKolommen = QList<QPair<const char*, QVariant>>;

// Fixture that stores notifications as if the register had delivered them, lets one DoStUFbgUpdate
// handle them, and reads back what changed: the status of the notification, the columns of persons
// and companies, the reports in STUFBGWIJZIGING and the message of the subject.
class StUFbgKennisgevingenTest : public StUFbgTestBase {
protected:
    // Selects the broker road, on which calls can be counted through RequestsTo("/broker").
    void SetUp() override
    {
        StUFbgTestBase::SetUp();
        // A skip or fatal failure in the base returns from the base's SetUp only, not from this
        // one. Without this check the setting would be written with a fixture that may not have
        // been built.
        if (IsSkipped() || HasFatalFailure())
            return;
        // No sending at the end of the run unless a test makes rows pending.
        SetSetting("gba_leverancier_brs", QStringLiteral("PinkRoccade"));
    }
    // A stored notification: a change of the person with key 123456782 unless told otherwise.
    void Kennisgeving(int ID, const TKolommen& Kolommen)
    {
        // The defaults make a complete change notice that is still to be handled (status 0).
        // Reference and register key contain the ID, so that a log line can be traced to its
        // notification.
        TKolommen alle = {{"STUFBGKENNISGEVINGID", ID},
                          {"KENNISGEVINGVERWERKT", 0},
                          {"REFERENTIENUMMER", QStringLiteral("REF-%1").arg(ID)},
                          {"TIJDSTIPBERICHT", QStringLiteral("20240301080000")},
                          {"MUTATIESOORT", QStringLiteral("W")},
                          {"SLEUTELVERZENDEND", QStringLiteral("REG-%1").arg(ID)},
                          {"SLEUTELONTVANGEND", QStringLiteral("123456782")},
                          {"GEBIEDNR", 1}};
        // Lays the test's columns over the defaults by name. {"MUTATIESOORT", "T"} replaces the
        // "W"; {"ADRGROEP1", 1} is not in the list and is appended as a ninth column. When a name
        // is given twice the last value wins, because the search includes the columns already
        // appended.
        for (const auto& [kolom, waarde] : Kolommen) {
            bool vervangen = false;
            for (auto& a : alle)
                if (qstrcmp(a.first, kolom) == 0) {
                    a.second = waarde;
                    vervangen = true;
                }
            // Without the replacement a column could appear twice in the INSERT, which the
            // database refuses.
            if (!vervangen)
                alle.append({kolom, waarde});
        }
        QStringList namen, plaatsen;
        TSqlParams params;
        // Name, placeholder and value share the index, so the three lists stay in step: column i
        // is bound as ":p" followed by i. The values are bound and not written into the text, so
        // quotes in them need no treatment here.
        for (int i = 0; i < alle.size(); ++i) {
            namen << QString::fromLatin1(alle[i].first);
            plaatsen << QStringLiteral(":p%1").arg(i);
            params.append({QStringLiteral("p%1").arg(i), alle[i].second});
        }
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO STUFBGKENNISGEVING (%1) VALUES (%2)")
                .arg(namen.join(QStringLiteral(", ")), plaatsen.join(QStringLiteral(", "))),
            params);
    }
    // A NULL with the type of a text, for text columns. The numeric columns in these tests get an
    // int NULL of their own.
    QVariant Null() const { return QVariant(QMetaType::fromType<QString>()); }
    int Status(int ID)
    {
        // -99 is returned for a row that is missing as well as for a NULL status; the test of the
        // NULL status relies on the latter.
        return FFix->Db().GetInteger(
            QStringLiteral(
                "SELECT KENNISGEVINGVERWERKT FROM STUFBGKENNISGEVING WHERE STUFBGKENNISGEVINGID = :id"),
            {{QStringLiteral("id"), ID}}, -99);
    }
    QString Waarde(const char* Tabel, const char* Kolom, int ID)
    {
        // Relies on the naming of the key columns: the table's name followed by ID, as in PERSOON
        // and PERSOONID. A table that is named otherwise cannot be read with this helper.
        TQueryHandle q = FFix->Db().OpenQuery(QStringLiteral("SELECT %2 FROM %1 WHERE %1ID = :id")
                                                  .arg(QLatin1String(Tabel), QLatin1String(Kolom)),
                                              {{QStringLiteral("id"), ID}});
        // A missing row and a NULL each get a text of their own, so that a failed comparison tells
        // which of the two it was, and neither passes for an empty text.
        if (q->IsEmpty())
            return QStringLiteral("(no row)");
        if (q->Value(0).isNull())
            return QStringLiteral("(null)");
        const QVariant v = q->Value(0);
        // Dates as their day, whatever the backend returns.
        const QString t = FieldValueToString(v);
        // Recognises dates by the column's name, not by the type of the value, because the
        // backends may return a date differently. NULL has been dealt with above, so a cleared
        // date reads "(null)" and not as some day.
        if (QString::fromLatin1(Kolom).startsWith(QLatin1String("DATUM")) ||
            QString::fromLatin1(Kolom) == QLatin1String("GEBOORTEDATUM"))
            return FormatDateTime(QStringLiteral("yyyy-mm-dd"), FieldValueToDateTime(v));
        return t;
    }
    // The reports as "subject:notification:overleden:adreswijziging" in order.
    QString Meldingen()
    {
        // The explicit order makes the result one comparable text: first by notification, then by
        // subject. Notification 1 with subjects 1 and 2 gives "1:1:-:- 2:1:-:-".
        TQueryHandle q = FFix->Db().OpenQuery(QStringLiteral(
            "SELECT SUBJECTNR, STUFBGKENNISGEVINGNR, OVERLEDEN, ADRESWIJZIGING FROM STUFBGWIJZIGING ORDER BY "
            "STUFBGKENNISGEVINGNR, SUBJECTNR"));
        QStringList rijen;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList r;
            // A NULL flag becomes "-", which keeps it apart from a stored 0.
            for (int i = 0; i < 4; ++i)
                r << (q->Value(i).isNull() ? QStringLiteral("-") : FieldValueToString(q->Value(i)));
            rijen << r.join(u':');
        }
        return rijen.join(u' ');
    }
    void ExtraPersoon(int ID, const QString& Sofinummer, int Subject = -1)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO PERSOON (PERSOONID, ACHTERNAAM, SOFINUMMER) VALUES (:id, 'Extra', :s)"),
            {{QStringLiteral("id"), ID}, {QStringLiteral("s"), Sofinummer}});
        // Without a subject the person gets no role. A change of such a person has no subject to
        // report to.
        if (Subject > 0)
            FFix->Db().ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (:id, :s, "
                    "1, 0)"),
                {{QStringLiteral("id"), ID}, {QStringLiteral("s"), Subject}});
    }
    QString Melding(int Subject) { return Waarde("SUBJECT", "MELDING", Subject); }
    TmodStUFbgKoppeling& K() { return dmStUFbgKoppeling(); }
};

INSTANTIATE_TEST_SUITE_P(Backends, StUFbgKennisgevingenTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// Handles notifications of every outcome in one run, so it also shows that one that cannot be
// matched does not keep the others from being handled.
TEST_P(StUFbgKennisgevingenTest, EachStatusWithItsLogLine)
{
    LogCapture log;
    using namespace fixture;
    // Two persons with the same number, for the notification that matches more than one.
    ExtraPersoon(901, QStringLiteral("222333444"));
    ExtraPersoon(902, QStringLiteral("222333444"));
    // Three sent, unconfirmed subscriptions for the additions below: one whose register key equals
    // that of the notice, one from GBA-V that still has "NB", and one with a different register
    // key.
    FFix->Db().ExecuteSQLStatement(QStringLiteral(
        "INSERT INTO STUFBGPERSOON (SLEUTELYOL, SLEUTELGBA, NIEUW, GESYNCHRONISEERD, ABONNEMENTOPZEGGEN, "
        "ABONNEMENTBEVESTIGD, GEBIEDNR, UITGBAV) VALUES ('300000003', 'REG-3', 0, 1, 0, 0, 1, 0), "
        "('400000004', 'NB', 0, 1, 0, 0, 1, 1), ('500000005', 'REG-OTHER', 0, 1, 0, 0, 1, 0)"));
    // Regel holds the part of the log line that is particular to the case. Status is both the
    // expected value in the row and the index into the texts further down.
    const struct {
        int ID;
        TKolommen Kolommen;
        int Status;
        const char* Regel; // the keys and kind of the log line
    } cases[] = {
        {1,
         {{"MUTATIESOORT", QStringLiteral("V")}},
         3,
         "SleutelGBA: REG-1; SleutelYol: 123456782; Mutatiesoort: V"},
        {2, {{"SLEUTELVERZENDEND", Null()}}, 4, "SleutelGBA: ; SleutelYol: 123456782; Mutatiesoort: W"},
        {3,
         {{"SLEUTELONTVANGEND", QStringLiteral("999888777")}},
         7,
         "SleutelGBA: REG-3; SleutelYol: 999888777"},
        {4, {{"SLEUTELONTVANGEND", QStringLiteral("222333444")}}, 5, "SleutelYol: 222333444"},
        {5, {{"MUTATIESOORT", QStringLiteral("C")}}, 1, "SleutelYol: 123456782; Mutatiesoort: C"},
        // Additions: a confirmation, one after GBA-V, one that does not fit, one nobody asked for.
        {6,
         {{"MUTATIESOORT", QStringLiteral("T")},
          {"SLEUTELVERZENDEND", QStringLiteral("REG-3")},
          {"SLEUTELONTVANGEND", QStringLiteral("300000003")}},
         1,
         "Mutatiesoort: T"},
        {7,
         {{"MUTATIESOORT", QStringLiteral("T")},
          {"SLEUTELVERZENDEND", QStringLiteral("REG-4")},
          {"SLEUTELONTVANGEND", QStringLiteral("400000004")}},
         1,
         "SleutelYol: 400000004"},
        {8,
         {{"MUTATIESOORT", QStringLiteral("T")},
          {"SLEUTELVERZENDEND", QStringLiteral("REG-5")},
          {"SLEUTELONTVANGEND", QStringLiteral("500000005")}},
         6,
         "SleutelYol: 500000005"},
        {9,
         {{"MUTATIESOORT", QStringLiteral("T")},
          {"SLEUTELVERZENDEND", QStringLiteral("REG-6")},
          {"SLEUTELONTVANGEND", QStringLiteral("600000006")},
          {"GEBIEDNR", QVariant(QMetaType::fromType<int>())}},
         1,
         "SleutelYol: 600000006"},
        // Failed earlier: only logged without RetryFailed.
        {10, {{"KENNISGEVINGVERWERKT", 2}}, 2, "SleutelGBA: REG-10"},
        {11, {{"KENNISGEVINGVERWERKT", 7}}, 7, "SleutelGBA: REG-11"},
    };
    for (const auto& c : cases)
        Kennisgeving(c.ID, c.Kolommen);
    // The NULL status stays out of the table, since the loop below demands a log line, and this
    // one must have none.
    Kennisgeving(12, {{"KENNISGEVINGVERWERKT", QVariant(QMetaType::fromType<int>())}});
    // The first argument lets the run go on even if there was one today, the second is whether
    // earlier failures are handled again. With false, notifications 10 and 11 keep the status they
    // were given.
    K().DoStUFbgUpdate(true, false);
    const QString text = log.Text();
    // Indexed by the status: status 5 takes the text about a number that matches several persons.
    // The order is therefore part of the test, and a new status needs its text at its own
    // position.
    const char* teksten[] = {"",
                             "is verwerkt.",
                             "matcht niet met 1 persoon in StUFbgPersoon.",
                             "heeft een niet ondersteunde mutatiesoort.",
                             "bevat geen SleutelYol of geen SleutelGBA.",
                             "BSN matcht meerdere (sub)personen.",
                             "is incompatible met match in StUFbgPersoon.",
                             "persoon niet gevonden als persoon of subpersoon."};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ID);
        EXPECT_EQ(Status(c.ID), c.Status);
        // Both places of %1 receive the ID. The part with "(Id: " is needed for the search:
        // "REF-1" alone would be found in REF-10 and REF-11 as well.
        const QString begin = QStringLiteral("Bericht met referentienummer REF-%1 (Id: %1; ").arg(c.ID);
        const int at = int(text.indexOf(begin));
        ASSERT_GE(at, 0);
        // Cuts out the one log line, so that the checks below cannot be met by the line of another
        // notification. trimmed() removes a carriage return that may precede the line feed.
        const QString regel = text.mid(at, text.indexOf(u'\n', at) - at).trimmed();
        EXPECT_TRUE(regel.contains(QString::fromLatin1(c.Regel))) << regel.toStdString();
        EXPECT_TRUE(regel.endsWith(QString::fromLatin1(teksten[c.Status]))) << regel.toStdString();
        EXPECT_TRUE(regel.contains(QStringLiteral("TijdstipBericht: 20240301080000) ")));
    }
    // A comparison with NULL is not true in SQL, so the row is passed over and its status stays as
    // it was.
    EXPECT_EQ(Status(12), -99); // NULL: never selected
    EXPECT_FALSE(text.contains(QStringLiteral("referentienummer REF-12")));
    // The subscription rows after the additions.
    EXPECT_EQ(FFix->Db().GetText(QStringLiteral(
                  "SELECT ABONNEMENTBEVESTIGD FROM STUFBGPERSOON WHERE SLEUTELYOL = '300000003'")),
              QStringLiteral("1"));
    // The row had "NB"; the addition after GBA-V supplies the register key that was missing.
    EXPECT_EQ(FFix->Db().GetText(
                  QStringLiteral("SELECT SLEUTELGBA FROM STUFBGPERSOON WHERE SLEUTELYOL = '400000004'")),
              QStringLiteral("REG-4"));
    // A register key that differs does not confirm the subscription; the row stays open and the
    // user is told, as the shown message below checks.
    EXPECT_EQ(FFix->Db().GetText(QStringLiteral(
                  "SELECT ABONNEMENTBEVESTIGD FROM STUFBGPERSOON WHERE SLEUTELYOL = '500000005'")),
              QStringLiteral("0"));
    // The unasked subscription went to the broker as a Remove at the end of the run.
    EXPECT_EQ(FFix->Db().CountRecord(
                  QStringLiteral("SELECT COUNT(*) FROM STUFBGPERSOON WHERE SLEUTELYOL = '600000006'")),
              0);
    // There is one request, the Remove for 600000006. The other subscription rows were already
    // sent and not cancelled, so they are not pending.
    ASSERT_EQ(RequestsTo("/broker").size(), 1);
    EXPECT_TRUE(RequestsTo("/broker")[0].Body.contains("<action>Remove</action>"));
    // Of all the failing notifications only the addition that does not fit is shown on the screen;
    // the others are found in the log.
    EXPECT_EQ(
        FUi->Shown.join(u'|').toStdString(),
        "Error: Toevoegingsbericht met referentienummer REF-8 (SleutelGBA: REG-5; SleutelYol: 500000005) "
        "incompatible met StUFbgPersoon (SleutelGBA: REG-OTHER; SleutelYol: 500000005; UitGbaV: false). "
        "Waarschuw Korvelin.");
    EXPECT_TRUE(text.contains(QStringLiteral("ProcessToevoeging")));
    EXPECT_TRUE(text.contains(QStringLiteral("Field REFERENTIENUMMER: REF-5")));

    // With RetryFailed the failed ones are handled again (the person of 11 now exists).
    FFix->Db().ExecuteSQLStatement(QStringLiteral(
        "UPDATE STUFBGKENNISGEVING SET SLEUTELONTVANGEND = '123456782' WHERE STUFBGKENNISGEVINGID = 3"));
    // The second run accepts earlier failures. Number 3 now names an existing person, and 10 and
    // 11 had the good key all along, so all three end as handled.
    K().DoStUFbgUpdate(true, true);
    EXPECT_EQ(Status(3), 1);
    EXPECT_EQ(Status(10), 1);
    EXPECT_EQ(Status(11), 1);
    // The notice of kind V has the same status after the retry.
    EXPECT_EQ(Status(1), 3);
}

// One notification with many columns at once, to check which are taken over, where each is cut and
// who is told. A value goes along with its "_ORG" twin, the value before the change.
TEST_P(StUFbgKennisgevingenTest, AChangeOfASubpersonAndAPersonWithItsCutsAndReports)
{
    LogCapture log;
    using namespace fixture;
    // The subperson and the person have the same number: both are changed.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBPERSOON SET BSNUMMER = '123456782'"));
    // Gives the person old values, so that a column that was cleared or left alone can be told
    // from one that was empty from the start.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE PERSOON SET TELEFOONNUMMER = '0101111111', EMAILADRES = 'oud@example.org', "
                       "LAND = 'Nederland', "
                       "DATUMVERTREKUITNEDERLAND = '2020-01-01 00:00:00', INDICATIEGEHEIM = 0"));
    // Seventy characters, longer than any of the cuts below, so that each text it is added to has
    // to be shortened.
    const QString lang = QString(70, u'x');
    // The flags choose the groups: the address and the third person group are on, the first person
    // group is off. The initials "X." belong to the latter and must not arrive.
    Kennisgeving(1, {{"ADRGROEP1", 1},
                     {"PRSGROEP1", 0},
                     {"PRSGROEP3", 1},
                     {"GEBOORTEDATUM", QDateTime(QDate(1970, 5, 18), QTime(0, 0))},
                     {"GESLACHT", QStringLiteral("V")},
                     {"BSNUMMER", QStringLiteral("1234567820")},
                     {"STRAATNAAM", QStringLiteral("Lange Nieuwstraat") + lang},
                     {"STRAATNUMMER", QStringLiteral("14")},
                     {"STRAATLETTER", QStringLiteral("B bis-achter-12")},
                     {"POSTCODE", QStringLiteral("4321ZY")},
                     {"WOONPLAATS", QStringLiteral("Jovik-Zuid")},
                     {"VOORLETTERS", QStringLiteral("X.")},
                     {"GEBOORTEPLAATS", QStringLiteral("Rotterdam") + lang},
                     {"GEBOORTELAND", QStringLiteral("Nederland")},
                     // Equal to its twin: left alone; the others changed.
                     {"TELEFOONNUMMER", QStringLiteral("0109999999")},
                     {"TELEFOONNUMMER_ORG", QStringLiteral("0109999999")},
                     {"EMAILADRES", QStringLiteral("nieuw@example.org") + lang},
                     {"EMAILADRES_ORG", QStringLiteral("oud@example.org")},
                     {"DATUMVERTREKUITNEDERLAND", QStringLiteral("")},
                     {"DATUMVERTREKUITNEDERLAND_ORG", QStringLiteral("20200101")},
                     {"LANDEMIGRATIE", QStringLiteral("België")},
                     {"INDICATIEGEHEIM", QStringLiteral("7")},
                     {"INDICATIEGEHEIM_ORG", QStringLiteral("0")},
                     {"ADRESINONDERZOEK", QStringLiteral("J")},
                     {"VERBLIJFSTITEL", QStringLiteral("geen getal")},
                     {"VERBLIJFSTITEL_ORG", QStringLiteral("21")},
                     {"GESLACHTSNAAMPARTNER", QStringLiteral("Bakker") + lang},
                     // The person's old address is not the company's postal address.
                     {"POSTCODE_ORG", QStringLiteral("1234CD")},
                     {"STRAATNUMMER_ORG", QStringLiteral("12")}});
    K().DoStUFbgUpdate(true, false);
    EXPECT_EQ(Status(1), 1);
    // The combined STRAAT holds 60 characters: 17 of "Lange Nieuwstraat", 32 times x and 11 for "
    // 14 B bis-a". Street and letter are therefore both shorter there than in their own columns,
    // where PERSOON keeps 50 and 10. SUBPERSOON keeps 15 of the letter, so "B bis-achter-12" fits
    // whole, and its postcode is split into digits and letters.
    const struct {
        const char* Tabel;
        int ID;
        const char* Kolom;
        QString Waarde;
    } verwacht[] = {
        {"PERSOON", Persoon, "GEBOORTEDATUM", QStringLiteral("1970-05-18")},
        {"PERSOON", Persoon, "GESLACHT", QStringLiteral("V")},
        {"PERSOON", Persoon, "SOFINUMMER", QStringLiteral("123456782")},
        {"PERSOON", Persoon, "STRAATNAAM", (QStringLiteral("Lange Nieuwstraat") + lang).left(50)},
        {"PERSOON", Persoon, "STRAATNUMMER", QStringLiteral("14")},
        {"PERSOON", Persoon, "STRAATLETTER", QStringLiteral("B bis-acht")},
        {"PERSOON", Persoon, "STRAAT",
         QStringLiteral("Lange Nieuwstraat") + QString(32, u'x') + QStringLiteral(" 14 B bis-a")},
        {"PERSOON", Persoon, "POSTCODE", QStringLiteral("4321ZY")},
        {"PERSOON", Persoon, "PLAATS", QStringLiteral("Jovik-Zuid")},
        // Both keys filled: the name group was not flagged.
        {"PERSOON", Persoon, "VOORLETTERS", QStringLiteral("J.")},
        {"PERSOON", Persoon, "GEBOORTEPLAATS", (QStringLiteral("Rotterdam") + lang).left(50)},
        {"PERSOON", Persoon, "TELEFOONNUMMER", QStringLiteral("0101111111")},
        {"PERSOON", Persoon, "EMAILADRES", (QStringLiteral("nieuw@example.org") + lang).left(40)},
        {"PERSOON", Persoon, "DATUMVERTREKUITNEDERLAND", QStringLiteral("(null)")},
        {"PERSOON", Persoon, "LAND", QStringLiteral("België")},
        {"PERSOON", Persoon, "INDICATIEGEHEIM", QStringLiteral("7")},
        {"PERSOON", Persoon, "ADRESINONDERZOEK", QStringLiteral("1")},
        {"PERSOON", Persoon, "VERBLIJFSTITEL", QStringLiteral("(null)")},
        {"PERSOON", Persoon, "GESLACHTSNAAMPARTNER", (QStringLiteral("Bakker") + lang).left(50)},
        {"SUBPERSOON", SubPersoon, "BSNUMMER", QStringLiteral("123456782")},
        {"SUBPERSOON", SubPersoon, "STRAATLETTER", QStringLiteral("B bis-achter-12")},
        {"SUBPERSOON", SubPersoon, "POSTCODECIJFER", QStringLiteral("4321")},
        {"SUBPERSOON", SubPersoon, "POSTCODELETTER", QStringLiteral("ZY")},
        {"SUBPERSOON", SubPersoon, "VOORLETTERS", QStringLiteral("P.")},
        {"SUBPERSOON", SubPersoon, "EMAILADRES", (QStringLiteral("nieuw@example.org") + lang).left(40)},
        {"SUBJECT", SubjectPersoon, "STRAAT",
         QStringLiteral("Lange Nieuwstraat") + QString(32, u'x') + QStringLiteral(" 14 B bis-a")},
        // The company's own address is not the person's.
        {"SUBJECT", SubjectBedrijf, "STRAAT", QStringLiteral("Markt 1")},
    };
    // Among the values: the number of ten digits is cut to nine, the telephone equal to its twin
    // leaves the old one in place, the emptied date of departure becomes NULL, "J" is stored as 1,
    // and a residence title that is not a number becomes NULL.
    for (const auto& v : verwacht)
        EXPECT_EQ(Waarde(v.Tabel, v.Kolom, v.ID).toStdString(), v.Waarde.toStdString())
            << v.Tabel << "." << v.Kolom;
    // One report per subject, each subject told once.
    EXPECT_EQ(Meldingen().toStdString(), "1:1:-:- 2:1:-:-");
    // Both subjects get the message, because the person belongs to the company's subject and the
    // subperson to the other.
    EXPECT_EQ(Melding(SubjectBedrijf), QStringLiteral("Let op! Gewijzigd vanuit GBA."));
    EXPECT_EQ(Melding(SubjectPersoon), QStringLiteral("Let op! Gewijzigd vanuit GBA."));
    EXPECT_TRUE(K().SubjectGewijzigd(SubjectBedrijf));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Doe groepen")));
    // The line comes from the check for an existing report. False means there was none for this
    // subject and notification, so one is added.
    EXPECT_TRUE(text.contains(
        QStringLiteral("WijzigingBestaat(SubjectID: 2; StUFbgKennisgevingsID: 1) returns false")));
    // The text that is not a number does not stop the change; it is logged and the column is
    // emptied.
    EXPECT_TRUE(text.contains(QStringLiteral("Waarde 'geen getal' voor VERBLIJFSTITEL is geen getal")));
    EXPECT_TRUE(text.contains(QStringLiteral("Subpersoon?")));
    EXPECT_TRUE(FUi->Shown.isEmpty());
}

TEST_P(StUFbgKennisgevingenTest, WithoutTheReceiverKeyThePaddedNumberAndAllGroups)
{
    LogCapture log;
    using namespace fixture;
    // The stored number has its leading zero and that of the notification does not, so the person
    // is found only if the number is padded before the search.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE PERSOON SET SOFINUMMER = '012345678'"));
    // With the receiver's key NULL the person's number has to serve as key. All three group flags
    // are 0, which is read as "no groups given" and not as "nothing changed", so names and address
    // are both taken over.
    Kennisgeving(1, {{"SLEUTELONTVANGEND", Null()},
                     {"BSNUMMER", QStringLiteral("12345678")},
                     {"ADRGROEP1", 0},
                     {"PRSGROEP1", 0},
                     {"PRSGROEP3", 0},
                     {"VOORLETTERS", QStringLiteral("J.P.")},
                     {"ACHTERNAAM", QStringLiteral("Vries-Bakker")},
                     {"STRAATNAAM", QStringLiteral("Kade")},
                     {"GEBOORTELAND", QStringLiteral("Suriname")}});
    K().DoStUFbgUpdate(true, false);
    EXPECT_EQ(Status(1), 1);
    // The name and the initials are taken over although PRSGROEP1 is 0. In the test before this
    // one the same 0 blocked them, because there other groups were flagged.
    EXPECT_EQ(Waarde("PERSOON", "ACHTERNAAM", Persoon), QStringLiteral("Vries-Bakker"));
    EXPECT_EQ(Waarde("PERSOON", "VOORLETTERS", Persoon), QStringLiteral("J.P."));
    EXPECT_EQ(Waarde("PERSOON", "STRAATNAAM", Persoon), QStringLiteral("Kade"));
    EXPECT_EQ(Waarde("PERSOON", "GEBOORTELAND", Persoon), QStringLiteral("Suriname"));
    // The notification's number as it came.
    EXPECT_EQ(Waarde("PERSOON", "SOFINUMMER", Persoon), QStringLiteral("12345678"));
    const QString text = log.Text();
    // The padded key is used for the search only; these lines show it in the log, while the column
    // above holds the eight digits.
    EXPECT_TRUE(text.contains(QStringLiteral("Gebruik BSN als SleutelYol.")));
    EXPECT_TRUE(text.contains(QStringLiteral("sleutelYol: 012345678")));
    EXPECT_TRUE(text.contains(QStringLiteral("Geen groepen")));
}

// The difference between "the date was withdrawn" and "the date is not mentioned" lies in the
// twin: an empty date with a filled DATUMOVERLIJDEN_ORG clears the column, an empty date with an
// empty twin leaves it alone.
TEST_P(StUFbgKennisgevingenTest, AWithdrawnDateOfDeathIsCleared)
{
    using namespace fixture;
    const QDateTime dood(QDate(2024, 2, 27), QTime(0, 0));
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBPERSOON SET BSNUMMER = '123456782'"));
    // A second person who also gets a date of death, to prove that an ordinary change does not
    // wipe it.
    ExtraPersoon(903, QStringLiteral("333444555"));
    // Without a WHERE, so that both persons and the subperson start with the date.
    for (const char* tabel : {"PERSOON", "SUBPERSOON"})
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE %1 SET DATUMOVERLIJDEN = :d").arg(QLatin1String(tabel)),
            {{QStringLiteral("d"), dood}});
    // The register withdraws the death of the first; the second notice does not speak of it.
    Kennisgeving(1, {{"DATUMOVERLIJDEN_ORG", dood}});
    Kennisgeving(2, {{"SLEUTELONTVANGEND", QStringLiteral("333444555")}});
    K().DoStUFbgUpdate(true, false);
    EXPECT_EQ(Status(1), 1);
    EXPECT_EQ(Status(2), 1);
    // Person and subperson have the same number, and the withdrawal reaches both.
    EXPECT_EQ(Waarde("PERSOON", "DATUMOVERLIJDEN", Persoon), QStringLiteral("(null)"));
    EXPECT_EQ(Waarde("SUBPERSOON", "DATUMOVERLIJDEN", SubPersoon), QStringLiteral("(null)"));
    // Notification 2 had neither the date nor its twin, so this date is still there.
    EXPECT_EQ(Waarde("PERSOON", "DATUMOVERLIJDEN", 903), QStringLiteral("2024-02-27"));
}

TEST_P(StUFbgKennisgevingenTest, RetryingTwiceAddsNoSecondReport)
{
    using namespace fixture;
    // Starts as failed (7), so the notification is picked up only because the run is told to
    // retry.
    Kennisgeving(1, {{"KENNISGEVINGVERWERKT", 7}});
    for (int i = 0; i < 2; ++i) {
        K().DoStUFbgUpdate(true, true);
        EXPECT_EQ(Status(1), 1);
        // Puts the status back by hand, which makes the next round handle the same notification
        // again.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE STUFBGKENNISGEVING SET KENNISGEVINGVERWERKT = 7"));
    }
    // Two runs, one report: subject 1 and notification 1 already had theirs in the second round. A
    // second one would have to be approved separately.
    EXPECT_EQ(Meldingen().toStdString(), "1:1:-:-");
}

TEST_P(StUFbgKennisgevingenTest, ThePostalAddressMovesAlongOnlyWhenItWasThePersonsOld)
{
    using namespace fixture;
    // The company's postal address is set to what one of the notifications below gives as the
    // person's old address: 1234CD, number 12.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE BEDRIJF SET POST_STRAATNAAM = 'Dorpsstraat', "
                                                  "POST_STRAATNUMMER = 12, POST_STRAAT = 'Dorpsstraat 12', "
                                                  "POST_POSTCODE = '1234CD', POST_PLAATS = 'Jovik'"));
    const TKolommen nieuw = {{"ADRGROEP1", 1},
                             {"STRAATNAAM", QStringLiteral("Havenweg")},
                             {"STRAATNUMMER", QStringLiteral("3")},
                             {"STRAATLETTER", QStringLiteral("a")},
                             {"POSTCODE", QStringLiteral("5678GH")},
                             {"WOONPLAATS", QStringLiteral("Jovik-Haven")}};
    // Another old address: the company keeps its postal address.
    TKolommen anders = nieuw;
    // The house number agrees but the postcode does not, so a match on the number alone would be
    // noticed here.
    anders << QPair<const char*, QVariant>{"POSTCODE_ORG", QStringLiteral("9999ZZ")}
           << QPair<const char*, QVariant>{"STRAATNUMMER_ORG", QStringLiteral("12")};
    Kennisgeving(1, anders);
    K().DoStUFbgUpdate(true, false);
    // The person has moved and is reported, but the company's postal address was another one and
    // stays. The last field "-" says that no address moved along.
    EXPECT_EQ(Waarde("BEDRIJF", "POST_STRAAT", Bedrijf), QStringLiteral("Dorpsstraat 12"));
    EXPECT_EQ(Meldingen().toStdString(), "1:1:-:-");
    // The person's old address is the company's postal address: moved along, every report of
    // the subject marked.
    TKolommen gelijk = nieuw;
    // Now postcode and house number both equal the company's postal address, the condition for
    // moving it along.
    gelijk << QPair<const char*, QVariant>{"POSTCODE_ORG", QStringLiteral("1234CD")}
           << QPair<const char*, QVariant>{"STRAATNUMMER_ORG", QStringLiteral("12")};
    Kennisgeving(2, gelijk);
    K().DoStUFbgUpdate(true, false);
    // The address is stored in parts as well as combined, and all of them have to change together:
    // 5678GH also as 5678 and GH, and street, number and letter also as "Havenweg 3 a".
    EXPECT_EQ(Waarde("BEDRIJF", "POST_STRAATNAAM", Bedrijf), QStringLiteral("Havenweg"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_STRAATNUMMER", Bedrijf), QStringLiteral("3"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_STRAATLETTER", Bedrijf), QStringLiteral("a"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_STRAAT", Bedrijf), QStringLiteral("Havenweg 3 a"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_POSTCODE", Bedrijf), QStringLiteral("5678GH"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_POSTCODECIJFER", Bedrijf), QStringLiteral("5678"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_POSTCODELETTER", Bedrijf), QStringLiteral("GH"));
    EXPECT_EQ(Waarde("BEDRIJF", "POST_PLAATS", Bedrijf), QStringLiteral("Jovik-Haven"));
    // The visiting address is the company's own.
    EXPECT_EQ(Waarde("BEDRIJF", "POSTCODE", Bedrijf), QStringLiteral("1234AB"));
    // The report of notification 1 read "1:1:-:-" before this run; it is marked too, although its
    // own notification moved nothing.
    EXPECT_EQ(Meldingen().toStdString(), "1:1:-:1 1:2:-:1");
}

// Sets up a death that matches two persons, one whose report the database refuses and one that
// succeeds, in that order, to show that the failure in the middle undoes neither its predecessor
// nor its successor.
TEST_P(StUFbgKennisgevingenTest, DeathsWithTheirReportsEachInAUnitOfItsOwn)
{
    LogCapture log;
    using namespace fixture;
    // The same number twice, so the first notification cannot tell who has died.
    ExtraPersoon(901, QStringLiteral("222333444"));
    ExtraPersoon(902, QStringLiteral("222333444"));
    // Three confirmed subscriptions, one per notification, so that a 1 in ABONNEMENTOPZEGGEN shows
    // which of them were cancelled.
    FFix->Db().ExecuteSQLStatement(QStringLiteral(
        "INSERT INTO STUFBGPERSOON (SLEUTELYOL, SLEUTELGBA, NIEUW, GESYNCHRONISEERD, ABONNEMENTOPZEGGEN, "
        "ABONNEMENTBEVESTIGD, GEBIEDNR, UITGBAV) VALUES ('222333444', 'REG-2', 0, 1, 0, 1, 1, 0), "
        "('123456782', 'REG-1', 0, 1, 0, 1, 1, 0), ('111222333', 'REG-3', 0, 1, 0, 1, 1, 0)"));
    // The report of the subperson's subject is refused by the database.
    if (GetParam() == dbSQLite)
        FFix->Db().ExecuteSQLStatement(QStringLiteral(
            "CREATE TRIGGER WEIGER BEFORE INSERT ON STUFBGWIJZIGING WHEN NEW.SUBJECTNR = 2 BEGIN "
            "SELECT RAISE(ABORT, 'melding geweigerd'); END"));
    else {
        // PostgreSQL needs a function for the trigger, where SQLite takes the body in the trigger
        // itself. Both refuse a report for subject 2 and let the others through.
        FFix->Db().ExecuteSQLStatement(QStringLiteral(
            "CREATE FUNCTION WEIGER() RETURNS TRIGGER AS $$ BEGIN IF NEW.SUBJECTNR = 2 THEN RAISE EXCEPTION "
            "'melding geweigerd'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        FFix->Db().ExecuteSQLStatement(QStringLiteral(
            "CREATE TRIGGER WEIGER BEFORE INSERT ON STUFBGWIJZIGING FOR EACH ROW EXECUTE FUNCTION WEIGER()"));
    }
    const QDateTime dood(QDate(2024, 2, 27), QTime(0, 0));
    // The IDs fix the order: the refused death is number 2 and stands between the two that go
    // through.
    Kennisgeving(1, {{"DATUMOVERLIJDEN", dood}, {"SLEUTELONTVANGEND", QStringLiteral("222333444")}});
    Kennisgeving(2, {{"DATUMOVERLIJDEN", dood}, {"SLEUTELONTVANGEND", QStringLiteral("111222333")}});
    Kennisgeving(3, {{"DATUMOVERLIJDEN", dood}});
    // A failed death is not retried: only status 0 counts.
    Kennisgeving(4, {{"DATUMOVERLIJDEN", dood}, {"KENNISGEVINGVERWERKT", 7}});
    // Commits the rows and the trigger. Otherwise the rollback for the refused death, or the one
    // after the run, could take the setup away with it.
    FFix->Db().CommitRetaining();
    // Earlier failures are allowed again in this run, which makes the unchanged status 7 of number
    // 4 meaningful.
    K().DoStUFbgUpdate(true, true);
    FFix->Db().RollbackRetaining(); // what the run committed stays

    // Two persons: none changed, the subscription is still cancelled.
    EXPECT_EQ(Status(1), 1);
    // With two candidates no date is written to either, rather than to the wrong one. The
    // notification still counts as handled.
    EXPECT_EQ(Waarde("PERSOON", "DATUMOVERLIJDEN", 901), QStringLiteral("(null)"));
    EXPECT_EQ(Waarde("PERSOON", "DATUMOVERLIJDEN", 902), QStringLiteral("(null)"));
    EXPECT_EQ(FFix->Db().GetText(QStringLiteral(
                  "SELECT ABONNEMENTOPZEGGEN FROM STUFBGPERSOON WHERE SLEUTELYOL = '222333444'")),
              QStringLiteral("1"));
    // The refused one is undone whole and waits: no date, no message, still subscribed.
    EXPECT_EQ(Status(2), 0);
    // The date, the message and the cancellation were part of the same unit as the refused report,
    // so none of them may remain. Status 0 lets a later run try again.
    EXPECT_EQ(Waarde("SUBPERSOON", "DATUMOVERLIJDEN", SubPersoon), QStringLiteral("(null)"));
    EXPECT_EQ(Melding(SubjectPersoon), QStringLiteral("(null)"));
    EXPECT_EQ(FFix->Db().GetText(QStringLiteral(
                  "SELECT ABONNEMENTOPZEGGEN FROM STUFBGPERSOON WHERE SLEUTELYOL = '111222333'")),
              QStringLiteral("0"));
    // The one after it went through.
    EXPECT_EQ(Status(3), 1);
    EXPECT_EQ(Waarde("PERSOON", "DATUMOVERLIJDEN", Persoon), QStringLiteral("2024-02-27"));
    EXPECT_EQ(Melding(SubjectBedrijf), QStringLiteral("Let op! GBA meldt overlijden betrokkene."));
    // One report, of notification 3 for subject 1, with the death flag set. Number 1 has none
    // because nobody was changed, number 2 because it was refused.
    EXPECT_EQ(Meldingen().toStdString(), "1:3:1:-");
    EXPECT_EQ(Status(4), 7);
    EXPECT_TRUE(K().NieuweOverledenenGemeld());
    // One error for one refused death; the two others pass without a message.
    ASSERT_EQ(FUi->Shown.size(), 1);
    EXPECT_TRUE(FUi->Shown[0].startsWith(QStringLiteral(
        "Error: Het is niet gelukt om overlijdensberichten die van het GBA zijn binnengekomen te "
        "verwerken. De volgende fout is veroorzaakt:\r\n")));
    EXPECT_TRUE(FUi->Shown[0].contains(QStringLiteral("melding geweigerd"))) << FUi->Shown[0].toStdString();
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Exception bij overlijdensbericht: ")));
    // Both cancelled subscriptions went to the register.
    EXPECT_EQ(RequestsTo("/broker").size(), 2);
}

TEST_P(StUFbgKennisgevingenTest, TheRunsChecksAndAFailingChangeStep)
{
    using namespace fixture;
    Kennisgeving(1, {});
    // Returns the text of the exception or "(no raise)", so that both outcomes can be compared in
    // one line and a run that wrongly goes on gives a readable difference.
    const auto raised = [this](bool Regardless) -> QString {
        try {
            K().DoStUFbgUpdate(Regardless, false);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    };
    // Two rows, or none: the assertion before anything changed.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO STUFBGUPDATE (LASTUPDATE) VALUES (NULL)"));
    // The fixture already has one row in STUFBGUPDATE, so the insert makes two. The run needs
    // exactly one, since that row holds the time of the last run.
    EXPECT_EQ(raised(true).toStdString(),
              "RecordCount for StUFbgUpdate does not equal 1, but 2. (dmStUFbgKoppeling)");
    FFix->Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM STUFBGUPDATE"));
    // No row is refused in the same way as two, with the number found in the text.
    EXPECT_EQ(raised(true).toStdString(),
              "RecordCount for StUFbgUpdate does not equal 1, but 0. (dmStUFbgKoppeling)");
    // The check comes before the work: the notification is still at 0 and there is no report, so
    // nothing has to be undone.
    EXPECT_EQ(Status(1), 0);
    EXPECT_EQ(Meldingen(), QString());

    // Already run today: only a run regardless of that goes on.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO STUFBGUPDATE (LASTUPDATE) VALUES (:d)"),
                                   {{QStringLiteral("d"), QDateTime(QDate(2024, 3, 1), QTime(7, 0))}});
    // The last run was at 07:00 on the day of the test's clock, so this run returns quietly,
    // without an exception, and leaves the notification at 0.
    EXPECT_EQ(raised(false), QStringLiteral("(no raise)"));
    EXPECT_EQ(Status(1), 0);
    // 23:00 on the day before is only ten and a half hours before 09:30, yet the next run goes on:
    // it is the calendar day that counts, not a period of 24 hours.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE STUFBGUPDATE SET LASTUPDATE = :d"),
                                   {{QStringLiteral("d"), QDateTime(QDate(2024, 2, 29), QTime(23, 0))}});
    K().DoStUFbgUpdate(false, false);
    EXPECT_EQ(Status(1), 1);
    // The run stores its own time. The comparison by minute checks that the old value was
    // replaced, which blocks a second run on the same day.
    EXPECT_EQ(FormatDateTime(
                  QStringLiteral("yyyy-mm-dd hh:nn"),
                  FieldValueToDateTime(
                      FFix->Db().OpenQuery(QStringLiteral("SELECT LASTUPDATE FROM STUFBGUPDATE"))->Value(0))),
              QStringLiteral("2024-03-01 09:30"));

    // A date the register cannot have sent stops the change step, which is undone whole.
    Kennisgeving(2, {});
    // 31 February does not exist. Unlike the residence title, which is emptied and logged, a bad
    // date ends the step.
    Kennisgeving(3, {{"DATUMVERTREKUITNEDERLAND", QStringLiteral("31-02-2024")}});
    // The step is rolled back when it fails; without this commit the two notifications themselves
    // would disappear and their status could not be read.
    FFix->Db().CommitRetaining();
    K().DoStUFbgUpdate(true, false);
    // Number 2 was good and is undone as well. Changes share one unit, whereas the deaths have one
    // each.
    EXPECT_EQ(Status(2), 0);
    EXPECT_EQ(Status(3), 0);
    // This is the report of the earlier run, which was committed; the failed step has left none.
    EXPECT_EQ(Meldingen().toStdString(), "1:1:-:-");
    ASSERT_EQ(FUi->Shown.size(), 1);
    // The text names the notification, the value and the column, so that the faulty row can be
    // found.
    EXPECT_EQ(
        FUi->Shown[0].toStdString(),
        "Error: Het is niet gelukt om de kennisgevingen die van het GBA zijn binnengekomen te verwerken. De "
        "volgende fout is veroorzaakt:\r\nKennisgeving 3: '31-02-2024' is geen geldige datum voor "
        "DATUMVERTREKUITNEDERLAND.");
}

// Follows two notifications for two subjects through two ways of approving: by notification, which
// closes it for all its subjects, and by subject, which closes what that subject still has open.
TEST_P(StUFbgKennisgevingenTest, ApprovalsCloseTheReportsAndClearTheMessage)
{
    using namespace fixture;
    // The message that a subject falls back to when nothing from the register is left to approve.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE EDGE SET DLMESSAGE = 'Besluit nemen'"));
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBPERSOON SET BSNUMMER = '123456782'"));
    Kennisgeving(1, {});
    Kennisgeving(2, {{"DATUMOVERLIJDEN", QDateTime(QDate(2024, 2, 27), QTime(0, 0))}});
    K().DoStUFbgUpdate(true, false);
    // Two notifications times two subjects give four reports. The rest of the test counts them
    // down, so it stops here if the start is wrong.
    ASSERT_EQ(Meldingen().toStdString(), "1:1:-:- 2:1:-:- 1:2:1:- 2:2:1:-");
    EXPECT_TRUE(K().NieuweOverledenenGemeld());
    // The two counts cut through the four reports differently: the deaths are notification 2 for
    // both subjects, the changes of the company are both notifications for subject 1.
    EXPECT_EQ(K().GetOverledenen()->RecordCount(), 2);
    EXPECT_EQ(K().GetWijzigingenSubject(SubjectBedrijf)->RecordCount(), 2);

    // Closes both reports of notification 2. The changes of notification 1 stay open, as the next
    // two lines show.
    K().SetKennisgevingOverlijdenAkkoord(2, Medewerker);
    EXPECT_FALSE(K().NieuweOverledenenGemeld());
    EXPECT_TRUE(K().SubjectGewijzigd(SubjectBedrijf));
    // Closes the report of notification 1 for subject 1 only, so subject 2 still counts as
    // changed.
    K().SetWijzigingenSubjectAkkoord(SubjectBedrijf, Beheerder);
    EXPECT_FALSE(K().SubjectGewijzigd(SubjectBedrijf));
    EXPECT_TRUE(K().SubjectGewijzigd(SubjectPersoon));
    // Subject 1 has no open report left and gets the message of the edge back.
    EXPECT_EQ(Melding(SubjectBedrijf), QStringLiteral("Besluit nemen"));
    // Subject 2 still has the report of notification 1 open, so its message is not cleared,
    // although the death itself has been approved.
    EXPECT_EQ(Melding(SubjectPersoon), QStringLiteral("Let op! GBA meldt overlijden betrokkene."));
    EXPECT_EQ(
        FFix->Db().GetText(QStringLiteral(
            "SELECT GEBRUIKERNR FROM STUFBGWIJZIGING WHERE SUBJECTNR = 2 AND STUFBGKENNISGEVINGNR = 2")),
        QString::number(Medewerker));
    // Each report keeps the user who closed it: the later approval by subject did not replace the
    // user of the earlier approval by notification.
    EXPECT_EQ(
        FFix->Db().GetText(QStringLiteral(
            "SELECT GEBRUIKERNR FROM STUFBGWIJZIGING WHERE SUBJECTNR = 1 AND STUFBGKENNISGEVINGNR = 1")),
        QString::number(Beheerder));
    // The one that is left belongs to subject 2 and notification 1.
    EXPECT_EQ(FFix->Db().CountRecord(
                  QStringLiteral("SELECT COUNT(*) FROM STUFBGWIJZIGING WHERE GEACCORDEERD IS NULL")),
              1);
}

TEST_P(StUFbgKennisgevingenTest, TextsThatLookLikeSqlOrMarkupAreStoredAsTheyCame)
{
    using namespace fixture;
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBPERSOON SET BSNUMMER = '123456782'"));
    // 32 characters with quotes, markup, letters outside ASCII and an end that would close a
    // statement and comment out the rest. It fits whole in the columns of 40 and 50 and is cut in
    // the narrower ones.
    const QString raar = QStringLiteral("O'Brien & <Zoon> \"straße\" ñ');--");
    // All groups are flagged, so no column is left out. The sex is a single quote, a text that
    // would break a statement by itself.
    TKolommen kolommen = {
        {"GESLACHT", QStringLiteral("'")}, {"ADRGROEP1", 1}, {"PRSGROEP1", 1}, {"PRSGROEP3", 1}};
    for (const char* kolom :
         {"STRAATNAAM", "STRAATLETTER", "WOONPLAATS", "VOORLETTERS", "VOORNAAM", "TUSSENVOEGSEL",
          "ACHTERNAAM", "GEBOORTEPLAATS", "GEBOORTELAND", "TELEFOONNUMMER", "FAXNUMMER", "EMAILADRES",
          "LANDEMIGRATIE", "AANDUIDINGNAAMGEBRUIK", "GESLACHTSNAAMPARTNER", "VRVGSLGESLACHTSNAAMPARTNER"})
        kolommen.append({kolom, raar});
    // Six characters like a real postcode, so the split can be checked: "12'4" is the part for the
    // digits and "<&" the part for the letters.
    kolommen.append({"POSTCODE", QStringLiteral("12'4<&")});
    // Replaces the default reference, which is also used in log lines.
    kolommen.append({"REFERENTIENUMMER", raar});
    Kennisgeving(1, kolommen);
    K().DoStUFbgUpdate(true, false);
    EXPECT_EQ(Status(1), 1);
    // The names are those of PERSOON and SUBPERSOON, which differ from the notification in two
    // places: WOONPLAATS arrives in PLAATS and LANDEMIGRATIE in LAND.
    const struct {
        const char* Kolom;
        int Breedte; // PERSOON's cut
        int SubBreedte;
    } kolommenPerBreedte[] = {
        {"STRAATNAAM", 50, 50},
        {"STRAATLETTER", 10, 15},
        {"PLAATS", 50, 50},
        {"VOORLETTERS", 10, 10},
        {"VOORNAAM", 50, 50},
        {"TUSSENVOEGSEL", 20, 20},
        {"ACHTERNAAM", 50, 50},
        {"GEBOORTEPLAATS", 50, 50},
        {"GEBOORTELAND", 50, 50},
        {"TELEFOONNUMMER", 15, 15},
        {"FAXNUMMER", 15, 15},
        {"EMAILADRES", 40, 40},
        {"LAND", 50, 50},
        {"AANDUIDINGNAAMGEBRUIK", 1, 1},
        {"GESLACHTSNAAMPARTNER", 50, 50},
        {"VRVGSLGESLACHTSNAAMPARTNER", 20, 20},
    };
    // Cut to 10 the text is "O'Brien & " with its last space, to 15 "O'Brien & <Zoon", and to 1
    // "O". The cut counts characters of the text as it came, without doubled quotes or escaped
    // markup, and the value is not trimmed.
    for (const auto& k : kolommenPerBreedte) {
        EXPECT_EQ(Waarde("PERSOON", k.Kolom, Persoon).toStdString(), raar.left(k.Breedte).toStdString())
            << k.Kolom;
        EXPECT_EQ(Waarde("SUBPERSOON", k.Kolom, SubPersoon).toStdString(),
                  raar.left(k.SubBreedte).toStdString())
            << k.Kolom;
    }
    EXPECT_EQ(Waarde("PERSOON", "GESLACHT", Persoon), QStringLiteral("'"));
    EXPECT_EQ(Waarde("PERSOON", "POSTCODE", Persoon), QStringLiteral("12'4<&"));
    EXPECT_EQ(Waarde("SUBPERSOON", "POSTCODELETTER", SubPersoon), QStringLiteral("<&"));
    // The expected street is built with MakeStraat itself. The number is 0 because the
    // notification has no STRAATNUMMER, and the letter is cut to 15 because this subject's address
    // comes from the subperson.
    EXPECT_EQ(Waarde("SUBJECT", "STRAAT", SubjectPersoon).toStdString(),
              MakeStraat(raar, 0, raar.left(15), false).toStdString());
    EXPECT_TRUE(FUi->Shown.isEmpty());
}

TEST_P(StUFbgKennisgevingenTest, LogOfTheUnprocessedNotifications)
{
    LogCapture log;
    // Already handled, so it may be neither counted nor listed.
    Kennisgeving(1, {{"KENNISGEVINGVERWERKT", 1}});
    // Stored before number 2, so that the order in the log cannot come from the insertion. The
    // quote in the key checks that the text is logged as it is.
    Kennisgeving(3, {{"KENNISGEVINGVERWERKT", 5}, {"SLEUTELONTVANGEND", QStringLiteral("O'Neil")}});
    Kennisgeving(2, {});
    K().LogOnverwerkteKennisgevingen();
    const QString text = log.Text();
    // Counts the failed notification (5) together with the one that was not yet handled (0).
    EXPECT_TRUE(text.contains(QStringLiteral("StUFbgKoppeling: 2 onverwerkte kennisgevingen.")));
    // Gives the whole line that starts with the text, or an empty string when it is not there,
    // which the comparisons below then report.
    const auto regel = [&text](const char* Begin) {
        const int at = int(text.indexOf(QString::fromLatin1(Begin)));
        return at < 0 ? QString() : text.mid(at, text.indexOf(u'\n', at) - at).trimmed();
    };
    // With status 0 there is no outcome to report, so the line ends at the closing bracket.
    EXPECT_EQ(regel("Bericht met referentienummer REF-2 ").toStdString(),
              "Bericht met referentienummer REF-2 (Id: 2; SleutelGBA: REG-2; SleutelYol: 123456782; "
              "Mutatiesoort: W; "
              "TijdstipBericht: 20240301080000)");
    // For a failed one the text of its status follows the bracket, the same text that the run
    // itself writes for status 5.
    EXPECT_EQ(
        regel("Bericht met referentienummer REF-3 ").toStdString(),
        "Bericht met referentienummer REF-3 (Id: 3; SleutelGBA: REG-3; SleutelYol: O'Neil; Mutatiesoort: W; "
        "TijdstipBericht: 20240301080000) BSN matcht meerdere (sub)personen.");
    // Number 2 comes first although it was inserted last. The space after the reference keeps the
    // search from matching a longer number.
    EXPECT_LT(text.indexOf(QStringLiteral("REF-2 ")), text.indexOf(QStringLiteral("REF-3 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("referentienummer REF-1 ")));
}

} // namespace
