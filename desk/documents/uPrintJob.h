// The print job file (".prn"): one document request from the main program to the print
// engine, and the record of a failed request that the failed-documents screen produces again.
// Windows-1252 text, CR LF after every line:
//   0      the document's description, or "forcetargetfolder::" and a folder
//   1      empty (readers show the subject's name there)
//   2 .. 5 subject, company, person and process numbers (-1 for none)
//   6      the user on whose behalf the document is made
//   7      the model file that asked for it
//   8      the requested document name
//   9      the multi-document list: name:value; for every entry
//   10 ..  the print data, XML with root element prints, up to the line "signals:"
//   after  one process signal per line
#pragma once

#include "common/Exception.h"
#include "common/StringList.h"
#include "common/qorxmllib.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class TOraBaseDatabase;

QOR_DECLARE_EXCEPTION(EPrintJobError, Exception)

inline constexpr const char* PrintJobForceTargetFolder = "forcetargetfolder::";
inline constexpr const char* PrintJobSignals = "signals:";

class TPrintJob {
public:
    QString Beschrijving;      // line 0, unless ForceTargetFolder is set
    QString ForceTargetFolder; // where the result is to be saved; empty: the usual place
    QString Caption;           // line 1
    int SubjectID = -1;
    int BedrijfID = -1;
    int SubPersoonID = -1;
    int ProcesID = -1;
    int Gebruikernummer = 0;
    QString StartedMRUFilename;
    QString Document;
    QList<QPair<QString, QString>> DocMultiple;
    // The print data as one XML text with root element prints.
    QString PrintXML = QStringLiteral("<prints></prints>");
    QStringList Signals;

    // The folder (a "/" added when missing), the process number, a blank, the name after the
    // last "\" or "/" of the document, and ".prn".
    static QString FileName(const QString& Folder, int ProcesID, const QString& Document);

    // The lines of the file. Raises EPrintJobError for what the format cannot carry: a
    // header line or signal holding a line break or a character outside Windows-1252, a
    // multi-document name with ":" or ";", a value with ";".
    QStringList Lines() const;
    QByteArray Content() const;
    // Writes the file through a temporary file renamed over the target, so a reader never
    // sees half a file; the folder is not created. Raises EFileError with the system's text.
    void SaveToFile(const QString& Path) const;

    // Reads a job file; a request that breaks the format's rules raises EPrintJobError.
    // The print engine reads leniently: without a line "signals:" every line after line 9
    // is print data, the print data is not checked (the engine parses it itself), lines
    // missing at the end read as empty, and a number line that is not an integer raises
    // the kernel's conversion error.
    enum TReadMode { rmStrict, rmEngine };
    static TPrintJob LoadFromFile(const QString& Path, TReadMode Mode = rmStrict);
    static TPrintJob FromContent(const QByteArray& Content, const QString& Source, TReadMode Mode = rmStrict);

    // The print data parsed (root element prints); null when PrintXML does not parse.
    TXmlDocPtr PrintData() const;
};

// The XML text of a node for the job file: characters outside Windows-1252 and line breaks
// inside texts as character references, so no line of it can read "signals:".
QString PrintJobXML(xmlNodePtr Node);

// What the text production form hands the writer of its job file.
struct TPrintJobRequest {
    QString DoelDirectory;
    int SubjectID = -1;
    int BedrijfID = -1;
    int SubPersoonID = -1;
    int ProcesID = -1;
    QString StartedMRUFilename;
    QString ForceTargetFolder;           // empty: line 0 holds the description
    const TStringList* DocMultiple = {}; // name=value lines
    // The print data (the prints element, or the document a caller set) and the link record.
    // A link record is appended to the print data as linkdoc, and stays there.
    xmlNodePtr XMLInfo = nullptr;
    xmlNodePtr LinkDoc = nullptr;
};

// Writes the job file of one document request and returns its full path. InternalSignals are
// the in-memory signals of process control (process -1), in their order.
QString WritePrintJob(TOraBaseDatabase& Db, const TPrintJobRequest& Request, const QString& Document,
                      int UserNumber, const QStringList& InternalSignals);
