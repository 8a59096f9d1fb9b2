// Corsa71WS: the operations of Corsa's document web service that the coupling calls, as
// document-style SOAP 1.1 messages built with libxml2 and posted through the transport. The
// types travel in the service's namespace under their own names ("Name" and "Type" for
// Name_ and Type_), byte arrays as Base64; answers are read with the safe parser.
#pragma once

#include "common/Exception.h"
#include "common/qorxmllib.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

QOR_DECLARE_EXCEPTION(ECorsaError, Exception)

enum class QueryRubricType {
    qrtDbField,
    qrtRelatedDbField,
    qrtReference,
    qrtProcedureField,
    qrtConstantValueField,
    qrtSearchWord,
    qrtFullText
};
enum class QueryCondition { qcAnd, qcOr, qcNot };
enum class QueryOperator {
    qoSmaller,
    qoSmallerOrEqual,
    qoEqual,
    qoUnEqual,
    qoLarger,
    qoLargerOrEqual,
    qoStartsWith,
    qoContains
};
enum class DSFileType { ftNative, ftArchive, ftOCRtext };
enum class DSAction { acPDF, acOCR, acFTI, acTMB };
enum class ModObjectRelation_Action { MORA_Create, MORA_Delete };

// The names on the wire.
QString EnumName(QueryRubricType Value);
QString EnumName(QueryCondition Value);
QString EnumName(QueryOperator Value);
QString EnumName(DSFileType Value);
QString EnumName(DSAction Value);
QString EnumName(ModObjectRelation_Action Value);

struct NameValue {
    QString Name_;
    QString Value;
};
struct TypeValue {
    QString Type_;
    QString Value;
};
struct QueryItem {
    QueryRubricType RubricType = QueryRubricType::qrtDbField;
    QString RubricID;
    QueryCondition Condition = QueryCondition::qcAnd;
    QueryOperator Operator = QueryOperator::qoEqual;
    QString Value;
};
struct QueryExecuteResult {
    QString schema;
    QString diffgram;
};
struct DSVersionInfo {
    QString ObjectType, ObjectID, ObjectKind, DeviceID;
    int Version = 0;
    QString VersionDate, VersionTime, Author, FileExtension;
    int FileSize = 0;
    QString VersionDescription, DocumentName;
    bool FTI = false, PDF = false, OCR = false;
};
using ArrayOfNameValue = QList<NameValue>;
using ArrayOfQueryItem = QList<QueryItem>;
using ArrayOfTypeValue = QList<TypeValue>;
using ArrayOfDSAction = QList<DSAction>;

// The proxy of the service: one instance per connection, every call a blocking post.
// Service faults and answers that do not read raise ECorsaError; transport failures raise
// the transport's errors.
class CORSA71WSSoap {
public:
    CORSA71WSSoap(QString Address, QString Namespace);

    const QString& Address() const { return FAddress; }
    const QString& Namespace() const { return FNamespace; }

    QString LastErrorMessage();
    // The password goes to the peer as its contract demands; the log shows it masked.
    bool Connect(const QString& ApplicationID, const QString& ConnectionID, const QString& UserName,
                 const QString& Password, bool EncodedPass);
    bool Disconnect();
    void CreateMetaDocument(const QString& ObjectID, const QString& ObjectKind,
                            const ArrayOfNameValue& FieldValues, const ArrayOfTypeValue& ReferenceValues,
                            const QString& DuplicateID, const QString& DSPTemplateID,
                            bool& CreateMetaDocumentResult, QString& NewObjectID);
    void CreateMetaFolder(const QString& ObjectID, const QString& ObjectKind,
                          const ArrayOfNameValue& FieldValues, const ArrayOfTypeValue& ReferenceValues,
                          bool& CreateMetaFolderResult, QString& NewObjectID);
    QueryExecuteResult QueryExecute(const QString& ObjectType, const ArrayOfQueryItem& QueryItems,
                                    bool SkipEmptyConditions, bool SearchByQueryOrder, bool SearchSubFolders,
                                    bool SearchRelated, bool SearchRecursive, bool ReturnIDsOnly,
                                    int MaxResult, const QList<QString>& ResultItems);
    void CreateFileVersion(const QString& ObjectType, const QString& ObjectID, const QByteArray& FileBytes,
                           DSFileType FileType, int FileVersion, const QString& FileExtension,
                           const QString& DocumentName, const QString& VersionDescription,
                           const ArrayOfDSAction& Action, bool& CreateFileVersionResult,
                           DSVersionInfo& VersionInfo);
    void GetFileVersion(const QString& ObjectType, const QString& ObjectID, DSFileType FileType,
                        int FileVersion, bool& GetFileVersionResult, QByteArray& FileBytes,
                        DSVersionInfo& VersionInfo);
    bool ModObjectRelation(ModObjectRelation_Action Action, const QString& ObjectType_1,
                           const QString& ObjectID_1, const QString& ObjectType_2, const QString& ObjectID_2,
                           const QString& RelationTypeID);

private:
    // A message with its operation element (in the service's namespace) to fill.
    TXmlDocPtr NewMessage(const QString& Operation, xmlNodePtr& Op) const;
    // Posts the message; answers the answer's document with Response on the operation's
    // response element.
    TXmlDocPtr Call(const QString& Operation, xmlDocPtr Message, bool CreatesSomething, xmlNodePtr& Response,
                    const QStringList& Secrets = {});

    QString FAddress;
    QString FNamespace;
};

// Used when an area names no address: the service on the local machine.
inline constexpr const char* CorsaDefaultAddress = "http://localhost/CORSA71WS/CORSA71WS.asmx";
// The namespace when an area names none.
inline constexpr const char* CorsaDefaultNamespace = "urn:corsa71ws";

// UseWSDL is not offered (the coupling always asks by address); an empty address is the
// default endpoint.
std::unique_ptr<CORSA71WSSoap> GetCORSA71WSSoap(bool UseWSDL, const QString& Addr, const QString& Namespace);
