// TmodPersoonLib: turns a person's roles at a subject or at a history company into the role
// description that person lists, dossiers and letters show, names single role numbers and
// describes history persons saved before roles existed.
#pragma once

#include "common/uOraBaseDatabase.h"

#include <QObject>
#include <QString>

class TmodDataParent;

class TmodPersoonLib : public QObject {
    Q_OBJECT

public:
    // The data module gives the database, the area settings, person names and product types.
    explicit TmodPersoonLib(QObject* AOwner, TmodDataParent& ADataParent);

    void DataModuleCreate();

    QString TranslateRol(int RolNr, int ProduktTypeNR, int GebiedID);
    // The description of all roles in the dataset (column ROLNR); a holder of 0 or less
    // is no holder.
    QString TranslateRol(TOraQuery& ADataSet, int GebiedID, int ProduktTypeNR, int VolmachtNR);
    QString GetPersoonBeschrijving(int PersoonNR, int SubjectNR, int GebiedID, int ProduktTypeNR,
                                   int VolmachtNr, int Ges_Bedrijfnr);
    // For the person of the dataset's current row (PERSOONID, VOLMACHTNR).
    QString GetPersoonBeschrijving(const TOraQuery& ADataSet, int SubjectNR, int GebiedID, int ProduktTypeNR,
                                   int Ges_Bedrijfnr);
    QString GetPersoonBeschrijvingWillekeurigProdukt(int SubjectNr, int PersoonNr,
                                                     bool IncludeProdBeschrijving);
    QString GetHistoryPersoonBeschrijving(const TOraQuery& ADataSet, int GesBedrijfNR, int GebiedID,
                                          int ProduktTypeNR);
    QString GetPersoonBeschrijvingOudeManier(int GesBedrijfNr, int GesPersoonNr);

private:
    TOraBaseDatabase& Db() const;
    void ReadOudeNaamgeving(int GebiedID);

    TmodDataParent& FDataParent;
    bool FOudeNaamgevingExploitatie = false;
    bool FOudeNaamgevingAPV = false;
    bool FOudeNaamgevingAanwezigheid = false;
    bool FOudeNaamgevingCached = false;
};
