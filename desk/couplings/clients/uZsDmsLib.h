// The StUF-ZKN 0310 messages (StUF 0301, SOAP 1.1) that the ZS-DMS coupling writes, the checks
// of the answers it reads, the supplier setting and the translation of a workflow decision
// into a case result. Messages are one line each, every value XML-escaped.
#pragma once

#include "common/SysUtils.h"
#include "domain/uExternDocument.h" // XmlReadEdcObject, StUFNs and XmimeNs, shared with the documents list

#include <QString>

class TOraBaseDatabase;

inline const QString SoapEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString XsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString ZknNs = QStringLiteral("http://www.egem.nl/StUF/sector/zkn/0310");
inline const QString BgNs = QStringLiteral("http://www.egem.nl/StUF/sector/bg/0310");
// The SOAP action of a StUF-ZKN 0310 operation ("creeerZaak_Lk01" and so on).
QString ZsDmsSoapAction(const QString& Operatie);

enum TLeverancierZsDms { lvKorvelin, lvDecos, lvExxellence, lvPerfectView };
// Exact, case-sensitive; any other raises "Onbekende leverancier ZsDms: '%s'.".
TLeverancierZsDms LeverancierZsDmsFromText(const QString& Text);
// The area setting zsdms_externe_leverancier, through the program's database or the one given.
TLeverancierZsDms GetLeverancierZsDms(int GebiedID);
TLeverancierZsDms GetLeverancierZsDms(TOraBaseDatabase& Database, int GebiedID);

struct TStUFPartij {
    QString Organisatie;
    QString Applicatie;
    QString Administratie;
    QString Gebruiker;
};

struct TZsDmsPartijen {
    TStUFPartij Zender;
    TStUFPartij Ontvanger;
};

// The header; Referentienummer is the new key it carries (empty for "Fo02").
QString XmlStuurgegevens(const QString& Berichtcode, const QString& CrossRefnummer, const QString& Functie,
                         const TZsDmsPartijen& Partijen, const QString& Entiteittype,
                         QString& Referentienummer);

struct TZsDmsAdres {
    QString Plaats;
    QString Straat;
    QString Huisnummer;
    QString Huisletter;
    QString Postcode;
};

struct TZsDmsInitiator {
    bool NietNatuurlijkPersoon = false;
    QString Naam; // the statutory name of a non-natural person
    QString Bsn;
    QString Geslachtsnaam;
    QString Voorvoegsel;
    QString Voorletters;
    QString Voornamen;
    QString Geslacht;
    TDateTime Geboortedatum = 0; // 0: none
    TZsDmsAdres Adres;
};

struct TZsDmsNieuweZaak {
    QString Zaaknummer;
    QString Omschrijving; // left out when empty
    QString ZaaktypeOmschrijving;
    QString ZaaktypeCode;
    bool IsBedrijf = false;
    TZsDmsAdres BedrijfAdres;
    TZsDmsInitiator Initiator;
    QString StatusOntvangen;
};

// The case type and, where the supplier wants it, its block in the later messages.
struct TZsDmsZaaktype {
    QString Omschrijving;
    QString Code;
};

// 1: case creation.
QString ZsDmsCreeerZaakBericht(const TZsDmsPartijen& Partijen, TLeverancierZsDms Leverancier,
                               const TZsDmsNieuweZaak& Zaak, QString& Referentienummer);
// 2: status change.
QString ZsDmsZaakstatusBericht(const TZsDmsPartijen& Partijen, TLeverancierZsDms Leverancier,
                               const QString& ExternZaaknummer, const TZsDmsZaaktype& Zaaktype,
                               const QString& Volgnummer, const QString& StatusOmschrijving,
                               QString& Referentienummer);
// 3: case update around the given update elements (already checked by the caller).
QString ZsDmsUpdateZaakBericht(const TZsDmsPartijen& Partijen, TLeverancierZsDms Leverancier,
                               const QString& ExternZaaknummer, const TZsDmsZaaktype& Zaaktype,
                               const QString& UpdateXML, QString& Referentienummer);
// The update texts: result (the decision translated; none when empty) and dates (0: left out),
// suspension, resumption.
QString ZsDmsResultaatUpdate(const QString& Besluit, TDateTime EindTermijn, TDateTime Einddatum);
QString ZsDmsOpschortUpdate(const QString& Reden);
QString ZsDmsHervatUpdate(TDateTime EindTermijn);
// True when the text is a well-formed sequence of elements (the update part of message 3).
bool IsWellFormedFragment(const QString& Xml);

struct TZsDmsNieuwDocument {
    QString Identificatie;
    QString Documenttype;
    TDateTime Creatiedatum = 0;
    QString Titel;
    QString Beschrijving;
    QString Vertrouwelijkheid;
    QString Auteur;
    QString FullFileName;
    QString ExternZaaknummer;
};
// 4: document addition; the file's content as Base64, its MIME type from the name.
QString ZsDmsVoegDocumentToeBericht(const TZsDmsPartijen& Partijen, const TZsDmsNieuwDocument& Document,
                                    QString& Referentienummer);
// 5, 6, 7: the case's documents (at most 25), the case details, one document.
QString ZsDmsLijstDocumentenBericht(const TZsDmsPartijen& Partijen, const QString& ExternZaaknummer,
                                    QString& Referentienummer);
QString ZsDmsZaakdetailsBericht(const TZsDmsPartijen& Partijen, const QString& ExternZaaknummer,
                                QString& Referentienummer);
QString ZsDmsDocumentBericht(const TZsDmsPartijen& Partijen, const QString& DocumentID,
                             QString& Referentienummer);
// 8: a new case key (Zaak) or document key.
QString ZsDmsGenereerIDBericht(const TZsDmsPartijen& Partijen, bool Zaak, QString& Referentienummer);

// Answer checks (EAssertionFailed or Exception with the texts of the coupling).
void CheckKennisgevingAntwoord(const QString& Antwoord, const QString& Referentienummer);
enum TZsDmsVraag { zvLijstDocumenten, zvZaakdetails, zvDocument };
void CheckVraagAntwoord(const QString& Antwoord, TZsDmsVraag Vraag, const QString& Sleutel);
// The first identificatie of a key answer; raises "No ID found in response: %s" when empty.
QString IdentificatieUitAntwoord(const QString& Antwoord);

// Raises "Besluit %s kan niet vertaald worden naar een resultaat." for a decision of no list.
QString ResultaatFromBesluit(const QString& Besluit);
