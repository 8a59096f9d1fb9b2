// The readers of every coupling's SOAP and StUF answers: the first element of a local name
// anywhere in a document (prefixes and namespaces ignored), its text, date, attribute or a
// copy of it as a document of its own; Base64 content as text or file; the StUF dates.
// Documents come from the safe parser (no entities, DTD or network access).
#pragma once

#include "common/SysUtils.h"
#include "common/qorxmllib.h"
#include "common/uYolUtil.h" // DecodeBase64Strict, SaveBase64ToFile

#include <QString>

// The safe parser's document of a text; null when the text is not well-formed.
TXmlDocPtr ParseYolXml(const QString& XmlText);

// A node's text: its text and CDATA descendants joined, whitespace-only pieces left out,
// the whole trimmed at both ends; entity references are not expanded.
QString YolNodeText(xmlNodePtr Node);
// YolNodeText of the first child element of that local name (FindXMLChild).
QString YolChildText(xmlNodePtr Parent, const char* Name);
QString YolChildText(xmlNodePtr Parent, const QString& Name);
// A node and its descendants as XML text (empty for none).
QString YolNodeXml(xmlNodePtr Node);
// The first node the XPath selects (local-name() queries), null when none.
xmlNodePtr SelectFirstNode(xmlDocPtr Doc, const QString& Query);
// The same relative to a node of a document (".//x", "x/y" start there).
xmlNodePtr SelectFirstNodeFrom(xmlNodePtr Context, const QString& Query);

// True when a node was found (an empty element and a missing one both give an empty text).
bool GetNodeTextQry(xmlDocPtr Doc, const QString& Query, QString& Text);
// The procedure form (its own log lines); the name readers below end in it.
void GetNodeTextQuery(xmlDocPtr Doc, const QString& Query, QString& Text);
void GetNodeText(xmlDocPtr Doc, const QString& Name, QString& Text);
void GetNodeText(xmlDocPtr Doc, const QString& ParentName, const QString& ChildName, QString& Text);
// Text that is not well-formed gives an empty text.
void GetNodeText(const QString& XmlText, const QString& Name, QString& Text);
void GetDescendantNodeText(xmlDocPtr Doc, const QString& AncestorName, const QString& Name, QString& Text);

void GetNodeAsDoc(xmlNodePtr Node, TXmlDocPtr& NodeDoc);
void GetNodeAsDocQry(xmlDocPtr Doc, const QString& Query, TXmlDocPtr& NodeDoc);
void GetNodeAsDoc(xmlDocPtr Doc, const QString& Name, TXmlDocPtr& NodeDoc);
void GetNodeAsDoc(xmlDocPtr Doc, const QString& Name1, const QString& Name2, TXmlDocPtr& NodeDoc);
void GetSubNodeAsDoc(xmlDocPtr Doc, const QString& ParentName, const QString& ChildName, TXmlDocPtr& NodeDoc);

TDateTime GetNodeDate(xmlDocPtr Doc, const QString& Name);
// The attribute of that local name in that namespace (empty: no namespace).
void GetNodeAttribute(xmlDocPtr Doc, const QString& Name, const QString& AttributeName,
                      const QString& NamespaceURI, QString& Text);
// Raises EConvertError on Base64 that does not decode.
void GetNodeBase64Text(xmlNodePtr Node, QString& Text);
// DecodeBase64Strict and SaveBase64ToFile (common/uYolUtil) on a node's text.
bool SaveNodeBase64ToFile(xmlNodePtr Node, const QString& FileName);

// StUF dates (yyyymmdd).
void SplitStUFDate(const QString& Text, int& Jaar, int& Maand, int& Dag);
TDateTime StUFDateToDateTime(const QString& Text);
QString DateTimeToStUFDate(bool WithTime, TDateTime DateTime);
