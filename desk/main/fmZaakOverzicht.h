// TsfmZaakOverzicht: the case list frame of the dossiers and the person history. Three
// views (a subject's cases, a person's Bibob cases, the enforcement cases of the subjects
// a person was involved with); a double click shows the case in the case window.
#pragma once

#include "desk/main/uZaakOverzicht.h"

#include <QFrame>
#include <memory>

class QTreeWidget;
class TfrmZaak;
class TmodDataParent;

namespace Ui {
class TsfmZaakOverzicht;
}

class TsfmZaakOverzicht : public QFrame {
    Q_OBJECT

public:
    explicit TsfmZaakOverzicht(TmodDataParent& Data, QWidget* Parent = nullptr);
    ~TsfmZaakOverzicht() override;

    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }
    int PersoonID() const { return FPersoonID; }
    void SetPersoonID(int Value) { FPersoonID = Value; }
    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    // Not owned; for zotHandhaving.
    void SetSubjectList(QList<const TSubjectHistorie*> Value) { FSubjectList = std::move(Value); }
    TZaakOverzichtType ZaakOverzichtType() const { return FZaakOverzichtType; }
    // The case window a double click shows; the program's one when none is set.
    void SetZaakVenster(TfrmZaak* Window) { FZaakVenster = Window; }

    void UpdateUI(TZaakOverzichtType Type);
    void ResetColumns(int GebiedID);
    void lstvZaakDblClick();
    QTreeWidget& lstvZaak() const;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PasKolom6Aan();

    std::unique_ptr<Ui::TsfmZaakOverzicht> ui;
    TmodDataParent& FData;
    TZaakOverzichtType FZaakOverzichtType = zotSubject;
    int FSubjectID = -1;
    int FPersoonID = -1;
    int FHuidigGebied = 1;
    QList<const TSubjectHistorie*> FSubjectList;
    TfrmZaak* FZaakVenster = nullptr;
};
