/*
 * Keeps one process-wide map from channel and request name to the function that runs such a
 * request, with registering and looking up guarded by the same mutex.
 */
#include "desk/couplings/intake/uAanvraagSoorten.h"

#include <QHash>
#include <QPair>
#include <mutex>

namespace {

std::mutex& TabelSlot()
{
    static std::mutex slot;
    return slot;
}

// Built on first use, so static initialisers elsewhere can already register; hold TabelSlot's lock
// while using the reference.
QHash<QPair<int, QString>, TAanvraagSoort>& Tabel()
{
    static QHash<QPair<int, QString>, TAanvraagSoort> tabel;
    return tabel;
}

} // namespace

void RegistreerAanvraagSoort(TAanvraagKanaal Kanaal, const QString& Naam, TAanvraagSoort Soort)
{
    std::lock_guard<std::mutex> lock(TabelSlot());
    if (Soort)
        Tabel().insert({int(Kanaal), Naam}, std::move(Soort));
    else
        Tabel().remove({int(Kanaal), Naam});
}

TAanvraagSoort ZoekAanvraagSoort(TAanvraagKanaal Kanaal, const QString& Naam)
{
    std::lock_guard<std::mutex> lock(TabelSlot());
    const auto it = Tabel().constFind({int(Kanaal), Naam});
    return it == Tabel().cend() ? TAanvraagSoort() : it.value();
}
