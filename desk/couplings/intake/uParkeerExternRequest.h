// Parking of outside requests that could not be processed: one FOFOUTBERICHT row per request
// and one FOFOUTREDEN row per reason, for the failed-requests screen to show and run again.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <memory>
#include <vector>

class TOraBaseDatabase;

// The ordinal is the FOFOUTREDENCAT id.
enum TParkeerCategorie { cPrkException = 0, cPrkInhoudelijk = 1 };

class TParkeerReden {
public:
    TParkeerReden(const QString& AMelding, TParkeerCategorie ACategorie)
        : Melding(AMelding), Categorie(ACategorie)
    {}
    QString Melding;
    TParkeerCategorie Categorie;
};

using TParkeerRedenen = std::vector<std::unique_ptr<TParkeerReden>>;

// The longest reason FOFOUTREDEN.MELDING keeps.
inline constexpr int MaxParkeerMelding = 1000;

// Inserts the request and its reasons, in list order, into the open transaction (no commit).
// False when that failed: the error and the statements are logged and the rows written so
// far are still pending, so the caller rolls back.
bool ParkeerAanvraag(TOraBaseDatabase& Db, const QString& ExterneZaaksleutel, const QString& SoapExternDocID,
                     int FoBerichtID, const TParkeerRedenen& Redenen, TDateTime Aanvraagdatum);
