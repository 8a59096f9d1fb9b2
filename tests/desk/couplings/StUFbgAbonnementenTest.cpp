// The subscriptions of the person registry on both backends, against the stand-in playing the
// register (supplier "Centric") and the broker: the rows' states and their sending, refused
// and failing calls, the rows without a register key, the repair of short keys, the log.
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "domain/dmData.h"
#include "tests/desk/couplings/StUFbgTestSupport.h"

#include <QRegularExpression>
#include <optional>

using namespace testsupport;

namespace {

// The three opCheck values call the same method and differ in its arguments: with register key
// "REG-1", with an empty key and not from GBA-V, and with an empty key but from GBA-V. The switch
// in the first test turns a value into the call.
enum TOperatie { opCheck, opCheckZonderSleutel, opCheckUitGbaV, opOpzeggen, opVerwerk };

// Fixture that writes rows straight into STUFBGPERSOON, so a test can start in a chosen state
// without running the steps that lead to it. The result is then read from two sides: the row
// itself through Staat and Kolom, and the requests the server recorded through Aanroepen.
class StUFbgAbonnementenTest : public StUFbgTestBase {
protected:
    // A row in the state "NGOB" (Nieuw, Gesynchroniseerd, AbonnementOpzeggen, AbonnementBevestigd;
    // "-" is NULL).
    void Rij(const QString& Sleutel, const char* Staat, const QString& SleutelGBA = QStringLiteral("REG-1"),
             int UitGbaV = 0, QVariant Gebied = 1)
    {
        // Turns one character of the state into a bind value: '-' becomes a NULL typed as int, a
        // digit its number. "010-" thus binds 0, 1, 0 and NULL. Staat must hold at least four
        // characters, since positions 0 to 3 are read without a check.
        const auto flag = [&](int i) -> QVariant {
            return Staat[i] == '-' ? QVariant(QMetaType::fromType<int>()) : QVariant(Staat[i] - '0');
        };
        // The key is stored exactly as given, without padding, which the repair test needs for its
        // short keys. Nothing is committed here: a test that lets its rows survive a rollback has
        // to call CommitRetaining itself.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO STUFBGPERSOON (SLEUTELYOL, SLEUTELGBA, NIEUW, GESYNCHRONISEERD, "
                           "ABONNEMENTOPZEGGEN, ABONNEMENTBEVESTIGD, GEBIEDNR, UITGBAV, FUNCTIEADRESGBAV) "
                           "VALUES (:s, :g, :n, :sy, :o, :b, :gebied, :uit, 'W')"),
            {{QStringLiteral("s"), Sleutel},
             {QStringLiteral("g"), SleutelGBA},
             {QStringLiteral("n"), flag(0)},
             {QStringLiteral("sy"), flag(1)},
             {QStringLiteral("o"), flag(2)},
             {QStringLiteral("b"), flag(3)},
             {QStringLiteral("gebied"), Gebied},
             {QStringLiteral("uit"), UitGbaV}});
    }
    // The row's state as "NGOB", or nothing.
    std::optional<QString> Staat(const QString& Sleutel)
    {
        // The column order of this SELECT is the order of the letters in "NGOB" and of the four
        // flags in Rij; change them together.
        TQueryHandle q = FFix->Db().OpenQuery(
            QStringLiteral("SELECT NIEUW, GESYNCHRONISEERD, ABONNEMENTOPZEGGEN, ABONNEMENTBEVESTIGD FROM "
                           "STUFBGPERSOON WHERE SLEUTELYOL = :s"),
            {{QStringLiteral("s"), Sleutel}});
        // A missing row gives nullopt, which differs from a row whose four flags are NULL
        // ("----"). The tests rely on this to prove that a row was deleted.
        if (q->IsEmpty())
            return std::nullopt;
        QString staat;
        // Reverses the mapping of Rij, so a state written as "010-" reads back as "010-" as long
        // as nothing touched the row.
        for (int i = 0; i < 4; ++i)
            staat += q->Value(i).isNull() ? QStringLiteral("-") : QString::number(q->Value(i).toInt());
        return staat;
    }
    QString Kolom(const QString& Sleutel, const char* Naam)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the key
        // is bound. Pass literal column names here.
        return FFix->Db().GetText(
            QStringLiteral("SELECT %1 FROM STUFBGPERSOON WHERE SLEUTELYOL = :s").arg(QLatin1String(Naam)),
            {{QStringLiteral("s"), Sleutel}});
    }
    // The register calls from request From on: "Add <key>", "Remove <key>" or "Plaats <key>"
    // (the placement after GBA-V), on either road.
    QStringList Aanroepen(int From = 0)
    {
        // Reduces every recorded request to one short word and key, so that a whole run can be
        // compared as a single string, including the order of its calls.
        QStringList result;
        const QList<HttpRequest> all = FServer.Requests();
        static const QRegularExpression verzendend(QStringLiteral("sleutelVerzendend=\"([^\"]*)\""));
        for (int i = From; i < all.size(); ++i) {
            const HttpRequest& r = all[i];
            const QString body = QString::fromUtf8(r.Body);
            // On this road the key is an attribute of the message itself. Without a match
            // captured(1) is empty, and the entry becomes "Add " with nothing behind it, which
            // fails a comparison with an expected key.
            if (PathOf(r) == "/brs-async") {
                const QString sleutel = verzendend.match(body).captured(1);
                // The order of the tests matters: the placement is recognised first, then the
                // removal, and whatever is left counts as an Add. A new kind of message on this
                // path would therefore be listed as an Add until it gets a branch of its own.
                if (body.contains(QStringLiteral("<indicatorOvername>V<")))
                    result << QStringLiteral("Plaats ") + sleutel;
                else if (body.contains(QStringLiteral("<mutatiesoort>V<")))
                    result << QStringLiteral("Remove ") + sleutel;
                else
                    result << QStringLiteral("Add ") + sleutel;
            } else if (PathOf(r) == "/broker") {
                // On the broker road the action stands in the body, and anything that is not a
                // Remove is listed as an Add.
                const QString actie = body.contains(QStringLiteral("<action>Remove</action>"))
                                          ? QStringLiteral("Remove")
                                          : QStringLiteral("Add");
                static const QRegularExpression sofi(QStringLiteral("<sofinummer>([^<]*)<"));
                // The person's number sits inside the broker's "message" field, so the field is
                // taken out with BrokerVeld before the search.
                result << actie + u' ' + sofi.match(BrokerVeld(r, "message")).captured(1);
            } else
                result << QString::fromLatin1(PathOf(r));
        }
        // A request to a path other than these two is listed under its path, so an unexpected call
        // makes the comparison fail instead of going unnoticed.
        return result;
    }
    TmodStUFbgKoppeling& K() { return dmStUFbgKoppeling(); }
};

// Runs each TEST_P of this class once per backend that AllBackends() returns, with the backend's
// name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, StUFbgAbonnementenTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// Walks the state table one step at a time. Read in sequence the cases form the life of a row: no
// row, 1000, sent 0100, saved again 0000, sent 0100; and for a confirmed row 0101, cancelled 0011,
// saved again 0001, sent 0101.
TEST_P(StUFbgAbonnementenTest, StatesAndTheirSendingOnBothRoads)
{
    // A nullptr in Start or Na means that there is no row, which is something else than a row with
    // NULL flags. Add a case here when a transition is added; the loop below needs no change.
    const struct {
        const char* Name;
        const char* Start; // "NGOB", or nullptr for no row
        TOperatie Operatie;
        const char* Na;      // the row afterwards, or nullptr
        const char* Aanroep; // "Add", "Remove" or "" for no call
    } cases[] = {
        {"a save with a register key makes a new row", nullptr, opCheck, "1000", ""},
        {"without a register key and not from GBA-V no row", nullptr, opCheckZonderSleutel, nullptr, ""},
        {"from GBA-V without a register key a new row", nullptr, opCheckUitGbaV, "1000", ""},
        {"a new row is added", "1000", opVerwerk, "0100", "Add"},
        {"a sent row waits for its confirmation", "0100", opVerwerk, "0100", ""},
        {"a save of a sent, unconfirmed row asks to send again", "0100", opCheck, "0000", ""},
        {"the re-send after a save", "0000", opVerwerk, "0100", "Add"},
        {"a confirmed row stays on a save", "0101", opCheck, "0101", ""},
        {"a NULL confirmation counts as unconfirmed", "010-", opCheck, "000-", ""},
        {"cancelling a confirmed row", "0101", opOpzeggen, "0011", ""},
        {"a cancelled row is removed", "0011", opVerwerk, nullptr, "Remove"},
        {"cancelling a row never sent", "1000", opOpzeggen, "1010", ""},
        {"a row cancelled before sending goes without a call", "1010", opVerwerk, nullptr, ""},
        {"the way back to Add: saved again after cancelling", "0011", opCheck, "0001", ""},
        {"and it is sent as an Add", "0001", opVerwerk, "0101", "Add"},
        {"a row cancelled before sending, saved again, is new", "1010", opCheck, "1000", ""},
        {"cancelling without a row does nothing", nullptr, opOpzeggen, nullptr, ""},
    };
    // The whole table runs for both suppliers with the same expectations: the road decides where a
    // call goes, not which state follows from it.
    for (const char* leverancier : {"Centric", "PinkRoccade"}) {
        SetSetting("gba_leverancier_brs", QString::fromLatin1(leverancier));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(leverancier) + ": " + c.Name);
            // Every case starts from an empty table and an empty list of shown messages, so that a
            // case cannot pass or fail through what the one before it left behind.
            FFix->Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM STUFBGPERSOON"));
            FUi->Shown.clear();
            const QString sleutel = QStringLiteral("012345678");
            if (c.Start)
                Rij(sleutel, c.Start);
            // The server keeps its requests over all cases, so the count is taken before the
            // operation and Aanroepen looks only at what came after it.
            const int voor = FServer.RequestCount();
            // The 8-digit number everywhere: each operation pads the key.
            switch (c.Operatie) {
            case opCheck:
                K().CheckAndUpdatePersoonAbonnement(QStringLiteral("12345678"), QStringLiteral("REG-1"), 1,
                                                    false, QStringLiteral("W"));
                break;
            case opCheckZonderSleutel:
                K().CheckAndUpdatePersoonAbonnement(QStringLiteral("12345678"), QString(), 1, false,
                                                    QString());
                break;
            case opCheckUitGbaV:
                K().CheckAndUpdatePersoonAbonnement(QStringLiteral("12345678"), QString(), 1, true,
                                                    QStringLiteral("B"));
                break;
            case opOpzeggen: K().PersoonAbonnementOpzeggen(QStringLiteral("12345678")); break;
            case opVerwerk: K().VerwerkAbonnementenUpdates(); break;
            }
            // An optional without a value equals only another one without a value, so a nullptr in
            // Na demands that the row is gone or was not made.
            EXPECT_EQ(Staat(sleutel),
                      c.Na ? std::optional<QString>(QString::fromLatin1(c.Na)) : std::nullopt);
            const QString aanroep = QString::fromLatin1(c.Aanroep);
            // The calls are joined with '|', so a second, unexpected call makes the text differ as
            // well. The key is expected padded to nine digits, although the operations were given
            // eight.
            EXPECT_EQ(Aanroepen(voor).join(u'|'),
                      aanroep.isEmpty() ? QString() : aanroep + QStringLiteral(" 012345678"));
            EXPECT_TRUE(FUi->Shown.isEmpty()) << FUi->Shown.join(u'\n').toStdString();
            EXPECT_EQ(FUi->Depth, 0);
        }
    }
    // The new rows carry what the save gave.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM STUFBGPERSOON"));
    // The arguments differ from those in the table, so the columns cannot match by a leftover or a
    // default: no register key, area 2, from GBA-V and a function address of two characters.
    K().CheckAndUpdatePersoonAbonnement(QStringLiteral("12345678"), QString(), 2, true, QStringLiteral("Bx"));
    // An empty register key is stored as "NB", the marker that the sending later recognises as "no
    // key known".
    EXPECT_EQ(Kolom(QStringLiteral("012345678"), "SLEUTELGBA"), QStringLiteral("NB"));
    EXPECT_EQ(Kolom(QStringLiteral("012345678"), "GEBIEDNR"), QStringLiteral("2"));
    EXPECT_EQ(Kolom(QStringLiteral("012345678"), "UITGBAV"), QStringLiteral("1"));
    // Of "Bx" the first character is kept.
    EXPECT_EQ(Kolom(QStringLiteral("012345678"), "FUNCTIEADRESGBAV"), QStringLiteral("B"));
    // An existing row keeps its other columns.
    K().CheckAndUpdatePersoonAbonnement(QStringLiteral("012345678"), QStringLiteral("REG-9"), 1, false,
                                        QString());
    // The second save offered "REG-9" and area 1, but the row was already there and still holds
    // "NB" and 2. A save does not replace a key or area that was stored before.
    EXPECT_EQ(Kolom(QStringLiteral("012345678"), "SLEUTELGBA"), QStringLiteral("NB"));
    EXPECT_EQ(Kolom(QStringLiteral("012345678"), "GEBIEDNR"), QStringLiteral("2"));
}

TEST_P(StUFbgAbonnementenTest, PendingRowsGoInKeyOrderAndNothingIsCommitted)
{
    SetSetting("gba_leverancier_brs", QStringLiteral("PinkRoccade"));
    // Fixes the point to which the rollback below returns: the setting is kept, the rows inserted
    // after this line are not.
    FFix->Db().CommitRetaining();
    // The rows go in as 3, 1, 2, so the order of the calls cannot come from the order of
    // insertion. The fourth is sent but unconfirmed and must give no call.
    Rij(QStringLiteral("300000003"), "1000");
    Rij(QStringLiteral("100000001"), "0011");
    Rij(QStringLiteral("200000002"), "0000");
    Rij(QStringLiteral("400000004"), "0100");
    K().VerwerkAbonnementenUpdates();
    EXPECT_EQ(Aanroepen().join(u'|'), QStringLiteral("Remove 100000001|Add 200000002|Add 300000003"));
    // One wait is shown for the run as a whole, not one for each of the three calls.
    EXPECT_EQ(FUi->Waits, 1);
    EXPECT_EQ(FUi->Depth, 0);
    // Undoes both the inserts and the changes of the run. A count of 0 afterwards proves that the
    // processing left the commit to its caller; had it committed, the rows would still be there.
    FFix->Db().RollbackRetaining();
    EXPECT_EQ(FFix->Db().CountRecord(QStringLiteral("SELECT COUNT(*) FROM STUFBGPERSOON")), 0);
    // Nothing pending: no wait shown.
    K().VerwerkAbonnementenUpdates();
    EXPECT_EQ(FUi->Waits, 1);
}

// The clients give no refusal text back: the broker raises on the refusal it reports, the
// register on a failing answer. Either ends the run.
TEST_P(StUFbgAbonnementenTest, ARefusedOrFailingCallEndsTheRunAndTheRestStaysPending)
{
    LogCapture log;
    const struct {
        const char* Leverancier;
        QByteArray Pad;
        HttpReply Weigering;
        // The two roads report a refusal differently: the register with an HTTP error status, the
        // broker with status 200 and a text inside its answer. The expected broker text ends in a
        // full stop that the answer does not have.
        const char* Melding;
    } wegen[] = {
        {"Centric", "/brs-async", {500, "<fault>register plat</fault>"}, "register plat"},
        {"PinkRoccade",
         "/broker",
         {200, BrokerAntwoord("", "Persoon onbekend bij BRS")},
         "Persoon onbekend bij BRS."},
    };
    // Counts the failing runs, two roads times two modes, to compare with the log at the end.
    int fouten = 0;
    for (const auto& w : wegen) {
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(std::string(w.Leverancier) + (debug ? ", debug mode" : ""));
            SetSetting("gba_leverancier_brs", QString::fromLatin1(w.Leverancier));
            FFix->Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM STUFBGPERSOON"));
            FUi->Shown.clear();
            FMod->SetDebugMode(debug);
            // Three pending rows for the three outcomes: the first is sent, the second meets the
            // refusal, the third is not reached.
            Rij(QStringLiteral("100000001"), "1000");
            Rij(QStringLiteral("200000002"), "0011");
            Rij(QStringLiteral("300000003"), "1000");
            // The answers are used in order, so the first call succeeds and the second is refused.
            // The good answer has to be in the form of the road that is tested.
            Answer(w.Pad,
                   {{200, w.Pad == "/broker" ? BrokerAntwoord("", "") : StUFAntwoord("")}, w.Weigering});
            K().VerwerkAbonnementenUpdates();
            ++fouten;
            // The row sent before the failure keeps its new state. If it were reset, the next run
            // would send it a second time.
            EXPECT_EQ(Staat(QStringLiteral("100000001")), QStringLiteral("0100"));
            // The refused row still has its cancellation pending and was not deleted, so the
            // removal can be tried again.
            EXPECT_EQ(Staat(QStringLiteral("200000002")), QStringLiteral("0011"));
            EXPECT_EQ(Staat(QStringLiteral("300000003")), QStringLiteral("1000"));
            EXPECT_EQ(FUi->Depth, 0);
            // In debug mode nothing is shown to the user. This is an ASSERT because Shown[0] is
            // read next and must exist.
            ASSERT_EQ(FUi->Shown.size(), debug ? 0 : 1);
            if (!debug) {
                EXPECT_TRUE(FUi->Shown[0].startsWith(
                    QStringLiteral("Error: Fout bij verwerking abonnementen GBA. Originele foutmelding: ")));
                EXPECT_TRUE(FUi->Shown[0].contains(QString::fromLatin1(w.Melding)))
                    << FUi->Shown[0].toStdString();
            }
            // The next run sends the rest.
            K().VerwerkAbonnementenUpdates();
            // The row is deleted only now that its removal was accepted.
            EXPECT_EQ(Staat(QStringLiteral("200000002")), std::nullopt);
            EXPECT_EQ(Staat(QStringLiteral("300000003")), QStringLiteral("0100"));
        }
    }
    // The log is captured over all four rounds. The equal count shows that debug mode still logs
    // the failure, and that the second run of each round adds no line.
    EXPECT_EQ(int(log.Text().count(
                  QStringLiteral("Fout bij verwerking abonnementen GBA. Originele foutmelding: "))),
              fouten);
}

TEST_P(StUFbgAbonnementenTest, CentricRoadsForRowsWithoutARegisterKey)
{
    LogCapture log;
    // Gives number 300000003 a person, for the row below that came from GBA-V without a register
    // key.
    FFix->Db().ExecuteSQLStatement(QStringLiteral(
        "INSERT INTO PERSOON (PERSOONID, ACHTERNAAM, SOFINUMMER) VALUES (900, 'Dam', '300000003')"));
    Rij(QStringLiteral("100000001"), "0011", QStringLiteral("NB"));    // remove: only here
    Rij(QStringLiteral("200000002"), "1000", QStringLiteral("NB"));    // add: nothing to call with
    Rij(QStringLiteral("300000003"), "1000", QStringLiteral("NB"), 1); // from GBA-V: the placement
    Rij(QStringLiteral("400000004"), "0011", QStringLiteral("NB"), 1); // from GBA-V, removed: only here
    // The empty QVariant stores a NULL area; the log line checked below shows it being sent as
    // area 1.
    Rij(QStringLiteral("500000005"), "1000", QStringLiteral("REG-5"), 1, QVariant()); // placement, area 1
    K().VerwerkAbonnementenUpdates();
    // Five pending rows lead to two calls. The removals with "NB" and the addition with "NB" that
    // is not from GBA-V make no request at all.
    EXPECT_EQ(Aanroepen().join(u'|'), QStringLiteral("Plaats 300000003|Plaats 500000005"));
    EXPECT_EQ(Staat(QStringLiteral("100000001")), std::nullopt);
    // Marked sent, the register would never hear of the person: it stays pending.
    EXPECT_EQ(Staat(QStringLiteral("200000002")), QStringLiteral("1000"));
    EXPECT_EQ(Staat(QStringLiteral("300000003")), QStringLiteral("0100"));
    EXPECT_EQ(Staat(QStringLiteral("400000004")), std::nullopt);
    EXPECT_EQ(Staat(QStringLiteral("500000005")), QStringLiteral("0100"));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(
        QStringLiteral("SleutelGba (NB) niet bekend, alleen lokaal wissen. SleutelYol: 100000001")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("SleutelGba (NB) niet bekend, alleen lokaal wissen. SleutelYol: 400000004")));
    EXPECT_TRUE(text.contains(QStringLiteral("SleutelGba (NB) niet bekend en niet uit GBA-V: abonnement "
                                             "blijft openstaan. SleutelYol: 200000002")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("sleutelYol: 500000005; sleutelGBA: REG-5; nieuw: true; opzeggen: false; "
                       "gebiednr: 1; uit GBA-V: true")));
    // The log names the removal although no Remove was sent, because these rows were deleted
    // locally.
    EXPECT_TRUE(text.contains(QStringLiteral("action: Remove")));
    EXPECT_TRUE(FUi->Shown.isEmpty());
}

TEST_P(StUFbgAbonnementenTest, RepairOfKeysWithoutTheirLeadingZero)
{
    LogCapture log;
    // 12345678 twice (short and full), 23456789 alone with its register key, 987654321 fine.
    Rij(QStringLiteral("12345678"), "0101", QStringLiteral("REG-A"));
    Rij(QStringLiteral("012345678"), "0101", QStringLiteral("REG-A"));
    // A short key without its full form, and with a NULL area, so the new row has to be built from
    // this one.
    Rij(QStringLiteral("23456789"), "0101", QStringLiteral("REG-B"), 0, QVariant());
    Rij(QStringLiteral("987654321"), "0101", QStringLiteral("REG-C"));
    // Commits the start, so that the rollback after the repair can undo nothing but work the
    // repair left uncommitted.
    FFix->Db().CommitRetaining();
    K().FixVoorloopnulDubbelingen();
    FFix->Db().RollbackRetaining(); // the repair committed its own work
    // The short rows are removed at the register and gone; the full ones stay or are added.
    EXPECT_EQ(Staat(QStringLiteral("12345678")), std::nullopt);
    // The full row was confirmed already and is left as it is, so it has no Add among the calls.
    EXPECT_EQ(Staat(QStringLiteral("012345678")), QStringLiteral("0101"));
    EXPECT_EQ(Staat(QStringLiteral("23456789")), std::nullopt);
    // The converted row has been sent but waits for its own confirmation; that of the short key
    // does not carry over.
    EXPECT_EQ(Staat(QStringLiteral("023456789")), QStringLiteral("0100"));
    EXPECT_EQ(Staat(QStringLiteral("987654321")), QStringLiteral("0101"));
    // The calls follow the keys compared as text, so "023456789" comes before "12345678". The
    // removals carry the short key, the one under which the register knows the subscription.
    EXPECT_EQ(Aanroepen().join(u'|'), QStringLiteral("Add 023456789|Remove 12345678|Remove 23456789"));
    // The new row keeps the register's key (with "NB" it would get no notifications), and
    // a NULL area reads 1.
    EXPECT_EQ(Kolom(QStringLiteral("023456789"), "SLEUTELGBA"), QStringLiteral("REG-B"));
    EXPECT_EQ(Kolom(QStringLiteral("023456789"), "GEBIEDNR"), QStringLiteral("1"));
    EXPECT_EQ(Kolom(QStringLiteral("023456789"), "FUNCTIEADRESGBAV"), QStringLiteral("W"));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Found key: 12345678")));
    EXPECT_TRUE(text.contains(QStringLiteral(" -> 012345678")));
    EXPECT_TRUE(text.contains(QStringLiteral("Korte omzetten")));

    // A 7-digit key beside its full form is no double of a short one: the assertion stops the
    // repair after the double before it was cancelled, and all is rolled back.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM STUFBGPERSOON"));
    // 10000000 and 010000000 are a real double: the full key is the short one with one zero in
    // front.
    Rij(QStringLiteral("10000000"), "0101");
    Rij(QStringLiteral("010000000"), "0101");
    // 1234567 and 001234567 differ by two zeros. Taking one zero off the full key gives 01234567,
    // which is not among the short keys, and that trips the assertion.
    Rij(QStringLiteral("1234567"), "0101");
    Rij(QStringLiteral("001234567"), "0101");
    Rij(QStringLiteral("7654321"), "0101");
    FFix->Db().CommitRetaining();
    const int voor = FServer.RequestCount();
    K().FixVoorloopnulDubbelingen();
    // The repair stopped before sending, so the register was told nothing that the rollback would
    // contradict.
    EXPECT_EQ(FServer.RequestCount(), voor);
    // This double had been cancelled already when the assertion came; 0101 shows that the
    // cancellation was rolled back.
    EXPECT_EQ(Staat(QStringLiteral("10000000")), QStringLiteral("0101"));
    EXPECT_EQ(Staat(QStringLiteral("1234567")), QStringLiteral("0101"));
    EXPECT_EQ(Staat(QStringLiteral("7654321")), QStringLiteral("0101"));
    // The single short key was not converted either: the repair is done as a whole or not at all.
    EXPECT_EQ(Staat(QStringLiteral("007654321")), std::nullopt);
    EXPECT_TRUE(
        log.Text().contains(QStringLiteral("Exception in TmodStUFbgKoppeling.FixVoorloopnulDubbelingen. "
                                           "Details:\r\n001234567 is in doubleKeys, but "
                                           "01234567 not in shortKeys")));
}

TEST_P(StUFbgAbonnementenTest, LogOfTheSubscriptions)
{
    LogCapture log;
    K().LogAbonnementen();
    // An empty table writes no heading, so the headings found later come from the second call.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("abonnementen:")));
    Rij(QStringLiteral("100000001"), "1000");
    // NULL in both the confirmation and the area: the row counts as unconfirmed, and the log
    // prints both as 0. This differs from the sending, where a NULL area is read as 1.
    Rij(QStringLiteral("200000002"), "010-", QStringLiteral("REG-2"), 1, QVariant());
    Rij(QStringLiteral("300000003"), "0101");
    K().LogAbonnementen();
    const QString text = log.Text();
    const int onbevestigd =
        int(text.indexOf(QStringLiteral("StUFbgKoppeling: 2 onbevestigde abonnementen:")));
    const int bevestigd = int(text.indexOf(QStringLiteral("StUFbgKoppeling: 1 bevestigde abonnementen:")));
    // A heading that is not found has position -1, so the order has to be established here before
    // the rows are compared with it.
    ASSERT_GE(onbevestigd, 0);
    ASSERT_GT(bevestigd, onbevestigd);
    const int rij = int(text.indexOf(QStringLiteral(" - sleutelYol: 200000002; sleutelGBA: REG-2; opzeggen: "
                                                    "0; nieuw: 0; gesynchroniseerd: 1; bevestigd: 0; "
                                                    "gebiednr: 0; uitGbaV: 1; functieAdresGbaV: W")));
    // The row must stand between the two headings, which proves that it is listed in the right
    // section and not merely somewhere in the log.
    EXPECT_GT(rij, onbevestigd);
    EXPECT_LT(rij, bevestigd);
    EXPECT_GT(
        text.indexOf(QStringLiteral(" - sleutelYol: 300000003; sleutelGBA: REG-1; opzeggen: 0; nieuw: 0; "
                                    "gesynchroniseerd: 1; bevestigd: 1;")),
        bevestigd);
}

} // namespace

namespace {

// The domain's deletions reach the rows through CouplingServices(), where the coupling is
// installed.
TEST_P(StUFbgAbonnementenTest, DeletingASubpersonCancelsItsSubscription)
{
    // The setting is written before the deletion, since the deletion goes through the installed
    // coupling rather than through K().
    SetSetting("gba_service_aan", QStringLiteral("ja"));
    Rij(QStringLiteral("111222333"), "0101");
    // The domain works on the fixture's own connection, so its uncommitted changes are visible to
    // Staat.
    TmodData data(nullptr, &FFix->Db());
    data.DataModuleCreate();
    data.DeleteSubPersoon(fixture::SubjectPersoon, fixture::SubPersoon);
    // The call passes ids, not the key, so the coupling has to find the row by the subperson's
    // number. The row goes from confirmed to cancelled but stays in the table.
    EXPECT_EQ(Staat(QStringLiteral("111222333")), QStringLiteral("0011"));
    // The deletion only marks the row; the request is left to a later sending run.
    EXPECT_TRUE(Aanroepen().isEmpty());
}

} // namespace
