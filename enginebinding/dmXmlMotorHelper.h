// TmodXmlMotorHelper: the one helper that every engine exchange module shares. It holds
// the context the modules last set (subject, company, sub-person, area, process), the
// invariant format settings of the exchange documents, the field formatters of the
// writers and the writers that other units use as well.
#pragma once

#include "common/SysUtils.h"
#include "common/uOraBaseDatabase.h"

#include <QList>
#include <QObject>
#include <QString>
#include <libxml/tree.h>
#include <vector>

class TmodDataParent;

// --- column tables of the record kinds ---
// How one value travels between a column and a record element.
enum TValueKind {
    vkText,        // FieldValue; read back as text cut to Width (0: not cut), empty NULL
    vkNumber,      // FieldValue; read back strictly, empty NULL, any other text fails naming the column
    vkDate,        // FieldValue; read back as a date-time, empty NULL, unreadable the current moment
    vkIntOrMinus1, // FieldValue; read back with StrToIntOrMinus1
    vkIntOrZero,   // FieldValue; read back with StrToIntOrZero
    vkHundredths,  // FieldIntegerValueDiv100; read back as the decimal times 100, empty 0
    vkNodeDate,    // FieldValue; read back with ReadNodeDate, NULL when no date reads
    vkTime,        // ForceTimeValue
    vkCapacity,    // Capaciteit of the area column (writers only)
    vkPostcode,    // read back by the postcode rule; Column holds the prefix of the three columns
    vkDescription, // read back as the key of the row of table Column minus "NR" whose description
                   // equals the text without regard to case, -1 when none
};
// One row of a column table: the column, the record's element, the kind and the width.
struct TColumnSpec {
    QString Column;
    QString Element;
    TValueKind Kind;
    int Width = 0;
};
using TColumnTable = std::vector<TColumnSpec>;

class TmodXmlMotorHelper : public QObject {
public:
    // The first helper made is the program's (modXmlMotorHelper()). Without a database the
    // helper works on the program's global database object.
    explicit TmodXmlMotorHelper(QObject* AOwner = nullptr, TOraBaseDatabase* ADatabase = nullptr,
                                TmodDataParent* AData = nullptr);
    ~TmodXmlMotorHelper() override;

    TOraBaseDatabase& Db() const;
    void SetDatabase(TOraBaseDatabase* ADatabase) { FDatabase = ADatabase; }
    // The domain data module whose product type, debug switch and custom-field store count.
    TmodDataParent* Data() const { return FData; }
    void SetData(TmodDataParent* AData) { FData = AData; }

    // --- context ---
    int SubjectID() const { return FSubjectID; }
    // Derives BedrijfID, SubPersoonID and HuidigGebied from the database.
    void SetSubjectID(int Value);
    int BedrijfID() const { return FBedrijfID; }
    int SubPersoonID() const { return FSubPersoonID; }
    int HuidigGebied() const { return FHuidigGebied; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value) { FProcesID = Value; }
    bool ConcatTussenVoegsel() const { return FConcatTussenVoegsel; }
    void SetConcatTussenVoegsel(bool Value) { FConcatTussenVoegsel = Value; }
    // Dates "d-M-yyyy", times "h:mm", decimal separator ".", whatever the locale.
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }

    // --- field formatters of the writers ---
    // NULL empty; dates and date-times the short date; times "h:mm"; numbers plain with ".".
    // Raises EDatabaseError for a field the row lacks.
    QString FieldValue(const TOraQuery& DataSet, const QString& FieldName) const;
    // A quantity kept in hundredths: 1250 gives "12.5", NULL "0".
    QString FieldIntegerValueDiv100(const TOraQuery& DataSet, const QString& FieldName) const;
    // "h:mm" of a time or date-time field; NULL empty; other fields their text.
    QString ForceTimeValue(const TOraQuery& DataSet, const QString& FieldName) const;
    static QString IntToDag(int Dag);

    // The upper-case entity of custom fields (SUBJECT, LOKALITEIT, PERSOON); raises for any other.
    static QString CustomFieldEntity(const QString& Shadow, const char* Where);
    // Appends the custom-field values (SH_<Shadow>, SHV_<Shadow>) of one row to a record.
    void WriteAPVFieldValues(xmlNodePtr ANode, const QString& Shadow, int RelevantID);
    // The main role of a person at a subject in the current product type; -1 when none.
    int GetPersoonRolNr(int PersoonID, int SubjectID);

    // --- the persons of the subject by role, for the engine and for other units' documents ---
    // Appends the subject's persons as records Naam in the list Namen under ANode (an existing
    // list of that name is filled further). With ForceSelection and Rollen not empty, only the
    // persons whose role is in Rollen.
    void XmlCustomWritePersonen(xmlNodePtr ANode, const QString& Namen, const QString& Naam,
                                const QList<int>& Rollen, bool ForceSelection);
    void XmlWritePersonen(xmlNodePtr ANode);
    void XmlWriteAlleBestuurders(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteBestuurders(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteBestuurdersNietLeidinggevende(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteLeidinggevenden(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteNietOperationeleLeidinggevenden(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteOndernemers(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteRechtspersonen(xmlNodePtr ANode, bool ForceSelection);
    void XmlWriteVergunningHouders(xmlNodePtr ANode);
    // --- company writers shared with other units ---
    // Appends one element per column of the table from the current row, in table order.
    void WriteColumns(xmlNodePtr Record, const TOraQuery& Row, const TColumnTable& Columns) const;
    void XMlWriteLokaliteit(xmlNodePtr ANode);
    void XmlWriteTerras(xmlNodePtr ANode);
    void XmlWriteTerrasFields(const TOraQuery& DS, xmlNodePtr ANode) const;
    // Always seven records, Sunday (1) to Saturday (7).
    void XmlWriteOpeningstijden(xmlNodePtr ANode, const QString& ANodeName);
    void XmlWriteGeschiedenis(xmlNodePtr ANode, bool AllProcesses);
    // The ventilation a room needs: 0.0038 m³/s per m², e.g. "0,38 m³ / s" for 100 m².
    static QString Capaciteit(qint64 OppervlakteHonderdsten);
    static const TColumnTable& LokaliteitWriteColumns();
    static const TColumnTable& GesLokaliteitWriteColumns();
    static const TColumnTable& TerrasWriteColumns();
    // --- shared writer of the permit kind (dmXmlMotorVergunning.cpp) ---
    // The "vergunningen" list of the helper's subject, in ascending VERLENINGDATUM.
    void XmlWriteVergunningen(xmlNodePtr ANode);
    // An integer column as the writers give it: 0 for NULL.
    static int FieldIntValue(const TOraQuery& DataSet, const QString& FieldName);

private:
    TOraBaseDatabase* FDatabase;
    TmodDataParent* FData;
    int FSubjectID = -1;
    int FBedrijfID = -1;
    int FSubPersoonID = -1;
    int FHuidigGebied = 1;
    int FProcesID = -1;
    bool FConcatTussenVoegsel = false;
    TFormatSettings FFormatSettings;
};

// The program's helper; none before the main block made it.
TmodXmlMotorHelper* modXmlMotorHelper();

// Whether a result column holds dates: a date value, or a text column that the schema
// declares as date-time or time (the embedded database hands dates back as text).
bool IsDateField(const QSqlField& Field);
// Whether a column's values may go into the log; citizen service numbers and the police
// and justice remarks are logged by length only.
bool IsLoggableField(const QString& FieldName);
