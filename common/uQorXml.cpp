// TQorXml on libxml2 and libxslt. Documents are parsed with the safe rules of
// qorxmllib; stylesheets run with every file, folder and network access forbidden.
#include "common/uQorXml.h"

#include "common/qorlibFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdarg>
#include <cstdio>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <mutex>

namespace {

// Returns the bytes by value. In calls such as X(Utf8(Name)) this temporary lives until the end of
// the full expression, so the pointer X takes from it is good for that one call and must not be
// stored.
QByteArray Utf8(const QString& s)
{
    return s.toUtf8();
}

const xmlChar* X(const QByteArray& b)
{
    return reinterpret_cast<const xmlChar*>(b.constData());
}

// The declaration at the start of a document, as it stands.
QString LeadingDeclaration(const QString& text)
{
    // The byte-order mark and white space before the declaration are matched but stay outside the
    // captured group, so they never reach FDeclaration.
    static const QRegularExpression decl(QStringLiteral("^\\x{FEFF}?\\s*(<\\?xml\\s[^>]*\\?>)"));
    const QRegularExpressionMatch m = decl.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString DeclaredEncoding(const QString& declaration)
{
    // A declaration without an encoding, or no declaration, counts as UTF-8: `<?xml
    // version="1.0"?>` gives UTF-8, and encoding='ISO-8859-1' gives ISO-8859-1.
    static const QRegularExpression enc(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const QRegularExpressionMatch m = enc.match(declaration);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
}

// Writes the tree without a declaration, because TQorXml keeps that apart in FDeclaration and puts
// it in front itself. The result is empty when no save context can be made for the encoding.
QByteArray SerializeBytes(xmlDocPtr doc, const char* encoding, bool formatted)
{
    QByteArray out;
    xmlBufferPtr buf = xmlBufferCreate();
    int options = XML_SAVE_NO_DECL;
    if (formatted)
        options |= XML_SAVE_FORMAT;
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, encoding, options);
    if (save) {
        xmlSaveDoc(save, doc);
        // Closing flushes what is still pending into buf, so the content may be read only after
        // it.
        xmlSaveClose(save);
        out = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    }
    xmlBufferFree(buf);
    return out;
}

void WriteFile(const QString& fileName, const QByteArray& data)
{
    // Written beside the old file and renamed over it: a failed write leaves the old one.
    QSaveFile f(fileName);
    // The order counts: commit, which does the rename, is reached only after every byte was
    // accepted. A QSaveFile destroyed without a commit throws its temporary file away.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EFileError(QStringLiteral("Cannot write file %1: %2").arg(fileName, f.errorString()));
}

// Stylesheet compile errors go through libxslt's one process-wide error function;
// it hands them to the capture of the thread that is compiling.
thread_local TXmlErrorCapture* tXsltCapture = nullptr;

void XsltError(void*, const char* format, ...)
{
    // With no transformation busy on this thread the message is dropped.
    if (!tXsltCapture)
        return;
    // Longer messages are cut at 1023 bytes plus the terminator. The position is noted as 0, 0
    // because this callback receives only text.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    tXsltCapture->Note(0, 0, QString::fromUtf8(text));
}

void InitXslt()
{
    // The error function is global to the process, so it is set once, whichever thread comes
    // first. Its context stays null, as XsltError finds its target through tXsltCapture.
    static std::once_flag once;
    std::call_once(once, [] {
        InitXmlLibrary();
        xsltSetGenericErrorFunc(nullptr, XsltError);
    });
}

// Puts the previous capture back at the end instead of null, so that scopes can be nested on one
// thread.
struct TXsltCaptureScope {
    explicit TXsltCaptureScope(TXmlErrorCapture* c) : FPrevious(tXsltCapture) { tXsltCapture = c; }
    ~TXsltCaptureScope() { tXsltCapture = FPrevious; }
    TXmlErrorCapture* FPrevious;
};

} // namespace

// Starts with an empty document rather than a null one, so nodes can be created before anything is
// loaded. DocumentElement is null until a root is set.
TQorXml::TQorXml() : FDoc(xmlNewDoc(X("1.0")))
{
    InitXmlLibrary();
}

TQorXml::~TQorXml()
{
    // Replaced root elements are no longer linked into the tree, so freeing the document would not
    // reach them.
    for (xmlNodePtr node : FDetached)
        xmlFreeNode(node);
}

xmlNodePtr TQorXml::DocumentElement() const
{
    return xmlDocGetRootElement(FDoc.get());
}

void TQorXml::SetDocumentElement(xmlNodePtr Node)
{
    xmlNodePtr old = xmlDocSetRootElement(FDoc.get(), Node);
    // Setting the current root again must not list it as detached: it is still in the tree and
    // would be freed twice.
    if (old && old != Node)
        FDetached.push_back(old);
}

// The common part of both loads. FDoc is replaced only after a successful parse, so a failure
// changes nothing but FError. The callers set FDeclaration after it returns true, which keeps the
// declaration and the document in step.
bool TQorXml::Adopt(const QByteArray& Data, const char* Encoding)
{
    TXMLParseError error;
    // White space between elements is dropped, as the original DOM did by default.
    TXmlDocPtr doc = ParseXMLSafely(Data, error, Encoding, true);
    if (!doc) {
        FError = Format(QStringLiteral("Error parsing XML. Line: %d, pos: %d, reason: %s"), error.Line,
                        error.Pos, error.Reason);
        return false;
    }
    FError.clear();
    FDoc = std::move(doc);
    return true;
}

bool TQorXml::LoadXML(const QString& XMLString)
{
    // The text is already decoded: its declaration names no encoding of the bytes.
    if (!Adopt(XMLString.toUtf8(), "UTF-8"))
        return false;
    FDeclaration = LeadingDeclaration(XMLString);
    return true;
}

bool TQorXml::Load(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        FError =
            Format(QStringLiteral("Error parsing XML. Line: %d, pos: %d, reason: %s"), 0, 0, f.errorString());
        return false;
    }
    const QByteArray data = f.readAll();
    if (!Adopt(data, nullptr))
        return false;
    // Latin-1 turns each byte into one character, so an ASCII declaration can be read before the
    // encoding is known. Only the first 256 bytes are searched.
    FDeclaration = LeadingDeclaration(QString::fromLatin1(data.left(256)));
    return true;
}

xmlNodePtr TQorXml::CreateNode(const QString& Name)
{
    return xmlNewDocNode(FDoc.get(), nullptr, X(Utf8(Name)), nullptr);
}

xmlNodePtr TQorXml::CreateNode(const QString& Name, const QString& NamespacePrefix)
{
    // The prefix must have been registered with AddNamespace or AddSelectionNamespaces first; an
    // unknown one raises an exception before a node is made.
    const int i = FNameSpaces.IndexOfName(NamespacePrefix);
    if (i < 0)
        throw Exception(QStringLiteral("Cannot find URI for prefix \"%1\".").arg(NamespacePrefix));
    return CreateNode(Name, NamespacePrefix, FNameSpaces.ValueFromIndex(i));
}

xmlNodePtr TQorXml::CreateNode(const QString& Name, const QString& NamespacePrefix,
                               const QString& NamespaceUri)
{
    xmlNodePtr node = xmlNewDocNode(FDoc.get(), nullptr, X(Utf8(Name)), nullptr);
    // The namespace is declared on the new element itself, so the node carries its own xmlns
    // attribute wherever it is appended and does not depend on a declaration higher up.
    xmlNsPtr ns = xmlNewNs(node, X(Utf8(NamespaceUri)), X(Utf8(NamespacePrefix)));
    xmlSetNs(node, ns);
    return node;
}

void TQorXml::AddNamespace(const QString& Prefix, const QString& URI)
{
    // The check is on the whole pair, not on the prefix: a known prefix with a different URI is
    // added as a further entry.
    const QString pair = Prefix + '=' + URI;
    if (FNameSpaces.IndexOf(pair) < 0)
        FNameSpaces.Add(pair);
}

void TQorXml::AddSelectionNamespaces(const QString& SelectionNamespaces)
{
    // Each blank-separated part must match completely, with double quotes; other parts are skipped
    // without an error. `xmlns:a="u" xmlns:b="v"` registers a=u and b=v.
    static const QRegularExpression pattern(QStringLiteral("^xmlns:(.*)=\"(.*)\"$"));
    for (const QString& part : SelectionNamespaces.split(' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = pattern.match(part);
        if (m.hasMatch())
            AddNamespace(m.captured(1), m.captured(2));
    }
}

QString TQorXml::SelectionNamespaces() const
{
    QString text;
    for (int i = 0; i < FNameSpaces.Count(); ++i)
        text += QStringLiteral(" xmlns:%1=\"%2\"").arg(FNameSpaces.Names(i), FNameSpaces.ValueFromIndex(i));
    // Each pair was added with a blank in front; this drops the first one and leaves an empty list
    // as an empty text.
    return text.mid(1);
}

void TQorXml::AddXMLDeclaration(const QString& Version, const QString& Encoding)
{
    // The declaration is held only as text and does not touch the tree. Its encoding decides later
    // which bytes Save tries to write.
    QorAssert(FDoc->children != nullptr, QStringLiteral("Cannot add xml declaration to empty document."));
    FDeclaration = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>").arg(Version, Encoding);
}

QList<xmlNodePtr> TQorXml::SelectNodes(const QString& QueryString) const
{
    // Must exist before the evaluation, so that the reason of a faulty expression is at hand for
    // the exception below.
    TXmlErrorCapture capture;
    xmlXPathContextPtr ctxt = xmlXPathNewContext(FDoc.get());
    for (int i = 0; i < FNameSpaces.Count(); ++i)
        xmlXPathRegisterNs(ctxt, X(Utf8(FNameSpaces.Names(i))), X(Utf8(FNameSpaces.ValueFromIndex(i))));
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(Utf8(QueryString)), ctxt);
    xmlXPathFreeContext(ctxt);
    // An expression that is valid but yields no nodes as its type, such as count(//a), which gives
    // a number, is refused here too.
    if (!result || result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        const QString reason = capture.Failed() ? capture.First().Reason : QStringLiteral("no node set");
        throw Exception(QStringLiteral("Error in XPath \"%1\": %2").arg(QueryString, reason));
    }
    QList<xmlNodePtr> nodes;
    // The set itself may be null when nothing matched; that gives an empty list, not an error.
    if (xmlNodeSetPtr set = result->nodesetval)
        for (int i = 0; i < set->nodeNr; ++i)
            nodes << set->nodeTab[i];
    xmlXPathFreeObject(result);
    return nodes;
}

xmlNodePtr TQorXml::SelectSingleNode(const QString& QueryString) const
{
    // Evaluates the whole query and takes the first node, so a faulty expression raises here as it
    // does in SelectNodes.
    const QList<xmlNodePtr> nodes = SelectNodes(QueryString);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

QString TQorXml::Serialize(bool Formatted) const
{
    QString body = QString::fromUtf8(SerializeBytes(FDoc.get(), "UTF-8", Formatted));
    return FDeclaration.isEmpty() ? body : FDeclaration + '\n' + body;
}

QString TQorXml::XML() const
{
    return Serialize(false);
}

QString TQorXml::FormattedXML() const
{
    // CDATA content is never re-indented.
    static const QRegularExpression beforeCdata(QStringLiteral("\\R\\s+(<!\\[CDATA\\[)"));
    // Together the two patterns join a CDATA section to its surrounding tags: a line break and
    // four blanks before `<![CDATA[x]]>` and a line break and two blanks after it both disappear,
    // giving `<b><![CDATA[x]]></b>`.
    static const QRegularExpression afterCdata(QStringLiteral("(]]>)\\R\\s+"));
    QString text = Serialize(true);
    text.replace(beforeCdata, QStringLiteral("\\1"));
    text.replace(afterCdata, QStringLiteral("\\1"));
    return text;
}

void TQorXml::SaveFormatted(const QString& FileName) const
{
    SaveStringToFileUtf8NoBom(FileName, FormattedXML());
}

void TQorXml::Save(const QString& FileName) const
{
    // Serves both as the reference for the comparison below and as the content of the UTF-8
    // fallback.
    const QByteArray utf8 = SerializeBytes(FDoc.get(), "UTF-8", false);
    const QByteArray encoding = DeclaredEncoding(FDeclaration).toLatin1();
    // The declared encoding only when the text reads back to the same document: a name
    // character the encoding lacks, or an encoding written only in part (UTF-16 behind a
    // declaration of single bytes), gives UTF-8 and a declaration that says so.
    if (encoding.compare("UTF-8", Qt::CaseInsensitive) != 0) {
        // The handler is only looked up to learn whether libxml2 knows the encoding, and is closed
        // at once; an unknown name goes on to the UTF-8 fallback.
        if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.constData())) {
            xmlCharEncCloseFunc(handler);
            // With ISO-8859-1 a € in a text is written as &#8364; and reads back equal, so the
            // file keeps its encoding. An element name holding ł cannot be written as a reference,
            // the parse fails, and UTF-8 is used.
            const QByteArray data =
                FDeclaration.toLatin1() + '\n' + SerializeBytes(FDoc.get(), encoding.constData(), false);
            TXMLParseError error;
            TXmlDocPtr back = ParseXMLSafely(data, error);
            if (back && SerializeBytes(back.get(), "UTF-8", false) == utf8) {
                WriteFile(FileName, data);
                return;
            }
        }
    }
    if (FDeclaration.isEmpty()) {
        WriteFile(FileName, utf8);
        return;
    }
    if (encoding.compare("UTF-8", Qt::CaseInsensitive) == 0) {
        WriteFile(FileName, FDeclaration.toUtf8() + '\n' + utf8);
        return;
    }
    // Reached only when the declared encoding was tried and given up. Just the encoding part is
    // replaced, so the version and a standalone setting stay as they were.
    static const QRegularExpression declared(QStringLiteral("encoding\\s*=\\s*[\"'][^\"']*[\"']"));
    QString declaration = FDeclaration;
    if (declaration.contains(declared))
        declaration.replace(declared, QStringLiteral("encoding=\"UTF-8\""));
    WriteFile(FileName, declaration.toUtf8() + '\n' + utf8);
}

QString TQorXml::XslTransform(const QString& Xslt) const
{
    return XslTransform(Xslt, TStringList());
}

QString TQorXml::XslTransform(const QString& Xslt, const TStringList& Params) const
{
    TQorXml style;
    if (!style.LoadXML(Xslt))
        throw Exception(Format(QStringLiteral("Error in XSLT: %s"), style.Error()));
    InitXslt();
    // Set up before the compile, because xsl:import and xsl:include are resolved while the sheet
    // is parsed, when the security preferences below do not exist yet.
    TXmlNoOutsideAccess noAccess;
    TXmlErrorCapture capture;
    // Declared after capture and therefore destroyed before it, so tXsltCapture never points to a
    // capture that is gone.
    TXsltCaptureScope scope(&capture);
    auto fail = [&capture]() {
        const QString reason =
            capture.Failed() ? capture.First().Reason : QStringLiteral("transformation failed");
        return Exception(Format(QStringLiteral("Error in XSLT: %s"), reason));
    };

    // A compiled sheet frees its document, and so does style; the copy gives each its own.
    xmlDocPtr styleDoc = xmlCopyDoc(style.Doc(), 1);
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(styleDoc); // owns styleDoc from here
    if (!sheet) {
        // A failed compile has not taken the document over, so it is still ours to free.
        xmlFreeDoc(styleDoc);
        throw fail();
    }
    // libxslt can return a sheet and still have counted errors in it. Freeing the sheet frees
    // styleDoc as well.
    if (sheet->errors > 0) {
        xsltFreeStylesheet(sheet);
        throw fail();
    }
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    for (xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
    // A transformation may change the document it runs on (it unlinks the DOCTYPE): it runs
    // on a copy, so that this document saves as it loaded.
    TXmlDocPtr source(xmlCopyDoc(FDoc.get(), 1));
    if (!source) {
        xsltFreeStylesheet(sheet);
        throw fail();
    }
    xsltTransformContextPtr ctxt = xsltNewTransformContext(sheet, source.get());
    xsltSetCtxtSecurityPrefs(prefs, ctxt);
    // Names and values lie in turn: a=1 and b=2 become a, 1, b, 2, and the loop below takes them
    // at 0 and 2. The quoting call passes a value such as 1+1 as that text, not as an XPath sum.
    std::vector<QByteArray> paramBytes;
    for (int i = 0; i < Params.Count(); ++i) {
        paramBytes.push_back(Params.Names(i).toUtf8());
        paramBytes.push_back(Params.ValueFromIndex(i).toUtf8());
    }
    for (std::size_t i = 0; i + 1 < paramBytes.size(); i += 2)
        xsltQuoteOneUserParam(ctxt, X(paramBytes[i]), X(paramBytes[i + 1]));
    // The prepared context has to be passed along, as it carries the security preferences and
    // parameters and afterwards the state that is checked next.
    xmlDocPtr result = xsltApplyStylesheetUser(sheet, source.get(), nullptr, nullptr, nullptr, ctxt);
    // A result alone proves nothing: xsl:message with terminate="yes" stops the run and leaves a
    // state other than OK.
    const bool failed = !result || ctxt->state != XSLT_STATE_OK;
    QString text;
    if (!failed) {
        xmlChar* out = nullptr;
        int size = 0;
        // Saves by the sheet's xsl:output rules. An empty result leaves out null and the returned
        // text empty.
        if (xsltSaveResultToString(&out, &size, result, sheet) == 0 && out) {
            const QByteArray bytes(reinterpret_cast<const char*>(out), size);
            // The bytes are in the encoding the sheet asked for and must be decoded with the same
            // one. UTF-8 is assumed when it names none or Qt has no decoder for it.
            const char* encoding = sheet->encoding ? reinterpret_cast<const char*>(sheet->encoding) : "UTF-8";
            QStringDecoder decoder(encoding);
            text = decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
        }
        xmlFree(out);
    }
    // Success and failure both pass through this clean-up, and the exception is raised only after
    // it. The preferences are freed separately because the context does not own them.
    xmlFreeDoc(result);
    xsltFreeTransformContext(ctxt);
    xsltFreeSecurityPrefs(prefs);
    xsltFreeStylesheet(sheet);
    if (failed)
        throw fail();
    return text;
}
