// Outside documents of a subject: a picked file stored under a free name with the next number
// of the base process's series, the refusals, and the documents the ZS-DMS system announces
// (names from outside reduced to a base name inside the subject's folder), and the reader of a
// StUF document object.
#include "common/Exception.h"
#include "common/qorxmllib.h"
#include "domain/uExternDocument.h"
#include "tests/domain/DataTestBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace testsupport;

namespace {

// Stores documents through Data() and TExternDocument and checks the result both in the DOCUMENT
// row and on disk under FRoot. SetUp gives areas 1 and 2 the same root, sets the number prefix DH/
// and makes FBron, the source file that the tests pick. Numbers are drawn from DOCUMENTVLGNR of a
// process row, so the order of the calls in a test decides which numbers it expects. Documents
// from outside are tested in the XML reader that fills a TExternDocument, in its AddToDb, and in
// the run over the waiting rows of ZSDMSZAAKHASDOC.
class DataDocumentenTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // The lines below use FFix and write settings, so they must not run after a base SetUp
        // that was skipped or broken off.
        if (IsSkipped() || HasFatalFailure())
            return;
        FRoot = FFix->Test().TempPath() + QStringLiteral("/docs");
        for (int gebied : {1, 2})
            SetSetting(QStringLiteral("doelbestanden"), FRoot, gebied);
        SetSetting(QStringLiteral("documentnummer"), QStringLiteral("DH/"));
        FBron = Bestand(QStringLiteral("bron/brief.pdf"), "inhoud");
    }
    // The name is relative to the temporary folder, so docs/1/brief.pdf lands in the store itself.
    // Opening with WriteOnly empties an existing file, which lets loops write the same name anew,
    // and the destructor closes the file before the path is used.
    QString Bestand(const QString& naam, const char* inhoud)
    {
        const QString pad = FFix->Test().TempPath() + u'/' + naam;
        QDir().mkpath(QFileInfo(pad).absolutePath());
        QFile f(pad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhoud);
        return pad;
    }
    // Gives the column as text, so numbers are compared as strings. NULL is tested with Count and
    // IS NULL instead, because a null and an empty QString compare equal.
    QString Row(int document, const char* column)
    {
        return Text(QStringLiteral("SELECT %1 FROM DOCUMENT WHERE DOCUMENTID = %2")
                        .arg(QLatin1String(column))
                        .arg(document));
    }
    // Takes the highest id for the newest row. This holds only while no row with a higher id has
    // been put in by hand, so call it before such an insert.
    int LastDocument() { return Int("SELECT MAX(DOCUMENTID) FROM DOCUMENT"); }

    QString FRoot;
    QString FBron;
};
DOMAIN_SUITE(DataDocumentenTest);

TEST_P(DataDocumentenTest, PickedFilesTakeAFreeNameAndTheBaseSeries)
{
    // The apostrophe and the accented letters have to come back unchanged from the database.
    Data().AddDocumentQuery(1, 1, fixture::ProcesLopend, FBron, QStringLiteral("Brief van O'Neill, één"));
    int doc = LastDocument();
    EXPECT_EQ(Row(doc, "PAD"), QStringLiteral("brief.pdf"));
    EXPECT_EQ(Row(doc, "NAAM"), QStringLiteral("brief.pdf"));
    EXPECT_EQ(Row(doc, "BESCHRIJVING"), QStringLiteral("Brief van O'Neill, één"));
    // A document gets the counter's value from before it is raised: the first takes 0 and leaves
    // 1, the second takes 1 and leaves 2.
    EXPECT_EQ(Row(doc, "DOCUMENTNUMMER"), QStringLiteral("DH/0"));
    EXPECT_EQ(Row(doc, "ZAAKNR"), QStringLiteral("1"));
    EXPECT_EQ(Row(doc, "STAPNR"), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(FRoot + QStringLiteral("/1/brief.pdf")));
    Data().AddDocumentQuery(1, 1, fixture::ProcesLopend, FBron, QStringLiteral("tweede"));
    doc = LastDocument();
    // brief.pdf is taken in the subject's folder, so the number goes in before the extension. For
    // a picked file NAAM follows the free name too; a document from outside keeps its own name
    // there.
    EXPECT_EQ(Row(doc, "PAD"), QStringLiteral("brief (1).pdf"));
    EXPECT_EQ(Row(doc, "NAAM"), QStringLiteral("brief (1).pdf"));
    EXPECT_EQ(Row(doc, "DOCUMENTNUMMER"), QStringLiteral("DH/1"));
    // A copy process continues the base process's series.
    AddProces(20, 1, 1, fixture::Medewerker, 1);
    Data().AddDocumentQuery(1, 1, 20, FBron, QStringLiteral("kopie"));
    EXPECT_EQ(Row(LastDocument(), "DOCUMENTNUMMER"), QStringLiteral("DH/2"));
    // Three numbers were drawn, 0 and 1 for process 1 and 2 for its copy, so the base's counter
    // stands at 3 while the copy's own stays NULL.
    EXPECT_EQ(Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1"), 3);
    EXPECT_EQ(Count("PROCES", "PROCESID = 20 AND DOCUMENTVLGNR IS NULL"), 1);
    // Without a process row: counter 0, the given product type, no case.
    Data().AddDocumentQuery(1, 5, -1, FBron, QStringLiteral("los"));
    doc = LastDocument();
    // Without a process the number also lacks the DH/ prefix.
    EXPECT_EQ(Row(doc, "DOCUMENTNUMMER"), QStringLiteral("0"));
    EXPECT_EQ(Row(doc, "PRODUKTTYPENR"), QStringLiteral("5"));
    EXPECT_EQ(Row(doc, "ZAAKNR"), QStringLiteral("-1"));
    // Product type 0 is stored as NULL, unlike the missing case above, which is stored as -1.
    Data().AddDocumentQuery(1, 0, fixture::ProcesLopend, FBron, QStringLiteral("zonder type"));
    EXPECT_EQ(
        Count("DOCUMENT", QStringLiteral("DOCUMENTID = %1 AND PRODUKTTYPENR IS NULL").arg(LastDocument())),
        1);
    // The subject's process of the product type, else its first one.
    Data().AddDocumentQuery(1, 3, FBron, QStringLiteral("type 3"));
    EXPECT_EQ(Row(LastDocument(), "PROCESNR"), QStringLiteral("2"));
    Data().AddDocumentQuery(1, 22, FBron, QStringLiteral("type 22"));
    EXPECT_EQ(Row(LastDocument(), "PROCESNR"), QStringLiteral("1"));
    // One row for each of the seven calls above, with or without a process.
    EXPECT_EQ(Data().GetTotalDocumenten(1), 7);
    // Without knip_externe_documenten the picked file is copied, so the source stays where it was.
    EXPECT_TRUE(QFileInfo::exists(FBron));
}

TEST_P(DataDocumentenTest, CutFilesAndRefusals)
{
    SetSetting(QStringLiteral("knip_externe_documenten"), QStringLiteral("ja"));
    Data().AddDocumentQuery(1, 1, fixture::ProcesLopend, FBron, QString());
    EXPECT_FALSE(QFileInfo::exists(FBron));
    // The first call moved FBron into the store, so the same path now serves as the missing file.
    const int voor = Data().GetTotalDocumenten(1);
    // A missing file: the copy's error is shown, nothing is written, the counter stays.
    Data().AddDocumentQuery(1, 1, fixture::ProcesLopend, FBron, QString());
    EXPECT_EQ(FUser->Messages().size(), 1);
    EXPECT_EQ(Data().GetTotalDocumenten(1), voor);
    // Only the first call has used a number: it took 0 and left 1.
    EXPECT_EQ(Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1"), 1);
    // A path ending in .. has no usable file name. That raises, whereas the failed copy above is
    // shown to the user and the call returns.
    EXPECT_THROW(Data().AddDocumentQuery(1, 1, fixture::ProcesLopend,
                                         FFix->Test().TempPath() + QStringLiteral("/.."), QString()),
                 EFileError);
    EXPECT_EQ(Data().GetTotalDocumenten(1), voor);
}

TEST_P(DataDocumentenTest, OutsideNamesStayInsideTheSubjectsFolder)
{
    // AddToDb is called with -1 for its ids below, so this key is what leads from ZK-1 to case 1
    // and subject 1.
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = 1"));
    const struct {
        const char* Naam;
        const char* Opgeslagen;
    } cases[] = {{"../../etc/passwd", "passwd"},
                 {"/tmp/abs.txt", "abs.txt"},
                 {"C:\\a\\..\\b.doc", "b.doc"},
                 {"map/r\xc3\xa9sum\xc3\xa9.pdf", "r\xc3\xa9sum\xc3\xa9.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Naam);
        TExternDocument document(Data());
        document.FZaakIdentificatie = QStringLiteral("ZK-1");
        document.FBestandnaam = QString::fromUtf8(c.Naam);
        // Storing moves the temporary file away, as checked below, so it is written again for each
        // name.
        document.FTempFilePath = Bestand(QStringLiteral("tmp.bin"), "x");
        document.FLokaalOpslaan = true;
        const int id = document.AddToDb(-1, -1, -1);
        EXPECT_EQ(Row(id, "NAAM"), QString::fromUtf8(c.Opgeslagen));
        EXPECT_TRUE(QFileInfo::exists(FRoot + QStringLiteral("/1/") + QString::fromUtf8(c.Opgeslagen)));
        EXPECT_FALSE(QFileInfo::exists(document.FTempFilePath));
        EXPECT_EQ(Row(id, "SUBJECTNR"), QStringLiteral("1"));
        EXPECT_EQ(Row(id, "ZAAKNR"), QStringLiteral("1"));
    }
    EXPECT_FALSE(QFileInfo::exists(FFix->Test().TempPath() + QStringLiteral("/passwd")));
    // These names leave no base name: map/.. is reduced to the two dots, and the empty one has
    // nothing to reduce.
    for (const char* naam : {"..", ".", "", "map/.."}) {
        SCOPED_TRACE(naam);
        TExternDocument document(Data());
        document.FZaakIdentificatie = QStringLiteral("ZK-1");
        document.FBestandnaam = QString::fromUtf8(naam);
        document.FTempFilePath = Bestand(QStringLiteral("tmp.bin"), "x");
        document.FLokaalOpslaan = true;
        EXPECT_THROW(document.AddToDb(-1, -1, -1), EFileError);
    }
    // No case carries the key ZK-9, so there is no subject to store under. This raises a different
    // class than a refused file name.
    TExternDocument onbekend(Data());
    onbekend.FZaakIdentificatie = QStringLiteral("ZK-9");
    EXPECT_THROW(onbekend.AddToDb(-1, -1, -1), EAssertionFailed);
}

TEST_P(DataDocumentenTest, AnnouncedDocumentsAreStoredOnce)
{
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = 1"));
    // One complete announcement: document key, texts, a file name that tries to climb out of its
    // folder, the content in base64 and the key of the case it belongs to.
    const QString bericht = QStringLiteral(
        "<?xml version=\"1.0\"?><ZKN:edcLk01 xmlns:ZKN=\"http://www.egem.nl/StUF/sector/zkn/0310\" "
        "xmlns:StUF=\"http://www.egem.nl/StUF/StUF0301\" xmlns:xmime=\"http://www.w3.org/2005/05/xmlmime\">"
        "<ZKN:object><ZKN:identificatie>DOC-1</ZKN:identificatie><ZKN:dct.omschrijving>Overige"
        "</ZKN:dct.omschrijving><ZKN:titel>Formulier</ZKN:titel><ZKN:beschrijving>Aanvraag "
        "é'</ZKN:beschrijving><ZKN:inhoud "
        "StUF:bestandsnaam=\"../aanvraag.pdf\" "
        "xmime:contentType=\"application/pdf\">aGFsbG8=</ZKN:inhoud><ZKN:isRelevantVoor><ZKN:gerelateerde>"
        "<ZKN:identificatie>ZK-1</ZKN:identificatie></ZKN:gerelateerde></ZKN:isRelevantVoor></ZKN:object>"
        "</ZKN:edcLk01>");
    // The message goes in as a bound value, so its quotes and accented letters need no escaping;
    // only the date is put into the statement's text.
    const QString insert =
        QStringLiteral("INSERT INTO ZSDMSZAAKHASDOC (EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL, "
                       "TOEGEVOEGDDD, BERICHT) VALUES (:zaak, :doc, %1, :bericht)")
            .arg(DateTimeToSQL(EncodeDate(2024, 5, 1), dtOracle));
    const auto rij = [&](const char* zaak, const char* doc, const QString& tekst) {
        Db().ExecuteSQLStatement(insert, {{QStringLiteral("zaak"), QString::fromLatin1(zaak)},
                                          {QStringLiteral("doc"), QString::fromLatin1(doc)},
                                          {QStringLiteral("bericht"), tekst}});
    };
    rij("ZK-1", "DOC-1", bericht);
    // This row carries the same message as DOC-1, so it is the row's own keys that make it fail,
    // not the text. DOC-3 fails on XML that breaks off.
    rij("ZK-9", "DOC-2", bericht);
    rij("ZK-1", "DOC-3", QStringLiteral("<niet af"));
    Data().ProcessTabelZsDmsZaakHasDoc(1);
    // Failed rows stay in the table for a later run and the stored one is removed. Two failures
    // neither raise out of the run nor undo DOC-1.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ZSDMSZAAKHASDOC WHERE EXTERNEDOCSLEUTEL IN ('DOC-2', 'DOC-3')"), 2);
    EXPECT_EQ(Count("ZSDMSZAAKHASDOC", "EXTERNEDOCSLEUTEL = 'DOC-1'"), 0);
    const int doc = LastDocument();
    EXPECT_EQ(Row(doc, "NAAM"), QStringLiteral("aanvraag.pdf"));
    // The text comes from beschrijving; the titel element, Formulier, is not used for it.
    EXPECT_EQ(Row(doc, "BESCHRIJVING"), QStringLiteral("Aanvraag é'"));
    EXPECT_EQ(Row(doc, "DOCUMENTNUMMER"), QStringLiteral("DH/0"));
    EXPECT_EQ(Count("DOCUMENT", "NAAM = 'aanvraag.pdf'"), 1);
    QFile opgeslagen(FRoot + QStringLiteral("/1/aanvraag.pdf"));
    ASSERT_TRUE(opgeslagen.open(QIODevice::ReadOnly));
    EXPECT_EQ(opgeslagen.readAll(), QByteArray("hallo"));
    // A second run finds only the rows that failed.
    Data().ProcessTabelZsDmsZaakHasDoc(1);
    EXPECT_EQ(Count("DOCUMENT", "NAAM = 'aanvraag.pdf'"), 1);
}

TEST_P(DataDocumentenTest, DocumentObjectReadFromItsElementsAndNamespaces)
{
    // The message is assembled as kop + object + staart, so a case varies only what is inside the
    // object. The prefix x is bound to a foreign namespace for the case that needs one.
    const QString kop = QStringLiteral(
        "<ZKN:edcLa01 xmlns:ZKN=\"http://www.egem.nl/StUF/sector/zkn/0310\" "
        "xmlns:StUF=\"http://www.egem.nl/StUF/StUF0301\" xmlns:xmime=\"http://www.w3.org/2005/05/xmlmime\" "
        "xmlns:x=\"urn:ander\"><ZKN:antwoord><ZKN:object>");
    const QString velden = QStringLiteral(
        "<ZKN:identificatie>DOC-4</ZKN:identificatie><ZKN:dct.omschrijving>Overige</ZKN:dct.omschrijving>"
        "<ZKN:titel>Besluit</ZKN:titel><ZKN:beschrijving>Besluit op aanvraag</ZKN:beschrijving>"
        "<ZKN:vertrouwelijkheidAanduiding>VERTROUWELIJK</ZKN:vertrouwelijkheidAanduiding>"
        "<ZKN:auteur>Jansen</ZKN:auteur><ZKN:link>http://dms/4</ZKN:link>");
    const QString relatie =
        QStringLiteral("<ZKN:isRelevantVoor><ZKN:gerelateerde><ZKN:identificatie>ZK-4</ZKN:identificatie>"
                       "</ZKN:gerelateerde></ZKN:isRelevantVoor>");
    const QString staart = QStringLiteral("</ZKN:object></ZKN:antwoord></ZKN:edcLa01>");
    // Inhoud is what the file must hold afterwards. It starts as "eerder": bad base64 leaves that
    // in place, while an object without an inhoud element empties the file. The good case has a
    // line break inside its base64, which is allowed.
    const struct {
        const char* Name;
        QString Object;
        bool Raises;
        QByteArray Inhoud;
        QString Omschrijving, Vertrouwelijkheid, Bestandnaam, ContentType;
    } cases[] = {
        {"good",
         velden +
             "<ZKN:inhoud StUF:bestandsnaam=\"besluit.pdf\" xmime:contentType=\"application/pdf\">"
             "aGFs\r\nbG8=</ZKN:inhoud>" +
             relatie,
         false, "hallo", "Besluit op aanvraag", "VERTROUWELIJK", "besluit.pdf", "application/pdf"},
        {"bad base64",
         velden +
             "<ZKN:inhoud StUF:bestandsnaam=\"besluit.pdf\" "
             "xmime:contentType=\"application/pdf\">aGFsbG8=!!aGFs</ZKN:inhoud>" +
             relatie,
         true, "eerder", "", "", "", ""},
        // Attributes of those names in no or another namespace name nothing.
        {"other namespaces",
         velden +
             "<ZKN:inhoud bestandsnaam=\"x.pdf\" x:contentType=\"text/plain\">aGFsbG8="
             "</ZKN:inhoud>" +
             relatie,
         false, "hallo", "Besluit op aanvraag", "VERTROUWELIJK", "", ""},
        {"missing fields", QStringLiteral("<ZKN:identificatie>DOC-4</ZKN:identificatie>") + relatie, false,
         "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString pad = Bestand(QStringLiteral("edc/doc.tmpf"), "eerder");
        TXmlDocPtr doc = ParseXMLMessage(kop + c.Object + staart);
        // ASSERT ends the test on a failed parse, because the reader below is handed the bare
        // pointer.
        ASSERT_TRUE(doc);
        TExternDocument document(Data());
        QString bestand = pad;
        if (c.Raises) {
            EXPECT_THROW(XmlReadEdcObject(doc.get(), bestand, document, false), EConvertError);
        } else {
            EXPECT_TRUE(XmlReadEdcObject(doc.get(), bestand, document, false));
            EXPECT_EQ(document.FIdentificatie, QStringLiteral("DOC-4"));
            EXPECT_EQ(document.FZaakIdentificatie, QStringLiteral("ZK-4"));
            EXPECT_EQ(document.FOmschrijving, c.Omschrijving);
            EXPECT_EQ(document.FVertrouwelijkheid, c.Vertrouwelijkheid);
            EXPECT_EQ(document.FBestandnaam, c.Bestandnaam);
            EXPECT_EQ(document.FContentType, c.ContentType);
        }
        // A bad content leaves the file as it was: never a shorter one.
        EXPECT_EQ(ReadFileBytes(pad), c.Inhoud);
    }
    // Without a file only the record; an element the object lacks keeps the listed value.
    TXmlDocPtr doc =
        ParseXMLMessage(kop + QStringLiteral("<ZKN:identificatie>DOC-5</ZKN:identificatie>") + staart);
    // The record can already hold values from a listing. The object below has no confidentiality
    // element, so INTERN has to survive the reading.
    TExternDocument gelijst(Data());
    gelijst.FVertrouwelijkheid = QStringLiteral("INTERN");
    QString geen;
    EXPECT_TRUE(XmlReadEdcObject(doc.get(), geen, gelijst, false));
    EXPECT_EQ(gelijst.FIdentificatie, QStringLiteral("DOC-5"));
    EXPECT_EQ(gelijst.FVertrouwelijkheid, QStringLiteral("INTERN"));
    // With ChangeExtension the file takes the document's own extension.
    TXmlDocPtr metNaam = ParseXMLMessage(
        kop + velden + QStringLiteral("<ZKN:inhoud StUF:bestandsnaam=\"brief.odt\">aGFsbG8=</ZKN:inhoud>") +
        staart);
    // The folder edc exists because Bestand made it in the loop above. The reader takes the path
    // by reference and changes it, so ander.tmpf becomes ander.odt after the extension of
    // brief.odt, and the content is found under the new name.
    QString ander = FFix->Test().TempPath() + QStringLiteral("/edc/ander.tmpf");
    TExternDocument hernoemd(Data());
    EXPECT_TRUE(XmlReadEdcObject(metNaam.get(), ander, hernoemd, true));
    EXPECT_EQ(ander, FFix->Test().TempPath() + QStringLiteral("/edc/ander.odt"));
    EXPECT_EQ(ReadFileBytes(ander), QByteArray("hallo"));
}

TEST_P(DataDocumentenTest, LockingAllDocumentsStoresTheirChecksum)
{
    SetSetting(QStringLiteral("doelbestanden"), FRoot + u'/'); // with its separator in area 1
    Data().AddDocumentQuery(1, 1, fixture::ProcesLopend, FBron, QString());
    const int doc = LastDocument();
    // This row points to a file that is not on disk. It is inserted after LastDocument was called,
    // since 999 would otherwise be taken for the newest document.
    Exec(QStringLiteral("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PAD) VALUES (999, 1, 'weg.pdf')"));
    Data().VergrendelAlleDocumenten();
    EXPECT_EQ(Row(doc, "MD5CHECKSUM"), Data().GetMD5(FRoot + QStringLiteral("/1/brief.pdf")));
    // GetMD5 gives an empty string for a missing file, so without this line two empty values would
    // pass the comparison above.
    EXPECT_FALSE(Row(doc, "MD5CHECKSUM").isEmpty());
    // The missing file is passed over: its checksum stays NULL and the run still handles the other
    // document.
    EXPECT_EQ(Count("DOCUMENT", "DOCUMENTID = 999 AND MD5CHECKSUM IS NULL"), 1);
    // Locking also takes the owner's write permission from the stored file.
    EXPECT_FALSE(QFileInfo(FRoot + QStringLiteral("/1/brief.pdf")).permissions() & QFileDevice::WriteOwner);
}

} // namespace

// Compares a document that is only recorded with one whose file is stored here. The unnamed
// namespace is already closed, but its fixture class stays visible until the end of the
// translation unit.
TEST_P(DataDocumentenTest, OutsideRecordsInBothModes)
{
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = 1"));
    // The starting value is read, not assumed, so the expected numbers follow from it: DH/teller
    // for the first document and teller + 1 left behind.
    const int teller = Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1");
    // Kept outside: the outside key, a name not on disk, the next number of the series.
    TExternDocument buiten(Data());
    buiten.FZaakIdentificatie = QStringLiteral("ZK-1");
    buiten.FIdentificatie = QStringLiteral("DOC-7");
    buiten.FBestandnaam = QStringLiteral("brief.pdf");
    buiten.FOmschrijving = QStringLiteral("Brief van O'Neill");
    buiten.FRegistratieDatum = EncodeDate(2024, 5, 1);
    // With FLokaalOpslaan not set and no temporary file, only the row is written. Product type and
    // step are not given either, but still arrive in the row as 1.
    int id = buiten.AddToDb(-1, -1, -1);
    EXPECT_EQ(Row(id, "EXTERNID"), QStringLiteral("DOC-7"));
    EXPECT_EQ(Row(id, "PAD"), QStringLiteral("brief.pdf"));
    EXPECT_EQ(Row(id, "BESCHRIJVING"), QStringLiteral("Brief van O'Neill"));
    EXPECT_EQ(Row(id, "DOCUMENTNUMMER"), QStringLiteral("DH/%1").arg(teller));
    EXPECT_EQ(Row(id, "PRODUKTTYPENR"), QStringLiteral("1"));
    EXPECT_EQ(Row(id, "STAPNR"), QStringLiteral("1"));
    EXPECT_EQ(Count("DOCUMENT", QStringLiteral("DOCUMENTID = %1 AND MD5CHECKSUM IS NULL").arg(id)), 1);
    EXPECT_FALSE(QFileInfo::exists(FRoot + QStringLiteral("/1/brief.pdf")));
    EXPECT_EQ(Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1"), teller + 1);
    // Stored here under a free name: PAD the free name, NAAM the outside name, no outside key.
    Bestand(QStringLiteral("docs/1/brief.pdf"), "er al");
    TExternDocument lokaal(Data());
    lokaal.FZaakIdentificatie = QStringLiteral("ZK-1");
    lokaal.FIdentificatie = QStringLiteral("DOC-8");
    lokaal.FBestandnaam = QStringLiteral("brief.pdf");
    lokaal.FTempFilePath = Bestand(QStringLiteral("tmp/in.bin"), "nieuw");
    lokaal.FLokaalOpslaan = true;
    // Here the ids are passed in, whereas the record above left them at -1 to be looked up.
    id = lokaal.AddToDb(1, 1, 1);
    EXPECT_EQ(Row(id, "PAD"), QStringLiteral("brief (1).pdf"));
    EXPECT_EQ(Row(id, "NAAM"), QStringLiteral("brief.pdf"));
    EXPECT_EQ(Count("DOCUMENT", QStringLiteral("DOCUMENTID = %1 AND EXTERNID IS NULL").arg(id)), 1);
    EXPECT_EQ(ReadFileBytes(FRoot + QStringLiteral("/1/brief (1).pdf")), QByteArray("nieuw"));
    // The file that was already there keeps its content; the new one went beside it.
    EXPECT_EQ(ReadFileBytes(FRoot + QStringLiteral("/1/brief.pdf")), QByteArray("er al"));
    EXPECT_FALSE(QFileInfo::exists(lokaal.FTempFilePath));
}

TEST_P(DataDocumentenTest, OutsideRecordWithEDocsAndARefusedInsert)
{
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = 1"));
    SetSetting(QStringLiteral("edocs_koppeling"), QStringLiteral("ja"));
    TExternDocument doc(Data());
    doc.FZaakIdentificatie = QStringLiteral("ZK-1");
    doc.FIdentificatie = QStringLiteral("E-1");
    doc.FBestandnaam = QStringLiteral("besluit.docx");
    EXPECT_THROW(doc.AddToDb(-1, -1, -1), EAssertionFailed); // the content was not fetched
    // Nothing else changes between the two calls, so a filled content type is what the assertion
    // asks for.
    doc.FContentType = QStringLiteral("application/msword");
    const int teller = Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1");
    const int id = doc.AddToDb(-1, -1, -1);
    // With edocs_koppeling on, the column gets the fixed text 99 instead of a digest, and the
    // document takes neither a number nor a product type.
    EXPECT_EQ(Row(id, "MD5CHECKSUM"), QStringLiteral("99"));
    EXPECT_EQ(Row(id, "PROCESNR"), QStringLiteral("1"));
    EXPECT_EQ(
        Count("DOCUMENT",
              QStringLiteral("DOCUMENTID = %1 AND DOCUMENTNUMMER IS NULL AND PRODUKTTYPENR IS NULL").arg(id)),
        1);
    EXPECT_EQ(Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1"), teller);
    // The next id is taken: the insert is refused, no row, and the number drawn goes back.
    SetSetting(QStringLiteral("edocs_koppeling"), QStringLiteral("nee"));
    // This depends on ids being handed out one by one without looking at the table: the next
    // AddToDb then draws id + 1 and collides with this row.
    Exec(QStringLiteral("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PAD) VALUES (%1, 1, 'bezet.pdf')")
             .arg(id + 1));
    // Counted after the blocking row went in, so the same count after the refusal means that
    // nothing was added.
    const int rijen = Int("SELECT COUNT(*) FROM DOCUMENT");
    TExternDocument geweigerd(Data());
    geweigerd.FZaakIdentificatie = QStringLiteral("ZK-1");
    geweigerd.FBestandnaam = QStringLiteral("x.pdf");
    EXPECT_THROW(geweigerd.AddToDb(-1, -1, -1), Exception);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DOCUMENT"), rijen);
    // The edocs document drew no number, so teller is also the value just before the refused
    // insert; finding it again shows that the draw was undone with it.
    EXPECT_EQ(Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1"), teller);
}

// A plain TEST, since the conversion needs no fixture and no database.
TEST(DocumentTypeTest, SixtySevenTextsBothWays)
{
    EXPECT_EQ(DocumentTypeText(dtAanbieding), QStringLiteral("aanbieding"));
    EXPECT_EQ(DocumentTypeText(dtBwAgendapost), QStringLiteral("b&w agendapost"));
    // The accented letter is written as its two UTF-8 bytes, so the expectation does not depend on
    // the encoding of the source.
    EXPECT_EQ(DocumentTypeText(dtPrive), QString::fromUtf8("priv\xc3\xa9"));
    EXPECT_EQ(DocumentTypeText(dtRegelingVanWerkzaamheden), QStringLiteral("reg.v.werkzaam-heden"));
    EXPECT_EQ(DocumentTypeText(dtZienswijze), QStringLiteral("zienswijze"));
    // Ties the count to the last value of the enumeration. A type added after it must raise
    // DocumentTypeCount too, or the loop below would not reach it.
    EXPECT_EQ(int(dtTweeMinutendebat), DocumentTypeCount - 1);
    // The round trip also proves that the texts differ: if two types shared one, the way back
    // could return only one of them and the other index would fail.
    for (int i = 0; i < DocumentTypeCount; ++i) {
        TDocumentType type = dtAanbieding;
        ASSERT_TRUE(DocumentTypeFromText(DocumentTypeText(TDocumentType(i)), type));
        EXPECT_EQ(int(type), i);
    }
    TDocumentType type = dtZaak;
    EXPECT_FALSE(DocumentTypeFromText(QStringLiteral("Aanbieding"), type)); // exact, case-sensitive
    // An unknown text leaves the caller's variable as it was, so the return value has to be
    // checked.
    EXPECT_EQ(type, dtZaak);
}
