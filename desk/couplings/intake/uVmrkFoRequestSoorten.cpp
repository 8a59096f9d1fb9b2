// The kinds' own steps of a front-office request. Until they are built a request of any kind
// parks with this text, so that nothing is taken in half.
#include "common/Exception.h"
#include "desk/couplings/intake/uVmrkFoRequest.h"

namespace {

[[noreturn]] void NogNiet()
{
    throw Exception(QStringLiteral("De verwerking van deze soort aanvraag is nog niet beschikbaar."));
}

} // namespace

void TVmrkFoRequest::VerwerkHorecaStappen()
{
    NogNiet();
}

void TVmrkFoRequest::VerwerkEvenementStappen()
{
    NogNiet();
}

void TVmrkFoRequest::VerwerkWijzigingLeidinggevendenStappen()
{
    NogNiet();
}
