// Reading a ZS-DMS case message: elements by local name in any namespace, first in document
// order; extra elements (<extraElement naam="...">) by their exact name.
#pragma once

#include "common/qorxmllib.h"

#include <QString>
#include <libxml/tree.h>

namespace zsdmsxml {

inline QString LokaleNaam(xmlNodePtr Node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(Node->name));
}

inline bool IsElement(xmlNodePtr Node, const char* Naam)
{
    return Node && Node->type == XML_ELEMENT_NODE &&
           xmlStrEqual(Node->name, reinterpret_cast<const xmlChar*>(Naam));
}

// The first descendant element of that local name (the node itself too when asked).
xmlNodePtr EersteIn(xmlNodePtr Context, const char* Naam, bool ZelfOok = false);
// The text of a node (its text pieces joined, trimmed); empty for none.
QString NodeTekst(xmlNodePtr Node);
// The text of the first descendant of that name; empty when absent.
QString Tekst(xmlNodePtr Context, const char* Naam);
// The first extraElement below Context whose attribute naam equals Naam exactly.
xmlNodePtr ExtraElement(xmlNodePtr Context, const QString& Naam);
// True when the extra element is present (its value may be empty); Waarde is left alone
// when it is absent.
bool ExtraWaarde(xmlNodePtr Context, const QString& Naam, QString& Waarde);
// Its value, empty when absent.
QString Extra(xmlNodePtr Context, const QString& Naam);
// A document of its own holding a copy of the node.
TXmlDocPtr KopieAlsDocument(xmlNodePtr Node);

} // namespace zsdmsxml
