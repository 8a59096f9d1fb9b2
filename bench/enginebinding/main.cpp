// Prints rows per second of DataToEngine and DataFromEngine for the settings kind (every
// setting of the groups a step model names) and for the districts list with 1,000 rows, on
// SQLite and, when the test server's address is set, on PostgreSQL. The goal: one step's
// read and write of a company's data under 50 ms.
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

const int Districts = 1000;
const int Rounds = 50;

// The settings dataset of the given groups: one node per group, one cell per setting.
QString SettingsDataset(TYolDatabase& db, const QStringList& nodes, int& cells)
{
    TVarModel model;
    model.SetName(QStringLiteral("instellingen"));
    model.AddGraph(QStringLiteral("inst"), tsNormal, tvVisible, 0);
    cells = 0;
    for (const QString& node : nodes) {
        model.AddNode(node);
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT NAAM FROM INSTELLING WHERE PAPAID = %1 AND "
                                                     "TYPEWAARDE <> 'hoofd'")
                                          .arg(TmodXmlMotorImportExport::InstellingGroep(node)));
        for (q->First(); !q->Eof(); q->Next(), ++cells)
            model.AddData(q->Value(0).toString(), QString());
    }
    return VarModelToString(&model);
}

QString ListDataset(const QString& name, const QString& row, const QStringList& cells, const QString& node)
{
    TVarModel model;
    model.SetName(name);
    model.AddGraph(row, tsNormal, tvVisible, 0);
    model.AddNode(node);
    for (const QString& c : cells)
        model.AddData(c, QString());
    return VarModelToString(&model);
}

void Rate(const char* what, int rows, const std::function<void()>& op)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rounds; ++i)
        op();
    const double s = timer.nsecsElapsed() / 1e9;
    std::printf("  %-46s %9.0f rows/s  %7.2f ms a call\n", what, rows * Rounds / s, s * 1000 / Rounds);
}

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    db.ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL "
            "SELECT I + 1 FROM N WHERE I < %1) SELECT 1000 + I, 'Wijk ' || I, 'W' FROM N")
            .arg(Districts));
    db.CommitRetaining();
    std::printf("%s\n", name);
    TmodDataParent data(nullptr, &db);
    data.DataModuleCreate();
    TmodXmlMotorHelper helper(nullptr, &db, &data);
    TmodXmlMotorImportExport module(nullptr, &helper);
    module.SetSubjectID(testsupport::fixture::SubjectBedrijf);
    module.SetProcesID(testsupport::fixture::ProcesLopend);

    int cells = 0;
    const QString settings = SettingsDataset(db, {"dh", "gemeente", "programma", "zsdms", "gba"}, cells);
    QString filled;
    Rate(qPrintable(QStringLiteral("DataToEngine instellingen (%1 settings)").arg(cells)), cells,
         [&] { filled = module.DataToEngine(QStringLiteral("instellingen"), settings); });
    Rate("DataFromEngine instellingen", cells,
         [&] { module.DataFromEngine(QStringLiteral("instellingen"), filled); });
    const int rows = db.CountRecord(QStringLiteral("SELECT COUNT(*) FROM STADSDEEL"));
    const QString districts =
        ListDataset("stadsdelen", "stadsdeel", {"stadsdeelid", "naam", "code"}, "import");
    Rate(qPrintable(QStringLiteral("DataToEngine stadsdelen (%1 rows)").arg(rows)), rows,
         [&] { filled = module.DataToEngine(QStringLiteral("stadsdelen"), districts); });
    // The list as the engine writes it: every row with an export node of the same cells.
    std::unique_ptr<TVarModel> model = StringToVarModel(filled);
    for (int g = 0; g < model->GraphCount(); ++g)
        model->GraphRef(g).Nodes[0].Name = QStringLiteral("export");
    const QString exported = VarModelToString(model.get());
    Rate("DataFromEngine stadsdelen (no reader)", rows,
         [&] { module.DataFromEngine(QStringLiteral("stadsdelen"), exported); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Log().SetLogTypes({});
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
