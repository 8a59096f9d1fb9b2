// TPrintDocument: a ready-made request for a standard document about one subject (a status
// overview, a fee receipt). The caller names the template and picks the sections of subject
// data; Generate fills the print data, sets the signals the template's conditional pieces
// test and lets the text production form make the document.
#pragma once

#include "common/TSet.h"
#include "common/qorxmllib.h"

#include <QString>

class TfrmTekstProduktie;
class TmodData;

enum TPrintableInfo {
    piBestuurders,
    piAlleBestuurders,
    piBestuurdersNietLeidinggevende,
    piRechtspersonen,
    piOndernemers,
    piLeidinggevenden,
    piVergunninghouders,
    piNietOperationeleLeidinggevenden,
    piOpeningstijden,
    piLokaliteiten,
    piTerrassen,
    piLeges,
    piVergunningen,
    piGeschiedenis,
    piKvK,
    piBijzonderheden,
    piNAW,
    piBedrijfsEnRechtsvorm
};
using TPrintInfos = TSet<TPrintableInfo>;

// Every section.
TPrintInfos AllPrintInfos();

class TPrintDocument {
public:
    TPrintDocument(TmodData& Data, TfrmTekstProduktie& Form);

    const QString& Document() const { return FDocument; }
    void SetDocument(const QString& Value) { FDocument = Value; }
    bool DoSave() const { return FDoSave; }
    void SetDoSave(bool Value) { FDoSave = Value; }
    TPrintInfos PrintInfos() const { return FPrintInfos; }
    void SetPrintInfos(TPrintInfos Value) { FPrintInfos = Value; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value) { FProcesID = Value; }
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }
    // Print data of the caller's own (an element named prints), or null.
    xmlNodePtr XMLInfo() const { return FXMLInfo; }
    void SetXMLInfo(xmlNodePtr Value) { FXMLInfo = Value; }
    const QString& StartedMRUFilename() const { return FStartedMRUFilename; }
    void SetStartedMRUFilename(const QString& Value) { FStartedMRUFilename = Value; }

    // Raises for a missing subject or template before anything changes; a failing production
    // is shown to the user and does not reach the caller.
    void Generate();

private:
    void WriteSections();
    void AddSignals();
    void RemoveSignals();

    TmodData& FData;
    TfrmTekstProduktie& FForm;
    QString FDocument;
    bool FDoSave = false;
    TPrintInfos FPrintInfos;
    int FProcesID = -1;
    int FSubjectID = -1;
    xmlNodePtr FXMLInfo = nullptr;
    QString FStartedMRUFilename;
};
