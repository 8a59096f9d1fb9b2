// The documents list's outside store when the area works with Verseon: documents of the
// subject's running case are listed and fetched from Verseon, and uploads go to that case.
#pragma once

#include "desk/documents/uDocumentStore.h"

class TVerseonStore final : public TDocumentStore {
public:
    TVerseonStore(TmodDataParent& AData, int Gebied) : FData(AData), FGebied(Gebied) {}

    bool Active() const override { return true; }
    QString Name() const override { return QStringLiteral("Verseon"); }
    QString UploadCaption() const override { return QStringLiteral("Upload Verseon"); }
    // Errors of Verseon and the database raise: they end the refresh.
    void Synchronise(int SubjectID, int ProduktTypeNr) override;
    // A document with an outside id gets a new version, else it is added to its case.
    bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                QString& Error) override;
    bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) override;

private:
    TmodDataParent& FData;
    int FGebied;
};

// The store factory of the program: the store the factory set before gives, and Verseon where
// verseon_koppeling is "ja" (serving the list only when that store is none; it synchronises
// in either case).
void InstallVerseonStore();
