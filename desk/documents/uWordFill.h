// The Word filling of the text production on a DOCX document, without a screen: the
// template with its "<usedot>" rebuild, the conditional pieces "<if:naam>", the parts
// "<header>" and "<import:naam>", the loops "<loop://graaf>" over the print data and the
// tags of the tag translator. Texts are matched across the runs of a paragraph; a
// replacement takes the formatting of the run where the tag starts.
#pragma once

#include "common/Exception.h"
#include "common/qorxmllib.h"

#include <QString>
#include <functional>
#include <memory>

QOR_DECLARE_EXCEPTION(EWordFillError, Exception)

// A file name written in a document (a part, the usedot template) as a path inside Folder:
// the last part of a Windows or Linux path; an empty name or ".." raises EWordFillError.
QString ResolveTemplateName(const QString& Folder, const QString& Name);

class TWordFillDocument {
public:
    using TTranslate = std::function<QString(const QString& Tag)>;
    using TIsValid = std::function<bool(const QString& Name)>;
    // A file in another format as a DOCX file (LibreOffice); answers the DOCX path.
    using TConvert = std::function<QString(const QString& Path)>;
    using TStatus = std::function<void(const QString& Text)>;

    TWordFillDocument();
    ~TWordFillDocument();
    TWordFillDocument(const TWordFillDocument&) = delete;
    TWordFillDocument& operator=(const TWordFillDocument&) = delete;

    // Reads a DOCX package; a file that is no readable DOCX raises EWordFillError.
    void Open(const QString& Path);
    // A plain text as a document of one paragraph per line (for .txt templates).
    void OpenText(const QString& Text);
    // Writes the package through a temporary file renamed over Path.
    void Save(const QString& Path);
    // The paragraphs' texts, each followed by a line feed.
    QString PlainText();

    void SetStatus(TStatus Value) { FStatus = std::move(Value); }
    void SetConvert(TConvert Value) { FConvert = std::move(Value); }
    // The class name in the messages of DeleteInvalidPiece.
    void SetClassName(const QString& Value) { FClassName = Value; }

    // The whole text: paragraphs separated by carriage returns, as the word processor reads it.
    QString DocumentText();

    // "<usedot>path</usedot>": a new document from that template in Folder with this document
    // inserted at the word "doemaarhier". Override, when not empty, names the template
    // instead (a full path, or a name in Folder). A missing template shows "dotfile (%s) not found,
    // ignoring". True when rebuilt.
    bool ApplyUseDot(const QString& Folder, const QString& Override);
    // A new document from the Word template File (converted first when it is no DOCX
    // package) with this document inserted at its first word "doemaarhier"; Marker, when
    // given, is removed from the result. The print engine's Word path shares it.
    void InsertIntoTemplate(const QString& File, const QString& Marker = QString());
    // Removes the conditional pieces IsValid refuses, pass after pass, then the table markers.
    void DeleteInvalidPiece(const TIsValid& IsValid);
    // "<header>", "<footer>", "<footer2>", "<footer3>" and "<import:naam>" near the start or
    // the end: the file Folder + name + Extension inserted in its place.
    void InsertDocumentParts(const QString& Folder, const QString& Extension);
    // One loop over the items of the graph under Prints; false when there is none.
    bool DoLoop(xmlNodePtr Prints);
    // Every tag of the first section's primary header (Header) or of the body replaced by its
    // translation; answers the number of tags.
    int ReplaceTags(const TTranslate& Translate, bool Header);

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
    TStatus FStatus;
    TConvert FConvert;
    QString FClassName = QStringLiteral("TfrmPapaTekstProd");
};
