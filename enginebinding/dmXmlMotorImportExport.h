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
class TmodDataParent;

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

private:
    void RegisterKinds();
    // A list element under ANode with one record per row of the query: each element the
    // FieldValue of the column of the same name.
    void WriteRows(xmlNodePtr ANode, const QString& List, const QString& Record, const QString& Sql,
                   const QStringList& Columns);
    void ShowFailedStatement(const QString& Sql) const;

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
};

// The program's global exchange module; none before the main block made it.
TmodXmlMotorImportExport* modXmlMotorImportExport();
