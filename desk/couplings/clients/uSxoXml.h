// Reading Squit XO answers: child paths and descendants by local name (prefixes ignored),
// their texts and numbers, and the parse that refuses a document with a DTD (no entity is
// ever expanded, so a nested-entity bomb is refused like text that does not parse).
#pragma once

#include "common/SysUtils.h"
#include "desk/couplings/clients/uYolXmlLib.h"

#include <QList>
#include <QString>

namespace sxoxml {

// "a/b" as a path of child elements from the node, by local name.
inline QString KindPad(const QString& Pad)
{
    QString q = QStringLiteral(".");
    for (const QString& stap : Pad.split(u'/'))
        q += QStringLiteral("/*[local-name()='") + stap + QStringLiteral("']");
    return q;
}

inline xmlNodePtr Kind(xmlNodePtr Node, const QString& Pad)
{
    return SelectFirstNodeFrom(Node, KindPad(Pad));
}

// The first descendant of that local name.
inline xmlNodePtr Afstammeling(xmlNodePtr Node, const QString& Naam)
{
    return SelectFirstNodeFrom(Node, QStringLiteral(".//*[local-name()='") + Naam + QStringLiteral("']"));
}

// The first element of that local name anywhere in the document.
inline xmlNodePtr Overal(xmlDocPtr Doc, const QString& Naam)
{
    return Doc ? SelectFirstNode(Doc, QStringLiteral("//*[local-name()='") + Naam + QStringLiteral("']"))
               : nullptr;
}

inline QString KindTekst(xmlNodePtr Node, const QString& Pad)
{
    return YolNodeText(Kind(Node, Pad));
}

inline int TekstAlsGetal(const QString& Text, int Default)
{
    int value = Default;
    if (!TryStrToInt(Text.trimmed(), value))
        return Default;
    return value;
}

inline QList<xmlNodePtr> KindElementen(xmlNodePtr Node)
{
    QList<xmlNodePtr> result;
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            result << c;
    return result;
}

// Null when the text does not parse or has a DTD; Error then says why.
inline TXmlDocPtr ParseSxo(const QString& Text, TXMLParseError& Error)
{
    TXmlDocPtr doc = ParseXMLSafely(Text.toUtf8(), Error, "UTF-8");
    if (doc && doc->intSubset) {
        doc.reset();
        Error.Line = 1;
        Error.Reason = QStringLiteral("een DTD is niet toegestaan");
    }
    return doc;
}

inline TXmlDocPtr ParseSxo(const QString& Text)
{
    TXMLParseError error;
    return ParseSxo(Text, error);
}

} // namespace sxoxml
