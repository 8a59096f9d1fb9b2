/*
 * Runs one print job from command line to finished document. DoRunJob fixes the order: take the
 * switches and the path of the job file, connect to the database, set up the log with a folder
 * setting from that database, read the job file into the text production, and make one document or
 * a document per record. The steps share the parsed parameters and the job file's path. JobDone
 * removes the job file after success, unless a switch keeps it, so a failed job can be run again.
 * RunJob wraps this to close the connection when an exception passes through.
 */
#include "printengine/uPrintRun.h"

#include "JovikVersion.h"
#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "desk/documents/uPrintJob.h"
#include "domain/dmDataParent.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

// Removes every whole-word occurrence of Switch (between blanks or at the end) with the blank
// before it; answers whether there was one.
bool TakeSwitch(QString& Line, const QString& Switch)
{
    // A blank or the end must follow, so "/LOGX" does not count as "/LOG". A blank must also come
    // before, which is why ParseCommandLine puts one in front of the first argument too.
    const QRegularExpression word(QStringLiteral("(?<= )") + QRegularExpression::escape(Switch) +
                                  QStringLiteral("(?= |$)"));
    if (!Line.contains(word))
        return false;
    // The blank before the switch goes with it, while the one after it stays to precede the next
    // word: " /LOG /SAVE" becomes " /SAVE", in which "/SAVE" can still be found.
    const QRegularExpression withBlank(QStringLiteral(" ") + QRegularExpression::escape(Switch) +
                                       QStringLiteral("(?= |$)"));
    Line.replace(withBlank, QString());
    return true;
}

} // namespace

// Joins the arguments with blanks, takes the switches out and treats what is left as the job
// file's path. An unquoted path with a blank is thus put together again: "map/job", "12.prn",
// "/SAVE" gives Save and the path "map/job 12.prn". An unknown switch stays in the path.
TPrintParameters ParseCommandLine(const QStringList& Arguments)
{
    QString line;
    for (QString a : Arguments) {
        if (a.size() >= 2 && a.startsWith(u'"') && a.endsWith(u'"'))
            a = a.mid(1, a.size() - 2);
        line += u' ' + a;
    }
    TPrintParameters p;
    // Accepted without effect; left in the line, it would become part of the path.
    TakeSwitch(line, QStringLiteral("/PATCH=NOVELL"));
    p.Unattended = TakeSwitch(line, QStringLiteral("/UNATTENDED"));
    p.DoLog = TakeSwitch(line, QStringLiteral("/LOG"));
    p.NoDelete = TakeSwitch(line, QStringLiteral("/NODELETE"));
    p.DontOpen = TakeSwitch(line, QStringLiteral("/DONTOPEN"));
    p.Print = TakeSwitch(line, QStringLiteral("/PRINT"));
    p.Save = TakeSwitch(line, QStringLiteral("/SAVE"));
    p.PrnBestand = line.trimmed();
    return p;
}

TPrintRun::TPrintRun(TPrintRunView& View, QStringList Arguments, TOraBaseDatabase* Db, QString IniFile)
    : FView(View), FArguments(std::move(Arguments)), FDb(Db ? *Db : YolDatabase()),
      FIniFile(std::move(IniFile))
{
    // Built in order of dependence: the data module needs the settings, the history needs the data
    // module, and the text production needs the data module and the process control.
    FIni = std::make_unique<TmodYolIniFile>();
    FData.reset(CreateDataModule<TmodDataParent>(nullptr, &FDb));
    FData->SetIni(FIni.get());
    FHistory = std::make_unique<TmodHistory>(*FData);
    FProcesControl = std::make_unique<TmodProcesControl>(*FData, *FHistory);
    FProcesControl->DataModuleCreate();
    FTekstproductie = std::make_unique<TTekstproductie>(*FData, *FProcesControl);
    // These values hold until ParseParameters replaces them with the switches; from then on saving
    // needs /SAVE.
    FTekstproductie->SetDoSave(true);
    FTekstproductie->SetDoPrint(false);
    FTekstproductie->SetDontOpen(false);
}

TPrintRun::~TPrintRun()
{
    // The text production was built on the data module and the process control, so it goes before
    // DataModuleDestroy runs.
    FTekstproductie.reset();
    if (FProcesControl)
        FProcesControl->DataModuleDestroy();
}

QString TPrintRun::Version()
{
    return QStringLiteral(JOVIK_FILE_VERSION);
}

void TPrintRun::ShowStatus(const QString& Text)
{
    Debug(Text);
    FView.ShowStatus(Text);
}

void TPrintRun::Step()
{
    if (TVoortgang* bar = FView.ProgressBar())
        bar->StepIt();
}

void TPrintRun::ParseParameters()
{
    FParameters = ParseCommandLine(FArguments);
    const QString path = FParameters.PrnBestand;
    // An empty path fails here too, before the database is touched.
    if (!QFileInfo(path).isFile()) {
        const QString text =
            Format(QStringLiteral("JovPrint.ParseParameters, interne fout: kan '%s' niet vinden"), path);
        ShowStatus(text);
        throw Exception(text);
    }
    Log().SetLogName(QFileInfo(path).fileName());
    FUsedPrnBestand = path;
    FTekstproductie->SetDoSave(FParameters.Save);
    FTekstproductie->SetDoPrint(FParameters.Print);
    FTekstproductie->SetDontOpen(FParameters.DontOpen);
}

// A failure is logged, shown and answered with false instead of an exception. DoRunJob then stops
// before the job file is read, and that file stays.
bool TPrintRun::ConnectDatabase()
{
    try {
        FIni->LoadIni(FIniFile);
        FIni->SetDatabaseProperties(&FDb);
        FDb.Connect();
    } catch (const std::exception& e) {
        const QString text = MessageOf(e);
        Log().AddLog(ltError, text);
        UserInteraction().ShowError(text);
        return false;
    }
    if (FDb.Connected())
        FData->CheckVersie(); // a mismatch only shows its message
    return FDb.Connected();
}

void TPrintRun::SetupLog()
{
    // Needs the open connection, as the folder is a setting in the database; an empty setting
    // falls back to the home folder.
    QString folder = FIni->InstellingByName(FDb, QStringLiteral("log_directory"), 1);
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    FLogFolder = folder;
    const QFileInfo prn(FUsedPrnBestand);
    QString base = prn.fileName();
    const QString ext = ExtractFileExt(base);
    if (!ext.isEmpty())
        base.remove(ext, Qt::CaseInsensitive);
    // The time runs to the millisecond, so two runs of the same job normally get logs of their
    // own. The "jovprinter" at the start is what CleanUpOldLogs searches for.
    const QString name = Format(QStringLiteral("jovprinter %s %s.txt"), base,
                                FormatDateTime(QStringLiteral("yyyy-mm-dd hh.nn.ss.zzz"), Now()));
    QFile::remove(folder + name);
    Log().SetPath(folder);
    Log().SetLogName(name);
    Log().SetLogDate(true);
    Log().SetLogToFile(true);
    if (FParameters.DoLog)
        Log().SetLogTypes({ltStandard, ltError, ltDebug, ltImportant});
    else
        Log().SetLogTypes({ltError});
    Log().AddLog(ltStandard, QStringLiteral("Log gestart."));
    Log().AddLog(ltStandard, QStringLiteral("Versie YolPE: ") + Version());
    CleanUpOldLogs();
}

void TPrintRun::CleanUpOldLogs()
{
    // One unit of TDateTime is a day, so logs last changed more than seven days ago are removed.
    const TDateTime limit = Now() - 7.0;
    const QFileInfoList files =
        QDir(FLogFolder).entryInfoList({QStringLiteral("jovprinter*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        if (QDateTimeToDateTime(f.lastModified()) >= limit)
            continue;
        Debug(Format(QStringLiteral("Deleting old log \"%s\"."), f.fileName()));
        QFile::remove(f.absoluteFilePath()); // a delete that fails is left for the next run
    }
}

void TPrintRun::LogPrnFile(const QStringList& Lines)
{
    Debug(Format(QStringLiteral("<-- PRN bestand: %s -->"), FUsedPrnBestand));
    for (const QString& l : Lines)
        Debug(l);
    Debug(QStringLiteral("<----------------->"));
}

bool TPrintRun::ReadPrnFile()
{
    QFile file(FUsedPrnBestand);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format(QStringLiteral("Kan printopdracht %s niet lezen: %s"), FUsedPrnBestand,
                                file.errorString()));
    const QByteArray content = file.readAll();
    // The pair comes first in the pattern so that "\r\n" counts as one break and not as two with
    // an empty line between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Win1252Decode(content).split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (FParameters.DoLog)
        LogPrnFile(lines);
    // Makes lines[0], lines[1] and lines[9] below valid for a short job file; the added lines are
    // empty.
    while (lines.size() < 10)
        lines.append(QString());

    TTekstproductie& t = *FTekstproductie;
    FView.SetBeschrijving(lines[0]);
    const qsizetype force = lines[0].indexOf(QLatin1String(PrintJobForceTargetFolder));
    // An empty value makes MaakNamenBestanden use the subject's own folder.
    FForcenewFolder = force >= 0 ? lines[0].mid(force + 19) : QString();
    FView.SetCaption(Format(QStringLiteral("Yol Print Engine - subject '%s'"), lines[1]));

    const TPrintJob job = TPrintJob::FromContent(content, FUsedPrnBestand, TPrintJob::rmEngine);
    t.SetSubjectID(job.SubjectID);
    t.SetBedrijfID(job.BedrijfID);
    t.SetSubPersoonID(job.SubPersoonID);
    t.SetProcesID(job.ProcesID);
    Debug(Format(QStringLiteral("SubjectID: %d"), job.SubjectID));
    Debug(Format(QStringLiteral("BedrijfID: %d"), job.BedrijfID));
    Debug(Format(QStringLiteral("SubPersoonID: %d"), job.SubPersoonID));
    Debug(Format(QStringLiteral("ProcesID: %d"), job.ProcesID));

    FHuidigGebied = FData->GetGebiedID(job.SubjectID);
    t.SetHuidigGebied(FHuidigGebied);
    Debug(Format(QStringLiteral("Gebied: %d"), FHuidigGebied));
    // A negative process id means no process: the product type becomes 1 and the case number -1,
    // without asking the data module.
    const int produktType = job.ProcesID < 0 ? 1 : FData->GetProduktTypeNrFromProcesID(job.ProcesID);
    FData->SetProductTypeNR(produktType);
    t.SetProdukttypenr(produktType);
    Debug(Format(QStringLiteral("ProductTypeNR: %d"), produktType));
    const int zaak = job.ProcesID < 0 ? -1 : FData->GetZaakID(job.ProcesID);
    t.SetZaakNr(zaak);
    Debug(Format(QStringLiteral("ZaakID: %d"), zaak));
    t.SetGebruikerID(job.Gebruikernummer);
    FData->SetGebruikernummer(job.Gebruikernummer);
    t.SetStartedMRUFilename(job.StartedMRUFilename);
    t.SetBronDocument(job.Document);

    const QStringList items = lines[9].split(u';');
    for (qsizetype i = 0; i + 1 < items.size(); ++i) // the text after the last ";" does not count
        t.AddDocMultiple(items[i]);
    for (const QString& s : job.Signals)
        FProcesControl->AddSignal(InternalSignalsProces, s);

    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(job.PrintXML.toUtf8(), error, "UTF-8");
    if (!doc) {
        Log().AddLog(ltError, Format(QStringLiteral(
                                         "De printgegevens in %s zijn geen XML (regel %d: %s); het document "
                                         "wordt zonder gegevens gemaakt"),
                                     FUsedPrnBestand, error.Line, error.Reason.trimmed()));
        // Stands in for unreadable print data, so SetXMLInfo gets a document without a root
        // element and not a null pointer.
        doc.reset(xmlNewDoc(BAD_CAST "1.0"));
    }
    t.SetXMLInfo(std::move(doc));
    return true;
}

// Called after success only; a job file that cannot be removed is logged and does not turn the
// result into a failure.
void TPrintRun::JobDone()
{
    if (!QFileInfo::exists(FUsedPrnBestand))
        return;
    if (FParameters.NoDelete) {
        FView.Beep();
        FView.Beep();
    } else if (!QFile::remove(FUsedPrnBestand))
        Log().AddLog(ltError,
                     Format(QStringLiteral("Kan printopdracht %s niet verwijderen"), FUsedPrnBestand));
}

bool TPrintRun::RunJob()
{
    try {
        return DoRunJob();
    } catch (...) {
        // The connection closes on every way out, not only after success.
        if (FDb.Connected())
            FDb.DisConnect();
        throw;
    }
}

bool TPrintRun::DoRunJob()
{
    TTekstproductie& t = *FTekstproductie;
    FView.SetStatusCaption(Format(QStringLiteral("Status tekstproduktie (versie %s)"), Version()));
    ShowStatus(QStringLiteral("Starten programma"));
    ParseParameters();
    if (TVoortgang* bar = FView.ProgressBar())
        bar->SetPosition(0);
    if (TVoortgang* bar = FView.PgbWord())
        bar->SetPosition(0);
    t.SetProgressBar(FView.ProgressBar());
    t.SetPgbWord(FView.PgbWord());
    t.SetOnUpdateStatus([this](const QString& Text) { ShowStatus(Text); });

    ShowStatus(QStringLiteral("Maken connectie met database"));
    if (!ConnectDatabase())
        return false;
    // A starting value until ReadPrnFile sets the area that belongs to the subject.
    t.SetHuidigGebied(1);
    SetupLog();
    Step();
    ReadPrnFile();
    Step();
    // With several documents the mail question is held back here, since RunMultiDocuments calls
    // this method again with the question allowed.
    t.MaakNamenBestanden(QString(), !t.HasDocMultiple(), FForcenewFolder);
    FView.SetBronDoel(QFileInfo(t.BronDocument()).fileName(), QFileInfo(t.DoelDocument()).fileName());
    FView.ProcessEvents();
    ShowStatus(QStringLiteral("Starten tekstproduktie"));
    Step();
    bool ok = false;
    if (!t.HasDocMultiple(t.BronDocument()).isEmpty())
        ok = RunMultiDocuments();
    else {
        ok = t.GenerateDocument(t.BronDocument(), QString());
        if (ok)
            JobDone();
    }
    Step();
    FDb.DisConnect();
    return ok;
}

// Makes a document per record below the holder element. The filler works on t's print data, so the
// holder is emptied and gets one record at a time. A false answer leaves the job file in place, as
// JobDone is reached only after the last record.
bool TPrintRun::RunMultiDocuments()
{
    TTekstproductie& t = *FTekstproductie;
    const QString value = t.HasDocMultiple(t.BronDocument());
    xmlNodePtr holder = FindPrintsElement(t.XMLInfo(), value);
    if (!holder) {
        Log().AddLog(ltError, Format(QStringLiteral("Geen gegevens //prints/%s voor de documenten van %s"),
                                     value, t.BronDocument()));
        return false;
    }
    // The records wait in a store of their own; the print data holds one at a time.
    TXmlDocPtr storeDoc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr store = xmlDocCopyNode(holder, storeDoc.get(), 1);
    xmlDocSetRootElement(storeDoc.get(), store);
    // Element nodes alone are counted, to match xmlFirstElementChild, which skips text between the
    // records.
    int count = 0;
    for (xmlNodePtr c = store->children; c; c = c->next)
        count += c->type == XML_ELEMENT_NODE ? 1 : 0;
    while (holder->children) {
        xmlNodePtr c = holder->children;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    // Moves what is in the store back to the holder. Records cross as copies made for the
    // receiving document, and the source node is freed after it is unlinked.
    auto restore = [&] {
        while (xmlNodePtr rec = xmlFirstElementChild(store)) {
            xmlUnlinkNode(rec);
            xmlAddChild(holder, xmlDocCopyNode(rec, holder->doc, 1));
            xmlFreeNode(rec);
        }
    };
    // Whatever stops the run, the records go back into the print data.
    try {
        // The store works as a queue: its first record goes to the holder and returns at the end
        // of the store. With A, B, C it becomes B, C, A, then C, A, B, then A, B, C again, so the
        // order is whole after the last round. If B fails, B is still in the holder and restore
        // adds C and A behind it: no record is lost, but the order differs.
        for (int i = 1; i <= count; ++i) {
            xmlNodePtr rec = xmlFirstElementChild(store);
            QString name = GetXMLChildText(rec, "achternaam");
            if (name.isEmpty())
                name = GetXMLChildText(rec, "naam");
            if (name.isEmpty())
                name = GetXMLChildText(rec, "beschrijving");
            const QString status =
                Format(QStringLiteral("Starten tekstproduktie %s (%d van %d)"), name, i, count);
            ShowStatus(status);
            FView.SetCaption(status);
            xmlUnlinkNode(rec);
            xmlNodePtr current = xmlAddChild(holder, xmlDocCopyNode(rec, holder->doc, 1));
            xmlFreeNode(rec);
            t.MaakNamenBestanden(QString(), true, QString());
            if (!t.GenerateDocument(t.BronDocument(), name)) {
                restore();
                return false;
            }
            // The document number moves on between two documents and not after the last one;
            // process id -1 has no number to update.
            if (i < count && t.ProcesID() != -1)
                FData->UpdateDocumentVolgnummer(t.ProcesID(), true);
            Step();
            xmlUnlinkNode(current);
            xmlAddChild(store, xmlDocCopyNode(current, storeDoc.get(), 1));
            xmlFreeNode(current);
            // Pauses after documents 5, 10 and so on until the box is answered.
            if (i % 5 == 0)
                UserInteraction().MessageDlg(
                    QStringLiteral(
                        "Druk op OK om verder te gaan met het produceren van de resterende teksten"),
                    mtConfirmation, {mbOK});
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    JobDone();
    return true;
}
