/*
 * Searches a libxml2 tree by local name and reads the text of what it finds. A missing context or
 * element travels on as null and comes out as empty text, so calls can be chained without checks
 * in between. Nodes handed back still belong to the tree that was searched.
 */
#include "desk/couplings/intake/uZsDmsRequestXml.h"

#include "desk/couplings/clients/uYolXmlLib.h"

namespace zsdmsxml {

namespace {

// A child is tested before its own descendants, and those before its next sibling, so the first
// hit is the first in document order.
xmlNodePtr Zoek(xmlNodePtr Node, const char* Naam)
{
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(c, Naam))
            return c;
        if (xmlNodePtr d = Zoek(c, Naam))
            return d;
    }
    return nullptr;
}

bool HeeftNaam(xmlNodePtr Node, const QByteArray& Naam)
{
    // xmlGetProp returns a copy that must be freed here, or null when the attribute is missing; a
    // missing attribute never matches.
    xmlChar* waarde = xmlGetProp(Node, reinterpret_cast<const xmlChar*>("naam"));
    const bool gelijk = waarde && Naam == reinterpret_cast<const char*>(waarde);
    xmlFree(waarde);
    return gelijk;
}

xmlNodePtr ZoekExtra(xmlNodePtr Node, const QByteArray& Naam)
{
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(c, "extraElement") && HeeftNaam(c, Naam))
            return c;
        if (xmlNodePtr d = ZoekExtra(c, Naam))
            return d;
    }
    return nullptr;
}

} // namespace

xmlNodePtr EersteIn(xmlNodePtr Context, const char* Naam, bool ZelfOok)
{
    if (!Context)
        return nullptr;
    if (ZelfOok && IsElement(Context, Naam))
        return Context;
    return Zoek(Context, Naam);
}

QString NodeTekst(xmlNodePtr Node)
{
    return Node ? YolNodeText(Node) : QString();
}

QString Tekst(xmlNodePtr Context, const char* Naam)
{
    return NodeTekst(EersteIn(Context, Naam));
}

xmlNodePtr ExtraElement(xmlNodePtr Context, const QString& Naam)
{
    // libxml2 holds its strings in UTF-8, so the name is converted once and then compared byte for
    // byte.
    return ZoekExtra(Context, Naam.toUtf8());
}

bool ExtraWaarde(xmlNodePtr Context, const QString& Naam, QString& Waarde)
{
    xmlNodePtr e = ExtraElement(Context, Naam);
    if (!e)
        return false;
    Waarde = NodeTekst(e);
    return true;
}

QString Extra(xmlNodePtr Context, const QString& Naam)
{
    return NodeTekst(ExtraElement(Context, Naam));
}

TXmlDocPtr KopieAlsDocument(xmlNodePtr Node)
{
    if (!Node)
        return {};
    TXmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    // The 1 asks for a deep copy, so the subtree comes along and the source tree stays as it was.
    xmlDocSetRootElement(doc.get(), xmlDocCopyNode(Node, doc.get(), 1));
    return doc;
}

} // namespace zsdmsxml
