// TmodXmlMotorImportExport: the engine data exchange module. A running model reads or
// writes data of a kind ("bedrijf", "gebieden", "instellingen", ...); the module selects
// the rows of that kind for its subject, company, process or area, writes them as an
// <import/> document and pours it into the engine's dataset, or turns the engine's dataset
// into an <export/> document and hands it to the kind's reader. One global module lives
// for the whole run and every workflow step frame owns one of its own; all share one helper.
#pragma once

#include "common/Exception.h"
#include "common/qorxmllib.h"
#include "enginebinding/dmXmlMotorHelper.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class TVarModel;
class TmodData;
class TmodDataParent;
class TmodProcesControl;

// A write that the module refuses: data that is no dataset, a value that does not fit its
// column, a row that belongs to another subject.
QOR_DECLARE_EXCEPTION(EXmlMotorError, Exception)

// Kind of value of the generic column update.
enum TColumnKind { ckText, ckNumber, ckDate, ckOther };

class TmodXmlMotorImportExport : public QObject {
public:
    using TWriter = std::function<void(xmlNodePtr Root)>;
    using TReader = std::function<void(xmlNodePtr Node)>;
    // How a kind is read and written. A kind without writer or reader is named all the same,
    // so that the record kinds only fill in their entry.
    struct TDataKind {
        bool SingleRecord = false; // "bedrijf", "subject persoon", "proces"
        TWriter Writer;
        TReader Reader;
    };

    // The helper defaults to the program's; the database and data module to the helper's.
    explicit TmodXmlMotorImportExport(QObject* AOwner = nullptr, TmodXmlMotorHelper* AHelper = nullptr);
    ~TmodXmlMotorImportExport() override;

    TmodXmlMotorHelper& Helper() const { return *FHelper; }
    TOraBaseDatabase& Db() const { return FHelper->Db(); }
    TmodDataParent* Data() const { return FHelper->Data(); }
    // The main program's data module, which owns the role lists and the proposed registration
    // numbers; the kinds that use them refuse a helper on any other data module.
    TmodData& MainData() const;

    // --- context: set right before every exchange ---
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value);
    int BedrijfID() const { return FBedrijfID; }
    int SubPersoonID() const { return FSubPersoonID; }
    int HuidigGebied() const { return FHuidigGebied; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value);
    int GebruikerID() const { return FGebruikerID; }
    void SetGebruikerID(int Value) { FGebruikerID = Value; }
    const QString& StepCode() const { return FStepCode; }
    void SetStepCode(const QString& Value) { FStepCode = Value; }
    const QString& Modelnaam() const { return FModelnaam; }
    void SetModelnaam(const QString& Value) { FModelnaam = Value; }
    const QString& StartedMRUFilename() const { return FStartedMRUFilename; }
    void SetStartedMRUFilename(const QString& Value) { FStartedMRUFilename = Value; }
    bool ConcatTussenVoegsel() const { return FConcatTussenVoegsel; }
    void SetConcatTussenVoegsel(bool Value);
    TFormatSettings FormatSettings() const { return FHelper->FormatSettings(); }
    xmlDocPtr ExportXML() const { return FExportXML.get(); }
    void ClearExportXml();

    // --- the exchange ---
    // Elements is the engine's dataset of the kind; the result is that dataset filled from
    // the database, or empty when Elements is no dataset.
    QString DataToEngine(const QString& DataKind, const QString& Elements);
    // Stores the engine's dataset of the kind. Runs under a savepoint: a failure undoes
    // everything the write changed and raises. Nothing is committed. A text that is not
    // empty and no dataset is refused.
    void DataFromEngine(const QString& DataKind, const QString& Elements);

    // The dispatch: every kind the module knows, by its exact lower-case name.
    const std::map<QString, TDataKind>& DataKinds() const { return FKinds; }
    // The entry of a known kind, for the units that fill in a kind; nullptr for an unknown one.
    TDataKind* DataKind(const QString& Name);

    // --- pouring and copying (the import node into the model, the model into the export) ---
    // The first row is the row template: the other rows go, each record fills a copy of it.
    static void PourIntoModel(TVarModel& Model, xmlNodePtr Node);
    static void CopyModelToExport(TVarModel& Model, xmlNodePtr Parent);

    // --- shared helpers of the readers ---
    QString ReadNodeText(xmlNodePtr Node) const;
    TDateTime ReadNodeDate(xmlNodePtr Node) const;
    // One UPDATE of Column of Table for the row whose key <Table>ID is ID; a value that does not
    // fit its kind raises naming the column.
    void UpdateColumn(const QString& Table, const QString& Column, int Width, TColumnKind Kind,
                      const QString& Value, int ID);
    void UpdateColumnFromNode(const QString& Table, const QString& Column, int Width, TColumnKind Kind,
                              xmlNodePtr Record, int ID);
    void UpdateBedrijfColumn(const QString& Column, xmlNodePtr Record, TColumnKind Kind);
    QString DateTextToSQL(const QString& Text) const;
    void RemoveNodeSpaces(xmlNodePtr Record, const QString& Name);
    void UpdateSubject(int SubjectID, const QString& Naam, const QString& Straat, const QString& Plaats,
                       const QString& Telefoonnummer, const QString& Contactpersoon, const QString& Soort);
    // Refuses a write-back to row ID of Table unless its OwnerColumn holds OwnerID (a new row,
    // ID below 1, passes): the engine's data can hold any number.
    void RequireOwnRow(const QString& Table, int ID, const QString& OwnerColumn, int OwnerID);
    // The record's child of that name; nullptr when none.
    static xmlNodePtr ChildNamed(xmlNodePtr Record, const QString& Name);

    // --- writers of the settings and reference kinds ---
    void XmlWriteInstellingen(TVarModel& Model);
    void XmlWriteInstellingGroep(TVarModel& Model, int Group, bool WithSubgroups);
    void XmlWriteInstellingenBescheiden(xmlNodePtr ANode);
    void XmlWriteSendDocs(xmlNodePtr ANode, int SendType);
    void XmlWriteDocbeschrijvingen(xmlNodePtr ANode);
    void XmlWriteGebieden(xmlNodePtr ANode);
    void XmlWriteStadsdelen(xmlNodePtr ANode);
    void XMLWriteSubjectSoorten(xmlNodePtr ANode);
    void XmlWriteInstanties(xmlNodePtr ANode);
    void XmlWriteInstantiesSD(xmlNodePtr ANode);
    void XmlWriteVoorwaarden(xmlNodePtr ANode);
    // The settings group a node of the "instellingen" dataset takes; -1 for other names.
    static int InstellingGroep(const QString& NodeName);

    // --- the person kinds ("subject persoon", "leidinggevenden", "kinderen") ---
    void XmlWriteSubpersoon(xmlNodePtr ANode);
    void XmlWriteKind(xmlNodePtr ANode);
    void XmlReadSubpersoon(xmlNodePtr Record);
    void XmlReadLeidinggevenden(xmlNodePtr ExportRoot);
    void XmlReadKinderen(xmlNodePtr ExportRoot);
    // The date of the record's child Name: 0 when absent or empty; a text that is no date
    // raises naming the field, so that a typing error is not stored as some other date.
    TDateTime ReadDateField(xmlNodePtr Record, const QString& Name) const;
    // UpdateColumnFromNode of a date column, refusing a text that is no date.
    void UpdateDateFromNode(const QString& Table, const QString& Column, xmlNodePtr Record, int ID);
    // Refuses a person that has roles, none of them at the module's subject.
    void RequireOwnPersoon(int PersoonID);

    // --- the case and process kinds ---
    // The process control that keeps the signals; the step frame sets the program's.
    void SetProcesControl(TmodProcesControl* Value) { FProcesControl = Value; }
    void XmlWriteProces(xmlNodePtr ANode);
    void XmlReadProces(xmlNodePtr Record);
    void XmlReadEindTermijn(int ProcesID, xmlNodePtr Record);
    void XmlWriteZaken(xmlNodePtr ANode);
    void XmlWriteZaak(xmlNodePtr ANode);
    void XmlWriteZaakRecord(xmlNodePtr Parent, const TOraQuery& DataSet);
    void XmlReadZaak(xmlNodePtr ExportRoot);
    void XmlWriteEdges(xmlNodePtr ANode);
    void XmlWriteInterProces(xmlNodePtr ANode);
    void XmlWriteInterProcesRecord(xmlNodePtr Parent, int ProduktTypeNr);
    void XmlWriteSignals(xmlNodePtr ANode);
    void XmlReadSignals(xmlNodePtr ExportRoot);
    void AddProcesSignal(const QString& Signal);
    void RemoveProcesSignal(const QString& Signal);
    void XmlWriteTermijnen(xmlNodePtr ANode);
    void XmlReadTermijnen(xmlNodePtr ExportRoot);
    void XmlWriteBescheiden(xmlNodePtr ANode);
    void XmlWriteProcesBescheiden(xmlNodePtr ANode);
    void XmlReadBescheiden(xmlNodePtr ExportRoot);
    void XmlWriteAdviezen(xmlNodePtr ANode);
    void XmlReadAdviezen(xmlNodePtr ExportRoot);
    void XmlWriteBezwaarBeroep(xmlNodePtr ANode);
    void XmlReadBezwaarBeroep(xmlNodePtr ExportRoot);
    void XmlWriteBibob(xmlNodePtr ANode);
    void XmlReadBibob(xmlNodePtr ExportRoot);
    void XmlReadBibobPers(xmlNodePtr ExportRoot);
    // Refuses a case that is not one of the module's subject (a case of 0 or less passes).
    void RequireOwnZaak(int ZaakID);

    // --- the company record kinds ---
    void XmlWriteBedrijf(xmlNodePtr ANode);
    void XmlWriteGesLokaliteiten(xmlNodePtr ANode);
    void XmlWriteGesTerras(xmlNodePtr ANode);
    void XmlWriteSchenktijden(xmlNodePtr ANode);
    void XmlWriteSpeelautomaat(xmlNodePtr ANode);
    void XmlWriteExtraInfo(xmlNodePtr ANode);
    void XmlWriteAantekening(xmlNodePtr ANode);
    void XmlReadBedrijf(xmlNodePtr Record);
    void XmlReadLokaliteiten(xmlNodePtr Root);
    void XmlReadTerrassen(xmlNodePtr Root);
    void XmlReadSpeelautomaten(xmlNodePtr Root);
    void XmlReadOpeningstijden(xmlNodePtr Root);
    void XmlReadSchenktijden(xmlNodePtr Root);
    void XmlReadExtraInfo(xmlNodePtr Root);
    void XmlReadAantekeningen(xmlNodePtr Root);
    // Digits alone get "Postbus " in front; anything else passes unchanged.
    static QString PostbusText(const QString& Text);
    void UpdateBedrijfPostcode(xmlNodePtr Node, const QString& Prefix);
    void UpdateSubjectFromBedrijf(xmlNodePtr Record);
    void GetSpeelautomaatIDs(TIntegerList& List);
    // Stores the record's custom fields of entity E (SUBJECT, LOKALITEIT, PERSOON) for row ID.
    void ReadAPVFieldValues(xmlNodePtr Record, const QString& Entity, int ID);
    // Column tables as data: one generic update per present element, in table order.
    void UpdateColumnsFromRecord(const QString& Table, int ID, xmlNodePtr Record,
                                 const TColumnTable& Columns);
    // One UPDATE of row ID of Table: the fixed values and every column of the table, an absent
    // element read as empty.
    void UpdateRowFromRecord(const QString& Table, int ID, xmlNodePtr Record, const TColumnTable& Columns,
                             const TSqlParams& Fixed = {});
    static const TColumnTable& BedrijfReadColumns();
    static const TColumnTable& LokaliteitReadColumns();
    static const TColumnTable& TerrasReadColumns();
    // One column of the generic update of several columns.
    struct TColumnUpdate {
        const char* Column;
        int Width;
        TColumnKind Kind;
    };
    // The generic column updates of the columns whose child the record has, as one UPDATE:
    // what UpdateColumnFromNode does for each, in one statement.
    void UpdateColumnsFromNode(const QString& Table, const std::vector<TColumnUpdate>& Columns,
                               xmlNodePtr Record, int ID);

    // --- permits, exemptions and fees (dmXmlMotorVergunning.cpp) ---
    void XmlReadVergunningen(xmlNodePtr ANode);
    void XmlWriteAanhangsel(xmlNodePtr ANode);
    void XmlReadAanhangsel(xmlNodePtr ANode);
    void XmlWriteOntheffing(xmlNodePtr ANode);
    void XmlReadOntheffing(xmlNodePtr ANode);
    void XmlWriteKopieVergunning(xmlNodePtr ANode);
    // One unlinked "leges" record of the current LEGES row; the caller appends it.
    xmlNodePtr XmlWriteLegesRecord(xmlDocPtr Doc, const TOraQuery& DataSet);
    void XmlWriteLeges(xmlNodePtr ANode);
    void XmlWriteAllLeges(xmlNodePtr ANode);
    void XmlWriteLegesWaarden(xmlNodePtr ANode);
    void XmlReadLeges(xmlNodePtr ANode);
    // Whether the current area keeps the fees of the product type.
    bool LegesBijhouden(int ProduktTypeNr);
    void XmlWriteLgGeweigerd(xmlNodePtr ANode);
    void XmlReadLgGeweigerd(xmlNodePtr ANode);

    // --- events (dmXmlMotorEvenement.cpp) ---
    void XmlWriteHoofdevent(xmlNodePtr ANode);
    void XmlReadHoofdevent(xmlNodePtr ANode);
    void UpdateHoofdeventBlob(xmlNodePtr Record, int HoofdeventID, const QString& Name);
    void XmlWriteEvenementen(xmlNodePtr ANode);
    // The "evenementen" list of an open dataset of EVENEMENT rows (the event calendar's print).
    void XmlWriteAlleEvenementen(xmlNodePtr ANode, TOraQuery& EvenementenQuery);
    void XmlWriteEvenementRecord(xmlNodePtr Parent, const TOraQuery& DataSet);
    void XMLReadEvenementen(xmlNodePtr ANode);
    void XmlWriteEvenementenLoc(xmlNodePtr ANode);
    void XMLReadEvenementLoc(xmlNodePtr ANode);
    void XmlWriteToekomstigEvenement(xmlNodePtr ANode);
    void XMLWriteDagenRegeling(xmlNodePtr ANode);
    void XMLReadDagenRegeling(xmlNodePtr ANode);

    // --- enforcement (dmXmlMotorHandhaving.cpp) ---
    void XmlWriteHandhaving(xmlNodePtr ANode);
    void XmlReadHandhaving(xmlNodePtr ANode);
    void XmlWriteHandhavingDef(xmlNodePtr ANode);
    void XmlWriteHandhavingdocument(xmlNodePtr ANode);
    void XMLWriteControle(xmlNodePtr ANode);
    void XmlReadControle(xmlNodePtr ANode);
    void XMLWriteOvertreding(xmlNodePtr ANode);
    void XmlReadOvertreding(xmlNodePtr ANode);
    // GroepNr -1 writes the row's own group.
    xmlNodePtr XmlWriteOvertredingtypeRecord(xmlDocPtr Doc, const TOraQuery& DataSet, int GroepNr);
    void XmlWriteOvertredingtype(xmlNodePtr ANode);
    void XmlWriteOvertredinggroep(xmlNodePtr ANode);
    void XmlWriteOvertredingMaatregelTrede(xmlNodePtr ANode);
    // GroepNr -1 leaves the group out.
    xmlNodePtr XmlWriteMaatregelRecord(xmlDocPtr Doc, const TOraQuery& DataSet, int GroepNr);
    void XmlWriteMaatregel(xmlNodePtr ANode);
    void XmlWriteMaatregelHeeftDocument(xmlNodePtr ANode);
    void XmlWriteBestMaatregelVmrk(xmlNodePtr ANode);
    void XmlReadBestMaatregelVmrk(xmlNodePtr ANode);
    void XmlWriteLOD(xmlNodePtr ANode);
    void XmlReadLOD(xmlNodePtr ANode);
    void XmlWriteLOB(xmlNodePtr ANode);
    void XmlReadLOB(xmlNodePtr ANode);

private:
    void RegisterKinds();
    void RegisterBedrijfKinds();
    void RegisterPersoonKinds();
    void RegisterProcesKinds();
    // A list element under ANode with one record per row of the query: each element the
    // FieldValue of the column of the same name.
    void WriteRows(xmlNodePtr ANode, const QString& List, const QString& Record, const QString& Sql,
                   const QStringList& Columns);
    void ShowFailedStatement(const QString& Sql) const;

    // The permit, event and enforcement kinds; each unit fills in its own entries.
    void RegisterVergunningKinds();
    void RegisterEvenementKinds();
    void RegisterHandhavingKinds();
    // A field of a record as the readers take it: ReadNodeText or ReadNodeDate of the child.
    QString RecordText(xmlNodePtr Record, const char* Name) const;
    TDateTime RecordDate(xmlNodePtr Record, const char* Name) const;
    // A debug-mode warning that does not stop the reader.
    void DebugWarning(const QString& Text) const;
    // Raises when Table holds row ID (key <Table>ID) and that row does not meet OwnerCondition
    // (program text such as "SUBJECTNR = 5"); a row that is not there passes.
    void RequireRowOf(const QString& Table, int ID, const QString& OwnerCondition);
    QString OwnSubject() const;
    // The process's product type, -1 unless exactly one row; the football permit (31) takes
    // what the events (22) have.
    int ProcesProduktTypeNr();
    TWriter Bound(void (TmodXmlMotorImportExport::*Method)(xmlNodePtr));
    TmodDataParent& Dm() const;
    // The SQL of one column's value for the generic update (a bind place, NULL or a date
    // literal); empty for a kind that is not updated.
    QString ColumnValueSQL(const QString& Table, const QString& Column, int Width, TColumnKind Kind,
                           const QString& Value, const QString& Param, TSqlParams& Params) const;

    TmodXmlMotorHelper* FHelper;
    int FSubjectID = -1;
    int FBedrijfID = -1;
    int FSubPersoonID = -1;
    int FHuidigGebied = 1;
    int FProcesID = -1;
    int FGebruikerID = -1;
    QString FStepCode;
    QString FModelnaam;
    QString FStartedMRUFilename;
    bool FConcatTussenVoegsel = false;
    TXmlDocPtr FExportXML;
    std::map<QString, TDataKind> FKinds;
    TmodProcesControl* FProcesControl = nullptr;
};

// The program's global exchange module; none before the main block made it.
TmodXmlMotorImportExport* modXmlMotorImportExport();
