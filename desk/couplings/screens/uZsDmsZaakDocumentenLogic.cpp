/*
 * Turns rows of ZSDMSZAAKHASDOC into files and list lines, opens those files and deletes the rows
 * again. Vul copies the rows, parses the message of each, writes its content to the folder and
 * keeps the result in FRegels; Openen and Verwijderen take an index in that list. LoadZaak and
 * LoadAll differ only in the key they leave in FExterneZaaksleutel, and an empty key makes Vul
 * read all cases. Verwijderen fills the list again, so indices and pointers from before it no
 * longer hold.
 */
#include "desk/couplings/screens/uZsDmsZaakDocumentenLogic.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "domain/dmDataParent.h"
#include "platform/uDesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct TRij {
    QString Zaak, Document, Bericht;
    TDateTime Toegevoegd = 0;
};

// The file name the keys give, "made valid" and stripped of control characters: a bare name.
QString TijdelijkeNaam(const QString& Zaak, const QString& Document)
{
    // Case "Z1" and document "D2" give "Z1 - D2.tmpf". Control characters are replaced as the last
    // step: a tab still in the name becomes '#'.
    QString naam = MakeFileNameValid(Format(QStringLiteral("%s - %s.tmpf"), Zaak, Document));
    for (QChar& c : naam)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'#';
    return naam;
}

bool BinnenMap(const QString& Bestand, const QString& Map)
{
    // True only for a file directly in the folder: for "/u/yoledocs/" the file "/u/yoledocs/a.pdf"
    // passes and "/u/yoledocs/sub/a.pdf" does not. cleanPath drops the folder's trailing slash,
    // which would otherwise make the comparison fail.
    return QFileInfo(Bestand).absolutePath() == QFileInfo(QDir::cleanPath(Map)).absoluteFilePath();
}

} // namespace

TZsDmsZaakDocumentenLogic::TZsDmsZaakDocumentenLogic(TmodDataParent& AData) : FData(AData) {}

const QStringList& TZsDmsZaakDocumentenLogic::ToegestaneExtensies()
{
    static const QStringList lijst{".pdf", ".doc", ".docx", ".odt", ".rtf",  ".txt", ".eml",
                                   ".msg", ".tif", ".tiff", ".jpg", ".jpeg", ".png", ".gif"};
    return lijst;
}

QString TZsDmsZaakDocumentenLogic::DocumentenMap()
{
    return GetUserAppFolder(QStringLiteral("yoledocs"));
}

void TZsDmsZaakDocumentenLogic::LoadZaak(const QString& ExterneZaaksleutel)
{
    FExterneZaaksleutel = ExterneZaaksleutel;
    Vul();
}

void TZsDmsZaakDocumentenLogic::LoadAll()
{
    FExterneZaaksleutel.clear();
    Vul();
}

void TZsDmsZaakDocumentenLogic::Leeg()
{
    FRegels.clear();
}

void TZsDmsZaakDocumentenLogic::Vul()
{
    Leeg();
    TOraBaseDatabase& db = FData.Db();
    const QString velden = QStringLiteral(
        "SELECT EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL, TOEGEVOEGDDD, BERICHT FROM ZSDMSZAAKHASDOC");
    // The rows are copied first, so that the query handle is gone before the settings are read and
    // the messages are handled.
    std::vector<TRij> rijen;
    {
        TQueryHandle q =
            FExterneZaaksleutel.isEmpty()
                ? db.OpenQuery(velden + QStringLiteral(" ORDER BY EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL"))
                : db.OpenQuery(velden + QStringLiteral(" WHERE LOWER(EXTERNEZAAKSLEUTEL) = LOWER(:sleutel) "
                                                       "ORDER BY EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL"),
                               {{QStringLiteral("sleutel"), FExterneZaaksleutel}});
        rijen.reserve(std::size_t(q->RecordCount()));
        // The indices follow the SELECT, not the order of reading: 3 is the message and 2 the
        // date. A null date becomes 0, which is shown as "onbekend" below.
        for (q->First(); !q->Eof(); q->Next())
            rijen.push_back({FieldValueToString(q->Value(0)), FieldValueToString(q->Value(1)),
                             FieldValueToString(q->Value(3)),
                             q->Value(2).isNull() ? 0 : FieldValueToDateTime(q->Value(2))});
    }
    const QString formaat = FData.Ini().InstellingByName(db, QStringLiteral("datumformaat"), 1);
    FRegels.reserve(rijen.size());
    for (const TRij& rij : rijen) {
        // Each row has its own try block. A message that cannot be parsed or written is logged and
        // left out while the next rows still load, so FRegels can hold fewer lines than the query
        // gave rows.
        try {
            const QString map = DocumentenMap();
            if (map.isEmpty() || !QDir().mkpath(map))
                throw EFileError(QStringLiteral("De map yoledocs kan niet worden gemaakt."));
            QString bestand = MakeUniqueFileName(map + TijdelijkeNaam(rij.Zaak, rij.Document),
                                                 {QStringLiteral(".tmpf")}, true);
            TXmlDocPtr doc = ParseXMLMessage(rij.Bericht);
            auto document = std::make_unique<TExternDocument>(FData);
            QString geenBestand;
            // The message is read twice. This pass has no target file and serves to get
            // FBestandnaam, from which the extension follows; the second pass writes the content
            // to the finished path.
            XmlReadEdcObject(doc.get(), geenBestand, *document, false);
            // The extension comes from the message; it must not lead the file elsewhere.
            const QString ext = MakeFileNameSafe(ExtractFileExt(BareFileName(document->FBestandnaam)));
            // Only the extension changes: "Z1 - D2.tmpf" with a message file called "brief.pdf"
            // becomes "Z1 - D2.pdf" in the same folder.
            QString pad, naam, oud;
            SplitFileName(bestand, pad, naam, oud);
            bestand = pad + naam + ext;
            if (!BinnenMap(bestand, map))
                throw EFileError(Format(QStringLiteral("Ongeldige bestandsnaam: '%s'."), naam + ext));
            if (!XmlReadEdcObject(doc.get(), bestand, *document, false))
                throw EFileError(
                    Format(QStringLiteral("Het bestand %s kan niet worden geschreven."), bestand));
            // The owner may read and write; no one gets the right to execute the file.
            QFile::setPermissions(bestand, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            document->FTempFilePath = bestand;

            TZaakDocumentRegel regel;
            regel.Zaak = document->FZaakIdentificatie;
            regel.Datum =
                rij.Toegevoegd > 0 ? FormatDateTime(formaat, rij.Toegevoegd) : QStringLiteral("onbekend");
            regel.Bestandsnaam = document->FBestandnaam;
            regel.Omschrijving = document->FOmschrijving;
            // The line takes over the document here and the local pointer is empty afterwards, so
            // the texts above have to be copied before this step.
            regel.Document = std::move(document);
            Log().AddLog(ltDebug, Format(QStringLiteral("| Zaak: %s |"), regel.Zaak) +
                                      Format(QStringLiteral(" Datum: %s |"), regel.Datum) +
                                      Format(QStringLiteral(" Bestandsnaam: %s |"), regel.Bestandsnaam) +
                                      Format(QStringLiteral(" Omschrijving: %s |"), regel.Omschrijving));
            FRegels.push_back(std::move(regel));
        } catch (const std::exception& e) {
            Log().AddLog(ltError,
                         Format(QStringLiteral("Failed to add external document %s to YOL. Error: %s"),
                                rij.Document, ExceptionChainText(e, false)));
        }
    }
}

void TZsDmsZaakDocumentenLogic::Openen(int Index)
{
    if (Index < 0 || Index >= int(FRegels.size()))
        return;
    const QString bestand = FRegels[std::size_t(Index)].Document->FTempFilePath;
    const QString ext = ExtractFileExt(bestand).toLower();
    if (!ToegestaneExtensies().contains(ext))
        throw Exception(Format(QStringLiteral("Een bestand van de soort '%s' wordt hier niet geopend; "
                                              "alleen documenten (%s) kunnen worden geopend."),
                               ext.isEmpty() ? QStringLiteral("zonder extensie") : ext,
                               ToegestaneExtensies().join(QStringLiteral(", "))));
    // Looked at again at the moment of opening, because the file can have disappeared since Vul
    // wrote it.
    if (!BinnenMap(bestand, DocumentenMap()) || !QFileInfo(bestand).isFile())
        throw EFileError(Format(QStringLiteral("Het bestand '%s' is niet gevonden!"), BareFileName(bestand)));
    if (!OpenDocument(bestand))
        throw Exception(
            Format(QStringLiteral("Het bestand '%s' kon niet worden geopend."), BareFileName(bestand)));
}

int TZsDmsZaakDocumentenLogic::Verwijderen(int Index)
{
    if (Index < 0 || Index >= int(FRegels.size()))
        return 0;
    // This refers to an element of FRegels that Vul frees further down, so it may be used only up
    // to the delete statement.
    const TExternDocument& document = *FRegels[std::size_t(Index)].Document;
    TOraBaseDatabase& db = FData.Db();
    db.ExecuteSQLStatement(QStringLiteral("DELETE FROM ZSDMSZAAKHASDOC WHERE LOWER(EXTERNEZAAKSLEUTEL) = "
                                          "LOWER(:zaak) AND LOWER(EXTERNEDOCSLEUTEL) = LOWER(:document)"),
                           {{QStringLiteral("zaak"), document.FZaakIdentificatie},
                            {QStringLiteral("document"), document.FIdentificatie}});
    // Read directly after the delete, before the commit and the queries of Vul use the same
    // connection.
    const int aantal = db.RowsAffected();
    // Committed at once: the screen is modal and nothing else is pending for the user.
    db.CommitRetaining();
    Vul();
    return aantal;
}
