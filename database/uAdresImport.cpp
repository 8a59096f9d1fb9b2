// The address import. Values travel as bind parameters; the file comes from outside.
#include "database/uAdresImport.h"

#include "common/uOraBaseDatabase.h"
#include "database/uSchema.h"

#include <QFile>
#include <QSet>

namespace {

const char* const AdresTable = "BSO_YOL_ADRES_OBJECT_VW";

[[noreturn]] void Fail(const QString& fileName, int line, const QString& text)
{
    if (line > 0)
        throw ESchemaError(
            QStringLiteral("Adressen inlezen uit %1, regel %2: %3").arg(fileName).arg(line).arg(text));
    throw ESchemaError(QStringLiteral("Adressen inlezen uit %1: %2").arg(fileName, text));
}

// Splits one line on ";" outside quotes; false when a quote is left open.
bool SplitFields(const QString& line, QStringList& fields)
{
    fields.clear();
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Has to be tested before the closing quote: of a doubled quote one is kept and ++i
            // steps over the other, so "a""b" gives a"b.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote may open in the middle of a field as well: ab"c;d" gives the one field
            // abc;d.
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no ";" behind it and is added here, so "a;b;" gives three fields, the
    // last one empty.
    fields << field;
    return !quoted;
}

} // namespace

int ImportAdresObjecten(TYolDatabase& ADatabase, const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(AFileName, 0,
             QStringLiteral("het bestand kan niet worden gelezen (%1)").arg(file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would become part of the first column name, which would then
    // be unknown.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines are cut before quotes are looked at, so a quoted field cannot hold a line break: its
    // line ends with the quote open and is refused.
    const QStringList lines = text.split(QLatin1Char('\n'));

    const TSchemaTable& table = *Schema().Table(QLatin1String(AdresTable));
    QStringList header;
    if (lines.isEmpty() || !SplitFields(lines.first().trimmed(), header) || lines.first().trimmed().isEmpty())
        Fail(AFileName, 1, QStringLiteral("de eerste regel moet de kolomnamen bevatten"));
    std::vector<const TSchemaColumn*> columns;
    QSet<QString> seen;
    for (const QString& name : header) {
        const TSchemaColumn* column = table.Column(name.trimmed());
        if (!column)
            Fail(AFileName, 1, QStringLiteral("onbekende kolom \"%1\"").arg(name.trimmed()));
        // Compares the schema's spelling, not the file's, so adrs_id and ADRS_ID count as the same
        // column.
        if (seen.contains(column->Name))
            Fail(AFileName, 1, QStringLiteral("kolom %1 staat twee keer in de kopregel").arg(column->Name));
        seen.insert(column->Name);
        columns.push_back(column);
    }
    if (!seen.contains(QStringLiteral("ADRS_ID")))
        Fail(AFileName, 1, QStringLiteral("de kolom ADRS_ID ontbreekt"));

    // The SQL text takes its names from the schema; the file's names serve for the lookup alone. A
    // header of just ADRS_ID gives (ADRS_ID) VALUES (:adrs_id).
    QStringList names;
    QStringList placeholders;
    for (const TSchemaColumn* column : columns) {
        names << column->Name;
        placeholders << QLatin1Char(':') + column->Name.toLower();
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(AdresTable), names.join(QLatin1String(", ")),
                                    placeholders.join(QLatin1String(", ")));

    // Everything is checked while the rows go in; a fault rolls all of it back.
    int count = 0;
    QSet<qint64> ids;
    try {
        // The delete stands inside the try, so the rollback brings the old rows back. Header
        // faults are raised before it, with the table still untouched.
        ADatabase.ExecuteSQLStatement(QStringLiteral("DELETE FROM %1").arg(QLatin1String(AdresTable)));
        for (int i = 1; i < lines.size(); ++i) {
            const QString line = lines[i].endsWith(QLatin1Char('\r')) ? lines[i].chopped(1) : lines[i];
            // Skipped lines still count in i, so i + 1 stays the line number in the file.
            if (line.trimmed().isEmpty())
                continue;
            QStringList fields;
            if (!SplitFields(line, fields))
                Fail(AFileName, i + 1, QStringLiteral("een aanhalingsteken is niet gesloten"));
            if (fields.size() != static_cast<int>(columns.size()))
                Fail(AFileName, i + 1,
                     QStringLiteral("%1 velden waar de kopregel er %2 noemt")
                         .arg(fields.size())
                         .arg(columns.size()));
            TSqlParams params;
            for (size_t c = 0; c < columns.size(); ++c) {
                const TSchemaColumn& column = *columns[c];
                const QString value = fields[static_cast<int>(c)].trimmed();
                // Stays null for an empty integer field; that is refused for ADRS_ID and goes into
                // the insert as it is for another integer column.
                QVariant bound;
                if (column.Kind == skInt && !value.isEmpty()) {
                    bool ok = false;
                    const qint64 number = value.toLongLong(&ok);
                    if (!ok)
                        Fail(AFileName, i + 1,
                             QStringLiteral("%1 moet een geheel getal zijn, niet \"%2\"")
                                 .arg(column.Name, value));
                    bound = number;
                    if (column.Name == QLatin1String("ADRS_ID")) {
                        // Compared as numbers: 7 and 007 are the same key.
                        if (ids.contains(number))
                            Fail(AFileName, i + 1,
                                 QStringLiteral("ADRS_ID %1 komt twee keer voor").arg(number));
                        ids.insert(number);
                    }
                } else if (column.Kind == skText) {
                    if (column.Width > 0 && value.size() > column.Width)
                        Fail(AFileName, i + 1,
                             QStringLiteral("%1 is langer dan %2 tekens").arg(column.Name).arg(column.Width));
                    bound = value;
                }
                if (column.Name == QLatin1String("ADRS_ID") && bound.isNull())
                    Fail(AFileName, i + 1, QStringLiteral("ADRS_ID ontbreekt"));
                // The name has to match the placeholder built from the header, which is the column
                // name in lower case too.
                params.append({column.Name.toLower(), bound});
            }
            ADatabase.ExecuteSQLStatement(insert, params);
            ++count;
        }
        ADatabase.CommitRetaining();
    } catch (...) {
        // Reached for whatever was thrown, a failing commit included; the exception travels on
        // unchanged after the rollback.
        ADatabase.RollbackRetaining();
        throw;
    }
    return count;
}
