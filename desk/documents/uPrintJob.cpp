/*
 * Writes and reads the line-based print job file. WritePrintJob fills a TPrintJob from a request,
 * turns the XML tree into text with PrintJobXML and saves it: Lines checks and lays out the
 * fields, Content encodes them, SaveToFile replaces the target. LoadFromFile and FromContent go
 * the other way, strictly or leniently. Both directions rest on the line structure of ten header
 * lines, print data, the line "signals:" and the signals, which is why Serialize writes the XML
 * itself and controls where line breaks appear.
 */
#include "desk/documents/uPrintJob.h"

#include "common/SysUtils.h"
#include "common/Win1252.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

QString CharRef(char32_t Code)
{
    // Hexadecimal in capitals: U+0141 becomes &#x141; and U+1F600 becomes &#x1F600;.
    return QStringLiteral("&#x") + QString::number(quint32(Code), 16).toUpper() + u';';
}

// Text or attribute content: markup escaped, line breaks and characters outside the code
// page as references. Whitespace-only texts between elements keep their line feeds, which
// no line "signals:" can come from.
QString EscapeContent(const QString& Text, bool Attribute)
{
    // True for an element text that is empty or only white space without a carriage return; only
    // there do line feeds stay as they are. Attributes do not qualify, since a parser would turn a
    // raw line feed in them into a blank.
    bool blank = !Attribute;
    for (QChar c : Text)
        if (!c.isSpace() || c == u'\r') {
            blank = false;
            break;
        }
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // A surrogate pair is one character to XML, so it gets a single reference and its second
        // half is skipped.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            out += CharRef(QChar::surrogateToUcs4(c, Text[i + 1]));
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += Attribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        // A raw carriage return would not survive: Lines removes it from the XML text, and XML
        // parsers turn it into a line feed.
        case '\r': out += QLatin1String("&#xD;"); break;
        case '\n': out += blank ? QStringLiteral("\n") : QStringLiteral("&#xA;"); break;
        case '\t': out += Attribute ? QStringLiteral("&#x9;") : QStringLiteral("\t"); break;
        default: out += Win1252ByteOf(c) < 0 ? CharRef(c.unicode()) : QString(c); break;
        }
    }
    return out;
}

// Comments and processing instructions cannot hold references: their line breaks become blanks.
QString Flat(const QString& Text)
{
    QString out = Text;
    out.replace(u'\r', u' ').replace(u'\n', u' ');
    return out;
}

QString Utf8(const xmlChar* Text)
{
    return Text ? QString::fromUtf8(reinterpret_cast<const char*>(Text)) : QString();
}

QString QName(xmlNsPtr Ns, const xmlChar* Name)
{
    return Ns && Ns->prefix ? Utf8(Ns->prefix) + u':' + Utf8(Name) : Utf8(Name);
}

void CheckName(const QString& Name)
{
    // A name cannot hold character references, so one outside the code page can only be refused.
    for (QChar c : Name)
        if (Win1252ByteOf(c) < 0)
            throw EPrintJobError(
                QStringLiteral("De printgegevens bevatten een naam die niet in de tekenset past: %1")
                    .arg(Name));
}

void Serialize(xmlNodePtr Node, QString& Out)
{
    switch (Node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        // A document writes its children and no XML declaration, so its text can also stand inside
        // another element, as WritePrintJob needs for a link record.
        for (xmlNodePtr c = Node->children; c; c = c->next)
            Serialize(c, Out);
        break;
    case XML_ELEMENT_NODE: {
        const QString name = QName(Node->ns, Node->name);
        CheckName(name);
        Out += u'<' + name;
        for (xmlNsPtr ns = Node->nsDef; ns; ns = ns->next) {
            Out += ns->prefix ? QStringLiteral(" xmlns:") + Utf8(ns->prefix) : QStringLiteral(" xmlns");
            Out += QStringLiteral("=\"") + EscapeContent(Utf8(ns->href), true) + u'"';
        }
        for (xmlAttrPtr a = Node->properties; a; a = a->next) {
            const QString attr = QName(a->ns, a->name);
            CheckName(attr);
            // Joins the value's child nodes with entities replaced. The string is newly allocated
            // and must be freed here; it can be null, which Utf8 turns into an empty text.
            xmlChar* value = xmlNodeListGetString(Node->doc, a->children, 1);
            Out += u' ' + attr + QStringLiteral("=\"") + EscapeContent(Utf8(value), true) + u'"';
            xmlFree(value);
        }
        if (!Node->children) {
            Out += QLatin1String("/>");
            break;
        }
        Out += u'>';
        for (xmlNodePtr c = Node->children; c; c = c->next)
            Serialize(c, Out);
        Out += QStringLiteral("</") + name + u'>';
        break;
    }
    case XML_TEXT_NODE:
    // CDATA comes out as escaped text: the same content to a reader, but with line breaks that can
    // be written as references.
    case XML_CDATA_SECTION_NODE: Out += EscapeContent(Utf8(Node->content), false); break;
    case XML_ENTITY_REF_NODE: Out += u'&' + Utf8(Node->name) + u';'; break;
    case XML_COMMENT_NODE:
        Out += QStringLiteral("<!--") + Flat(Utf8(Node->content)) + QStringLiteral("-->");
        break;
    case XML_PI_NODE: {
        const QString content = Utf8(Node->content);
        Out += QStringLiteral("<?") + Utf8(Node->name) +
               (content.isEmpty() ? QString() : u' ' + Flat(content)) + QStringLiteral("?>");
        break;
    }
    default: break; // document type declarations and the like are not carried
    }
}

// The element that holds the print data: the prints element itself, or a document's root.
xmlNodePtr PrintsElement(xmlNodePtr Node)
{
    // A libxml2 document begins with the same fields as a node, so it can arrive as xmlNodePtr and
    // be recognised by its type. The result is null for a document without a root.
    return Node->type == XML_DOCUMENT_NODE ? xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(Node)) : Node;
}

// FromContent finds the fields by position alone, so a line break inside one would shift the lines
// after it. Number serves the message only.
void CheckLine(int Number, const QString& Line)
{
    for (QChar c : Line)
        if (c == u'\r' || c == u'\n' || Win1252ByteOf(c) < 0)
            throw EPrintJobError(
                QStringLiteral("Printopdracht niet geschreven: regel %1 bevat een teken dat niet in "
                               "een printopdracht past (%2)")
                    .arg(Number)
                    .arg(Line));
}

int WholeNumber(const QStringList& Lines, int Index, const QString& Source)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,10}$"));
    int value = 0;
    // Both tests count: the pattern bars blanks, a plus sign and other notations, and TryStrToInt
    // bars what fits the pattern but not an int, such as 9999999999.
    if (!number.match(Lines[Index]).hasMatch() || !TryStrToInt(Lines[Index], value))
        throw EPrintJobError(QStringLiteral("Ongeldige printopdracht %1: regel %2 is geen geheel getal (%3)")
                                 .arg(Source)
                                 .arg(Index)
                                 .arg(Lines[Index]));
    return value;
}

} // namespace

QString PrintJobXML(xmlNodePtr Node)
{
    QString out;
    if (Node)
        Serialize(Node, out);
    return out;
}

QString TPrintJob::FileName(const QString& Folder, int ProcesID, const QString& Document)
{
    // Without a separator both searches give -1, so cut + 1 is 0 and the whole name is kept.
    // Folder "out", process 12 and document "map/brief.docx" give "out/12 brief.docx.prn".
    const qsizetype cut = std::max(Document.lastIndexOf(u'\\'), Document.lastIndexOf(u'/'));
    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QString::number(ProcesID) + u' ' + Document.mid(cut + 1) + QStringLiteral(".prn");
}

QStringList TPrintJob::Lines() const
{
    QString multiple;
    // A value may hold ":", since FromContent splits an entry at its first one; a name may not.
    // The pairs a, 1 and b, 2 become "a:1;b:2;".
    for (const auto& [name, value] : DocMultiple) {
        if (name.contains(u':') || name.contains(u';'))
            throw EPrintJobError(
                QStringLiteral("Printopdracht niet geschreven: de documentnaam %1 bevat een ':' of ';'")
                    .arg(name));
        if (value.contains(u';'))
            throw EPrintJobError(
                QStringLiteral("Printopdracht niet geschreven: de waarde %1 van document %2 bevat een ';'")
                    .arg(value, name));
        multiple += name + u':' + value + u';';
    }
    // The order here fixes the line numbers 0 to 9 that FromContent reads by index, so both must
    // change together.
    QStringList lines = {ForceTargetFolder.isEmpty()
                             ? Beschrijving
                             : QLatin1String(PrintJobForceTargetFolder) + ForceTargetFolder,
                         Caption,
                         QString::number(SubjectID),
                         QString::number(BedrijfID),
                         QString::number(SubPersoonID),
                         QString::number(ProcesID),
                         QString::number(Gebruikernummer),
                         StartedMRUFilename,
                         Document,
                         multiple};
    for (int i = 0; i < lines.size(); ++i)
        CheckLine(i, lines[i]);
    // The XML text holds only the line feeds of texts between elements.
    const QStringList xml = QString(PrintXML).remove(u'\r').split(u'\n');
    // PrintXML is a public field that need not come from PrintJobXML, so it is tested here: the
    // reader would end the print data at the first such line.
    for (const QString& line : xml)
        if (line == QLatin1String(PrintJobSignals))
            throw EPrintJobError(
                QStringLiteral("Printopdracht niet geschreven: de printgegevens bevatten een regel "
                               "\"signals:\""));
    lines << xml << QLatin1String(PrintJobSignals);
    for (const QString& signal : Signals) {
        CheckLine(int(lines.size()), signal);
        lines << signal;
    }
    return lines;
}

QByteArray TPrintJob::Content() const
{
    QString text;
    for (const QString& line : Lines())
        text += line + QStringLiteral("\r\n");
    return Win1252Encode(text);
}

void TPrintJob::SaveToFile(const QString& Path) const
{
    // Built before the file is opened, so that a job refused by Lines leaves the target untouched.
    const QByteArray content = Content();
    QSaveFile file(Path);
    // Only commit replaces the target; when an earlier step fails, the temporary file is dropped
    // with the object.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw EFileError(
            QStringLiteral("Kan printopdracht %1 niet opslaan: %2").arg(Path, file.errorString()));
}

TPrintJob TPrintJob::LoadFromFile(const QString& Path, TReadMode Mode)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Kan printopdracht %1 niet lezen: %2").arg(Path, file.errorString()));
    return FromContent(file.readAll(), Path, Mode);
}

TPrintJob TPrintJob::FromContent(const QByteArray& Content, const QString& Source, TReadMode Mode)
{
    const bool engine = Mode == rmEngine;
    QStringList lines = Win1252Decode(Content).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // after the last line's break
    qsizetype signalLine = -1;
    // Starts at 10, so that a header line reading "signals:" is not taken for the end of the print
    // data. The first match counts; a later one is an ordinary signal.
    for (qsizetype i = 10; i < lines.size(); ++i)
        if (lines[i] == QLatin1String(PrintJobSignals)) {
            signalLine = i;
            break;
        }
    // Ten lines make the header indexes below exist. A missing "signals:" is placed just past the
    // end, so that the remaining lines become print data and no signals are left.
    if (engine) {
        while (lines.size() < 10)
            lines.append(QString());
        if (signalLine < 0)
            signalLine = lines.size();
    }
    if (signalLine < 11 && !engine)
        throw EPrintJobError(
            QStringLiteral(
                "Ongeldige printopdracht %1: geen printgegevens gevolgd door de regel \"signalLine:\"")
                .arg(Source));

    TPrintJob job;
    if (lines[0].startsWith(QLatin1String(PrintJobForceTargetFolder)))
        job.ForceTargetFolder = lines[0].mid(int(qstrlen(PrintJobForceTargetFolder)));
    else
        job.Beschrijving = lines[0];
    job.Caption = lines[1];
    if (engine) {
        job.SubjectID = StrToInt(lines[2]);
        job.BedrijfID = StrToInt(lines[3]);
        job.SubPersoonID = StrToInt(lines[4]);
        job.ProcesID = StrToInt(lines[5]);
    } else {
        job.SubjectID = WholeNumber(lines, 2, Source);
        job.BedrijfID = WholeNumber(lines, 3, Source);
        job.SubPersoonID = WholeNumber(lines, 4, Source);
        job.ProcesID = WholeNumber(lines, 5, Source);
    }
    // Unlike the numbers above, a user number that is not an integer becomes 0 in both modes.
    job.Gebruikernummer = StrToIntDef(lines[6], 0);
    job.StartedMRUFilename = lines[7];
    job.Document = lines[8];
    // Every entry closed by ";" splits at its first ":"; an unclosed rest is ignored.
    const QString& multiple = lines[9];
    qsizetype start = 0;
    for (qsizetype end = multiple.indexOf(u';'); end >= 0;
         start = end + 1, end = multiple.indexOf(u';', start)) {
        const QString entry = multiple.mid(start, end - start);
        const qsizetype colon = entry.indexOf(u':');
        // From "a:1:2;b;c" come a with "1:2" and b with an empty value; c has no closing ";" and
        // is dropped.
        job.DocMultiple.append(
            {colon < 0 ? entry : entry.left(colon), colon < 0 ? QString() : entry.mid(colon + 1)});
    }
    job.PrintXML = lines.mid(10, signalLine - 10).join(u'\n');
    if (!engine && !job.PrintData())
        throw EPrintJobError(
            QStringLiteral(
                "Ongeldige printopdracht %1: de printgegevens zijn geen XML met het element prints")
                .arg(Source));
    job.Signals = lines.mid(signalLine + 1);
    return job;
}

TXmlDocPtr TPrintJob::PrintData() const
{
    TXMLParseError error;
    // PrintXML is already decoded, so it goes in as UTF-8 with that encoding named, apart from the
    // code page of the file.
    TXmlDocPtr doc = ParseXMLSafely(PrintXML.toUtf8(), error, "UTF-8");
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || xmlStrcmp(root->name, BAD_CAST "prints") != 0 || root->ns)
        return nullptr;
    return doc;
}

QString WritePrintJob(TOraBaseDatabase& Db, const TPrintJobRequest& Request, const QString& Document,
                      int UserNumber, const QStringList& InternalSignals)
{
    Log().AddLog(ltDebug, QStringLiteral("Saving lost file"));
    const QString path = TPrintJob::FileName(Request.DoelDirectory, Request.ProcesID, Document);

    TPrintJob job;
    job.ForceTargetFolder = Request.ForceTargetFolder;
    if (job.ForceTargetFolder.isEmpty()) {
        TQueryHandle q = Db.OpenQuery(
            QStringLiteral("SELECT BESCHRIJVING FROM DOCUMENTBESCHRIJVING WHERE lower(NAAM) = lower(:naam)"),
            {{QStringLiteral("naam"), Document}});
        if (q->RecordCount() == 1)
            job.Beschrijving = FieldValueToString(q->Value(0));
    }
    job.SubjectID = Request.SubjectID;
    job.BedrijfID = Request.BedrijfID;
    job.SubPersoonID = Request.SubPersoonID;
    job.ProcesID = Request.ProcesID;
    job.Gebruikernummer = UserNumber;
    job.StartedMRUFilename = Request.StartedMRUFilename;
    job.Document = Document;
    if (Request.DocMultiple)
        for (int i = 0; i < Request.DocMultiple->Count(); ++i)
            job.DocMultiple.append({Request.DocMultiple->Names(i), Request.DocMultiple->ValueFromIndex(i)});

    xmlNodePtr prints = Request.XMLInfo ? PrintsElement(Request.XMLInfo) : nullptr;
    if (prints) {
        if (Request.LinkDoc) {
            xmlNodePtr linkdoc = xmlNewDocNode(prints->doc, nullptr, BAD_CAST "linkdoc", nullptr);
            xmlAddChild(prints, linkdoc);
            // A node can hang in one tree only, so the link record goes in as a deep copy and the
            // caller's own stays whole. The caller's print data does change: it keeps the linkdoc
            // element after the call.
            xmlNodePtr copy = xmlDocCopyNode(PrintsElement(Request.LinkDoc), prints->doc, 1);
            if (copy)
                xmlAddChild(linkdoc, copy);
        }
        job.PrintXML = PrintJobXML(Request.XMLInfo);
    } else if (Request.LinkDoc)
        job.PrintXML = QStringLiteral("<prints><linkdoc>") + PrintJobXML(Request.LinkDoc) +
                       QStringLiteral("</linkdoc></prints>");
    else
        job.PrintXML = QStringLiteral("<prints></prints>");
    job.Signals = InternalSignals;

    // Raises for a job the format cannot carry before a file is made; SaveToFile builds the lines
    // again for the content.
    const QStringList lines = job.Lines();
    Log().AddLog(ltDebug, QStringLiteral("prn file"));
    Log().AddLog(ltDebug, lines);
    job.SaveToFile(path);
    Log().AddLog(ltDebug, QStringLiteral("Saved lost file"));
    return path;
}
