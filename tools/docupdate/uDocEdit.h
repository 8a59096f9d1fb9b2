// Finding and replacing text in a source letter without a word processor: RTF is
// matched on the document's own text (across control words and groups that carry no text),
// plain text as it stands, Word (.docx) across the runs of a paragraph, and a ".doc" through
// LibreOffice headless as a .docx. The match is case-sensitive. Every file is written whole
// through a temporary file, so a failed save leaves the document as it was.
#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QString>

class TLibreOffice;

namespace jovdocupdate {

// The document could not be read as its kind; the text says why.
QOR_DECLARE_EXCEPTION(EDocReadError, Exception)
// The changed document could not be written.
QOR_DECLARE_EXCEPTION(EDocWriteError, Exception)

// Every occurrence of AFind (or the first only) becomes AWith; answers how many changed.
int ReplaceInText(QString& AText, const QString& AFind, const QString& AWith, bool AAll);
// The same on RTF: only document text is matched (not font tables, style sheets, pictures,
// headers or other destinations); a match keeps the control words and groups between its
// characters and takes the replacement at its first character, written as RTF text
// (backslash and braces escaped, other than ASCII as \u). Raises EDocReadError on RTF
// that is not a balanced group.
QByteArray ReplaceInRtf(const QByteArray& ARtf, const QString& AFind, const QString& AWith, bool AAll,
                        int& ACount);
// The same on the main text of a WordprocessingML document.xml.
QByteArray ReplaceInDocumentXml(const QByteArray& AXml, const QString& AFind, const QString& AWith, bool AAll,
                                int& ACount);

// The replacement in the document file by its extension (.rtf, .txt, .docx, .doc; anything
// else is read as RTF when it starts with "{\rtf", else as text). The file is written only
// when something changed; answers the number of changes.
int EditDocument(const QString& APath, const QString& AFind, const QString& AWith, bool AAll,
                 const TLibreOffice& ALibreOffice);

// The lock file LibreOffice keeps beside a document it has open.
QString LibreOfficeLockFile(const QString& APath);

// Writes the bytes in place of the file through a temporary file; raises EDocWriteError.
void SaveFileBytes(const QString& APath, const QByteArray& AData);

} // namespace jovdocupdate
