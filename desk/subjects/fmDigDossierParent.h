// TsfmDigDossierParent: the base frame of the company and person dossiers: the subject, its
// area, the life-cycle pair every dossier overrides, and the three list fillers the dossiers
// and the company history window share (persons, fee records, penalty-payment orders).
#pragma once

#include <QColor>
#include <QWidget>

class QTreeWidget;
class TmodData;

// The colour of a company snapshot's data, wherever current data is black.
inline const QColor HistorieKleur = QColor(0, 128, 128);

class TsfmDigDossierParent : public QWidget {
    Q_OBJECT

public:
    TsfmDigDossierParent(TmodData& Data, QWidget* Parent = nullptr);

    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }
    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }

    virtual void Initialize() {}
    virtual void Finalize() {}

    // Column 0 is the caption, column n + 1 sub-item n.
    void UpdateUIPersonenList(int ProduktTypeNR, QTreeWidget& List, int Ges_BedrijfNr, bool Current);
    void UpdateUILegesList(QTreeWidget& List);
    void UpdateUILODList(QTreeWidget& LODList, const QString& SQL, const QString& IDField);

protected:
    // The dossier's own order of the persons list.
    virtual void SorteerPersonen(QTreeWidget& List);

    TmodData& FData;
    int FSubjectID = -1;
    int FHuidigGebied = 1;
};
