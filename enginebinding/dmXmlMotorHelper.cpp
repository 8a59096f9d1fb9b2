/*
 * Turns result-set values into exchange text, looks up the ids that go with a subject, and writes
 * custom fields into XML records. The formatters fetch a value by name, choose a format from its
 * type and, for text columns, from the schema, then render it with the one set of format settings
 * filled in the constructor. SetSubjectID has to run before the derived ids mean anything; until
 * then they hold their defaults. Queries go through Db(), which picks the helper's own database or
 * the global one. The first helper constructed is also reachable through a file-level pointer.
 */
#include "enginebinding/dmXmlMotorHelper.h"

#include "common/Exception.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "database/uSchema.h"
#include "domain/dmDataParent.h"

#include <QHash>
#include <QSqlField>
#include <libxml/tree.h>

namespace {

// Borrowed pointer, not an owner: the constructor sets it and the destructor of that same helper
// clears it.
TmodXmlMotorHelper* GHelper = nullptr;

// The values are separate bits, so the kinds of one column name can be OR-ed together: a name used
// for both gives 1 | 2 = 3, which equals neither constant.
enum TNameKind : quint8 { nkDate = 1, nkOther = 2 };

// Column name (lower case) to the kinds it has across the schema's tables.
const QHash<QString, quint8>& ColumnNameKinds()
{
    // Built once, at the first call, and kept for the rest of the run. The schema must be complete
    // by then, since tables added later are not seen.
    static const QHash<QString, quint8> kinds = [] {
        QHash<QString, quint8> map;
        for (const TSchemaTable& table : Schema().Tables())
            for (const TSchemaColumn& column : table.Columns)
                map[column.Name.toLower()] |=
                    (column.Kind == skDateTime || column.Kind == skTime) ? nkDate : nkOther;
        return map;
    }();
    return kinds;
}

bool IsDateMetaType(const QVariant& Value)
{
    // QTime counts as a date here, so callers that want times formatted differently must test for
    // QTime before calling this.
    const int id = Value.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

QString FloatText(double Value, const TFormatSettings& Settings)
{
    return FloatToStrShortest(Value, Settings);
}

} // namespace

bool IsDateField(const QSqlField& Field)
{
    const int id = Field.metaType().id();
    if (id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime)
        return true;
    // Only text columns need the schema; a number is never taken for a date, whatever its name.
    if (id != QMetaType::QString)
        return false;
    TSchemaKind kind;
    // The schema's answer for this exact table counts first. An empty table name, or a column the
    // schema does not know, falls through to the lookup by name alone.
    if (!Field.tableName().isEmpty() && SchemaColumnKind(Field.tableName(), Field.name(), kind))
        return kind == skDateTime || kind == skTime;
    // A name that is a date in one table and something else in another is read as text.
    return ColumnNameKinds().value(Field.name().toLower()) == nkDate;
}

bool IsLoggableField(const QString& FieldName)
{
    // Entries must be in lower case, because the name is lowered before the comparison.
    static const QStringList secret{QStringLiteral("sofinummer"), QStringLiteral("bsnummer"),
                                    QStringLiteral("opm_politie"), QStringLiteral("opm_justitie")};
    return !secret.contains(FieldName.toLower());
}

TmodXmlMotorHelper* modXmlMotorHelper()
{
    return GHelper;
}

TmodXmlMotorHelper::TmodXmlMotorHelper(QObject* AOwner, TOraBaseDatabase* ADatabase, TmodDataParent* AData)
    : QObject(AOwner), FDatabase(ADatabase), FData(AData)
{
    setObjectName(QStringLiteral("modXmlMotorHelper"));
    // A later helper leaves the registered one in place.
    if (!GHelper)
        GHelper = this;
    // Fixed here so that output and parsing do not depend on the user's locale. The import module
    // reads dates back with these same settings, so a change affects both directions.
    FFormatSettings.ShortDateFormat = QStringLiteral("d-m-yyyy");
    FFormatSettings.LongDateFormat = QStringLiteral("ddddd d mmmm yyyy");
    FFormatSettings.DateSeparator = u'-';
    FFormatSettings.ShortTimeFormat = QStringLiteral("h:nn");
    FFormatSettings.LongTimeFormat = QStringLiteral("h:nn");
    FFormatSettings.TimeSeparator = u':';
    FFormatSettings.TimeAMString.clear();
    FFormatSettings.TimePMString.clear();
    FFormatSettings.DecimalSeparator = u'.';
    FFormatSettings.ThousandSeparator = u',';
}

TmodXmlMotorHelper::~TmodXmlMotorHelper()
{
    // A second helper that goes away must not unregister the first one.
    if (GHelper == this)
        GHelper = nullptr;
}

TOraBaseDatabase& TmodXmlMotorHelper::Db() const
{
    return FDatabase ? *FDatabase : YolDatabase();
}

void TmodXmlMotorHelper::SetSubjectID(int Value)
{
    FSubjectID = Value;
    // The last argument is the fallback: a subject without a company or sub-person gets -1, so no
    // id of the previous subject lingers.
    FBedrijfID =
        Db().GetIntegerFmt(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %d"), {Value}, -1);
    FSubPersoonID = Db().GetIntegerFmt(
        QStringLiteral("SELECT SUBPERSOONID FROM SUBPERSOON WHERE SUBJECTNR = %d"), {Value}, -1);
    // The outer select demands that the area exists in GEBIED; a subject without a valid area
    // falls back to area 1.
    FHuidigGebied = Db().GetIntegerFmt(QStringLiteral("SELECT GEBIEDID FROM GEBIED WHERE GEBIEDID = "
                                                      "(SELECT GEBIEDNR FROM SUBJECT WHERE SUBJECTID = %d)"),
                                       {Value}, 1);
}

QString TmodXmlMotorHelper::FieldValue(const TOraQuery& DataSet, const QString& FieldName) const
{
    Log().AddLog(ltDebug, QStringLiteral("DataToMotor; reading value ") + FieldName);
    const QVariant value = DataSet.FieldByName(FieldName);
    QString text;
    if (!value.isNull()) {
        const QSqlField field = DataSet.Columns().field(DataSet.FieldIndex(FieldName));
        // QTime has to be tested first, because the next test accepts it too and would print it
        // with the date format.
        if (value.metaType().id() == QMetaType::QTime)
            text =
                FormatDateTime(FFormatSettings.ShortTimeFormat, FieldValueToDateTime(value), FFormatSettings);
        else if (IsDateMetaType(value) || IsDateField(field))
            text =
                FormatDateTime(FFormatSettings.ShortDateFormat, FieldValueToDateTime(value), FFormatSettings);
        else if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            text = FloatText(value.toDouble(), FFormatSettings);
        else
            text = FieldValueToString(value);
    }
    // The closing log line withholds secret values, so a new sensitive column must be added to
    // IsLoggableField before it is written through here.
    Log().AddLog(
        ltDebug,
        QStringLiteral("DataToMotor; read value ") + FieldName + QStringLiteral(" = ") +
            (IsLoggableField(FieldName) ? text : QStringLiteral("(%1 characters)").arg(text.size())));
    return text;
}

QString TmodXmlMotorHelper::FieldIntegerValueDiv100(const TOraQuery& DataSet, const QString& FieldName) const
{
    const QVariant value = DataSet.FieldByName(FieldName);
    // NULL counts as zero. The division is done in floating point to keep the fraction: 1205 gives
    // 12.05.
    const qint64 hundredths = value.isNull() ? 0 : FieldValueToInt64(value);
    return FloatToStrMaxDecimals(2, FFormatSettings, static_cast<double>(hundredths) / 100.0);
}

QString TmodXmlMotorHelper::ForceTimeValue(const TOraQuery& DataSet, const QString& FieldName) const
{
    Log().AddLog(ltDebug, QStringLiteral("DataToMotor; ForceTimeValue reading value ") + FieldName);
    const QVariant value = DataSet.FieldByName(FieldName);
    if (value.isNull())
        return QString();
    const QSqlField field = DataSet.Columns().field(DataSet.FieldIndex(FieldName));
    // Unlike FieldValue, this prints the time part of a date-time column instead of its date.
    if (IsDateMetaType(value) || IsDateField(field))
        return FormatDateTime(FFormatSettings.ShortTimeFormat, FieldValueToDateTime(value), FFormatSettings);
    return FieldValueToString(value);
}

QString TmodXmlMotorHelper::IntToDag(int Dag)
{
    static const char* const days[] = {"zondag",    "maandag", "dinsdag", "woensdag",
                                       "donderdag", "vrijdag", "zaterdag"};
    // Days count from 1 for zondag to 7 for zaterdag; a number outside that range gives empty text
    // instead of reading past the array.
    return Dag >= 1 && Dag <= 7 ? QString::fromLatin1(days[Dag - 1]) : QString();
}

void TmodXmlMotorHelper::WriteAPVFieldValues(xmlNodePtr ANode, const QString& Shadow, int RelevantID)
{
    // The entity name goes into the statement: only the three entities that have custom fields.
    static const QStringList entities{QStringLiteral("SUBJECT"), QStringLiteral("LOKALITEIT"),
                                      QStringLiteral("PERSOON")};
    const QString e = Shadow.toUpper();
    if (!entities.contains(e))
        throw EDatabaseError(QStringLiteral("WriteAPVFieldValues: no custom fields for %1").arg(Shadow));
    // The ten copies of the entity fill the ten name slots in order and the id fills the last one.
    // For PERSOON and 12 the filter ends in SHV_PERSOON.PERSOONNR = 12.
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT SH_%s.NAAM, SHV_%s.WAARDE FROM SH_%s, SHV_%s WHERE SHV_%s.SH_%sNR = "
                              "SH_%s.SH_%sID AND SHV_%s.%sNR = %d"),
               e, e, e, e, e, e, e, e, e, e, RelevantID));
    for (q->First(); !q->Eof(); q->Next()) {
        // Lowered before the check, so that the name tested is exactly the name written.
        const QString name = FieldValueToString(q->Value(0)).toLower();
        // A user-made name that is no element name cannot be carried; it is logged and left out.
        if (xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.toUtf8().constData()), 0) != 0) {
            Log().AddLog(ltError, QStringLiteral("WriteAPVFieldValues: '%1' is no element name").arg(name));
            continue;
        }
        AddXMLChildText(ANode, name, FieldValueToString(q->Value(1)));
    }
}

// Looks first for a role within the current product type, then, only if the subject has ROLGELIJK
// set to 1, for a role in any product type. Roles 0, 1 and 2 are excluded in both searches, so a
// person holding only those gives -1.
int TmodXmlMotorHelper::GetPersoonRolNr(int PersoonID, int SubjectID)
{
    // Without a data module the first search runs for product type 0.
    const int produkt = FData ? FData->CurrentProduktTypeID() : 0;
    const int rol = Db().GetIntegerFmt(
        QStringLiteral(
            "select rolnr from rolpersoon where persoonnr = %d  and subjectnr = %d and produkttypenr = "
            "%d and rolnr <> 2 and rolnr <> 1 and rolnr <> 0"),
        {PersoonID, SubjectID, produkt}, -1);
    if (rol != -1)
        return rol;
    const bool gelijk =
        Db().GetIntegerFmt(QStringLiteral("SELECT ROLGELIJK FROM SUBJECT WHERE SUBJECTID = %d"), {SubjectID},
                           0) == 1;
    if (!gelijk)
        return -1;
    // The ordering makes the choice predictable when roles differ per product type: the lowest
    // product type number comes first.
    return Db().GetIntegerFmt(
        QStringLiteral("select rolnr from rolpersoon where persoonnr = %d  and subjectnr = %d "
                       "and rolnr <> 2 and rolnr <> 1 and rolnr <> 0 order by produkttypenr"),
        {PersoonID, SubjectID}, -1);
}
