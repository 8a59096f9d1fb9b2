/*
 * Holds one installable mailbox search and one installable form, each in a function-local static
 * slot, and forwards calls to whatever was last put in. The two Set functions replace the content
 * of a slot. The other two run it, or fall back to a log line or a message when the slot is empty.
 */
#include "desk/documents/uStatusMail.h"

#include "common/UserInteraction.h"
#include "common/uLog.h"

namespace {

TAdviesPostbusZoeker& ZoekerSlot()
{
    // Built on the first call, so installing also works during static initialisation.
    static TAdviesPostbusZoeker zoeker;
    return zoeker;
}

TStatusMailScherm& SchermSlot()
{
    static TStatusMailScherm scherm;
    return scherm;
}

} // namespace

void SetAdviesPostbusZoeker(TAdviesPostbusZoeker Zoeker)
{
    ZoekerSlot() = std::move(Zoeker);
}

void SetStatusMailScherm(TStatusMailScherm Scherm)
{
    SchermSlot() = std::move(Scherm);
}

int ZoekInAdviesPostbus(TmodDataParent& Data, int Gebied, TStatusMailList& List, const QString& RegistratieNr)
{
    if (!ZoekerSlot()) {
        Log().AddLog(ltStandard, QStringLiteral("Geen mailbox om in te zoeken."));
        return 0;
    }
    return ZoekerSlot()(Data, Gebied, List, RegistratieNr);
}

bool ToonStatusMail(TmodDataParent& Data, int Gebied, int SubjectId, const QString& FileName,
                    TStatusMailList& List, QWidget* Parent)
{
    if (!SchermSlot()) {
        UserInteraction().ShowMessage(
            QStringLiteral("Het overzicht van de status-e-mails is niet beschikbaar."));
        return false;
    }
    return SchermSlot()(Data, Gebied, SubjectId, FileName, List, Parent);
}
