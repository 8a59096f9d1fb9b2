// TsfmBedrijfOverzicht: the company dossier. A read-only tree on the left chooses one of 27
// pages (their tabs never shown); the user's "bt" rights prune the tree; the two overview
// pages show the company in black (current rows) or teal (the application's snapshot).
#pragma once

#include "desk/subjects/fmDigDossierParent.h"

#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QWidget;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TsfmZaakOverzicht;

namespace Ui {
class TsfmBedrijfOverzicht;
}

// The frames other screens embed in the dossier (documents, permit lists, exemptions,
// enforcement, extra information, the case overview). Each dossier has its own object, made
// with its window; frames not plugged in yet stay empty. The Squit XO dialog is the coupling's
// manual mode.
class TDossierOnderdelen {
public:
    virtual ~TDossierOnderdelen() = default;
    // The documents list for the "Documenten" page, parented to it; null: the page stays empty.
    virtual QWidget* MaakDocumentenLijst(QWidget* Pagina)
    {
        (void)Pagina;
        return nullptr;
    }
    virtual void InitializeDocumenten(int SubjectID, int GebiedID) { (void)SubjectID, (void)GebiedID; }
    // The list for the subject, of the live rows (ToonAanvraagInfo) or of the history company.
    virtual void UpdateDocumenten(int SubjectID, int Ges_BedrijfID, bool ToonAanvraagInfo,
                                  bool StatischArchief)
    {
        (void)SubjectID, (void)Ges_BedrijfID, (void)ToonAanvraagInfo, (void)StatischArchief;
    }
    virtual void InitializeVergunningen(bool StatischArchief, bool Inkijk, bool Wijzigen, bool Verwijderen)
    {
        (void)StatischArchief, (void)Inkijk, (void)Wijzigen, (void)Verwijderen;
    }
    virtual void SetSubject(int SubjectID, int GebiedID) { (void)SubjectID, (void)GebiedID; }
    virtual void VulVergunningen(int Ges_BedrijfID, bool FromHistory)
    {
        (void)Ges_BedrijfID, (void)FromHistory;
    }
    virtual void Finalize() {}
    // "SXO bericht": the Squit XO manual mode for the subject.
    virtual void ToonSxoBericht(int SubjectID);
};

class TmodData;
// Makes the dossier parts of one window.
using TDossierOnderdelenMaker = std::function<std::shared_ptr<TDossierOnderdelen>(TmodData& Data)>;

// The logged-in user as the dossier needs it.
struct TDossierGebruiker {
    int ID = -1;
    bool IsAdmin = false;
    bool IsInkijk = false;
    int WerknemerSortering = 0;
};

// The user's kind from GEBRUIKERTYPE (1 administrator, 2 view only).
class TOraBaseDatabase;
TDossierGebruiker LeesGebruikerSoort(TOraBaseDatabase& Db, int GebruikerID);

class TsfmBedrijfOverzicht : public TsfmDigDossierParent {
    Q_OBJECT

public:
    static constexpr int PaginaGeenToegang = 27;
    // The page of the case overview ("tabZaak").
    static constexpr int PaginaZaak = 19;
    using TNotify = std::function<void()>;
    using TKeyDown = std::function<void(int Key, bool& Handled)>;

    TsfmBedrijfOverzicht(TmodData& Data, TDossierGebruiker Gebruiker,
                         std::shared_ptr<TDossierOnderdelen> Onderdelen = nullptr, QWidget* Parent = nullptr);
    ~TsfmBedrijfOverzicht() override;

    int BedrijfID() const { return FBedrijfID; }
    void SetBedrijfID(int Value) { FBedrijfID = Value; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value) { FProcesID = Value; }
    bool StatischArchief() const { return FStatischArchief; }
    void SetStatischArchief(bool Value) { FStatischArchief = Value; }
    int Ges_BedrijfID() const { return FGes_BedrijfID; }

    void Initialize() override;
    void Finalize() override;
    void UpdateUI(int SubjectID, int BedrijfID);
    // After a step: the page and the remarks again.
    void UpdateUIFromSender();
    void CheckToonVraagInfo();
    void CheckDebugMode();
    // Shows the page of a tree node's text, as a click on it does.
    void ShowPage(int Pagina);
    int ActivePage() const;

    QTreeWidget& Tree() const;
    QStackedWidget& Pages() const;
    QWidget* Page(int Index) const;

    TNotify OnChangeRequest;
    TKeyDown OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void SorteerPersonen(QTreeWidget& List) override;

private:
    void Prune();
    bool PruneNode(QTreeWidgetItem* Node);
    int Recht(int Pagina);
    void RefreshOverzicht();
    void RefreshOverzichtVergunning();
    void RefreshBedrijf();
    void LaadBijzonderheden();
    void ChkClick(QCheckBox* Box);
    void cbxGebruikerChange();
    QColor Kleur() const;
    QLabel* Waarde(const QString& Naam) const;

    std::unique_ptr<Ui::TsfmBedrijfOverzicht> ui;
    TDossierGebruiker FGebruiker;
    std::shared_ptr<TDossierOnderdelen> FOnderdelen;
    int FBedrijfID = -1;
    int FProcesID = -1;
    bool FStatischArchief = false;
    int FGes_BedrijfID = -1;
    int FWerknemerSort = 0;
    bool FBijzonderhedenGeUpdate = false;
    bool FEventsOff = false;
    int FVorigeGebruiker = -1;
    QStringList FGeschiedenisIDLijst;
    TsfmZaakOverzicht* sfmZaakOverzicht1 = nullptr;
};
