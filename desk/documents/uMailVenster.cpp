/*
 * Keeps one factory for the whole program; MaakMailVenster raises while none is installed, so
 * unsent mail is noticed.
 */
#include "desk/documents/uMailVenster.h"

#include "common/Exception.h"

namespace {

TMailVensterFactory& MailFactorySlot()
{
    // Constructed on first use, independent of static initialisation order.
    static TMailVensterFactory factory;
    return factory;
}

} // namespace

void SetMailVensterFactory(TMailVensterFactory Factory)
{
    MailFactorySlot() = std::move(Factory);
}

std::unique_ptr<TMailVenster> MaakMailVenster(TmodDataParent& Data, int Gebied)
{
    if (!MailFactorySlot())
        throw Exception(QStringLiteral("Er is geen mailvenster gekoppeld; de e-mail is niet verstuurd"));
    return MailFactorySlot()(Data, Gebied);
}
