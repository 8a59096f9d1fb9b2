// Corsa behind the documents list's store interface and behind the domain's Corsa archive
// (the print engine's placement and the tag translator's document number).
#pragma once

#include "desk/documents/uDocumentStore.h"
#include "domain/uCouplingServices.h"

#include <memory>

class TmodCorsaKoppeling;

class TCorsaDocumentStore final : public TDocumentStore {
public:
    TCorsaDocumentStore(TmodDataParent& Data, int Gebied);
    ~TCorsaDocumentStore() override;

    bool Active() const override { return true; }
    QString Name() const override { return QStringLiteral("Corsa"); }
    QString UploadCaption() const override { return QStringLiteral("Upload Corsa"); }
    // Errors of Corsa raise: they end the refresh. The work is committed at the end.
    void Synchronise(int SubjectID, int ProduktType) override;
    bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                QString& Error) override;
    bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) override;

    TmodCorsaKoppeling& Koppeling() { return *FKoppeling; }

private:
    bool OpZaak();

    TmodDataParent& FData;
    int FGebied;
    std::unique_ptr<TmodCorsaKoppeling> FKoppeling;
};

class TCorsaDienstClient final : public TCorsaDienst {
public:
    QString AddToCorsa(TmodDataParent& Data, int GebiedID, int SubjectID, const QString& Bestand,
                       const TDocumentMetadata& Metadata, const QString& VolgNummer) override;
    QString AddToCorsaZaak(TmodDataParent& Data, int GebiedID, int SubjectID, int ZaakID,
                           const TDocumentMetadata& Metadata, const QString& VolgNummer,
                           const QString& Bestand) override;
    QString GetNewDocID(TmodDataParent& Data, int GebiedID) override;
};

// The Corsa archive in CouplingServices() and, for areas with corsa_koppeling "ja", the Corsa
// store in front of the documents list's store factory.
void InstallCorsaCoupling();
