/*
 * Turns person data into the text forms the register messages use and reads answers back as
 * documents. TBerichtRegels collects indented lines, where each Close must pair with an earlier
 * Open.
 */
#include "desk/couplings/clients/uStUFbgRecords.h"

#include "common/dmYOLIniFile.h"
#include "common/qorxmllib.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"

QString RegisterSleutel(const QString& Bsn)
{
    // "12345678" becomes "012345678"; a longer text passes unchanged.
    QString sleutel = Bsn;
    while (sleutel.size() < 9)
        sleutel.prepend(u'0');
    return sleutel;
}

QString PersoonRecord(const TPersoonVelden& Velden)
{
    QString record = QStringLiteral("<person>");
    for (const auto& [naam, waarde] : Velden)
        record += u'<' + naam + u'>' + XMLEscapeText(waarde) + QStringLiteral("</") + naam + u'>';
    return record + QStringLiteral("</person>");
}

TXmlDocPtr ParseRegisterAntwoord(const QString& Antwoord)
{
    TXmlDocPtr doc = ParseYolXml(Antwoord);
    // libxml2 fills intSubset when the text has a DOCTYPE; dropping the document makes that case
    // look like a failed parse to callers.
    if (doc && doc->intSubset)
        doc.reset();
    return doc;
}

QString NieuwReferentienummer(TmodDataParent& Data, int Gebied)
{
    // "1234 AB" with generator value 57 gives "1234AB57".
    QString postcode = Data.Ini().InstellingByName(Data.Db(), QStringLiteral("gemeentepostcode"), Gebied);
    postcode.remove(u' ');
    return postcode + QString::number(Data.Db().GetAnyID(QStringLiteral("GEN_STUFBGID")));
}

void TBerichtRegels::Open(const QString& Tag)
{
    Line(u'<' + Tag + u'>');
    // The end tag may not repeat attributes, so only the part before the first space is kept.
    FTags << Tag.section(u' ', 0, 0);
    ++FLevel;
}

void TBerichtRegels::Close()
{
    // Lowered before writing, which lines the end tag up with its start tag.
    --FLevel;
    Line(QStringLiteral("</") + FTags.takeLast() + u'>');
}

void TBerichtRegels::Leaf(const QString& Tag, const QString& Value)
{
    Line(u'<' + Tag + u'>' + XMLEscapeText(Value) + QStringLiteral("</") + Tag + u'>');
}

void TBerichtRegels::Empty(const QString& Tag, const QString& Attributes)
{
    Line(u'<' + Tag + (Attributes.isEmpty() ? QString() : u' ' + Attributes) + QStringLiteral(" />"));
}
