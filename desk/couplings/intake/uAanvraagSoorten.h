// The one table from the name of a request (the message's request element) to the kind of
// request that processes it; each kind of request registers itself here.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <functional>
#include <libxml/tree.h>

class TmodData;

// Where a message comes from: the front office, or the ZS-DMS case system.
enum TAanvraagKanaal { akFrontOffice, akZsDms };

// One run of a request as a caller outside the service starts it.
struct TAanvraagOpdracht {
    TmodData* Data = nullptr;
    xmlDocPtr Request = nullptr;
    QString SoapMsg; // empty for a retry
    TDateTime Aanvraagdatum = 0;
    bool IsRetry = false;
    QString EDocsID; // the message's id in the document system (a retry)
    int FoBerichtID = -1;
    bool IsService = false;
    // Handed to the request object (TExternAanvraagRequest::SetBijCommit).
    std::function<void()> BijCommit;
};

struct TAanvraagUitkomst {
    bool Verwerkt = false;   // no reason to park
    bool Geparkeerd = false; // parked anew
};

// Creates the request object, runs it and frees it.
using TAanvraagSoort = std::function<TAanvraagUitkomst(TAanvraagOpdracht&)>;

// A later registration of the same name replaces the earlier; an empty Soort removes it.
void RegistreerAanvraagSoort(TAanvraagKanaal Kanaal, const QString& Naam, TAanvraagSoort Soort);
// Empty when no kind carries that name.
TAanvraagSoort ZoekAanvraagSoort(TAanvraagKanaal Kanaal, const QString& Naam);
