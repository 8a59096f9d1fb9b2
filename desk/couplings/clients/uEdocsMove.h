// Moving every local file of a subject to the area's outside document system (eDocs or the
// ZS-DMS system): permits, annexes, exemptions, the documents of the subject's persons and
// the subject's documents. No widgets: the upload screen shows the progress it reports.
#pragma once

#include "common/SysUtils.h"
#include "common/uSqlBackend.h"
#include "domain/uExternDocument.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TmodDataParent;
class TeDocsClient;
class TZsDmsClient;

class TDmsVerplaatsing {
public:
    explicit TDmsVerplaatsing(TmodDataParent& AData);
    ~TDmsVerplaatsing();

    // Called with the panel text before each group ("Communiceren met eDocs (Vergunning)").
    std::function<void(const QString&)> OnCaption;
    // Called once the system is chosen, with its name ("eDocs" or "DMS").
    std::function<void(const QString&)> OnDmsName;

    // The whole move of the subject; an error outside the rows is logged and shown.
    void MoveAllToDms(int SubjectID);
    // Fetches the eDocs document into the per-user folder "yoledocs" and answers its path.
    QString GetFile(int SubjectId, const QString& ExternID, const QString& FileName);

    const QString& DmsName() const { return FDmsName; }

    struct TRij {
        QString Tabel;
        int ID = 0;
        QString Pad;
        int ZaakID = -1;
        QString ExternID;
        TDocumentType Documenttype = dtBijlage;
        QString Titel;
        QString Auteur;
        QString Beschrijving;
        TDateTime Datum = 0;
    };

private:
    void Prepare();
    void SetCaption(const QString& Deel);
    std::vector<TRij> Rijen(const QString& Tabel, const QString& Extra, const TSqlParams& Params);
    void MoveTable(const QString& Tabel, const QString& LogNaam);
    void MoveRij(TRij& Rij);
    bool MoveFile(TRij& Rij);
    bool MoveRelated(const TRij& Rij);
    QString ZaakNummer(int ZaakID, bool& Overslaan);
    void LogRij(const TRij& Rij);
    QString FileOf(const TRij& Rij) const;

    TmodDataParent& FData;
    QString FBasePath;
    std::unique_ptr<TeDocsClient> FeDocsClient;
    QString FDmsName;
    int FSubjectID = 0;
    bool FUseEDocs = false;
    bool FUseZsDms = false;
    QHash<int, QString> FZaakNummerCache;
    std::unique_ptr<TZsDmsClient> FZsDmsClient;
};
