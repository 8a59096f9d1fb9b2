// libFuzzer target for the address import: any file is imported or refused with the schema
// error, and a refused file leaves the rows of the last good import as they were.
#include "fuzz/FuzzFiles.h"

#include "common/uOraBaseDatabase.h"
#include "database/uAdresImport.h"
#include "database/uCreateSchema.h"

#include <cstdio>
#include <cstdlib>

namespace {

// One SQLite database with the schema per process: making it takes far longer than a run.
TYolDatabase& Database()
{
    static TYolDatabase* db = [] {
        auto* made = new TYolDatabase;
        made->SetBackend(dbSQLite);
        made->SetDatabaseString(FuzzFolder().filePath(QStringLiteral("adres.db")));
        made->Connect();
        TSchemaAdministrator admin;
        admin.Password = QStringLiteral("fuzz-adres");
        CreateSchema(*made, admin);
        return made;
    }();
    return *db;
}

QString Rows(TYolDatabase& db)
{
    return db.GetText(QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(ADRS_ID), 0) "
                                     "FROM BSO_YOL_ADRES_OBJECT_VW"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TYolDatabase& db = Database();
    const QString path = FuzzFile(QStringLiteral("adressen.csv"),
                                  QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString before = Rows(db);
    bool refused = false;
    FuzzRead("fuzz_adresimport", [&] {
        try {
            ImportAdresObjecten(db, path);
        } catch (const Exception&) {
            refused = true;
            throw;
        }
    });
    if (refused && Rows(db) != before) {
        std::fprintf(stderr, "fuzz_adresimport: a refused file changed the rows (%s, now %s)\n",
                     qPrintable(before), qPrintable(Rows(db)));
        std::abort();
    }
    return 0;
}
