// What the person-registry clients share: the register key, the person record, the message
// reference number and a writer of messages line by line.
#pragma once

#include "common/qorxmllib.h"

#include <QPair>
#include <QString>
#include <QStringList>

class TmodDataParent;

// The published namespaces the register and GBA-V speak.
namespace stufbgns {
inline constexpr const char* SoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* Xsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* Xsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* StUF = "http://www.egem.nl/StUF/StUF0204";
inline constexpr const char* StUFBG = "http://www.egem.nl/StUF/sector/bg/0204";
// The SOAP action of every StUF call: the standard's namespace without version.
inline constexpr const char* StUFAction = "http://www.egem.nl/StUF";
inline constexpr const char* LrdPlus = "http://www.bprbzk.nl/GBA/LRDPlus/version1.1";
inline constexpr const char* CentricGbaV = "urn:Centric/PIV/GBAV/GeneriekBevragingsComponent/v1.0";
} // namespace stufbgns

// The answer that holds no person.
inline constexpr const char* LegePersoon = "<person/>";

// The citizen service number with "0" in front up to 9 characters ("" gives "000000000").
QString RegisterSleutel(const QString& Bsn);

using TPersoonVelden = QList<QPair<QString, QString>>;
// The element "person" with one text child per field, in the given order; every value
// escaped, an empty one written as a start and an end tag.
QString PersoonRecord(const TPersoonVelden& Velden);

// An answer of the register or GBA-V as a document; null when it is not well-formed or
// carries a document type declaration, which no SOAP message may.
TXmlDocPtr ParseRegisterAntwoord(const QString& Antwoord);

// "gemeentepostcode" of the area without spaces, then a new value of GEN_STUFBGID.
QString NieuwReferentienummer(TmodDataParent& Data, int Gebied);

// A message written as lines joined by CR LF; each level indents two spaces more. Values are
// escaped by the writer.
class TBerichtRegels {
public:
    void Line(const QString& Text) { FLines << QString(2 * FLevel, u' ') + Text; }
    // Opens an element (its tag may carry attributes) one level deeper.
    void Open(const QString& Tag);
    void Close();
    void Leaf(const QString& Tag, const QString& Value);
    // An empty element with attributes, "<Tag Attributes />".
    void Empty(const QString& Tag, const QString& Attributes);
    void SetLevel(int Level) { FLevel = Level; }
    QString Text() const { return FLines.join(QStringLiteral("\r\n")); }

private:
    QStringList FLines;
    QStringList FTags;
    int FLevel = 0;
};
