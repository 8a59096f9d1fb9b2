#include "desk/couplings/clients/ueDocsClient.h"

#include "common/Clock.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "domain/dmDataParent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <libxml/xpath.h>

namespace {

const char* const VertrouwelijkheidTeksten[] = {"GEHEIM", "VERTROUWELIJK", "INTERN", "OPENBAAR"};

QString Leaf(int Inspringing, const QString& Tag, const QString& Value)
{
    return QString(Inspringing, u' ') + u'<' + Tag + u'>' + XMLEscape(Value) + QStringLiteral("</") + Tag +
           u'>';
}

QString Ext(const QString& FileName)
{
    const QString suffix = QFileInfo(FileName).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

void Pauze()
{
    QThread::msleep(250); // the service's own pace between attempts
}

} // namespace

QString VertrouwelijkheidText(TVelmarkseVertrouwelijkheid Value)
{
    return QString::fromLatin1(VertrouwelijkheidTeksten[Value]);
}

QString EDocsWachtwoord(TmodDataParent& Data, int GebiedID)
{
    return GeheimeInstelling(Data, GebiedID, QStringLiteral("edocs_wachtwoord"));
}

QString GeheimeInstelling(TmodDataParent& Data, int GebiedID, const QString& Naam)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QFile file(dir + u'/' + Naam);
    const QFileDevice::Permissions anderen = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther |
                                             QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (file.exists() && !(file.permissions() & anderen) && file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll()).trimmed();
    return Data.Ini().InstellingByName(Data.Db(), Naam, GebiedID);
}

TeDocsClient::TeDocsClient(TmodDataParent& AData, int Gebied, const QString& Subject)
    : FData(AData), FSubject(Subject), FHuidigGebied(Gebied)
{
    FGebruiker = Setting("edocs_gebruiker");
    FWachtwoord = EDocsWachtwoord(FData, Gebied);
    FServerAdres = Setting("edocs_server_adres");
    // Fixed values of the customer's contract; an area may name others.
    FNamespace = Setting("edocs_namespace", "http://www.velmark.nl/schemas/documents/1.0/");
    FActionBase = Setting("edocs_soapaction_base", "http://www.velmark.nl/schemas/document-wsdl/1.0/");
    FAttachmentPrefix = Setting("edocs_attachment_prefix", "http://jovik.local/");
    FVraaggegevens =
        QStringList{QStringLiteral("      <vraagGegevens>"), Leaf(8, QStringLiteral("gebruiker"), FGebruiker),
                    Leaf(8, QStringLiteral("wachtwoord"), FWachtwoord),
                    Leaf(8, QStringLiteral("subject"), FSubject), QStringLiteral("      </vraagGegevens>")}
            .join(QStringLiteral("\r\n"));
}

QString TeDocsClient::Setting(const char* Name, const char* Default) const
{
    const QString v = FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FHuidigGebied);
    return v.isEmpty() ? QString::fromLatin1(Default) : v;
}

QString TeDocsClient::Bericht(const QString& Operatie, const QStringList& Regels) const
{
    QStringList l;
    l << QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">")
      << QStringLiteral("  <s:Header />")
      << QStringLiteral("  <s:Body xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">")
      << QStringLiteral("    <%1 xmlns=\"%2\">").arg(Operatie, XMLEscape(FNamespace)) << FVraaggegevens
      << Regels << QStringLiteral("    </%1>").arg(Operatie) << QStringLiteral("  </s:Body>")
      << QStringLiteral("</s:Envelope>");
    return l.join(QStringLiteral("\r\n"));
}

QString TeDocsClient::CutToEnvelope(const QString& Text)
{
    const int begin = Text.indexOf(QLatin1String("<s:Envelope"));
    const QLatin1String eind("</s:Envelope>");
    const int end = begin < 0 ? -1 : Text.indexOf(eind, begin);
    if (begin < 0 || end < 0)
        return QString();
    return Text.mid(begin, end + eind.size() - begin);
}

QString TeDocsClient::SendEDocsRequest(const QString& Operatie, const QString& SoapMessage,
                                       const QString& MIMEBoundary, const QString& FullFilename,
                                       bool CreatesSomething)
{
    Log().AddLog(ltDebug,
                 QStringLiteral("TeDocsClient.SendEDocsRequest(const SoapAction, SoapMessage, MIMEBoundary, "
                                "FullFilename: String): String;"));
    TSoapSendOptions opties;
    opties.Secrets = {FWachtwoord};
    opties.CreatesSomething = CreatesSomething;
    QString antwoord;
    for (int poging = 1;; ++poging) {
        try {
            if (!MIMEBoundary.isEmpty() || !FullFilename.isEmpty())
                antwoord = TQorSoapClient::SimplySendMtomRequest(
                    FServerAdres, FActionBase + Operatie, SoapMessage, MIMEBoundary, FullFilename, opties);
            else
                antwoord = TQorSoapClient::SimplySendRequest(FServerAdres, FActionBase + Operatie,
                                                             SoapMessage, opties);
            break;
        } catch (const std::exception& e) {
            Log().AddLog(ltError,
                         QStringLiteral("Exception in TeDocsClient.SendEDocsRequest, attempt %1:\n%2")
                             .arg(poging)
                             .arg(TQorSoapClient::MaskSecrets(ExceptionChainText(e, false), opties.Secrets)));
            if (poging >= 3)
                throw;
            Pauze();
        }
    }
    const QString envelope = CutToEnvelope(antwoord);
    Log().AddLog(ltDebug, QStringLiteral("Result:\n") + envelope);
    Log().AddLog(ltDebug, QStringLiteral("Response:") + antwoord);
    return envelope;
}

QByteArray TeDocsClient::SendEDocsRequestStream(const QString& Operatie, const QString& SoapMessage)
{
    Log().AddLog(ltDebug,
                 QStringLiteral("TeDocsClient.SendEDocsRequest(const SoapAction, SoapMessage: String; out "
                                "ResponseStream: TBytesStream);"));
    TSoapSendOptions opties;
    opties.Secrets = {FWachtwoord};
    for (int poging = 1;; ++poging) {
        try {
            std::unique_ptr<QBuffer> stream;
            TQorSoapClient::SimplySendRequest(FServerAdres, FActionBase + Operatie, SoapMessage, stream,
                                              opties);
            return stream ? stream->data() : QByteArray();
        } catch (const std::exception& e) {
            Log().AddLog(ltError,
                         QStringLiteral("Exception in TeDocsClient.SendEDocsRequest, attempt %1:\n%2")
                             .arg(poging)
                             .arg(TQorSoapClient::MaskSecrets(ExceptionChainText(e, false), opties.Secrets)));
            if (poging >= 3)
                throw;
            Pauze();
        }
    }
}

QString TeDocsClient::RegistratieBericht(const QString& EDocsZaaknummer, const QString& FullFileName,
                                         TDocumentType Documenttype, const QString& Beschrijving,
                                         TVelmarkseVertrouwelijkheid Vertrouwelijkheid,
                                         const QString& Boundary)
{
    const QString attachment = FAttachmentPrefix + NewGuidHex();
    const QString envelope = Bericht(
        QStringLiteral("documentRegistrerenRequest"),
        {QStringLiteral("      <document>"),
         Leaf(8, QStringLiteral("documentTypeIdentificatie"), DocumentTypeText(Documenttype)),
         Leaf(8, QStringLiteral("documentOmschrijving"), Beschrijving),
         Leaf(8, QStringLiteral("documentAuteur"), FData.GetCurrentGebruikerNaam().left(50)),
         Leaf(8, QStringLiteral("documentVertrouwelijkheid"), VertrouwelijkheidText(Vertrouwelijkheid)),
         Leaf(8, QStringLiteral("zaakIdentificatie"), EDocsZaaknummer), QStringLiteral("      </document>"),
         QStringLiteral("      <documentInhoud d4p1:contentType=\"%1\" bestandnaam=\"%2\" xmlns:d4p1=\"%3\">")
             .arg(XMLEscape(Ext(FullFileName)), XMLEscape(QFileInfo(FullFileName).fileName()), XmimeNs),
         QStringLiteral(
             "        <xop:Include href=\"cid:%1\" xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" />")
             .arg(XMLEscape(attachment)),
         QStringLiteral("      </documentInhoud>")});
    return QStringList{QStringLiteral("--") + Boundary,
                       QStringLiteral("Content-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\""),
                       QStringLiteral("Content-Transfer-Encoding: 8bit"),
                       QStringLiteral("Content-ID: ") + QLatin1String(SoapMtomRootContentID),
                       QString(),
                       envelope,
                       QString(),
                       QStringLiteral("--") + Boundary,
                       QStringLiteral("Content-Type: application/octetstream"),
                       QStringLiteral("Content-Transfer-Encoding: binary"),
                       QStringLiteral("Content-ID: <") + attachment + u'>',
                       QString(),
                       QString()} // the transport drops one trailing break: the empty line stays
        .join(QStringLiteral("\r\n"));
}

bool TeDocsClient::AddDocument(QString& ExternID, const QString& EDocsZaaknummer, const QString& FullFileName,
                               TDocumentType Documenttype, const QString& Beschrijving,
                               TVelmarkseVertrouwelijkheid Vertrouwelijkheid)
{
    for (int poging = 1;; ++poging) {
        try {
            const QString boundary = QStringLiteral("MIME_b:") + NewGuidHex();
            const QString bericht = RegistratieBericht(EDocsZaaknummer, FullFileName, Documenttype,
                                                       Beschrijving, Vertrouwelijkheid, boundary);
            const QString antwoord = SendEDocsRequest(QStringLiteral("documentRegistreren"), bericht,
                                                      boundary, FullFileName, true);
            QString id;
            GetNodeText(antwoord, QStringLiteral("documentIdentificatie"), id);
            if (id.isEmpty())
                throw Exception(QStringLiteral("Cannot parse response: %1").arg(antwoord));
            GetDocument(-1, id, QString(), false, false);
            ExternID = id;
            return true;
        } catch (const TeDocsNoContentException& e) {
            Log().AddLog(ltError,
                         QStringLiteral("TeDocsNoContentException raised on attempt %1").arg(poging));
            if (poging >= 3)
                throw Exception(
                    QStringLiteral("Uploaden document %1 naar eDocs mislukt: %2 maal geprobeerd zonder "
                                   "inhoud terug te ontvangen.")
                        .arg(FullFileName)
                        .arg(3),
                    e);
            Pauze();
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Onverwachte fout in TeDocsClient.SendEDocsRequest."), e);
        }
    }
}

void TeDocsClient::ReadDocument(xmlDocPtr Doc, TExternDocument& Record)
{
    const auto tekst = [&](const char* Naam) {
        QString t;
        GetNodeText(Doc, QString::fromLatin1(Naam), t);
        return t;
    };
    Record.FIdentificatie = tekst("documentIdentificatie");
    Log().AddLog(ltDebug, QStringLiteral("Processing docID: ") + Record.FIdentificatie);
    if (!DocumentTypeFromText(tekst("documentTypeIdentificatie"), Record.FTypeIdentificatie))
        Record.FTypeIdentificatie = dtBijlage;
    const QDate datum = QDate::fromString(tekst("documentRegistratieDatum"), QStringLiteral("yyyy-MM-dd"));
    Record.FRegistratieDatum = datum.isValid() ? EncodeDate(datum.year(), datum.month(), datum.day()) : 0;
    Record.FOmschrijving = tekst("documentOmschrijving");
    Record.FAuteur = tekst("documentAuteur");
    Record.FVertrouwelijkheid = tekst("documentVertrouwelijkheid");
    Record.FZaakIdentificatie = tekst("zaakIdentificatie");
}

std::vector<std::unique_ptr<TExternDocument>> TeDocsClient::GetAllDocuments(int ZaakID)
{
    std::vector<std::unique_ptr<TExternDocument>> lijst;
    const QString sleutel = FData.GetExternZaakIDByZaakID(ZaakID);
    QString code;
    if (!TZakenmagazijnClient::GetZaaktypeCode(sleutel, code))
        return lijst;
    const QString antwoord =
        SendEDocsRequest(QStringLiteral("zaakDocumentenOpvragen"),
                         Bericht(QStringLiteral("zaakDocumentenOpvragenRequest"),
                                 {Leaf(6, QStringLiteral("zaakIdentificatie"), sleutel),
                                  Leaf(6, QStringLiteral("maximumAantal"), QStringLiteral("10"))}));
    const TXmlDocPtr doc = ParseYolXml(antwoord);
    if (!SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='zaakDocumentenOpvragenResponse']")))
        throw Exception(QStringLiteral("Cannot parse response: %1").arg(antwoord));
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc.get());
    xmlXPathObjectPtr res =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//*[local-name()='document']"), ctx);
    const int n = res && res->nodesetval ? res->nodesetval->nodeNr : 0;
    for (int i = 0; i < n; ++i) {
        TXmlDocPtr kopie;
        GetNodeAsDoc(res->nodesetval->nodeTab[i], kopie);
        auto d = std::make_unique<TExternDocument>(FData);
        ReadDocument(kopie.get(), *d);
        lijst.push_back(std::move(d));
    }
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return lijst;
}

std::unique_ptr<TExternDocument> TeDocsClient::GetDocumentInfo(const QString& ExternID, int& LaatsteVersie,
                                                               bool GetVersionInfo)
{
    Log().AddLog(ltDebug, QStringLiteral("GetDocumentInfo"));
    QorAssert(!ExternID.isEmpty(),
              QStringLiteral("GetDocumentInfo: geen eDocsID om een document mee op te halen"));
    const QString antwoord =
        SendEDocsRequest(QStringLiteral("documentOpvragen"),
                         Bericht(QStringLiteral("documentOpvragenRequest"),
                                 {Leaf(6, QStringLiteral("documentIdentificatie"), ExternID)}));
    Log().AddLog(ltDebug, QStringLiteral("ProcessGetDocumentResponse"));
    const TXmlDocPtr doc = ParseYolXml(antwoord);
    LaatsteVersie = 0;
    if (xmlNodePtr lijst =
            SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='documentVersieIdentificatieList']")))
        for (xmlNodePtr c = lijst->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) {
                bool ok = false;
                const int v = YolNodeText(c).toInt(&ok);
                if (ok && v > LaatsteVersie)
                    LaatsteVersie = v;
            }
    if (LaatsteVersie == 0)
        throw Exception(QStringLiteral("Cannot parse response: %1").arg(antwoord));
    TXmlDocPtr document;
    GetNodeAsDoc(doc.get(), QStringLiteral("document"), document);
    if (!document)
        throw Exception(QStringLiteral("No document details found in: %1").arg(antwoord));
    auto record = std::make_unique<TExternDocument>(FData);
    ReadDocument(document.get(), *record);
    if (GetVersionInfo)
        GetDocumentVersie(ExternID, LaatsteVersie, QString(), *record);
    return record;
}

QString TeDocsClient::ContentTypeExtension(const QString& ContentType)
{
    QString e;
    if (ContentType == u"application/pdf")
        e = QStringLiteral("pdf");
    else if (ContentType == u"image/x-png" || ContentType == u"image/png")
        e = QStringLiteral("png");
    else if (ContentType == u"image/x-citrix-pjpeg" || ContentType == u"image/pjpeg" ||
             ContentType == u"image/jpeg")
        e = QStringLiteral("jpg");
    else if (ContentType.startsWith(u'.'))
        e = ContentType.mid(1);
    return e.toLower();
}

QByteArray TeDocsClient::CutAttachment(const QByteArray& Raw, const QString& AttachmentID)
{
    const QByteArray kop = "Content-ID: <" + AttachmentID.toLatin1() + '>';
    const qsizetype start = Raw.indexOf(kop);
    if (start < 0)
        throw Exception(QStringLiteral("ContentID (%1) not found as attachment.").arg(AttachmentID));
    const qsizetype type = Raw.indexOf("Content-Type:", start);
    if (type < 0)
        throw Exception(QStringLiteral("Content-type not found after start of attachment"));
    const qsizetype cr = Raw.indexOf("\r\n", type);
    if (cr < 0)
        throw Exception(QStringLiteral("No enters found after Content-type of attachment"));
    const qsizetype einde = Raw.indexOf("--uuid:", cr + 5);
    if (einde < 0 || einde - 2 < cr + 4)
        throw Exception(QStringLiteral("\"--uuid\" not found after start of attachment"));
    return Raw.mid(cr + 4, einde - 2 - (cr + 4));
}

bool TeDocsClient::GetDocumentVersie(const QString& ExternID, int Versie, const QString& FilePath,
                                     TExternDocument& Doc, QString* Opgeslagen)
{
    Log().AddLog(ltDebug, QStringLiteral("GetDocumentVersie"));
    const QByteArray raw = SendEDocsRequestStream(
        QStringLiteral("documentVersieOpvragen"),
        Bericht(QStringLiteral("documentVersieOpvragenRequest"),
                {Leaf(6, QStringLiteral("documentIdentificatie"), ExternID),
                 Leaf(6, QStringLiteral("documentVersieIdentificatie"), QString::number(Versie))}));
    Log().AddLog(ltDebug, QStringLiteral("ProcessGetDocumentVersieResponse"));
    const QString envelope = CutToEnvelope(QString::fromLatin1(raw));
    const TXmlDocPtr doc = ParseYolXml(QString::fromUtf8(envelope.toLatin1()));
    xmlNodePtr inhoud = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='documentInhoud']"));
    if (!inhoud)
        throw Exception(QStringLiteral("Cannot parse response: %1").arg(envelope));
    Log().AddLog(ltDebug, QStringLiteral("processSoapPart"));
    QString naam;
    GetNodeAttribute(doc.get(), QStringLiteral("documentInhoud"), QStringLiteral("bestandnaam"), QString(),
                     naam);
    if (naam.isEmpty()) {
        Log().AddLog(ltDebug, QStringLiteral("Geen bestandnaam ontvangen."));
    } else {
        // The system's name only ever becomes a base name inside the caller's folder.
        Doc.FBestandnaam = MakeFileNameSafe(QFileInfo(naam).fileName());
        Log().AddLog(ltDebug, QStringLiteral("Received bestandnaam: %1").arg(Doc.FBestandnaam));
    }
    QString type;
    GetNodeAttribute(doc.get(), QStringLiteral("documentInhoud"), QStringLiteral("contentType"), XmimeNs,
                     type);
    Doc.FContentType = ContentTypeExtension(type);
    Log().AddLog(ltDebug, QStringLiteral("Received contenttype: %1").arg(Doc.FContentType));
    QString pad = FilePath;
    if (!pad.isEmpty()) {
        Log().AddLog(ltDebug, QStringLiteral("FilePath: %1").arg(pad));
        QString ontvangen = Doc.FContentType;
        if (!ontvangen.startsWith(u'.'))
            ontvangen.prepend(u'.');
        Log().AddLog(ltDebug, QStringLiteral("Received contenttype now: %1").arg(ontvangen));
        const QString verwacht = Ext(pad).toLower();
        Log().AddLog(ltDebug, QStringLiteral("Expected contenttype now: %1").arg(verwacht));
        const bool mail = ontvangen == u".qormail" && verwacht == u".txt";
        QorAssert(
            ontvangen == verwacht || mail,
            QStringLiteral("Content type mismatch. Expected: %1, received: %2.").arg(verwacht, ontvangen));
        if (ontvangen == u".qormail")
            pad =
                QFileInfo(pad).path() + u'/' + QFileInfo(pad).completeBaseName() + QStringLiteral(".qormail");
        Log().AddLog(ltDebug, QStringLiteral("FilePath now: %1").arg(pad));
        if (QFileInfo::exists(pad) && !QFile::remove(pad))
            throw Exception(
                QStringLiteral("Kan het bestand niet opslaan. Er bestaat al een bestand met dezelfde naam "
                               "dat niet gewist kan worden. Probeer het handmatig te wissen of vraag I&A "
                               "om hulp. Het gaat om bestand \"%1\".")
                    .arg(pad));
    }
    xmlNodePtr eerste = inhoud->children;
    while (eerste && eerste->type != XML_ELEMENT_NODE && eerste->type != XML_TEXT_NODE)
        eerste = eerste->next;
    if (!eerste || (eerste->type == XML_TEXT_NODE && YolNodeText(inhoud).isEmpty()))
        throw TeDocsNoContentException(
            QStringLiteral("eDocs geef geen documentinhoud terug. Er is dus geen document."));
    QString attachment;
    xmlNodePtr include = xmlFirstElementChild(inhoud);
    if (include && include->properties) {
        Log().AddLog(ltDebug, QStringLiteral("Heeft attachment."));
        xmlChar* href = xmlGetProp(include, reinterpret_cast<const xmlChar*>("href"));
        attachment =
            QUrl::fromPercentEncoding(QByteArray(reinterpret_cast<const char*>(href)).replace("cid:", ""));
        xmlFree(href);
        Log().AddLog(ltDebug, QStringLiteral("AttachmentID: %1").arg(attachment));
    } else {
        Log().AddLog(ltDebug, QStringLiteral("Document zit in node documentInhoud."));
    }
    if (pad.isEmpty())
        return true;
    if (Opgeslagen)
        *Opgeslagen = pad;
    const QString map = QFileInfo(pad).absolutePath();
    Log().AddLog(ltDebug, QStringLiteral("save filename: %1").arg(pad));
    Log().AddLog(ltDebug, QStringLiteral("save filedir: %1").arg(map));
    QDir().mkpath(map);
    if (!attachment.isEmpty()) {
        const QByteArray bytes = CutAttachment(raw, attachment);
        QSaveFile file(pad);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw EFileError(QStringLiteral("Kan %1 niet schrijven: %2").arg(pad, file.errorString()));
    } else
        SaveNodeBase64ToFile(inhoud, pad);
    return QFileInfo(pad).isFile();
}

bool TeDocsClient::GetDocument(int DocID, const QString& ExternID, const QString& FilePath, bool IsGesDoc,
                               bool DoCommit)
{
    int versie = 0;
    const std::unique_ptr<TExternDocument> info = GetDocumentInfo(ExternID, versie, false);
    QString opgeslagen;
    const bool gelukt = GetDocumentVersie(ExternID, versie, FilePath, *info, &opgeslagen);
    if (gelukt && DocID >= 0) {
        const QString tabel = IsGesDoc ? QStringLiteral("GES_DOCUMENT") : QStringLiteral("DOCUMENT");
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE %1 SET MD5CHECKSUM = :md5 WHERE %1ID = :id").arg(tabel),
            {{QStringLiteral("md5"), FData.GetMD5(opgeslagen)}, {QStringLiteral("id"), DocID}});
        if (DoCommit)
            FData.Db().CommitRetaining();
    }
    return gelukt;
}

bool TeDocsClient::GetDocumenttypeByString(const QString& DocumenttypeString, TDocumentType& DocumentType)
{
    return DocumentTypeFromText(DocumenttypeString, DocumentType);
}

bool TeDocsClient::GetVertrouwelijkheidByString(const QString& VertrouwelijkheidString,
                                                TVelmarkseVertrouwelijkheid& Vertrouwelijkheid)
{
    for (int i = 0; i < 4; ++i)
        if (VertrouwelijkheidString == QLatin1String(VertrouwelijkheidTeksten[i])) {
            Vertrouwelijkheid = static_cast<TVelmarkseVertrouwelijkheid>(i);
            return true;
        }
    return false;
}

void TeDocsClient::RegistreerZaak(const QString& EDocsZaaknummer)
{
    QString code;
    if (!TZakenmagazijnClient::GetZaaktypeCode(EDocsZaaknummer, code))
        throw Exception(
            QStringLiteral("Zaakidentificatie (%1) heeft onverwacht formaat.").arg(EDocsZaaknummer));
    try {
        SendEDocsRequest(QStringLiteral("zaakRegistreren"),
                         Bericht(QStringLiteral("zaakRegistrerenRequest"),
                                 {Leaf(6, QStringLiteral("zaakIdentificatie"), EDocsZaaknummer),
                                  Leaf(6, QStringLiteral("zaakTypeIdentificatie"), code)}),
                         {}, {}, true);
    } catch (const Exception& e) {
        QString fout;
        GetNodeText(CutToEnvelope(e.Message()), QStringLiteral("foutCode"), fout);
        if (fout != u"BESTAANDE ZAAK")
            throw;
        Log().AddLog(ltDebug, QStringLiteral("eDocs: zaak %1 bestaat al.").arg(EDocsZaaknummer));
    }
}

void TeDocsClient::SluitZaak(const QString& EDocsZaaknummer, TDateTime Einddatum)
{
    SendEDocsRequest(QStringLiteral("zaakSluiten"),
                     Bericht(QStringLiteral("zaakSluitenRequest"),
                             {Leaf(6, QStringLiteral("zaakIdentificatie"), EDocsZaaknummer),
                              Leaf(6, QStringLiteral("einddatum"),
                                   FormatDateTime(QStringLiteral("yyyy-mm-dd"), Einddatum))}));
}

void TeDocsClient::UpdateDocument(const QString& FileName, const QString& ExternID)
{
    QorAssert(!ExternID.isEmpty(),
              QStringLiteral("UpdateDocument: geen eDocsID om een document mee te updaten"));
    const QString lokaal = FData.GetMD5(FileName);
    const QString map = GetUserAppFolder(QStringLiteral("yoledocs"));
    QDir().mkpath(map);
    const QString kopie =
        FreeFileNameFor(map + u'/' + MakeFileNameSafe(ExternID) + u'_' + QFileInfo(FileName).fileName());
    GetDocument(-1, ExternID, kopie, false, false);
    if (FData.GetMD5(kopie) == lokaal)
        return;
    SendEDocsRequest(
        QStringLiteral("documentVersieToevoegen"),
        Bericht(QStringLiteral("documentVersieToevoegenRequest"),
                {Leaf(6, QStringLiteral("documentIdentificatie"), ExternID),
                 QStringLiteral("      <documentInhoud d4p1:contentType=\"%1\" bestandnaam=\"%2\" "
                                "xmlns:d4p1=\"%3\">%4</documentInhoud>")
                     .arg(XMLEscape(Ext(FileName)), XMLEscape(QFileInfo(FileName).fileName()), XmimeNs,
                          FileToBase64(FileName))}),
        {}, {}, true);
}

void TeDocsClient::UpdateDocumentInfo(TExternDocument& eDocsDoc)
{
    int versie = 0;
    const std::unique_ptr<TExternDocument> info = GetDocumentInfo(eDocsDoc.FIdentificatie, versie, true);
    eDocsDoc.FAuteur = info->FAuteur;
    eDocsDoc.FBestandnaam = info->FBestandnaam;
    eDocsDoc.FContentType = info->FContentType;
    eDocsDoc.FIdentificatie = info->FIdentificatie;
    eDocsDoc.FOmschrijving = info->FOmschrijving;
    eDocsDoc.FRegistratieDatum = info->FRegistratieDatum;
    eDocsDoc.FTypeIdentificatie = info->FTypeIdentificatie;
    eDocsDoc.FVertrouwelijkheid = info->FVertrouwelijkheid;
    eDocsDoc.FZaakIdentificatie = info->FZaakIdentificatie;
}
