// Parser and lookups of the schema model. The description is small and fixed, so it is
// parsed once and kept; lookups compare names without regard to case, as the SQL does.
#include "database/uSchema.h"

#include "database/uSchemaTables.h"

#include <QRegularExpression>
#include <QSet>

namespace {

struct TKindWord {
    const char* Word;
    TSchemaKind Kind;
};

// Read in both directions: ParseColumns turns a word into a kind, SchemaKindName a kind into its
// word. A new kind needs an entry here, in lower-case letters because the column pattern accepts
// no others; without one its word is refused and its name comes out empty.
const TKindWord KindWords[] = {
    {"id", skId},
    {"fk", skFk},
    {"int", skInt},
    {"text", skText},
    {"dec", skDec},
    {"cents", skCents},
    {"hundredths", skHundredths},
    {"flag", skFlag},
    {"datetime", skDateTime},
    {"time", skTime},
    {"clob", skClob},
    {"blob", skBlob},
};

[[noreturn]] void Fail(int line, const QString& text)
{
    throw ESchemaError(QStringLiteral("Schemabeschrijving, regel %1: %2").arg(line).arg(text));
}

// Empty parts are kept: a key list "(A,)" gives A and an empty name, which Check later refuses
// because no column is called that.
QStringList SplitNames(const QString& list)
{
    QStringList names;
    for (const QString& part : list.split(QLatin1Char(',')))
        names << part.trimmed().toUpper();
    return names;
}

void ParseHeader(const QString& line, int lineNr, TSchemaTable& table)
{
    // Groups: 1 the table, 2 the form of the key, 3 a key list in parentheses, 4 a single key, 5
    // the options. For "ORDERS key ORDERSID seqstart 100" group 4 is ORDERSID, the sequence
    // follows as GEN_ORDERSID and SequenceStart becomes 100.
    static const QRegularExpression header(
        QStringLiteral(R"(^([A-Z0-9_$]+)\s+(key\s+\(([^)]*)\)|key\s+([A-Z0-9_$]+)|nokey|temp)(.*)$)"));
    const auto m = header.match(line);
    if (!m.hasMatch())
        Fail(lineNr, QStringLiteral("onbekende tabelregel \"%1\"").arg(line));
    table.Name = m.captured(1);
    if (m.captured(2) == QLatin1String("temp"))
        table.Temporary = true;
    else if (!m.captured(3).isEmpty())
        table.Key = SplitNames(m.captured(3));
    else if (!m.captured(4).isEmpty())
        table.Key = QStringList{m.captured(4)};

    bool noSequence = false;
    QString sequence;
    const QStringList options = m.captured(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < options.size(); ++i) {
        const QString& option = options[i];
        if (option == QLatin1String("noseq")) {
            noSequence = true;
        } else if ((option == QLatin1String("seq") || option == QLatin1String("seqstart")) &&
                   i + 1 < options.size()) {
            // Takes the next word along as the value. A seq or seqstart at the end of the line
            // fails the bound test above and is reported as an unknown option.
            const QString value = options[++i];
            if (option == QLatin1String("seq")) {
                sequence = value.toUpper();
            } else {
                bool ok = false;
                table.SequenceStart = value.toLongLong(&ok);
                if (!ok || table.SequenceStart < 1)
                    Fail(lineNr, QStringLiteral("ongeldige beginwaarde \"%1\"").arg(value));
            }
        } else {
            Fail(lineNr, QStringLiteral("onbekende optie \"%1\"").arg(option));
        }
    }
    if (noSequence && !sequence.isEmpty())
        Fail(lineNr, QStringLiteral("noseq en seq samen"));
    // A single key that departs from the naming rule and has no seq gets no sequence: table ORDERS
    // with key CODE keeps Sequence empty.
    if (!noSequence && table.Key.size() == 1) {
        // The rule of the system: GEN_<TABLE>ID for the key <TABLE>ID.
        if (!sequence.isEmpty())
            table.Sequence = sequence;
        else if (table.Key.first() == table.Name + QLatin1String("ID"))
            table.Sequence = QStringLiteral("GEN_") + table.Name + QLatin1String("ID");
    } else if (!sequence.isEmpty()) {
        Fail(lineNr, QStringLiteral("een sequence hoort bij een sleutel van een kolom"));
    }
}

void ParseColumns(const QString& line, int lineNr, TSchemaTable& table)
{
    // "NAAM, PLAATS text(40) notnull" gives two text columns of width 40 that are not null;
    // "KLANTID fk KLANT" gives a reference to KLANT. Names are upper case and words lower case, so
    // notnull cannot be taken for a table name.
    static const QRegularExpression columns(QStringLiteral(
        R"(^([A-Z0-9_$]+(?:\s*,\s*[A-Z0-9_$]+)*)\s+([a-z]+)(?:\((\d+)\))?(?:\s+([A-Z0-9_$]+))?(\s+notnull)?$)"));
    const auto m = columns.match(line);
    if (!m.hasMatch())
        Fail(lineNr, QStringLiteral("onbekende kolomregel \"%1\"").arg(line));
    TSchemaColumn column;
    const QString word = m.captured(2);
    bool known = false;
    for (const TKindWord& k : KindWords) {
        if (word == QLatin1String(k.Word)) {
            column.Kind = k.Kind;
            known = true;
        }
    }
    if (!known)
        Fail(lineNr, QStringLiteral("onbekende soort \"%1\"").arg(word));
    if (!m.captured(3).isEmpty()) {
        if (column.Kind != skText)
            Fail(lineNr, QStringLiteral("alleen tekst heeft een lengte"));
        column.Width = m.captured(3).toInt();
    }
    if (column.Kind == skFk) {
        if (m.captured(4).isEmpty())
            Fail(lineNr, QStringLiteral("fk zonder tabel"));
        // Not looked up yet, since the table may be described further down; Check does that.
        column.RefTable = m.captured(4);
    } else if (!m.captured(4).isEmpty()) {
        Fail(lineNr, QStringLiteral("onverwacht \"%1\"").arg(m.captured(4)));
    }
    column.NotNull = !m.captured(5).isEmpty();
    // One record serves the whole list, with its name changed before each copy is added. Since
    // copies are added one by one, the test also finds a name repeated within the same line.
    for (const QString& name : SplitNames(m.captured(1))) {
        if (table.Column(name))
            Fail(lineNr, QStringLiteral("kolom %1 staat twee keer in %2").arg(name, table.Name));
        column.Name = name;
        table.Columns.push_back(column);
    }
}

// Runs on the whole schema, so a reference may point to a later table or to its own. Line numbers
// are gone by then, so the messages name the table instead.
void Check(const TSchema& schema)
{
    for (const TSchemaTable& table : schema.Tables()) {
        if (table.Columns.empty())
            throw ESchemaError(QStringLiteral("Tabel %1 heeft geen kolommen").arg(table.Name));
        for (const QString& key : table.Key) {
            if (!table.Column(key))
                throw ESchemaError(QStringLiteral("Sleutel %1 van %2 is geen kolom").arg(key, table.Name));
        }
        for (const TSchemaColumn& column : table.Columns) {
            if (column.Kind == skFk && !schema.Table(column.RefTable))
                throw ESchemaError(QStringLiteral("%1.%2 verwijst naar onbekende tabel %3")
                                       .arg(table.Name, column.Name, column.RefTable));
        }
    }
}

} // namespace

const TSchemaColumn* TSchemaTable::Column(const QString& name) const
{
    for (const TSchemaColumn& column : Columns) {
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

QStringList TSchemaTable::ColumnNames() const
{
    QStringList names;
    for (const TSchemaColumn& column : Columns)
        names << column.Name;
    return names;
}

// The pointer goes into FTables. For a table of Schema() it stays valid while the program runs; in
// a schema still being filled, adding a table can invalidate it.
const TSchemaTable* TSchema::Table(const QString& name) const
{
    for (const TSchemaTable& table : FTables) {
        if (table.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

QStringList TSchema::Sequences() const
{
    QStringList sequences;
    for (const TSchemaTable& table : FTables) {
        // Exact comparison is enough because ParseSchema stores sequence names in upper case.
        if (!table.Sequence.isEmpty() && !sequences.contains(table.Sequence))
            sequences << table.Sequence;
    }
    for (const QString& sequence : FFreeSequences) {
        if (!sequences.contains(sequence))
            sequences << sequence;
    }
    return sequences;
}

// A free sequence gives an empty list, which leaves its start at 1 in SchemaSequenceStarts. An
// empty name would match the tables without a sequence, so pass a name from Sequences().
std::vector<const TSchemaTable*> TSchema::TablesOfSequence(const QString& sequence) const
{
    std::vector<const TSchemaTable*> tables;
    for (const TSchemaTable& table : FTables) {
        if (table.Sequence.compare(sequence, Qt::CaseInsensitive) == 0)
            tables.push_back(&table);
    }
    return tables;
}

TSchema ParseSchema(const QString& text)
{
    TSchema schema;
    QSet<QString> names;
    TSchemaTable* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        if (line.trimmed().isEmpty())
            continue;
        const int lineNr = i + 1;
        // Has to be read before simplified() strips the leading space that tells a column line
        // from a table line.
        const bool indented = line.front().isSpace();
        line = line.simplified();
        if (indented) {
            if (!current)
                Fail(lineNr, QStringLiteral("kolom buiten een tabel"));
            ParseColumns(line, lineNr, *current);
        } else if (line.startsWith(QLatin1String("sequence "))) {
            // Closes the table, so an indented line after this one is refused instead of joining
            // the table before it.
            current = nullptr;
            schema.MutableFreeSequences() << line.mid(9).trimmed().toUpper();
        } else {
            TSchemaTable table;
            ParseHeader(line, lineNr, table);
            if (names.contains(table.Name))
                Fail(lineNr, QStringLiteral("tabel %1 staat twee keer in de beschrijving").arg(table.Name));
            names.insert(table.Name);
            schema.MutableTables().push_back(table);
            // Taken anew after each push_back, which may move the tables and leave the old pointer
            // dangling.
            current = &schema.MutableTables().back();
        }
    }
    Check(schema);
    return schema;
}

const TSchema& Schema()
{
    // Initialised at the first call, also when threads race for it. If the parsing throws, the
    // next call tries again.
    static const TSchema schema = ParseSchema(QString::fromUtf8(SchemaTablesText()));
    return schema;
}

// kind is written on success alone, so the caller's value survives an unknown name.
bool SchemaColumnKind(const QString& table, const QString& column, TSchemaKind& kind)
{
    const TSchemaTable* t = Schema().Table(table);
    const TSchemaColumn* c = t ? t->Column(column) : nullptr;
    if (!c)
        return false;
    kind = c->Kind;
    return true;
}

QString SchemaKindName(TSchemaKind kind)
{
    for (const TKindWord& k : KindWords) {
        if (k.Kind == kind)
            return QString::fromLatin1(k.Word);
    }
    return {};
}
