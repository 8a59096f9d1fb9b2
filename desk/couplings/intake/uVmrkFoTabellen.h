// The code tables of the front office's messages: each code of a message with the text or
// number this system keeps for it. A code outside a table gives the empty text.
#pragma once

#include "common/SysUtils.h"
#include "common/uProduktType.h"

#include <QList>
#include <QString>

struct TFoCode {
    const char* Code;
    const char* Tekst;
};
using TFoCodes = QList<TFoCode>;

// The text of Code in the table; "" when the table does not hold it.
QString FoTekst(const TFoCodes& Tabel, const QString& Code);

// The place every event location and event address of the front office lies in.
extern const char* const FoPlaats;

// --- Hospitality ------------------------------------------------------------------------------
const TFoCodes& RedenAanvraagCodes();
QString GetRedenAanvraagQor(const QString& Code);
// Legal forms: code -> the description in RECHTSVORM.
const TFoCodes& RechtsvormCodes();
// The company form (ONDERNEMINGSVORMNR) of a "bedrijfstype"; 4 for any other text.
int OndernemingsvormVoorBedrijfstype(const QString& Bedrijfstype);
// The company type (ONDERNEMINGSTYPENR) from alcohol with meals, a separate room for it and
// dart boards.
int OndernemingstypeNr(bool Maaltijd, bool AparteRuimte, bool Dartborden);

// A yes/no item of chapter "tabel activiteiten" from a child of an exploitation module.
struct TFoActiviteit {
    const char* Module;
    const char* Element;
    const char* Item;
};
extern const char* const ItemBinnenruimte; // (01)
extern const char* const ItemEtenswaren;   // (09)
extern const char* const ItemAlcohol;      // (11)
// (09), (10), (11), (12) to (18): set from their element whatever the others say.
const QList<TFoActiviteit>& FoActiviteiten();
// (101) to (103): only when (11) is yes; (103) also needs (09).
const QList<TFoActiviteit>& FoActiviteitenAlcohol();
// The opening classes with their items, (03) (04) (100) (05) (06).
const TFoCodes& OpeningsKlassen();
// The terrace classes with their items, (07) (08).
const TFoCodes& TerrasKlassen();
// The opening hours of a class on a day (1 Sunday .. 7 Saturday); 0 and 0 for no class.
void OpeningsTijd(const QString& Klasse, int Dag, TDateTime& Van, TDateTime& Tot);

// --- Events and other permits ----------------------------------------------------------------
// The product types an event kind requests (the tap exemption when drinks are served and sold).
QList<TCurrentProduktType> EvenementProduktTypes(const QString& Soort, bool Tap);
// "Soort vergunning" of an other permit by the event kind.
const TFoCodes& OverigeVergunningSoorten();
const TFoCodes& ActiviteitenProfielCodes();
// The age categories, every one an item; the matching one yes, the others no.
const TFoCodes& LeeftijdCodes();
const TFoCodes& LocatieTypeCodes();
const TFoCodes& MuziekSoortCodes();
const TFoCodes& MuziekMethodeCodes();
const TFoCodes& VuurwerkCodes();
const TFoCodes& CollecteSoortCodes();
// The day name of a date ("MAANDAG" .. "ZONDAG").
QString FoDagNaam(TDateTime Datum);

// --- Change of managers ------------------------------------------------------------------------
// The product type of a "product" code; -1 for a code that requests nothing.
int WijzigingProduktType(const QString& Product);
