// The filler's choice of files and its output: letter or mail, the template variant, the
// target name, and what becomes of the filled text (saved, converted, opened, printed, put
// into a Word template). LibreOffice headless does the word processor's conversions.
#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uDocXPackage.h"
#include "common/uLog.h"
#include "desk/documents/uWordFill.h"
#include "domain/dmDataParent.h"
#include "platform/uDesktopOpener.h"
#include "platform/uLibreOffice.h"
#include "printengine/uTekstproductie.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

// Holds the object that answers the output questions, for the whole process. It starts as a base
// TUitvoerKeuzes, and SetUitvoerKeuzes turns a null into a fresh base object, so the pointer that
// UitvoerKeuzes dereferences is not null.
std::shared_ptr<TUitvoerKeuzes>& KeuzesSlot()
{
    static std::shared_ptr<TUitvoerKeuzes> keuzes = std::make_shared<TUitvoerKeuzes>();
    return keuzes;
}

// While the factory is empty, OpenInWord takes the system's default printer; a set factory
// supplies the QPrinter instead.
TPrinterFactory& PrinterSlot()
{
    static TPrinterFactory factory;
    return factory;
}

// Relies on ExtractFileExt counting the dot: "map/brief.rtf" loses four characters and becomes
// "map/brief". Without an extension nothing is cut.
QString WithoutExt(const QString& Path)
{
    return Path.left(Path.size() - ExtractFileExt(Path).size());
}

const char* CustomPropsNs = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
const char* VTypesNs = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
const char* CustomPropsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
const char* CustomPropsType = "application/vnd.openxmlformats-officedocument.custom-properties+xml";

// Null stands for a file that cannot be opened as well as for one that does not parse; the callers
// treat both as an absent part.
TXmlDocPtr ReadXml(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    TXMLParseError e;
    return ParseXMLSafely(f.readAll(), e);
}

void WriteXml(xmlDocPtr Doc, const QString& Path)
{
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(Doc, &mem, &size, "UTF-8");
    QFile f(Path);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(mem), size) == size;
    // libxml2 allocated the buffer, so xmlFree releases it, and before the throw so that a failed
    // write does not leak it.
    xmlFree(mem);
    if (!ok)
        throw EFileError(Format(QStringLiteral("Kan %s niet schrijven"), Path));
}

// Text custom properties, replacing those of the same name, with their part registered.
void SetCustomProperties(const QString& Docx, const QList<QPair<QString, QString>>& Properties)
{
    // The package is unpacked into a temporary folder and edited there. Docx is rewritten by
    // PackDocX as the last step, so an exception on the way leaves the document as it was.
    QTemporaryDir work;
    QStringList files = UnpackDocX(Docx, work.path());
    const QString customPath = work.path() + QStringLiteral("/docProps/custom.xml");
    TXmlDocPtr custom = ReadXml(customPath);
    xmlNodePtr root = custom ? xmlDocGetRootElement(custom.get()) : nullptr;
    // An absent or unparsable custom.xml starts as an empty Properties root. Its namespace is the
    // default one, which the property children take over through root->ns. The new part has to
    // join files, because that is the list PackDocX gets.
    if (!root) {
        custom.reset(xmlNewDoc(BAD_CAST "1.0"));
        root = xmlNewNode(nullptr, BAD_CAST "Properties");
        xmlDocSetRootElement(custom.get(), root);
        xmlSetNs(root, xmlNewNs(root, BAD_CAST CustomPropsNs, nullptr));
        xmlNewNs(root, BAD_CAST VTypesNs, BAD_CAST "vt");
        files << QStringLiteral("docProps/custom.xml");
    }
    // Looked up by URI, since an existing part may bind this namespace to another prefix.
    xmlNsPtr vt = xmlSearchNsByHref(custom.get(), root, BAD_CAST VTypesNs);
    if (!vt)
        vt = xmlNewNs(root, BAD_CAST VTypesNs, BAD_CAST "vt");
    // Kept properties raise pid to their highest id and new ones count on from there: kept ids 2
    // and 5 give 6, 7 and 8 for three new properties. With none kept the first new id is 2, the
    // lowest the format allows for a custom property.
    int pid = 1;
    for (xmlNodePtr p = root->children; p;) {
        // Taken before p may be freed, since p->next cannot be read after xmlFreeNode.
        xmlNodePtr next = p->next;
        if (p->type == XML_ELEMENT_NODE) {
            const QString name = GetXMLAttribute(p, "name");
            bool replaced = false;
            for (const auto& prop : Properties)
                replaced |= name == prop.first;
            if (replaced) {
                xmlUnlinkNode(p);
                xmlFreeNode(p);
            } else
                pid = std::max(pid, GetXMLAttribute(p, "pid").toInt());
        }
        p = next;
    }
    for (const auto& prop : Properties) {
        xmlNodePtr p = xmlNewChild(root, root->ns, BAD_CAST "property", nullptr);
        xmlNewProp(p, BAD_CAST "fmtid", BAD_CAST "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");
        xmlNewProp(p, BAD_CAST "pid", BAD_CAST QByteArray::number(++pid).constData());
        xmlNewProp(p, BAD_CAST "name", BAD_CAST prop.first.toUtf8().constData());
        xmlNodePtr v = xmlNewChild(p, vt, BAD_CAST "lpwstr", nullptr);
        // Added as raw text. The content argument of xmlNewChild is read with entity references,
        // so a company name with "&" would have to be escaped there.
        xmlNodeAddContent(v, BAD_CAST prop.second.toUtf8().constData());
    }
    QDir().mkpath(work.path() + QStringLiteral("/docProps"));
    WriteXml(custom.get(), customPath);

    const QString typesPath = work.path() + QStringLiteral("/[Content_Types].xml");
    TXmlDocPtr types = ReadXml(typesPath);
    xmlNodePtr troot = types ? xmlDocGetRootElement(types.get()) : nullptr;
    // A package must have this part and _rels/.rels, so the absence of either is an error, unlike
    // that of custom.xml.
    if (!troot)
        throw EFileError(Format(QStringLiteral("%s heeft geen [Content_Types].xml"), Docx));
    bool hasType = false;
    for (xmlNodePtr o = troot->children; o; o = o->next)
        hasType |= o->type == XML_ELEMENT_NODE &&
                   GetXMLAttribute(o, "PartName") == QLatin1String("/docProps/custom.xml");
    if (!hasType) {
        xmlNodePtr o = xmlNewChild(troot, troot->ns, BAD_CAST "Override", nullptr);
        xmlNewProp(o, BAD_CAST "PartName", BAD_CAST "/docProps/custom.xml");
        xmlNewProp(o, BAD_CAST "ContentType", BAD_CAST CustomPropsType);
        WriteXml(types.get(), typesPath);
    }

    const QString relsPath = work.path() + QStringLiteral("/_rels/.rels");
    TXmlDocPtr rels = ReadXml(relsPath);
    xmlNodePtr rroot = rels ? xmlDocGetRootElement(rels.get()) : nullptr;
    if (!rroot)
        throw EFileError(Format(QStringLiteral("%s heeft geen _rels/.rels"), Docx));
    bool hasRel = false;
    QStringList ids;
    for (xmlNodePtr r = rroot->children; r; r = r->next) {
        if (r->type != XML_ELEMENT_NODE)
            continue;
        hasRel |= GetXMLAttribute(r, "Type") == QLatin1String(CustomPropsRel);
        ids << GetXMLAttribute(r, "Id");
    }
    if (!hasRel) {
        // Relationship ids must be unique within the part: if "rIdCustom" is taken, "rIdCustom1"
        // is tried, then "rIdCustom2".
        QString id = QStringLiteral("rIdCustom");
        for (int n = 1; ids.contains(id); ++n)
            id = QStringLiteral("rIdCustom%1").arg(n);
        xmlNodePtr r = xmlNewChild(rroot, rroot->ns, BAD_CAST "Relationship", nullptr);
        xmlNewProp(r, BAD_CAST "Id", BAD_CAST id.toUtf8().constData());
        xmlNewProp(r, BAD_CAST "Type", BAD_CAST CustomPropsRel);
        xmlNewProp(r, BAD_CAST "Target", BAD_CAST "docProps/custom.xml");
        WriteXml(rels.get(), relsPath);
    }
    PackDocX(work.path(), files, Docx);
}

} // namespace

TUitvoerKeuzes& UitvoerKeuzes()
{
    // The reference does not keep the object alive: a later SetUitvoerKeuzes may destroy it, so
    // ask again instead of storing it.
    return *KeuzesSlot();
}

void SetUitvoerKeuzes(std::shared_ptr<TUitvoerKeuzes> Value)
{
    KeuzesSlot() = Value ? std::move(Value) : std::make_shared<TUitvoerKeuzes>();
}

void SetPrinterFactory(TPrinterFactory Factory)
{
    PrinterSlot() = std::move(Factory);
}

// Returns the text between the tags. When a second opening tag follows the first, the text behind
// the second counts, so opening tag, "a", opening tag, "b.dot", closing tag gives "b.dot". A
// missing opening or closing tag gives an empty string, which callers read as no template.
QString UseDotIn(const QString& Text)
{
    const QLatin1String open("<usedot>");
    const QLatin1String close("</usedot>");
    const qsizetype first = Text.indexOf(open);
    if (first < 0)
        return {};
    const qsizetype second = Text.indexOf(open, first + open.size());
    const qsizetype start = second >= 0 ? second : first;
    const qsizetype end = Text.indexOf(close, start);
    if (end < 0)
        return {};
    return Text.mid(start + open.size(), end - start - open.size());
}

// --- Names -------------------------------------------------------------------------------

QString TTekstproductie::WordExt()
{
    return Instelling(QStringLiteral("gebruik_van_docx_extensie")) == QLatin1String("ja")
               ? QStringLiteral(".docx")
               : QStringLiteral(".doc");
}

// Decides from the files on disk whether the job becomes mail or a letter, and sets FBronDocument,
// FUsedDotFile and FDoelDocument to match. OutputStep later goes by the extensions chosen here: a
// .txt source is mailed, an .rtf target can be saved directly, and the rest goes through
// ProduceViaWord.
void TTekstproductie::MaakNamenBestanden(const QString& Bron, bool AskMail, const QString& ForceDoelDir)
{
    const QString wordExt = WordExt();
    const QFileInfo bron(FBronDocument);
    QString name = Bron;
    if (name.isEmpty()) {
        name = bron.fileName();
        // These extensions are dropped because the code below adds its own. Another ending stays
        // part of the name, as in "brief.v2".
        const QString ext = ExtractFileExt(name);
        if (ext == QLatin1String(".rtf") || ext == QLatin1String(".doc") || ext == QLatin1String(".docx") ||
            ext == QLatin1String(".txt"))
            name.chop(ext.size());
    }
    QString folder;
    if (FBronDocument.contains(u'/'))
        folder = bron.path() + u'/';
    else {
        folder = PieceFolder();
        Debug(QStringLiteral("Doeldir: ") + folder);
    }
    const bool hasTxt = QFileInfo::exists(folder + name + QStringLiteral(".txt"));
    const bool hasRtf = QFileInfo::exists(folder + name + QStringLiteral(".rtf"));
    Debug(QStringLiteral("Brondoc heeft txt-versie: ") + BoolToJaNee(hasTxt));
    Debug(QStringLiteral("Brondoc heeft rtf-versie: ") + BoolToJaNee(hasRtf));
    const bool canMail = hasTxt;
    Debug(QStringLiteral("Kan mailen: ") + BoolToJaNee(canMail));
    // With just a .txt it becomes mail, without a .txt a letter. When both versions exist the user
    // decides, or it is a letter if AskMail forbids the question.
    bool mail = canMail;
    if (hasRtf && canMail) {
        if (AskMail) {
            mail = UitvoerKeuzes().VraagMail();
            Debug(QStringLiteral("Gebruiker wil mailen: ") + BoolToJaNee(mail));
        } else {
            mail = false;
            Debug(QStringLiteral("Geen vraag stellen, niet mailen."));
        }
    }
    QString targetExt;
    if (mail) {
        FBronDocument = folder + name + QStringLiteral(".txt");
        // Mail uses no template. Clearing drops one left by an earlier call, as RunMultiDocuments
        // calls this method again for its records.
        FUsedDotFile.clear();
        targetExt = Instelling(QStringLiteral("usesmtp")) == QLatin1String("ja") ? QStringLiteral(".txt")
                                                                                 : QStringLiteral(".msg");
    } else {
        FBronDocument = folder + name + QStringLiteral(".rtf");
        // Without an .rtf, the Word file of the same name is converted to one beside it; if that
        // is absent too, ConvertWordToRtf throws.
        if (!QFileInfo::exists(FBronDocument))
            ConvertWordToRtf(folder + name + wordExt);
        FUsedDotFile = ReadUseDot(FBronDocument);
        // The target is .rtf in one case: produceer_rtf is "ja", the text names no template and
        // executemacro is not "ja". A template or macro needs the Word format, so FUsedDotFile
        // must be read before this choice.
        if (Instelling(QStringLiteral("produceer_rtf")) != QLatin1String("ja") || !FUsedDotFile.isEmpty())
            targetExt = wordExt;
        else
            targetExt = Instelling(QStringLiteral("executemacro")) == QLatin1String("ja")
                            ? wordExt
                            : QStringLiteral(".rtf");
    }
    // A next call starts from the chosen file: after brief__Kort.rtf the name is "brief__Kort", so
    // the choice holds without a new question unless that file has variants of its own.
    FBronDocument = SelectVariant(FBronDocument);
    QString target = ForceDoelDir.isEmpty() ? FData.GetSubjectPath(FSubjectID) : ForceDoelDir;
    if (!target.endsWith(u'/'))
        target += u'/';
    // The name is built from the text's name, an underscore and the date as yyyymmdd.
    // MakeUniqueFileName also gets the extensions of other outputs, and the target's own extension
    // is added to its result.
    FDoelDocument =
        MakeUniqueFileName(target + name + u'_' + FormatDateTime(QStringLiteral("yyyymmdd"), Date()),
                           {QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".msg"),
                            QStringLiteral(".pdf"), QStringLiteral(".rtf"), QStringLiteral(".txt")},
                           false) +
        targetExt;
    Debug(QStringLiteral("Figured out brondoc: ") + FBronDocument);
    Debug(QStringLiteral("Figured out doeldoc: ") + FDoelDocument);
}

// Offers the files beside Path that are named after it with two underscores and a variant name,
// with the standard text as entry 0. Without such files no question is asked and Path comes back
// unchanged.
QString TTekstproductie::SelectVariant(const QString& Path)
{
    const QFileInfo fi(Path);
    const QString ext = ExtractFileExt(Path);
    const QString base = fi.fileName().left(fi.fileName().size() - ext.size());
    const QStringList files =
        QDir(fi.path()).entryList({base + QStringLiteral("__*")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return Path;
    QStringList lines{QStringLiteral("Standaard")};
    // Entry i + 1 of lines belongs to files[i], as "Standaard" takes place 0. For brief.rtf, the
    // file brief__Kort.rtf gives "Kort": the part after the two underscores, without its
    // extension.
    for (const QString& f : files) {
        const QString rest = f.mid(base.size() + 2);
        lines << rest.left(rest.size() - ExtractFileExt(rest).size()).left(100);
    }
    const int chosen = UitvoerKeuzes().KiesVariant(lines);
    // A cancelled choice stops here in words of its own; the job file stays for another try.
    if (chosen < 0 || chosen >= lines.size())
        throw ETekstproductie(Format(
            QStringLiteral("Er is geen variant van %s gekozen; er is geen document gemaakt"), fi.fileName()));
    if (chosen == 0)
        return Path;
    return WithoutExt(Path) + QStringLiteral("__") + lines[chosen] + ext;
}

// Answers the template name found in the text, or empty if the file cannot be read or names none.
// The override setting replaces a name but does not give one to a text without it.
QString TTekstproductie::ReadUseDot(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString dot = UseDotIn(Win1252Decode(file.readAll()));
    if (dot.isEmpty())
        return {};
    // The setting is a yes/no setting in this schema: only a file name overrides.
    const QString over = Instelling(QStringLiteral("overschrijf_usedot"));
    if (!over.isEmpty() && over != QLatin1String("ja") && over != QLatin1String("nee"))
        dot = over;
    // Done after the override so that a name from the setting gets the same clean-up: doubled
    // backslashes become single and line breaks inside the name go.
    dot.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    dot.remove(QStringLiteral("\r\n"));
    return dot;
}

// --- LibreOffice -------------------------------------------------------------------------

TLibreOffice& TTekstproductie::LibreOffice()
{
    // Made on first use, so ms_word is read then and a later change does not reach the kept
    // object. SetLibreOffice beforehand bypasses the setting; passing it null makes the next call
    // build a new object.
    if (!FLibreOffice)
        FLibreOffice = std::make_unique<TLibreOffice>(Instelling(QStringLiteral("ms_word")));
    return *FLibreOffice;
}

void TTekstproductie::SetLibreOffice(std::unique_ptr<TLibreOffice> Value)
{
    FLibreOffice = std::move(Value);
}

void TTekstproductie::ConvertWordToRtf(const QString& WordFile)
{
    if (!QFileInfo::exists(WordFile))
        throw ETekstproductie(WordFile + QStringLiteral(" niet gevonden"));
    UpdateStatus(QStringLiteral("Converting doc -> rtf: Connectie maken met LibreOffice"));
    UpdateStatus(QStringLiteral("Converting doc -> rtf: Openen ") + WordFile);
    UpdateStatus(QStringLiteral("Converting doc -> rtf: Opslaan doelbestand (") + FDoelDocument + u')');
    // A failing conversion says why (the original gave up quietly and failed later on a
    // missing template).
    LibreOffice().ConvertTo(WordFile, WithoutExt(WordFile) + QStringLiteral(".rtf"));
    UpdateStatus(QStringLiteral("Converting doc -> rtf: OK"));
}

// Converts the saved target and points FDoelDocument at the result. A std::exception ends in a
// message box instead of stopping the job: the .rtf stays, FDoelDocument still names it, and
// OutputStep goes on with that.
void TTekstproductie::ConvertToWordFormat()
{
    const QString wordExt = WordExt();
    const QString status = Format(QStringLiteral("Converteren .rtf -> %s"), wordExt);
    UpdateStatus(status);
    try {
        try {
            LibreOffice().ProgramPath();
        } catch (const ELibreOfficeError&) {
            throw ETekstproductie(Format(
                QStringLiteral("Kan niet converteren, omdat LibreOffice niet op de locatie staat waar de "
                               "instelling naar verwijst: %s"),
                Instelling(QStringLiteral("ms_word"))));
        }
        const QString target = WithoutExt(FDoelDocument) + wordExt;
        LibreOffice().ConvertTo(FDoelDocument, target);
        // The .rtf is removed once the result is seen on disk, so a conversion without a result
        // does not cost the user the document.
        if (QFileInfo::exists(target)) {
            QFile::remove(FDoelDocument);
            FDoelDocument = target;
        }
    } catch (const std::exception& e) {
        UserInteraction().MessageDlg(
            Format(QStringLiteral("%s mislukt. Originele foutmelding: %s"), status, MessageOf(e)), mtError,
            {mbOK});
    }
}

// --- Output ------------------------------------------------------------------------------

bool TTekstproductie::NietHierOpenen()
{
    // Opening is left out in two cases: the Corsa coupling is on and corsa_doc_open is exactly
    // "nee", or both Squit settings are "ja". An empty corsa_doc_open therefore still opens the
    // document here.
    auto ja = [this](const char* Naam) { return Instelling(QLatin1String(Naam)) == QLatin1String("ja"); };
    return (ja("corsa_koppeling") && Instelling(QStringLiteral("corsa_doc_open")) == QLatin1String("nee")) ||
           (ja("squit_koppeling_aan") && ja("squit_doc_plaatsen_in_sxo"));
}

void TTekstproductie::OutputStep()
{
    // The source's extension, set by MaakNamenBestanden, marks mail. The message is prepared from
    // the filled FText, and the letter steps below are skipped.
    if (ExtractFileExt(FBronDocument) == QLatin1String(".txt")) {
        std::unique_ptr<TMailVenster> mail = MaakMailVenster(FData, FHuidigGebied);
        mail->SetDontOpen(true);
        mail->PrepMail(FSubjectID, FZaakNr, 0, FText);
        mail->SendMessage(FDoelDocument);
        return;
    }
    if (ExtractFileExt(FDoelDocument) == QLatin1String(".rtf") &&
        Instelling(QStringLiteral("executemacro")) != QLatin1String("ja")) {
        SaveText(FDoelDocument);
        // ConvertToWordFormat may change FDoelDocument, so the steps below must read the member
        // again and not a copy taken earlier.
        if (Instelling(QStringLiteral("converteer_rtf_naar_doc")) == QLatin1String("ja"))
            ConvertToWordFormat();
        if (!FDontOpen) {
            if (NietHierOpenen())
                return;
            // Printing has to go through OpenInWord, because OpenForUser does not print.
            if (Instelling(QStringLiteral("open_word_met_ole")) != QLatin1String("nee") || FDoPrint)
                OpenInWord(FDoelDocument, false);
            else
                OpenForUser(FDoelDocument);
        } else if (FDoPrint) {
            try {
                // Called for its exception alone, so that an absent LibreOffice is reported as a
                // print failure that names the setting.
                LibreOffice().ProgramPath();
            } catch (const ELibreOfficeError&) {
                throw ETekstproductie(Format(
                    QStringLiteral("Kan niet printen, omdat LibreOffice niet op de locatie staat waar de "
                                   "instelling naar verwijst: %s"),
                    Instelling(QStringLiteral("ms_word"))));
            }
            OpenInWord(FDoelDocument, true);
        }
        return;
    }
    ProduceViaWord();
}

// The document is made and registered whether or not it opens; the user hears when it did not.
void TTekstproductie::OpenForUser(const QString& FileName)
{
    if (QFileInfo::exists(FileName) && OpenDocument(FileName))
        return;
    Log().AddLog(ltError, Format(QStringLiteral("Kan %s niet openen"), FileName));
    UserInteraction().ShowError(Format(QStringLiteral("Kan het document %s niet openen."), FileName));
}

void TTekstproductie::OpenInWord(const QString& FileName, bool QuitAfter)
{
    // A missing file goes to OpenForUser for its error report; with QuitAfter there is nothing to
    // open and the method returns without a message.
    if (!QFileInfo::exists(FileName)) {
        if (!QuitAfter)
            OpenForUser(FileName);
        return;
    }
    if (FDoPrint) {
        std::unique_ptr<QPrinter> printer;
        if (PrinterSlot())
            printer = PrinterSlot()();
        else {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            if (info.isNull())
                throw ETekstproductie(
                    Format(QStringLiteral("Er is geen standaardprinter; %s is niet geprint"), FileName));
            printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        UpdateStatus(QStringLiteral("Printen ") + FileName);
        LibreOffice().Print(FileName, *printer);
    }
    // The document stays open for the user unless the word processor would have quit.
    if (QuitAfter)
        return;
    Debug(QStringLiteral("connecting to (") + FileName + u')');
    OpenForUser(FileName);
}

// Tries again after 100 ms pauses until more than 5000 ms have passed, so some fifty times at
// most. Giving up is logged and not thrown, which lets ProduceViaWord call this while it handles
// another exception without replacing that one.
void TTekstproductie::DeleteTempFile(const QString& FileName)
{
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo::exists(FileName) && !QFile::remove(FileName)) {
        Debug(QStringLiteral("vegen van ") + FileName + QStringLiteral(" lukt niet"));
        // Tried for a while, then left behind with a line in the log.
        if (timer.elapsed() > 5000) {
            Log().AddLog(ltError,
                         Format(QStringLiteral("Kan tijdelijk bestand %s niet verwijderen"), FileName));
            return;
        }
        QThread::msleep(100);
    }
    Debug(FileName + QStringLiteral(" geveegd"));
}

// Saves the text as a temporary .rtf beside the target, converts that to a .docx in a work folder,
// puts it into the template, sets the properties, and then copies or converts the result to
// FDoelDocument. The steps in between use .docx because SetCustomProperties edits that kind of
// package.
void TTekstproductie::ProduceViaWord()
{
    const QString temp = WithoutExt(FDoelDocument) + QStringLiteral(".rtf");
    Debug(QStringLiteral("Saving temp file"));
    SaveText(temp);
    Debug(QStringLiteral("Saved temp file"));
    try {
        QTemporaryDir work;
        if (!work.isValid())
            throw EFileError(Format(QStringLiteral("Kan geen tijdelijke map maken voor %s"), FDoelDocument));
        const QString docx = work.path() + QStringLiteral("/document.docx");
        LibreOffice().ConvertTo(temp, docx);
        if (!FUsedDotFile.isEmpty()) {
            const QString folder = QFileInfo(FBronDocument).path();
            // An absolute path that exists is used as it stands; another name is resolved with the
            // folder of the source text.
            const QString dot = QDir::isAbsolutePath(FUsedDotFile) && QFileInfo::exists(FUsedDotFile)
                                    ? FUsedDotFile
                                    : ResolveTemplateName(folder, FUsedDotFile);
            if (QFileInfo(dot).isFile()) {
                TWordFillDocument doc;
                doc.SetStatus([](const QString& Text) { Debug(Text); });
                // Converted templates land in a subfolder of work, apart from document.docx, and
                // disappear together with work.
                doc.SetConvert([&](const QString& Path) {
                    return LibreOffice().Convert(Path, QStringLiteral("docx"),
                                                 work.path() + QStringLiteral("/dot"));
                });
                doc.Open(docx);
                doc.InsertIntoTemplate(dot);
                doc.Save(docx);
            } else {
                UserInteraction().MessageDlg(
                    Format(QStringLiteral("dotfile (%s) not found, ignoring"), FUsedDotFile), mtError,
                    {mbOK});
                FUsedDotFile.clear();
            }
        }
        // The properties go into the working copy, before it is copied or converted, while
        // DOCUMENTNAAM gets the path of the final document.
        if (Instelling(QStringLiteral("executemacro")) == QLatin1String("ja"))
            RunMacro(FDoelDocument, docx);
        if (ExtractFileExt(FDoelDocument) == QLatin1String(".docx")) {
            // QFile::copy does not overwrite, so an existing target has to go first.
            QFile::remove(FDoelDocument);
            if (!QFile::copy(docx, FDoelDocument))
                throw EFileError(Format(QStringLiteral("Kan %s niet opslaan"), FDoelDocument));
        } else
            LibreOffice().ConvertTo(docx, FDoelDocument);
    } catch (...) {
        // temp lies beside the target, outside work, so nothing else clears it when a step fails.
        // The bare throw passes the first error on unchanged.
        DeleteTempFile(temp);
        throw;
    }
    DeleteTempFile(temp);
    if (!NietHierOpenen())
        OpenForUser(FDoelDocument);
}

// Writes company id, company name and document name into the .docx as custom properties; company 3
// becomes "Jovik3". An empty Package means that DocumentName is itself the package. A file that is
// absent or not a .docx raises an exception.
void TTekstproductie::RunMacro(const QString& DocumentName, const QString& Package)
{
    const QString docx = Package.isEmpty() ? DocumentName : Package;
    if (ExtractFileExt(docx) != QLatin1String(".docx") || !QFileInfo(docx).isFile())
        throw ETekstproductie(QStringLiteral("Error creating custom property: \"BEDRIJFID\""));
    try {
        SetCustomProperties(
            docx, {{QStringLiteral("BEDRIJFID"), QStringLiteral("Jovik") + QString::number(FBedrijfID)},
                   {QStringLiteral("BEDRIJFNAAM"), FData.GetBedrijfsnaam(FBedrijfID)},
                   {QStringLiteral("DOCUMENTNAAM"), DocumentName}});
    } catch (const std::exception& e) {
        // The real cause goes to the log, because the exception that follows carries a fixed text.
        Log().AddLog(ltError, MessageOf(e));
        throw ETekstproductie(QStringLiteral("Error creating custom property: \"BEDRIJFID\""));
    }
    // The installation's macros belong to the word processor and cannot run here.
    const QString macro = Instelling(QStringLiteral("macroname"));
    if (!macro.isEmpty())
        Log().AddLog(ltImportant, Format(QStringLiteral("Macro %s (sjabloon %s) wordt niet uitgevoerd"),
                                         macro, Instelling(QStringLiteral("macrotemplate"))));
}
