// eDocs and the ZS-DMS system behind the documents list's store interface: the documents of
// the subject's cases are registered from the store's lists, fetched when opened and uploaded
// to the case they belong to.
#pragma once

#include "desk/documents/uDocumentStore.h"

#include <QStringList>
#include <functional>

class TEDocsStore final : public TDocumentStore {
public:
    TEDocsStore(TmodDataParent& AData, int Gebied) : FData(AData), FGebied(Gebied) {}

    bool Active() const override { return true; }
    QString Name() const override { return QStringLiteral("eDocs"); }
    QString UploadCaption() const override { return QStringLiteral("Upload eDocs"); }
    // A failing list is shown once; an error on one document raises and ends the refresh.
    void Synchronise(int SubjectID, int ProduktType) override;
    // A document with an outside id gets a new version, else it is added to its case.
    bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                QString& Error) override;
    bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) override;

private:
    TmodDataParent& FData;
    int FGebied;
};

class TZsDmsStore final : public TDocumentStore {
public:
    TZsDmsStore(TmodDataParent& AData, int Gebied);

    bool Active() const override { return true; }
    QString Name() const override { return QStringLiteral("DMS"); }
    QString UploadCaption() const override { return QStringLiteral("Upload DMS"); }
    // The documents of every running case of the subject.
    void Synchronise(int SubjectID, int ProduktType) override;
    // Only documents the system does not hold yet, to the case's outside case, of the type the
    // user picks.
    bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                QString& Error) override;
    bool OpensCases() const override { return FDecos; }
    bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) override;
    bool LinksOnly() const override { return FAlleenLink; }
    bool FetchLink(const TYolDocument& Document, QString& Link, QString& Error) override;

private:
    TmodDataParent& FData;
    int FGebied;
    bool FDecos = false;
    bool FAlleenLink = false;
};

// How the user picks the ZS-DMS document type of an upload: false on cancel. The screens set
// the pick dialog; without one an upload is refused.
using TDocumenttypeKeuze = std::function<bool(const QStringList& Types, QString& Type)>;
void SetZsDmsDocumenttypeKeuze(TDocumenttypeKeuze Keuze);

// The program's store factory: eDocs where edocs_koppeling is "ja", else ZS-DMS where
// zsdms_externe_service_aan is "ja", else the store the factory set before gives.
void InstallExternDocumentStores();
