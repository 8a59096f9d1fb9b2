// TmodDocUpdate, the document updater's module without widgets: the action lists in the
// "*.xml" files of "docupdate" beside the program, carried out one at a time on the source
// letters of the document folder, the state of every action kept in its file, and the
// one-time replacement of every letter from "docreplace4". Questions and messages go
// through the user-interaction interface, texts for the window through OnMelding.
#pragma once

#include "common/uLog.h"
#include "platform/uLibreOffice.h"
#include "tools/update/uThreadUpdate.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <libxml/tree.h>

namespace jovdocupdate {

// One action of an update file.
struct TXMLDocumentActie {
    int nummer = -1;
    QString DocumentNaam;
    QString Actie;
    QString ZoekTekst;
    QString Vervanging;
    bool Confirmatie = false;
    QString Beschrijving;
};

// The status description of an action word (lower case), shown in the status list.
QString ActieOmschrijving(const QString& AActie);
// A name from an update file may only name a file in its folder: no folder part, no "." or "..".
bool IsBareName(const QString& AName);

class TmodDocUpdate : public TObject {
public:
    TmodDocUpdate(TmodDatabase& ADatabase, jovupdate::TmodData& AData);

    // The folder of the program, where "docupdate" and "docreplace4" lie; by default the
    // running program's.
    QString ProgramDir() const;
    void SetProgramDir(const QString& AFolder);
    QString DocUpdateDir() const;
    QString DocReplaceDir() const;
    // The document folder (GetDocDir of the version module), with a trailing "/".
    QString DocDir();

    // The start check: false with FileName set when an update file cannot be written, or
    // false after an error message when there is nothing to update.
    bool XMLBeschrijfbaar(QString& FileName);
    // Every action of every file as a status line; AantalMeldingen the open ones.
    QString SchrijfStatus(QStringList& AStrings);
    // Carries out the open actions; true when none is left open.
    bool StartUpdate(QStringList& AStrings);
    // The replacement of every document from "docreplace4"; true when it was done whole.
    bool CheckFor4();
    void DoMelding(const QString& AText);

    // The next open action of the files (nummer -1: none), set to "bezig" in its file. A file
    // without open actions is removed with its companion files. False when a file could not
    // be read or written (the reason went to OnMelding).
    bool TakeNextOpenAction(TXMLDocumentActie& AActie);
    // "gesloten" or "open" for the action last taken; false when the file could not be saved.
    bool WriteActionStatus(int ANummer, bool ASuccess);
    // A version reached; the highest (by parts) is kept.
    void NoteVersion(const QString& AVersion);
    bool RunAction(const TXMLDocumentActie& AActie);
    bool CopyWithBackup(const QString& ASource, const QString& ATarget);
    // The document of a name in the document folder, with ".rtf", ".txt", ".doc" or ".docx"
    // added when the bare name does not exist; empty when none does.
    QString FindSourceDocument(const QString& ANaam);

    int AantalMeldingen() const { return FAantalMeldingen; }
    const QString& LatestVersionNumber() const { return FLatestVersionNumber; }
    const TNotifyTextEvent& OnMelding() const { return FOnMelding; }
    void SetOnMelding(TNotifyTextEvent Value) { FOnMelding = std::move(Value); }
    void SetOnActionProcessed(std::function<void()> Value) { FOnActionProcessed = std::move(Value); }
    // Lets the window redraw between actions.
    void SetOnProcessMessages(std::function<void()> Value) { FOnProcessMessages = std::move(Value); }

    TLibreOffice& LibreOffice() { return FLibreOffice; }

private:
    QStringList UpdateFiles() const;
    void ProcessMessages();
    bool EditAction(const TXMLDocumentActie& AActie);
    bool NewDocuments(const TXMLDocumentActie& AActie, bool AOnlyMissing);
    bool CopyDocument(const TXMLDocumentActie& AActie);
    bool EraseDocument(const TXMLDocumentActie& AActie);
    // A finished file: its version noted, its companion files and the file itself removed.
    void CleanFile(const QString& AFile, xmlNodePtr ARoot);
    // AName in AFolder, or empty after a message when it is no bare name or leads outside.
    QString Inside(const QString& AFolder, const QString& AName);
    void ReopenInterrupted();
    void MeldEnLog(const QString& AText);

    TmodDatabase& FDatabase;
    jovupdate::TmodData& FData;
    QString FProgramDir;
    QString FCurrentFile;
    int FAantalMeldingen = 0;
    QString FLatestVersionNumber;
    TNotifyTextEvent FOnMelding;
    std::function<void()> FOnActionProcessed;
    std::function<void()> FOnProcessMessages;
    TLibreOffice FLibreOffice;
};

} // namespace jovdocupdate
