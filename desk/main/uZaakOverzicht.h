// The rules of the case list frame and the case window without widgets: which cases each
// view selects and in which order, the texts of the list's columns and of the case window.
#pragma once

#include "common/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class TmodDataParent;

enum TZaakOverzichtType { zotSubject, zotBibobIndicatie, zotHandhaving };

// A subject a person was involved with, for the enforcement view; dates 0 when absent.
struct TSubjectHistorie {
    int FSubjectID = -1;
    QString FNaam;
    TDateTime FStartDD = 0;
    TDateTime FEindDD = 0;
    bool FDeleted = false;
};

// The list's columns by index.
enum TZaakKolom {
    zkBesluit = 0,
    zkBesluitDatum = 1,
    zkVergunning = 2,
    zkRegistratienummer = 3,
    zkReden = 4,
    zkBeoordeling = 5,
    zkFrontOffice = 6,
    zkZaakID = 7,
    ZaakKolommen = 8
};
const QStringList& ZaakKolomTitels();
// The widths of columns 0 to 5 (5 only with outside requests; else 1) and the list's width.
std::array<int, 6> ZaakKolomBreedtes(bool OntvangtFO);
int ZaakLijstBreedte(bool OntvangtFO);

using TZaakRij = std::array<QString, ZaakKolommen>;

// What a view is selected with.
struct TZaakSelectie {
    TZaakOverzichtType Type = zotSubject;
    int SubjectID = -1;
    int PersoonID = -1;
    QList<const TSubjectHistorie*> SubjectList;
    int HuidigGebied = 1;
};

// The view's cases as the list shows them: the undecided ones first, then the decided
// ones from the newest decision to the oldest. GTT_NR1 is empty again afterwards, also
// when a statement fails (the error passes on).
QList<TZaakRij> LeesZaakRijen(TmodDataParent& Data, const TZaakSelectie& Selectie);

// The case window's contents. Heights: 473 with the publication group (Velmark), else 355.
struct TZaakVenster {
    bool Gevonden = false;
    int SubjectID = -1;
    bool OpenAdres = false;       // "Open adres" visible and enabled
    bool ZelfdeSubject = false;   // "Deze zaak hoort bij het geopende subject." visible
    bool Publicatie = false;      // the group "Publicatie" (Velmark edition)
    bool PublicatiePanel = false; // its fields
    int Hoogte = 355;
    QString Produkttype, Registratienummer, Reden, Termijnen, WijzeKenbaar, Besluit;
    QString Bijzonderheid, Toelichting;
    QString PublicatieStatus, Documentnummer, Dossiernummer, Publicatiedatum;
};
// A case that is not found gives empty texts (Gevonden false).
TZaakVenster LeesZaakVenster(TmodDataParent& Data, int ZaakID, int VanSubjectID, bool OpenAdresAanbieden);
// "Start %s", "Eind %s", "Start %s en eind %s" or "n.v.t." (a date counts when it is not 0).
QString TermijnTekst(TDateTime Start, TDateTime Eind);
// The publication label of the number; empty for a number without one.
QString PublicatieTekst(int Gepubliceerd, const QString& Beoordeling);
