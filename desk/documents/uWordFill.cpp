// The Word filling on WordprocessingML. The body is read as one text (a carriage return
// after every paragraph) whose positions map back onto the w:t elements; every change is
// made on the elements and the text is read again afterwards.
#include "desk/documents/uWordFill.h"

#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/uDocXPackage.h"
#include "common/uLog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <map>
#include <set>

using namespace WordML;

namespace {

const char* const RelNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const PackageRelNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const ContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
const char* const NumberingRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
const char* const MainDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

void Log(const QString& Text)
{
    ::Log().AddLog(ltDebug, Text);
}

xmlNodePtr FirstW(xmlNodePtr Parent, const char* Local)
{
    for (xmlNodePtr c = Parent ? Parent->children : nullptr; c; c = c->next)
        if (IsW(c, Local))
            return c;
    return nullptr;
}

QString WAttr(xmlNodePtr Node, const char* Name)
{
    xmlChar* v = xmlGetNsProp(Node, BAD_CAST Name, BAD_CAST WordMLNamespace);
    const QString result = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return result;
}

void SetWAttr(xmlNodePtr Node, const char* Name, const QString& Value)
{
    for (xmlAttrPtr a = Node->properties; a; a = a->next)
        if (a->ns && xmlStrEqual(a->ns->href, BAD_CAST WordMLNamespace) &&
            xmlStrEqual(a->name, BAD_CAST Name)) {
            xmlSetNsProp(Node, a->ns, BAD_CAST Name, BAD_CAST Value.toUtf8().constData());
            return;
        }
}

void SetPreservedText(xmlNodePtr T, const QString& Value)
{
    SetText(T, Value);
    xmlNodeSetSpacePreserve(T, 1);
}

// --- the text of a story ---------------------------------------------------------------

struct TSeg {
    xmlNodePtr T;
    int Start; // in the whole text
    int Len;
};

struct TPara {
    xmlNodePtr P;
    int Start;
    int Len; // the carriage return follows at Start + Len
    std::vector<TSeg> Segs;
};

struct TFlat {
    QString Text;
    std::vector<TPara> Paras;

    int ParaAt(int Pos) const
    {
        for (size_t i = 0; i < Paras.size(); ++i)
            if (Pos >= Paras[i].Start && Pos <= Paras[i].Start + Paras[i].Len)
                return int(i);
        return -1;
    }
};

bool IsSkipped(xmlNodePtr Node)
{
    // Text boxes are stories of their own; a fallback repeats its alternative.
    return IsW(Node, "txbxContent") ||
           (Node->type == XML_ELEMENT_NODE && xmlStrEqual(Node->name, BAD_CAST "Fallback"));
}

void CollectSegs(xmlNodePtr Node, TFlat& F, TPara& P)
{
    for (xmlNodePtr c = Node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || IsSkipped(c))
            continue;
        if (IsW(c, "t")) {
            const QString t = Text(c);
            P.Segs.push_back({c, int(F.Text.size()), int(t.size())});
            F.Text += t;
        } else {
            CollectSegs(c, F, P);
        }
    }
}

void CollectParas(xmlNodePtr Node, TFlat& F)
{
    for (xmlNodePtr c = Node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || IsSkipped(c))
            continue;
        if (IsW(c, "p")) {
            TPara p{c, int(F.Text.size()), 0, {}};
            CollectSegs(c, F, p);
            p.Len = int(F.Text.size()) - p.Start;
            F.Text += u'\r';
            F.Paras.push_back(std::move(p));
        } else {
            CollectParas(c, F);
        }
    }
}

TFlat Flatten(xmlNodePtr Root)
{
    TFlat f;
    if (Root)
        CollectParas(Root, f);
    return f;
}

// Replaces the characters [From, To) of one paragraph by Value, which goes into the w:t where
// From lies (or the last one before it).
void ReplaceInPara(TPara& P, int From, int To, const QString& Value)
{
    bool placed = false;
    for (TSeg& s : P.Segs) {
        const int a = std::max(From, s.Start);
        const int b = std::min(To, s.Start + s.Len);
        const bool owns =
            !placed && From >= s.Start && (From < s.Start + s.Len || (From == To && From == s.Start + s.Len));
        if (!owns && a >= b)
            continue;
        const QString t = Text(s.T);
        QString n;
        if (owns) {
            n = t.left(From - s.Start) + Value + t.mid(std::max(0, std::min(To, s.Start + s.Len) - s.Start));
            placed = true;
        } else {
            n = t.left(a - s.Start) + t.mid(b - s.Start);
        }
        SetPreservedText(s.T, n);
    }
    if (!placed && !Value.isEmpty()) {
        // No text where the change starts: a run of its own at the paragraph's end.
        xmlNodePtr r = xmlNewChild(P.P, P.P->ns, BAD_CAST "r", nullptr);
        xmlNodePtr t = xmlNewChild(r, P.P->ns, BAD_CAST "t", nullptr);
        SetPreservedText(t, Value);
    }
}

bool HasContent(xmlNodePtr Para)
{
    for (xmlNodePtr t : TextsIn(Para))
        if (!Text(t).isEmpty())
            return true;
    std::function<bool(xmlNodePtr)> visual = [&](xmlNodePtr n) {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (IsW(c, "drawing") || IsW(c, "pict") || IsW(c, "object") || IsW(c, "sectPr"))
                return true;
            if (c->type == XML_ELEMENT_NODE && visual(c))
                return true;
        }
        return false;
    };
    return visual(Para);
}

// Moves the content of From (not its properties) to the start of Into and removes From.
void MergeInto(xmlNodePtr From, xmlNodePtr Into)
{
    xmlNodePtr anchor = FirstW(Into, "pPr");
    anchor = anchor ? anchor->next : Into->children;
    for (xmlNodePtr c = From->children, next; c; c = next) {
        next = c->next;
        if (IsW(c, "pPr"))
            continue;
        xmlUnlinkNode(c);
        if (anchor)
            xmlAddPrevSibling(anchor, c);
        else
            xmlAddChild(Into, c);
    }
    Unlink(From);
}

// Removes [S, E) of the text: paragraphs wholly inside go, rows and tables all of whose
// paragraphs go are removed, the paragraphs at both ends lose their share and join when they
// share a parent.
void DeleteRange(TFlat& F, int S, int E)
{
    std::vector<int> full;
    std::vector<int> partial;
    for (size_t i = 0; i < F.Paras.size(); ++i) {
        const TPara& p = F.Paras[i];
        const int end = p.Start + p.Len;
        if (end + 1 <= S || p.Start >= E)
            continue;
        if (S <= p.Start && end + 1 <= E)
            full.push_back(int(i));
        else
            partial.push_back(int(i));
    }
    QSet<xmlNodePtr> gone;
    for (int i : full)
        gone.insert(F.Paras[i].P);
    // Rows and tables whose every paragraph goes.
    QSet<xmlNodePtr> containers;
    for (int i : full)
        for (xmlNodePtr n = F.Paras[i].P->parent; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
            if (!IsW(n, "tr") && !IsW(n, "tbl"))
                continue;
            bool all = true;
            for (const TPara& p : F.Paras)
                if (Contains(n, p.P) && !gone.contains(p.P)) {
                    all = false;
                    break;
                }
            if (all)
                containers.insert(n);
        }
    for (int i : partial) {
        TPara& p = F.Paras[i];
        ReplaceInPara(p, std::max(S, p.Start), std::min(E, p.Start + p.Len), QString());
    }
    if (partial.size() >= 2) {
        TPara& first = F.Paras[partial.front()];
        TPara& last = F.Paras[partial.back()];
        if (first.Start + first.Len < E && first.P->parent == last.P->parent)
            MergeInto(first.P, last.P);
    }
    QSet<xmlNodePtr> cells;
    auto inContainer = [&](xmlNodePtr n) {
        for (xmlNodePtr a = n->parent; a; a = a->parent)
            if (containers.contains(a))
                return true;
        return false;
    };
    for (int i : full) {
        xmlNodePtr p = F.Paras[i].P;
        if (inContainer(p))
            continue;
        if (xmlNodePtr ppr = FirstW(p, "pPr"); ppr && FirstW(ppr, "sectPr")) {
            // The paragraph ends a section: it stays, empty.
            for (xmlNodePtr c = p->children, next; c; c = next) {
                next = c->next;
                if (!IsW(c, "pPr"))
                    Unlink(c);
            }
            continue;
        }
        if (IsW(p->parent, "tc"))
            cells.insert(p->parent);
        Unlink(p);
    }
    // The outermost first chosen, then removed: removing one frees the containers inside it.
    QList<xmlNodePtr> outermost;
    for (xmlNodePtr c : containers)
        if (!inContainer(c))
            outermost << c;
    for (xmlNodePtr c : outermost) {
        if (IsW(c->parent, "tc"))
            cells.insert(c->parent);
        Unlink(c);
    }
    for (xmlNodePtr tc : cells)
        if (!FirstW(tc, "p"))
            xmlNewChild(tc, tc->ns, BAD_CAST "p", nullptr);
}

// Replaces [S, E) inside one paragraph; across paragraphs only deleting is possible.
void ReplaceFlat(TFlat& F, int S, int E, const QString& Value)
{
    const int k = F.ParaAt(S);
    if (k >= 0 && E <= F.Paras[k].Start + F.Paras[k].Len)
        ReplaceInPara(F.Paras[k], S, E, Value);
    else if (Value.isEmpty())
        DeleteRange(F, S, E);
    else
        throw EWordFillError(
            Format("Tekst over meer alinea's kan niet worden vervangen: '%s'", F.Text.mid(S, E - S)));
}

// Line feeds in the texts of a paragraph start new paragraphs.
void SplitLineFeeds(xmlNodePtr Para)
{
    for (;;) {
        xmlNodePtr found = nullptr;
        for (xmlNodePtr t : TextsIn(Para))
            if (Text(t).contains(u'\n')) {
                found = t;
                break;
            }
        if (!found)
            return;
        const QString t = Text(found);
        int at = int(t.indexOf(u'\n'));
        int skip = 1;
        if (at > 0 && t[at - 1] == u'\r') {
            --at;
            skip = 2;
        }
        SplitParagraphAt(found, at, skip);
    }
}

// The tags of a text by the collecting rule: "<" marks a possible start, a blank cancels it,
// ">" after a possible start closes a tag and the start stays marked.
struct THit {
    int Start; // of "<"
    int End;   // after ">"
    QString Tag;
};

std::vector<THit> ScanTags(const QString& Text, int From, int To)
{
    std::vector<THit> hits;
    int start = -1;
    for (int i = From; i < To; ++i) {
        const QChar c = Text[i];
        if (c == u'<')
            start = i;
        else if (c == u' ' || c == u'\r')
            start = -1;
        else if (c == u'>' && start >= 0)
            hits.push_back({start, i + 1, Text.mid(start + 1, i - start - 1)});
    }
    return hits;
}

// Replaces hits of one paragraph by their values; a hit overlapping an earlier one is left.
void ReplaceHits(TPara& P, const std::vector<std::pair<THit, QString>>& Hits)
{
    std::vector<const std::pair<THit, QString>*> kept;
    int lastEnd = -1;
    for (const auto& h : Hits)
        if (h.first.Start >= lastEnd) {
            kept.push_back(&h);
            lastEnd = h.first.End;
        }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        ReplaceInPara(P, (*it)->first.Start, (*it)->first.End, (*it)->second);
    SplitLineFeeds(P.P);
}

struct TWord {
    int Start;
    int End;
    QString Text;
};

bool IsWordChar(QChar C)
{
    return C.isLetterOrNumber() || C == u'_';
}

// The words as the word processor counts them: a run of letters and digits, a single other
// sign or a paragraph mark, each with the blanks that follow it.
std::vector<TWord> Words(const QString& Text)
{
    std::vector<TWord> words;
    int i = 0;
    const int n = int(Text.size());
    while (i < n) {
        const int start = i;
        if (Text[i] == u'\r') {
            ++i;
        } else if (Text[i] == u' ' && words.empty()) {
            while (i < n && Text[i] == u' ')
                ++i;
        } else if (IsWordChar(Text[i])) {
            while (i < n && IsWordChar(Text[i]))
                ++i;
        } else {
            ++i;
        }
        if (Text[start] != u'\r')
            while (i < n && Text[i] == u' ')
                ++i;
        words.push_back({start, i, Text.mid(start, i - start)});
    }
    return words;
}

QString DayNumberText(const QString& Value)
{
    bool ok = false;
    const qint64 days = Value.trimmed().toLongLong(&ok);
    if (!ok)
        return Value;
    return QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("dd-MM-yyyy"));
}

xmlNodePtr ChildElement(xmlNodePtr Parent, const QString& Name)
{
    for (xmlNodePtr c = Parent ? Parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE &&
            QString::fromUtf8(reinterpret_cast<const char*>(c->name)).compare(Name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QString ItemValue(xmlNodePtr Item, const QString& Field)
{
    QString value;
    if (xmlNodePtr c = ChildElement(Item, Field)) {
        value = Text(c);
    } else {
        for (xmlAttrPtr a = Item->properties; a; a = a->next)
            if (QString::fromUtf8(reinterpret_cast<const char*>(a->name))
                    .compare(Field, Qt::CaseInsensitive) == 0) {
                xmlChar* v = xmlNodeListGetString(Item->doc, a->children, 1);
                value = QString::fromUtf8(reinterpret_cast<const char*>(v));
                xmlFree(v);
                break;
            }
    }
    if (Field.contains(QLatin1String("datum")))
        value = DayNumberText(value);
    if (Field == QLatin1String("verandering"))
        value.replace(u'*', QChar(0x00B2));
    return value;
}

// --- the package ----------------------------------------------------------------------

struct TPackage {
    std::unique_ptr<QTemporaryDir> Dir;
    QStringList Entries;
    std::map<QString, TXmlDocPtr> Docs;
    int Imports = 0;

    QString Path(const QString& Part) const { return Dir->path() + u'/' + Part; }

    void Open(const QString& File)
    {
        Dir = std::make_unique<QTemporaryDir>();
        if (!Dir->isValid())
            throw EWordFillError(Format("Kan geen tijdelijke map maken voor %s", File));
        try {
            Entries = UnpackDocX(File, Dir->path());
        } catch (const Exception& e) {
            throw EWordFillError(Format("%s is geen leesbaar Word-document (%s)", File, e.Message()));
        }
        if (!QFileInfo::exists(Path(QStringLiteral("word/document.xml"))))
            throw EWordFillError(
                Format("%s is geen leesbaar Word-document (word/document.xml ontbreekt)", File));
        Doc(QStringLiteral("word/document.xml"), File);
        Doc(QStringLiteral("[Content_Types].xml"), File);
    }

    bool Has(const QString& Part) const { return Docs.count(Part) || QFileInfo::exists(Path(Part)); }

    xmlDocPtr Doc(const QString& Part, const QString& Source = QString())
    {
        auto it = Docs.find(Part);
        if (it != Docs.end())
            return it->second.get();
        QFile f(Path(Part));
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        TXMLParseError error;
        TXmlDocPtr doc = ParseXMLSafely(f.readAll(), error);
        if (!doc)
            throw EWordFillError(Format("%s is geen leesbaar Word-document (%s: %s)",
                                        Source.isEmpty() ? Part : Source, Part, error.Reason));
        xmlDocPtr raw = doc.get();
        Docs[Part] = std::move(doc);
        return raw;
    }

    void Adopt(const QString& Part, TXmlDocPtr Doc)
    {
        Docs[Part] = std::move(Doc);
        if (!Entries.contains(Part))
            Entries << Part;
    }

    xmlNodePtr Body()
    {
        return FirstW(xmlDocGetRootElement(Doc(QStringLiteral("word/document.xml"))), "body");
    }

    static QString RelsOf(const QString& Part)
    {
        const int slash = int(Part.lastIndexOf(u'/'));
        return Part.left(slash + 1) + QStringLiteral("_rels/") + Part.mid(slash + 1) +
               QStringLiteral(".rels");
    }

    // The relationships of a part: id -> (type, target, external).
    struct TRel {
        QString Type;
        QString Target;
        bool External = false;
    };
    QHash<QString, TRel> Rels(const QString& Part)
    {
        QHash<QString, TRel> result;
        xmlDocPtr d = Doc(RelsOf(Part));
        for (xmlNodePtr r = d ? xmlDocGetRootElement(d)->children : nullptr; r; r = r->next)
            if (r->type == XML_ELEMENT_NODE)
                result.insert(
                    Attr(r, "Id"),
                    {Attr(r, "Type"), Attr(r, "Target"),
                     Attr(r, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0});
        return result;
    }

    QString AddRel(const QString& Part, const TRel& Rel)
    {
        const QString relsPart = RelsOf(Part);
        xmlDocPtr d = Doc(relsPart);
        if (!d) {
            TXMLParseError e;
            Adopt(relsPart,
                  ParseXMLSafely(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                            "<Relationships xmlns=\"") +
                                     PackageRelNamespace + "\"/>",
                                 e));
            d = Doc(relsPart);
        }
        xmlNodePtr root = xmlDocGetRootElement(d);
        QSet<QString> ids;
        for (xmlNodePtr r = root->children; r; r = r->next)
            if (r->type == XML_ELEMENT_NODE)
                ids.insert(Attr(r, "Id"));
        int n = ids.size() + 1;
        while (ids.contains(QStringLiteral("rIdJ%1").arg(n)))
            ++n;
        const QString id = QStringLiteral("rIdJ%1").arg(n);
        xmlNodePtr r = xmlNewChild(root, root->ns, BAD_CAST "Relationship", nullptr);
        SetAttr(r, "Id", id);
        SetAttr(r, "Type", Rel.Type);
        SetAttr(r, "Target", Rel.Target);
        if (Rel.External)
            SetAttr(r, "TargetMode", QStringLiteral("External"));
        return id;
    }

    void EnsureDefaultType(const QString& Extension, const QString& Type)
    {
        xmlNodePtr root = xmlDocGetRootElement(Doc(QStringLiteral("[Content_Types].xml")));
        for (xmlNodePtr c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Default") &&
                Attr(c, "Extension").compare(Extension, Qt::CaseInsensitive) == 0)
                return;
        xmlNodePtr d = xmlNewNode(root->ns, BAD_CAST "Default");
        SetAttr(d, "Extension", Extension);
        SetAttr(d, "ContentType", Type);
        if (root->children)
            xmlAddPrevSibling(root->children, d);
        else
            xmlAddChild(root, d);
    }

    QString DefaultType(const QString& Extension)
    {
        xmlNodePtr root = xmlDocGetRootElement(Doc(QStringLiteral("[Content_Types].xml")));
        for (xmlNodePtr c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Default") &&
                Attr(c, "Extension").compare(Extension, Qt::CaseInsensitive) == 0)
                return Attr(c, "ContentType");
        return QStringLiteral("application/octet-stream");
    }

    void SetOverride(const QString& PartName, const QString& Type)
    {
        xmlNodePtr root = xmlDocGetRootElement(Doc(QStringLiteral("[Content_Types].xml")));
        for (xmlNodePtr c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Override") &&
                Attr(c, "PartName") == PartName) {
                SetAttr(c, "ContentType", Type);
                return;
            }
        xmlNodePtr o = xmlNewChild(root, root->ns, BAD_CAST "Override", nullptr);
        SetAttr(o, "PartName", PartName);
        SetAttr(o, "ContentType", Type);
    }

    void Save(const QString& Target)
    {
        for (auto& [part, doc] : Docs) {
            xmlChar* mem = nullptr;
            int size = 0;
            xmlDocDumpMemoryEnc(doc.get(), &mem, &size, "UTF-8");
            const QByteArray xml(reinterpret_cast<const char*>(mem), size);
            xmlFree(mem);
            QDir().mkpath(QFileInfo(Path(part)).absolutePath());
            QSaveFile out(Path(part));
            if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size() || !out.commit())
                throw EWordFillError(Format("Kan %s niet schrijven", Path(part)));
        }
        const QFileInfo target(Target);
        QDir().mkpath(target.absolutePath());
        QTemporaryFile packed(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                              QStringLiteral("-XXXXXX"));
        if (!packed.open())
            throw EWordFillError(Format("Kan %s niet schrijven", Target));
        packed.close();
        PackDocX(Dir->path(), Entries, packed.fileName());
        if (std::rename(QFile::encodeName(packed.fileName()).constData(),
                        QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw EWordFillError(Format("Kan %s niet schrijven", Target));
        packed.setAutoRemove(false);
    }
};

// The part a relationship target of word/document.xml names.
QString PartOfTarget(const QString& Target)
{
    if (Target.startsWith(u'/'))
        return QDir::cleanPath(Target.mid(1));
    return QDir::cleanPath(QStringLiteral("word/") + Target);
}

// --- carrying parts of another document over ------------------------------------------

struct TImporter {
    TPackage& Src;
    TPackage& Dst;
    QHash<QString, TPackage::TRel> SrcRels;
    QHash<QString, QString> RelMap;
    QHash<QString, QString> NumMap;
    QSet<QString> StylesDone;
    int Tag;

    TImporter(TPackage& S, TPackage& D) : Src(S), Dst(D), Tag(++D.Imports)
    {
        SrcRels = Src.Rels(QStringLiteral("word/document.xml"));
    }

    QString MapRel(const QString& Id)
    {
        if (RelMap.contains(Id))
            return RelMap.value(Id);
        if (!SrcRels.contains(Id))
            return Id;
        TPackage::TRel rel = SrcRels.value(Id);
        if (!rel.External) {
            const QString part = PartOfTarget(rel.Target);
            if (part.startsWith(QLatin1String("..")) || !QFileInfo(Src.Path(part)).isFile())
                return Id;
            const QFileInfo fi(part);
            QString name = QStringLiteral("word/media/import%1_%2").arg(Tag).arg(fi.fileName());
            for (int n = 2; Dst.Has(name); ++n)
                name = QStringLiteral("word/media/import%1_%2_%3").arg(Tag).arg(n).arg(fi.fileName());
            QDir().mkpath(QFileInfo(Dst.Path(name)).absolutePath());
            if (!QFile::copy(Src.Path(part), Dst.Path(name)))
                throw EWordFillError(Format("Kan %s niet overnemen", part));
            Dst.Entries << name;
            Dst.EnsureDefaultType(fi.suffix(), Src.DefaultType(fi.suffix()));
            rel.Target = name.mid(5);
        }
        const QString id = Dst.AddRel(QStringLiteral("word/document.xml"), rel);
        RelMap.insert(Id, id);
        return id;
    }

    void FixRels(xmlNodePtr Node)
    {
        for (xmlAttrPtr a = Node->properties; a; a = a->next)
            if (a->ns && xmlStrEqual(a->ns->href, BAD_CAST RelNamespace)) {
                xmlChar* v = xmlNodeListGetString(Node->doc, a->children, 1);
                const QString id = QString::fromUtf8(reinterpret_cast<const char*>(v));
                xmlFree(v);
                xmlSetNsProp(Node, a->ns, a->name, BAD_CAST MapRel(id).toUtf8().constData());
            }
        for (xmlNodePtr c = Node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                FixRels(c);
    }

    static xmlNodePtr FindById(xmlNodePtr Root, const char* Element, const char* IdAttr, const QString& Id)
    {
        for (xmlNodePtr c = Root ? Root->children : nullptr; c; c = c->next)
            if (IsW(c, Element) && WAttr(c, IdAttr) == Id)
                return c;
        return nullptr;
    }

    void CopyStyle(const QString& Id)
    {
        if (Id.isEmpty() || StylesDone.contains(Id))
            return;
        StylesDone.insert(Id);
        xmlDocPtr src = Src.Doc(QStringLiteral("word/styles.xml"));
        xmlDocPtr dst = Dst.Doc(QStringLiteral("word/styles.xml"));
        if (!src || !dst)
            return;
        xmlNodePtr dstRoot = xmlDocGetRootElement(dst);
        if (FindById(dstRoot, "style", "styleId", Id))
            return;
        xmlNodePtr style = FindById(xmlDocGetRootElement(src), "style", "styleId", Id);
        if (!style)
            return;
        xmlNodePtr copy = xmlDocCopyNode(style, dst, 1);
        Append(dstRoot, copy);
        FixRefs(copy);
        for (const char* link : {"basedOn", "next", "link"})
            if (xmlNodePtr b = FirstW(copy, link))
                CopyStyle(WAttr(b, "val"));
    }

    static int MaxId(xmlNodePtr Root, const char* Element, const char* IdAttr)
    {
        int max = 0;
        for (xmlNodePtr c = Root->children; c; c = c->next)
            if (IsW(c, Element))
                max = std::max(max, WAttr(c, IdAttr).toInt());
        return max;
    }

    xmlDocPtr DstNumbering()
    {
        if (xmlDocPtr d = Dst.Doc(QStringLiteral("word/numbering.xml")))
            return d;
        TXMLParseError e;
        Dst.Adopt(QStringLiteral("word/numbering.xml"),
                  ParseXMLSafely(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                            "<w:numbering xmlns:w=\"") +
                                     WordMLNamespace + "\"/>",
                                 e));
        Dst.AddRel(QStringLiteral("word/document.xml"),
                   {QString::fromLatin1(NumberingRelType), QStringLiteral("numbering.xml"), false});
        Dst.SetOverride(
            QStringLiteral("/word/numbering.xml"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"));
        return Dst.Doc(QStringLiteral("word/numbering.xml"));
    }

    QString MapNum(const QString& NumId)
    {
        if (NumId.isEmpty() || NumId == QLatin1String("0"))
            return NumId;
        if (NumMap.contains(NumId))
            return NumMap.value(NumId);
        xmlDocPtr src = Src.Doc(QStringLiteral("word/numbering.xml"));
        xmlNodePtr srcRoot = src ? xmlDocGetRootElement(src) : nullptr;
        xmlNodePtr num = FindById(srcRoot, "num", "numId", NumId);
        if (!num)
            return NumId;
        xmlNodePtr abs = FirstW(num, "abstractNumId");
        xmlNodePtr absNum =
            abs ? FindById(srcRoot, "abstractNum", "abstractNumId", WAttr(abs, "val")) : nullptr;
        xmlDocPtr dst = DstNumbering();
        xmlNodePtr dstRoot = xmlDocGetRootElement(dst);
        const QString newAbs = QString::number(MaxId(dstRoot, "abstractNum", "abstractNumId") + 1);
        const QString newNum = QString::number(MaxId(dstRoot, "num", "numId") + 1);
        NumMap.insert(NumId, newNum);
        if (absNum) {
            xmlNodePtr copy = xmlDocCopyNode(absNum, dst, 1);
            SetWAttr(copy, "abstractNumId", newAbs);
            // Abstract definitions stand before every w:num.
            if (xmlNodePtr firstNum = FirstW(dstRoot, "num"))
                InsertBefore(firstNum, copy);
            else
                Append(dstRoot, copy);
            for (xmlNodePtr n = copy->children; n; n = n->next)
                if (IsW(n, "nsid"))
                    SetWAttr(n, "val",
                             QStringLiteral("%1")
                                 .arg(0x4A000000 + Tag * 256 + newAbs.toInt(), 8, 16, QChar(u'0'))
                                 .toUpper());
        }
        xmlNodePtr copy = xmlDocCopyNode(num, dst, 1);
        SetWAttr(copy, "numId", newNum);
        if (xmlNodePtr a = FirstW(copy, "abstractNumId"))
            SetWAttr(a, "val", newAbs);
        Append(dstRoot, copy);
        return newNum;
    }

    // Styles, numbering and relationships a copied element names.
    void FixRefs(xmlNodePtr Node)
    {
        if (IsW(Node, "pStyle") || IsW(Node, "rStyle") || IsW(Node, "tblStyle"))
            CopyStyle(WAttr(Node, "val"));
        if (IsW(Node, "numId"))
            SetWAttr(Node, "val", MapNum(WAttr(Node, "val")));
        for (xmlNodePtr c = Node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                FixRefs(c);
    }

    // Copies of the source body's blocks (its closing section properties left out).
    std::vector<xmlNodePtr> Blocks()
    {
        std::vector<xmlNodePtr> result;
        xmlDocPtr dst = Dst.Doc(QStringLiteral("word/document.xml"));
        for (xmlNodePtr c = Src.Body()->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || IsW(c, "sectPr"))
                continue;
            xmlNodePtr copy = xmlDocCopyNode(c, dst, 1);
            FixRels(copy);
            FixRefs(copy);
            result.push_back(copy);
        }
        return result;
    }
};

// Puts Blocks at position Pos of the text (inside a paragraph, which is split there).
void InsertBlocksAt(TFlat& F, int Pos, const std::vector<xmlNodePtr>& Blocks)
{
    const int k = F.ParaAt(Pos);
    if (k < 0)
        throw EWordFillError(QStringLiteral("Invoegpositie niet gevonden"));
    TPara& p = F.Paras[k];
    xmlNodePtr before = nullptr;
    for (const TSeg& s : p.Segs)
        if (Pos >= s.Start && Pos < s.Start + s.Len) {
            if (Pos > s.Start || &s != &p.Segs.front())
                before = SplitParagraphAt(s.T, Pos - s.Start, 0);
            break;
        }
    if (!before && Pos == p.Start + p.Len && p.Len > 0) {
        // At the end: the blocks follow the paragraph.
        xmlNodePtr next = p.P->next;
        for (xmlNodePtr b : Blocks)
            next ? InsertBefore(next, b) : Append(p.P->parent, b);
        return;
    }
    for (xmlNodePtr b : Blocks)
        InsertBefore(p.P, b);
    if (before && !HasContent(before))
        Unlink(before);
    if (!HasContent(p.P))
        Unlink(p.P);
}

} // namespace

// --- the document ---------------------------------------------------------------------

struct TWordFillDocument::TImpl {
    TPackage Pkg;

    xmlNodePtr Body() { return Pkg.Body(); }
    TFlat Flat() { return Flatten(Body()); }

    // The part of the first section's primary header, or empty.
    QString HeaderPart()
    {
        std::function<xmlNodePtr(xmlNodePtr)> first = [&](xmlNodePtr n) -> xmlNodePtr {
            for (xmlNodePtr c = n->children; c; c = c->next) {
                if (IsW(c, "sectPr"))
                    return c;
                if (c->type == XML_ELEMENT_NODE)
                    if (xmlNodePtr s = first(c))
                        return s;
            }
            return nullptr;
        };
        xmlNodePtr sect = first(Body());
        if (!sect)
            return {};
        for (xmlNodePtr c = sect->children; c; c = c->next)
            if (IsW(c, "headerReference") && WAttr(c, "type") == QLatin1String("default")) {
                xmlChar* v = xmlGetNsProp(c, BAD_CAST "id", BAD_CAST RelNamespace);
                const QString id = QString::fromUtf8(reinterpret_cast<const char*>(v));
                xmlFree(v);
                const auto rels = Pkg.Rels(QStringLiteral("word/document.xml"));
                if (rels.contains(id))
                    return PartOfTarget(rels.value(id).Target);
            }
        return {};
    }
};

QString ResolveTemplateName(const QString& Folder, const QString& Name)
{
    QString name = Name.trimmed();
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        Name.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral("..")))
        throw EWordFillError(Format("De bestandsnaam '%s' in het sjabloon is niet toegestaan", Name));
    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + name;
}

TWordFillDocument::TWordFillDocument() : F(std::make_unique<TImpl>()) {}

TWordFillDocument::~TWordFillDocument() = default;

void TWordFillDocument::Open(const QString& Path)
{
    auto impl = std::make_unique<TImpl>();
    impl->Pkg.Open(Path);
    if (!impl->Body())
        throw EWordFillError(Format("%s is geen leesbaar Word-document (geen w:body)", Path));
    F = std::move(impl);
}

void TWordFillDocument::OpenText(const QString& Text)
{
    QString body;
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    for (const QString& line : text.split(u'\n'))
        body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") +
                XMLEscapeText(XmlCharactersOnly(line)) + QStringLiteral("</w:t></w:r></w:p>");
    auto impl = std::make_unique<TImpl>();
    impl->Pkg.Dir = std::make_unique<QTemporaryDir>();
    TXMLParseError e;
    impl->Pkg.Adopt(
        QStringLiteral("word/document.xml"),
        ParseXMLSafely(QStringLiteral("<w:document xmlns:w=\"%1\"><w:body>%2</w:body></w:document>")
                           .arg(QLatin1String(WordMLNamespace), body)
                           .toUtf8(),
                       e));
    impl->Pkg.Adopt(QStringLiteral("[Content_Types].xml"),
                    ParseXMLSafely(QByteArray("<Types xmlns=\"") + ContentTypesNamespace + "\"/>", e));
    F = std::move(impl);
}

void TWordFillDocument::Save(const QString& Path)
{
    F->Pkg.Save(Path);
}

QString TWordFillDocument::DocumentText()
{
    return F->Flat().Text;
}

QString TWordFillDocument::PlainText()
{
    QString text = DocumentText();
    text.replace(u'\r', u'\n');
    return text;
}

bool TWordFillDocument::ApplyUseDot(const QString& Folder, const QString& Override)
{
    const QString text = DocumentText();
    const int open = int(text.indexOf(QLatin1String("<usedot>")));
    const int close = int(text.indexOf(QLatin1String("</usedot>")));
    if (open < 0 || close < 0)
        return false;
    const QString written = text.mid(open + 8, close - open - 8);
    QString path = written;
    Log(Format("dot file found (%s)", path));
    if (!Override.isEmpty()) {
        path = Override;
        Log(Format("dot file override from setting (%s)", path));
    }
    // A name in the document stays inside the templates folder; the setting is the
    // administrator's and may name any file.
    const QString file =
        Override.isEmpty() || !QDir::isAbsolutePath(Override) ? ResolveTemplateName(Folder, path) : Override;
    if (!QFileInfo(file).isFile()) {
        UserInteraction().MessageDlg(Format("dotfile (%s) not found, ignoring", path), mtError, {mbOK});
        return false;
    }
    InsertIntoTemplate(file, QStringLiteral("<usedot>") + written + QStringLiteral("</usedot>"));
    Log(QStringLiteral("killed usedots etc."));
    return true;
}

void TWordFillDocument::InsertIntoTemplate(const QString& file, const QString& Marker)
{
    Log(Format("connecting to (%s)", file));
    const QString suffix = QFileInfo(file).suffix().toLower();
    QString docx = file;
    if (suffix != QLatin1String("docx") && suffix != QLatin1String("dotx") &&
        suffix != QLatin1String("docm") && suffix != QLatin1String("dotm")) {
        if (!FConvert)
            throw EWordFillError(Format("Het sjabloon %s kan niet worden omgezet", file));
        docx = FConvert(file);
    }
    auto made = std::make_unique<TImpl>();
    made->Pkg.Open(docx);
    // A new document from the template, not a template.
    made->Pkg.SetOverride(QStringLiteral("/word/document.xml"), QString::fromLatin1(MainDocumentType));
    Log(QStringLiteral("connected"));
    TFlat flat = made->Flat();
    int at = -1;
    int atEnd = -1;
    for (const TWord& w : Words(flat.Text))
        if (w.Text == QLatin1String("doemaarhier")) {
            at = w.Start;
            atEnd = w.End;
            break;
        }
    if (at < 0)
        throw EWordFillError(Format("In het sjabloon %s staat geen doemaarhier", file));
    ReplaceFlat(flat, at, atEnd, QString());
    flat = made->Flat();
    TImporter importer(F->Pkg, made->Pkg);
    InsertBlocksAt(flat, at, importer.Blocks());
    Log(QStringLiteral("found doemaarhier"));
    Log(QStringLiteral("file inserted"));
    flat = made->Flat();
    const int m = Marker.isEmpty() ? -1 : int(flat.Text.indexOf(Marker));
    if (m >= 0)
        ReplaceFlat(flat, m, m + int(Marker.size()), QString());
    F = std::move(made);
}

void TWordFillDocument::DeleteInvalidPiece(const TIsValid& IsValid)
{
    auto fail = [&](const QString& Text) {
        throw EWordFillError(
            Format("Error in %s.%s: %s", FClassName, QStringLiteral("DeleteInvalidPiece"), Text));
    };
    for (bool deleted = true; deleted;) {
        deleted = false;
        TFlat flat = F->Flat();
        const QString& text = flat.Text;
        Log(QStringLiteral("Huidige wordtext : ") + text);
        QHash<QString, int> starts;
        for (int i = int(text.indexOf(u'<')); i >= 0 && !deleted; i = int(text.indexOf(u'<', i + 1))) {
            const bool end = text.mid(i, 5).compare(QLatin1String("</if:"), Qt::CaseInsensitive) == 0;
            const bool start =
                !end && text.mid(i, 4).compare(QLatin1String("<if:"), Qt::CaseInsensitive) == 0;
            if (!start && !end)
                continue;
            const int nameAt = i + (end ? 5 : 4);
            int gt = nameAt;
            while (gt < text.size() && text[gt] != u'>' && text[gt] != u' ' && text[gt] != u'\r' &&
                   text[gt] != u'<')
                ++gt;
            if (gt >= text.size() || text[gt] != u'>')
                continue;
            const QString name = text.mid(nameAt, gt - nameAt).toLower();
            if (start) {
                if (!starts.contains(name)) {
                    starts.insert(name, i);
                    Log(Format("Adding start tag : %s=%d", name, i + 1));
                }
                continue;
            }
            Log(Format("Adding end tag : %s=%d", name, i + 1));
            if (!starts.contains(name))
                fail(QStringLiteral("starttag '") + name + QStringLiteral("' niet gevonden"));
            if (IsValid(name)) {
                Log(QStringLiteral("'") + name + QStringLiteral("' valid"));
                continue;
            }
            Log(QStringLiteral("'") + name + QStringLiteral("' not valid, deleting"));
            if (FStatus)
                FStatus(QStringLiteral("Vegen van ongebruikte delen : '") + name + QStringLiteral("'"));
            const int from = starts.value(name);
            const QString piece = text.mid(from, gt + 1 - from);
            const int marker = int(piece.indexOf(QLatin1String("<is:table>")));
            if (marker >= 0) {
                const int close = int(piece.indexOf(QLatin1String("</is:table>")));
                const QString number =
                    close > marker ? piece.mid(marker + 10, close - marker - 10) : QString();
                bool ok = false;
                const int n = number.toInt(&ok);
                if (!ok || close < 0)
                    throw EWordFillError(
                        Format("Kan in Word-document het cijfer in <if:table>XX</if:table> niet vinden (%s)",
                               close < 0 ? piece.mid(marker) : number));
                if (FStatus)
                    FStatus(Format("Verwijderen van tabel %d", n));
                std::vector<xmlNodePtr> tables;
                std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr node) {
                    for (xmlNodePtr c = node->children; c; c = c->next) {
                        if (IsW(c, "tbl"))
                            tables.push_back(c);
                        else if (c->type == XML_ELEMENT_NODE && !IsW(c, "p") && !IsSkipped(c))
                            walk(c);
                    }
                };
                walk(F->Body());
                if (n < 1 || n > int(tables.size()))
                    throw EWordFillError(
                        Format("Tabel %d uit het stuk '%s' staat niet in het document (%d tabellen)", n, name,
                               int(tables.size())));
                Unlink(tables[size_t(n - 1)]);
                auto replaceMarker = [&](int Number, const QString& By) {
                    TFlat f = F->Flat();
                    const QString m = QStringLiteral("<is:table>%1</is:table>").arg(Number);
                    const int at = int(f.Text.indexOf(m, 0, Qt::CaseInsensitive));
                    if (at >= 0)
                        ReplaceFlat(f, at, at + int(m.size()), By);
                };
                replaceMarker(n, QString());
                for (int k = n + 1; k <= 20; ++k)
                    replaceMarker(k, QStringLiteral("<is:table>%1</is:table>").arg(k - 1));
            } else {
                Log(QStringLiteral("Deleting total text '") + piece + QStringLiteral("'"));
                DeleteRange(flat, from, gt + 1);
            }
            deleted = true;
        }
    }
    // The markers of the tables that stay.
    for (;;) {
        TFlat flat = F->Flat();
        const int at = int(flat.Text.indexOf(QLatin1String("<is:table>"), 0, Qt::CaseInsensitive));
        if (at < 0)
            break;
        const int close = int(flat.Text.indexOf(QLatin1String("</is:table>"), at, Qt::CaseInsensitive));
        const int eol = int(flat.Text.indexOf(u'\r', at));
        bool ok = false;
        const int n = close > at ? flat.Text.mid(at + 10, close - at - 10).toInt(&ok) : 0;
        if (close < 0 || (eol >= 0 && close > eol) || !ok)
            throw EWordFillError(Format("Tabelmarkering zonder nummer of zonder </is:table>: '%s'",
                                        flat.Text.mid(at, (eol >= 0 ? eol : int(flat.Text.size())) - at)));
        if (FStatus)
            FStatus(Format("Verwijderen van tekst is:tabel %d", n));
        ReplaceFlat(flat, at, close + 11, QString());
    }
}

void TWordFillDocument::InsertDocumentParts(const QString& Folder, const QString& Extension)
{
    static const QStringList names = {QStringLiteral("header"), QStringLiteral("footer"),
                                      QStringLiteral("footer2"), QStringLiteral("footer3")};
    auto check = [&](int a) {
        TFlat flat = F->Flat();
        const std::vector<TWord> words = Words(flat.Text);
        const int count = int(words.size());
        // Compared without the blanks a word carries.
        auto word = [&](int i) {
            return i >= 1 && i <= count ? words[size_t(i - 1)].Text.trimmed() : QString();
        };
        if (word(a) != QLatin1String("<"))
            return;
        QString name;
        int last = 0;
        if (word(a + 2) == QLatin1String(">") && names.contains(word(a + 1))) {
            name = word(a + 1);
            last = a + 2;
        } else if (count >= a + 4 && word(a + 4) == QLatin1String(">") &&
                   word(a + 1) == QLatin1String("import") && word(a + 2) == QLatin1String(":")) {
            name = word(a + 3).trimmed();
            last = a + 4;
        }
        if (name.isEmpty())
            return;
        const QString file = ResolveTemplateName(Folder, name + Extension);
        Log(QStringLiteral("Inserting '") + file + QStringLiteral("'"));
        if (!QFileInfo(file).isFile())
            throw EWordFillError(Format("Het onderdeel %s (%s) bestaat niet", name, file));
        QString docx = file;
        if (!file.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) {
            if (!FConvert)
                throw EWordFillError(Format("Het onderdeel %s kan niet worden omgezet", file));
            docx = FConvert(file);
        }
        TPackage part;
        part.Open(docx);
        const int from = words[size_t(a - 1)].Start;
        const int to = int(flat.Text.indexOf(u'>', words[size_t(last - 1)].Start)) + 1;
        ReplaceFlat(flat, from, to, QString());
        flat = F->Flat();
        TImporter importer(part, F->Pkg);
        InsertBlocksAt(flat, from, importer.Blocks());
    };
    for (int a = 1; a <= 7; ++a)
        check(a);
    const int count = int(Words(DocumentText()).size());
    if (count > 11)
        for (int a = count - 3; a >= count - 11; --a)
            check(a);
}

bool TWordFillDocument::DoLoop(xmlNodePtr Prints)
{
    TFlat flat = F->Flat();
    const QString lower = flat.Text.toLower();
    const int s = int(lower.indexOf(QLatin1String("<loop:")));
    if (s < 0) {
        Log(QStringLiteral("no loop found"));
        return false;
    }
    Log(QStringLiteral("Loop found"));
    const int openEnd = int(lower.indexOf(u'>', s));
    const int closeAt = int(lower.indexOf(QLatin1String("</loop:"), s));
    const int e = closeAt >= 0 ? int(lower.indexOf(u'>', closeAt)) : -1;
    const QString opening =
        flat.Text.mid(s, (openEnd >= 0 ? openEnd + 1 : std::min<int>(int(flat.Text.size()), s + 40)) - s);
    if (openEnd < 0 || e < 0)
        throw EWordFillError(Format("Loop '%s' heeft geen eindtag </loop:...>", opening));
    if (!flat.Text.mid(s).startsWith(QLatin1String("<loop://")))
        throw EWordFillError(Format("Loop '%s' moet beginnen met <loop:// in kleine letters", opening));
    const QString block = flat.Text.mid(s, e + 1 - s);
    const QString loopName = lower.mid(s + 6, openEnd - s - 6);
    const QString graph = loopName.mid(2);
    if (FStatus)
        FStatus(QStringLiteral("Loop gevonden (") + loopName + QStringLiteral(")"));
    Log(QStringLiteral("Loop tekst : ") + block);
    for (const THit& h : ScanTags(lower, openEnd + 1, e + 1)) {
        if (!h.Tag.startsWith(QLatin1String("/loop")) && h.Tag.contains(QLatin1String("loop")))
            Log(QStringLiteral("adding loopattribute '") + h.Tag.mid(h.Tag.lastIndexOf(u'/') + 1) +
                QStringLiteral("'"));
    }

    std::vector<xmlNodePtr> items;
    if (xmlNodePtr g = ChildElement(Prints, graph))
        for (xmlNodePtr c = g->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                items.push_back(c);
    if (items.empty()) {
        DeleteRange(flat, s, e + 1);
        return true;
    }

    // The block as a range of siblings: runs of one paragraph, paragraphs, or rows and tables.
    const int ps = flat.ParaAt(s);
    const int pe = flat.ParaAt(e);
    std::vector<std::vector<xmlNodePtr>> copies; // per item, the paragraphs holding its copy
    auto splitRun = [&](TPara& P, int Pos) -> xmlNodePtr {
        // The first run at or after Pos, the run split when Pos falls inside it.
        for (TSeg& seg : P.Segs)
            if (Pos >= seg.Start && Pos < seg.Start + seg.Len) {
                if (Pos > seg.Start)
                    SplitRunAt(seg.T, Pos - seg.Start);
                return RunOf(seg.T);
            }
        return nullptr;
    };
    if (ps == pe) {
        TPara& p = flat.Paras[size_t(ps)];
        xmlNodePtr endRun = e + 1 < p.Start + p.Len ? splitRun(p, e + 1) : nullptr;
        flat = F->Flat();
        TPara& q = flat.Paras[size_t(ps)];
        xmlNodePtr startRun = splitRun(q, s);
        if (!startRun || startRun->parent != q.P || (endRun && endRun->parent != q.P))
            throw EWordFillError(Format("Loop '%s' kan niet worden herhaald (opmaak rond de loop)", opening));
        std::vector<xmlNodePtr> runs;
        for (xmlNodePtr r = startRun; r && r != endRun; r = r->next)
            runs.push_back(r);
        for (size_t k = 0; k + 1 < items.size(); ++k)
            for (xmlNodePtr r : runs)
                InsertBefore(startRun, xmlCopyNode(r, 1));
        for (size_t k = 0; k < items.size(); ++k)
            copies.push_back({q.P});
    } else {
        xmlNodePtr a = flat.Paras[size_t(ps)].P;
        xmlNodePtr b = flat.Paras[size_t(pe)].P;
        // The ancestors of both that are siblings.
        std::vector<xmlNodePtr> up;
        for (xmlNodePtr n = a; n; n = n->parent)
            up.push_back(n);
        xmlNodePtr sibB = b;
        xmlNodePtr sibA = nullptr;
        for (; sibB && sibB->parent; sibB = sibB->parent) {
            for (xmlNodePtr n : up)
                if (n->parent == sibB->parent && n->parent) {
                    sibA = n;
                    break;
                }
            if (sibA)
                break;
        }
        if (!sibA)
            throw EWordFillError(Format("Loop '%s' kan niet worden herhaald", opening));
        std::vector<xmlNodePtr> range;
        if (sibA == a && sibB == b) {
            // Paragraphs: the loop's text is cut out of the first and the last, and the copies
            // join where the word processor's paste joins them.
            TPara& last = flat.Paras[size_t(pe)];
            xmlNodePtr lastPart = nullptr;
            xmlNodePtr suffix = b;
            for (TSeg& seg : last.Segs)
                if (e + 1 >= seg.Start && e + 1 <= seg.Start + seg.Len) {
                    lastPart = SplitParagraphAt(seg.T, e + 1 - seg.Start, 0);
                    break;
                }
            if (!lastPart)
                throw EWordFillError(Format("Loop '%s' kan niet worden herhaald", opening));
            flat = F->Flat();
            TPara& first = flat.Paras[size_t(ps)];
            xmlNodePtr prefix = nullptr;
            xmlNodePtr firstPart = a;
            for (TSeg& seg : first.Segs)
                if (s >= seg.Start && s < seg.Start + seg.Len) {
                    prefix = SplitParagraphAt(seg.T, s - seg.Start, 0);
                    break;
                }
            for (xmlNodePtr n = firstPart; n; n = n->next) {
                if (n->type == XML_ELEMENT_NODE)
                    range.push_back(n);
                if (n == lastPart)
                    break;
            }
            std::vector<std::vector<xmlNodePtr>> made;
            for (size_t k = 0; k + 1 < items.size(); ++k) {
                std::vector<xmlNodePtr> one;
                for (xmlNodePtr n : range)
                    one.push_back(InsertBefore(firstPart, xmlCopyNode(n, 1)));
                made.push_back(one);
            }
            made.push_back(range);
            // prefix + first of copy 1, last of copy k + first of copy k + 1, last + suffix.
            if (prefix)
                MergeInto(prefix, made.front().front());
            for (size_t k = 0; k + 1 < made.size(); ++k) {
                xmlNodePtr lastOfK = made[k].back();
                xmlNodePtr firstOfNext = made[k + 1].front();
                MergeInto(lastOfK, firstOfNext);
                made[k].back() = firstOfNext;
            }
            MergeInto(made.back().back(), suffix);
            made.back().back() = suffix;
            copies = made;
        } else {
            // Cells of one row repeat as the row.
            if (IsW(sibA, "tc") && IsW(sibB, "tc")) {
                sibA = sibA->parent;
                sibB = sibB->parent;
            }
            for (xmlNodePtr n = sibA; n; n = n->next) {
                if (n->type == XML_ELEMENT_NODE)
                    range.push_back(n);
                if (n == sibB)
                    break;
            }
            for (size_t k = 0; k + 1 < items.size(); ++k) {
                std::vector<xmlNodePtr> one;
                for (xmlNodePtr n : range)
                    one.push_back(InsertBefore(sibA, xmlCopyNode(n, 1)));
                copies.push_back(one);
            }
            copies.push_back(range);
        }
    }

    // The copies in document order; the item changes at every opening tag, since the
    // copies of paragraphs join where one ends and the next begins.
    const QString openTag = QStringLiteral("loop:") + loopName;
    const QString closeTag = QStringLiteral("/loop:") + loopName;
    std::vector<xmlNodePtr> nodes;
    QSet<xmlNodePtr> seen;
    for (const auto& copy : copies)
        for (xmlNodePtr n : copy)
            if (!seen.contains(n)) {
                seen.insert(n);
                nodes.push_back(n);
            }
    size_t item = items.size();
    size_t occurrence = 0;
    for (xmlNodePtr root : nodes) {
        TFlat f;
        if (IsW(root, "p")) {
            TPara p{root, 0, 0, {}};
            CollectSegs(root, f, p);
            p.Len = int(f.Text.size());
            f.Text += u'\r';
            f.Paras.push_back(std::move(p));
        } else {
            CollectParas(root, f);
        }
        const QString low = f.Text.toLower();
        for (TPara& p : f.Paras) {
            std::vector<std::pair<THit, QString>> hits;
            for (const THit& h : ScanTags(low, p.Start, p.Start + p.Len)) {
                if (h.Tag == openTag)
                    item = occurrence++;
                if (h.Tag == openTag || h.Tag == closeTag)
                    hits.push_back({h, QString()});
                else if (h.Tag.startsWith(openTag + u'/') && item < items.size())
                    hits.push_back({h, ItemValue(items[item], h.Tag.mid(h.Tag.lastIndexOf(u'/') + 1))});
            }
            ReplaceHits(p, hits);
        }
    }
    // A loop whose opening tag is still there would be found again for ever.
    TFlat after = F->Flat();
    const int again = int(after.Text.toLower().indexOf(QLatin1String("<loop:")));
    if (again == s && after.Text.mid(again, block.size()) == block)
        throw EWordFillError(Format("Loop '%s' kan niet worden verwerkt", opening));
    return true;
}

int TWordFillDocument::ReplaceTags(const TTranslate& Translate, bool Header)
{
    xmlNodePtr root = nullptr;
    if (Header) {
        const QString part = F->HeaderPart();
        if (part.isEmpty())
            return 0;
        xmlDocPtr d = F->Pkg.Doc(part);
        if (!d)
            return 0;
        root = xmlDocGetRootElement(d);
    } else {
        root = F->Body();
    }
    TFlat flat = Flatten(root);
    struct TEntry {
        size_t Para;
        THit Hit;
    };
    std::vector<TEntry> entries;
    for (size_t i = 0; i < flat.Paras.size(); ++i)
        for (const THit& h :
             ScanTags(flat.Text, flat.Paras[i].Start, flat.Paras[i].Start + flat.Paras[i].Len))
            entries.push_back({i, h});
    QHash<QString, QString> first;
    std::vector<QString> values;
    values.reserve(entries.size());
    for (const TEntry& e : entries) {
        QString value = Translate(e.Hit.Tag);
        const QString key = u'<' + e.Hit.Tag + u'>';
        if (first.contains(key))
            value = first.value(key);
        else
            first.insert(key, value);
        values.push_back(value);
        const QString status = QStringLiteral("Vervangen van ") + key + QStringLiteral(" naar ") + value;
        Log(status);
        if (FStatus)
            FStatus(status);
    }
    for (size_t i = 0, k = 0; i < flat.Paras.size(); ++i) {
        std::vector<std::pair<THit, QString>> hits;
        for (; k < entries.size() && entries[k].Para == i; ++k)
            hits.push_back({entries[k].Hit, values[k]});
        if (!hits.empty())
            ReplaceHits(flat.Paras[i], hits);
    }
    return int(entries.size());
}
