/*
 * Converts a subject's .rtf, .doc and .docx documents to PDF, puts the results in the subject's
 * folder and points the database at them. Prepare reads the settings and gathers the documents,
 * after which one of two routes runs. With the hot folder, copies go to the temporary folder and
 * ProcessList polls for the PDFs an outside tool writes there; otherwise DoNextInQueue has
 * LibreOffice convert the files one by one. Both routes end in the same order: move the PDF, check
 * both files, update the database, and then remove the original if it is not to be kept. FContinue
 * ends either loop, and FErrorOccurred records that an error was shown.
 */
#include "desk/documents/screens/uPDFCreator.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "domain/dmData.h"
#include "platform/uLibreOffice.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An empty path stays empty, so that it does not turn into the root folder.
QString WithSlash(QString Path)
{
    if (!Path.isEmpty() && !Path.endsWith(u'/') && !Path.endsWith(u'\\'))
        Path += u'/';
    return Path;
}

// Cuts the old extension off by its length: "brief.docx" loses 5 of its 10 characters and becomes
// "brief.pdf".
QString ChangeExt(const QString& FileName, const QString& Ext)
{
    const QString ext = ExtractFileExt(FileName);
    return FileName.left(FileName.size() - ext.size()) + Ext;
}

// Gives the second spelling under which a result is looked for: "brief(1).pdf" becomes
// "brief_1_.pdf".
QString NoParentheses(QString Name)
{
    return Name.replace(u'(', u'_').replace(u')', u'_');
}

// A PDF counts only when it opens as one.
bool IsCompletePdf(const QString& File)
{
    QPdfDocument doc;
    return doc.load(File) == QPdfDocument::Error::None && doc.pageCount() > 0;
}

} // namespace

TfrmPDFCreator::TfrmPDFCreator(TmodData& Data, QWidget* Parent) : QDialog(Parent), FData(Data)
{
    setWindowTitle(QStringLiteral("Cre\u00eber PDF"));
    // Shown modally: the hot folder's waits run the event loop, the windows behind must not act.
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    FPanel = new QLabel(QStringLiteral("Converteer RTF naar PDF"), this);
    FPanel->setObjectName(QStringLiteral("pnlMain"));
    FPanel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FPanel);
    resize(460, 90);
}

// repaint draws the text at once; a conversion that keeps the event loop waiting would otherwise
// leave the previous text on screen.
void TfrmPDFCreator::Caption(const QString& Text)
{
    FPanel->setText(Text);
    FPanel->repaint();
}

// Reports and records, but does not stop the run: that is up to the caller, by its return value or
// by an exception.
void TfrmPDFCreator::ShowError(const QString& Text)
{
    FErrorOccurred = true;
    Log().AddLog(ltDebug, Text);
    UserInteraction().ShowError(Text);
}

// Returns a bare name, as it is stored in PAD; callers put FBasePath in front. Each document asks
// for its name once and passes the answer on, because the name is chosen against the files present
// at that moment.
QString TfrmPDFCreator::GetOutFile(const QString& Pad) const
{
    const QString target = FBasePath + BareFileName(ChangeExt(Pad, QStringLiteral(".pdf")));
    const QString unique =
        MakeUniqueFileName(target,
                           {QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".msg"),
                            QStringLiteral(".pdf"), QStringLiteral(".rtf"), QStringLiteral(".txt")},
                           true);
    return BareFileName(unique);
}

void TfrmPDFCreator::ConvertRtfToPdf(int SubjectID, int ProdukttypeNr)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TfrmPDFCreator.ConvertRtfToPdf(SubjectID: %d; ProdukttypeNr: %d)"),
                        SubjectID, ProdukttypeNr));
    // A failure while preparing ends the run before the window is shown and before any document is
    // converted.
    try {
        Prepare(SubjectID, ProdukttypeNr);
    } catch (const Exception& e) {
        ShowError(Format(
            QStringLiteral("Er is iets foutgegaan bij de conversie. De oorspronkelijke foutmelding is: %s"),
            e.Message()));
        return;
    }
    show();
    try {
        // On the hot-folder route Prepare has moved the queue to FList, so the loop below finds
        // nothing to do.
        if (FAutoConversion)
            ProcessList();
        while (FContinue && !FQueue.empty()) {
            // The pair is copied, as erase destroys the front element. It leaves the queue before
            // the work starts, so a document that fails is not tried again.
            const auto pair = FQueue.front();
            FQueue.erase(FQueue.begin());
            DoNextInQueue(pair);
        }
    } catch (const Exception& e) {
        FContinue = false;
        ShowError(Format(
            QStringLiteral("De conversie is mislukt. Probeer het nog een keer als het probleem opgelost "
                           "is. De oorspronkelijke foutmelding was: %s"),
            e.Message()));
    }
    FQueue.clear();
    hide();
}

// Sets up all the state of one run, so that nothing of an earlier run, such as a lengthened
// waiting time or file sizes seen, carries over. It throws when the run cannot start.
void TfrmPDFCreator::Prepare(int SubjectID, int ProdukttypeNr)
{
    FErrorOccurred = false;
    FSubjectID = SubjectID;
    FProdukttypeNr = ProdukttypeNr;
    FGebied = FData.GetGebiedID(SubjectID);
    FBasePath = WithSlash(FData.GetSubjectPath(SubjectID));
    FTempPath = WithSlash(
        FData.Ini().InstellingByName(FData.Db(), QStringLiteral("pdfcreatie_temp_directory"), FGebied));
    if (FTempPath.startsWith(QLatin1String("~/")))
        FTempPath = QDir::homePath() + FTempPath.mid(1);
    QDir().mkpath(FTempPath);
    // Results are recognised by their names in this folder, so a PDF left from an earlier run
    // could be taken for the new one. Hidden and system files count as content too.
    if (!QDir(FTempPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        throw Exception(
            Format(QStringLiteral("Map %s is niet leeg. Maak deze leeg en start de conversie opnieuw.\r\n"),
                   FTempPath) +
            QStringLiteral("Let op! Als er PDF-bestanden in staan die nog niet naar het juiste dossier "
                           "verplaatst zijn, doe dit dan alsnog handmatig."));
    const QString tool = FData.Ini().InstellingByName(FData.Db(), QStringLiteral("conversietool"), FGebied);
    FAutoConversion = tool.compare(QLatin1String("pdf-xchange"), Qt::CaseInsensitive) == 0;
    FLastSuccess = QDateTime::currentSecsSinceEpoch();
    FMaxWachttijd = FStartWachttijd;
    FSeenSizes.clear();
    FDeleteList.clear();
    FPDFCreator = FData.Ini().InstellingByName(FData.Db(), QStringLiteral("locatie_pdfcreator"), FGebied);
    FKeepOriginal =
        FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("pdfcreatie_bewaar_origineel"), FGebied);
    FContinue = true;
    FillListOrQueue();
    // On the hot-folder route the documents wait in FList for their results. The tool works on
    // copies, and the originals stay in the subject's folder until their PDFs are registered.
    if (FAutoConversion) {
        FList = FQueue;
        FQueue.clear();
        Caption(Format(QStringLiteral("Nog te converteren: %d"), int(FList.size())));
        Caption(QStringLiteral("Bestanden kopi\u00ebren."));
        for (const auto& pair : FList) {
            const QString bare = BareFileName(pair.second);
            if (!QFile::copy(FBasePath + bare, FTempPath + bare))
                ShowError(Format(QStringLiteral("Kan %s niet kopi\u00ebren naar %s."), FBasePath + bare,
                                 FTempPath + bare));
        }
    }
}

// Makes a Dutch enumeration: a, b and c become "a", then "a, b", then "a, b en c". Two names give
// "a en b", one name stands alone and an empty list gives an empty text.
QString TfrmPDFCreator::JoinNames(const QStringList& Names)
{
    QString result;
    for (int i = 0; i < Names.size(); ++i) {
        if (i == 0)
            result = Names[i];
        else if (i == Names.size() - 1)
            result = Format(QStringLiteral("%s en %s"), result, Names[i]);
        else
            result = Format(QStringLiteral("%s, %s"), result, Names[i]);
    }
    return result;
}

void TfrmPDFCreator::ProcessList()
{
    // Checks every interval while the window stays live, until all are in or the user stops.
    while (FContinue && !FList.empty()) {
        // The local event loop lasts one interval and keeps the window painted and responsive in
        // the meantime.
        QEventLoop loop;
        QTimer::singleShot(FPollInterval, &loop, &QEventLoop::quit);
        loop.exec();
        bool any = false;
        // Runs from the back, so that erasing an entry does not shift the ones still to be
        // checked.
        for (int i = int(FList.size()) - 1; i >= 0 && FContinue; --i)
            if (CheckConversion(FList[size_t(i)])) {
                // The PDF has been moved away by now; what remains in the temporary folder is the
                // copy of the source, which DeleteDocs removes.
                FDeleteList << BareFileName(FList[size_t(i)].second);
                FList.erase(FList.begin() + i);
                Caption(Format(QStringLiteral("Nog te converteren: %d"), int(FList.size())));
                any = true;
            }
        // Each round that brings in a document restarts the waiting time, so the limit applies to
        // a standstill and not to the whole run.
        if (any)
            FLastSuccess = QDateTime::currentSecsSinceEpoch();
        if (!FList.empty())
            FContinue = AskWaitLonger();
    }
    DeleteDocs();
    FList.clear();
}

// Returns true once the document is completely dealt with, and ProcessList then takes it off the
// list. False can simply mean that the PDF is not there yet, so that case gives no message.
bool TfrmPDFCreator::CheckConversion(const std::pair<int, QString>& Pair)
{
    const QString pad = BareFileName(Pair.second);
    QString pdf = FTempPath + ChangeExt(pad, QStringLiteral(".pdf"));
    if (!QFileInfo(pdf).isFile())
        pdf = FTempPath + NoParentheses(ChangeExt(pad, QStringLiteral(".pdf")));
    if (!QFileInfo(pdf).isFile())
        return false;
    // The tool may still be writing: the size must have stood still since the last check.
    const qint64 size = QFileInfo(pdf).size();
    const auto seen = FSeenSizes.find(pdf);
    // At least two checks are needed: the first finds a PDF of, say, 5000 bytes and stores that
    // size, the second finds 5000 again and calls it steady. If it has grown to 8000, the
    // comparison starts over from 8000.
    const bool steady = seen != FSeenSizes.end() && seen->second == size;
    FSeenSizes[pdf] = size;
    if (!steady || !IsCompletePdf(pdf))
        return false;
    const QString target = GetOutFile(pad);
    // The order matters, as && stops at the first failure: the original is removed after the PDF
    // is in place and the database names it.
    return MoveToBase(pdf, target) && FinalConversionCheck(pad, target) &&
           UpdateDatabase(Pair.first, Pair.second, target) && DeleteOriginalIfSoDesired(pad, target);
}

// Asks nothing while the time since the last result is under the limit. False makes ProcessList
// stop waiting.
bool TfrmPDFCreator::AskWaitLonger()
{
    const qint64 passed = QDateTime::currentSecsSinceEpoch() - FLastSuccess;
    if (passed < FMaxWachttijd)
        return true;
    if (UserInteraction().AskYesNo(Format(QStringLiteral("Er is al meer dan %d seconden geen bestand meer "
                                                         "geconverteerd. Wilt u nog langer wachten?"),
                                          int(FMaxWachttijd)))) {
        // The next question comes 30 seconds after this moment: a yes after 95 seconds sets the
        // limit to 125. A result in between restarts the clock, but the longer limit stays for the
        // rest of the run and holds for DeleteDocs too.
        FMaxWachttijd = passed + 30;
        return true;
    }
    QStringList names;
    for (const auto& pair : FList)
        names << pair.second;
    UserInteraction().ShowMessage(
        Format(QStringLiteral("%d bestanden zijn na %d seconden nog niet geconverteerd. Het "
                              "gaat om %s."),
               int(FList.size()), int(passed), JoinNames(names)));
    return false;
}

void TfrmPDFCreator::DeleteDocs()
{
    Caption(QStringLiteral("Tijdelijke bestanden wissen."));
    // The tool may still hold a copy open: try again until the waiting time has passed.
    for (;;) {
        bool any = false;
        for (int i = int(FDeleteList.size()) - 1; i >= 0; --i) {
            const QString file = FTempPath + FDeleteList[i];
            // A copy that has already gone counts as removed; otherwise its name would keep the
            // loop running until the time limit.
            if (!QFileInfo::exists(file) || QFile::remove(file)) {
                Log().AddLog(ltDebug, Format(QStringLiteral("Deleted %s"), FDeleteList[i]));
                FDeleteList.removeAt(i);
                any = true;
            }
        }
        // The clock is shared with the conversion and starts again with each round that removes
        // something.
        if (any)
            FLastSuccess = QDateTime::currentSecsSinceEpoch();
        if (FDeleteList.isEmpty())
            return;
        const qint64 passed = QDateTime::currentSecsSinceEpoch() - FLastSuccess;
        if (passed > FMaxWachttijd) {
            UserInteraction().ShowWarning(
                Format(QStringLiteral("%d tijdelijke bestanden zijn na %d seconden nog niet "
                                      "gewist. Het gaat om %s in map %s. Probeer deze handmatig "
                                      "te wissen."),
                       int(FDeleteList.size()), int(passed), JoinNames(FDeleteList), FTempPath));
            return;
        }
        // Waits a tenth of a second between attempts without freezing the window.
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Fills FQueue for both routes; Prepare moves it to FList for the hot folder. Documents without a
// product type are taken along with those of the requested type.
void TfrmPDFCreator::FillListOrQueue()
{
    Log().AddLog(ltDebug, QStringLiteral("TfrmPDFCreator.FillListOrQueue"));
    Caption(QStringLiteral("Te converteren bestanden verzamelen."));
    FQueue.clear();
    TQueryHandle q =
        FData.Db().OpenQuery(Format(QStringLiteral("SELECT DOCUMENTID, PAD FROM DOCUMENT WHERE SUBJECTNR = "
                                                   "%d AND (PRODUKTTYPENR = %d OR PRODUKTTYPENR IS NULL)"),
                                    FSubjectID, FProdukttypeNr));
    for (q->First(); !q->Eof(); q->Next()) {
        const QString pad = FieldValueToString(q->Value(1));
        const QString ext = ExtractFileExt(pad);
        if (ext != QLatin1String(".rtf") && ext != QLatin1String(".doc") && ext != QLatin1String(".docx"))
            continue;
        // Only the name part of PAD is used: the file is expected directly in the subject's
        // folder.
        const QString file = FBasePath + BareFileName(pad);
        if (!QFileInfo(file).isFile()) {
            ShowError(Format(QStringLiteral("Bestand %s bestaat niet. Dit zal worden overgeslagen."), file));
            continue;
        }
        // A missing file is skipped, but one that is in use stops everything. This runs from
        // Prepare, so no document has been converted at that point.
        if (!FData.DocIsAccessible(file))
            throw Exception(Format(
                QStringLiteral(
                    "Bestand %s is waarschijnlijk in gebruik. Sluit het af en probeer het nog een keer."),
                file));
        FQueue.emplace_back(q->Value(0).toInt(), pad);
    }
}

void TfrmPDFCreator::DoNextInQueue(const std::pair<int, QString>& Pair)
{
    const QString pad = BareFileName(Pair.second);
    // Checked again because the conversions before this one take time, in which the file may have
    // disappeared.
    if (!QFileInfo(FBasePath + pad).isFile())
        throw Exception(
            Format(QStringLiteral("Bestand %s niet gevonden, hoewel het eerder wel bestond."), pad));
    const QString target = GetOutFile(pad);
    Caption(Format(QStringLiteral("Converteer %s naar %s"), pad, target));
    QString output;
    // Each step needs the one before it: WaitForFile fills output, which MoveToBase then moves to
    // target. The result of the last step is not used, since the next document follows either way.
    if (FContinue && ConvertToPdf(pad) && WaitForFile(pad, output) && MoveToBase(output, target) &&
        FinalConversionCheck(pad, target) && UpdateDatabase(Pair.first, Pair.second, target))
        DeleteOriginalIfSoDesired(pad, target);
}

// A failure is shown and gives false, so one document that cannot be converted does not hold up
// the rest. The time limit is 60 seconds per document.
bool TfrmPDFCreator::ConvertToPdf(const QString& Pad)
{
    // LibreOffice gets the file as one argument; only an exit code 0 counts.
    try {
        TLibreOffice office(FPDFCreator);
        office.SetTimeoutMs(60000);
        office.Convert(FBasePath + Pad, QStringLiteral("pdf"), FTempPath);
        return true;
    } catch (const Exception& e) {
        ShowError(Format(QStringLiteral(
                             "De conversie van %s is om onbekende redenen waarschijnlijk niet uitgevoerd. "),
                         Pad) +
                  QStringLiteral("Het programma gaat verder met eventuele andere bestanden.") +
                  QStringLiteral(" (") + e.Message() + QStringLiteral(")"));
        return false;
    }
}

bool TfrmPDFCreator::WaitForFile(const QString& Pad, QString& PdfOutput)
{
    // For "brief(1).docx" the names tried are "brief(1).docx.pdf", "brief_1_.docx.pdf",
    // "brief(1).pdf" and "brief_1_.pdf", in that order. The first that opens as a PDF is taken.
    const QStringList candidates = {FTempPath + Pad + QStringLiteral(".pdf"),
                                    FTempPath + NoParentheses(Pad) + QStringLiteral(".pdf"),
                                    FTempPath + ChangeExt(Pad, QStringLiteral(".pdf")),
                                    FTempPath + NoParentheses(ChangeExt(Pad, QStringLiteral(".pdf")))};
    // LibreOffice has ended when we get here: its output is there or never comes.
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile() && IsCompletePdf(c)) {
            PdfOutput = c;
            return true;
        }
    ShowError(Format(QStringLiteral("Doelbestand bij bestand %s niet gevonden. Het programma gaat verder met "
                                    "eventuele andere bestanden."),
                     Pad));
    return false;
}

bool TfrmPDFCreator::MoveToBase(const QString& Source, const QString& Target)
{
    // QFile::copy does not overwrite an existing file, so Target has to be a free name, which is
    // what GetOutFile is asked for.
    if (!QFile::copy(Source, FBasePath + Target)) {
        ShowError(Format(QStringLiteral("Kan %s niet kopi\u00ebren naar %s."), Source, FBasePath + Target));
        return false;
    }
    // The copy is checked before its source goes.
    if (!IsCompletePdf(FBasePath + Target)) {
        // A damaged copy is taken away again, so that no unreadable PDF stays among the subject's
        // documents; the source is left where it is.
        QFile::remove(FBasePath + Target);
        ShowError(Format(QStringLiteral("PDF %s na conversie niet gevonden in %s."), Target, FBasePath));
        return false;
    }
    return QFile::remove(Source);
}

// Last look at both files before the database changes and the original may go.
bool TfrmPDFCreator::FinalConversionCheck(const QString& Pad, const QString& Target)
{
    if (!QFileInfo(FBasePath + Pad).isFile()) {
        ShowError(Format(QStringLiteral("RTF %s na conversie niet gevonden in %s."), Pad, FBasePath));
        return false;
    }
    if (!QFileInfo(FBasePath + Target).isFile()) {
        ShowError(Format(QStringLiteral("PDF %s na conversie niet gevonden in %s."), Target, FBasePath));
        return false;
    }
    return true;
}

// Makes the document row, the rows of its case and the last screening name the PDF, all in one
// transaction. Pad is the old name, by which the rows to change are recognised; Target is the new
// one.
bool TfrmPDFCreator::UpdateDatabase(int DocumentID, const QString& Pad, const QString& Target)
{
    auto& db = FData.Db();
    const QString bare = BareFileName(Pad);
    try {
        // Commits what was still open, so that the rollback below undoes the changes of this
        // method and nothing from before it.
        db.CommitRetaining();
        // When the original is kept, its row stays and a copy with a new id names the PDF.
        // Otherwise the row itself changes, and its checksum is cleared because it belonged to the
        // old file.
        if (FKeepOriginal) {
            const int id = db.GetAnyID(QStringLiteral("GEN_DOCUMENTID"));
            db.ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, BESCHRIJVING, DOCUMENTNUMMER, NAAM, "
                    "DATUM, SUBJECTNR, PRODUKTTYPENR, ZAAKNR, PAD) SELECT :id, STAPNR, PROCESNR, "
                    "BESCHRIJVING, DOCUMENTNUMMER, NAAM, DATUM, SUBJECTNR, PRODUKTTYPENR, ZAAKNR, :pad FROM "
                    "DOCUMENT WHERE DOCUMENTID = :doc"),
                {{QStringLiteral("id"), id},
                 {QStringLiteral("pad"), Target},
                 {QStringLiteral("doc"), DocumentID}});
        } else {
            db.ExecuteSQLStatement(
                QStringLiteral("UPDATE DOCUMENT SET PAD = :pad, MD5CHECKSUM = NULL WHERE DOCUMENTID = :doc"),
                {{QStringLiteral("pad"), Target}, {QStringLiteral("doc"), DocumentID}});
        }
        const int zaak = db.GetInteger(
            Format(QStringLiteral("SELECT ZAAKNR FROM DOCUMENT WHERE DOCUMENTID = %d"), DocumentID), -1);
        // Documents without a case have no other rows to follow.
        if (zaak > 0) {
            for (const char* table : {"aanhangsel", "ontheffing", "vergunning"}) {
                const bool permit = QLatin1String(table) == QLatin1String("vergunning");
                // Only vergunning is narrowed by product type. For case 12 and type 3 the query
                // becomes "select vergunningid, pad from vergunning where zaaknr = 12 and
                // produkttypenr = 3"; the id column is the table name followed by "id".
                const QString extra =
                    permit ? Format(QStringLiteral(" and produkttypenr = %d"), FProdukttypeNr) : QString();
                TQueryHandle q =
                    db.OpenQuery(Format(QStringLiteral("select %sid, pad from %s where zaaknr = %d%s"),
                                        QLatin1String(table), QLatin1String(table), zaak, extra));
                // With several rows it is not clear which one to change; the exception undoes the
                // document row as well.
                if (q->RecordCount() > 1)
                    throw Exception(Format(
                        QStringLiteral("Meerdere rijen gevonden in tabel %s voor zaak %d%s."),
                        QLatin1String(table), zaak,
                        permit ? Format(QStringLiteral(" en produkttypenr %d"), FProdukttypeNr) : QString()));
                // A row that names another file is left alone: only a reference to the converted
                // document moves to the PDF.
                if (q->RecordCount() == 1 && BareFileName(FieldValueToString(q->Value(1))) == bare) {
                    const int rowId = q->Value(0).toInt();
                    q.Close();
                    db.ExecuteSQLStatement(Format(QStringLiteral("update %s set pad = :pad where %sid = %d"),
                                                  QLatin1String(table), QLatin1String(table), rowId),
                                           {{QStringLiteral("pad"), Target}});
                }
            }
        }
        if (zaak > 0) {
            // The company's last screening keeps naming its document.
            const int bedrijf = FData.GetBedrijfIDFromZaakID(zaak);
            // Undated rows come first and equal dates are ordered by bibobid, so the last row has
            // the latest date, and among equals the highest id. An undated row comes last only
            // when no row has a date.
            TQueryHandle q = db.OpenQuery(Format(
                QStringLiteral("select bibobid, document from bibob where bedrijfnr = %d order by datum "
                               "nulls first, bibobid"),
                bedrijf));
            if (q->RecordCount() > 0) {
                q->Last();
                if (BareFileName(FieldValueToString(q->Value(1))) == bare) {
                    const int bibob = q->Value(0).toInt();
                    q.Close();
                    db.ExecuteSQLStatement(
                        Format(QStringLiteral("update bibob set document = :pad where bibobid = %d"), bibob),
                        {{QStringLiteral("pad"), Target}});
                }
            }
        }
        // The commit comes before the original is removed, because a deleted file cannot be rolled
        // back.
        db.CommitRetaining();
        return true;
    } catch (const Exception& e) {
        // False keeps the caller from removing the original, which the restored rows name again.
        db.RollbackRetaining();
        ShowError(
            Format(QStringLiteral("Updaten database is mislukt. De oorspronkelijke foutmelding was: %s"),
                   e.Message()));
        return false;
    }
}

// Keeping the original counts as success, so that CheckConversion can report the document as done.
bool TfrmPDFCreator::DeleteOriginalIfSoDesired(const QString& Pad, const QString&)
{
    if (FKeepOriginal)
        return true;
    if (!QFile::remove(FBasePath + Pad)) {
        ShowError(Format(QStringLiteral("Wissen originele file (%s) niet gelukt."), Pad));
        return false;
    }
    return true;
}
