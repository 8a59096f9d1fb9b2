// The change of managers of a company that holds its permits: a managers' appendix for each
// permit the message names, and the managers added or removed.
#include "common/Exception.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/intake/uVmrkFoRequest.h"
#include "desk/couplings/intake/uVmrkFoTabellen.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "domain/dmData.h"

void TVmrkFoRequest::VerwerkWijzigingLeidinggevendenStappen()
{
    PrepFrmAanvraag();
    // A negative id means that the company or its subject was not found. Stopping here keeps
    // RegistreerZaak from registering a case for it.
    if (FBedrijfID < 0 || FSubjectID < 0)
        throw Exception(Format(QStringLiteral("Kan bedrijf op %s niet vinden."), FAdres));
    Data().GetKvKNummer(FBedrijfID, FKvk, FVestigingsnummer);
    // Numbers already stored stay; only a company without them takes the message's.
    const bool uitBericht = FKvk.isEmpty();
    // uitBericht was fixed before this call can fill FKvk, so the update further down still knows
    // that the stored number was missing.
    if (uitBericht)
        GetBsnOfKvkEnVestigingsnummer();
    VulAangevraagdeProdukttypesWbDh();
    HaalPersonenOpUitGBA();
    RegistreerZaak();
    VergrendelSubject();
    // The numbers are written only after VergrendelSubject has run, and cut to 12 and 20
    // characters.
    if (uitBericht)
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE BEDRIJF SET KVKNUMMER = :k, VESTIGINGSNUMMER = :v WHERE BEDRIJFID = :b"),
            {{QStringLiteral("k"), FKvk.left(12)},
             {QStringLiteral("v"), FVestigingsnummer.left(20)},
             {QStringLiteral("b"), FBedrijfID}});
    VerwerkElementRedenAanvraag();
    VerwerkElementProducttype();
    CheckRequirements();
    SaveLeges();
    VerwerkElementenMedewerker();
}

void TVmrkFoRequest::VulAangevraagdeProdukttypesWbDh()
{
    for (xmlNodePtr p : Elementen(QStringLiteral("product"))) {
        const QString code = YolNodeText(p);
        Log().AddLog(ltStandard, Format(QStringLiteral("Gevraagd: %s"), code));
        const int produkttype = WijzigingProduktType(code);
        // The product type is the key, so a product named twice in the message starts one process.
        // Unknown codes are logged above and then skipped.
        if (produkttype >= 0)
            FAangevraagdeProduktTypes[TCurrentProduktType(produkttype)] = nullptr;
    }
}

void TVmrkFoRequest::VerwerkElementProducttype()
{
    // The keys are copied first, so the loop over startProces does not depend on the map staying
    // unchanged.
    QList<TCurrentProduktType> typen;
    for (const auto& [produkttype, info] : FAangevraagdeProduktTypes)
        typen.append(produkttype);
    for (TCurrentProduktType p : typen)
        startProces(p);
}

void TVmrkFoRequest::startProces(TCurrentProduktType ProduktType)
{
    const QString naam = Data().GetProduktType(int(ProduktType));
    Log().AddLog(ltStandard,
                 Format(QStringLiteral("startProces(Produkttype: %d) - %s"), int(ProduktType), naam));
    // A refused product adds a parking reason and returns without raising, so the remaining
    // products still get their turn. With permits for EXPL but not for DH, EXPL goes on to the
    // next check and DH only leaves its reason.
    if (!Data().SubjectHeeftVergunning(FSubjectID, int(ProduktType))) {
        AddParkeerReden(Format(QStringLiteral("Heeft geen bestaande vergunning '%s'."), naam),
                        cPrkInhoudelijk);
        return;
    }
    if (Data().SubjectHeeftLopendProces(FSubjectID, int(ProduktType))) {
        AddParkeerReden(Format(QStringLiteral("Heeft al een lopende aanvraag '%s'."), naam), cPrkInhoudelijk);
        return;
    }
    const QString code = Data().GetF2Code(int(ProduktType), true, true);
    Form().InsertProces(int(ProduktType), code, false, QStringLiteral("aanvraag_via_fo"), true);
}
