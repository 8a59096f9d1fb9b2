// Word packages written by the tests: a body (and optional parts) packed into a real .docx
// with libzip, and the parts of a filled document read back.
#pragma once

#include "common/qorxmllib.h"
#include "common/uDocXPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

namespace docxfixture {

// Placed on the root element by Write, so that Body, SectPr and raw run properties may use the
// prefixes w and r without declaring them.
inline const char* const W =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A paragraph of plain runs.
inline QString P(const QStringList& Runs, const QString& RunProps = QString())
{
    QString p = QStringLiteral("<w:p>");
    // Each text becomes a run of its own, so a tag can be spread over several runs, as {"ab",
    // "cd"} gives two. The texts are escaped, RunProps goes in as raw XML, and xml:space keeps
    // blanks at the ends.
    for (const QString& r : Runs)
        p += QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(RunProps, XMLEscape(r));
    return p + QStringLiteral("</w:p>");
}
inline QString P(const QString& Text)
{
    // The explicit list picks the other overload; P(Text) would call itself without end.
    return P(QStringList{Text});
}
// A table of one column, one row per text.
inline QString Table(const QStringList& Cells)
{
    QString t = QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/></w:tblGrid>");
    // A table cell has to contain a paragraph, so even an empty text gets one through P.
    for (const QString& c : Cells)
        t += QStringLiteral("<w:tr><w:tc>%1</w:tc></w:tr>").arg(P(c));
    return t + QStringLiteral("</w:tbl>");
}

// The pieces of one package. The strings are raw XML set into fixed frames, so the caller must
// keep them well-formed; a part in Parts that needs a relationship or content type must have it
// added here too.
struct TDocx {
    QString Body;
    QString DocumentRels; // extra Relationship elements
    QString ContentTypes; // extra Default/Override elements
    // Keyed by path inside the package, such as "word/header1.xml". These are written after the
    // standard parts, so an entry with the same path replaces the standard one.
    QMap<QString, QByteArray> Parts;
    QString SectPr = QStringLiteral("<w:sectPr/>");
};

// Lays the parts out as files in a temporary folder, packs that folder into Path and lets the
// folder go on return.
inline void Write(const QString& Path, const TDocx& D)
{
    QTemporaryDir dir;
    auto put = [&](const QString& Name, const QByteArray& Data) {
        // Names such as "word/_rels/document.xml.rels" need their folders made before the file can
        // be opened.
        QDir().mkpath(QFileInfo(dir.path() + u'/' + Name).absolutePath());
        QFile f(dir.path() + u'/' + Name);
        f.open(QIODevice::WriteOnly);
        f.write(Data);
    };
    put(QStringLiteral("[Content_Types].xml"),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
            "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
            "PartName=\"/word/document.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>%1</Types>")
            .arg(D.ContentTypes)
            .toUtf8());
    // Points from the package to "word/document.xml"; a reader that follows relationships finds
    // the main document through this entry.
    put(QStringLiteral("_rels/.rels"),
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>"));
    put(QStringLiteral("word/_rels/document.xml.rels"),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">%1</Relationships>")
            .arg(D.DocumentRels)
            .toUtf8());
    put(QStringLiteral("word/document.xml"),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document %1><w:body>%2%3</w:body></w:document>")
            .arg(QLatin1String(W), D.Body, D.SectPr)
            .toUtf8());
    for (auto it = D.Parts.begin(); it != D.Parts.end(); ++it)
        put(it.key(), it.value());
    // Passed to the packer as the parts to place in this order; the content types conventionally
    // come first in such a package.
    QStringList order = {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels")};
    PackDocX(dir.path(), order, Path);
}

// One part of a package as text; empty when it is not there.
inline QString Part(const QString& Docx, const QString& Name)
{
    QTemporaryDir dir;
    UnpackDocX(Docx, dir.path());
    QFile f(dir.path() + u'/' + Name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline QByteArray PartBytes(const QString& Docx, const QString& Name)
{
    // Unpacks afresh on every call into a folder that goes away on return. The bytes come back
    // undecoded, for parts such as images that are not text; a missing part gives an empty result.
    QTemporaryDir dir;
    UnpackDocX(Docx, dir.path());
    QFile f(dir.path() + u'/' + Name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QByteArray Bytes(const QString& Path)
{
    QFile f(Path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A 1x1 PNG.
inline QByteArray Png()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

} // namespace docxfixture
