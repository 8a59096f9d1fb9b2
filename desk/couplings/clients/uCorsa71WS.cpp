/*
 * Builds a SOAP message for each operation as a libxml2 tree, posts it and reads the typed results
 * back from the answer. Every operation takes the same path: NewMessage makes the envelope, Leaf
 * and Group fill the operation element, and Call sends it and finds the response element. Only the
 * address and the namespace are shared between calls, and both are fixed at construction. Response
 * nodes point into the answer's document, so that document has to outlive the reading of them.
 */
#include "desk/couplings/clients/uCorsa71WS.h"

#include "common/qorlib.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uYolXmlLib.h"

#include <libxml/xmlsave.h>

namespace {

const char* const SoapEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";

// N is deduced from the table, so the bounds check follows its length. A value past the end, such
// as 3 cast to QueryCondition with its three names, gives an empty string instead of a read
// outside the table; a negative one becomes a huge index and ends the same way.
template <typename E, std::size_t N> QString NameOf(E Value, const char* const (&Names)[N])
{
    const auto i = static_cast<std::size_t>(Value);
    return i < N ? QString::fromLatin1(Names[i]) : QString();
}

const xmlChar* X(const char* Text)
{
    return reinterpret_cast<const xmlChar*>(Text);
}

// A child element in the parent's namespace holding Text (escaped by libxml2).
xmlNodePtr Leaf(xmlNodePtr Parent, const char* Name, const QString& Text)
{
    const QByteArray value = XmlCharactersOnly(Text).toUtf8();
    // xmlNewTextChild escapes the text itself, where xmlNewChild would take an "&" in it as the
    // start of an entity reference. The new element takes the parent's namespace, which is how the
    // service's namespace reaches each level below the operation.
    return xmlNewTextChild(Parent, Parent->ns, X(Name), X(value.constData()));
}

// The QStringLiteral wrappers matter: a plain "true" is a pointer, which converts to bool before
// it converts to QString, so the call would choose this overload again and never end. For the same
// reason callers must not pass a bare string literal as the value.
xmlNodePtr Leaf(xmlNodePtr Parent, const char* Name, bool Value)
{
    return Leaf(Parent, Name, Value ? QStringLiteral("true") : QStringLiteral("false"));
}

// QString::number ignores the locale, so 1000 goes out as "1000" without a group separator.
xmlNodePtr Leaf(xmlNodePtr Parent, const char* Name, int Value)
{
    return Leaf(Parent, Name, QString::number(Value));
}

// The element is made before its items, so an empty list still goes out as an empty element and is
// not left out.
xmlNodePtr Group(xmlNodePtr Parent, const char* Name)
{
    return xmlNewChild(Parent, Parent->ns, X(Name), nullptr);
}

void AddNameValues(xmlNodePtr Parent, const char* Name, const ArrayOfNameValue& Values)
{
    xmlNodePtr list = Group(Parent, Name);
    for (const NameValue& v : Values) {
        xmlNodePtr item = Group(list, "NameValue");
        Leaf(item, "Name", v.Name_);
        Leaf(item, "Value", v.Value);
    }
}

void AddTypeValues(xmlNodePtr Parent, const char* Name, const ArrayOfTypeValue& Values)
{
    xmlNodePtr list = Group(Parent, Name);
    for (const TypeValue& v : Values) {
        xmlNodePtr item = Group(list, "TypeValue");
        Leaf(item, "Type", v.Type_);
        Leaf(item, "Value", v.Value);
    }
}

// Accepts both spellings of a true XML Schema boolean, "true" and "1", the word in upper or lower
// case. Any other text counts as false, so a caller can't tell an odd value from a real "false".
bool BoolOf(xmlNodePtr Parent, const char* Name)
{
    const QString v = YolChildText(Parent, Name).toLower();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

// toInt gives 0 for text that is empty, not a number or too large for an int, so a 0 in the result
// may also mean that no usable number came.
int IntOf(xmlNodePtr Parent, const char* Name)
{
    return YolChildText(Parent, Name).toInt();
}

// Resets the whole record first, so a caller that reuses one keeps nothing of an earlier answer;
// with a null node the defaults are the result.
void ReadVersionInfo(xmlNodePtr Node, DSVersionInfo& Info)
{
    Info = DSVersionInfo();
    if (!Node)
        return;
    Info.ObjectType = YolChildText(Node, "ObjectType");
    Info.ObjectID = YolChildText(Node, "ObjectID");
    Info.ObjectKind = YolChildText(Node, "ObjectKind");
    Info.DeviceID = YolChildText(Node, "DeviceID");
    Info.Version = IntOf(Node, "Version");
    Info.VersionDate = YolChildText(Node, "VersionDate");
    Info.VersionTime = YolChildText(Node, "VersionTime");
    Info.Author = YolChildText(Node, "Author");
    Info.FileExtension = YolChildText(Node, "FileExtension");
    Info.FileSize = IntOf(Node, "FileSize");
    Info.VersionDescription = YolChildText(Node, "VersionDescription");
    Info.DocumentName = YolChildText(Node, "DocumentName");
    Info.FTI = BoolOf(Node, "FTI");
    Info.PDF = BoolOf(Node, "PDF");
    Info.OCR = BoolOf(Node, "OCR");
}

QString Serialise(xmlDocPtr Doc)
{
    xmlChar* mem = nullptr;
    int size = 0;
    // libxml2 allocates the buffer and leaves it to the caller, hence the copy into a QString
    // before xmlFree. Format 1 indents between elements but adds nothing inside an element that
    // holds text, so the values stay as they were set.
    xmlDocDumpFormatMemoryEnc(Doc, &mem, &size, "utf-8", 1);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return text;
}

// The diffgram as text: an answer may carry it escaped (a text) or as elements.
QString DiffgramText(xmlNodePtr Node)
{
    if (!Node)
        return QString();
    QString text;
    bool elements = false;
    // Child elements decide the form: with <a/> and <b/> inside, the result is "<a/><b/>", and the
    // blanks between them are skipped. Without any child element the node's own text is the
    // diffgram.
    for (xmlNodePtr c = Node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        elements = true;
        xmlBufferPtr buf = xmlBufferCreate();
        xmlNodeDump(buf, Node->doc, c, 0, 0);
        text += QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
        xmlBufferFree(buf);
    }
    return elements ? text : GetXMLNodeText(Node).trimmed();
}

} // namespace

// The names are found by position, here and in the overloads below: qrtReference is the third
// enumerator, value 2, and so gives names[2]. A table must keep the order of its enum; an
// enumerator added at the end without a name would go out as an empty element, and one inserted
// halfway would shift the names after it.
QString EnumName(QueryRubricType Value)
{
    static const char* const names[] = {"qrtDbField",        "qrtRelatedDbField",     "qrtReference",
                                        "qrtProcedureField", "qrtConstantValueField", "qrtSearchWord",
                                        "qrtFullText"};
    return NameOf(Value, names);
}

QString EnumName(QueryCondition Value)
{
    static const char* const names[] = {"qcAnd", "qcOr", "qcNot"};
    return NameOf(Value, names);
}

QString EnumName(QueryOperator Value)
{
    static const char* const names[] = {"qoSmaller", "qoSmallerOrEqual", "qoEqual",      "qoUnEqual",
                                        "qoLarger",  "qoLargerOrEqual",  "qoStartsWith", "qoContains"};
    return NameOf(Value, names);
}

QString EnumName(DSFileType Value)
{
    static const char* const names[] = {"ftNative", "ftArchive", "ftOCRtext"};
    return NameOf(Value, names);
}

QString EnumName(DSAction Value)
{
    static const char* const names[] = {"acPDF", "acOCR", "acFTI", "acTMB"};
    return NameOf(Value, names);
}

QString EnumName(ModObjectRelation_Action Value)
{
    static const char* const names[] = {"MORA_Create", "MORA_Delete"};
    return NameOf(Value, names);
}

CORSA71WSSoap::CORSA71WSSoap(QString Address, QString Namespace)
    : FAddress(std::move(Address)), FNamespace(std::move(Namespace))
{}

// The returned document owns the whole tree and Op only points into it, so the caller must keep
// the document as long as it fills Op or sends the message.
TXmlDocPtr CORSA71WSSoap::NewMessage(const QString& Operation, xmlNodePtr& Op) const
{
    InitXmlLibrary();
    TXmlDocPtr doc(xmlNewDoc(X("1.0")));
    // The envelope starts without a namespace because the soap declaration needs an element to
    // hang on; xmlSetNs then puts the envelope itself in that namespace.
    xmlNodePtr envelope = xmlNewDocNode(doc.get(), nullptr, X("Envelope"), nullptr);
    xmlDocSetRootElement(doc.get(), envelope);
    xmlNsPtr soap = xmlNewNs(envelope, X(SoapEnvNs), X("soap"));
    xmlSetNs(envelope, soap);
    xmlNewNs(envelope, X("http://www.w3.org/2001/XMLSchema-instance"), X("xsi"));
    xmlNewNs(envelope, X("http://www.w3.org/2001/XMLSchema"), X("xsd"));
    xmlNodePtr body = xmlNewChild(envelope, soap, X("Body"), nullptr);
    const QByteArray op = Operation.toUtf8();
    Op = xmlNewChild(body, nullptr, X(op.constData()), nullptr);
    const QByteArray ns = FNamespace.toUtf8();
    // A child created with a null namespace inherits its parent's, which would make the operation
    // a soap element. This replaces it with the service's namespace as the default one, and Leaf
    // and Group pass it on through Parent->ns.
    xmlSetNs(Op, xmlNewNs(Op, X(ns.constData()), nullptr));
    return doc;
}

TXmlDocPtr CORSA71WSSoap::Call(const QString& Operation, xmlDocPtr Message, bool CreatesSomething,
                               xmlNodePtr& Response, const QStringList& Secrets)
{
    // A new client for each call, so the options and secrets of one operation don't carry over to
    // the next.
    TQorSoapClient client;
    client.SetServerAddress(FAddress);
    // The action is the namespace, a slash and the operation: with the default namespace, Connect
    // is sent as "urn:corsa71ws/Connect".
    client.SetSoapAction(FNamespace + u'/' + Operation);
    TSoapSendOptions options;
    options.CreatesSomething = CreatesSomething;
    options.Secrets = Secrets;
    client.SetOptions(options);
    int code = 0;
    QString error;
    const QString answer = client.SendRequest(Serialise(Message), code, error);

    // Only builds the exception; the places below throw it, so a refused document type, an answer
    // that is no XML and a missing response element all give the same message.
    const auto unreadable = [&] {
        return ECorsaError(
            Format(QStringLiteral("Het antwoord van Corsa op %s is geen geldig bericht."), Operation));
    };
    // With a non-zero code the error text is parsed instead, since a SOAP 1.1 fault travels with
    // an HTTP error status and its body then says more than the code.
    TXmlDocPtr doc = ParseYolXml(code == 0 ? answer : error);
    // A SOAP message carries no document type declaration; one here is refused unread.
    if (doc && (doc->intSubset || doc->extSubset))
        throw unreadable();
    // The fault is looked for before the code is judged, so the service's own reason wins over a
    // bare number. The document may still be null here; that is tested after the code, so a failed
    // call without XML is reported by its code and not as unreadable.
    if (xmlNodePtr fault = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='Fault']"))) {
        const QString reason = YolChildText(fault, "faultstring");
        throw ECorsaError(QStringLiteral("Corsa meldt een fout bij %1: %2")
                              .arg(Operation, reason.isEmpty() ? YolNodeText(fault) : reason));
    }
    if (code != 0)
        throw ECorsaError(Format(QStringLiteral("Corsa antwoordt op %s met fout %d."), Operation, code));
    if (!doc)
        throw unreadable();
    // Matches on the local name, so the prefix the service chooses doesn't matter: for Connect it
    // looks for ConnectResponse at any depth.
    Response = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='%1Response']").arg(Operation));
    if (!Response)
        throw unreadable();
    return doc;
}

QString CORSA71WSSoap::LastErrorMessage()
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("LastErrorMessage"), op);
    // The answer is not read directly, but it owns the tree that response points into; dropping
    // the variable, here or in the operations below, would leave response dangling.
    TXmlDocPtr answer = Call(QStringLiteral("LastErrorMessage"), message.get(), false, response);
    return YolChildText(response, "LastErrorMessageResult");
}

// A refusal the service reports in ConnectResult comes back as false; exceptions are left for
// faults, unreadable answers and transport failures, so callers have to handle both.
bool CORSA71WSSoap::Connect(const QString& ApplicationID, const QString& ConnectionID,
                            const QString& UserName, const QString& Password, bool EncodedPass)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("Connect"), op);
    Leaf(op, "ApplicationID", ApplicationID);
    Leaf(op, "ConnectionID", ConnectionID);
    Leaf(op, "UserName", UserName);
    Leaf(op, "Password", Password);
    Leaf(op, "EncodedPass", EncodedPass);
    // The password is also passed as a secret, because it stands in the message text that goes to
    // the transport.
    TXmlDocPtr answer = Call(QStringLiteral("Connect"), message.get(), false, response, {Password});
    return BoolOf(response, "ConnectResult");
}

bool CORSA71WSSoap::Disconnect()
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("Disconnect"), op);
    TXmlDocPtr answer = Call(QStringLiteral("Disconnect"), message.get(), false, response);
    return BoolOf(response, "DisconnectResult");
}

void CORSA71WSSoap::CreateMetaDocument(const QString& ObjectID, const QString& ObjectKind,
                                       const ArrayOfNameValue& FieldValues,
                                       const ArrayOfTypeValue& ReferenceValues, const QString& DuplicateID,
                                       const QString& DSPTemplateID, bool& CreateMetaDocumentResult,
                                       QString& NewObjectID)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("CreateMetaDocument"), op);
    Leaf(op, "ObjectID", ObjectID);
    Leaf(op, "ObjectKind", ObjectKind);
    AddNameValues(op, "FieldValues", FieldValues);
    AddTypeValues(op, "ReferenceValues", ReferenceValues);
    Leaf(op, "DuplicateID", DuplicateID);
    Leaf(op, "DSPTemplateID", DSPTemplateID);
    // Sent as a call that creates something, unlike the queries. The output parameters are
    // assigned only after Call returns, so when it throws they keep the values the caller gave
    // them.
    TXmlDocPtr answer = Call(QStringLiteral("CreateMetaDocument"), message.get(), true, response);
    CreateMetaDocumentResult = BoolOf(response, "CreateMetaDocumentResult");
    NewObjectID = YolChildText(response, "NewObjectID");
}

// Follows the same course as CreateMetaDocument, but sends no DuplicateID or DSPTemplateID.
void CORSA71WSSoap::CreateMetaFolder(const QString& ObjectID, const QString& ObjectKind,
                                     const ArrayOfNameValue& FieldValues,
                                     const ArrayOfTypeValue& ReferenceValues, bool& CreateMetaFolderResult,
                                     QString& NewObjectID)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("CreateMetaFolder"), op);
    Leaf(op, "ObjectID", ObjectID);
    Leaf(op, "ObjectKind", ObjectKind);
    AddNameValues(op, "FieldValues", FieldValues);
    AddTypeValues(op, "ReferenceValues", ReferenceValues);
    TXmlDocPtr answer = Call(QStringLiteral("CreateMetaFolder"), message.get(), true, response);
    CreateMetaFolderResult = BoolOf(response, "CreateMetaFolderResult");
    NewObjectID = YolChildText(response, "NewObjectID");
}

QueryExecuteResult CORSA71WSSoap::QueryExecute(const QString& ObjectType, const ArrayOfQueryItem& QueryItems,
                                               bool SkipEmptyConditions, bool SearchByQueryOrder,
                                               bool SearchSubFolders, bool SearchRelated,
                                               bool SearchRecursive, bool ReturnIDsOnly, int MaxResult,
                                               const QList<QString>& ResultItems)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("QueryExecute"), op);
    Leaf(op, "ObjectType", ObjectType);
    xmlNodePtr items = Group(op, "QueryItems");
    // The items go out in the order of the list, and each enum travels by its name: a default
    // QueryItem sends qrtDbField, qcAnd and qoEqual.
    for (const QueryItem& q : QueryItems) {
        xmlNodePtr item = Group(items, "QueryItem");
        Leaf(item, "RubricType", EnumName(q.RubricType));
        Leaf(item, "RubricID", q.RubricID);
        Leaf(item, "Condition", EnumName(q.Condition));
        Leaf(item, "Operator", EnumName(q.Operator));
        Leaf(item, "Value", q.Value);
    }
    Leaf(op, "SkipEmptyConditions", SkipEmptyConditions);
    Leaf(op, "SearchByQueryOrder", SearchByQueryOrder);
    Leaf(op, "SearchSubFolders", SearchSubFolders);
    Leaf(op, "SearchRelated", SearchRelated);
    Leaf(op, "SearchRecursive", SearchRecursive);
    Leaf(op, "ReturnIDsOnly", ReturnIDsOnly);
    Leaf(op, "MaxResult", MaxResult);
    xmlNodePtr result = Group(op, "ResultItems");
    // Each requested result item becomes an element called "string", the usual XML form of a
    // string array in ASP.NET services.
    for (const QString& r : ResultItems)
        Leaf(result, "string", r);
    TXmlDocPtr answer = Call(QStringLiteral("QueryExecute"), message.get(), false, response);
    xmlNodePtr node = FindXMLChild(response, "QueryExecuteResult");
    QueryExecuteResult r;
    r.schema = YolChildText(node, "schema");
    // A null node gives an empty diffgram and no exception, so an empty text is a possible outcome
    // that callers must expect.
    r.diffgram = DiffgramText(FindXMLChild(node, "diffgram"));
    return r;
}

void CORSA71WSSoap::CreateFileVersion(const QString& ObjectType, const QString& ObjectID,
                                      const QByteArray& FileBytes, DSFileType FileType, int FileVersion,
                                      const QString& FileExtension, const QString& DocumentName,
                                      const QString& VersionDescription, const ArrayOfDSAction& Action,
                                      bool& CreateFileVersionResult, DSVersionInfo& VersionInfo)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("CreateFileVersion"), op);
    Leaf(op, "ObjectType", ObjectType);
    Leaf(op, "ObjectID", ObjectID);
    const QByteArray base64 = FileBytes.toBase64();
    // Goes past Leaf because Base64 holds nothing to filter or escape, which spares a round trip
    // through UTF-16 for the whole file. The text is a third larger than the bytes: 3 MB of file
    // becomes 4 MB in the message.
    xmlNewTextChild(op, op->ns, X("FileBytes"), X(base64.constData()));
    Leaf(op, "FileType", EnumName(FileType));
    Leaf(op, "FileVersion", FileVersion);
    Leaf(op, "FileExtension", FileExtension);
    Leaf(op, "DocumentName", DocumentName);
    Leaf(op, "VersionDescription", VersionDescription);
    xmlNodePtr actions = Group(op, "Action");
    // Each action is a separate element by name, such as acPDF; an empty list leaves an empty
    // Action element.
    for (DSAction a : Action)
        Leaf(actions, "DSAction", EnumName(a));
    TXmlDocPtr answer = Call(QStringLiteral("CreateFileVersion"), message.get(), true, response);
    CreateFileVersionResult = BoolOf(response, "CreateFileVersionResult");
    ReadVersionInfo(FindXMLChild(response, "VersionInfo"), VersionInfo);
}

void CORSA71WSSoap::GetFileVersion(const QString& ObjectType, const QString& ObjectID, DSFileType FileType,
                                   int FileVersion, bool& GetFileVersionResult, QByteArray& FileBytes,
                                   DSVersionInfo& VersionInfo)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("GetFileVersion"), op);
    Leaf(op, "ObjectType", ObjectType);
    Leaf(op, "ObjectID", ObjectID);
    Leaf(op, "FileType", EnumName(FileType));
    Leaf(op, "FileVersion", FileVersion);
    TXmlDocPtr answer = Call(QStringLiteral("GetFileVersion"), message.get(), false, response);
    GetFileVersionResult = BoolOf(response, "GetFileVersionResult");
    // Decoding is strict, so damaged Base64 raises an error instead of yielding a shortened file.
    // The conversion error is turned into ECorsaError to give callers one type for all unreadable
    // answers. GetFileVersionResult is already set by then, while FileBytes and VersionInfo are
    // still untouched.
    try {
        FileBytes = DecodeBase64Strict(YolChildText(response, "FileBytes"));
    } catch (const EConvertError&) {
        throw ECorsaError(QStringLiteral("Het antwoord van Corsa op GetFileVersion is geen geldig bericht."));
    }
    ReadVersionInfo(FindXMLChild(response, "VersionInfo"), VersionInfo);
}

// One operation both makes and removes a relation, depending on Action; either way it is sent with
// CreatesSomething true, so a removal is not treated as a mere query.
bool CORSA71WSSoap::ModObjectRelation(ModObjectRelation_Action Action, const QString& ObjectType_1,
                                      const QString& ObjectID_1, const QString& ObjectType_2,
                                      const QString& ObjectID_2, const QString& RelationTypeID)
{
    xmlNodePtr op = nullptr, response = nullptr;
    TXmlDocPtr message = NewMessage(QStringLiteral("ModObjectRelation"), op);
    Leaf(op, "Action", EnumName(Action));
    Leaf(op, "ObjectType_1", ObjectType_1);
    Leaf(op, "ObjectID_1", ObjectID_1);
    Leaf(op, "ObjectType_2", ObjectType_2);
    Leaf(op, "ObjectID_2", ObjectID_2);
    Leaf(op, "RelationTypeID", RelationTypeID);
    TXmlDocPtr answer = Call(QStringLiteral("ModObjectRelation"), message.get(), true, response);
    return BoolOf(response, "ModObjectRelationResult");
}

std::unique_ptr<CORSA71WSSoap> GetCORSA71WSSoap(bool UseWSDL, const QString& Addr, const QString& Namespace)
{
    // Asking for a WSDL is refused outright rather than ignored, before any proxy is made.
    if (UseWSDL)
        throw ECorsaError(
            QStringLiteral("Corsa wordt alleen op zijn adres aangesproken, niet via een WSDL."));
    // The two defaults work independently: an empty Addr with the namespace "urn:x" gives the
    // local address with "urn:x". Nothing is sent here, so a wrong address only shows at the first
    // call.
    return std::make_unique<CORSA71WSSoap>(Addr.isEmpty() ? QString::fromLatin1(CorsaDefaultAddress) : Addr,
                                           Namespace.isEmpty() ? QString::fromLatin1(CorsaDefaultNamespace)
                                                               : Namespace);
}
