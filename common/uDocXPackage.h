// What every filler of Word (.docx) documents shares: unpacking a package into a folder and
// packing it again with libzip, and the run handling of WordprocessingML on libxml2 (texts
// of runs, splitting runs and paragraphs, copies that drop namespace declarations their new
// place already has).
#pragma once

#include <QString>
#include <QStringList>
#include <libxml/tree.h>
#include <vector>

inline constexpr const char* WordMLNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

namespace WordML {

// An element of the WordprocessingML namespace with that local name.
bool IsW(xmlNodePtr Node, const char* Local);
QString Text(xmlNodePtr Node);
// The text of a w:t; blanks at either end are kept.
void SetText(xmlNodePtr Node, const QString& Value);
QString Attr(xmlNodePtr Node, const char* Name);
void SetAttr(xmlNodePtr Node, const char* Name, const QString& Value);
void RemoveAttr(xmlNodePtr Node, const char* Name);
// The nearest w:<Local> above Node.
xmlNodePtr Ancestor(xmlNodePtr Node, const char* Local);
void Unlink(xmlNodePtr Node);
xmlNodePtr PreviousElement(xmlNodePtr Node);
// Links Copy before Ref / as the last child of Parent and drops its redundant declarations.
xmlNodePtr InsertBefore(xmlNodePtr Ref, xmlNodePtr Copy);
xmlNodePtr Append(xmlNodePtr Parent, xmlNodePtr Copy);
xmlNodePtr DropRedundantNs(xmlNodePtr Copy);
// The w:t elements below Node, in document order.
std::vector<xmlNodePtr> TextsIn(xmlNodePtr Node);
int IndexOf(const std::vector<xmlNodePtr>& List, xmlNodePtr Node);
bool Contains(xmlNodePtr Root, xmlNodePtr Node);
inline xmlNodePtr RunOf(xmlNodePtr TextNode)
{
    return TextNode->parent;
}
// Splits the run of a text node before position Pos of its text: a copy inserted before the
// run keeps the text nodes before it and the text before Pos, the run keeps the rest.
xmlNodePtr SplitRunAt(xmlNodePtr TextNode, int Pos);
// Splits the paragraph of a text node before position Pos of its text, leaving out Skip
// characters there: a copy inserted before the paragraph keeps what stands before, the
// paragraph keeps the rest. Answers the copy.
xmlNodePtr SplitParagraphAt(xmlNodePtr TextNode, int Pos, int Skip);

} // namespace WordML

// Unpacks every entry whose normalised name stays inside Folder; refuses the package
// otherwise (EFileError). Answers the file entries in archive order.
QStringList UnpackDocX(const QString& ZipFile, const QString& Folder);
// Packs the files of Folder (in the given order, then any others) into ZipFile with deflate.
void PackDocX(const QString& Folder, QStringList Files, const QString& ZipFile);
