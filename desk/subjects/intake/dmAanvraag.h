// TmodAanvraag: the application intake without widgets. Every control of the intake form is a
// value of the same name here (texts, choices, boxes); the form shows these values and hands
// each change back. The rules of the form (reset, loading, rights, refresh, the Bibob rule and
// the OK rule) and the processing of the intake (the subject, its processes and cases, the
// applicant) live here, so that the front-office requests can drive an intake without a window.
#pragma once

#include "common/SysUtils.h"
#include "common/uProduktType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TmodData;

// A line edit.
struct TAanvraagTekst {
    QString Text;
    bool Enabled = true;
    bool Visible = true;
    int MaxLength = 0; // 0: no limit
};

// A label or a caption whose colour the rules decide.
struct TAanvraagLabel {
    QString Caption;
    bool Rood = false;
    bool Visible = true;
    bool Enabled = true;
};

// A drop-down list; editable lists keep a typed text that is in no line.
struct TAanvraagKeuze {
    QStringList Items;
    QList<int> Ids; // the id of each line (-1 for none)
    int ItemIndex = -1;
    QString Text;
    bool Enabled = true;
    bool Visible = true;

    void Clear();
    void Add(const QString& Item, int Id = -1);
    void Insert(int Index, const QString& Item, int Id = -1);
    void SetItemIndex(int Index);
    // Selects the line of that text (exactly); false and nothing changed when there is none.
    bool SelectText(const QString& Item);
    // A typed text: the line of that text when there is one, else no line.
    void SetText(const QString& Value);
    int SelectedId() const;
};

// A check box or radio button.
struct TAanvraagVinkje {
    QString Caption;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};

// A date or time control: date and time in the one value, as the kernel keeps them.
struct TAanvraagDatum {
    TDateTime Value = 0;
    TDateTime MinDate = 0;
    bool Visible = true;
};

enum TAanvraagSubject { asBedrijf = 0, asPersoon = 1, asEvenement = 2 };

class TmodAanvraag {
public:
    // One product box of the intake.
    struct TProdukt {
        TAanvraagVinkje TmodAanvraag::*Vinkje;
        const char* Naam; // the box's name
        TCurrentProduktType ProduktType;
        const char* RechtPrefix;
        const char* Signaal;
        bool FoSlaatInvoerOver; // the front office skips data entry
        bool Bedrijf, Persoon, Evenement;
    };
    // The products in the order of processing.
    static const QList<TProdukt>& Produkten();

    // The hooks of the form: the street table and the person search (absent: not offered).
    struct TStraat {
        QString StraatNaam, Huisnummer, Toevoeging, Postcode, Woonplaats, WijkCode, Wijk;
    };
    using TZoekStraat = std::function<bool(const QString& StraatNaam, TStraat& Gevonden)>;
    using TZoekPersoon = std::function<bool(const QString& Achternaam, int& PersoonID)>;

    explicit TmodAanvraag(TmodData& AData);

    TmodData& Data() const { return FData; }

    // --- Properties ---------------------------------------------------------------------
    int SubjectId = -1;
    bool NavRequestFrontOffice = false;
    bool NieuweSubPersoon = false;
    bool AlleenAanwezigheid = false;
    QString VmrkZaaksleutel;
    QString RedenAanvraagDH;
    QString Briefhoofd;
    QString Briefaanhef;
    int PrefAdres = 0;
    QString Wijk;
    int GekopieerdVanPersoonID = -1;
    bool BibobRunning() const { return FBibobRunning; }
    bool CheckInfoMoetUit() const { return FCheckInfoMoetUit; }
    bool Active() const { return FActive; }

    // --- Controls -------------------------------------------------------------------------
    QString Caption = QStringLiteral("Aanvraag");
    TAanvraagKeuze rgSubject; // "Bedrijf", "Persoon", "Evenement"
    TAanvraagLabel gbxNaam;
    TAanvraagTekst txtHandelsNaam;
    TAanvraagLabel lblWarning;
    TAanvraagKeuze cbxSubjectSoort;
    TAanvraagKeuze cbxRedenAanvraag;
    TAanvraagLabel lblRedenAanvraag;
    TAanvraagTekst txtReden;
    TAanvraagLabel lblReden;
    TAanvraagKeuze cbxAanvraagVoornaam;
    TAanvraagKeuze cbxAanvraagTussenvoegsel;
    TAanvraagKeuze cbxAanvraagAchternaam;
    TAanvraagKeuze cbxGeslacht; // "Man", "Vrouw", "Onbekend"
    TAanvraagTekst txtTelefoon;
    TAanvraagTekst txtEmail;

    TAanvraagVinkje chkDH, chkExploitatie, chkAanwezigheid, chkArtikel35, chkEvenementen,
        chkVoorlopigeVergunning, chkSeksInrichting, chkSpeelautomatenhal, chkCoffeeshop, chkBibob,
        chkOverigeVergunningen;

    int pgcAdres = 0; // the shown page: 0 street address, 1 postal address, 2 P.O. box
    TAanvraagLabel tabBedrijfsAdres, tabPostAdres, tabPostbus;
    TAanvraagTekst txtStraatNaam, txtStraatNummer, txtStraatLetter, txtBedrijfPostcodeCijfer,
        txtBedrijfPostcodeLetter, txtPlaats, txtKadaster;
    TAanvraagLabel lblStraatNaam, lblStraatNummer;
    TAanvraagKeuze cbxStadsdeel;
    TAanvraagVinkje cmdStratenTabel, cmdStratenTabelPost; // visible only
    TAanvraagTekst txtPostStraatnaam, txtPostStraatNummer, txtPostStraatToevoeging, txtPostPostcodeCijfer,
        txtPostPostcodeLetter, txtPostPlaats;
    TAanvraagLabel lblPostStraatnaam, lblPostStraatNummer, lblPostbus;
    TAanvraagTekst txtPostbus, txtPostbusPostcodeCijfer, txtPostbusPostcodeLetter, txtPostbusPlaats;

    TAanvraagVinkje rbAfspraakbevestiging, rbOntvangsbevestiging;
    TAanvraagDatum dtpAfspraak, dtpAfspraakVan, dtpAfspraakTot;
    TAanvraagLabel lblAfspraak, lblAfspraakVan, lblAfspraakTot;
    TAanvraagVinkje chkTerras;

    TAanvraagVinkje cmdOK; // enabled only
    TAanvraagVinkje chkKeepInfo;

    // --- The form's rules -----------------------------------------------------------------
    void Initialize();
    // The refresh after every change (nothing while inactive).
    void Refresh();
    void UpdateChkBibob();
    // Sets cmdOK.Enabled and answers it.
    bool OKRegel();
    // The user changed the subject kind (makes the postal address preferred for an event).
    void KiesSubject(int Index);
    // "Maak dit adres het favoriete adres".
    void MaakPrefAdres();
    // A surname typed (Gekozen -1) or picked from its list.
    void WijzigAchternaam(const QString& Tekst, int Gekozen);
    // The first name field was left: a typed name joins its list.
    void VoornaamVerlaten();
    // "...": the person search; true when a person was picked.
    bool ZoekLeidinggevende();
    // "ST" of the street address (Post false) or the postal address; true on OK.
    bool ZoekStraat(bool Post);
    void SetZoekStraat(TZoekStraat Hook) { FZoekStraat = std::move(Hook); }
    void SetZoekPersoon(TZoekPersoon Hook) { FZoekPersoon = std::move(Hook); }
    bool HeeftZoekStraat() const { return bool(FZoekStraat); }
    bool HeeftZoekPersoon() const { return bool(FZoekPersoon); }
    void BerekenBriefhoofd();
    // The chosen reason as processing writes it ("" for an event).
    QString RedenTekst(bool IsWijzigingLeidinggevende) const;
    QString GeslachtCode() const;
    bool IsEvenement() const { return rgSubject.ItemIndex == asEvenement; }

    // --- Processing --------------------------------------------------------------------
    int VerwerkAanvraag();
    void InsertProces(int ProduktTypeNR, const QString& Code, bool JustCheckLopendZaak, const QString& Signal,
                      bool IsWijzigingLeidinggevende);
    void UpdateGegevens(const QString& SubjectType, int ID, int ASubjectID, bool IsNew);

    // --- The confirmation letter (interactive) ----------------------------------------------
    // Sets the signals of the checked and enabled products on every process of the subject,
    // the first process's TEMPTEXT and, for an appointment, the "terras" signal in memory;
    // answers the template to make ("" for a receipt: no letter). No commit.
    QString BereidBriefVoor();
    // Removes "terras" from the signals in memory again.
    void RuimBriefOp();

    // Product boxes by name ("chkDH"); nullptr for an unknown name.
    TAanvraagVinkje* Vinkje(const QString& Naam);

private:
    void Reset();
    void LoadSubject();
    void ApplyRechten();
    bool HeeftRecht(const QString& Prefix);
    void RegistreerExterneZaak(const QString& SubjectType, int ID);
    void CreateRow(const QString& SubjectType, int& ID);
    void UpdateAanvrager(int& PersoonID);
    void UpdatePolitie(int BedrijfID);
    TDateTime AfspraakDatum() const { return dtpAfspraak.Value; }

    TmodData& FData;
    bool FBibobRunning = false;
    bool FCheckInfoMoetUit = false;
    bool FActive = false;
    TZoekStraat FZoekStraat;
    TZoekPersoon FZoekPersoon;
};

// The reasons of an application, in their order (without "wijziging modules" when HeeftModules is false).
QStringList AanvraagRedenen(bool HeeftModules);
// The letter's appointment text: "5 maart 2024, om 10:00".
QString AfspraakTekst(TDateTime Datum, TDateTime Van);
