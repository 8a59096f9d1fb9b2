// TmodXmlMotorHelper: the one helper that every engine exchange module shares. It holds
// the context the modules last set (subject, company, sub-person, area, process), the
// invariant format settings of the exchange documents, the field formatters of the
// writers and the writers that other units use as well.
#pragma once

#include "common/SysUtils.h"
#include "common/uOraBaseDatabase.h"

#include <QObject>
#include <QString>
#include <libxml/tree.h>

class TmodDataParent;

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

    // Appends the custom-field values (SH_<Shadow>, SHV_<Shadow>) of one row to a record.
    void WriteAPVFieldValues(xmlNodePtr ANode, const QString& Shadow, int RelevantID);
    // The main role of a person at a subject in the current product type; -1 when none.
    int GetPersoonRolNr(int PersoonID, int SubjectID);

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
