// The client of an area's ZS-DMS case and document system: creates cases there under a key
// the system generates, reports status, suspension, result and end dates, adds documents and
// lists and fetches a case's documents, each as one StUF-ZKN exchange.
#pragma once

#include "desk/couplings/clients/uZsDmsLib.h"
#include "domain/uCouplingServices.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TmodDataParent;
class TExternDocument;

class TZsDmsClient {
public:
    // Reads the area's settings and its supplier (an unknown supplier raises).
    TZsDmsClient(TmodDataParent& AData, int GebiedID);

    int HuidigGebied() const { return FHuidigGebied; }
    TLeverancierZsDms Leverancier() const { return FLeverancier; }

    QString GenereerZaakID();
    QString GenereerDocumentID();
    // Nothing is sent for a case whose type is not coupled (ExternZaaknummer stays empty).
    void CreeerZaak(int ZaakID, QString& ExternZaaknummer);
    void ActualiseerZaakstatus(int ZaakID, const QString& Statuscode, const QString& MedewerkerID);
    // The update elements must be well-formed, else nothing is sent.
    void UpdateZaak(int ZaakID, const QString& UpdateXML);
    void UpdateZaak(int ZaakID, const QString& Resultaat, TDateTime EindTermijn, TDateTime Einddatum);
    void ZaakOpschorten(int ZaakID, int NieuweOpschortstatus, const QString& RedenOpschorting,
                        TDateTime EindTermijn);
    bool AddDocument(QString& ExternID, const QString& ExternZaaknummer, const QString& FullFileName,
                     const QString& Beschrijving, const QString& Auteur, const QString& Titel,
                     const QString& DocumentType, TDateTime Creatiedatum);
    // Every integer type is sent as "Overige".
    bool AddDocument(QString& ExternID, const QString& ExternZaaknummer, const QString& FullFileName,
                     const QString& Beschrijving, const QString& Auteur, const QString& Titel,
                     int DocumentType, TDateTime Creatiedatum);
    std::vector<std::unique_ptr<TExternDocument>> GetAllDocuments(int ZaakID);
    // With DocID >= 0 the file's MD5 goes onto the DOCUMENT (or GES_DOCUMENT) row.
    bool GetDocument(int DocID, const QString& ExternID, const QString& FileName, TExternDocument* ExternDoc,
                     bool IsGesDoc, bool DoCommit);
    QString GetDocumentLink(const QString& ExternID);
    bool GeefZaakdetails(int ZaakID);
    static void GetDocumenttypes(QStringList& DocumentTypes);
    [[noreturn]] static void UpdateDocument(const QString& FileName, const QString& ExternID);

    // The status description and sequence number of a status code; others raise.
    void StatusVoorCode(const QString& Statuscode, QString& Omschrijving, QString& Volgnummer) const;
    // The message of a case creation, made from the database (the send is separate).
    QString CreeerZaakBericht(int ZaakID, const QString& Zaaknummer, QString& Referentienummer);

private:
    QString Setting(const char* Name) const;
    QString Send(const QString& Address, const QString& Operatie, const QString& Bericht);
    void Kennisgeving(const QString& Operatie, const QString& Bericht, const QString& Referentienummer);
    QString Vraag(const QString& Operatie, const QString& Bericht, TZsDmsVraag Soort, const QString& Sleutel);
    bool GekoppeldMetSleutel(int ZaakID, QString& ExternKey, TZsDmsZaaktype& Zaaktype);
    QString GenereerID(bool Zaak);

    TmodDataParent& FData;
    int FHuidigGebied;
    TLeverancierZsDms FLeverancier;
    TZsDmsPartijen FPartijen;
    QString FServerAddressBeantwoordVraag;
    QString FServerAddressOntvangAsynchroon;
    QString FServerAddressVrijeBerichten;
    QString FStatusAfgehandeld, FStatusAfgehandeldVolgnummer;
    QString FStatusInBehandeling, FStatusInBehandelingVolgnummer;
    QString FStatusOntvangen, FStatusOntvangenVolgnummer;
    QString FStatusOpgeschort, FStatusOpgeschortVolgnummer;
};

// The domain's ZS-DMS service on the real client, one client per call for the area asked.
class TZsDmsDienstClient : public TZsDmsDienst {
public:
    explicit TZsDmsDienstClient(TmodDataParent& AData) : FData(AData) {}
    bool CreeerZaak(int GebiedID, int ZaakID, QString& ExternZaaknummer) override;
    void UpdateZaak(int GebiedID, int ZaakID, const QString& Resultaat, TDateTime EindTermijn,
                    TDateTime Einddatum) override;
    void UpdateZaakXml(int GebiedID, int ZaakID, const QString& UpdateXML) override;
    void ZaakOpschorten(int GebiedID, int ZaakID, int Opschorting, const QString& Reden,
                        TDateTime EindTermijn) override;
    void ActualiseerZaakstatus(int GebiedID, int ZaakID, const QString& Statuscode,
                               const QString& MedewerkerID) override;

private:
    TmodDataParent& FData;
};

// Puts the real client into CouplingServices() (the program's start-up).
void InstallZsDmsClient(TmodDataParent& Data);
