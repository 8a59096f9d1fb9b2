// Prints the milliseconds of reading and of writing a company's permits (50), fees (200) and
// inspections (100) through the engine data exchange module, on SQLite and, when the test
// server's address is set, on PostgreSQL. The goal: under 50 ms each way on SQLite.
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/qordblib.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Fills a fixture database with permits, fees and inspections of one company, then times twenty
// rounds of reading and writing them through the exchange module. The templates are built once per
// kind; in each round the text that a read returns is turned into export form and becomes the
// input of that kind's write. All three reads of a round come before its writes, and one commit
// closes the round. Parsing, checking and converting stay outside the timed spans, so the figures
// hold just the module calls and the commit.
const int Permits = 50;
const int Fees = 200;
const int Inspections = 100;
const int Rounds = 20;

// One kind of data: the name handed to the module, the cells asked for in the template, and the
// number of rows a read must return.
struct TKind {
    const char* Name;
    QStringList Fields;
    int Rows;
};

// The index in this table also selects the template, the export text and the time sums in Measure,
// so these must keep the same order.
const TKind Kinds[] = {
    {"vergunningen",
     {"vergunningid", "updatestatus", "verleningdatum", "geldigheidsdatum", "zaaknr", "registratienummer",
      "koppelreg", "opschorting", "pad", "documentnummer", "produkttypenr", "produkttype", "vakafdelingnr",
      "wijzigingsdatum", "redenaanvraag", "aanvraagdatum", "apvnaam"},
     Permits},
    {"leges",
     {"legesid", "produkttypenr", "soortleges", "periodestart", "periodeeind", "bedrag", "apvnaam", "betaald",
      "betaalwijze", "zaaknr", "registratienummer"},
     Fees},
    {"controle",
     {"controleid", "controledd", "controleinstantie", "controleur", "documentname", "status", "zaaknr",
      "zaaknrspoedsluiting", "overtredinggroepnr", "dagtekeningdd", "toewijzenambtenaardd", "voorneemdd",
      "reactiedd", "controletijdstip", "toelichting", "reactietijdstip", "typecontrole", "typepand"},
     Inspections},
};

// Builds the request for one kind: a single graph whose "import" node has an empty cell for each
// field, in the order of the table.
QString Template(const TKind& kind)
{
    TVarModel model;
    model.SetName(QString::fromLatin1(kind.Name));
    model.AddGraph(QStringLiteral("row"), tsNormal, tvVisible, 0);
    model.AddNode(QStringLiteral("import"));
    for (const QString& f : kind.Fields)
        model.AddData(f, QString());
    return VarModelToString(&model);
}

// The read rows as the engine writes them back: the same cells under "export"; permits
// with an empty status, so that each is updated by its identifier.
QString AsExport(const QString& read)
{
    std::unique_ptr<TVarModel> model = StringToVarModel(read);
    for (int g = 0; g < model->GraphCount(); ++g) {
        // The first node is taken without a check, so each graph that was read must hold at least
        // one.
        TNodeRec& node = model->GraphRef(g).Nodes[0];
        node.Name = QStringLiteral("export");
        // Only the permits have an updatestatus cell, while permits and fees both have a
        // registratienummer; the inspections have neither and keep all their values.
        for (TDataRec& cell : node.Datas)
            if (cell.Name == u"updatestatus" || cell.Name == u"registratienummer")
                cell.Value.clear();
    }
    return VarModelToString(model.get());
}

void Generate(TYolDatabase& db)
{
    // N counts from 1 up to the number filled in, so 49 gives the rows 1 to 49. The count and the
    // date both use %1, which works because each piece is filled in before the pieces are joined.
    const QString numbers =
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ");
    const QString date = DateTimeToSQL(EncodeDate(2024, 1, 1), dtOracle);
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR, "
                       "APVMODULENR, ZAAKNR, VERLENINGDATUM, OPSCHORTING, DOCUMENTNUMMER) ") +
        numbers.arg(Permits - 1) + // the fixture's company has one already
        QStringLiteral("SELECT 1000 + I, 1, 1, -1, 1, %1, 0, 'V-' || I FROM N").arg(date));
    // The fees get the ids 1001 to 1200 and values from 100 to 20000, each with a quantity of 1.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO LEGES (LEGESID, SUBJECTNR, PRODUKTTYPENR, APVMODULENR, "
                       "SOORTLEGES, PERIODESTART, BETAALD, BETAALWIJZE, WAARDE, AANTAL, ZAAKNR) ") +
        numbers.arg(Fees) +
        QStringLiteral("SELECT 1000 + I, 1, 1, -1, 1, %1, 0, 0, 100 * I, 1, 1 FROM N").arg(date));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO CONTROLE (CONTROLEID, SUBJECTNR, ZAAKNR, CONTROLEDD, "
                       "CONTROLEUR, STATUS, TOELICHTING) ") +
        numbers.arg(Inspections) +
        QStringLiteral("SELECT 1000 + I, 1, 1, %1, 'Inspecteur', 'open', 'Bevinding ' || I "
                       "FROM N")
            .arg(date));
    // The setting is looked up by its name. If the name is absent, the subquery gives null, the
    // comparison matches nothing and no row changes.
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBIEDINST SET WAARDE = 'ja' WHERE GEBIEDNR = 1 AND INSTELLINGNR = (SELECT "
                       "INSTELLINGID FROM INSTELLING WHERE NAAM = 'dh_leges_bijhouden')"));
    // Committing here keeps the cost of the inserts out of the first timed commit.
    db.CommitRetaining();
}

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    // A backend that cannot be reached is reported and skipped, and the program still ends with 0.
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    Generate(db);
    // Each object is built on the ones before it, so they must be created in this order; leaving
    // the function destroys them in reverse.
    TmodDataParent data(nullptr, &db);
    data.DataModuleCreate();
    TmodXmlMotorHelper helper(nullptr, &db, &data);
    TmodXmlMotorImportExport module(nullptr, &helper);
    // The generated rows carry subject number 1, so this must be the same company for the row
    // counts checked below to come out.
    module.SetSubjectID(testsupport::fixture::SubjectBedrijf);
    module.SetProcesID(testsupport::fixture::ProcesLopend);

    std::vector<QString> templates, exports;
    for (const TKind& kind : Kinds)
        templates.push_back(Template(kind));
    const size_t kinds = std::size(Kinds);
    std::vector<double> readMs(kinds, 0), writeMs(kinds, 0);
    double commitMs = 0;
    QElapsedTimer timer;
    for (int round = 0; round < Rounds; ++round) {
        // Emptied each round, so that push_back puts the text of kind k at index k again.
        exports.clear();
        for (size_t k = 0; k < kinds; ++k) {
            timer.start();
            exports.push_back(module.DataToEngine(QString::fromLatin1(Kinds[k].Name), templates[k]));
            readMs[k] += timer.nsecsElapsed() / 1e6;
            // The time has already been added here, so parsing the answer for this check is not
            // counted.
            QorAssert(StringToVarModel(exports[k])->GraphCount() == Kinds[k].Rows,
                      QStringLiteral("bench: %1 read the wrong number of rows").arg(Kinds[k].Name));
            exports[k] = AsExport(exports[k]);
        }
        for (size_t k = 0; k < kinds; ++k) {
            timer.start();
            module.DataFromEngine(QString::fromLatin1(Kinds[k].Name), exports[k]);
            writeMs[k] += timer.nsecsElapsed() / 1e6;
        }
        // The commit covers the writes of all three kinds together, so it is timed apart and not
        // charged to one of them.
        timer.start();
        db.CommitRetaining();
        commitMs += timer.nsecsElapsed() / 1e6;
    }
    std::printf("%s: %d permits, %d fees, %d inspections (ms, mean of %d rounds)\n", name, Permits, Fees,
                Inspections, Rounds);
    // The write total starts with the mean commit: 120 ms over 20 rounds adds 6 ms.
    double readAll = 0, writeAll = commitMs / Rounds;
    for (size_t k = 0; k < kinds; ++k) {
        std::printf("  %-14s read %8.2f   write %8.2f\n", Kinds[k].Name, readMs[k] / Rounds,
                    writeMs[k] / Rounds);
        readAll += readMs[k] / Rounds;
        writeAll += writeMs[k] / Rounds;
    }
    std::printf("  all kinds      read %8.2f   write %8.2f (with the commit)\n", readAll, writeAll);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the first measurement, so that logging does not weigh on the times.
    Log().SetLogTypes({});
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
