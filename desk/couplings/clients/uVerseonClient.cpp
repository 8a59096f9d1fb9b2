/*
 * Builds SOAP envelopes as text, posts them to the configured Verseon address and reads keys,
 * lists and file content from the answers. An operation takes its envelope from one of the Bericht
 * methods, sends it through SendSoapRequest and, where it needs a value back, runs the answer
 * through ParseAnswer and a Pad query. FetchDocument, AddDocument and UpdateDocument catch
 * exceptions, keep the text in FLaatsteFout and return false; the other operations let exceptions
 * through. A local case is tied to its Verseon case by ZAAK.VERSEONZAAKSLEUTEL, which AddDocument
 * fills on first use and GetFileList and CloseZaak read.
 */
#include "desk/couplings/clients/uVerseonClient.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

namespace {

const QString SoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// Starts with a slash and ends without one: Namespace strips the host's trailing slashes before
// joining, and SendSoapRequest puts its own slash before the operation.
const QString NsPath = QStringLiteral("/verseon/via/webservice/2009");

// Verseon asks twice on any error, an HTTP error status too; redirects are followed for
// Verseon only.
constexpr int VerseonTries = 2;
// An upper bound on the redirects followed for one request, passed on as MaxRedirects.
constexpr int VerseonRedirects = 5;

// An element path of local names from anywhere in the document.
QString Pad(const QStringList& Names)
{
    QString q = QStringLiteral("/");
    for (const QString& n : Names)
        q += QStringLiteral("/*[local-name()='%1']").arg(n);
    return q;
}

// The two-argument arg fills both places in one pass, so a "%1" inside Value stays literal text.
// Value is escaped here and must arrive unescaped; Tag goes in as it is and has to be a valid
// element name.
QString Leaf(const QString& Tag, const QString& Value)
{
    return QStringLiteral("<ns:%1>%2</ns:%1>").arg(Tag, XMLEscapeText(Value));
}

// Holds the whole file in memory and then its base64 text, which is about a third longer: 3 MB of
// file becomes 4 MB of text. A file that cannot be opened raises, so it is not mistaken for an
// empty one, which gives an empty string.
QString FileBase64(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(
            Format(QStringLiteral("Bestand %s kan niet worden gelezen: %s"), FileName, f.errorString()));
    return QString::fromLatin1(f.readAll().toBase64());
}

} // namespace

TVerseonClient::TVerseonClient(TmodDataParent& AData, int Gebied, int SubjectID)
    : FData(AData), FHuidigGebied(Gebied), FSubjectID(SubjectID)
{}

// Looked up at each call for the area of that moment, so after SetHuidigGebied the next request
// already uses the other area's address and namespace.
QString TVerseonClient::Setting(const char* Name) const
{
    return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FHuidigGebied);
}

// The text is kept and logged first; FToonFouten only decides whether the user sees it too.
// Callers that switch showing off depend on FLaatsteFout being filled in both cases.
void TVerseonClient::Fout(const std::exception& E)
{
    FLaatsteFout = QString::fromUtf8(E.what());
    Log().AddLog(ltError, FLaatsteFout);
    if (FToonFouten)
        UserInteraction().ShowError(FLaatsteFout);
}

// Used for the ns prefix in the envelope and for the action in SendSoapRequest; the two have to
// agree, so both take it from here. A setting "host//" becomes "host" and then
// "host/verseon/via/webservice/2009"; a blank setting falls back to the fixed host.
QString TVerseonClient::Namespace() const
{
    QString host = Setting("verseon_naamruimte").trimmed();
    if (host.isEmpty())
        host = QStringLiteral("http://www.verseon.nl");
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + NsPath;
}

// Body is inserted as it stands, so its values must have gone through Leaf. The namespace is
// escaped because it comes from a setting and lands inside an attribute. All three values are
// filled in one pass, which leaves percent signs in the body alone.
QString TVerseonClient::Envelope(const QString& Body) const
{
    return QStringLiteral("<soapenv:Envelope xmlns:soapenv=\"%1\" xmlns:ns=\"%2\">\r\n"
                          "<soapenv:Header/>\r\n"
                          "<soapenv:Body>\r\n%3\r\n</soapenv:Body>\r\n"
                          "</soapenv:Envelope>")
        .arg(SoapNs, XMLEscape(Namespace()), Body);
}

QString TVerseonClient::OpvragenDocumentBericht(const QString& Kenmerk) const
{
    return Envelope(QStringLiteral("<ns:OpvragenDocument>\r\n") +
                    Leaf(QStringLiteral("registratieKenmerk"), Kenmerk) +
                    QStringLiteral("\r\n</ns:OpvragenDocument>"));
}

QString TVerseonClient::OpvragenZaakBericht(const QString& ZaakSleutel) const
{
    return Envelope(QStringLiteral("<ns:OpvragenZaak>\r\n") +
                    Leaf(QStringLiteral("EDMSIdentificatie"), ZaakSleutel) + QStringLiteral("\r\n") +
                    Leaf(QStringLiteral("detailNiveau"), QStringLiteral("Volledig")) +
                    QStringLiteral("\r\n</ns:OpvragenZaak>"));
}

// Empty fields are sent as empty elements, not left out. NAWSleutel2 carries the subject's
// VERSEONSLEUTEL, the same element from which a Verseon request's key is read when it is taken in.
QString TVerseonClient::BewaarZaakBericht(const TNaw& Naw) const
{
    const QStringList naw{Leaf(QStringLiteral("NAWVolledigeNaam"), Naw.Naam),
                          Leaf(QStringLiteral("NAWStraat"), Naw.Straat),
                          Leaf(QStringLiteral("NAWPostcode"), Naw.Postcode),
                          Leaf(QStringLiteral("NAWToeHuisnummer"), Naw.Huisnummer),
                          Leaf(QStringLiteral("NAWToeHuisletter"), Naw.Huisletter),
                          Leaf(QStringLiteral("AdresWoonplaats"), Naw.Woonplaats),
                          Leaf(QStringLiteral("NAWSleutel2"), Naw.Sleutel)};
    return Envelope(QStringLiteral("<ns:BewaarZaak>\r\n<ns:zaak>\r\n") +
                    Leaf(QStringLiteral("ProductStatus"), QStringLiteral("In behandeling")) +
                    QStringLiteral("\r\n<ns:RolNamens>\r\n<ns:NAW>\r\n") + naw.join(QStringLiteral("\r\n")) +
                    QStringLiteral("\r\n</ns:NAW>\r\n</ns:RolNamens>\r\n</ns:zaak>\r\n</ns:BewaarZaak>"));
}

// Sends only the case key and the new status; no other case data goes along.
QString TVerseonClient::WijzigZaakBericht(const QString& ZaakSleutel) const
{
    return Envelope(QStringLiteral("<ns:WijzigZaak>\r\n<ns:zaak>\r\n") +
                    Leaf(QStringLiteral("EDMSIdentificatie"), ZaakSleutel) + QStringLiteral("\r\n") +
                    Leaf(QStringLiteral("ProductStatus"), QStringLiteral("Afgehandeld")) +
                    QStringLiteral("\r\n</ns:zaak>\r\n</ns:WijzigZaak>"));
}

// DocKenmerkProduct holds the key of the case here, since the document has no key yet; in
// WijzigDocumentBericht the same element holds the key of the document. Swapping the two would
// address the wrong object.
QString TVerseonClient::BewaarDocumentBericht(const QString& ZaakSleutel, const QString& Base64) const
{
    return Envelope(QStringLiteral("<ns:BewaarDocument>\r\n<ns:doc>\r\n") +
                    Leaf(QStringLiteral("DocKenmerkProduct"), ZaakSleutel) +
                    QStringLiteral("\r\n<ns:ProductBestand>\r\n") + Leaf(QStringLiteral("FileData"), Base64) +
                    QStringLiteral("\r\n</ns:ProductBestand>\r\n</ns:doc>\r\n</ns:BewaarDocument>"));
}

// Kenmerk is the document key that AddDocument returned or GetFileList listed, not a case key.
QString TVerseonClient::WijzigDocumentBericht(const QString& Kenmerk, const QString& Base64) const
{
    return Envelope(QStringLiteral("<ns:WijzigDocument>\r\n<ns:doc>\r\n") +
                    Leaf(QStringLiteral("DocKenmerkProduct"), Kenmerk) +
                    QStringLiteral("\r\n<ns:ProductBestand>\r\n") + Leaf(QStringLiteral("FileData"), Base64) +
                    QStringLiteral("\r\n</ns:ProductBestand>\r\n</ns:doc>\r\n</ns:WijzigDocument>"));
}

// Operatie must equal the name of the operation element in the envelope, as it becomes the last
// part of the action. CreatesSomething is true for BewaarZaak and BewaarDocument, where a repeat
// could leave a second case or document, and false for reading and changing.
QString TVerseonClient::SendSoapRequest(const QString& Envelope, const QString& Operatie,
                                        bool CreatesSomething)
{
    const QString url = Setting("verseon_serveradres");
    Log().AddLog(ltStandard, Format(QStringLiteral("Stuur SOAP bericht naar %s"), url));
    // Checked before anything goes out, so a missing setting gives a message that names it instead
    // of a transport error.
    if (url.trimmed().isEmpty())
        throw Exception(QStringLiteral("Het adres van Verseon (verseon_serveradres) is niet ingesteld."));
    Log().AddLog(ltDebug, QStringLiteral("Sending soaprequest to ") + url);
    TSoapSendOptions options;
    options.Tries = VerseonTries;
    options.RetryEveryStatus = true;
    options.MaxRedirects = VerseonRedirects;
    // A store call that went out whole may have been carried out: never twice.
    options.CreatesSomething = CreatesSomething;
    const QString answer =
        TQorSoapClient::SimplySendRequest(url, Namespace() + u'/' + Operatie, Envelope, options);
    Log().AddLog(ltDebug, QStringLiteral("Answer:"));
    return answer;
}

// Raises on text that does not parse, so callers can use the document without a null test. A
// well-formed answer that lacks the expected elements passes here and is judged by the caller's
// own query.
TXmlDocPtr TVerseonClient::ParseAnswer(const QString& Answer) const
{
    TXmlDocPtr doc = ParseYolXml(Answer);
    if (!doc)
        throw Exception(QStringLiteral("Het antwoord van Verseon is geen geldige XML."));
    return doc;
}

bool TVerseonClient::FetchDocument(const QString& FileName, const QString& Kenmerk)
{
    // Cleared at the start, so that after the call a filled text belongs to this fetch and not to
    // an earlier one.
    FLaatsteFout.clear();
    try {
        const QString answer =
            SendSoapRequest(OpvragenDocumentBericht(Kenmerk), QStringLiteral("OpvragenDocument"), false);
        TXmlDocPtr doc = ParseAnswer(answer);
        xmlNodePtr data =
            SelectFirstNode(doc.get(), Pad({QStringLiteral("OpvragenDocumentResponse"),
                                            QStringLiteral("OpvragenDocumentResult"),
                                            QStringLiteral("ProductBestand"), QStringLiteral("FileData")}));
        // No content is not an exception: the result is false while LaatsteFout stays empty.
        // Callers use that difference, TVerseonSource to go on with the synchronisation and
        // TVerseonStore to choose its wording.
        if (!data || YolNodeText(data).isEmpty()) {
            Log().AddLog(ltImportant,
                         Format(QStringLiteral("Verseon gaf geen inhoud voor document %s"), Kenmerk));
            return false;
        }
        // Whole or untouched: a bad answer never leaves half a file.
        return SaveNodeBase64ToFile(data, FileName) && QFileInfo(FileName).isFile();
    } catch (const std::exception& e) {
        Fout(e);
        return false;
    }
}

void TVerseonClient::GetFileList(int ZaakID, QStringList& IDs, QStringList& FileNames)
{
    const QString sleutel =
        FData.Db().GetText(QStringLiteral("SELECT VERSEONZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = :z"),
                           {{QStringLiteral("z"), ZaakID}});
    // Returns before the lists are cleared, so the caller's contents survive for a case that
    // Verseon does not know.
    if (sleutel.isEmpty())
        return;
    // From here on the lists describe this answer only. If the request raises, or the answer has
    // no RolDocumenten, they stay empty.
    IDs.clear();
    FileNames.clear();
    const QString answer =
        SendSoapRequest(OpvragenZaakBericht(sleutel), QStringLiteral("OpvragenZaak"), false);
    TXmlDocPtr doc = ParseAnswer(answer);
    xmlNodePtr docs = SelectFirstNode(
        doc.get(), Pad({QStringLiteral("OpvragenZaakResponse"), QStringLiteral("OpvragenZaakResult"),
                        QStringLiteral("RolDocumenten")}));
    if (!docs)
        return;
    for (xmlNodePtr c = docs->children; c; c = c->next) {
        // Line breaks and indentation between elements are text nodes and would otherwise give
        // empty entries.
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // Both lists grow by one for each element, so the key at index i belongs to the name at
        // index i. Skipping one of the two for an incomplete document would shift all later pairs.
        IDs << YolChildText(c, "Productkenmerk");
        FileNames << YolChildText(c, "ProductOmschrijving");
    }
}

bool TVerseonClient::GetNewFile(const QString& ExternID, const QString& FileName, int ProduktTypeNR)
{
    // The outside name chooses no folder: its base name, made safe, free in the subject folder.
    QString naam = MakeFileNameSafe(BareFileName(FileName));
    // A name of which nothing is left after cleaning still needs a file, so it gets a fixed one.
    if (naam.isEmpty())
        naam = QStringLiteral("document");
    const QString map = FData.GetSubjectPath(FSubjectID);
    if (!QDir().mkpath(map))
        throw EFileError(Format(QStringLiteral("Could not create path %s."), map));
    // Chosen before the fetch, so that an existing file of the subject with the same name is not
    // the one written to.
    const QString target = FreeFileNameFor(FData.GetSubjectFileName(FSubjectID, naam));
    if (!FetchDocument(target, ExternID))
        return false;
    // A file whose row was refused is taken away again: no file without its row.
    auto remove = qScopeGuard([&] { QFile::remove(target); });
    // Needs the file on disk, so it comes after the fetch. It stands under the guard: if this, the
    // process lookup or the insert raises, the fetched file is removed.
    const QString md5 = FData.GetMD5(target);
    const int proces = FData.GetProcesID(FSubjectID, ProduktTypeNR, 0, false);
    FData.Db().ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, BESCHRIJVING, PAD, NAAM, "
            "MD5CHECKSUM, EXTERNID) VALUES (:id, 1, :p, :s, :b, :pad, :naam, :md5, :e)"),
        {{QStringLiteral("id"), FData.Db().GetAnyID(QStringLiteral("GEN_DOCUMENTID"))},
         {QStringLiteral("p"), proces},
         {QStringLiteral("s"), FSubjectID},
         {QStringLiteral("b"), QStringLiteral("ingevoerd in Verseon")},
         {QStringLiteral("pad"), target},
         {QStringLiteral("naam"), QFileInfo(target).fileName()},
         {QStringLiteral("md5"), md5},
         {QStringLiteral("e"), ExternID}});
    // Only after the insert went through may the file stay.
    remove.dismiss();
    // The row is inserted whatever process number came back, so false here can also mean a stored
    // document without a process. That differs from the false above, where there is neither file
    // nor row.
    return proces > 0;
}

QString TVerseonClient::BewaarZaak(int SubjectID, int ZaakID)
{
    (void)ZaakID;
    TNaw naw;
    naw.Sleutel =
        FData.Db().GetText(QStringLiteral("SELECT VERSEONSLEUTEL FROM SUBJECT WHERE SUBJECTID = :s"),
                           {{QStringLiteral("s"), SubjectID}});
    // With several companies for the subject the one with the lowest BEDRIJFID is used. Without a
    // company the address fields stay empty and the request is sent with the subject's key alone.
    TQueryHandle q = FData.Db().OpenQuery(
        QStringLiteral("SELECT NAAM, STRAATNAAM, POSTCODE, STRAATNUMMER, STRAATLETTER, PLAATS FROM BEDRIJF "
                       "WHERE SUBJECTNR = :s ORDER BY BEDRIJFID"),
        {{QStringLiteral("s"), SubjectID}});
    if (!q->Eof()) {
        naw.Naam = FieldValueToString(q->Value(0));
        naw.Straat = FieldValueToString(q->Value(1));
        naw.Postcode = FieldValueToString(q->Value(2));
        naw.Huisnummer = FieldValueToString(q->Value(3));
        naw.Huisletter = FieldValueToString(q->Value(4));
        naw.Woonplaats = FieldValueToString(q->Value(5));
    }
    const QString answer = SendSoapRequest(BewaarZaakBericht(naw), QStringLiteral("BewaarZaak"), true);
    TXmlDocPtr doc = ParseAnswer(answer);
    // An answer without EDMSIdentificatie is not raised as an error here; AddDocument tests for an
    // empty key and stops before storing it.
    QString sleutel;
    GetNodeTextQry(doc.get(),
                   Pad({QStringLiteral("BewaarZaakResponse"), QStringLiteral("BewaarZaakResult"),
                        QStringLiteral("EDMSIdentificatie")}),
                   sleutel);
    return sleutel;
}

// ExternID is written only once an answer to BewaarDocument has been parsed; on an earlier failure
// it keeps the caller's value. When that answer holds no key it becomes empty and the result is
// false, with LaatsteFout empty as well.
bool TVerseonClient::AddDocument(QString& ExternID, const QString& FileName, int ZaakID)
{
    FLaatsteFout.clear();
    try {
        if (!QFileInfo(FileName).isFile()) {
            Log().AddLog(
                ltImportant,
                Format(QStringLiteral(
                           "Probeer om bestand naar Verseon te sturen, maar bestand %s niet gevonden"),
                       FileName));
            return false;
        }
        Log().AddLog(ltDebug, Format(QStringLiteral("Loading file %s into soapxml"), FileName));
        // Read before a Verseon case may be made, so an unreadable file does not leave a new case
        // without its document.
        const QString inhoud = FileBase64(FileName);
        TOraBaseDatabase& db = FData.Db();
        // The case row must exist exactly once, otherwise the update below would have no row to
        // keep the new key in.
        QorAssert(db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE ZAAKID = :z"),
                                {{QStringLiteral("z"), ZaakID}}, 0) == 1,
                  QStringLiteral("Assertion failure"));
        QString sleutel = db.GetText(QStringLiteral("SELECT VERSEONZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = :z"),
                                     {{QStringLiteral("z"), ZaakID}});
        if (sleutel.isEmpty()) {
            sleutel = BewaarZaak(FSubjectID, ZaakID);
            // An empty key must not be stored: it would read as "no case yet" and the next upload
            // would register another one.
            if (sleutel.isEmpty())
                throw Exception(QStringLiteral("Verseon gaf geen zaaksleutel terug."));
            // Kept at once: a failed upload after this never makes a second Verseon case.
            db.ExecuteSQLStatement(
                QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = :k WHERE ZAAKID = :z"),
                {{QStringLiteral("k"), sleutel}, {QStringLiteral("z"), ZaakID}});
            db.CommitRetaining();
        }
        const QString answer =
            SendSoapRequest(BewaarDocumentBericht(sleutel, inhoud), QStringLiteral("BewaarDocument"), true);
        TXmlDocPtr doc = ParseAnswer(answer);
        QString kenmerk;
        GetNodeTextQry(doc.get(),
                       Pad({QStringLiteral("BewaarDocumentResponse"), QStringLiteral("BewaarDocumentResult"),
                            QStringLiteral("Productkenmerk")}),
                       kenmerk);
        ExternID = kenmerk;
        return !kenmerk.isEmpty();
    } catch (const std::exception& e) {
        Fout(e);
        return false;
    }
}

bool TVerseonClient::UpdateDocument(const QString& ExternID, const QString& FileName)
{
    FLaatsteFout.clear();
    try {
        if (!QFileInfo(FileName).isFile()) {
            Log().AddLog(
                ltImportant,
                Format(QStringLiteral(
                           "Probeer om bestand naar Verseon te sturen, maar bestand %s niet gevonden"),
                       FileName));
            return false;
        }
        Log().AddLog(ltDebug, Format(QStringLiteral("Loading file %s into soapxml"), FileName));
        const QString answer = SendSoapRequest(WijzigDocumentBericht(ExternID, FileBase64(FileName)),
                                               QStringLiteral("WijzigDocument"), false);
        // There is no new key to read, as the document keeps its own, so a non-empty answer is
        // enough.
        return !answer.isEmpty();
    } catch (const std::exception& e) {
        Fout(e);
        return false;
    }
}

// Unlike the document operations this has no catch, so the caller has to handle a failed request.
// With ZaakID 0 or -1 the case is looked up through ProcesID; with ZaakID 12 the process is not
// consulted.
void TVerseonClient::CloseZaak(int ProcesID, int ZaakID)
{
    // The step's end passes its case: by then the reset may have closed it locally.
    const int zaak = ZaakID > 0 ? ZaakID : FData.GetLopendZaakID(ProcesID);
    const QString sleutel =
        FData.Db().GetText(QStringLiteral("SELECT VERSEONZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = :z"),
                           {{QStringLiteral("z"), zaak}});
    if (sleutel.isEmpty()) {
        Log().AddLog(ltDebug,
                     Format(QStringLiteral("Zaak %d heeft geen Verseon-sleutel: niets af te sluiten"), zaak));
        return;
    }
    SendSoapRequest(WijzigZaakBericht(sleutel), QStringLiteral("WijzigZaak"), false);
}
