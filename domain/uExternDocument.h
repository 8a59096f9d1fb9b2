// The record of a document that comes from an outside case or document system, read from
// the document object of a StUF message and stored as a DOCUMENT row of the case's subject.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <libxml/tree.h>

class TmodDataParent;

class TExternDocument {
public:
    // A new GUID of its own; stores through the data module given.
    explicit TExternDocument(TmodDataParent& AData);

    QString FIdentificatie;
    QString FOmschrijving;
    QString FTitel;
    QString FAuteur;
    QString FBestandnaam; // as the outside system named it; only its base name is ever used
    QString FContentType;
    QString FLink;
    QString FVertrouwelijkheid;
    QString FZaakIdentificatie;
    QString FTempFilePath;
    bool FLokaalOpslaan = false;
    TDateTime FRegistratieDatum = 0;
    int FSubjectID = -1;
    int FGebiedID = -1;
    int FProduktTypeNR = -1;
    const QString& Guid() const { return FGuid; }

    // With -1 for all three the subject, area and product type come from the case whose
    // outside key is FZaakIdentificatie. Answers the new DOCUMENTID. No commit.
    int AddToDb(int SubjectID, int GebiedID, int ProduktTypeNR);

private:
    TmodDataParent& FData;
    QString FGuid;
};

// Reads the StUF document object (element "object") of a parsed message into the record and
// writes the decoded content of "inhoud" to TempFileName; with ChangeExtension that name takes
// the extension of the document's own file name. False when the content could not be written
// (true without a file name).
bool XmlReadEdcObject(xmlDocPtr Document, QString& TempFileName, TExternDocument& ExternDocument,
                      bool ReadOmschrijving, bool ChangeExtension);
