/*
 * Exchanges documents between the database and the Corsa folder of a subject or of a case. Calls
 * that need a folder first fix the target with Dossier, then do their work inside WithKoppeling,
 * which builds a client from the area's settings and drops it afterwards. CheckDossierName finds
 * the folder through that client, writes a changed ID back to the database and keeps it until the
 * target changes, so it can run only inside WithKoppeling. GetFile and GetNewDocID go by a
 * document ID and need no target.
 */
#include "desk/couplings/clients/dmCorsaKoppeling.h"

#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// The text of a node's first child that says something (pretty-printed lists carry blanks).
QString FirstChildText(xmlNodePtr Node)
{
    for (xmlNodePtr c = Node->children; c; c = c->next) {
        // An element ends the search even when its text is empty; a text or CDATA node does so
        // only when it has content.
        if (c->type == XML_ELEMENT_NODE)
            return YolNodeText(c);
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && !YolNodeText(c).isEmpty())
            return YolNodeText(c);
    }
    return QString();
}

} // namespace

// The password is read through GeheimeInstelling, unlike the other corsa_ settings, which
// WithKoppeling reads as ordinary values.
QString CorsaWachtwoord(TmodDataParent& Data, int GebiedID)
{
    return GeheimeInstelling(Data, GebiedID, QStringLiteral("corsa_password"));
}

// Data is held by reference and must outlive this object; the area decides which settings each
// call reads.
TmodCorsaKoppeling::TmodCorsaKoppeling(TmodDataParent& Data, int HuidigGebied)
    : FData(Data), FHuidigGebied(HuidigGebied)
{}

TmodCorsaKoppeling::~TmodCorsaKoppeling() = default;

void TmodCorsaKoppeling::SetSubjectID(int Value)
{
    // The remembered folder belongs to the old subject; keeping it would send the next document to
    // the wrong folder. The same value again keeps it and saves a lookup.
    if (Value != FSubjectID)
        FCorsaDossierName.clear();
    FSubjectID = Value;
}

void TmodCorsaKoppeling::SetZaakID(int Value)
{
    if (Value != FZaakID)
        FCorsaDossierName.clear();
    FZaakID = Value;
}

void TmodCorsaKoppeling::Dossier(int SubjectID, int ZaakID, bool OpZaak)
{
    SetSubjectID(SubjectID);
    SetZaakID(ZaakID);
    // The same IDs can still mean another folder, because the flag decides whether ZAAK or SUBJECT
    // supplies it.
    if (OpZaak != FOpZaak)
        FCorsaDossierName.clear();
    FOpZaak = OpZaak;
}

// Runs Work with a freshly configured client and returns its result, whatever its type, void
// included. Settings are read on each call, so a change takes effect at the next one. Calls must
// not be nested: an inner call would replace the client to which the outer Work still holds a
// reference.
template <typename F> auto TmodCorsaKoppeling::WithKoppeling(F Work)
{
    const auto setting = [this](const char* Name) {
        return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FHuidigGebied);
    };
    FCorsaKoppeling = std::make_unique<TcorsaKoppeling>();
    TcorsaKoppeling& k = *FCorsaKoppeling;
    k.SetURL(setting("corsa_url"));
    k.SetNamespace(setting("corsa_namespace"));
    k.SetConnection(setting("corsa_connection"));
    k.SetUser(setting("corsa_user"));
    k.SetPassword(CorsaWachtwoord(FData, FHuidigGebied));
    k.SetFolderType(setting("corsa_foldertype"));
    k.SetDocObjectType(setting("corsa_docobjecttype"));
    k.SetFolderObjectType(setting("corsa_folderobjecttype"));
    k.SetDocType(setting("corsa_doctype"));
    k.SetFolderRubricId(setting("corsa_folderrubricid"));
    k.SetFolderDocRelationTypecode(setting("corsa_folderdocrelation"));
    // The destructor runs on a normal return and on an exception from Work alike. It must copy the
    // error message before the reset, since the message is asked of the client that the reset
    // destroys.
    struct TFree {
        TmodCorsaKoppeling& M;
        ~TFree()
        {
            M.FLastError = M.FCorsaKoppeling->ErrorMessage();
            M.FCorsaKoppeling.reset();
        }
    } free{*this};
    return Work(k);
}

// Returns the folder ID for the current target: the remembered one, or else the one Corsa answers
// to the stored ID or a made-up name. Raises ECorsaError when the row is missing or Corsa gives no
// ID.
QString TmodCorsaKoppeling::CheckDossierName()
{
    Debug(QStringLiteral("Checking dossiername"));
    if (!FCorsaDossierName.isEmpty())
        return FCorsaDossierName;
    Debug(QStringLiteral("Geen dossiername"));
    const bool zaak = FOpZaak;
    // A case keeps its Corsa folder apart from its Squit XO key.
    const QString select = zaak ? QStringLiteral("SELECT CORSAFOLDERID FROM ZAAK WHERE ZAAKID = :id")
                                : QStringLiteral("SELECT EXTERNID FROM SUBJECT WHERE SUBJECTID = :id");
    const int id = zaak ? FZaakID : FSubjectID;
    TQueryHandle q = FData.Db().OpenQuery(select, {{QStringLiteral("id"), id}});
    // The ID must name an existing row; -1 or a deleted case stops here, before Corsa is asked for
    // a folder.
    if (q->RecordCount() != 1)
        throw ECorsaError(
            Format(zaak ? QStringLiteral("CheckDossierName: internal : query zaak %d is niet 1")
                        : QStringLiteral("CheckDossierName: internal : query subject %d is niet 1"),
                   id));
    // Trimming makes a value of only blanks count as no folder yet.
    const QString stored = FieldValueToString(q->Value(0)).trimmed();
    q.Close();
    Debug(QStringLiteral("Dossiername uit db: ") + stored);
    // Without a stored ID the name is built from the key: case 12 gives YOLZAAK12 and subject 12
    // gives YOLSUBJECT12, so the two cannot collide.
    const QString name = !stored.isEmpty() ? stored
                         : zaak            ? QStringLiteral("YOLZAAK") + QString::number(FZaakID)
                                           : QStringLiteral("YOLSUBJECT") + QString::number(FSubjectID);
    // Corsa is asked even when an ID is stored, and its answer counts. An empty answer raises an
    // error before anything is stored or remembered.
    const QString answer = FCorsaKoppeling->newfolderID(name);
    if (answer.isEmpty())
        throw ECorsaError(QStringLiteral("no folderid from corsa! ") + FCorsaKoppeling->ErrorMessage());
    Debug(QStringLiteral("Uit corsa: ") + answer);
    // Only a difference is written. If case 12 had nothing stored and Corsa answers "F77", that is
    // saved; next time "F77" is sent, and the same answer causes no update.
    if (answer != stored) {
        Debug(Format(QStringLiteral("Nieuwe nummer wordt uitgedeeld '%s' naar '%s'"), stored, answer));
        FData.Db().ExecuteSQLStatement(
            zaak ? QStringLiteral("UPDATE ZAAK SET CORSAFOLDERID = :v WHERE ZAAKID = :id")
                 : QStringLiteral("UPDATE SUBJECT SET EXTERNID = :v WHERE SUBJECTID = :id"),
            {{QStringLiteral("v"), answer}, {QStringLiteral("id"), id}});
    }
    // Remembered only after the update went through, so a failed statement makes the next call
    // look the folder up again.
    FCorsaDossierName = answer;
    return answer;
}

QString TmodCorsaKoppeling::AddToDossier(const QString& FileName, const QString& ExternID,
                                         const TDocumentMetadata& metadata)
{
    return WithKoppeling([&](TcorsaKoppeling& k) {
        // The folder is settled before the upload; if that fails the exception leaves Work and no
        // document is sent.
        const QString dossier = CheckDossierName();
        const QFileInfo info(FileName);
        // The file name keeps its case while the type is the lower-case part after the last dot:
        // "Brief.PDF" goes as "Brief.PDF" with type "pdf".
        return k.InsertDoc(FileName, info.fileName(), info.suffix().toLower(), dossier, ExternID, metadata);
    });
}

QString TmodCorsaKoppeling::AddToCorsa(int SubjectID, int ZaakID, const QString& FileName,
                                       const QString& ExternID, const TDocumentMetadata& metadata)
{
    Dossier(SubjectID, ZaakID, true);
    return AddToDossier(FileName, ExternID, metadata);
}

QString TmodCorsaKoppeling::AddToCorsa(int SubjectID, const QString& FileName, const QString& ExternID,
                                       const TDocumentMetadata& metadata)
{
    // The -1 takes away a case left from an earlier call, which also drops that case's remembered
    // folder; the folder now comes from SUBJECT.
    Dossier(SubjectID, -1, false);
    return AddToDossier(FileName, ExternID, metadata);
}

// Fetches a document already registered here again, to the path in FileName, and records the
// checksum of what arrived. ExternID alone identifies it in Corsa, so no folder is looked up.
bool TmodCorsaKoppeling::GetFile(int DocID, const QString& ExternID, const QString& FileName)
{
    return WithKoppeling([&](TcorsaKoppeling& k) {
        const QFileInfo info(FileName);
        QString name = info.fileName();
        if (!k.GetDoc(ExternID, info.path(), name))
            return false; // the stored MD5 stays: the next fetch tries again
        // The checksum is taken from the file on disk, so this must follow the successful fetch.
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = :m WHERE DOCUMENTID = :id"),
            {{QStringLiteral("m"), FData.GetMD5(FileName)}, {QStringLiteral("id"), DocID}});
        return true;
    });
}

// Appends to the caller's list without clearing it. An empty answer adds nothing and is no error,
// whereas an unreadable one raises ECorsaError.
void TmodCorsaKoppeling::ReadFileList(QStringList& ListOfExternIDs)
{
    WithKoppeling([&](TcorsaKoppeling& k) {
        const QString dossier = CheckDossierName();
        Log().AddLog(ltStandard, QStringLiteral("getting filelist : '") + dossier + u'\'');
        const QString answer = k.Getlist(dossier);
        if (answer.isEmpty()) {
            Log().AddLog(ltStandard, QStringLiteral("filelist is emtpy"));
            return;
        }
        Debug(QStringLiteral("xml : '") + answer + u'\'');
        const TXmlDocPtr doc = ParseYolXml(answer);
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        // Text that does not parse, has no root element or carries a document type definition is
        // refused before any ID is added.
        if (!root || doc->intSubset || doc->extSubset)
            throw ECorsaError(QStringLiteral("De lijst van documenten uit Corsa is geen geldige XML."));
        // Each element directly under the root gives one entry, even an empty one; text between
        // the elements is skipped.
        for (xmlNodePtr c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                ListOfExternIDs << FirstChildText(c);
    });
}

void TmodCorsaKoppeling::GetFileList(int SubjectID, int ZaakID, QStringList& ListOfExternIDs)
{
    Dossier(SubjectID, ZaakID, true);
    ReadFileList(ListOfExternIDs);
}

void TmodCorsaKoppeling::GetFileList(int SubjectID, QStringList& ListOfExternIDs)
{
    Dossier(SubjectID, -1, false);
    ReadFileList(ListOfExternIDs);
}

// Downloads a document that has no row here yet into the subject's directory and inserts that row.
// Returns false without inserting when the download fails; a database error passes on as an
// exception.
bool TmodCorsaKoppeling::FetchNewFile(const QString& ExternID)
{
    return WithKoppeling([&](TcorsaKoppeling& k) {
        // Called for its effect: a target for which no folder can be had raises an error before
        // anything is downloaded.
        CheckDossierName();
        const QString folder = FData.GetSubjectPath(FSubjectID);
        // Starts empty because GetDoc supplies the name; the path below joins it directly to the
        // directory, which must therefore end in a separator.
        QString name;
        if (!k.GetDoc(ExternID, folder, name))
            return false;
        const QString pad = folder + name;
        const int proces = FData.GetAnyProcesID(FSubjectID);
        TOraBaseDatabase& db = FData.Db();
        // A file whose row was refused is taken away again: no file without its row.
        auto remove = qScopeGuard([&] { QFile::remove(pad); });
        // The document is tied to the subject even when it came from a case folder. Without a
        // process (0 or lower) the column gets a typed NULL instead of a number that refers to
        // nothing.
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, BESCHRIJVING, PAD, NAAM, "
                "MD5CHECKSUM, EXTERNID) VALUES (:id, 1, :proces, :subject, :beschrijving, :pad, :naam, "
                ":md5, :extern)"),
            {{QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_DOCUMENTID"))},
             {QStringLiteral("proces"), proces > 0 ? QVariant(proces) : QVariant(QMetaType::fromType<int>())},
             {QStringLiteral("subject"), FSubjectID},
             {QStringLiteral("beschrijving"), QStringLiteral("ingevoerd in Corsa")},
             {QStringLiteral("pad"), pad},
             {QStringLiteral("naam"), name},
             {QStringLiteral("md5"), FData.GetMD5(pad)},
             {QStringLiteral("extern"), ExternID}});
        // Only now does the file stay. An exception before this point, also from the new ID or the
        // checksum, removes it.
        remove.dismiss();
        return true;
    });
}

bool TmodCorsaKoppeling::GetNewFile(int SubjectID, int ZaakID, const QString& ExternID)
{
    Dossier(SubjectID, ZaakID, true);
    return FetchNewFile(ExternID);
}

bool TmodCorsaKoppeling::GetNewFile(int SubjectID, const QString& ExternID)
{
    Dossier(SubjectID, -1, false);
    return FetchNewFile(ExternID);
}

// Passes the ID straight to the client; no subject or case needs to be set beforehand.
QString TmodCorsaKoppeling::GetNewDocID(const QString& CorsaDocId)
{
    return WithKoppeling([&](TcorsaKoppeling& k) { return k.GetNewDocID(CorsaDocId); });
}
