// libFuzzer target for the answers of the outside document and case systems: the answer
// checks, the key reader and the node readers take any text and answer it or raise one of
// the coupling's own errors.
#include "fuzz/FuzzFiles.h"

#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/uZsDmsLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString key = QStringLiteral("0000000000000000000000000000000a");
    FuzzRead("fuzz_soap", [&] { CheckKennisgevingAntwoord(answer, key); });
    for (TZsDmsVraag vraag : {zvLijstDocumenten, zvZaakdetails, zvDocument})
        FuzzRead("fuzz_soap", [&] { CheckVraagAntwoord(answer, vraag, key); });
    FuzzRead("fuzz_soap", [&] { IdentificatieUitAntwoord(answer); });
    FuzzRead("fuzz_soap", [&] {
        TXmlDocPtr doc = ParseYolXml(answer);
        if (!doc)
            return;
        QString text;
        GetNodeText(doc.get(), QStringLiteral("identificatie"), text);
        GetDescendantNodeText(doc.get(), QStringLiteral("stuurgegevens"), QStringLiteral("berichtcode"),
                              text);
        GetNodeDate(doc.get(), QStringLiteral("registratiedatum"));
        TXmlDocPtr part;
        GetNodeAsDoc(doc.get(), QStringLiteral("antwoord"), part);
        if (xmlNodePtr inhoud = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='inhoud']")))
            GetNodeBase64Text(inhoud, text);
    });
    return 0;
}
