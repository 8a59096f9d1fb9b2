/*
 * Runs document operations against Corsa's web service, each in a session of its own. The
 * operations hand a lambda to Session, which connects, runs it and disconnects on the way out, so
 * FCorsaService is usable only inside such a lambda. Connect and the lambdas read the settings at
 * the moment of the call, so these must be set beforehand. A failed connection gives an empty or
 * false answer with a text in FErrorMessage, while an exception thrown inside a lambda passes on
 * to the caller.
 */
#include "desk/couplings/clients/uCorsaKoppeling.h"

#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "domain/uCouplingServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Accepts a folder with or without a closing separator: "a/" and "a" both give "a/x" for the name
// "x".
QString InFolder(const QString& Folder, const QString& Name)
{
    return Folder.endsWith(u'/') || Folder.endsWith(u'\\') ? Folder + Name : Folder + u'/' + Name;
}

} // namespace

// Both separators count on every platform, because the name comes from elsewhere: "..\a/b.doc" is
// cut after the last one and gives "b.doc". Without a separator both searches give -1, so mid(0)
// keeps the whole name. The names "." and ".." are refused because they point at folders.
QString CorsaSafeFileName(const QString& DocumentName)
{
    const qsizetype cut = std::max(DocumentName.lastIndexOf(u'/'), DocumentName.lastIndexOf(u'\\'));
    const QString bare = DocumentName.mid(cut + 1).trimmed();
    if (bare.isEmpty() || bare == QLatin1String(".") || bare == QLatin1String(".."))
        return QString();
    return MakeFileNameSafe(bare);
}

TcorsaKoppeling::TcorsaKoppeling() = default;

TcorsaKoppeling::~TcorsaKoppeling() = default;

void TcorsaKoppeling::Connect()
{
    // Cleared first, so the outcome of an earlier session cannot pass for a connection when
    // creating the client fails.
    FConnected = false;
    try {
        FCorsaService = GetCORSA71WSSoap(false, FURL, FNamespace);
        if (FCorsaService) {
            FConnected = FCorsaService->Connect(QString(), FConnection, FUser, FPassword, false);
            FErrorMessage = FCorsaService->LastErrorMessage();
        }
    } catch (const std::exception& e) {
        // A fault may repeat what was sent, the password with it.
        Log().AddLog(ltError, QStringLiteral("Corsa: ") +
                                  TQorSoapClient::MaskSecrets(QString::fromUtf8(e.what()), {FPassword}));
        FConnected = false;
        FErrorMessage = QStringLiteral("Could not connect to corsa");
    }
}

// Called from a destructor in Session, where an escaping exception would end the program; hence
// the catch. The client is dropped even when the goodbye fails.
void TcorsaKoppeling::Disconnect()
{
    if (!FCorsaService)
        return;
    try {
        if (FConnected)
            FConnected = FCorsaService->Disconnect();
    } catch (const std::exception& e) {
        // The operation's own outcome counts; a failing goodbye is only logged.
        Log().AddLog(ltError, QStringLiteral("Corsa: ") + QString::fromUtf8(e.what()));
    }
    FCorsaService.reset();
}

template <typename T, typename F> T TcorsaKoppeling::Session(T Otherwise, F Work)
{
    Connect();
    // The guard is declared before the connection test, so a client whose login was refused is
    // released too. Disconnect leaves FErrorMessage alone, which lets the text set by Work survive
    // the end of the session.
    struct TAfterwards {
        TcorsaKoppeling& K;
        ~TAfterwards() { K.Disconnect(); }
    } afterwards{*this};
    if (!FConnected || !FCorsaService) {
        FErrorMessage = QStringLiteral("corsawebservice not connected");
        return Otherwise;
    }
    return Work();
}

// The steps depend on each other: the metadata document yields the id, the file version is stored
// under that id, and the relation then ties the id to the folder.
QString TcorsaKoppeling::InsertDoc(const QString& YolDocFileNameAndPath, const QString& CorsaDocFilename,
                                   const QString& CorsadocFileExt, const QString& CorsaFolderId,
                                   const QString& CorsaDocId, const TDocumentMetadata& metadata)
{
    return Session<QString>(QString(), [&]() -> QString {
        // Read first: a file that cannot be read leaves nothing half-made in Corsa.
        QFile file(YolDocFileNameAndPath);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(
                Format(QStringLiteral("Kan %s niet lezen: %s"), YolDocFileNameAndPath, file.errorString()));
        const QByteArray bytes = file.readAll();
        file.close();

        ArrayOfNameValue fields;
        for (const QString& line : metadata.Gettext()) {
            // Splits at the first "=" only, so "a=b=c" gives the name "a" and the value "b=c".
            // Without "=" the position is -1, for which left() returns the whole line, and the
            // value stays empty.
            const qsizetype eq = line.indexOf(u'=');
            fields.append({line.left(eq), eq < 0 ? QString() : line.mid(eq + 1)});
        }
        bool created = false;
        QString newID;
        FCorsaService->CreateMetaDocument(CorsaDocId, FDocType, fields, {}, QString(), QString(), created,
                                          newID);
        // The id decides here and the created flag is not consulted, because the calls below need
        // the id as their key.
        if (newID.isEmpty())
            throw ECorsaError(QStringLiteral("Gebruiker niet gevonden!"));

        // Only a stored version that hangs in the dossier counts as uploaded.
        const auto refused = [this](const QString& Otherwise) {
            // Builds the exception for the caller to throw and puts the same text in
            // FErrorMessage. Corsa's message is read at once, before another call can replace it.
            const QString last = FCorsaService->LastErrorMessage();
            FErrorMessage = last.isEmpty() ? Otherwise : last;
            return ECorsaError(FErrorMessage);
        };
        bool stored = false;
        DSVersionInfo info;
        FCorsaService->CreateFileVersion(FDocObjectType, newID, bytes, DSFileType::ftNative, 0,
                                         CorsadocFileExt, CorsaDocFilename, QString(),
                                         {DSAction::acPDF, DSAction::acOCR, DSAction::acFTI}, stored, info);
        if (!stored)
            throw refused(QStringLiteral("Corsa heeft het document niet opgeslagen."));
        if (!FCorsaService->ModObjectRelation(ModObjectRelation_Action::MORA_Create, FDocObjectType, newID,
                                              FFolderObjectType, CorsaFolderId, FFolderDocRelationTypecode))
            throw refused(QStringLiteral("Corsa heeft het document niet aan het dossier gekoppeld."));
        FErrorMessage = FCorsaService->LastErrorMessage();
        return newID;
    });
}

// YolDocFilename works both ways: empty asks for a name to be chosen, and it changes only after
// the file has been written.
bool TcorsaKoppeling::GetDoc(const QString& CorsaDocId, const QString& YolDocPath, QString& YolDocFilename)
{
    return Session<bool>(false, [&]() -> bool {
        bool result = false;
        QByteArray bytes;
        DSVersionInfo info;
        FCorsaService->GetFileVersion(FDocObjectType, CorsaDocId, DSFileType::ftNative, 0, result, bytes,
                                      info);
        FErrorMessage = FCorsaService->LastErrorMessage();
        // A positive answer without content counts as a failure too, so an existing file is not
        // replaced by an empty one.
        if (!result || bytes.isEmpty())
            return false;

        QString target;
        if (YolDocFilename.isEmpty()) {
            // A name from outside never chooses a path, and never takes the place of a local file.
            QString name = CorsaSafeFileName(info.DocumentName);
            if (name.isEmpty()) {
                // Fallback when Corsa gives no usable name: id "123" with extension "pdf" becomes
                // "Corsa 123.pdf". Both parts are reduced as well, since they end up in a path.
                const QString ext = CorsaSafeFileName(info.FileExtension);
                name = QStringLiteral("Corsa ") + CorsaSafeFileName(CorsaDocId) +
                       (ext.isEmpty() ? QString() : u'.' + ext);
            }
            target = FreeFileNameFor(InFolder(YolDocPath, name));
        } else
            target = InFolder(YolDocPath, YolDocFilename);

        if (!QDir().mkpath(YolDocPath)) {
            Log().AddLog(ltError, QStringLiteral("Corsa: map niet te maken: ") + YolDocPath);
            return false;
        }
        // QSaveFile refuses to open over an existing file that is read-only, so write permission
        // is added first.
        if (QFileInfo::exists(target))
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::WriteUser);
        QSaveFile out(target);
        // The bytes go to a temporary file that takes the target's place in commit(); a failure in
        // one of these three steps leaves the old file as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            Log().AddLog(ltError, Format(QStringLiteral("Corsa: kan %s niet schrijven: %s"), target,
                                         out.errorString()));
            return false;
        }
        YolDocFilename = QFileInfo(target).fileName();
        return true;
    });
}

QString TcorsaKoppeling::Getlist(const QString& FolderID)
{
    // An empty answer can also mean that the connection failed; ErrorMessage() tells which.
    return Session<QString>(QString(), [&]() -> QString {
        QueryItem item;
        item.RubricType = QueryRubricType::qrtRelatedDbField;
        item.RubricID = FFolderRubricId;
        item.Condition = QueryCondition::qcAnd;
        item.Operator = QueryOperator::qoEqual;
        item.Value = FolderID;
        const QueryExecuteResult answer =
            FCorsaService->QueryExecute(FDocObjectType, {item}, true, true, false, false, false, true, 0, {});
        FErrorMessage = FCorsaService->LastErrorMessage();
        return answer.diffgram;
    });
}

QString TcorsaKoppeling::newfolderID(const QString& FolderID)
{
    return Session<QString>(QString(), [&]() -> QString {
        bool created = false;
        QString newID;
        FCorsaService->CreateMetaFolder(FolderID, FDossierType, {}, {}, created, newID);
        FErrorMessage = FCorsaService->LastErrorMessage();
        return newID;
    });
}

// Creates a document record without fields or content just to obtain an id. That id can be given
// to InsertDoc later as CorsaDocId.
QString TcorsaKoppeling::GetNewDocID(const QString& CorsaDocId)
{
    return Session<QString>(QString(), [&]() -> QString {
        bool created = false;
        QString newID;
        FCorsaService->CreateMetaDocument(CorsaDocId, FDocType, {}, {}, QString(), QString(), created, newID);
        return newID;
    });
}
