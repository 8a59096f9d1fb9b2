/*
 * Applies prepared changes to the letters in the document folder, driven by XML files in which
 * each "document" element is one action. StartUpdate takes the first action with status "open",
 * runs it and writes the outcome back, until none is left or one fails. The queue lives on disk: a
 * status goes from "open" to "bezig" and then to "gesloten", or back to "open" on failure, and
 * every step loads the file anew. FCurrentFile links taking an action to closing it, so
 * TakeNextOpenAction must precede WriteActionStatus. CheckFor4 is a separate route that swaps the
 * whole document folder for a new set.
 */
#include "tools/docupdate/dmDocUpdate.h"

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qorlibFiles.h"
#include "common/qorversion.h"
#include "common/qorxmllib.h"
#include "common/uYolUtil.h"
#include "platform/uDesktopOpener.h"
#include "tools/docupdate/uDocEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace jovdocupdate {

namespace {

// The first two names are folders beside the program; the third is a folder inside the document
// folder.
const QString DocUpdate = QStringLiteral("docupdate");
const QString DocReplace = QStringLiteral("docreplace4");
const QString Pre4 = QStringLiteral("pre4_documents");

void WriteLog(const QString& AText)
{
    Log().AddLog(ltStandard, AText);
}

bool IsElement(xmlNodePtr ANode, const char* AName)
{
    return ANode && ANode->type == XML_ELEMENT_NODE && xmlStrcmp(ANode->name, BAD_CAST AName) == 0;
}

// A missing attribute gives a null string, an empty one an empty string. xmlGetProp hands over a
// copy that has to be released here.
QString Attribute(xmlNodePtr ANode, const char* AName)
{
    xmlChar* value = xmlGetProp(ANode, BAD_CAST AName);
    const QString result = value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
    xmlFree(value);
    return result;
}

// Gives -1 for a missing or unreadable number: " 12 " gives 12, "12a" gives -1. Callers accept
// only numbers above zero, so 0 counts as no number too.
int Nummer(xmlNodePtr ADocument)
{
    bool ok = false;
    const int value = Attribute(ADocument, "nummer").trimmed().toInt(&ok);
    return ok ? value : -1;
}

// Changes the existing "status" child, or adds one when the action has none, so a second call
// never leaves two.
void SetStatus(xmlNodePtr ADocument, const QString& AStatus)
{
    if (xmlNodePtr status = FindXMLChild(ADocument, "status"))
        SetXMLNodeText(status, AStatus);
    else
        AddXMLChildText(ADocument, QStringLiteral("status"), AStatus);
}

// Case and surrounding spaces do not matter: " ja " becomes "JA" and is true. Anything outside the
// list, an absent element included, is false.
bool IsTrue(const QString& AText)
{
    static const QStringList yes{QStringLiteral("J"),   QStringLiteral("JA"), QStringLiteral("Y"),
                                 QStringLiteral("YES"), QStringLiteral("T"),  QStringLiteral("TRUE"),
                                 QStringLiteral("1"),   QStringLiteral("ON")};
    return yes.contains(AText.trimmed().toUpper());
}

// The backup of a letter that an update replaces, in its own folder: "orgineel van " + today +
// " " + its name, numbered from 2 when a run of the same day already took that name.
QString FreeBackupName(const QFileInfo& ATarget)
{
    const QString day = FormatDateTime(QStringLiteral("yyyy mm dd"), Now());
    // After 999 taken names the result is empty, which CopyWithBackup treats as a failed backup,
    // so the letter is then not replaced.
    for (int n = 1; n < 1000; ++n) {
        const QString stamp = n == 1 ? day : day + QStringLiteral(" (%1)").arg(n);
        const QString path =
            ATarget.dir().filePath(QStringLiteral("orgineel van ") + stamp + u' ' + ATarget.fileName());
        // exists() follows links and is false for a link whose goal is gone; the second test keeps
        // such a name from being taken as free.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            return path;
    }
    return {};
}

// One update file, read with the safe parser and written back whole through a temporary file.
class TActionFile {
public:
    explicit TActionFile(const QString& APath) : FPath(APath) {}

    // False with Error set when it cannot be read, is no XML, or declares a DOCTYPE.
    bool Load()
    {
        QFile f(FPath);
        if (!f.open(QIODevice::ReadOnly)) {
            FError = QStringLiteral("Kan het bestand '%1' niet lezen: %2").arg(FPath, f.errorString());
            return false;
        }
        FDoc = Parse(f.readAll(), FPath, FError);
        return bool(FDoc);
    }

    // Always in UTF-8 with its declaration, whatever the file declared before: the status must
    // be readable by the next run, and some encodings (UTF-7) give a file no parser reads back.
    // What is about to replace the file is read back first.
    bool Save()
    {
        // The document owns its encoding string, so the old one is freed and the new one must come
        // from libxml2's own allocator.
        xmlFree(const_cast<xmlChar*>(FDoc->encoding));
        FDoc->encoding = xmlStrdup(BAD_CAST "UTF-8");
        xmlChar* buffer = nullptr;
        int size = 0;
        // Format 0 adds no indentation, so repeated saves leave the layout of the file as it was.
        xmlDocDumpFormatMemoryEnc(FDoc.get(), &buffer, &size, "UTF-8", 0);
        if (!buffer) {
            FError = QStringLiteral("Kan de status niet opslaan in '%1'.").arg(FPath);
            return false;
        }
        // QByteArray makes its own copy here, which is why the libxml2 buffer can be freed right
        // after.
        const QByteArray data(reinterpret_cast<const char*>(buffer), size);
        xmlFree(buffer);
        QString error;
        // Parsing into a local error and a discarded tree leaves FDoc untouched; the file on disk
        // is only replaced when its new text passes the same checks as Load.
        if (!Parse(data, FPath, error)) {
            FError =
                QStringLiteral("Kan de status niet opslaan in '%1': het bestand zou onleesbaar worden (%2)")
                    .arg(FPath, error);
            return false;
        }
        try {
            SaveFileBytes(FPath, data);
        } catch (const Exception& e) {
            FError = QStringLiteral("Kan de status niet opslaan in '%1': %2").arg(FPath, e.Message());
            return false;
        }
        return true;
    }

    // An update file's text read with the safe parser: no DOCTYPE, root "documenten".
    static TXmlDocPtr Parse(const QByteArray& AData, const QString& APath, QString& AError)
    {
        TXMLParseError error;
        TXmlDocPtr doc = ParseXMLSafely(AData, error);
        if (!doc) {
            AError = QStringLiteral("Het bestand '%1' is geen geldig XML-bestand (regel %2: %3).")
                         .arg(APath)
                         .arg(error.Line)
                         .arg(error.Reason.trimmed());
            return nullptr;
        }
        // Tested after parsing, because only the finished tree shows whether a DOCTYPE was
        // present.
        if (doc->intSubset || doc->extSubset) {
            AError =
                QStringLiteral("Het bestand '%1' bevat een DOCTYPE; zo'n updatebestand wordt niet gelezen.")
                    .arg(APath);
            return nullptr;
        }
        // A tree that passes here has a root element, which Root, Documents and CleanFile rely on
        // without a null check.
        if (!IsElement(xmlDocGetRootElement(doc.get()), "documenten")) {
            AError = QStringLiteral("Het bestand '%1' heeft geen element 'documenten'.").arg(APath);
            return nullptr;
        }
        return doc;
    }

    // Only valid after a successful Load.
    xmlNodePtr Root() const { return xmlDocGetRootElement(FDoc.get()); }
    // Gives the direct "document" children in file order. The nodes belong to FDoc, so they must
    // not be used after this object is gone.
    std::vector<xmlNodePtr> Documents() const
    {
        std::vector<xmlNodePtr> list;
        for (xmlNodePtr c = Root()->children; c; c = c->next)
            if (IsElement(c, "document"))
                list.push_back(c);
        return list;
    }
    const QString& Error() const { return FError; }

private:
    QString FPath;
    TXmlDocPtr FDoc;
    QString FError;
};

} // namespace

// Matches without regard to case, as RunAction does. An unknown action is quoted in its original
// spelling, so that the status list shows what the file really says.
QString ActieOmschrijving(const QString& AActie)
{
    const QString actie = AActie.toLower();
    if (actie == QLatin1String("nieuw"))
        return QStringLiteral("nieuw document");
    if (actie == QLatin1String("controleerbestaan"))
        return QStringLiteral("controle bestaan document");
    if (actie == QLatin1String("kopie"))
        return QStringLiteral("nieuw document kopieren van bestaand document");
    if (actie == QLatin1String("vervang"))
        return QStringLiteral("vervanging van stuk tekst in document");
    if (actie == QLatin1String("extra"))
        return QStringLiteral("extra tekst in document");
    if (actie == QLatin1String("verwijder"))
        return QStringLiteral("verwijdering van een stuk tekst in document");
    if (actie == QLatin1String("erase"))
        return QStringLiteral("verwijder het document");
    return QStringLiteral("onbekende actie '%1'").arg(AActie);
}

// Accepts a single path component only: "brief 1" passes, "../brief" fails on the slash.
// Backslashes are refused on every platform, and a NUL because C file calls would cut the path
// there.
bool IsBareName(const QString& AName)
{
    return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
           !AName.contains(u'/') && !AName.contains(u'\\') && !AName.contains(QChar(0));
}

TmodDocUpdate::TmodDocUpdate(TmodDatabase& ADatabase, jovupdate::TmodData& AData)
    : FDatabase(ADatabase), FData(AData)
{}

// Always ends in a slash, since callers append folder and file names to it directly.
QString TmodDocUpdate::ProgramDir() const
{
    QString dir = FProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : FProgramDir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

void TmodDocUpdate::SetProgramDir(const QString& AFolder)
{
    FProgramDir = AFolder;
}

QString TmodDocUpdate::DocUpdateDir() const
{
    return ProgramDir() + DocUpdate;
}

QString TmodDocUpdate::DocReplaceDir() const
{
    return ProgramDir() + DocReplace;
}

QString TmodDocUpdate::DocDir()
{
    return FData.GetDocDir();
}

void TmodDocUpdate::DoMelding(const QString& AText)
{
    if (FOnMelding)
        FOnMelding(this, AText);
}

// Logs first, so the text is in the log before the handler of the caller runs.
void TmodDocUpdate::MeldEnLog(const QString& AText)
{
    WriteLog(AText);
    DoMelding(AText);
}

void TmodDocUpdate::ProcessMessages()
{
    if (FOnProcessMessages)
        FOnProcessMessages();
}

// Returns full paths, or an empty list when the folder does not exist. The order is by text, so
// "10.xml" comes before "9.xml"; names need leading zeros to sort as numbers.
QStringList TmodDocUpdate::UpdateFiles() const
{
    const QDir dir(DocUpdateDir());
    QStringList files;
    // By name, so that a release can order its files.
    for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// Tells whether there is work that can be done. FileName is only set when an update file cannot be
// written; in the other false cases the user has already been told and FileName is left alone.
bool TmodDocUpdate::XMLBeschrijfbaar(QString& FileName)
{
    const QDir replace(DocReplaceDir());
    // A filled replacement folder is reason enough to go on; the XML files are then not looked at.
    if (replace.exists() && !replace.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        return true;
    const QDir dir(DocUpdateDir());
    if (dir.exists()) {
        const QStringList files = UpdateFiles();
        for (const QString& file : files) {
            // Opened for writing without changing it: a file that cannot be written names itself.
            QFile f(file);
            // The folder must be writable as well, because saving a status goes through a
            // temporary file beside the original.
            if (!f.open(QIODevice::ReadWrite) || !QFileInfo(DocUpdateDir()).isWritable()) {
                FileName = file;
                return false;
            }
        }
        // No updates is the normal state between releases: told, not reported as a fault.
        if (files.isEmpty()) {
            UserInteraction().ShowMessage(QStringLiteral("Kan de geen xml-bestanden in '") + dir.path() +
                                          QStringLiteral("' vinden, er zijn kennelijk geen updates?"));
            return false;
        }
        return true;
    }
    // This entry beside the program tells the two cases apart: with it, a missing update folder
    // just means no updates; without it, the program itself is in the wrong place.
    if (QFileInfo::exists(ProgramDir() + QStringLiteral("Jovik_ora")))
        UserInteraction().ShowMessage(QStringLiteral("Kan de directory '") + dir.path() +
                                      QStringLiteral("' niet vinden, er zijn kennelijk geen updates?"));
    else
        UserInteraction().ShowError(
            QStringLiteral("Dit programma staat niet in dezelfde directory als Jovik, "
                           "neem contact op met uw applicatiebeheerder."));
    return false;
}

// Rebuilds the list from disk, one line per action such as: 12: nieuw document "brief" (open). It
// also counts the open actions in FAantalMeldingen. The returned string is always empty; results
// go through AStrings and the counter.
QString TmodDocUpdate::SchrijfStatus(QStringList& AStrings)
{
    AStrings.clear();
    FAantalMeldingen = 0;
    const QDir replace(DocReplaceDir());
    if (replace.exists() && !replace.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        AStrings << QStringLiteral("Alle documenten worden verplaatst naar de submap pre4_documenten, en "
                                   "vervangen door nieuwe documenten");
    for (const QString& path : UpdateFiles()) {
        WriteLog(QStringLiteral("Updating status ") + path);
        TActionFile file(path);
        // A file that cannot be loaded adds its error as a line and nothing to the count, and the
        // other files are still listed.
        if (!file.Load()) {
            WriteLog(file.Error());
            AStrings << file.Error();
        } else {
            for (xmlNodePtr d : file.Documents()) {
                const QString status = GetXMLChildText(d, "status");
                // The four texts are filled in by one arg call, so a "%1" inside a document name
                // is shown as it is and not replaced by a later value.
                AStrings << QStringLiteral("%1: %2 \"%3\" (%4)")
                                .arg(Attribute(d, "nummer"), ActieOmschrijving(GetXMLChildText(d, "actie")),
                                     GetXMLChildText(d, "naam"), status);
                if (status == QLatin1String("open"))
                    ++FAantalMeldingen;
            }
        }
        ProcessMessages();
    }
    return QString();
}

void TmodDocUpdate::ReopenInterrupted()
{
    // An action left "bezig" by a run that ended before its status was written is done again:
    // every document is written whole, so it either changed or not.
    for (const QString& path : UpdateFiles()) {
        TActionFile file(path);
        if (!file.Load())
            continue;
        bool changed = false;
        // Actions without a valid number stay "bezig": reopened, they would only be passed over
        // again by TakeNextOpenAction.
        for (xmlNodePtr d : file.Documents())
            if (GetXMLChildText(d, "status") == QLatin1String("bezig") && Nummer(d) > 0) {
                SetStatus(d, QStringLiteral("open"));
                changed = true;
                WriteLog(QStringLiteral("Actie %1 van '%2' was onderbroken en staat weer open")
                             .arg(Nummer(d))
                             .arg(path));
            }
        if (changed && !file.Save())
            WriteLog(file.Error());
    }
}

// True only when no open action remains. False covers no update files, a file that could not be
// read or saved, and a failed action, after which the remaining actions wait for a next run.
bool TmodDocUpdate::StartUpdate(QStringList& AStrings)
{
    FLatestVersionNumber.clear();
    if (UpdateFiles().isEmpty())
        return false;
    // Has to come before the first TakeNextOpenAction. That method looks for "open" only, and
    // would take a file whose last action is still "bezig" for finished and have CleanFile delete
    // it.
    ReopenInterrupted();
    TXMLDocumentActie actie;
    bool success = true;
    // With two open actions this runs three times: twice with a positive number, then once with
    // -1, which ends the loop after a last refresh of the list.
    do {
        ProcessMessages();
        // Starts from an empty action, so no field of the previous one can linger.
        actie = TXMLDocumentActie();
        if (!TakeNextOpenAction(actie))
            return false;
        success = true;
        if (actie.nummer > 0) {
            // Answering no leaves success true, so the action is closed as "gesloten" without
            // being run and is not asked again.
            if (actie.Confirmatie) {
                if (UserInteraction().AskYesNo(actie.Beschrijving + QStringLiteral("\n") +
                                               QStringLiteral(" Wilt u deze wijziging laten doorvoeren?")))
                    success = RunAction(actie);
            } else
                success = RunAction(actie);
            // Called after a declined or failed action too, and before the new status is on disk.
            if (FOnActionProcessed)
                FOnActionProcessed();
            // An outcome that cannot be recorded stops the run as a failed action does, because
            // the file would still say "bezig".
            if (!WriteActionStatus(actie.nummer, success))
                success = false;
        }
        SchrijfStatus(AStrings);
    } while (actie.nummer > 0 && success);
    // After the loop the number is either -1, when nothing was left, or that of the action that
    // failed.
    if (actie.nummer == -1) {
        UserInteraction().ShowMessage(QStringLiteral("Alle updates zijn verwerkt"));
        return true;
    }
    return false;
}

// Finds the first open action over all files in name order, marks it "bezig" on disk and copies
// its fields. True with number -1 means nothing is left; false means a file could not be read or
// saved. On its way it removes files in which nothing is open.
bool TmodDocUpdate::TakeNextOpenAction(TXMLDocumentActie& AActie)
{
    AActie.nummer = -1;
    FCurrentFile.clear();
    // The list of paths is made once before the loop, so CleanFile can delete a file during the
    // walk.
    for (const QString& path : UpdateFiles()) {
        TActionFile file(path);
        WriteLog(QStringLiteral("Loading xml document ") + path);
        // One unreadable file ends the search, so actions in later files are not run ahead of it.
        if (!file.Load()) {
            MeldEnLog(file.Error());
            return false;
        }
        bool found = false;
        for (xmlNodePtr d : file.Documents()) {
            if (GetXMLChildText(d, "status") != QLatin1String("open"))
                continue;
            found = true;
            AActie.nummer = Nummer(d);
            AActie.DocumentNaam = GetXMLChildText(d, "naam");
            AActie.Actie = GetXMLChildText(d, "actie");
            AActie.ZoekTekst = GetXMLChildText(d, "zoektekst");
            AActie.Vervanging = GetXMLChildText(d, "vervanging");
            AActie.Confirmatie = IsTrue(GetXMLChildText(d, "confirmatie"));
            AActie.Beschrijving = GetXMLChildText(d, "beschrijving");
            FCurrentFile = path;
            // Saved before the action runs: if the program ends halfway, the "bezig" on disk is
            // what ReopenInterrupted finds at the next start.
            SetStatus(d, QStringLiteral("bezig"));
            if (!file.Save()) {
                MeldEnLog(file.Error());
                return false;
            }
            if (AActie.nummer > 0)
                return true;
            // Without a number its status cannot be written back: it is passed over.
            WriteLog(QStringLiteral("Actie zonder geldig nummer in '%1' overgeslagen").arg(path));
            AActie.nummer = -1;
        }
        // An action passed over just now also counts as found, so its file stays until a later
        // search meets no open action in it.
        if (!found)
            CleanFile(path, file.Root());
    }
    return true;
}

// Removes a finished update file together with the documents delivered beside it, after noting its
// version. It only touches the update folder; the letters in the document folder stay.
void TmodDocUpdate::CleanFile(const QString& AFile, xmlNodePtr ARoot)
{
    WriteLog(QStringLiteral("Cleaning"));
    NoteVersion(Attribute(ARoot, "versie"));
    // Kept across the loop: an element without "naam" tries the previous name again, and before
    // the first name it is empty, which IsBareName refuses.
    QString naam;
    for (xmlNodePtr c = ARoot->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (FindXMLChild(c, "naam"))
            naam = GetXMLChildText(c, "naam");
        if (!IsBareName(naam))
            continue;
        for (const char* ext : {".rtf", ".txt", ".doc", ".docx"})
            DeleteFileOrMoveAside(QDir(DocUpdateDir()).filePath(naam + QLatin1String(ext)), false);
    }
    // Comes last, since the names of the delivered documents are read from this file's tree.
    DeleteFileOrMoveAside(AFile, false);
}

// Loads the file again, as the tree TakeNextOpenAction used is gone. Failure puts the action back
// to "open", so that a next run tries it again.
bool TmodDocUpdate::WriteActionStatus(int ANummer, bool ASuccess)
{
    if (FCurrentFile.isEmpty())
        return true;
    TActionFile file(FCurrentFile);
    if (!file.Load()) {
        MeldEnLog(file.Error());
        return false;
    }
    // Only the first element with this number is changed, so numbers have to be unique within one
    // file.
    for (xmlNodePtr d : file.Documents())
        if (Nummer(d) == ANummer) {
            SetStatus(d, ASuccess ? QStringLiteral("gesloten") : QStringLiteral("open"));
            break;
        }
    if (!file.Save()) {
        MeldEnLog(file.Error());
        return false;
    }
    return true;
}

// Keeps the highest version seen, so the order of the files does not matter. A comma counts as a
// point: "3,2" is noted as "3.2". An empty version is skipped silently, other text that is no
// version is logged.
void TmodDocUpdate::NoteVersion(const QString& AVersion)
{
    const QString version = AVersion.trimmed().replace(u',', u'.');
    if (version.isEmpty())
        return;
    if (!jovupdate::IsVersionText(version)) {
        WriteLog(QStringLiteral("Versie '%1' is geen versienummer en telt niet mee").arg(AVersion));
        return;
    }
    if (FLatestVersionNumber.isEmpty() || CompareVersionTexts(version, FLatestVersionNumber) > 0)
        FLatestVersionNumber = version;
}

// Builds the path of a document and returns an empty string, with the reason reported, when the
// name is not bare or an existing entry leads out of the folder. A path that does not exist yet is
// returned as it is, since it may be a file still to be made.
QString TmodDocUpdate::Inside(const QString& AFolder, const QString& AName)
{
    if (!IsBareName(AName)) {
        MeldEnLog(
            QStringLiteral("De naam '%1' is geen geldige documentnaam: alleen een bestandsnaam zonder map "
                           "is toegestaan.")
                .arg(AName));
        return QString();
    }
    const QString path = QDir(AFolder).filePath(AName);
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        // Links are resolved on both sides before comparing. The added slash keeps "/docs2/brief"
        // from matching "/docs". A link without a goal resolves to an empty text and is refused as
        // well.
        const QString folder = QFileInfo(AFolder).canonicalFilePath() + u'/';
        if (!info.canonicalFilePath().startsWith(folder)) {
            MeldEnLog(QStringLiteral("Het document '%1' verwijst naar een plaats buiten de map '%2'.")
                          .arg(path, AFolder));
            return QString();
        }
    }
    return path;
}

// Chooses the method by action name, without regard to case. An unknown action is shown as an
// error but leaves the result true, so StartUpdate closes it and goes on.
bool TmodDocUpdate::RunAction(const TXMLDocumentActie& AActie)
{
    WriteLog(QStringLiteral("Uitvoeren van actie %1 op document %2").arg(AActie.Actie, AActie.DocumentNaam));
    const QString actie = AActie.Actie.toLower();
    bool result = true;
    if (actie == QLatin1String("nieuw"))
        result = NewDocuments(AActie, false);
    else if (actie == QLatin1String("controleerbestaan"))
        result = NewDocuments(AActie, true);
    else if (actie == QLatin1String("kopie"))
        result = CopyDocument(AActie);
    else if (actie == QLatin1String("vervang") || actie == QLatin1String("extra") ||
             actie == QLatin1String("verwijder"))
        result = EditAction(AActie);
    else if (actie == QLatin1String("erase"))
        result = EraseDocument(AActie);
    else
        UserInteraction().ShowError(QStringLiteral("Interne fout, actie is niet herkend (") + AActie.Actie +
                                    u')');
    WriteLog(QStringLiteral("Uitvoeren gedaan"));
    return result;
}

// Brings a document from the update folder to the document folder in each form delivered. With
// only "brief.rtf" present, the other three extensions are skipped. With AOnlyMissing an existing
// letter is kept.
bool TmodDocUpdate::NewDocuments(const TXMLDocumentActie& AActie, bool AOnlyMissing)
{
    const QString docDir = DocDir();
    bool result = true;
    bool any = false;
    for (const char* ext : {".doc", ".docx", ".rtf", ".txt"}) {
        const QString name = AActie.DocumentNaam + QLatin1String(ext);
        if (!IsBareName(AActie.DocumentNaam)) {
            // Called only for its message: the name is already known to be refused.
            Inside(DocUpdateDir(), AActie.DocumentNaam);
            return false;
        }
        const QString source = Inside(DocUpdateDir(), name);
        const QString target = Inside(docDir, name);
        if (source.isEmpty() || target.isEmpty())
            return false;
        if (!QFileInfo::exists(source))
            continue;
        any = true;
        if (AOnlyMissing && QFileInfo::exists(target))
            continue;
        result = CopyWithBackup(source, target);
    }
    // A document that was not delivered gives a warning but no failure, so the action does not
    // hold up the ones after it.
    if (!any)
        MeldEnLog(QStringLiteral("Waarschuwing; document ") + AActie.DocumentNaam +
                  QStringLiteral(" niet gevonden"));
    return result;
}

// Here ZoekTekst holds the name of the existing letter and Vervanging that of the copy, both
// without extension.
bool TmodDocUpdate::CopyDocument(const TXMLDocumentActie& AActie)
{
    const QString docDir = DocDir();
    if (!IsBareName(AActie.ZoekTekst) || !IsBareName(AActie.Vervanging)) {
        Inside(docDir, IsBareName(AActie.ZoekTekst) ? AActie.Vervanging : AActie.ZoekTekst);
        return false;
    }
    // An .rtf wins over a .txt, and .doc is assumed when neither exists. The copy gets the same
    // extension as its source.
    QString ext = QStringLiteral(".doc");
    if (QFileInfo::exists(QDir(docDir).filePath(AActie.ZoekTekst + QStringLiteral(".rtf"))))
        ext = QStringLiteral(".rtf");
    else if (QFileInfo::exists(QDir(docDir).filePath(AActie.ZoekTekst + QStringLiteral(".txt"))))
        ext = QStringLiteral(".txt");
    const QString source = Inside(docDir, AActie.ZoekTekst + ext);
    const QString target = Inside(docDir, AActie.Vervanging + ext);
    if (source.isEmpty() || target.isEmpty())
        return false;
    if (!QFileInfo::exists(source)) {
        MeldEnLog(QStringLiteral("Waarschuwing; document ") + AActie.ZoekTekst + ext +
                  QStringLiteral(" niet gevonden, had wel gemoeten, neem contact op met Korvelin"));
        return true;
    }
    // An existing copy is never overwritten, so doing the action again after an interruption
    // changes nothing.
    if (QFileInfo::exists(target))
        return true;
    return CopyWithBackup(source, target);
}

// Removes one file: the first that exists, trying the bare name and then the extensions in order.
// With both "brief.rtf" and "brief.doc" present, "brief.rtf" goes and "brief.doc" stays.
bool TmodDocUpdate::EraseDocument(const TXMLDocumentActie& AActie)
{
    const QString docDir = DocDir();
    if (!IsBareName(AActie.DocumentNaam)) {
        Inside(docDir, AActie.DocumentNaam);
        return false;
    }
    QString tried;
    for (const char* ext : {"", ".jov", ".rtf", ".txt", ".doc", ".docx"}) {
        const QString path = Inside(docDir, AActie.DocumentNaam + QLatin1String(ext));
        if (path.isEmpty())
            return false;
        tried = path;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            WriteLog(QStringLiteral("Deleting file ") + path);
            if (QFile::remove(path))
                return true;
            MeldEnLog(QStringLiteral("Kan bestand '%1' niet vegen, wellicht is het in gebruik.").arg(path));
            return false;
        }
    }
    // Nothing to delete counts as done, so an erase repeated after an interruption succeeds.
    WriteLog(QStringLiteral("Waarschuwing; document ") + AActie.DocumentNaam +
             QStringLiteral(" niet gevonden"));
    WriteLog(QStringLiteral("Deleting file ") + tried);
    return true;
}

// Expects a name that already passed IsBareName. It does not check where a link leads; EditAction
// does that with Inside on the result.
QString TmodDocUpdate::FindSourceDocument(const QString& ANaam)
{
    const QString docDir = DocDir();
    for (const char* ext : {"", ".rtf", ".txt", ".doc", ".docx"}) {
        const QString path = QDir(docDir).filePath(ANaam + QLatin1String(ext));
        // isFile passes over a folder that happens to carry the name of the letter.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// Changes text within one existing letter. False leaves the action open for another try; a letter
// or text that is not found counts as done, because trying again would not help.
bool TmodDocUpdate::EditAction(const TXMLDocumentActie& AActie)
{
    if (!IsBareName(AActie.DocumentNaam)) {
        Inside(DocDir(), AActie.DocumentNaam);
        return false;
    }
    const QString path = FindSourceDocument(AActie.DocumentNaam);
    if (path.isEmpty()) {
        MeldEnLog(QStringLiteral("Het bestand '") + DocDir() + AActie.DocumentNaam +
                  QStringLiteral("' is niet gevonden, kan de aanpassing daarom niet doen!"));
        return true;
    }
    if (Inside(DocDir(), QFileInfo(path).fileName()).isEmpty())
        return false;
    // The lock file shows that LibreOffice has the letter open. The action goes back to "open" and
    // the run stops, so the user can close the letter and start again.
    if (QFileInfo::exists(LibreOfficeLockFile(path))) {
        MeldEnLog(
            QStringLiteral("Het document '%1' is geopend in een ander programma; sluit het en probeer het "
                           "opnieuw.")
                .arg(path));
        return false;
    }
    const QString actie = AActie.Actie.toLower();
    const bool vervang = actie == QLatin1String("vervang");
    // The text that takes the place of ZoekTekst. "extra" puts the found text back with the
    // addition behind it: "Geachte" with " heer" becomes "Geachte heer". For "verwijder" it stays
    // empty, which removes the found text.
    QString with;
    if (vervang)
        with = AActie.Vervanging;
    else if (actie == QLatin1String("extra"))
        with = AActie.ZoekTekst + AActie.Vervanging;
    int count = 0;
    try {
        // "vervang" changes every occurrence, "extra" and "verwijder" the first.
        count = EditDocument(path, AActie.ZoekTekst, with, vervang, FLibreOffice);
    } catch (const EDocReadError& e) {
        MeldEnLog(QStringLiteral("Kan het document '%1' niet lezen: %2").arg(path, e.Message()));
        return false;
    } catch (const EDocWriteError& e) {
        MeldEnLog(QStringLiteral("Kan het document '%1' niet opslaan: %2").arg(path, e.Message()));
        return false;
    } catch (const Exception& e) {
        MeldEnLog(QStringLiteral("Foutmelding : ") + e.Message());
        return false;
    }
    if (count > 0)
        return true;
    const QString closing =
        QStringLiteral("niet uitvoeren. Het programma gaat gewoon door, omdat waarschijnlijk de "
                       "tekst al aangepast was. Het document is nu geopend, indien u "
                       "dit wilt controleren.");
    if (vervang) {
        WriteLog(QStringLiteral("Kan de vervanging in '") + path + QStringLiteral("' van\n'") +
                 AActie.ZoekTekst + QStringLiteral("'\nnaar\n'") + AActie.Vervanging + QStringLiteral("'\n") +
                 closing);
        return true;
    }
    const QString text =
        actie == QLatin1String("extra")
            ? QStringLiteral("Kan de extra tekst in '") + path + QStringLiteral("' van \n'") +
                  AActie.ZoekTekst + QStringLiteral("'\nnaar\n'") + AActie.Vervanging +
                  QStringLiteral("'\n") + closing
            : QStringLiteral("Kan de verwijdering in '") + path + QStringLiteral("' van \n'") +
                  AActie.ZoekTekst + QStringLiteral("'\n") + closing;
    // Only "extra" and "verwijder" open the letter and tell the user; a "vervang" without a match
    // is just logged above. The action is closed either way.
    OpenDocument(path);
    WriteLog(text);
    UserInteraction().ShowMessage(text);
    return true;
}

// Puts a copy of ASource at ATarget and keeps any existing target under a backup name. No
// exception of type Exception leaves this method: it is reported and becomes false.
bool TmodDocUpdate::CopyWithBackup(const QString& ASource, const QString& ATarget)
{
    try {
        if (!QFileInfo::exists(ASource)) {
            MeldEnLog(QStringLiteral("Kan bestand '%1' niet vinden, controleer de paden").arg(ASource));
            return false;
        }
        MeldEnLog(QStringLiteral("Kopieren van bestand '") + ASource + QStringLiteral("' naar '") + ATarget +
                  u'\'');
        const auto cannotCopy = [&] {
            MeldEnLog(
                QStringLiteral("Kan bestand '%1' niet kopieren naar '%2', controleer de paden, en of het "
                               "doelbestand niet 'readonly' is")
                    .arg(ASource, ATarget));
            return false;
        };
        // The new letter is written beside the old one first and replaces it only once the old
        // one has its backup: a failure at any point leaves the old letter in place.
        QFile source(ASource);
        if (!source.open(QIODevice::ReadOnly))
            return cannotCopy();
        // readAll returns what it has when reading breaks off, so only the error state tells a
        // partial read from a complete one. An empty source is fine and gives an empty target.
        const QByteArray data = source.readAll();
        if (source.error() != QFileDevice::NoError)
            return cannotCopy();
        // QSaveFile writes to a temporary file, and ATarget stays unchanged until commit.
        QSaveFile work(ATarget);
        // Flushing here brings out a full disk before a backup is made.
        if (!work.open(QIODevice::WriteOnly) || work.write(data) != data.size() || !work.flush() ||
            work.error() != QFileDevice::NoError) {
            work.cancelWriting();
            return cannotCopy();
        }
        const QFileInfo target(ATarget);
        if (target.exists()) {
            const QString backup = FreeBackupName(target);
            // QFile::copy refuses to overwrite, so an earlier backup cannot be lost even if the
            // name was taken in the meantime.
            if (backup.isEmpty() || !QFile::copy(ATarget, backup)) {
                work.cancelWriting();
                MeldEnLog(QStringLiteral("Kan geen reservekopie van bestand '%1' maken; het bestand blijft "
                                         "ongewijzigd.")
                              .arg(ATarget));
                return false;
            }
        }
        // Replaces the old letter in one step. If this fails the old letter is still there, along
        // with the backup just made.
        if (!work.commit()) {
            MeldEnLog(QStringLiteral("Kan bestand '%1' niet vegen, wellicht is het in gebruik. \nSluit het "
                                     "programma '%1' en probeer het opnieuw")
                          .arg(ATarget));
            return false;
        }
        MeldEnLog(QStringLiteral("Kopieren van bestand '") + ASource + QStringLiteral("' naar '") + ATarget +
                  QStringLiteral("' gelukt."));
        return true;
    } catch (const Exception& e) {
        WriteLog(e.Message());
        DoMelding(QStringLiteral("Foutmelding : ") + e.Message());
        return false;
    }
}

// Moves the old letters to a folder of their own and brings in the replacement set. True means the
// whole set was placed; the replacement folder is then gone, so a next call stops at the first
// test.
bool TmodDocUpdate::CheckFor4()
{
    const QDir replace(DocReplaceDir());
    if (!replace.exists())
        return false;
    const QString docDir = DocDir();
    const QDir docs(docDir);
    if (!docs.exists()) {
        MeldEnLog(QStringLiteral("De map '%1' bestaat niet.").arg(docDir));
        return false;
    }
    const QString pre4 = docs.filePath(Pre4);
    // Only a run that makes the folder of the old documents may move them: a second run would
    // empty the document folder and bring nothing back.
    if (QFileInfo::exists(pre4)) {
        MeldEnLog(QStringLiteral("De map '%1' bestaat al; de documenten worden niet vervangen.").arg(pre4));
        return false;
    }
    if (!QDir().mkdir(pre4)) {
        UserInteraction().ShowError(QStringLiteral("Aanmaken van map '%1' niet gelukt!").arg(pre4));
        return false;
    }
    // An old letter is removed only after its copy succeeded. One that could not be copied stays,
    // and a new letter with the same name then gets it a backup from CopyWithBackup. Subfolders
    // and names starting with a dot are left alone.
    for (const QString& name : docs.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.startsWith(u'.'))
            continue;
        if (CopyWithBackup(docs.filePath(name), QDir(pre4).filePath(name)))
            QFile::remove(docs.filePath(name));
    }
    for (const QString& name : replace.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.startsWith(u'.'))
            continue;
        if (CopyWithBackup(replace.filePath(name), docs.filePath(name)))
            QFile::remove(replace.filePath(name));
    }
    // Something left over, such as a file that could not be copied or a subfolder, means the set
    // is not complete: the folder is kept and no version is noted.
    if (!replace.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        return false;
    NoteVersion(QStringLiteral("4.0"));
    DeleteFolder(DocReplaceDir());
    return true;
}

} // namespace jovdocupdate
