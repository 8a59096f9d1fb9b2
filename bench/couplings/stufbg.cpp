// Prints the person registry's figures on SQLite and, when the test server is set, PostgreSQL,
// against the local register stand-in: one notification run over 2,000 mixed notifications on
// a database of 100,000 persons and 100,000 subpersons (goal under 5 s: the main window runs it
// at start-up), and the sending of 500 pending subscriptions (ms per row).
#include "bench/BenchSupport.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// PERSOON and SUBPERSOON get this many rows each. It also marks where unknown persons begin:
// Bsn(Personen + I) lies past the last person's number, so no PERSOON row carries it.
constexpr int Personen = 100000;
constexpr int Subjecten = 1000;
constexpr int Kennisgevingen = 2000;
constexpr int Abonnementen = 500;

// Rows in statements of many rows each, every value bound.
void Rijen(TOraBaseDatabase& Db, const QString& Tabel, const QStringList& Kolommen, int Aantal,
           const std::function<QVariantList(int)>& Rij)
{
    // Both databases cap the bound parameters of one statement. The widest table filled here has
    // 20 columns, so a full batch binds 200 * 20 = 4000 values; keep that product in mind before
    // raising this.
    constexpr int PerStatement = 200;
    for (int begin = 0; begin < Aantal; begin += PerStatement) {
        QStringList rijen;
        TSqlParams params;
        // The last batch may be shorter: 500 rows go out as 200, 200 and 100. With Aantal 0 the
        // outer loop doesn't run and no statement is sent.
        for (int i = begin; i < std::min(Aantal, begin + PerStatement); ++i) {
            // Rij gets the row's index in the whole table, not in the batch. It must return its
            // values in the order of Kolommen, as nothing here compares the two lengths.
            const QVariantList waarden = Rij(i);
            QStringList plaatsen;
            for (int k = 0; k < waarden.size(); ++k) {
                // Names count from the start of the batch, so they are unique within a statement
                // and start again in the next. Row 201, fourth value, becomes p1_3. Full batches
                // of one table therefore share the same text.
                const QString naam = QStringLiteral("p%1_%2").arg(i - begin).arg(k);
                plaatsen << u':' + naam;
                params.append({naam, waarden[k]});
            }
            rijen << u'(' + plaatsen.join(u',') + u')';
        }
        // Only the values are bound; the table and column names go into the text as they are.
        // Passing the three pieces to one arg() call fills them in a single pass, so a percent
        // sign inside one piece is not taken for a placeholder.
        Db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(Tabel, Kolommen.join(u','), rijen.join(u',')),
            params);
    }
}

QString Bsn(int I)
{
    return QStringLiteral("%1").arg(200000000 + I, 9, 10, QLatin1Char('0'));
}

// Starts 300 million above Bsn, so at the sizes used here a subperson's number never equals a
// person's.
QString SubBsn(int I)
{
    return QStringLiteral("%1").arg(500000000 + I, 9, 10, QLatin1Char('0'));
}

// Fills and commits first, then times the notification run, then swaps the subscriptions for
// pending ones and times the sending. The server is shared by both backends and its request count
// runs on, so calls are reported as differences.
void Measure(TDbBackend Backend, testsupport::TestHttpServer& Server)
{
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(Backend);
    // An unavailable backend prints its reason and returns, so the loop in main still goes on to
    // the next one.
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    // Declared after the fixture, so it is destroyed before the database it works on.
    std::unique_ptr<TmodDataParent> data(CreateDataModule<TmodDataParent>(nullptr, &db));
    // Has to come before the first dmStUFbgKoppeling() call below; RemoveStUFbgKoppeling undoes it
    // while the data module still exists.
    InstallStUFbgKoppeling(*data);
    Setting(db, "gba_leverancier_brs", QStringLiteral("Centric"));
    Setting(db, "gba_server_adres_asynchroon", Server.Url(QStringLiteral("/brs-async")));
    Setting(db, "gemeentepostcode", QStringLiteral("0599"));

    QElapsedTimer wall;
    wall.start();
    Rijen(db, QStringLiteral("SUBJECT"),
          {QStringLiteral("SUBJECTID"), QStringLiteral("NAAM"), QStringLiteral("GEBIEDNR")}, Subjecten,
          [](int I) {
              return QVariantList{1000 + I, QStringLiteral("Subject %1").arg(I), 1};
          });
    // One case per subject, with the same number for both: PROCESID 1000 belongs to SUBJECTID
    // 1000.
    Rijen(db, QStringLiteral("PROCES"),
          {QStringLiteral("PROCESID"), QStringLiteral("SUBJECTNR"), QStringLiteral("PRODUKTTYPENR")},
          Subjecten, [](int I) {
              return QVariantList{1000 + I, 1000 + I, 1};
          });
    Rijen(db, QStringLiteral("PERSOON"),
          {QStringLiteral("PERSOONID"), QStringLiteral("ACHTERNAAM"), QStringLiteral("STRAATNAAM"),
           QStringLiteral("STRAATNUMMER"), QStringLiteral("POSTCODE"), QStringLiteral("SOFINUMMER")},
          Personen, [](int I) {
              // House numbers run from 1 to 200 and the postcode is fixed. The notifications
              // repeat this formula for their _ORG address fields, so their old address equals the
              // stored one; change both together.
              return QVariantList{1000 + I,
                                  QStringLiteral("Persoon %1").arg(I),
                                  QStringLiteral("Kade"),
                                  I % 200 + 1,
                                  QStringLiteral("1234AB"),
                                  Bsn(I)};
          });
    // The first persons each have a role at a subject.
    Rijen(db, QStringLiteral("ROLPERSOON"),
          {QStringLiteral("PERSOONNR"), QStringLiteral("SUBJECTNR"), QStringLiteral("PRODUKTTYPENR"),
           QStringLiteral("ROLNR")},
          10 * Subjecten, [](int I) {
              // Ten persons per subject: subject 1000 gets persons 1000, 2000, 3000 and so on to
              // 10000. Notifications reach up to index 13993, so those from I = 1429 on (index
              // 10003) point at persons without a role.
              return QVariantList{1000 + I, 1000 + I % Subjecten, 1, 0};
          });
    Rijen(db, QStringLiteral("SUBPERSOON"),
          {QStringLiteral("SUBPERSOONID"), QStringLiteral("SUBJECTNR"), QStringLiteral("ACHTERNAAM"),
           QStringLiteral("BSNUMMER")},
          Personen, [](int I) {
              // The modulo spreads the subpersons evenly, 100 to each subject.
              return QVariantList{1000 + I, 1000 + I % Subjecten, QStringLiteral("Sub %1").arg(I), SubBsn(I)};
          });
    // Subscriptions of the persons the additions and deaths are about.
    Rijen(db, QStringLiteral("STUFBGPERSOON"),
          {QStringLiteral("SLEUTELYOL"), QStringLiteral("SLEUTELGBA"), QStringLiteral("NIEUW"),
           QStringLiteral("GESYNCHRONISEERD"), QStringLiteral("ABONNEMENTOPZEGGEN"),
           QStringLiteral("ABONNEMENTBEVESTIGD"), QStringLiteral("GEBIEDNR"), QStringLiteral("UITGBAV")},
          Kennisgevingen, [](int I) {
              return QVariantList{Bsn(I * 7), QStringLiteral("REG-%1").arg(I * 7), 0, 1, 0, 0, 1, 0};
          });
    // The mix: changes and corrections of persons and subpersons, additions (one in four
    // unasked), deaths, unsupported kinds and unknown keys.
    Rijen(db, QStringLiteral("STUFBGKENNISGEVING"),
          {QStringLiteral("STUFBGKENNISGEVINGID"),
           QStringLiteral("KENNISGEVINGVERWERKT"),
           QStringLiteral("REFERENTIENUMMER"),
           QStringLiteral("MUTATIESOORT"),
           QStringLiteral("SLEUTELVERZENDEND"),
           QStringLiteral("SLEUTELONTVANGEND"),
           QStringLiteral("BSNUMMER"),
           QStringLiteral("GEBIEDNR"),
           QStringLiteral("DATUMOVERLIJDEN"),
           QStringLiteral("ADRGROEP1"),
           QStringLiteral("PRSGROEP1"),
           QStringLiteral("STRAATNAAM"),
           QStringLiteral("STRAATNUMMER"),
           QStringLiteral("POSTCODE"),
           QStringLiteral("WOONPLAATS"),
           QStringLiteral("ACHTERNAAM"),
           QStringLiteral("POSTCODE_ORG"),
           QStringLiteral("STRAATNUMMER_ORG"),
           QStringLiteral("TELEFOONNUMMER"),
           QStringLiteral("TELEFOONNUMMER_ORG")},
          Kennisgevingen, [](int I) {
              // A cycle of twenty, so each value occurs 100 times in 2,000 rows: 600 changes of
              // subpersons, 600 of persons (values 6 to 11, which match no branch below), 100
              // corrections, 300 additions, 200 deaths, 100 of kind V and 100 with an unknown key.
              const int soort = I % 20;
              const int wie = I * 7;
              QString mutatie = QStringLiteral("W");
              QString sleutel = Bsn(wie);
              // A null that still carries the date-time type, so the column is bound as empty for
              // everyone but the deaths.
              QVariant dood = QVariant(QMetaType::fromType<QDateTime>());
              // Branches that set only the key or the date keep mutation W. Worked through: I = 25
              // gives 5 and key 500000175; I = 35 gives 15 and key 200100035, past the last person
              // 200099999; I = 39 gives 19 and key 999000039, which no fill produces.
              if (soort < 6)
                  sleutel = SubBsn(wie);
              else if (soort == 12)
                  mutatie = QStringLiteral("C");
              else if (soort >= 13 && soort < 15)
                  mutatie = QStringLiteral("T");
              else if (soort == 15)
                  mutatie = QStringLiteral("T"), sleutel = Bsn(Personen + I); // nobody asked
              else if (soort >= 16 && soort < 18)
                  dood = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
              else if (soort == 18)
                  mutatie = QStringLiteral("V");
              else if (soort == 19)
                  sleutel = QStringLiteral("999%1").arg(I, 6, 10, QLatin1Char('0'));
              // The key fills both SLEUTELONTVANGEND and BSNUMMER, while SLEUTELVERZENDEND keeps
              // REG-wie even when the key was replaced by a subperson's or an unknown one.
              return QVariantList{I + 1,
                                  0,
                                  QStringLiteral("REF-%1").arg(I),
                                  mutatie,
                                  QStringLiteral("REG-%1").arg(wie),
                                  sleutel,
                                  sleutel,
                                  1,
                                  dood,
                                  1,
                                  I % 2,
                                  QStringLiteral("Nieuwe Haven"),
                                  QString::number(I % 90 + 1),
                                  QStringLiteral("4321ZY"),
                                  QStringLiteral("Jovik"),
                                  QStringLiteral("Achternaam %1").arg(I),
                                  QStringLiteral("1234AB"),
                                  QString::number(wie % 200 + 1),
                                  QStringLiteral("06-%1").arg(I),
                                  QStringLiteral("06-0")};
          });
    // Commits the fill inside its own timing, so its cost is not carried into the run measured
    // next.
    db.CommitRetaining();
    const qint64 vullen = wall.elapsed();

    // The cost of one small statement, to read the figures below by.
    wall.restart();
    // The bound value changes every round, and 1 = :i holds in the second round only.
    for (int i = 0; i < 1000; ++i)
        db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM STUFBGUPDATE WHERE LASTUPDATE IS NULL OR 1 = :i"),
                      {{QStringLiteral("i"), i}}, 0);
    // Total milliseconds over 1,000 statements: 50 ms in all prints as 0.050 ms.
    std::printf("%-10s  one small statement: %.3f ms\n", naam, double(wall.elapsed()) / 1000);

    const int voor = Server.RequestCount();
    wall.restart();
    dmStUFbgKoppeling().DoStUFbgUpdate(true, false);
    const qint64 run = wall.elapsed();
    const int verwerkt = db.GetInteger(
        QStringLiteral("SELECT COUNT(*) FROM STUFBGKENNISGEVING WHERE KENNISGEVINGVERWERKT = 1"), 0);
    const int meldingen = db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM STUFBGWIJZIGING"), 0);
    std::printf(
        "%-10s  DoStUFbgUpdate of %d notifications on %d persons and %d subpersons: %lld ms (goal < 5000); "
        "%d processed, %d reports, %d register calls (filling took %lld ms)\n",
        naam, Kennisgevingen, Personen, Personen, static_cast<long long>(run), verwerkt, meldingen,
        Server.RequestCount() - voor, static_cast<long long>(vullen));

    // The new rows reuse numbers of the old ones (Bsn(7) is in both sets), and the count of
    // pending rows afterwards should cover the new 500 alone.
    db.ExecuteSQLStatement(QStringLiteral("DELETE FROM STUFBGPERSOON"));
    Rijen(db, QStringLiteral("STUFBGPERSOON"),
          {QStringLiteral("SLEUTELYOL"), QStringLiteral("SLEUTELGBA"), QStringLiteral("NIEUW"),
           QStringLiteral("GESYNCHRONISEERD"), QStringLiteral("ABONNEMENTOPZEGGEN"),
           QStringLiteral("ABONNEMENTBEVESTIGD"), QStringLiteral("GEBIEDNR"), QStringLiteral("UITGBAV")},
          Abonnementen, [](int I) {
              // Adds and removes alternate.
              return QVariantList{Bsn(I), QStringLiteral("REG-%1").arg(I), I % 2 == 0 ? 1 : 0, 0, I % 2, 0, 1,
                                  0};
          });
    db.CommitRetaining();
    // Taken again because the notification run may have called the server as well.
    const int voorVerzenden = Server.RequestCount();
    wall.restart();
    dmStUFbgKoppeling().VerwerkAbonnementenUpdates();
    const qint64 verzenden = wall.elapsed();
    const int over =
        db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM STUFBGPERSOON WHERE GESYNCHRONISEERD = 0"), -1);
    // Averages over all 500 rows, sent or not, so read it beside the number still pending: 1250 ms
    // prints as 2.50 ms per row.
    std::printf("%-10s  VerwerkAbonnementenUpdates of %d pending rows to the local register: %.2f ms per row "
                "(%d calls, %d still pending)\n",
                naam, Abonnementen, double(verzenden) / Abonnementen, Server.RequestCount() - voorVerzenden,
                over);
    db.RollbackRetaining();
    // Runs before the end of the scope, where the data module and then the fixture are destroyed.
    RemoveStUFbgKoppeling();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Log().SetLogTypes({});
    THttpTransportSettings transport;
    transport.ConnectTimeoutSec = 5;
    transport.LowSpeedTimeSec = 10;
    // Set before the first Measure, so both backends are timed under the same limits.
    SetHttpTransportSettings(transport);
    testsupport::TestHttpServer server;
    server.SetKeepBodies(false);
    for (TDbBackend backend : {dbSQLite, dbPostgreSQL})
        Measure(backend, server);
    return 0;
}
