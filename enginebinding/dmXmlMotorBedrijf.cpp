// The company record kinds: the company itself, its rooms and terraces (and their copies in
// the current history snapshot), opening and serving hours, gaming machines, extra
// information and notes, and the flag history that document production asks for. Identifiers
// from the engine are checked to be the company's own before a row is changed.
#include "common/Clock.h"
#include "common/QorIntlist.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "database/uSchema.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <set>

namespace {

// In a libxml2 tree the white space and comments between elements are siblings too. They have to
// be passed over, or an indented document would yield records that are none. A null node gives
// false.
bool IsElementNode(xmlNodePtr Node)
{
    return Node && Node->type == XML_ELEMENT_NODE;
}

// The record elements under a list root, in document order.
std::vector<xmlNodePtr> Records(xmlNodePtr Root)
{
    // A null root gives an empty list. What that means differs per caller: for the hours, machines
    // and notes it changes nothing, for the terraces it means that none are left.
    std::vector<xmlNodePtr> records;
    for (xmlNodePtr child = Root ? Root->children : nullptr; child; child = child->next)
        if (IsElementNode(child))
            records.push_back(child);
    return records;
}

// An element without text, used both for a list and for a record in it; the caller hangs the
// children under the node returned.
xmlNodePtr AddRecord(xmlNodePtr List, const QString& Name)
{
    return AddXMLChildText(List, Name, QString());
}

void AddEmptyAttribute(xmlNodePtr Record, const char* Name)
{
    xmlNewProp(Record, BAD_CAST Name, BAD_CAST "");
}

// The width of a text column as both backends store it (255 where the schema gives none, as
// its tables are made), so that a long text is cut alike on both; 0 for other columns.
int SchemaWidth(const QString& Table, const QString& Column)
{
    const TSchemaTable* table = Schema().Table(Table);
    const TSchemaColumn* column = table ? table->Column(Column) : nullptr;
    // An unknown table or column is treated like a column that holds no text, and Cut then leaves
    // the value whole.
    if (!column || column->Kind != skText)
        return 0;
    return column->Width > 0 ? column->Width : 255;
}

// The text cut to the column's width; a width of 0 cuts nothing.
QString Cut(const QString& Text, int Width)
{
    return Width > 0 ? Text.left(Width) : Text;
}

// Table and column names cannot be bound as parameters, so they go into the statement text. The
// update methods assert this form first: a letter or underscore, then letters, digits and
// underscores. An empty name does not match.
bool IsColumnName(const QString& Name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(Name).hasMatch();
}

// A quantity in hundredths: the decimal times 100, halves to even; an empty text 0.
qint64 Hundredths(const QString& Text)
{
    // With the default rounding mode 0.125 becomes 12.5 and then 12, while 0.375 becomes 37.5 and
    // then 38. The tables keep these whole hundredths, and WriteColumns divides them by 100 again
    // on the way out.
    return Text.trimmed().isEmpty() ? 0
                                    : static_cast<qint64>(std::nearbyint(StrToFloatLenient(Text) * 100.0));
}

// Turns a missing data module into an error that names the calling method. Callers get a reference
// and need no null test of their own.
TmodDataParent& RequireData(TmodDataParent* Data, const char* Where)
{
    if (!Data)
        throw EXmlMotorError(QStringLiteral("%1: no domain data module").arg(QString::fromLatin1(Where)));
    return *Data;
}

} // namespace

// --- column tables ------------------------------------------------------------------

const TColumnTable& TmodXmlMotorHelper::LokaliteitWriteColumns()
{
    // Each entry gives column, element and kind, and the entries' order is the order of the
    // elements in the record. OPPERVLAKTE is there twice: once as the area itself and once as the
    // ventilation capacity worked out from it.
    static const TColumnTable columns{
        {"LOKALITEITID", "lokaliteitid", vkIntOrZero},
        {"NUMMER", "nummer", vkIntOrMinus1},
        {"BESCHRIJVING", "beschrijving", vkText},
        {"OPPERVLAKTE", "oppervlakte", vkHundredths},
        {"HOOGTE", "hoogte", vkHundredths},
        {"VERANDERING", "verandering", vkText},
        {"ART46", "art46", vkIntOrMinus1},
        {"VERGVERLEEND", "vergverleend", vkIntOrZero},
        {"REDEN", "reden", vkText},
        {"CONTROLEDATUM", "controledatum", vkNodeDate},
        {"OPPERVLAKTE", "capaciteit", vkCapacity},
        {"TOELICHTINGOPPERVLAKTE", "toelichtingoppervlakte", vkText},
        {"TOELICHTINGHOOGTE", "toelichtinghoogte", vkText},
        {"AFWIJKENOPPERVLAKTE", "afwijkenoppervlakte", vkIntOrMinus1},
        {"AFWIJKENHOOGTE", "afwijkenhoogte", vkIntOrMinus1},
        {"AFWIJKENVENTILATIE", "afwijkenventilatie", vkIntOrMinus1},
        {"TOELICHTINGVENTILATIE", "toelichtingventilatie", vkText},
    };
    return columns;
}

const TColumnTable& TmodXmlMotorHelper::GesLokaliteitWriteColumns()
{
    // The snapshot's rooms go out with fewer fields: no identifier, no check date, no capacity and
    // none of the deviations or explanations of the current rooms.
    static const TColumnTable columns{
        {"NUMMER", "nummer", vkIntOrMinus1},           {"BESCHRIJVING", "beschrijving", vkText},
        {"OPPERVLAKTE", "oppervlakte", vkHundredths},  {"HOOGTE", "hoogte", vkHundredths},
        {"VERANDERING", "verandering", vkText},        {"ART46", "art46", vkIntOrMinus1},
        {"VERGVERLEEND", "vergverleend", vkIntOrZero}, {"REDEN", "reden", vkText},
    };
    return columns;
}

const TColumnTable& TmodXmlMotorHelper::TerrasWriteColumns()
{
    // Serves both TERRAS and its snapshot GES_TERRAS through XmlWriteTerrasFields, so a column
    // added here is asked of both tables. The number and the identifier are not in the list,
    // because the callers write those themselves where they apply.
    static const TColumnTable columns{
        {"BESCHRIJVING", "beschrijving", vkText},
        {"BREEDTE", "breedte", vkHundredths},
        {"LENGTE", "lengte", vkHundredths},
        {"LIGGING", "ligging", vkText},
        {"OPENBAAR", "openbaar", vkIntOrMinus1},
        {"OPPERVLAKTE", "oppervlakte", vkHundredths},
        {"OVERIG", "overig", vkText},
        {"REDEN", "reden", vkText},
        {"VERGVERLEEND", "vergverleend", vkIntOrMinus1},
        {"DRIJVENDTERRAS", "drijvendterras", vkIntOrMinus1},
        {"EIGENTERREIN", "eigenterrein", vkIntOrMinus1},
        {"EILANDTERRAS", "eilandterras", vkIntOrMinus1},
        {"INPANDIGTERRAS", "inpandigterras", vkIntOrMinus1},
        {"LUIFELS", "luifels", vkIntOrMinus1},
        {"OPENTOT", "opentot", vkNodeDate},
        {"OPENVAN", "openvan", vkNodeDate},
        {"PARASOLS", "parasols", vkIntOrMinus1},
        {"TERRASSCHOTTEN", "terrasschotten", vkIntOrMinus1},
        {"WINTERTERRAS", "winterterras", vkIntOrMinus1},
        {"VERANDERING", "verandering", vkText},
        {"AFMETING", "afmeting", vkText},
    };
    return columns;
}

const TColumnTable& TmodXmlMotorImportExport::BedrijfReadColumns()
{
    // The two names cross over: element "handelsnaam" fills NAAM and "naam" fills HANDELSNAAM, as
    // XmlWriteBedrijf sends them. The fourth value is the greatest length; without it the schema's
    // width counts. For a vkPostcode entry the first value is a column prefix, empty for the
    // visiting address. Two elements fill ONDERNEMINGSTYPENR, and when a record has both the later
    // entry wins, since the updates run in this order.
    static const TColumnTable columns{
        {"NAAM", "handelsnaam", vkText, 50},
        {"HANDELSNAAM", "naam", vkText, 80},
        {"STRAATNAAM", "straatnaam", vkText, 50},
        {"STRAATNUMMER", "straatnummer", vkNumber},
        {"STRAATLETTER", "straatletter", vkText},
        {"", "postcode", vkPostcode},
        {"POST_STRAATNAAM", "post_straatnaam", vkText, 50},
        {"POST_STRAATNUMMER", "post_straatnummer", vkNumber},
        {"POST_STRAATLETTER", "post_straatletter", vkText, 15},
        {"POST_STRAAT", "post_straat", vkText, 60},
        {"POST_", "post_postcode", vkPostcode},
        {"POST_PLAATS", "post_plaats", vkText, 50},
        {"POSTBUSNUMMER", "postbusnummer", vkText, 14},
        {"POSTB_", "postb_postcode", vkPostcode},
        {"POSTB_PLAATS", "postb_plaats", vkText, 50},
        {"PLAATS", "plaats", vkText, 50},
        {"PREF_ADRES", "pref_adres", vkNumber},
        {"TELEFOONNUMMER", "telefoonnummer", vkText},
        {"FAXNUMMER", "faxnummer", vkText},
        {"EMAILADRES", "emailadres", vkText},
        {"BESCHRIJVING", "beschrijving", vkText},
        {"WEBPAGINA", "webpagina", vkText},
        {"KVKNUMMER", "kvknummer", vkText},
        {"KVKINSCHRIJFDATUM", "kvkinschrijfdatum", vkDate},
        {"KVKGECHECKED", "kvkgechecked", vkDate},
        {"HEEFTVERGUNNING", "heeftvergunning", vkNumber},
        {"ONDERNEMINGSTYPENR", "ondernemingstype", vkNumber},
        {"ONDERNEMINGSTYPENR", "ondernemingstypenr", vkNumber},
        {"DATUMPLAFONDONTHEFFING", "datumplafondontheffing", vkDate},
        {"CHECKBIBOB", "checkbibob", vkDate},
        {"AANVRAAGNAAM", "aanvraagnaam", vkText, 50},
        {"KADASTER", "kadaster", vkText},
        {"ONDERNEMINGSVORMNR", "ondernemingsvorm", vkDescription},
        {"RECHTSVORMNR", "rechtsvorm", vkDescription},
        {"BESTREGAKKOORD", "bestregakkoord", vkNumber},
        {"BIJZONDERHEDEN", "bijzonderheden", vkText},
        {"DOE_INTEGRATIE", "doe_integratie", vkNumber},
        {"ISMONUMENT", "ismonument", vkNumber},
    };
    return columns;
}

const TColumnTable& TmodXmlMotorImportExport::LokaliteitReadColumns()
{
    // The identifier is missing here because it is the key that finds the row, and the capacity
    // because it is derived from the area and has no column of its own.
    static const TColumnTable columns{
        {"NUMMER", "nummer", vkIntOrMinus1},
        {"BESCHRIJVING", "beschrijving", vkText, 120},
        {"HOOGTE", "hoogte", vkHundredths},
        {"OPPERVLAKTE", "oppervlakte", vkHundredths},
        {"VERANDERING", "verandering", vkText, 50},
        {"ART46", "art46", vkIntOrMinus1},
        {"REDEN", "reden", vkText, 255},
        {"VERGVERLEEND", "vergverleend", vkIntOrZero},
        {"CONTROLEDATUM", "controledatum", vkNodeDate},
        {"TOELICHTINGOPPERVLAKTE", "toelichtingoppervlakte", vkText, 1024},
        {"TOELICHTINGHOOGTE", "toelichtinghoogte", vkText, 1024},
        {"AFWIJKENOPPERVLAKTE", "afwijkenoppervlakte", vkIntOrMinus1},
        {"AFWIJKENHOOGTE", "afwijkenhoogte", vkIntOrMinus1},
        {"AFWIJKENVENTILATIE", "afwijkenventilatie", vkIntOrMinus1},
        {"TOELICHTINGVENTILATIE", "toelichtingventilatie", vkText, 1024},
    };
    return columns;
}

const TColumnTable& TmodXmlMotorImportExport::TerrasReadColumns()
{
    // Fewer columns than are written out. Those not named here, such as PARASOLS, LUIFELS and
    // AFMETING, keep their stored value when a terrace comes back. NUMMER is given by
    // XmlReadTerrassen from the record's position.
    static const TColumnTable columns{
        {"OPPERVLAKTE", "oppervlakte", vkHundredths},
        {"LENGTE", "lengte", vkHundredths},
        {"BREEDTE", "breedte", vkHundredths},
        {"BESCHRIJVING", "beschrijving", vkText, 100},
        {"LIGGING", "ligging", vkText, 255},
        {"VERGVERLEEND", "vergverleend", vkIntOrMinus1},
        {"OPENBAAR", "openbaar", vkIntOrMinus1},
        {"EIGENTERREIN", "eigenterrein", vkIntOrMinus1},
        {"REDEN", "reden", vkText, 1024},
        {"OVERIG", "overig", vkText, 50},
        {"VERANDERING", "verandering", vkText, 50},
    };
    return columns;
}

// --- registration -------------------------------------------------------------------

void TmodXmlMotorImportExport::RegisterBedrijfKinds()
{
    using M = TmodXmlMotorImportExport;
    // Wraps member functions of this class as the writer and reader of a kind. A null pointer
    // leaves that direction alone, so the lines below can fill it in separately or leave the kind
    // one-way.
    const auto kind = [this](const char* name, void (M::*write)(xmlNodePtr), void (M::*read)(xmlNodePtr)) {
        TDataKind& k = FKinds[QString::fromLatin1(name)];
        if (write)
            k.Writer = [this, write](xmlNodePtr root) { (this->*write)(root); };
        if (read)
            k.Reader = [this, read](xmlNodePtr node) { (this->*read)(node); };
    };
    kind("bedrijf", &M::XmlWriteBedrijf, &M::XmlReadBedrijf);
    kind("lokaliteiten", nullptr, &M::XmlReadLokaliteiten);
    // This writer belongs to the helper, and a pointer to a member of another class does not fit
    // the lambda above; hence a closure of its own. The terraces and opening hours are done the
    // same way.
    FKinds[QStringLiteral("lokaliteiten")].Writer = [this](xmlNodePtr root) {
        FHelper->XMlWriteLokaliteit(root);
    };
    // The snapshot kinds get a writer and no reader: the engine can look at the stored history but
    // cannot change it.
    kind("ges_lokaliteiten", &M::XmlWriteGesLokaliteiten, nullptr);
    kind("terrassen", nullptr, &M::XmlReadTerrassen);
    FKinds[QStringLiteral("terrassen")].Writer = [this](xmlNodePtr root) { FHelper->XmlWriteTerras(root); };
    kind("ges_terrassen", &M::XmlWriteGesTerras, nullptr);
    kind("openingstijden", nullptr, &M::XmlReadOpeningstijden);
    FKinds[QStringLiteral("openingstijden")].Writer = [this](xmlNodePtr root) {
        FHelper->XmlWriteOpeningstijden(root, QStringLiteral("openingstijden"));
    };
    kind("schenktijden", &M::XmlWriteSchenktijden, &M::XmlReadSchenktijden);
    kind("speelautomaten", &M::XmlWriteSpeelautomaat, &M::XmlReadSpeelautomaten);
    kind("extra info", &M::XmlWriteExtraInfo, &M::XmlReadExtraInfo);
    kind("aantekeningen", &M::XmlWriteAantekening, &M::XmlReadAantekeningen);
}

// --- generic column tables ----------------------------------------------------------

void TmodXmlMotorHelper::WriteColumns(xmlNodePtr Record, const TOraQuery& Row,
                                      const TColumnTable& Columns) const
{
    // Each entry yields an element, also for a null column, so the number and order of the
    // elements do not depend on the data. The kind decides how the value is put into text; kinds
    // without a case of their own go out as the plain field text.
    for (const TColumnSpec& c : Columns) {
        QString text;
        switch (c.Kind) {
        case vkHundredths: text = FieldIntegerValueDiv100(Row, c.Column); break;
        case vkTime: text = ForceTimeValue(Row, c.Column); break;
        // A null area counts as 0, so the record still gets a capacity text.
        case vkCapacity: {
            const QVariant area = Row.FieldByName(c.Column);
            text = Capaciteit(area.isNull() ? 0 : FieldValueToInt64(area));
            break;
        }
        // Null is sent as "0" here; any other value falls through to the plain field text.
        case vkIntOrZero:
            if (Row.FieldByName(c.Column).isNull()) {
                text = QStringLiteral("0");
                break;
            }
            [[fallthrough]];
        default: text = FieldValue(Row, c.Column); break;
        }
        AddXMLChildText(Record, c.Element, text);
    }
}

// Handles a record that may be partial: each element present gets an update of its own and a
// missing one leaves its column as stored. That is the difference from UpdateRowFromRecord, which
// sets the whole list of columns.
void TmodXmlMotorImportExport::UpdateColumnsFromRecord(const QString& Table, int ID, xmlNodePtr Record,
                                                       const TColumnTable& Columns)
{
    for (const TColumnSpec& c : Columns) {
        xmlNodePtr child = ChildNamed(Record, c.Element);
        if (!child)
            continue;
        const QString text = GetXMLNodeText(child);
        switch (c.Kind) {
        // A width in the column table goes before the schema's width, so an entry can keep a text
        // shorter than the column allows.
        case vkText:
            UpdateColumn(Table, c.Column, c.Width > 0 ? c.Width : SchemaWidth(Table, c.Column), ckText, text,
                         ID);
            break;
        case vkNumber: UpdateColumn(Table, c.Column, 0, ckNumber, text, ID); break;
        case vkDate: UpdateColumn(Table, c.Column, 0, ckDate, text, ID); break;
        // For this kind c.Column is a prefix such as "POST_" and names no column. The method
        // updates the company in FBedrijfID and takes neither the table nor the ID.
        case vkPostcode: UpdateBedrijfPostcode(child, c.Column); break;
        case vkDescription: {
            // Dropping the last two letters turns the column into its lookup table: RECHTSVORMNR
            // gives RECHTSVORM, with key RECHTSVORMID. A new entry of this kind has to follow that
            // naming.
            const QString lookup = c.Column.chopped(2);
            QorAssert(IsColumnName(lookup), QStringLiteral("UpdateColumnsFromRecord: %1").arg(lookup));
            // The record carries a description and the company row a number. The comparison
            // ignores case, the sort puts the lowest identifier first when descriptions are equal,
            // and a text that is not found gives -1, which is then stored.
            const int id = Db().GetInteger(
                QStringLiteral("SELECT %1ID FROM %1 WHERE LOWER(BESCHRIJVING) = LOWER(:tekst) ORDER BY %1ID")
                    .arg(lookup),
                {{QStringLiteral("tekst"), text}}, -1);
            // The number also replaces the description in the record itself, so code that reads
            // this node afterwards finds the identifier and not the text.
            SetXMLNodeText(child, QString::number(id));
            UpdateColumn(Table, c.Column, 0, ckNumber, QString::number(id), ID);
            break;
        }
        // Kinds meant for whole rows, such as vkHundredths, raise an error, so a wrong entry in a
        // table shows up at once and does not silently lose a value.
        default:
            throw EXmlMotorError(
                QStringLiteral("UpdateColumnsFromRecord: no generic update for %1").arg(c.Column));
        }
    }
}

// Sets all listed columns in a single update, first the fixed ones and then those of the table.
// There is no test for an absent element: its column is written as well, from an empty text, so a
// record has to be complete. The row must exist already; callers insert a bare one first.
void TmodXmlMotorImportExport::UpdateRowFromRecord(const QString& Table, int ID, xmlNodePtr Record,
                                                   const TColumnTable& Columns, const TSqlParams& Fixed)
{
    QorAssert(IsColumnName(Table), QStringLiteral("UpdateRowFromRecord: %1").arg(Table));
    QStringList sets;
    TSqlParams params;
    // The parameter's name comes from the number of values bound so far, so no two columns share
    // one. For a room the fixed BEDRIJFNR becomes :v0 and NUMMER, the first of its table, :v1.
    const auto bind = [&](const QString& column, const QVariant& value) {
        QorAssert(IsColumnName(column), QStringLiteral("UpdateRowFromRecord: %1").arg(column));
        const QString name = QStringLiteral("v%1").arg(params.size());
        sets << column + QStringLiteral(" = :") + name;
        params.append({name, value});
    };
    for (const auto& [column, value] : Fixed)
        bind(column, value);
    for (const TColumnSpec& c : Columns) {
        xmlNodePtr child = ChildNamed(Record, c.Element);
        const QString text = ReadNodeText(child);
        switch (c.Kind) {
        case vkText: {
            const int width = c.Width > 0 ? c.Width : SchemaWidth(Table, c.Column);
            bind(c.Column, Cut(text, width));
            break;
        }
        case vkIntOrMinus1: bind(c.Column, StrToIntOrMinus1(text)); break;
        case vkIntOrZero: bind(c.Column, StrToIntOrZero(text)); break;
        case vkHundredths: bind(c.Column, Hundredths(text)); break;
        // A date goes into the statement as text in the notation of the database in use, so it
        // bypasses bind and needs its own name check. A date of 0 or less is stored as NULL.
        case vkNodeDate: {
            const TDateTime date = ReadNodeDate(child);
            QorAssert(IsColumnName(c.Column), QStringLiteral("UpdateRowFromRecord: %1").arg(c.Column));
            sets << c.Column + QStringLiteral(" = ") +
                        (date > 0 ? DateTimeToSQL(date, Db().DatabaseType()) : QStringLiteral("NULL"));
            break;
        }
        default:
            throw EXmlMotorError(QStringLiteral("UpdateRowFromRecord: no row update for %1").arg(c.Column));
        }
    }
    // With nothing to set, the statement would have an empty SET clause.
    if (sets.isEmpty())
        return;
    // The key column is the table's name with ID behind it, as in TERRAS and TERRASID; a table
    // that does not follow this cannot be updated here.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE %1 SET %2 WHERE %1ID = %3")
                                 .arg(Table, sets.join(QStringLiteral(", ")))
                                 .arg(ID),
                             params);
}

// The custom fields of an entity are not fixed in code: their names come from the table SH_ plus
// the entity, and each is sought in the record as an element with that name in lower case. Fields
// the record lacks keep their value.
void TmodXmlMotorImportExport::ReadAPVFieldValues(xmlNodePtr Record, const QString& Entity, int ID)
{
    const QString e = TmodXmlMotorHelper::CustomFieldEntity(Entity, "ReadAPVFieldValues");
    QStringList names;
    {
        // The names are gathered first, so that the query handle is gone at the end of this block,
        // before the updates start.
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM SH_%1").arg(e));
        for (q->First(); !q->Eof(); q->Next())
            names << FieldValueToString(q->FieldByName(QStringLiteral("NAAM")));
    }
    for (const QString& name : names) {
        xmlNodePtr child = ChildNamed(Record, name.toLower());
        if (child)
            RequireData(Data(), "ReadAPVFieldValues").UpdateShadowField(e, name, ReadNodeText(child), ID);
    }
}

// --- the company --------------------------------------------------------------------

QString TmodXmlMotorImportExport::PostbusText(const QString& Text)
{
    // "1234" becomes "Postbus 1234"; a text with anything but digits, such as "Postbus 1234",
    // stays as it is. The empty text is tested apart and stays empty, so no bare "Postbus"
    // appears.
    return IsDigitsOnly(Text) && !Text.isEmpty() ? QStringLiteral("Postbus ") + Text : Text;
}

void TmodXmlMotorImportExport::XmlWriteBedrijf(xmlNodePtr ANode)
{
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("SELECT * FROM BEDRIJF WHERE BEDRIJFID=%d"), {FBedrijfID});
    // An unknown company adds nothing at all, not even an empty element. The list kinds differ in
    // this: they add their list element before they look for rows.
    if (q->RecordCount() == 0)
        return;
    if (q->RecordCount() > 1)
        throw EXmlMotorError(QStringLiteral("Error in %1.%2: %3")
                                 .arg(QStringLiteral("TmodXmlMotorImportExport"),
                                      QStringLiteral("XmlWriteBedrijf"),
                                      QStringLiteral("Recordset gebruiker levert <> 1 waarde op")));
    TmodDataParent& data = RequireData(Data(), "XmlWriteBedrijf");
    const TmodXmlMotorHelper& h = *FHelper;
    const auto value = [&](const char* column) { return h.FieldValue(*q, QString::fromLatin1(column)); };
    xmlNodePtr r = AddRecord(ANode, QStringLiteral("bedrijf"));
    const auto add = [&](const char* element, const QString& text) {
        AddXMLChildText(r, QString::fromLatin1(element), text);
    };
    // Elements named as their column, in this order.
    const auto plain = [&](std::initializer_list<const char*> elements) {
        for (const char* e : elements)
            add(e, value(e));
    };
    add("bedrijfid", value("BEDRIJFID"));
    // The names are crossed over on purpose of the exchange format: column NAAM is the trade name
    // and travels as "handelsnaam". BedrijfReadColumns crosses them back, so a change on one side
    // alone would swap the two names on each round trip.
    add("naam", value("HANDELSNAAM"));
    add("handelsnaam", value("NAAM"));
    plain({"straatnaam", "straatnummer", "straatletter", "straat"});
    QString cijfers, letters, postcode;
    // The digits and letters sent are split from POSTCODE at this point and not taken from their
    // own columns, so the three elements agree with each other.
    NormalizePostcodeString(value("POSTCODE"), cijfers, letters, postcode, false, false);
    add("postcode", postcode);
    add("postcodecijfer", cijfers);
    add("postcodeletter", letters);
    plain({"postbusnummer", "plaats", "post_straat", "post_straatnaam", "post_straatnummer",
           "post_straatletter", "post_postcode", "post_plaats", "postbusnummer", "postb_postcode",
           "postb_plaats", "telefoonnummer"});
    add("stadsdeel", data.GetStadsdeelFromSubject(FSubjectID));
    add("stadsdeelcode", data.GetStadsdeelCodeFromSubject(FSubjectID));
    // A negative district identifier, as for a subject without one, goes out as 0.
    add("stadsdeelnr", QString::number(qMax(0, data.GetStadsdeelIDFromSubject(FSubjectID))));
    plain({"mobielnummer", "faxnummer", "emailadres", "beschrijving", "webpagina", "kvknummer",
           "kvkinschrijfdatum", "kvkgechecked", "checkbibob"});
    // Worked out for the product type of the current process; the column HEEFTVERGUNNING is not
    // consulted. The same company can therefore give "1" in one process and "0" in another.
    const int produkt = data.GetProduktTypeNrFromProcesID(FProcesID);
    add("heeftvergunning",
        data.SubjectHeeftVergunning(FSubjectID, produkt) ? QStringLiteral("1") : QStringLiteral("0"));
    plain({"aanvraagnaam", "pref_adres"});
    // The preferred address is sent a second time under fixed names, so a model need not choose. 0
    // is the visiting address, which an empty preference also gives, 1 the postal address and any
    // other number the post office box.
    switch (StrToIntOrZero(value("PREF_ADRES"))) {
    case 0:
        add("fav_straat", value("STRAAT"));
        add("fav_postcode", value("POSTCODE"));
        add("fav_plaats", value("PLAATS"));
        break;
    case 1:
        add("fav_straat", value("POST_STRAAT"));
        add("fav_postcode", value("POST_POSTCODE"));
        add("fav_plaats", value("POST_PLAATS"));
        break;
    default:
        add("fav_straat", PostbusText(value("POSTBUSNUMMER")));
        add("fav_postcode", PostbusText(value("POSTB_POSTCODE")));
        add("fav_plaats", PostbusText(value("POSTB_PLAATS")));
        break;
    }
    plain({"kadaster"});
    const QVariant vorm = q->FieldByName(QStringLiteral("ONDERNEMINGSVORMNR"));
    // For a null number both elements are left out of the record; the legal form below is treated
    // likewise.
    if (!vorm.isNull()) {
        add("ondernemingsvormnr", value("ONDERNEMINGSVORMNR"));
        add("ondernemingsvorm",
            data.GetOndernemingsVormBeschrijving(static_cast<int>(FieldValueToInt64(vorm))));
    }
    add("ondernemingstype", value("ONDERNEMINGSTYPENR"));
    const QVariant rechtsvorm = q->FieldByName(QStringLiteral("RECHTSVORMNR"));
    if (!rechtsvorm.isNull()) {
        add("rechtsvormnr", value("RECHTSVORMNR"));
        add("rechtsvorm", data.GetRechtsvormBeschrijving(static_cast<int>(FieldValueToInt64(rechtsvorm))));
    }
    plain({"datumplafondontheffing", "bestregakkoord", "bijzonderheden"});
    add("soort", Db().GetTextFmt(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = %d"),
                                 {FSubjectID}));
    plain({"doe_integratie", "ismonument"});
    // Custom fields hang on the subject and not on the company row, hence the other identifier.
    // XmlReadBedrijf reads them back under the same entity.
    FHelper->WriteAPVFieldValues(r, QStringLiteral("SUBJECT"), FSubjectID);
}

// Stores one postcode in three columns: digits, letters and the normalized whole. With prefix
// "POST_" these are POST_POSTCODECIJFER, POST_POSTCODELETTER and POST_POSTCODE, so all three have
// to exist for each prefix.
void TmodXmlMotorImportExport::UpdateBedrijfPostcode(xmlNodePtr Node, const QString& Prefix)
{
    static const QStringList prefixes{QString(), QStringLiteral("POST_"), QStringLiteral("POSTB_")};
    // The prefix becomes part of the column names in the statement, so anything but the three
    // known ones is refused.
    QorAssert(prefixes.contains(Prefix), QStringLiteral("UpdateBedrijfPostcode: prefix %1").arg(Prefix));
    QString cijfers, letters, postcode;
    NormalizePostcodeString(GetXMLNodeText(Node), cijfers, letters, postcode, false, false);
    const QString where = QStringLiteral(" WHERE BEDRIJFID = %1").arg(FBedrijfID);
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE BEDRIJF SET %1POSTCODECIJFER = :cijfers, %1POSTCODELETTER = :letters")
                .arg(Prefix) +
            where,
        {{QStringLiteral("cijfers"), cijfers}, {QStringLiteral("letters"), letters}});
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE BEDRIJF SET %1POSTCODE = :postcode").arg(Prefix) + where,
                             {{QStringLiteral("postcode"), postcode}});
}

void TmodXmlMotorImportExport::XmlReadBedrijf(xmlNodePtr Record)
{
    // Without a record or a company there is no row to update, and the subject is then left alone
    // too.
    if (!Record || FBedrijfID < 0)
        return;
    UpdateColumnsFromRecord(QStringLiteral("BEDRIJF"), FBedrijfID, Record, BedrijfReadColumns());
    // Has to follow the column updates: for elements the record lacks it reads the company row
    // back, and it should find the new values there.
    UpdateSubjectFromBedrijf(Record);
    ReadAPVFieldValues(Record, QStringLiteral("SUBJECT"), FSubjectID);
}

// Copies the company's name, address and telephone to the subject, which keeps them a second time.
// Each value comes from the record when its element is there and otherwise from the company row,
// so a partial record does not blank the subject's copy of those fields.
void TmodXmlMotorImportExport::UpdateSubjectFromBedrijf(xmlNodePtr Record)
{
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("select naam, straatnaam, straatnummer, straatletter, "
                                         "telefoonnummer, plaats, aanvraagnaam from bedrijf where "
                                         "bedrijfid = %d"),
                          {FBedrijfID});
    const auto stored = [&](const char* column) {
        return FieldValueToString(q->FieldByName(QString::fromLatin1(column)));
    };
    const auto element = [&](const char* name, const char* column) {
        xmlNodePtr child = ChildNamed(Record, QString::fromLatin1(name));
        return child ? ReadNodeText(child) : stored(column);
    };
    QString straat;
    // The presence of the street name decides for the whole street line. With it the name, number
    // and letter all come from the record, without it all three come from the row, so parts of two
    // addresses are never mixed.
    if (ChildNamed(Record, QStringLiteral("straatnaam"))) {
        const int nummer = StrToIntOrMinus1(ReadNodeText(ChildNamed(Record, QStringLiteral("straatnummer"))));
        straat = MakeStraat(ReadNodeText(ChildNamed(Record, QStringLiteral("straatnaam"))), nummer,
                            ReadNodeText(ChildNamed(Record, QStringLiteral("straatletter"))), false);
    } else {
        const QVariant nummer = q->FieldByName(QStringLiteral("straatnummer"));
        straat = MakeStraat(stored("straatnaam"),
                            nummer.isNull() ? 0 : static_cast<int>(FieldValueToInt64(nummer)),
                            stored("straatletter"), false);
    }
    // The subject carries the trade name, BEDRIJF.NAAM, which travels as "handelsnaam".
    UpdateSubject(FSubjectID, element("handelsnaam", "naam").left(80), straat.left(60),
                  element("plaats", "plaats").left(50), element("telefoonnummer", "telefoonnummer").left(15),
                  element("aanvraagnaam", "aanvraagnaam").left(50),
                  ReadNodeText(ChildNamed(Record, QStringLiteral("soort"))).left(30));
}

// --- rooms --------------------------------------------------------------------------

QString TmodXmlMotorHelper::Capaciteit(qint64 OppervlakteHonderdsten)
{
    // The area comes in hundredths: 10000 is 100.00, times 0.0038 makes 0.38, and the text becomes
    // "0,38 m³ / s". The separators are set here, so the result does not depend on the system's
    // settings.
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    const double m3s = static_cast<double>(OppervlakteHonderdsten) / 100.0 * 0.0038;
    return FloatToStrMaxDecimals(2, comma, m3s) + QStringLiteral(" m³ / s");
}

// The list element is added before the query, so a company without rooms still yields an empty
// list.
void TmodXmlMotorHelper::XMlWriteLokaliteit(xmlNodePtr ANode)
{
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("lokaliteiten"));
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM LOKALITEIT WHERE BEDRIJFNR = %d ORDER BY NUMMER"), {FBedrijfID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("lokaliteit"));
        // The attribute is there but stays empty; the room's number travels in the child element
        // of the same name, written by WriteColumns.
        AddEmptyAttribute(r, "nummer");
        WriteColumns(r, *q, LokaliteitWriteColumns());
        WriteAPVFieldValues(
            r, QStringLiteral("LOKALITEIT"),
            static_cast<int>(FieldValueToInt64(q->FieldByName(QStringLiteral("LOKALITEITID")))));
    }
}

void TmodXmlMotorImportExport::XmlWriteGesLokaliteiten(xmlNodePtr ANode)
{
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("glokaliteiten"));
    // Gives the key of the company's copy in the snapshot, which the rooms there refer to in
    // GES_BEDRIJFNR. With -1 there is no such copy and the list stays empty.
    const int ges = RequireData(Data(), "XmlWriteGesLokaliteiten").IsInAanvraag(FSubjectID, true);
    if (ges == -1)
        return;
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM GES_LOK WHERE GES_BEDRIJFNR = %d ORDER BY NUMMER"), {ges});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("glokaliteit"));
        AddEmptyAttribute(r, "nummer");
        FHelper->WriteColumns(r, *q, TmodXmlMotorHelper::GesLokaliteitWriteColumns());
    }
}

// Works record by record: each one updates, adds or deletes a room. Stored rooms that the list
// does not mention are left alone, other than with the terraces, where a missing one is deleted.
void TmodXmlMotorImportExport::XmlReadLokaliteiten(xmlNodePtr Root)
{
    if (FBedrijfID < 0)
        return;
    const QString lokaliteit = QStringLiteral("LOKALITEIT");
    for (xmlNodePtr record : Records(Root)) {
        const QString status = ReadNodeText(ChildNamed(record, QStringLiteral("updatestatus"))).toLower();
        int id = StrToIntOrMinus1(ReadNodeText(ChildNamed(record, QStringLiteral("lokaliteitid"))));
        // Done before the first statement for this record, so a room of another company is neither
        // updated nor deleted. An identifier of -1 has to pass, because it announces a new room.
        RequireOwnRow(lokaliteit, id, QStringLiteral("BEDRIJFNR"), FBedrijfID);
        if (status == u"delete" && id >= 0) {
            // The custom field values refer to the room through LOKALITEITNR, so they go first;
            // otherwise they would be left without a room.
            Db().ExecuteSQLStatementFmt(QStringLiteral("DELETE FROM SHV_LOKALITEIT WHERE LOKALITEITNR=%d"),
                                        {id});
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("DELETE FROM LOKALITEIT WHERE LOKALITEITID=%d AND BEDRIJFNR=%d"),
                {id, FBedrijfID});
            continue;
        }
        // Also true for -1. The new room gets a number from the generator, not the one the record
        // carried, and starts as a bare row with its key and company. The update below then fills
        // new and existing rooms in the same way.
        if (Db().CountRecordFmt(
                QStringLiteral("select count(lokaliteitid) from LOKALITEIT where lokaliteitid=%d"), {id}) ==
            0) {
            id = Db().GetAnyID(QStringLiteral("GEN_LOKALITEITID"));
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("insert into LOKALITEIT (lokaliteitid, bedrijfnr) values (%d, %d)"),
                {id, FBedrijfID});
        }
        UpdateRowFromRecord(lokaliteit, id, record, LokaliteitReadColumns(),
                            {{QStringLiteral("BEDRIJFNR"), FBedrijfID}});
        // Uses the identifier as it stands after a possible insert, so the custom fields of a new
        // room are stored under its new key.
        ReadAPVFieldValues(record, lokaliteit, id);
    }
}

// --- terraces -----------------------------------------------------------------------

void TmodXmlMotorHelper::XmlWriteTerrasFields(const TOraQuery& DS, xmlNodePtr ANode) const
{
    WriteColumns(ANode, DS, TerrasWriteColumns());
}

void TmodXmlMotorHelper::XmlWriteTerras(xmlNodePtr ANode)
{
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("terrassen"));
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM TERRAS WHERE BEDRIJFNR = %d ORDER BY NUMMER"), {FBedrijfID});
    // The number sent is the position counted from 0 in the order of NUMMER, not the stored
    // NUMMER, so gaps in the stored numbers do not show. Three terraces go out as 0, 1 and 2.
    int position = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("terras"));
        AddXMLChildInt(r, QStringLiteral("nummer"), position++);
        AddXMLChildText(r, QStringLiteral("terrasid"), FieldValue(*q, QStringLiteral("TERRASID")));
        XmlWriteTerrasFields(*q, r);
    }
}

void TmodXmlMotorImportExport::XmlWriteGesTerras(xmlNodePtr ANode)
{
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("ges_terrassen"));
    // As with the rooms, -1 means that the snapshot holds no copy of this company, and the list
    // stays empty.
    const int ges = RequireData(Data(), "XmlWriteGesTerras").IsInAanvraag(FSubjectID, true);
    if (ges == -1)
        return;
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM GES_TERRAS WHERE GES_BEDRIJFNR = %d ORDER BY NUMMER"), {ges});
    int position = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("ges_terras"));
        AddXMLChildInt(r, QStringLiteral("nummer"), position++);
        FHelper->XmlWriteTerrasFields(*q, r);
    }
}

// Takes the list as the complete set of terraces. The stored identifiers are collected first, each
// record strikes out its own, and what remains at the end is deleted. A list without records
// therefore removes all terraces of the company.
void TmodXmlMotorImportExport::XmlReadTerrassen(xmlNodePtr Root)
{
    if (FBedrijfID < 0)
        return;
    const QString terras = QStringLiteral("TERRAS");
    TIntegerList stored;
    Db().GetIntegerListFmt(QStringLiteral("select terrasid from terras where BEDRIJFNR=%d"), {FBedrijfID},
                           stored, -1, true, false);
    int position = 0;
    for (xmlNodePtr record : Records(Root)) {
        ++position;
        int id = StrToIntOrMinus1(ReadNodeText(ChildNamed(record, QStringLiteral("terrasid"))));
        RequireOwnRow(terras, id, QStringLiteral("BEDRIJFNR"), FBedrijfID);
        // Struck out before the identifier may be replaced by a new one below. A terrace left in
        // this list by mistake would be deleted at the end.
        stored.Remove(id);
        // An identifier that names no terrace makes a new one rather than losing the record.
        if (id <= 0 ||
            Db().CountRecordFmt(QStringLiteral("select count(*) from terras where terrasid=%d"), {id}) == 0) {
            id = Db().GetAnyID(QStringLiteral("GEN_TERRASID"));
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("INSERT INTO TERRAS (TERRASID, BEDRIJFNR) VALUES (%d, %d)"), {id, FBedrijfID});
        }
        // The place in the document becomes the number, counted from 1; the record's own "nummer"
        // is not read. Moving a record in the list thus changes the order of the terraces.
        UpdateRowFromRecord(terras, id, record, TerrasReadColumns(), {{QStringLiteral("NUMMER"), position}});
    }
    for (int i = 0; i < stored.Count(); ++i) {
        // The hours of a terrace refer to it by TERRASNR and have to go before the terrace itself.
        Db().ExecuteSQLStatementFmt(QStringLiteral("DELETE FROM TERRASOPTIJDEN WHERE TERRASNR=%d"),
                                    {stored[i]});
        Db().ExecuteSQLStatementFmt(QStringLiteral("DELETE FROM TERRAS WHERE TERRASID=%d"), {stored[i]});
    }
}

// --- opening and serving hours ------------------------------------------------------

void TmodXmlMotorHelper::XmlWriteOpeningstijden(xmlNodePtr ANode, const QString& ANodeName)
{
    xmlNodePtr list = AddRecord(ANode, ANodeName);
    TQueryHandle q = Db().OpenQueryFmt(QStringLiteral("SELECT * FROM BEDRIJFOPTIJDEN  WHERE BEDRIJFNR = %d"),
                                       {FBedrijfID});
    // There are seven records in day order, whatever is stored. A day without a row gets the same
    // four time elements with empty text, so a model can count on their presence.
    for (int dag = 1; dag <= 7; ++dag) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("openingstijd"));
        AddXMLChildInt(r, QStringLiteral("dagnr"), dag);
        AddXMLChildText(r, QStringLiteral("dag"), IntToDag(dag));
        bool found = false;
        // The rows come in no set order, so the result is gone through from the start for each
        // day. The first row of a day is used and any further one ignored.
        for (q->First(); !q->Eof() && !found; q->Next()) {
            const QVariant day = q->FieldByName(QStringLiteral("DAG"));
            if (day.isNull() || FieldValueToInt64(day) != dag)
                continue;
            found = true;
            for (const char* field : {"van1", "tot1", "van2", "tot2"})
                AddXMLChildText(r, QString::fromLatin1(field),
                                ForceTimeValue(*q, QString::fromLatin1(field)));
        }
        if (!found)
            for (const char* field : {"van1", "tot1", "van2", "tot2"})
                AddXMLChildText(r, QString::fromLatin1(field), QString());
    }
}

void TmodXmlMotorImportExport::XmlWriteSchenktijden(xmlNodePtr ANode)
{
    // The serving hours have two forms: one record with free texts for hours around an activity,
    // or seven records with a time from and to. Without stored rows the list stays empty, so here
    // the seven days do not appear by themselves.
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("schenktijden"));
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM SCHENKTIJDEN WHERE BEDRIJFNR = %d ORDER BY DAG, SCHENKTIJDENID"),
        {FBedrijfID});
    if (q->RecordCount() == 0)
        return;
    const TmodXmlMotorHelper& h = *FHelper;
    q->First();
    // The first row decides the form for the whole company. The rows are sorted by day, and
    // XmlReadSchenktijden stores the activity form on day 1, so that row comes first.
    const QVariant rond = q->FieldByName(QStringLiteral("RONDACTIVITEIT"));
    if (!rond.isNull() && FieldValueToInt64(rond) != 0) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("schenktijd"));
        AddXMLChildText(r, QStringLiteral("dag"), QString());
        AddXMLChildText(r, QStringLiteral("rondactiviteit"), QStringLiteral("1"));
        AddXMLChildText(r, QStringLiteral("vanvoor"), h.FieldValue(*q, QStringLiteral("VANVOOR")));
        AddXMLChildText(r, QStringLiteral("totna"), h.FieldValue(*q, QStringLiteral("TOTNA")));
        AddXMLChildText(r, QStringLiteral("van"), QString());
        AddXMLChildText(r, QStringLiteral("tot"), QString());
        return;
    }
    for (int dag = 1; dag <= 7; ++dag) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("schenktijd"));
        AddXMLChildText(r, QStringLiteral("rondactiviteit"), QStringLiteral("0"));
        AddXMLChildText(r, QStringLiteral("vanvoor"), QString());
        AddXMLChildText(r, QStringLiteral("totna"), QString());
        AddXMLChildInt(r, QStringLiteral("dagnr"), dag);
        AddXMLChildText(r, QStringLiteral("dag"), TmodXmlMotorHelper::IntToDag(dag));
        QString van, tot;
        // Of several rows for a day the one with the lowest SCHENKTIJDENID counts, because of the
        // sort in the query. A day without a row sends empty times.
        for (q->First(); !q->Eof(); q->Next()) {
            const QVariant day = q->FieldByName(QStringLiteral("DAG"));
            if (!day.isNull() && FieldValueToInt64(day) == dag) {
                van = h.ForceTimeValue(*q, QStringLiteral("VAN"));
                tot = h.ForceTimeValue(*q, QStringLiteral("TOT"));
                break;
            }
        }
        AddXMLChildText(r, QStringLiteral("van"), van);
        AddXMLChildText(r, QStringLiteral("tot"), tot);
    }
}

namespace {

// A time of day in the invariant format; an empty or unreadable text is midnight (0).
TDateTime ReadTime(const QString& Text, const TFormatSettings& Settings)
{
    // Parsed into a local variable, so a failed attempt cannot pass on a half-set value.
    TDateTime time = 0;
    if (!TryStrToTime(Text.trimmed(), time, Settings))
        return 0;
    return time;
}

// The day a record names: 1 (Sunday) to 7; 0 for any other text, which names no day.
int RecordDay(const TmodXmlMotorImportExport& Module, xmlNodePtr Record)
{
    const int dag = StrToIntOrMinus1(
        Module.ReadNodeText(TmodXmlMotorImportExport::ChildNamed(Record, QStringLiteral("dagnr"))));
    return dag >= 1 && dag <= 7 ? dag : 0;
}

} // namespace

// Takes the list as the whole week: days with a record are stored and the others deleted. Records
// for days 2 and 3 alone thus remove the hours of days 1, 4, 5, 6 and 7. An empty list changes
// nothing.
void TmodXmlMotorImportExport::XmlReadOpeningstijden(xmlNodePtr Root)
{
    const std::vector<xmlNodePtr> records = Records(Root);
    if (records.empty() || FBedrijfID < 0)
        return;
    TmodDataParent& data = RequireData(Data(), "XmlReadOpeningstijden");
    const TFormatSettings& settings = FHelper->FormatSettings();
    std::set<int> pending{1, 2, 3, 4, 5, 6, 7};
    for (xmlNodePtr record : records) {
        const int dag = RecordDay(*this, record);
        // Such a record strikes no day from the pending set, so it does not protect any stored day
        // from the deletion below.
        if (dag == 0) {
            Log().AddLog(ltError,
                         QStringLiteral("XmlReadOpeningstijden: a record without a day is left out"));
            continue;
        }
        pending.erase(dag);
        const auto time = [&](const char* name) {
            return ReadTime(ReadNodeText(ChildNamed(record, QString::fromLatin1(name))), settings);
        };
        // Missing or unreadable times arrive here as 0, which is midnight.
        data.SetBedrijfOpTijden(time("van1"), time("tot1"), time("van2"), time("tot2"), FBedrijfID, dag);
    }
    for (int dag : pending)
        Db().ExecuteSQLStatementFmt(
            QStringLiteral("delete from bedrijfoptijden where bedrijfnr=%d and dag=%d"), {FBedrijfID, dag});
}

void TmodXmlMotorImportExport::XmlReadSchenktijden(xmlNodePtr Root)
{
    const std::vector<xmlNodePtr> records = Records(Root);
    if (records.empty() || FBedrijfID < 0)
        return;
    const TDatabaseType dt = Db().DatabaseType();
    const TFormatSettings& settings = FHelper->FormatSettings();
    // Decides between insert and update. The count is asked again for each record, so a second
    // record for the same day updates the row that the first one inserted.
    const auto hasDay = [&](int dag) {
        return Db().GetIntegerFmt(
                   QStringLiteral("select count(SCHENKTIJDENID) from SCHENKTIJDEN where bedrijfnr = "
                                  "%d and dag = %d"),
                   {FBedrijfID, dag}, 0) >= 1;
    };
    std::set<int> pending{1, 2, 3, 4, 5, 6, 7};
    // The first record alone decides the form. In the activity form the other records are not
    // looked at.
    if (GetXMLNodeBoolean(ChildNamed(records.front(), QStringLiteral("rondactiviteit")))) {
        xmlNodePtr first = records.front();
        const TSqlParams params{
            {QStringLiteral("vanvoor"), ReadNodeText(ChildNamed(first, QStringLiteral("vanvoor"))).left(40)},
            {QStringLiteral("totna"), ReadNodeText(ChildNamed(first, QStringLiteral("totna"))).left(40)}};
        // This form has no times of its own, so the row gets 8:00 to 23:00. XmlWriteSchenktijden
        // sends empty times for it, and these two values do not reach the model.
        const QString van = TimeToSQL(EncodeTime(8, 0, 0, 0), dt),
                      tot = TimeToSQL(EncodeTime(23, 0, 0, 0), dt);
        if (!hasDay(1))
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "INSERT INTO SCHENKTIJDEN (SCHENKTIJDENID, BEDRIJFNR, RONDACTIVITEIT, DAG, VAN, "
                           "TOT, VANVOOR, TOTNA) VALUES (%s, %d, 1, 1, %s, %s, :vanvoor, :totna)"),
                       NextKeySQL(QStringLiteral("GEN_SCHENKTIJDENID"), 1, dt), FBedrijfID, van, tot),
                params);
        else
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "UPDATE SCHENKTIJDEN SET VAN = %s, TOT = %s, RONDACTIVITEIT = 1, VANVOOR = "
                           ":vanvoor, TOTNA = :totna WHERE BEDRIJFNR = %d AND DAG = 1"),
                       van, tot, FBedrijfID),
                params);
        // Only day 1 is kept, so the deletion below clears days 2 to 7. Left-over day rows would
        // not show in this form, but they would come back into view once it is given up.
        pending.erase(1);
    } else {
        for (xmlNodePtr record : records) {
            const int dag = RecordDay(*this, record);
            if (dag == 0) {
                Log().AddLog(ltError,
                             QStringLiteral("XmlReadSchenktijden: a record without a day is left out"));
                continue;
            }
            pending.erase(dag);
            const QString van =
                TimeToSQL(ReadTime(ReadNodeText(ChildNamed(record, QStringLiteral("van"))), settings), dt);
            const QString tot =
                TimeToSQL(ReadTime(ReadNodeText(ChildNamed(record, QStringLiteral("tot"))), settings), dt);
            // The update also clears VANVOOR and TOTNA and resets RONDACTIVITEIT. Without that,
            // day 1 would keep the marks of an earlier activity form and the writer would go on
            // sending that form.
            if (!hasDay(dag))
                Db().ExecuteSQLStatement(Format(
                    QStringLiteral("INSERT INTO SCHENKTIJDEN (SCHENKTIJDENID, BEDRIJFNR, "
                                   "RONDACTIVITEIT, DAG, VAN, TOT) VALUES (%s, %d, 0, %d, "
                                   "%s, %s)"),
                    NextKeySQL(QStringLiteral("GEN_SCHENKTIJDENID"), 1, dt), FBedrijfID, dag, van, tot));
            else
                Db().ExecuteSQLStatement(
                    Format(QStringLiteral("UPDATE SCHENKTIJDEN SET RONDACTIVITEIT = 0, VAN = %s, "
                                          "TOT = %s, VANVOOR = NULL, TOTNA = NULL WHERE "
                                          "BEDRIJFNR = %d AND DAG = %d"),
                           van, tot, FBedrijfID, dag));
        }
    }
    // Days that no record named lose their row, in both forms.
    for (int dag : pending)
        Db().ExecuteSQLStatementFmt(QStringLiteral("delete from SCHENKTIJDEN where bedrijfnr=%d and dag=%d"),
                                    {FBedrijfID, dag});
}

// --- gaming machines ----------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteSpeelautomaat(xmlNodePtr ANode)
{
    // The list and the records in it have the same element name, so a reader has to tell them
    // apart by their level.
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("speelautomaten"));
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM SPEELAUTO WHERE BEDRIJFNR = %d ORDER BY SPEELAUTOID"), {FBedrijfID});
    const TmodXmlMotorHelper& h = *FHelper;
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("speelautomaten"));
        const auto add = [&](const char* element, const QString& text) {
            AddXMLChildText(r, QString::fromLatin1(element), text);
        };
        add("speelautoid", h.FieldValue(*q, QStringLiteral("SPEELAUTOID")));
        add("typenr", h.FieldValue(*q, QStringLiteral("SPEELAUTOTYPENR")));
        // A machine without an operator gets an empty name and no query is run for it. The name is
        // sent for display: XmlReadSpeelautomaten does not read it back.
        const QVariant exploitant = q->FieldByName(QStringLiteral("EXPLOITANTNR"));
        add("naamexploitant",
            exploitant.isNull()
                ? QString()
                : Db().GetTextFmt(QStringLiteral("SELECT NAAM FROM EXPLOITANT WHERE EXPLOITANTID = %d"),
                                  {static_cast<int>(FieldValueToInt64(exploitant))}));
        add("serienummer", h.FieldValue(*q, QStringLiteral("SERIENUMMER")));
        add("kleur", h.FieldValue(*q, QStringLiteral("KLEUR")));
        add("nummervergunning", h.FieldValue(*q, QStringLiteral("REGNUMMEREXPVERGUNNING")));
        // The machine keeps only the date its operating permit runs to; there is no date of issue.
        add("datumvergunning", QString());
        add("einddatumvergunning", h.FieldValue(*q, QStringLiteral("DATUMEXPVERGUNNING")));
    }
}

void TmodXmlMotorImportExport::GetSpeelautomaatIDs(TIntegerList& List)
{
    List.Clear();
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("SELECT * FROM SPEELAUTO WHERE BEDRIJFNR = %d"), {FBedrijfID});
    for (q->First(); !q->Eof(); q->Next())
        List.Add(static_cast<int>(FieldValueToInt64(q->FieldByName(QStringLiteral("SPEELAUTOID")))));
}

// Takes the list as the complete set: known machines are updated, others inserted, and stored ones
// that no record names are deleted. An empty list changes nothing.
void TmodXmlMotorImportExport::XmlReadSpeelautomaten(xmlNodePtr Root)
{
    const std::vector<xmlNodePtr> records = Records(Root);
    if (records.empty() || FBedrijfID < 0)
        return;
    const TDatabaseType dt = Db().DatabaseType();
    const QString speelauto = QStringLiteral("SPEELAUTO");
    TIntegerList stored;
    GetSpeelautomaatIDs(stored);
    for (xmlNodePtr record : records) {
        const auto text = [&](const char* name) {
            return ReadNodeText(ChildNamed(record, QString::fromLatin1(name)));
        };
        const int id = StrToIntOrMinus1(text("speelautoid"));
        // Comes before the update or insert, so an identifier that belongs to another company's
        // machine stops the work on this record.
        RequireOwnRow(speelauto, id, QStringLiteral("BEDRIJFNR"), FBedrijfID);
        // The texts are bound as parameters and cut to the width of their column. The date below
        // goes into the statement as text, in the notation of the database in use.
        const TSqlParams params{
            {QStringLiteral("serie"),
             Cut(text("serienummer"), SchemaWidth(speelauto, QStringLiteral("SERIENUMMER")))},
            {QStringLiteral("kleur"), Cut(text("kleur"), SchemaWidth(speelauto, QStringLiteral("KLEUR")))},
            {QStringLiteral("regnummer"),
             Cut(text("nummervergunning"),
                 SchemaWidth(speelauto, QStringLiteral("REGNUMMEREXPVERGUNNING")))}};
        const QString datum =
            DateTimeToSQL(ReadNodeDate(ChildNamed(record, QStringLiteral("einddatumvergunning"))), dt);
        // The list holds the company's machines that no record has claimed yet. An update leaves
        // the machine's type as it is; SPEELAUTOTYPENR is set on insert alone.
        if (stored.IndexOf(id) >= 0) {
            Db().ExecuteSQLStatement(
                Format(QStringLiteral("UPDATE SPEELAUTO SET KLEUR = :kleur, SERIENUMMER = :serie, "
                                      "REGNUMMEREXPVERGUNNING = :regnummer, DATUMEXPVERGUNNING = "
                                      "%s WHERE SPEELAUTOID = %d AND BEDRIJFNR = %d"),
                       datum, id, FBedrijfID),
                params);
            // After this the identifier no longer counts as known, so a second record with the
            // same one is added as a new machine.
            stored.Remove(id);
        } else {
            // -1, or an identifier that names no machine: a new one, so that the record is not lost.
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "INSERT INTO SPEELAUTO (SPEELAUTOID, BEDRIJFNR, SPEELAUTOTYPENR, SERIENUMMER, "
                           "KLEUR, REGNUMMEREXPVERGUNNING, DATUMEXPVERGUNNING) VALUES (%d, %d, %d, :serie, "
                           ":kleur, :regnummer, %s)"),
                       Db().GetAnyID(QStringLiteral("GEN_SPEELAUTOID")), FBedrijfID,
                       StrToIntOrMinus1(text("typenr")), datum),
                params);
        }
    }
    // Machines added in the loop above never entered this list, so just the old ones that were not
    // named are deleted.
    for (int i = 0; i < stored.Count(); ++i)
        Db().ExecuteSQLStatementFmt(QStringLiteral("DELETE FROM SPEELAUTO WHERE SPEELAUTOID=%d"),
                                    {stored[i]});
}

// --- extra information and notes ----------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteExtraInfo(xmlNodePtr ANode)
{
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("extrainfos"));
    // The subject's values are read once and kept by item number, so the loop over the items needs
    // no query for each.
    QHash<qint64, QString> values;
    {
        TQueryHandle v = Db().OpenQueryFmt(
            QStringLiteral("select infonr, infotext from subjectinfo where subjectnr = %d"), {FSubjectID});
        for (v->First(); !v->Eof(); v->Next())
            values.insert(FieldValueToInt64(v->Value(0)), FieldValueToString(v->Value(1)));
    }
    // Lists all items defined for the current area, with or without a value for this subject, in
    // the order of chapter and item. A model therefore sees what can be filled in as well as what
    // has been.
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "select infochapter.chapter, info.name, info.category, info.infoid, info.withtext from "
            "infochapter, info where infochapter.infochapterid = info.infochapternr and infochapter.gebiednr "
            "= %d order by infochapter.volgnummer, info.volgnummer, infochapterid, infoid"),
        {FHuidigGebied});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("extrainfo"));
        AddXMLChildText(r, QStringLiteral("chapter"), FieldValueToString(q->Value(0)).toLower());
        AddXMLChildText(r, QStringLiteral("name"), FieldValueToString(q->Value(1)).toLower());
        AddXMLChildText(r, QStringLiteral("category"), FieldValueToString(q->Value(2)).toLower());
        // Whether an item has a value depends on the existence of a row, not on its text: a row
        // with an empty text still gives "1".
        const auto value = values.constFind(FieldValueToInt64(q->Value(3)));
        AddXMLChildText(r, QStringLiteral("hasvalue"),
                        value != values.cend() ? QStringLiteral("1") : QStringLiteral("0"));
        AddXMLChildText(r, QStringLiteral("withtext"), FHelper->FieldValue(*q, QStringLiteral("withtext")));
        AddXMLChildText(r, QStringLiteral("infotext"), value != values.cend() ? *value : QString());
    }
}

void TmodXmlMotorImportExport::XmlReadExtraInfo(xmlNodePtr Root)
{
    for (xmlNodePtr record : Records(Root)) {
        // Asked for inside the loop, so an empty list needs no data module and raises no error.
        TmodDataParent& data = RequireData(Data(), "XmlReadExtraInfo");
        const auto text = [&](const char* name) {
            return ReadNodeText(ChildNamed(record, QString::fromLatin1(name)));
        };
        const QString chapter = text("chapter"), name = text("name");
        // A record without chapter or item names nothing; making a nameless one would be a wrong result.
        if (chapter.trimmed().isEmpty() || name.trimmed().isEmpty())
            continue;
        // A chapter, and below it an item, that the area does not have yet is made on the way. The
        // chapter has to come first, because the item is sought within it.
        const int chapterID = data.GetEIChapterID(chapter, FHuidigGebied, true);
        const int infoID =
            data.GetEIInfoID(chapterID, name, IntToBool(StrToIntOrMinus1(text("withtext"))), true);
        data.SetExtraInfo(FSubjectID, infoID, text("infotext"),
                          IntToBool(StrToIntOrMinus1(text("hasvalue"))));
    }
}

void TmodXmlMotorImportExport::XmlWriteAantekening(xmlNodePtr ANode)
{
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("aantekeningen"));
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("select * from aantekening where subjectnr=%d order by aantekeningid"), {FSubjectID});
    int position = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddRecord(list, QStringLiteral("aantekening"));
        // The number is an attribute here and counts from 1. libxml2 copies the value, so the
        // temporary byte array may go at the end of the statement.
        xmlNewProp(r, BAD_CAST "nummer", BAD_CAST QByteArray::number(++position).constData());
        AddXMLChildText(r, QStringLiteral("naam"), FHelper->FieldValue(*q, QStringLiteral("NAAM")));
        AddXMLChildText(r, QStringLiteral("aantekening"),
                        FHelper->FieldValue(*q, QStringLiteral("AANTEKENING")));
    }
}

// Replaces notes by name in two passes: first the subject's notes with a name from the list are
// deleted, then the new texts are added. In a single pass a second record with the same name would
// delete the note just added for the first. Notes with other names stay.
void TmodXmlMotorImportExport::XmlReadAantekeningen(xmlNodePtr Root)
{
    const std::vector<xmlNodePtr> records = Records(Root);
    if (records.empty())
        return;
    TmodDataParent& data = RequireData(Data(), "XmlReadAantekeningen");
    // Both passes use the name cut to 50 characters. If the deletion took the full name, it would
    // not find a note that was stored with the shortened one.
    const auto naam = [&](xmlNodePtr record) {
        return ReadNodeText(ChildNamed(record, QStringLiteral("naam"))).left(50);
    };
    for (xmlNodePtr record : records)
        Db().ExecuteSQLStatement(
            QStringLiteral("DELETE FROM AANTEKENING WHERE SUBJECTNR = %1 AND LOWER(NAAM) = LOWER(:naam)")
                .arg(FSubjectID),
            {{QStringLiteral("naam"), naam(record)}});
    const QString eigenaar = data.GetCurrentGebruikerNaam().left(50);
    for (xmlNodePtr record : records) {
        // A record with an empty text adds nothing after the deletion above, and so serves to
        // remove a note.
        const QString text = ReadNodeText(ChildNamed(record, QStringLiteral("aantekening")));
        if (!text.isEmpty())
            data.InsertAantekening(FSubjectID, Now(), eigenaar, naam(record), text);
    }
}

// --- flag history -------------------------------------------------------------------

void TmodXmlMotorHelper::XmlWriteGeschiedenis(xmlNodePtr ANode, bool AllProcesses)
{
    // Sends the flags of all processes of the subject, or just those of the current process. Both
    // queries sort on the identifier, so the entries follow the order of their keys and not of
    // their dates.
    xmlNodePtr list = AddRecord(ANode, QStringLiteral("geschiedenis"));
    TQueryHandle q =
        AllProcesses
            ? Db().OpenQueryFmt(QStringLiteral("SELECT * FROM VLAGHISTORIE WHERE PROCESNR IN (SELECT "
                                               "PROCESID FROM PROCES WHERE SUBJECTNR = %d) ORDER BY "
                                               "VLAGHISTORIEID"),
                                {FSubjectID})
            : Db().OpenQueryFmt(
                  QStringLiteral("SELECT * FROM VLAGHISTORIE WHERE PROCESNR = %d ORDER BY VLAGHISTORIEID"),
                  {FProcesID});
    // The date on which a flag was added travels as "datumklaar", a name that does not follow from
    // its column; document production has to ask for it by that element name.
    static const TColumnTable columns{{"CODE", "code", vkText},
                                      {"BESCHRIJVING", "beschrijving", vkText},
                                      {"DATUM", "datum", vkDate},
                                      {"DEADLINE", "deadline", vkDate},
                                      {"DATUM_TOEGEVOEGD", "datumklaar", vkDate}};
    for (q->First(); !q->Eof(); q->Next())
        WriteColumns(AddRecord(list, QStringLiteral("actie")), *q, columns);
}
