// TQorXml: one XML document with XPath selection under registered namespaces,
// formatted output and XSLT, for the export screens. Parsing follows the safe rules
// of qorxmllib; a transformation reaches no file or address of its own.
#pragma once

#include "common/StringList.h"
#include "common/qorxmllib.h"

#include <QList>
#include <QString>

class TQorXml {
public:
    TQorXml();
    ~TQorXml();
    TQorXml(const TQorXml&) = delete;
    TQorXml& operator=(const TQorXml&) = delete;

    // Nodes belong to the document: a load replaces it and its nodes with it.
    xmlDocPtr Doc() const { return FDoc.get(); }
    xmlNodePtr DocumentElement() const;
    // The element replaced stays valid (unlinked) while this object lives.
    void SetDocumentElement(xmlNodePtr Node);
    const QString& Error() const { return FError; }
    QString FormattedXML() const;
    // The document's XML text.
    QString XML() const;

    // False with Error set when the text or file is no well-formed XML; the document
    // held before stays.
    bool LoadXML(const QString& XMLString);
    bool Load(const QString& FileName);

    // New elements of this document, not yet linked: append them (xmlAddChild) or
    // free them (xmlFreeNode).
    xmlNodePtr CreateNode(const QString& Name);
    xmlNodePtr CreateNode(const QString& Name, const QString& NamespacePrefix);
    xmlNodePtr CreateNode(const QString& Name, const QString& NamespacePrefix, const QString& NamespaceUri);

    void AddNamespace(const QString& Prefix, const QString& URI);
    // Pairs xmlns:prefix="uri" separated by blanks.
    void AddSelectionNamespaces(const QString& SelectionNamespaces);
    // The registered pairs as xmlns:prefix="uri", separated by blanks.
    QString SelectionNamespaces() const;
    void AddXMLDeclaration(const QString& Version, const QString& Encoding);

    QList<xmlNodePtr> SelectNodes(const QString& QueryString) const;
    // Null when nothing matches.
    xmlNodePtr SelectSingleNode(const QString& QueryString) const;

    // FormattedXML as UTF-8 without a byte-order mark.
    void SaveFormatted(const QString& FileName) const;
    // The document in the encoding its declaration names (UTF-8 without one).
    void Save(const QString& FileName) const;
    QString XslTransform(const QString& Xslt) const;
    // With string parameters of the style sheet, name=value lines; values are passed as
    // literal texts, never evaluated.
    QString XslTransform(const QString& Xslt, const TStringList& Params) const;

private:
    bool Adopt(const QByteArray& Data, const char* Encoding);
    QString Serialize(bool Formatted) const;

    TXmlDocPtr FDoc;
    QString FError;
    TStringList FNameSpaces; // prefix=URI
    QString FDeclaration;    // the "xml" declaration as it is written out, or empty
    std::vector<xmlNodePtr> FDetached;
};
