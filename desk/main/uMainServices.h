// What start-up and shut-down of the main program ask of screens and couplings that
// live elsewhere (the settings screen, the person registry, the inspections, Squit XO,
// the company editor, the subject openers, text production, starting programs). Each is
// an interface with a stand-in here; the subsystems that own them install the real ones.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TmodYolIniFile;
class TOraBaseDatabase;
class QWidget;

// The settings screen (TfrmInstellingen).
class TInstellingenScherm {
public:
    virtual ~TInstellingenScherm() = default;
    // The stand-in: the ini module reads the file (empty: jovik_ora.ini beside the program).
    virtual void ReadIni(TmodYolIniFile& Ini, const QString& IniFile);
    virtual void SetDatabaseProperties(TmodYolIniFile& Ini, TOraBaseDatabase& Db);
    virtual void Initialize() {}
    virtual void Finalize() {}
    // The sort column of the company dossier's list of employees.
    int WerknemerSortering() const { return FWerknemerSortering; }
    void SetWerknemerSortering(int Value) { FWerknemerSortering = Value; }

private:
    int FWerknemerSortering = 0;
};

// The person registry coupling and its change form.
class TGbaKoppeling {
public:
    virtual ~TGbaKoppeling() = default;
    virtual void VerwerkOpgeslagenMeldingen(bool Altijd, bool HerhaalMislukte)
    {
        (void)Altijd;
        (void)HerhaalMislukte;
    }
    virtual bool NieuweOverledenen() { return false; }
    // The change form in its deaths mode for the user, modal.
    virtual void ToonOverledenen(int GebruikerID) { (void)GebruikerID; }
};

// Outside couplings the start touches: the inspections and Squit XO.
class TKoppelingen {
public:
    virtual ~TKoppelingen() = default;
    // New inspections become enforcement processes for the area.
    virtual void VerwerkNieuweInspecties(int GebiedID) { (void)GebiedID; }
    virtual void SetSquitDraaitInWebserver(bool Value) { (void)Value; }
};

// Screens the main window prepares at start: the company editor's opening hours, the
// subject openers of the search screen, the case window and the person history, and the
// text-production form.
class TSchermen {
public:
    using TOpenSubject = std::function<void(int SubjectID, int ProcesID, const QString& Melding)>;
    virtual ~TSchermen() = default;
    virtual void ResetOpeningstijden() {}
    virtual void KoppelSubjectOpeners(TOpenSubject Open) { (void)Open; }
    virtual void SetTekstProduktieDoSave(bool Value) { (void)Value; }
    // The start-aanvraag items of the subject search screen.
    virtual void SetStartAanvraagEnabled(bool Value) { (void)Value; }
};

// Starting a sibling program from the program's folder, never waiting.
class TProgramStarter {
public:
    virtual ~TProgramStarter() = default;
    // False when the program could not be started.
    virtual bool Start(const QString& Program, const QStringList& Arguments);
};

// Source-document updates are pending: a "*.xml" in "docupdate" beside the program, or a
// "docreplace4" folder there that holds files.
bool DocumentUpdatesPending(const QString& ProgramDir);

struct TMainServices {
    std::shared_ptr<TInstellingenScherm> Instellingen = std::make_shared<TInstellingenScherm>();
    std::shared_ptr<TGbaKoppeling> Gba = std::make_shared<TGbaKoppeling>();
    std::shared_ptr<TKoppelingen> Koppelingen = std::make_shared<TKoppelingen>();
    std::shared_ptr<TSchermen> Schermen = std::make_shared<TSchermen>();
    std::shared_ptr<TProgramStarter> Starter = std::make_shared<TProgramStarter>();
};
