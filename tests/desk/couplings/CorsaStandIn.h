// A stand-in of Corsa's document web service on the local test server: objects, folders,
// versions, relations and the last error in memory, dispatched on SOAPAction. A folder asked
// by name answers the same id; switches give an empty new id or refuse a version or a relation,
// and an operation's answer can be replaced by raw bytes (broken answers).
#pragma once

#include "common/qorxmllib.h"
#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <mutex>

namespace testsupport {

// Plays the part of Corsa by answering SOAP requests from state kept in memory. The server hands
// each request to Handle, which records the operation, gives a raw replacement answer if one is
// set, and otherwise parses the body and branches on the operation's name. Refused logins,
// versions, relations and fetches leave their reason in FLastError, which the client collects with
// LastErrorMessage. Tests prepare documents and folders directly, read the state back as copies,
// and set switches to force refusals. FMutex guards the state that the handler and the test share;
// the switches are atomics and need no lock.
class CorsaStandIn {
public:
    // Versions have no number of their own; the position in the list plus one is what Corsa
    // reports.
    struct Version {
        QByteArray Bytes;
        QString Extension;
        QString Name;
    };
    struct Object {
        QString Kind;
        // Replaced as a whole by each CreateMetaDocument on the object, while the versions stay.
        QStringList Fields; // name=value
        QList<Version> Versions;
    };
    struct Relation {
        QString Document, Folder, Type;
    };

    // Password is compared with the parsed message, so it is given unescaped. The handler keeps a
    // pointer to this object, which therefore has to exist as long as Server passes on requests.
    explicit CorsaStandIn(TestHttpServer& Server, QString Password = QStringLiteral("Geheim&42"))
        : FPassword(std::move(Password))
    {
        Server.SetHandler([this](const HttpRequest& r) { return Handle(r); });
    }

    // CreateMetaDocument then answers false with an empty id and creates no object. No last error
    // is set for it.
    std::atomic<bool> EmptyNewId{false};
    std::atomic<bool> FailVersion{false};
    // By the time the relation is refused, the object and its version have normally been stored,
    // and they remain.
    std::atomic<bool> FailRelation{false};
    // Fetches of this object drop the connection half-way through the answer.
    void DropFetchOf(const QString& Id)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Holds one id; a next call replaces it.
        FDrop = Id;
    }
    // A relation of an object to a folder once more (the folder's list names it twice).
    void Relate(const QString& Folder, const QString& Id)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Neither the object nor the folder is checked, so a relation to something that does not
        // exist is possible.
        FRelations << Relation{Id, Folder, QStringLiteral("rel")};
    }

    void SetRawAnswer(const QString& Operation, const QByteArray& Body)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Stays in force until it is replaced. The operation is still counted but no longer
        // changes any state.
        FRaw[Operation] = Body;
    }
    // A document as if put there by another application, related to the folder.
    QString AddDocument(const QString& Folder, const QString& Name, const QByteArray& Bytes)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const QString id = QStringLiteral("D%1").arg(++FNext);
        // For tien.bin the last dot is at 4, which gives bin; a name without a dot gets an empty
        // extension.
        const qsizetype dot = Name.lastIndexOf(u'.');
        // The index creates the object, whose Kind and Fields stay empty: those come with
        // CreateMetaDocument alone.
        FObjects[id].Versions << Version{Bytes, dot < 0 ? QString() : Name.mid(dot + 1), Name};
        FRelations << Relation{id, Folder, QStringLiteral("rel")};
        return id;
    }
    // Creates the folder when the name is new, with the same numbering as CreateMetaFolder but
    // without recording an operation.
    QString FolderId(const QString& Name)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FFolders.contains(Name))
            FFolders[Name] = QStringLiteral("F%1").arg(++FNext);
        return FFolders[Name];
    }

    QStringList Operations() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // In order of arrival, including operations that were refused, unknown or answered with
        // raw bytes.
        return FOperations;
    }
    int Count(const QString& Operation) const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return int(FOperations.count(Operation));
    }
    QMap<QString, Object> Objects() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // A copy made under the lock, so a test can walk through it while requests come in. Later
        // changes do not show in it.
        return FObjects;
    }
    QList<Relation> Relations() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FRelations;
    }
    QMap<QString, QString> Folders() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FFolders;
    }
    void ClearOperations()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FOperations.clear();
    }

private:
    // libxml2 keeps the prefix apart from the name, so soap:Body is simply Body here and the
    // client may choose its own prefixes.
    static QString LocalName(xmlNodePtr Node)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(Node->name));
    }
    // Looks at direct children alone and accepts a null parent, so lookups can be nested without a
    // check in between.
    static xmlNodePtr Child(xmlNodePtr Parent, const char* Name)
    {
        for (xmlNodePtr c = Parent ? Parent->children : nullptr; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && LocalName(c) == QLatin1String(Name))
                return c;
        return nullptr;
    }
    static QString Text(xmlNodePtr Parent, const char* Name)
    {
        xmlNodePtr n = Child(Parent, Name);
        // A missing element and an empty one both give an empty string; callers cannot tell them
        // apart.
        return n ? GetXMLNodeText(n) : QString();
    }
    static QByteArray Esc(const QString& Text) { return XMLEscape(Text).toUtf8(); }

    // Inner is inserted as it stands, so callers have to escape their values. A refusal also
    // travels with status 200, as false in the result element.
    HttpReply Answer(const QString& Operation, const QByteArray& Inner)
    {
        return {200, "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                     "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                         Operation.toUtf8() + "Response xmlns=\"urn:corsa71ws\">" + Inner + "</" +
                         Operation.toUtf8() + "Response></soap:Body></soap:Envelope>"};
    }

    HttpReply Handle(const HttpRequest& Request)
    {
        QByteArray action = Request.Header("SOAPAction");
        action.replace('"', QByteArray());
        // From "urn:corsa71ws/Connect" this leaves Connect. Without a slash lastIndexOf gives -1,
        // so the whole value is taken.
        const QString op = QString::fromUtf8(action.mid(action.lastIndexOf('/') + 1));
        // Held until the answer is ready, so requests are handled one at a time. The public
        // methods take the same non-recursive lock and must not be called from here.
        std::lock_guard<std::mutex> lock(FMutex);
        FOperations << op;
        if (FRaw.contains(op))
            return {200, FRaw.value(op)};
        TXMLParseError error;
        // The document owns the nodes used below, so it has to live until the end of the method.
        TXmlDocPtr doc = ParseXMLSafely(Request.Body, error);
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        // The element in the body must bear the name given in SOAPAction; a mismatch ends in the
        // same fault as a message that cannot be parsed.
        xmlNodePtr in = Child(Child(root, "Body"), op.toUtf8().constData());
        if (!in)
            return {
                500,
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Onbekend verzoek</faultstring>"
                "</soap:Fault></soap:Body></soap:Envelope>"};
        if (op == QLatin1String("LastErrorMessage"))
            return Answer(op, "<LastErrorMessageResult>" + Esc(FLastError) + "</LastErrorMessageResult>");
        // No session is kept: a later operation is not refused for want of a connection, so tests
        // compare the counts of Connect and Disconnect instead.
        if (op == QLatin1String("Connect")) {
            const bool ok = Text(in, "Password") == FPassword;
            FLastError = ok ? QString() : QStringLiteral("Wachtwoord onjuist");
            return Answer(op, ok ? "<ConnectResult>true</ConnectResult>"
                                 : "<ConnectResult>false</ConnectResult>");
        }
        if (op == QLatin1String("Disconnect"))
            return Answer(op, "<DisconnectResult>true</DisconnectResult>");
        if (op == QLatin1String("CreateMetaDocument")) {
            QString id = Text(in, "ObjectID");
            if (EmptyNewId)
                id.clear();
            else {
                // An empty or unknown id gets a new number. A known one is kept, so its content
                // later becomes a next version.
                if (!FObjects.contains(id))
                    id = QStringLiteral("D%1").arg(++FNext);
                Object& o = FObjects[id];
                o.Kind = Text(in, "ObjectKind");
                o.Fields.clear();
                // Whitespace between the elements gives text nodes as well, which the type check
                // passes over.
                for (xmlNodePtr nv = Child(in, "FieldValues") ? Child(in, "FieldValues")->children : nullptr;
                     nv; nv = nv->next)
                    if (nv->type == XML_ELEMENT_NODE)
                        o.Fields << Text(nv, "Name") + u'=' + Text(nv, "Value");
            }
            return Answer(op, "<CreateMetaDocumentResult>" + QByteArray(id.isEmpty() ? "false" : "true") +
                                  "</CreateMetaDocumentResult><NewObjectID>" + Esc(id) + "</NewObjectID>");
        }
        if (op == QLatin1String("CreateMetaFolder")) {
            const QString name = Text(in, "ObjectID");
            QString id;
            // The element may hold a name or an id handed out earlier. F1 is found among the
            // values and returned as it is; OUD7 is not, counts as a name and gets a new number.
            for (auto it = FFolders.cbegin(); it != FFolders.cend(); ++it)
                if (it.value() == name)
                    id = name; // a known folder id
            if (id.isEmpty()) {
                if (!FFolders.contains(name))
                    FFolders[name] = QStringLiteral("F%1").arg(++FNext);
                id = FFolders[name];
            }
            return Answer(op, "<CreateMetaFolderResult>true</CreateMetaFolderResult><NewObjectID>" + Esc(id) +
                                  "</NewObjectID>");
        }
        if (op == QLatin1String("QueryExecute")) {
            // The folder id is read from the first query item; further items have no effect.
            const QString folder = Text(Child(Child(in, "QueryItems"), "QueryItem"), "Value");
            QByteArray rows;
            for (const Relation& r : std::as_const(FRelations))
                if (r.Folder == folder)
                    rows += "<Table><OBJECT_ID>" + Esc(r.Document) + "</OBJECT_ID></Table>";
            // An empty folder gives an empty diffgram, without a NewDataSet element.
            const QByteArray diffgram =
                rows.isEmpty() ? QByteArray() : "<NewDataSet>" + rows + "</NewDataSet>";
            // The list is escaped and so travels as text inside the message; the client has to
            // parse it a second time.
            return Answer(op, "<QueryExecuteResult><schema /><diffgram>" + Esc(QString::fromUtf8(diffgram)) +
                                  "</diffgram></QueryExecuteResult>");
        }
        if (op == QLatin1String("CreateFileVersion")) {
            const QString id = Text(in, "ObjectID");
            // Checked before the index below, which would otherwise create an object for an
            // unknown id.
            if (FailVersion || !FObjects.contains(id)) {
                FLastError = QStringLiteral("Versie niet opgeslagen");
                return Answer(op, "<CreateFileVersionResult>false</CreateFileVersionResult>");
            }
            FObjects[id].Versions << Version{QByteArray::fromBase64(Text(in, "FileBytes").toLatin1()),
                                             Text(in, "FileExtension"), Text(in, "DocumentName")};
            FLastError.clear();
            return Answer(op,
                          "<CreateFileVersionResult>true</CreateFileVersionResult><VersionInfo><ObjectID>" +
                              Esc(id) + "</ObjectID><Version>" +
                              QByteArray::number(FObjects[id].Versions.size()) + "</Version></VersionInfo>");
        }
        if (op == QLatin1String("GetFileVersion")) {
            const QString id = Text(in, "ObjectID");
            if (!FObjects.contains(id) || FObjects[id].Versions.isEmpty()) {
                FLastError = QStringLiteral("Object niet gevonden");
                return Answer(op, "<GetFileVersionResult>false</GetFileVersionResult><FileBytes />");
            }
            // The newest version is served; the reference stays valid because the lock is held and
            // nothing is added here.
            const Version& v = FObjects[id].Versions.last();
            if (id == FDrop) {
                HttpReply half = Answer(op, "<GetFileVersionResult>true</GetFileVersionResult><FileBytes>" +
                                                v.Bytes.toBase64() + "</FileBytes>");
                // The answer is complete and correct, but the connection is cut after half the
                // bytes of its body, so the client meets a broken transfer and not a refusal.
                half.CutAfter = int(half.Body.size() / 2);
                return half;
            }
            return Answer(op, "<GetFileVersionResult>true</GetFileVersionResult><FileBytes>" +
                                  v.Bytes.toBase64() + "</FileBytes><VersionInfo><ObjectID>" + Esc(id) +
                                  "</ObjectID><FileExtension>" + Esc(v.Extension) +
                                  "</FileExtension><DocumentName>" + Esc(v.Name) +
                                  "</DocumentName></VersionInfo>");
        }
        if (op == QLatin1String("ModObjectRelation")) {
            if (FailRelation) {
                FLastError = QStringLiteral("Relatie niet gelegd");
                return Answer(op, "<ModObjectRelationResult>false</ModObjectRelationResult>");
            }
            // The first id is the document and the second the folder; QueryExecute later selects
            // on the second.
            FRelations << Relation{Text(in, "ObjectID_1"), Text(in, "ObjectID_2"),
                                   Text(in, "RelationTypeID")};
            return Answer(op, "<ModObjectRelationResult>true</ModObjectRelationResult>");
        }
        return {
            500,
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
            "<faultcode>soap:Client</faultcode><faultstring>Onbekende operatie</faultstring></soap:Fault>"
            "</soap:Body></soap:Envelope>"};
    }

    // Mutable because the const getters have to lock too.
    mutable std::mutex FMutex;
    QString FPassword;
    // Cleared by a successful Connect or a stored version; asking for it leaves it in place.
    QString FLastError;
    QStringList FOperations;
    QMap<QString, QByteArray> FRaw;
    QString FDrop;
    QMap<QString, Object> FObjects;
    QMap<QString, QString> FFolders; // name -> id
    QList<Relation> FRelations;
    // Shared by folders and documents, so no number occurs twice: after F1 the first document is
    // D2.
    int FNext = 0;
};

} // namespace testsupport
