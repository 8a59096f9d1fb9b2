// The record of a document that comes from an outside case or document system, read from
// the document object of a StUF message and stored as a DOCUMENT row of the case's subject.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <libxml/tree.h>

class TmodDataParent;

// The namespaces of the document object's file name (StUF 0301) and content type (XML-binary
// media types).
inline const QString StUFNs = QStringLiteral("http://www.egem.nl/StUF/StUF0301");
inline const QString XmimeNs = QStringLiteral("http://www.w3.org/2005/05/xmlmime");

// The document types of the outside document systems; the ordinal is the position in the
// list of texts (the words eDocs uses, compared exactly).
enum TDocumentType {
    dtAanbieding,
    dtAangifte,
    dtAankondiging,
    dtAanslag,
    dtAantekening,
    dtAanvraag,
    dtAanwijzing,
    dtActualiteitenverzoek,
    dtAdvies,
    dtAfspraak,
    dtAgenda,
    dtAgendapost,
    dtAmendement,
    dtAnnulering,
    dtAntwoordbrief,
    dtAttenderingsform,
    dtBasisdocument,
    dtBeschikking,
    dtBesluit,
    dtBesluitenlijst,
    dtBevestiging,
    dtBezwaar,
    dtBijlage,
    dtBwAgendapost,
    dtConceptbeschikking,
    dtContract,
    dtCorrespondentie,
    dtDoorgeleiding,
    dtFactuur,
    dtFoto,
    dtFysiekDocument,
    dtGecomprimeerdeMap,
    dtGemeenteblad,
    dtInitiatiefvoorstel,
    dtInkooporder,
    dtInstemming,
    dtInterpellatieverzoek,
    dtKlacht,
    dtMachtiging,
    dtMededeling,
    dtMelding,
    dtMotie,
    dtNotitie,
    dtOfferte,
    dtOnderzoek,
    dtOntwerpbeschikking,
    dtOvereenkomst,
    dtPresentatie,
    dtPrive,
    dtRaadsvoorstel,
    dtRapport,
    dtReboundform,
    dtRegelingVanWerkzaamheden,
    dtSamenvatting,
    dtSchriftelijkeVraag,
    dtSecretarisaantek,
    dtSpreadsheet,
    dtTekening,
    dtToezegging,
    dtUitnodiging,
    dtVerklaring,
    dtVerslag,
    dtVerzoek,
    dtVraag,
    dtZaak,
    dtZienswijze,
    dtTweeMinutendebat
};
inline constexpr int DocumentTypeCount = 67;
// The fixed text of a type.
QString DocumentTypeText(TDocumentType Type);
// The type of a text; false for a text that names none.
bool DocumentTypeFromText(const QString& Text, TDocumentType& Type);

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
    TDocumentType FTypeIdentificatie = dtAanbieding;
    int FSubjectID = -1;
    int FGebiedID = -1;
    int FProduktTypeNR = -1;
    const QString& Guid() const { return FGuid; }

    // With SubjectID -1 the subject, area and product type come from the case whose outside
    // key is FZaakIdentificatie. The file keeps only its safe base name, inside the subject's
    // folder; the document number is drawn with the insert as one unit of the caller's
    // transaction, so a refused insert leaves neither row nor gap. Answers the new
    // DOCUMENTID. No commit.
    int AddToDb(int SubjectID, int GebiedID, int ProduktTypeNR);

private:
    TmodDataParent& FData;
    QString FGuid;
};

// Reads the StUF document object (element "object") of a parsed message into the record:
// identificatie, titel, beschrijving (as the description), vertrouwelijkheidAanduiding,
// auteur, link, the case under isRelevantVoor and the file name and content type of inhoud
// (each attribute in its own namespace). An element the object lacks leaves its field as it
// was, so a record listed before keeps what the list gave. With a file name the decoded
// content of inhoud is written to it, whole or not at all; with ChangeExtension that name
// first takes the extension of the document's own file name. Content that is no valid
// Base64 raises EConvertError. True when the file exists (true without a file name).
bool XmlReadEdcObject(xmlDocPtr Document, QString& TempFileName, TExternDocument& ExternDocument,
                      bool ChangeExtension);
