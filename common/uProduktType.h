// The product types of the cases the system handles (the ordinal is the number stored
// in the database) and the derivation of a case's product type from a workflow edge code.
#pragma once

#include "common/TSet.h"

#include <QString>

enum TCurrentProduktType {
    cpZeroo, // no product type
    cpDrankHoreca,
    cpGebruiksVergunning,
    cpExploitatie,
    cpTerrasVergunning,
    cpAanwezigheid,
    cpBouw,
    cpReclame,
    cpGedoogVerklaring,
    cpTapOntheffing,
    cpOntheffingSluitingstijden,
    cpAbsolete, // a retired number that stays reserved
    cpMeldingMilieu,
    cpVergunningMilieu,
    cpVerlof,
    cpConvenant,
    cpOntheffingInrichtingseisen,
    cpBibob,
    cpLogiesVergunning,
    cpHandhaving,
    cpAPV,
    cpVerhuurTerras,
    cpEvenementen,
    cpVoorlopigeVergunning,
    cpSeksInrichting,
    cpEscort,
    cpSpeelautomaten,
    cpNachtOntheffing,
    cpBijzonderheid,
    cpOverigeVergunningen,
    cpExploitatieGrowshop,
    cpVoetbalVergunning,
    cpExploitatieCoffeeshop,
    cpBezwaarEnBeroep
};
constexpr int kProduktTypeCount = cpBezwaarEnBeroep + 1;
using TCurrentProduktTypes = TSet<TCurrentProduktType>;

// The process-type code of an edge code such as edge_dh_aanvraag ("dh"); IsApv tells
// whether the code carried the by-law marker "apv".
QString GetProcesTypeCode(const QString& EdgeCode, bool& IsApv);
// Raises EAssertionFailed "Geen produkttypenr gevonden bij edgecode %s." for an
// unknown process-type code.
TCurrentProduktType EdgeCodeToProduktType(const QString& EdgeCode, QString& Code);
TCurrentProduktType ProduktTypeOfEdgeCode(const QString& EdgeCode);
