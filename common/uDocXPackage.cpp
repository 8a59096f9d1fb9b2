// Unpacking and packing of Word packages and the run handling shared by the fillers.
#include "common/uDocXPackage.h"

#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/qorxmllib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <zip.h>

namespace WordML {

// Edits WordprocessingML trees through libxml2 and moves packages between a zip file and a folder
// through libzip. Elements are recognised by namespace and local name, not by prefix. Both split
// functions work by deep copy: the copy goes in before the original, and since TextsIn lists both
// in the same order, one index finds the split text in each; surplus nodes on either side are then
// freed. The file list that UnpackDocX answers can be passed to PackDocX to keep the archive
// order.
bool IsW(xmlNodePtr Node, const char* Local)
{
    return Node && Node->type == XML_ELEMENT_NODE && Node->ns && Node->ns->href &&
           xmlStrcmp(Node->ns->href, BAD_CAST WordMLNamespace) == 0 &&
           xmlStrcmp(Node->name, BAD_CAST Local) == 0;
}

QString Text(xmlNodePtr Node)
{
    return GetXMLNodeText(Node);
}

void SetText(xmlNodePtr Node, const QString& Value)
{
    // A value holding a character XML 1.0 cannot carry would make the part unreadable.
    SetXMLNodeText(Node, XmlCharactersOnly(Value));
    // Sets xml:space to preserve, without which Word drops blanks at the ends.
    if (Value.startsWith(u' ') || Value.endsWith(u' '))
        xmlNodeSetSpacePreserve(Node, 1);
}

QString Attr(xmlNodePtr Node, const char* Name)
{
    // Finds the attribute by local name whatever its namespace, and hands out a copy that must be
    // freed. A missing attribute gives a null string.
    xmlChar* value = xmlGetProp(Node, BAD_CAST Name);
    const QString result = value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
    xmlFree(value);
    return result;
}

void SetAttr(xmlNodePtr Node, const char* Name, const QString& Value)
{
    // A prefix in Name is resolved against the namespaces in scope at Node, so its declaration
    // must already be reachable from there.
    xmlSetProp(Node, BAD_CAST Name, BAD_CAST Value.toUtf8().constData());
}

void RemoveAttr(xmlNodePtr Node, const char* Name)
{
    if (xmlAttrPtr attr = xmlHasProp(Node, BAD_CAST Name))
        xmlRemoveProp(attr);
}

xmlNodePtr Ancestor(xmlNodePtr Node, const char* Local)
{
    // Starts at the parent, so Node itself is never the answer.
    for (xmlNodePtr n = Node ? Node->parent : nullptr; n; n = n->parent)
        if (IsW(n, Local))
            return n;
    return nullptr;
}

void Unlink(xmlNodePtr Node)
{
    // Freeing does not detach, so the node is unlinked first. Its whole subtree goes with it, and
    // pointers into that must not be used afterwards.
    xmlUnlinkNode(Node);
    xmlFreeNode(Node);
}

xmlNodePtr PreviousElement(xmlNodePtr Node)
{
    for (xmlNodePtr n = Node->prev; n; n = n->prev)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

// Moves the element, its attributes and the elements below from one declaration to another,
// compared by pointer. DropRedundantNs needs this before it frees a declaration that nodes still
// point to.
void Repoint(xmlNodePtr Node, xmlNsPtr From, xmlNsPtr To)
{
    if (Node->ns == From)
        Node->ns = To;
    for (xmlAttrPtr a = Node->properties; a; a = a->next)
        if (a->ns == From)
            a->ns = To;
    for (xmlNodePtr c = Node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            Repoint(c, From, To);
}

// A copied element carries its own namespace declarations; once linked, the ones its new
// place already declares go again.
xmlNodePtr DropRedundantNs(xmlNodePtr Copy)
{
    if (Copy->type != XML_ELEMENT_NODE || !Copy->parent || Copy->parent->type != XML_ELEMENT_NODE)
        return Copy;
    // Points at the link that leads to the current declaration, so the first one and a later one
    // are removed in the same way.
    xmlNsPtr* link = &Copy->nsDef;
    while (xmlNsPtr ns = *link) {
        // The search begins at the parent; from Copy it would find the very declaration under
        // test.
        xmlNsPtr outer = xmlSearchNs(Copy->doc, Copy->parent, ns->prefix);
        // The same prefix may be bound to another namespace outside, and then the declaration has
        // to stay.
        if (outer && xmlStrEqual(outer->href, ns->href)) {
            Repoint(Copy, ns, outer);
            *link = ns->next;
            ns->next = nullptr;
            xmlFreeNs(ns);
        } else {
            link = &ns->next;
        }
    }
    return Copy;
}

xmlNodePtr InsertBefore(xmlNodePtr Ref, xmlNodePtr Copy)
{
    // Linking comes first, because redundant declarations are found through the parent.
    xmlAddPrevSibling(Ref, Copy);
    return DropRedundantNs(Copy);
}

xmlNodePtr Append(xmlNodePtr Parent, xmlNodePtr Copy)
{
    xmlAddChild(Parent, Copy);
    return DropRedundantNs(Copy);
}

// Goes depth first and does not descend into a w:t, which gives document order.
void CollectTexts(xmlNodePtr Node, std::vector<xmlNodePtr>& Result)
{
    for (xmlNodePtr c = Node->children; c; c = c->next) {
        if (IsW(c, "t"))
            Result.push_back(c);
        else if (c->type == XML_ELEMENT_NODE)
            CollectTexts(c, Result);
    }
}

// The w:t elements below Node, in document order.
std::vector<xmlNodePtr> TextsIn(xmlNodePtr Node)
{
    std::vector<xmlNodePtr> result;
    CollectTexts(Node, result);
    return result;
}

int IndexOf(const std::vector<xmlNodePtr>& List, xmlNodePtr Node)
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i] == Node)
            return int(i);
    return -1;
}

bool Contains(xmlNodePtr Root, xmlNodePtr Node)
{
    // Climbs from Node, so Root counts as containing itself.
    for (xmlNodePtr n = Node; n; n = n->parent)
        if (n == Root)
            return true;
    return false;
}

// Splits the run of a text node before position Pos of its text: a copy inserted before the
// run keeps the text nodes before it and the text before Pos, the run keeps the rest.
xmlNodePtr SplitRunAt(xmlNodePtr TextNode, int Pos)
{
    xmlNodePtr run = RunOf(TextNode);
    std::vector<xmlNodePtr> texts = TextsIn(run);
    const int k = IndexOf(texts, TextNode);
    xmlNodePtr copy = xmlCopyNode(run, 1);
    InsertBefore(run, copy);
    std::vector<xmlNodePtr> copies = TextsIn(copy);
    const QString text = Text(TextNode);
    // With texts "ab", "cdef", "g" and a split in the second at 2, the copy ends as "ab", "cd" and
    // the run as "ef", "g".
    SetText(copies[k], text.left(Pos));
    for (size_t j = k + 1; j < copies.size(); ++j)
        Unlink(copies[j]);
    SetText(TextNode, text.mid(Pos));
    for (int j = 0; j < k; ++j)
        Unlink(texts[j]);
    return copy;
}

xmlNodePtr SplitParagraphAt(xmlNodePtr TextNode, int Pos, int Skip)
{
    xmlNodePtr para = Ancestor(TextNode, "p");
    xmlNodePtr copy = xmlCopyNode(para, 1);
    InsertBefore(para, copy);
    const std::vector<xmlNodePtr> texts = TextsIn(para);
    const std::vector<xmlNodePtr> copies = TextsIn(copy);
    const int k = IndexOf(texts, TextNode);
    const QString text = Text(TextNode);
    xmlNodePtr keepRun = RunOf(TextNode);
    xmlNodePtr keepCopyRun = RunOf(copies[k]);
    SetText(copies[k], text.left(Pos));
    // Several texts can share a run, and the set makes sure each run is freed once. Freeing waits
    // until both loops are done, as they still read the parents of these texts.
    QSet<xmlNodePtr> drop;
    for (size_t j = k + 1; j < copies.size(); ++j)
        if (RunOf(copies[j]) != keepCopyRun)
            drop.insert(RunOf(copies[j]));
    // For "one;two" with Pos 3 and Skip 1 the copy keeps "one" and the paragraph "two".
    SetText(TextNode, text.mid(Pos + Skip));
    for (int j = 0; j < k; ++j)
        if (RunOf(texts[j]) != keepRun)
            drop.insert(RunOf(texts[j]));
    for (xmlNodePtr run : drop)
        Unlink(run);
    return copy;
}

} // namespace WordML

// Unpacks every entry whose normalised name stays inside Folder; refuses the template
// otherwise. Answers the file entries in archive order.
QStringList UnpackDocX(const QString& ZipFile, const QString& Folder)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(ZipFile).constData(), ZIP_RDONLY, &error);
    if (!za)
        throw EFileError(Format("Could not open template %s as a zip file", ZipFile));
    QStringList files;
    // Absolute and without a trailing slash, which the prefix test and the cut at root.size() + 1
    // rely on.
    const QString root = QDir::cleanPath(QDir(Folder).absolutePath());
    try {
        const zip_int64_t count = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            QString name = QString::fromUtf8(raw ? raw : "");
            // Backslashes count as separators from here on, so the test below sees them as well.
            name.replace(u'\\', u'/');
            const bool isFolder = name.endsWith(u'/');
            const QString path = QDir::cleanPath(root + u'/' + name);
            // With root /tmp/a, "x/../../ab" cleans to /tmp/ab; the slash in the prefix keeps that
            // from passing as a child. An entry without a name is refused too. Entries written
            // before the refusal stay in the folder.
            if (name.isEmpty() || name.startsWith(u'/') || !path.startsWith(root + u'/'))
                throw EFileError(Format("Template entry %s lies outside the template", name));
            if (isFolder) {
                QDir().mkpath(path);
                continue;
            }
            // An archive need not have entries for its folders.
            QDir().mkpath(QFileInfo(path).absolutePath());
            zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!zf)
                throw EFileError(Format("Could not read template entry %s", name));
            QFile out(path);
            bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            char buffer[65536];
            zip_int64_t n;
            while (ok && (n = zip_fread(zf, buffer, sizeof buffer)) > 0)
                ok = out.write(buffer, n) == n;
            // n has a value only if the file opened, hence ok is tested first.
            if (ok && n < 0)
                ok = false;
            // Closed before the throw, so a failed write does not leak the entry.
            zip_fclose(zf);
            if (!ok)
                throw EFileError(Format("Could not unpack template entry %s", name));
            files << path.mid(root.size() + 1);
        }
    } catch (...) {
        zip_discard(za);
        throw;
    }
    zip_discard(za);
    return files;
}

// Packs the files of Folder (in the given order, then any others) into ZipFile with deflate.
void PackDocX(const QString& Folder, QStringList Files, const QString& ZipFile)
{
    QDir dir(Folder);
    const QString root = QDir::cleanPath(dir.absolutePath());
    std::function<void(const QString&)> walk = [&](const QString& sub) {
        // Hidden is needed for names that begin with a dot, such as _rels/.rels of a Word package.
        // Links are left out.
        for (const QFileInfo& fi : QDir(sub).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::NoSymLinks)) {
            const QString rel = fi.absoluteFilePath().mid(root.size() + 1);
            if (fi.isDir())
                walk(fi.absoluteFilePath());
            else if (!Files.contains(rel))
                Files << rel;
        }
    };
    walk(root);
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(ZipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        throw EFileError(Format("Could not create %s", ZipFile));
    for (const QString& rel : Files) {
        const QByteArray path = QFile::encodeName(root + u'/' + rel);
        // This only names the file: libzip reads it during zip_close, so the folder must stay
        // until then.
        zip_source_t* src = zip_source_file(za, path.constData(), 0, -1);
        // Overwriting makes a name listed twice end as one entry.
        const zip_int64_t index =
            src ? zip_file_add(za, rel.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // The archive owns the source once the add succeeds; after a failure it is still ours to
        // free.
        if (index < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            throw EFileError(Format("Could not add %s to %s", rel, ZipFile));
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    // The zip is written here. A failed close leaves the archive open, so its error text is read
    // before it is discarded.
    if (zip_close(za) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        throw EFileError(Format("Could not write %s: %s", ZipFile, reason));
    }
}
