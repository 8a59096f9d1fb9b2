// The creating routine. All steps run in one transaction, so a failure leaves the
// database as it was; the statements are batched (multi-row inserts) to keep a fresh
// database cheap enough for tests to make one whenever they need it.
#include "database/uCreateSchema.h"

#include "common/SysUtils.h"
#include "common/uOraBaseDatabase.h"
#include "common/uPasswordHash.h"
#include "database/uSchemaRows.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <map>

namespace {

// The login edit takes at most this many characters.
const int MaxPasswordLength = 20;

// A password nobody can give: service users act for outside systems and never log in.
// No hash verifies against it, and it is longer than any password the login takes, so the
// login's comparison with passwords of old rows never matches it either.
QString LockedPassword()
{
    QByteArray secret(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(secret.begin(), secret.end());
    return QStringLiteral("!locked!") + QString::fromLatin1(secret.toHex());
}

void CheckAdministrator(const TSchemaAdministrator& admin)
{
    if (Trim(admin.InlogNaam).isEmpty() || admin.InlogNaam.size() > 20)
        throw ESchemaError(QStringLiteral("Geef een inlognaam van 1 tot 20 tekens voor de beheerder op."));
    if (!admin.PasswordHash.isEmpty())
        return;
    if (admin.Password.isEmpty())
        throw ESchemaError(QStringLiteral("Geef een wachtwoord voor de beheerder op."));
    if (admin.Password.size() > MaxPasswordLength)
        throw ESchemaError(QStringLiteral("Het wachtwoord van de beheerder mag hoogstens %1 tekens hebben.")
                               .arg(MaxPasswordLength));
}

} // namespace

std::map<QString, qint64> SchemaSequenceStarts(const std::vector<TSchemaRowSet>& rowSets)
{
    std::map<QString, qint64> starts;
    const TSchema& schema = Schema();
    for (const QString& sequence : schema.Sequences()) {
        qint64 start = 1;
        for (const TSchemaTable* table : schema.TablesOfSequence(sequence)) {
            start = std::max(start, table->SequenceStart);
            for (const TSchemaRowSet& set : rowSets) {
                if (set.Table.compare(table->Name, Qt::CaseInsensitive) != 0)
                    continue;
                const int keyColumn = set.Columns.indexOf(table->Key.first());
                for (const QVariantList& row : set.Rows)
                    start = std::max(start, row.value(keyColumn).toLongLong() + 1);
            }
        }
        starts[sequence] = start;
    }
    return starts;
}

QString SchemaStoredPassword(const QString& password)
{
    return HashUserPassword(password);
}

QString SchemaVersion()
{
    return QStringLiteral(JOVIK_SCHEMA_VERSION);
}

TSchemaRowSet SchemaVersionRow()
{
    return TSchemaRowSet{QStringLiteral("JOVERSIE"),
                         {"VERSIENUMMER", "PATCHNUMMER", "DOCVERSIE"},
                         {{SchemaVersion(), 10, SchemaVersion()}}};
}

std::vector<TSchemaStep> SchemaCreationSteps(TDbBackend backend, const TSchemaAdministrator& admin,
                                             const QString& adminPasswordHash,
                                             const QString& servicePasswordHash)
{
    std::vector<TSchemaStep> steps;
    for (const QString& statement : SchemaTableStatements(Schema(), backend))
        steps.push_back({TSchemaStep::skStatement, statement, 1, {}});

    std::vector<TSchemaRowSet> rowSets = SchemaReferenceRows();
    rowSets.push_back(SchemaVersionRow());
    // Both below 1000: the process lock code keeps the user number modulo 1000.
    const TSchemaRowSet users{QStringLiteral("GEBRUIKER"),
                              {"GEBRUIKERID", "NAAM", "INLOGNAAM", "PASWOORD", "GEBRUIKERTYPE"},
                              {{1, admin.Naam, admin.InlogNaam, adminPasswordHash, 1},
                               {2, "Frontoffice", "frontoffice", servicePasswordHash, 0}}};
    std::vector<TSchemaRowSet> keyed = rowSets;
    keyed.push_back(users);

    const std::map<QString, qint64> starts = SchemaSequenceStarts(keyed);
    for (const QString& sequence : Schema().Sequences())
        steps.push_back({TSchemaStep::skSequence, sequence, starts.at(sequence), {}});
    for (const TSchemaRowSet& set : rowSets) {
        for (const QString& statement : SchemaInsertStatements(set))
            steps.push_back({TSchemaStep::skStatement, statement, 1, {}});
    }
    // The users' rows with bound values: a password hash never stands in a statement's text,
    // so neither the log nor an error text repeats it.
    for (const QVariantList& row : users.Rows) {
        TSqlParams params;
        QStringList names;
        for (int i = 0; i < users.Columns.size(); ++i) {
            names << u':' + users.Columns[i].toLower();
            params.append({users.Columns[i].toLower(), row.value(i)});
        }
        steps.push_back({TSchemaStep::skStatement,
                         QStringLiteral("INSERT INTO GEBRUIKER (%1) VALUES (%2)")
                             .arg(users.Columns.join(QLatin1String(", ")), names.join(QLatin1String(", "))),
                         1, params});
    }
    return steps;
}

TSchemaResult CreateSchema(TYolDatabase& ADatabase, const TSchemaAdministrator& AAdmin)
{
    CheckAdministrator(AAdmin);

    // The database layer answers the original's dictionary view on both backends.
    QSet<QString> existing;
    {
        TQueryHandle tables = ADatabase.OpenQuery(QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES"));
        for (tables->First(); !tables->Eof(); tables->Next())
            existing.insert(tables->Value(0).toString().toUpper());
    }
    QStringList present;
    QStringList missing;
    for (const TSchemaTable& table : Schema().Tables()) {
        if (table.Temporary)
            continue;
        (existing.contains(table.Name) ? present : missing) << table.Name;
    }
    TSchemaResult result;
    if (missing.isEmpty()) {
        result.Outcome = soAlreadyPresent;
        result.Message = QStringLiteral("Het databaseschema is al aanwezig; er is niets gewijzigd.");
        return result;
    }
    if (!present.isEmpty()) {
        throw ESchemaError(QStringLiteral("De database bevat al een deel van het schema (%1 van %2 tabellen, "
                                          "bijvoorbeeld %3); er is niets gewijzigd.")
                               .arg(present.size())
                               .arg(present.size() + missing.size())
                               .arg(present.mid(0, 3).join(QLatin1String(", "))));
    }

    const std::vector<TSchemaStep> steps = SchemaCreationSteps(
        ADatabase.Backend(), AAdmin,
        AAdmin.PasswordHash.isEmpty() ? SchemaStoredPassword(AAdmin.Password) : AAdmin.PasswordHash,
        LockedPassword());
    QString current;
    try {
        for (const TSchemaStep& step : steps) {
            // Sequences in the original's form; the database layer makes them per backend.
            current =
                step.Kind == TSchemaStep::skStatement
                    ? step.Text
                    : QStringLiteral("create sequence %1 start with %2 increment by 1 minvalue 0 nocache "
                                     "nocycle noorder")
                          .arg(step.Text)
                          .arg(step.Start);
            ADatabase.ExecuteSQLStatement(current, step.Params);
            ++result.Statements;
        }
        current = QStringLiteral("COMMIT");
        ADatabase.CommitRetaining();
    } catch (const Exception& e) {
        try {
            ADatabase.RollbackRetaining();
        } catch (const Exception&) {
            // The failure being reported is the one that matters.
        }
        const Exception* cause = e.InnerException() ? e.InnerException() : &e;
        throw ESchemaError(
            QStringLiteral("Het aanmaken van het databaseschema is mislukt bij de opdracht\n%1\n"
                           "De database meldt: %2")
                .arg(current, cause->Message()));
    }
    result.Outcome = soCreated;
    result.Message = QStringLiteral("Het databaseschema is aangemaakt (%1 tabellen).").arg(missing.size());
    return result;
}
