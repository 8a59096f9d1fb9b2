/*
 * Takes in case requests that Verseon leaves as XML files in a folder, and previews the documents
 * they name. LeesVerseonVerzoek turns one file into a TVerseonVerzoek; VerseonVerzoeken uses it to
 * list the folder and TVerseonIntake::NeemOp uses it again on the chosen file. NeemOp then finds
 * or makes the subject and starts a process and case for it, passing results along in FSubjectID,
 * FProcesID and FZaakID. The Verseon key it stores with the case is the one TVerseonClient needs
 * for later uploads and for closing.
 */
#include "desk/couplings/clients/uVerseonZaak.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uVerseonClient.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString Pad(const QStringList& Names)
{
    QString q = QStringLiteral("/");
    for (const QString& n : Names)
        q += QStringLiteral("/*[local-name()='%1']").arg(n);
    return q;
}

QString Setting(TmodDataParent& Data, const char* Name, int Gebied)
{
    return Data.Ini().InstellingByName(Data.Db(), QString::fromLatin1(Name), Gebied);
}

// An empty setting comes out as "/", which is why the callers compare with "/" to recognise a
// folder that is not set.
QString WithSlash(const QString& Folder)
{
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// Cuts the value to the width of its column; shorter values stay as they are.
QVariant Text(const QString& Value, int Width)
{
    return Value.left(Width);
}

} // namespace

// Raises when the file cannot be read or parsed. Elements missing from a document are gathered in
// Fouten instead, so one incomplete entry does not cost the whole request.
TVerseonVerzoek LeesVerseonVerzoek(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(Format(QStringLiteral("Het Verseon-verzoek %s kan niet worden gelezen: %s"),
                                FileName, f.errorString()));
    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(f.readAll(), error);
    if (!doc)
        throw Exception(Format(QStringLiteral("Het Verseon-verzoek %s is geen geldige XML (regel %d: %s)."),
                               FileName, error.Line, error.Reason.trimmed()));
    TVerseonVerzoek v;
    xmlNodePtr result = SelectFirstNode(
        doc.get(), Pad({QStringLiteral("Envelope"), QStringLiteral("Body"),
                        QStringLiteral("OpvragenZaakResponse"), QStringLiteral("OpvragenZaakResult")}));
    // HeeftNaw records that the address block exists, which empty fields alone could not tell.
    // NeemOp refuses a request without it.
    if (xmlNodePtr naw = FindXMLChild(FindXMLChild(result, "RolNamens"), "NAW")) {
        v.HeeftNaw = true;
        v.Sleutel2 = YolChildText(naw, "NAWSleutel2");
        v.Naam = YolChildText(naw, "NAWVolledigeNaam");
        v.Postcode = YolChildText(naw, "NAWPostcode");
        v.Straat = YolChildText(naw, "NAWToeStraat");
        v.Huisnummer = YolChildText(naw, "NAWToeHuisnummer");
        v.Huisletter = YolChildText(naw, "NAWToeHuisletter");
        v.Plaats = YolChildText(naw, "NAWPlaats");
    }
    v.EDMSIdentificatie = YolChildText(result, "EDMSIdentificatie");
    v.ProductDatum = XMLShortDateTimeToDateTime(FindXMLChild(result, "ProductDatum_product"));
    for (xmlNodePtr d : FindXMLChildren(FindXMLChild(result, "RolDocumenten"), "Document")) {
        TVerseonDocument document;
        if (FindXMLChild(d, "EDMSOmschrijving"))
            document.Omschrijving = YolChildText(d, "EDMSOmschrijving");
        else
            v.Fouten << QStringLiteral("//ns:RolDocumenten/ns:Document/ns:EDMSOmschrijving niet gevonden!");
        if (FindXMLChild(d, "DocKenmerkProduct"))
            document.Kenmerk = YolChildText(d, "DocKenmerkProduct");
        else
            v.Fouten << QStringLiteral("//ns:RolDocumenten/ns:Document/ns:DocKenmerkProduct niet gevonden!");
        // Added even when one of its two elements is missing; that field then stays empty and
        // Fouten tells which one it was.
        v.Documenten.push_back(document);
    }
    return v;
}

std::vector<TVerseonVerzoekRij> VerseonVerzoeken(TmodDataParent& Data, int GebiedID, QString& Fout)
{
    Fout.clear();
    std::vector<TVerseonVerzoekRij> rows;
    const QString folder = WithSlash(Setting(Data, "verseon_comm_folder", GebiedID));
    // Fout is set only for a missing folder. An existing folder without requests gives an empty
    // list and an empty Fout.
    if (folder == QLatin1String("/") || !QFileInfo(folder).isDir()) {
        Fout = Format(QStringLiteral("De Verseon Communicatie Folder is niet gevonden ('%s')"), folder);
        return rows;
    }
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files) {
        const QString file = dir.absoluteFilePath(name);
        // The try stands inside the loop, so a broken file is logged and skipped and the others
        // are still listed.
        try {
            const TVerseonVerzoek v = LeesVerseonVerzoek(file);
            // A house number that is not a number counts as 0. A request without address block is
            // listed too, with an empty name; it is only turned down when it is taken in.
            rows.push_back(
                {v.Naam, MakeStraat(v.Straat, StrToIntDef(v.Huisnummer, 0), v.Huisletter, false), file});
        } catch (const std::exception& e) {
            Log().AddLog(ltError,
                         QStringLiteral("Verseon-verzoek overgeslagen: ") + QString::fromUtf8(e.what()));
        }
    }
    return rows;
}

// Edges without a start step are the ones that can begin a process. The join also supplies the end
// step's description, and an edge whose end step does not exist drops out.
std::vector<TVerseonStartEdge> VerseonStartEdges(TmodDataParent& Data)
{
    std::vector<TVerseonStartEdge> edges;
    TQueryHandle q = Data.Db().OpenQuery(QStringLiteral(
        "SELECT E.EDGEID, E.DLMESSAGE, S.DESCRIPTION, E.PROCESTYPENR FROM EDGE E JOIN STEP S ON "
        "S.STEPID = E.ENDSTEPNR WHERE E.STARTSTEPNR IS NULL ORDER BY E.PROCESTYPENR, E.EDGEID"));
    for (q->First(); !q->Eof(); q->Next()) {
        TVerseonStartEdge e;
        e.EdgeID = q->Value(0).toInt();
        e.Tekst = FieldValueToString(q->Value(1)).trimmed();
        // An edge without its own message is named after its end step and product type: step
        // "Intake" with type "Vergunning" becomes "Intake  (Vergunning)".
        if (e.Tekst.isEmpty())
            e.Tekst = FieldValueToString(q->Value(2)) + QStringLiteral("  (") +
                      Data.GetProduktType(q->Value(3).toInt()) + u')';
        edges.push_back(e);
    }
    return edges;
}

// Goes by the extension alone, in lower case: "Plan.PDF" gives vvPdf, "foto.JPG" vvPlaatje, and
// "brief.docx" or a name without extension vvLeeg. The file itself is not opened.
TVerseonVoorbeeld VerseonVoorbeeldSoort(const QString& FileName)
{
    const QString ext = ExtractFileExt(FileName).toLower();
    if (ext == QLatin1String(".pdf"))
        return vvPdf;
    // ".pcx", ".emf" and ".wmf" have no reader here: the empty page.
    static const QStringList plaatjes{QStringLiteral(".gif"), QStringLiteral(".cur"),
                                      QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                      QStringLiteral(".bmp"), QStringLiteral(".png")};
    return plaatjes.contains(ext) ? vvPlaatje : vvLeeg;
}

QString VerseonVoorbeeldBestand(TmodDataParent& Data, TVerseonClient& Client, int GebiedID,
                                const TVerseonDocument& Document)
{
    const QString folder = WithSlash(Setting(Data, "verseon_temp_folder", GebiedID));
    if (folder == QLatin1String("/") || !QFileInfo(folder).isDir())
        throw Exception(
            Format(QStringLiteral("Directory %s niet gevonden, stel de juiste temp directory in bij de "
                                  "instellingen ('programma', 'temp directory'"),
                   folder));
    // The outside description names a file inside the folder only.
    QString naam = MakeFileNameSafe(BareFileName(Document.Omschrijving));
    if (naam.isEmpty())
        naam = QStringLiteral("document");
    // The path follows from the description alone, so documents with the same description get the
    // same path.
    const QString file = folder + naam;
    // An empty result means nothing was fetched; the reason, if there was an error, is in the
    // client's LaatsteFout.
    return Client.FetchDocument(file, Document.Kenmerk) ? file : QString();
}

TVerseonIntake::TVerseonIntake(TmodData& AData, int Gebied) : FData(AData), FGebied(Gebied) {}

// Tries the Verseon key first, then the address among companies, then among persons, and returns
// -1 when none fits. The order matters: a key points at one known party, while an address may be
// shared by several.
int TVerseonIntake::ZoekSubject(const TVerseonVerzoek& Verzoek)
{
    TOraBaseDatabase& db = FData.Db();
    if (!Verzoek.Sleutel2.isEmpty()) {
        // MIN makes the choice fixed when several subjects carry the same key: the lowest id wins.
        const int s =
            db.GetInteger(QStringLiteral("SELECT MIN(SUBJECTID) FROM SUBJECT WHERE VERSEONSLEUTEL = :k"),
                          {{QStringLiteral("k"), Verzoek.Sleutel2}}, -1);
        if (s > 0)
            return s;
    }
    // Postcode and letter are compared in upper case on both sides, so "12 a" also finds "12 A".
    // The house number is compared as a number, with 0 for text that is not one.
    const TSqlParams adres{{QStringLiteral("pc"), Verzoek.Postcode.toUpper()},
                           {QStringLiteral("nr"), StrToIntDef(Verzoek.Huisnummer, 0)},
                           {QStringLiteral("l"), Verzoek.Huisletter.toUpper()}};
    for (const char* table : {"BEDRIJF", "SUBPERSOON"}) {
        // The id column is the table name plus "ID", such as BEDRIJFID. Only these fixed names are
        // put into the SQL text; the values from the request are bound.
        const QString id = QString::fromLatin1(table) + QStringLiteral("ID");
        const int s = db.GetInteger(
            QStringLiteral(
                "SELECT SUBJECTNR FROM %1 WHERE %2 = (SELECT MIN(%2) FROM %1 WHERE UPPER(POSTCODE) = "
                ":pc AND STRAATNUMMER = :nr AND UPPER(COALESCE(STRAATLETTER, '')) = COALESCE(:l, ''))")
                .arg(QString::fromLatin1(table), id),
            adres, -1);
        if (s > 0)
            return s;
    }
    return -1;
}

// Writes a SUBJECT row and its BEDRIJF row and returns the subject's id. It does not commit, and
// must run inside NeemOp's unit so that neither row can remain alone.
int TVerseonIntake::MaakSubject(const TVerseonVerzoek& v)
{
    TOraBaseDatabase& db = FData.Db();
    const int subject = db.GetAnyID(QStringLiteral("GEN_SUBJECTID"));
    const int bedrijf = db.GetAnyID(QStringLiteral("GEN_BEDRIJFID"));
    QString cijfers, letters, postcode;
    NormalizePostcodeString(v.Postcode, cijfers, letters, postcode, false, false);
    const int nummer = StrToIntDef(v.Huisnummer, 0);
    // Street, number and letter in one text, used for STRAAT in both tables. BEDRIJF also keeps
    // the parts in separate columns, and ZoekSubject compares the number and letter there when a
    // later request comes in.
    const QString straat = MakeStraat(v.Straat, nummer, v.Huisletter, false);
    db.ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO SUBJECT (SUBJECTID, NAAM, ORG_NAAM, STRAAT, PLAATS, SUBJECTTYPENR, SUBJECTTYPE, "
            "ROLGELIJK, ORG_SUBJECTSOORTNR, ORG_SUBJECTSOORT, MELDING, DELETED, EIGENAAR, "
            "VERSEONSLEUTEL, GEBIEDNR) VALUES (:id, :naam, :naam, :straat, :plaats, 6, 'Overig', 1, 6, "
            "'Overig', 'Uit Verseon', 0, :eigenaar, :sleutel, :gebied)"),
        {{QStringLiteral("id"), subject},
         {QStringLiteral("naam"), Text(v.Naam, 80)},
         {QStringLiteral("straat"), straat},
         {QStringLiteral("plaats"), Text(v.Plaats, 50)},
         {QStringLiteral("eigenaar"), FData.GetCurrentGebruikerNaam().left(50)},
         {QStringLiteral("sleutel"), v.Sleutel2},
         {QStringLiteral("gebied"), FGebied}});
    db.ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM, HANDELSNAAM, STRAATNAAM, STRAATNUMMER, "
            "STRAATLETTER, STRAAT, POSTCODECIJFER, POSTCODELETTER, POSTCODE, PLAATS, ONDERNEMINGSVORMNR, "
            "ONDERNEMINGSTYPENR, RECHTSVORMNR) VALUES (:id, :s, :naam, :naam, :straatnaam, :nr, :letter, "
            ":straat, :pcc, :pcl, :pc, :plaats, 6, 4, 1)"),
        {{QStringLiteral("id"), bedrijf},
         {QStringLiteral("s"), subject},
         {QStringLiteral("naam"), Text(v.Naam, 80)},
         {QStringLiteral("straatnaam"), Text(v.Straat, 60)},
         {QStringLiteral("nr"), nummer},
         {QStringLiteral("letter"), Text(v.Huisletter, 15)},
         {QStringLiteral("straat"), straat},
         {QStringLiteral("pcc"), cijfers},
         {QStringLiteral("pcl"), letters},
         {QStringLiteral("pc"), postcode},
         {QStringLiteral("plaats"), Text(v.Plaats, 50)}});
    return subject;
}

// FSubjectID must be set before this runs; FProcesID and FZaakID are filled here. EdgeID is one of
// the ids from VerseonStartEdges and decides the group, the product type and whether the process
// is a copy.
void TVerseonIntake::StartProces(const TVerseonVerzoek& v, int EdgeID)
{
    TOraBaseDatabase& db = FData.Db();
    // Exactly one edge must exist, because the fields of the query below are read without testing
    // for a row.
    QorAssert(EdgeID >= 0 && db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM EDGE WHERE EDGEID = :e"),
                                           {{QStringLiteral("e"), EdgeID}}, 0) == 1,
              QStringLiteral("Assertion failure"));
    TQueryHandle edge =
        db.OpenQuery(QStringLiteral("SELECT GROEP, PROCESTYPENR, COPYPROC FROM EDGE WHERE EDGEID = :e"),
                     {{QStringLiteral("e"), EdgeID}});
    const int groep = edge->Value(0).toInt();
    const int produkttype = edge->Value(1).toInt();
    const bool copy = edge->Value(2).toInt() == 1;
    edge.Close();
    // The raw number, cut to the columns' widths: the values are bound.
    QString regnr = v.EDMSIdentificatie.left(30);
    FProcesID =
        FData.InsertProces(true, FSubjectID, FData.Gebruikernummer(), produkttype, copy, groep, false);
    // 1344 hours divided by 24 is 56 days, the same term as in the second insert below.
    FData.InsertZaak(FSubjectID, FProcesID, regnr, Now(), Now() + 1344.0 / 24.0, QString());
    // The case is looked up through its process. If that yields none, a second insert is done with
    // the request's own date as the start, and its return value is used as the case id.
    FZaakID = FData.GetZaakID(FProcesID);
    if (FZaakID <= 0) {
        QString nummer = v.EDMSIdentificatie.left(30);
        FZaakID =
            FData.InsertZaak(FSubjectID, FProcesID, nummer, v.ProductDatum, v.ProductDatum + 56, QString());
    }
    // The number above is cut to 30 characters but the key to 40, so an identification of 35
    // characters stays whole here. TVerseonClient sends this column back as the case key, so it
    // must not be shortened to the number's width.
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = :k WHERE ZAAKID = :z"),
        {{QStringLiteral("k"), v.EDMSIdentificatie.left(40)}, {QStringLiteral("z"), FZaakID}});
}

// Reads the file again instead of relying on the list, so what is stored is what the file holds at
// this moment.
void TVerseonIntake::NeemOp(const QString& FileName, int EdgeID)
{
    const TVerseonVerzoek v = LeesVerseonVerzoek(FileName);
    if (!v.HeeftNaw)
        throw Exception(
            Format(QStringLiteral("Het Verseon-verzoek %s heeft geen NAW-gegevens en kan niet worden "
                                  "opgenomen."),
                   FileName));
    int subject = -1, proces = -1, zaak = -1;
    // The swaps move the results of an earlier intake into the locals and set the fields to -1, so
    // that the work below starts without old ids.
    std::swap(subject, FSubjectID);
    std::swap(proces, FProcesID);
    std::swap(zaak, FZaakID);
    try {
        // Subject, company, process and case together or not at all.
        FData.AsOneUnit(QStringLiteral("jovik_verseon"), [&] {
            FSubjectID = ZoekSubject(v);
            if (FSubjectID < 0)
                FSubjectID = MaakSubject(v);
            StartProces(v, EdgeID);
        });
        // Inside the try, so a failing commit also puts the fields back.
        FData.Db().CommitRetaining();
    } catch (...) {
        // Ids given out during the failed attempt must not remain visible, so the earlier results
        // return before the error goes on to the caller.
        FSubjectID = subject;
        FProcesID = proces;
        FZaakID = zaak;
        throw;
    }
    // A subject that was found, not made, can belong to another area than the one given at
    // construction; from here on the intake follows the subject's area.
    FGebied = FData.GetGebiedID(FSubjectID);
    Log().AddLog(ltStandard,
                 Format(QStringLiteral("Verseon-verzoek %s opgenomen: subject %d, proces %d, zaak %d"),
                        FileName, FSubjectID, FProcesID, FZaakID));
}
