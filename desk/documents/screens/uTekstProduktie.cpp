/*
 * Makes a letter from a template along one of two routes, chosen by a setting of the subject's
 * area. The engine route writes a job file and waits for an external program to carry it out. The
 * Word route fills the template in this process, once or once for each child of a named print data
 * element, and can then record and link the result itself. On that route the order is fixed: the
 * target folder, the file names, the filling, the record and then the links, since each step uses
 * fields set by the one before.
 */
#include "desk/documents/screens/uTekstProduktie.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/controls/uWaitCursor.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "desk/documents/screens/uSelecteerGebruiker.h"
#include "desk/documents/screens/uVraagDocumentnummer.h"
#include "desk/documents/uDocumentLinks.h"
#include "domain/dmData.h"
#include "domain/dmProcesControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <libxml/tree.h>

namespace {

// An empty folder stays empty; with a slash added, a missing setting would point at the root of
// the disk.
QString WithSlash(const QString& Folder)
{
    if (Folder.isEmpty() || Folder.endsWith(u'/') || Folder.endsWith(u'\\'))
        return Folder;
    return Folder + u'/';
}

// The template's name without one of the known extensions at its end.
QString TemplateBaseName(const QString& Document)
{
    // Backslashes are turned first, so that a Windows path also loses its folder on other systems:
    // "brieven\Besluit.DOCX" gives "Besluit".
    QString name = QFileInfo(QString(Document).replace(u'\\', u'/')).fileName();
    for (const char* ext : {".docx", ".doc", ".rtf", ".txt"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            name.chop(int(qstrlen(ext)));
            // One extension at most is removed: "a.txt.doc" becomes "a.txt". A name such as "brief
            // 1.2" stays whole, where cutting at the last dot would damage it.
            break;
        }
    return name;
}

QString ErrorText(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

} // namespace

TfrmTekstProduktie::TfrmTekstProduktie(TmodData& Data, QWidget* Parent)
    : TfrmPapaTekstProd(Data, Parent), FModData(Data)
{
    FDoSave = true;
}

TfrmTekstProduktie::~TfrmTekstProduktie() = default;

// Ends in a slash, so callers can put a file or folder name straight after it.
QString TfrmTekstProduktie::ProgramDirectory() const
{
    return WithSlash(FProgramDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                 : FProgramDirectory);
}

// The answer depends on FHuidigGebied, so the area has to be set before a setting is read.
QString TfrmTekstProduktie::Setting(const QString& Name) const
{
    return FModData.Ini().InstellingByName(FModData.Db(), Name, FHuidigGebied);
}

bool TfrmTekstProduktie::HasDocUpdate()
{
    const QString dir = ProgramDirectory();
    if (!QDir(dir + QStringLiteral("docupdate"))
             .entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden)
             .isEmpty())
        return true;
    // In this second folder a file of any name counts. A folder that does not exist gives an empty
    // list and so no update.
    return !QDir(dir + QStringLiteral("docreplace4")).entryList(QDir::Files | QDir::Hidden).isEmpty();
}

// A name holds when it is a signal of the current process or a setting of the current area; the
// setting is looked at only when there is no such signal.
bool TfrmTekstProduktie::IsValid(const QString& Name)
{
    TmodProcesControl& control = FModData.ProcesControl();
    return control.IsValidSignal(ProcesID(), Name) || control.IsValidSetting(Name, FHuidigGebied);
}

void TfrmTekstProduktie::GenerateDocument(const QString& Document)
{
    setWindowTitle(QStringLiteral("Tekstproduktie"));
    // Comes first, because every Setting call below and on both routes is answered for this area.
    FHuidigGebied = FModData.GetGebiedID(SubjectID());
    SetBronDirectory(WithSlash(Setting(QStringLiteral("Bronbestanden"))));
    SetDoelDirectory(WithSlash(Setting(QStringLiteral("Doelbestanden"))));
    // Only the exact text "nee" chooses the Word route. An empty setting or any other text goes to
    // the print engine.
    if (Setting(QStringLiteral("gebruik_nieuwe_produktiemethode")) != QLatin1String("nee"))
        PrintEngineMethod(Document);
    else
        WordMethod(Document);
}

void TfrmTekstProduktie::PrintEngineMethod(const QString& Document)
{
    // The setting has three outcomes for a letter with a process: "ja" asks for the number
    // beforehand, "nee" raises it after a successful run, and any other value leaves the sequence
    // alone here.
    const QString vraag = Setting(QStringLiteral("vraag_documentnummer_per_brief"));
    if (ProcesID() != -1 && vraag == QLatin1String("ja")) {
        int nummer = 0;
        bool ok = false;
        // A callback, when set, takes the place of the dialog; it returns whether a number was
        // given and puts it in nummer.
        if (FAskDocumentNummer)
            ok = FAskDocumentNummer(nummer);
        else {
            TfrmVraagDocumentnummer dialog(this);
            ok = dialog.exec() == QDialog::Accepted;
            nummer = dialog.Nummer();
        }
        // Closed without a number: the sequence stays, a 0 would make later numbers repeat.
        if (ok)
            FModData.Db().ExecuteSQLStatement(
                QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR = %1 WHERE PROCESID = %2")
                    .arg(nummer)
                    .arg(FModData.GetBaseProcesID(ProcesID())));
    }
    // The print engine works on a connection of its own.
    FModData.Db().CommitRetaining();
    const QString job = WritePrintJob(Document, FModData.Gebruikernummer());

    // The job file comes first on the command line and the switches follow. With saving and
    // printing on and no logging or debug mode they are /PATCH=NOVELL /SAVE /PRINT.
    QStringList switches{QStringLiteral("/PATCH=NOVELL")};
    if (Log().LogTypes().Contains(ltStandard))
        switches << QStringLiteral("/LOG");
    if (FModData.DebugMode())
        switches << QStringLiteral("/NODELETE");
    if (FDoSave)
        switches << QStringLiteral("/SAVE");
    if (DocPrint())
        switches << QStringLiteral("/PRINT");
    const QString program = ProgramDirectory() + QStringLiteral("YolPE_ora");
    Log().AddLog(ltStandard, QStringLiteral("RunExternal( ") + program + QStringLiteral(" \"") + job +
                                 QStringLiteral("\"  ") + switches.join(u' '));

    QProcess engine;
    {
        TWaitCursor wait;
        // The arguments go over as a list, so a job path with spaces stays one argument. The
        // quotes in the log line above are only for the reader.
        engine.start(program, QStringList{job} + switches);
        // -1 means no time limit: the call blocks until the engine ends, and the window handles no
        // events meanwhile.
        if (engine.waitForStarted(-1))
            engine.waitForFinished(-1);
    }
    // A failed run keeps its job file for the failed-documents screen; the number stays.
    if (engine.error() == QProcess::FailedToStart)
        throw Exception(QStringLiteral("De printengine '%1' kon niet gestart worden: %2")
                            .arg(program, engine.errorString()));
    // The start failure is dealt with first, because exit status and code mean nothing for a
    // program that never ran. A crash is reported as code -1, a normal end with its own code.
    if (engine.exitStatus() != QProcess::NormalExit || engine.exitCode() != 0)
        throw Exception(
            QStringLiteral(
                "De printengine is zonder succes geëindigd (code %1); de opdracht '%2' staat bij de "
                "mislukte documenten.")
                .arg(engine.exitStatus() == QProcess::NormalExit ? engine.exitCode() : -1)
                .arg(job));
    // Reached only after a successful run, since both failures above leave by an exception.
    if (ProcesID() != -1 && vraag == QLatin1String("nee"))
        FModData.UpdateDocumentVolgnummer(ProcesID(), true);
}

// Errors end here in a message and the form closes either way, unlike PrintEngineMethod, which
// throws to its caller.
void TfrmTekstProduktie::WordMethod(const QString& Document)
{
    QString job;
    try {
        Log().AddLog(ltStandard, QStringLiteral("start generating document (") + Document + u')');
        job = WritePrintJob(Document, FModData.Gebruikernummer());
        // Only 0 leads to the question; -1 does not. Closing the dialog without a selection sets
        // the user to -1.
        if (GebruikerID() == 0) {
            if (FAskGebruiker)
                SetGebruikerID(FAskGebruiker());
            else {
                TfrmSelecteerGebruiker dialog(FModData.Db(), this);
                dialog.exec();
                SetGebruikerID(dialog.GebruikerID());
            }
        }
        // Replaces the folder GenerateDocument took from the settings. It must come before
        // DetermineFileNames, which builds the target name from it.
        SetDoelDirectory(FModData.GetSubjectPath(SubjectID()));
        DetermineFileNames(Document);
        // The template's name is the key in the multi-document list: after "besluit:houders" was
        // added, "besluit.docx" gives "houders", and a letter is made for each child of that
        // element.
        const QString graph = HasDocMultiple(TemplateBaseName(Document));
        if (!graph.isEmpty())
            MultipleDocuments(Document, graph);
        else {
            RunWordFill();
            if (FDoSave) {
                RecordDocument(Document);
                LinkDocument();
            }
        }
        // Skipped when something above throws, so the job file of a failed letter stays on disk.
        QFile::remove(job);
    } catch (const std::exception& e) {
        UserInteraction().MessageDlg(
            QStringLiteral("genereren document niet gelukt, de foutmelding is : \r") + ErrorText(e), mtError,
            {mbOK});
    }
    close();
}

void TfrmTekstProduktie::DetermineFileNames(const QString& Document)
{
    const QString name = TemplateBaseName(Document);
    QString bron;
    // The first file that exists wins, whatever extension was asked for: a request for
    // "besluit.docx" uses besluit.rtf when both are there.
    for (const char* ext : {".rtf", ".doc", ".docx"})
        if (QFileInfo::exists(BronDirectory() + name + QLatin1String(ext))) {
            bron = BronDirectory() + name + QLatin1String(ext);
            break;
        }
    // Plain text is assumed without a test; the check at the end of the method catches the case
    // where that file is missing too.
    if (bron.isEmpty())
        bron = BronDirectory() + name + QStringLiteral(".txt");
    SetBronDocument(bron);
    QDir().mkpath(DoelDirectory());
    const QString doel =
        MakeUniqueFileName(DoelDirectory() + name + u'_' + FormatDateTime(QStringLiteral("yyyymmdd"), Date()),
                           {QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".msg"),
                            QStringLiteral(".pdf"), QStringLiteral(".rtf"), QStringLiteral(".txt")},
                           false);
    // The target name is the template's name, an underscore and the day. It takes the source's
    // extension, so the filled document keeps the template's format.
    SetDoelDocument(doel + ExtractFileExt(bron));
    Log().AddLog(ltStandard, QStringLiteral("Figured out brondoc: ") + BronDocument());
    Log().AddLog(ltStandard, QStringLiteral("Figured out doeldoc: ") + DoelDocument());
    if (!QFileInfo::exists(BronDocument()))
        throw Exception(QStringLiteral("Kan brondocument '") + BronDocument() +
                        QStringLiteral("' niet vinden!"));
}

// Makes one letter for each child element of the Graph element, with the print data holding just
// that child during the filling. Whatever happens, the children are put back before the method is
// left.
void TfrmTekstProduktie::MultipleDocuments(const QString& Document, const QString& Graph)
{
    xmlNodePtr node = FindXMLChild(XMLInfo(), Graph);
    // Without the named element no letter is made and no error is raised.
    if (!node)
        return;
    // The children wait in a working copy and come into the print data one at a time.
    TXmlDocPtr work(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copy = xmlDocCopyNode(node, work.get(), 1);
    xmlDocSetRootElement(work.get(), copy);
    // Counted before the element is emptied. The copy below ends up with exactly these elements,
    // so every round of the loop finds a child.
    int n = 0;
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            ++n;
    while (xmlNodePtr c = node->children) {
        // xmlFreeNode does not detach a node; without the unlinking the parent would keep a
        // pointer to freed memory.
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    // Non-element children (blanks) of the copy are not documents.
    for (xmlNodePtr c = copy->children; c;) {
        // Read before the node may be freed, after which its next pointer is gone.
        xmlNodePtr next = c->next;
        if (c->type != XML_ELEMENT_NODE) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    // First brings back a child that was still in the print data when an error struck, then
    // returns everything to the print data. After a full run the old order is back. If B of A, B,
    // C fails, the copy holds C, A and gets B behind them, so all children survive in the order C,
    // A, B.
    auto restore = [&] {
        while (xmlNodePtr c = node->children) {
            xmlUnlinkNode(c);
            xmlAddChild(copy, c);
        }
        while (xmlNodePtr c = copy->children) {
            xmlUnlinkNode(c);
            xmlAddChild(node, xmlDocCopyNode(c, node->doc, 1));
            xmlFreeNode(c);
        }
    };
    try {
        for (int b = 1; b <= n; ++b) {
            xmlNodePtr child = xmlFirstElementChild(copy);
            xmlUnlinkNode(child);
            // Copied and not moved, because the working tree and the print data are separate
            // documents and each node should belong to the one it hangs in.
            xmlNodePtr inData = xmlDocCopyNode(child, node->doc, 1);
            xmlFreeNode(child);
            xmlAddChild(node, inData);
            // Determined again in each round, so that every letter gets a target name of its own
            // beside those already written.
            DetermineFileNames(Document);
            const QString text = QStringLiteral("Starten tekstproduktie (%1 van %2)").arg(b).arg(n);
            Status(text);
            setWindowTitle(text);
            RunWordFill();
            if (FDoSave) {
                RecordDocument(Document);
                LinkDocument();
            }
            // The finished child goes to the end of the working copy. The number of rounds is
            // fixed, so it does not have its turn again, and the original order returns by itself.
            xmlUnlinkNode(inData);
            xmlAddChild(copy, xmlDocCopyNode(inData, work.get(), 1));
            xmlFreeNode(inData);
            Step();
            // Pauses after letters 5, 10 and so on until the user confirms, also when that letter
            // was the last.
            if (b % 5 == 0)
                UserInteraction().MessageDlg(
                    QStringLiteral(
                        "Druk op OK om verder te gaan met het produceren van de resterende teksten"),
                    mtConfirmation, {mbOK});
        }
    } catch (...) {
        // WordMethod shows the error. Letters finished in earlier rounds keep their files and
        // records.
        restore();
        throw;
    }
    restore();
}

void TfrmTekstProduktie::RecordDocument(const QString& Document)
{
    TOraBaseDatabase& db = FModData.Db();
    // Reset for each letter, so that the numbers of an earlier one do not carry over; LinkDocument
    // reads FZaakNr after this.
    FProdukttypenr = -1;
    FZaakNr = -1;
    QString beschrijving;
    Log().AddLog(ltDebug, QStringLiteral("executing query"));
    // With a started file name, the case and product type come from the process and the
    // description from a table, looked up by the lower-case template name. Otherwise the letter is
    // described as the status of today.
    if (!StartedMRUFilename().isEmpty()) {
        TQueryHandle q = db.OpenQuery(
            QStringLiteral("SELECT ZAAKNR, PRODUKTTYPENR FROM PROCES WHERE PROCESID = %1").arg(ProcesID()));
        // The numbers stay -1 when the process is not found, and a NULL column also gives -1.
        if (q->RecordCount() == 1) {
            q->First();
            FZaakNr = q->Value(0).isNull() ? -1 : q->Value(0).toInt();
            FProdukttypenr = q->Value(1).isNull() ? -1 : q->Value(1).toInt();
        }
        beschrijving =
            db.GetText(QStringLiteral("SELECT BESCHRIJVING FROM DOCUMENTBESCHRIJVING WHERE LOWER(NAAM) = :n"),
                       {{QStringLiteral("n"), Document.toLower()}});
    } else
        beschrijving = QStringLiteral("Status van ") + FormatDateTime(QStringLiteral("dd mmmm yyyy"), Date());
    // A subject for which no process is found gets no record.
    const int eenProces = FModData.GetAnyProcesID(SubjectID());
    if (eenProces < 0)
        return;
    QString nummer;
    // Read and raised in one step, so two workstations never record one number.
    if (ProcesID() != -1) {
        // The number for this letter is one below what the call returns: a result of 13 records
        // 12. Without a process the document number stays empty.
        const int volgnummer = FModData.TrekDocumentVolgnummer(ProcesID(), false) - 1;
        nummer = FModData.GetDocumentvolgnummer(FProdukttypenr, volgnummer, FHuidigGebied);
    }
    // Texts are bound as parameters, so a quote in a file name or description cannot break the
    // statement. PROCESNR falls back on the subject's found process when the request has none. PAD
    // holds the file name without its folder, and NAAM the template's name without extension.
    db.ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, DOCUMENTNUMMER, BESCHRIJVING, "
            "ZAAKNR, PAD, NAAM, DATUM, PRODUKTTYPENR) VALUES (%1, 1, %2, %3, :nummer, :beschrijving, %4, "
            ":pad, :naam, %5, NULL)")
            .arg(db.GetAnyID(QStringLiteral("GEN_DOCUMENTID")))
            .arg(ProcesID() != -1 ? ProcesID() : eenProces)
            .arg(SubjectID())
            .arg(FZaakNr)
            .arg(DateTimeToSQL(Now(), db.DatabaseType())),
        {{QStringLiteral("nummer"), nummer},
         {QStringLiteral("beschrijving"), beschrijving},
         {QStringLiteral("pad"), QFileInfo(DoelDocument()).fileName()},
         {QStringLiteral("naam"), QFileInfo(BronDocument()).completeBaseName()}});
}

void TfrmTekstProduktie::LinkDocument()
{
    Log().AddLog(ltDebug, QStringLiteral("Checking links to tables"));
    TDocumentLinkTarget target;
    // Set by RecordDocument, which therefore has to run first for the same letter.
    target.ZaakNr = FZaakNr;
    target.BedrijfID = BedrijfID();
    target.BronDocument = BronDocument();
    target.DoelDocument = DoelDocument();
    // LinkDoc gives the first node of a row of siblings; blanks between the elements are skipped.
    // With no link record the loop does nothing.
    for (xmlNodePtr link = LinkDoc(); link; link = link->next) {
        if (link->type != XML_ELEMENT_NODE)
            continue;
        Log().AddLog(ltDebug, QStringLiteral("Checking vergunning linked"));
        // Only a link whose tables include "vergunning" leads to a reference in the database;
        // other links are passed over.
        if (DocumentLinkIsLinked(link).contains(QLatin1String("vergunning")))
            VerwijzingNaarVergunning(FModData.Db(), link, target);
    }
}
