// TYolDocument: one produced document (a DOCUMENT row, or a GES_DOCUMENT row of a company
// snapshot) with the fields the documents list shows, and the look-up of its case key in an
// outside case system.
#pragma once

#include "common/SysUtils.h"

#include <QString>

class TOraQuery;
class TmodDataParent;

class TYolDocument {
public:
    // Row is positioned on the document's row.
    TYolDocument(TmodDataParent& Data, int SubjectID, const TOraQuery& Row, bool IsGesDocument);

    // "Verseon", "SXO", "Vmrk" and "ZsDms" (exactly so) look the case up; any other name
    // gives "onbekend zaaksysteem".
    void FindExternZaakID(const QString& ZaakSysteem);

    const QString& Beschrijving() const { return FBeschrijving; }
    TDateTime Datum() const { return FDatum; }
    int DocumentID() const { return FDocumentID; }
    const QString& Documentnummer() const { return FDocumentnummer; }
    const QString& Extension() const { return FExtension; }
    const QString& ExternID() const { return FExternID; }
    const QString& ExternZaakID() const { return FExternZaakID; }
    int Ges_BedrijfNr() const { return FGes_BedrijfNr; }
    bool IsGesDocument() const { return FIsGesDocument; }
    bool IsMsg() const { return FIsMsg; }
    const QString& Md5Checksum() const { return FMd5Checksum; }
    const QString& Naam() const { return FNaam; }
    const QString& Pad() const { return FPad; }
    int ProcesNr() const { return FProcesNr; }
    int ProdukttypeNr() const { return FProdukttypeNr; }
    const QString& Registratienummer() const { return FRegistratienummer; }
    int StapNr() const { return FStapNr; }
    const QString& Status() const { return FStatus; }
    void SetStatus(const QString& Value) { FStatus = Value; }
    void SetProcesNr(int Value) { FProcesNr = Value; }
    int SubjectNr() const { return FSubjectNr; }
    int ZaakNr() const { return FZaakNr; }

private:
    TmodDataParent& FData;
    QString FBeschrijving;
    TDateTime FDatum = 0;
    int FDocumentID = 0;
    QString FDocumentnummer;
    QString FExtension;
    QString FExternID;
    QString FExternZaakID;
    int FGes_BedrijfNr = -1;
    bool FIsGesDocument = false;
    bool FIsMsg = false;
    QString FMd5Checksum;
    QString FNaam;
    QString FPad;
    int FProcesNr = -1;
    int FProdukttypeNr = 0;
    QString FRegistratienummer;
    int FStapNr = -1;
    QString FStatus;
    int FSubjectNr = -1;
    int FZaakNr = 0;
};
