// The Verseon case intake without widgets: the case requests Verseon leaves in its
// communication folder (an OpvragenZaak answer each), the tray rows, the start edges to
// choose from, the preview file of a request's document and the intake itself, which finds
// or makes the subject and makes the process and the case in one transaction.
#pragma once

#include "common/SysUtils.h"
#include "domain/uCouplingServices.h"

#include <QString>
#include <QStringList>
#include <vector>

class TmodData;
class TmodDataParent;
class TVerseonClient;

struct TVerseonDocument {
    QString Omschrijving; // EDMSOmschrijving: the description, also the file name
    QString Kenmerk;      // DocKenmerkProduct
};

struct TVerseonVerzoek {
    bool HeeftNaw = false;
    QString Sleutel2, Naam, Postcode, Straat, Huisnummer, Huisletter, Plaats;
    QString EDMSIdentificatie;
    TDateTime ProductDatum = 0;
    std::vector<TVerseonDocument> Documenten;
    // The error log lines of documents without description or key.
    QStringList Fouten;
};

// Reads a request file through the safe parser; raises a Dutch text for a file that cannot
// be read or does not parse.
TVerseonVerzoek LeesVerseonVerzoek(const QString& FileName);

// The requests of the area's communication folder (verseon_comm_folder), by file name; a file
// that does not parse is left out with a log line. Fout holds the error for a missing folder.
std::vector<TVerseonVerzoekRij> VerseonVerzoeken(TmodDataParent& Data, int GebiedID, QString& Fout);

struct TVerseonStartEdge {
    int EdgeID = -1;
    QString Tekst;
};
// The start edges of all workflows (no start step), by product type and edge id: DLMESSAGE,
// or the end step's description + "  (" + the product type + ")".
std::vector<TVerseonStartEdge> VerseonStartEdges(TmodDataParent& Data);

enum TVerseonVoorbeeld { vvLeeg, vvPdf, vvPlaatje };
// The preview page for a file by its extension.
TVerseonVoorbeeld VerseonVoorbeeldSoort(const QString& FileName);
// The preview file of a document: the temporary folder (verseon_temp_folder) + the safe base
// name of its description, fetched; empty when it could not be fetched. A missing folder raises.
QString VerseonVoorbeeldBestand(TmodDataParent& Data, TVerseonClient& Client, int GebiedID,
                                const TVerseonDocument& Document);

class TVerseonIntake {
public:
    TVerseonIntake(TmodData& AData, int Gebied);

    // Takes the request in with the chosen start edge: subject found or made, process and case
    // with the Verseon key, committed once at the end; any failure leaves nothing and raises.
    void NeemOp(const QString& FileName, int EdgeID);

    // The subject of the request when one matches (Verseon key, else a company, else a
    // subperson at postcode, number and letter in any case), else -1.
    int ZoekSubject(const TVerseonVerzoek& Verzoek);

    int SubjectID() const { return FSubjectID; }
    int ProcesID() const { return FProcesID; }
    int ZaakID() const { return FZaakID; }
    int GebiedID() const { return FGebied; }
    void SetGebiedID(int Value) { FGebied = Value; }

private:
    int MaakSubject(const TVerseonVerzoek& Verzoek);
    void StartProces(const TVerseonVerzoek& Verzoek, int EdgeID);

    TmodData& FData;
    int FGebied;
    int FSubjectID = -1;
    int FProcesID = -1;
    int FZaakID = -1;
};
