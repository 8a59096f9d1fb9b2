/*
 * Lists the documents of a subject, or those in GES_DOCUMENT, and carries out the actions on them:
 * open, add, delete, lock, release, mail and put back. UpdateValues sets the subject and the
 * document store; UpdateUI then sets the controls and calls RefreshList, which runs FillList at
 * once or after a pause. Rows carry an index in FDocuments, and the status found while filling
 * decides which buttons work and what a double click does. A refresh frees the TYolDocument
 * objects, so pointers to them may not be kept across one. Finalize closes the work on a subject.
 */
#include "desk/documents/screens/fmDocumentenLijst.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/controls/uKiesItem.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlibFiles.h"
#include "common/uKeyValue.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/documents/screens/uOpenPreviewDialog.h"
#include "desk/documents/screens/uPDFCreator.h"
#include "desk/documents/screens/uPrintDocument.h"
#include "desk/documents/screens/uTekstProduktie.h"
#include "desk/documents/uDocumentStore.h"
#include "desk/documents/uDocumentSync.h"
#include "desk/documents/uMailVenster.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmData.h"
#include "platform/uDesktopOpener.h"
#include "ui_fmDocumentenLijst.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

namespace {

const QColor HistoryColor(0, 128, 128); // teal

QString ChangeExt(const QString& FileName, const QString& Ext)
{
    // "brief.msg" with ".qormail" gives "brief.qormail": 9 characters less the 4 of the old
    // extension, then the new one. A name without an extension just gets Ext added.
    const QString ext = ExtractFileExt(FileName);
    return FileName.left(FileName.size() - ext.size()) + Ext;
}

// The file as given, else the same name without regard to case in its folder.
QString FindFile(const QString& FileName)
{
    // An empty name, a missing folder and a search without a match all give the name back
    // unchanged, so the result does not prove that the file exists. Callers test it with isFile.
    if (FileName.isEmpty() || QFileInfo(FileName).isFile())
        return FileName;
    const QFileInfo info(FileName);
    const QDir dir = info.dir();
    if (!dir.exists())
        return FileName;
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return FileName;
}

} // namespace

TsfmDocumentenLijst::TsfmDocumentenLijst(TmodData& Data, QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::TsfmDocumentenLijst>()), FData(Data)
{
    ui->setupUi(this);
    // "dd-mm-yyyy" needs a little more than 70 in this font.
    const int widths[] = {60, 180, 200, 80, 100, 300, 0};
    // Column 6, the external case number, starts with width 0; UpdateUI gives it 100 when the area
    // has an external case system. Column 5 is stretched later by ResizeColumns.
    for (int i = 0; i < 7; ++i)
        ui->lstvDocumenten->setColumnWidth(i, widths[i]);
    ui->lstvDocumenten->header()->setSectionsClickable(true);
    connect(ui->lstvDocumenten->header(), &QHeaderView::sectionClicked, this,
            &TsfmDocumentenLijst::HeaderClicked);
    connect(ui->lstvDocumenten, &QTreeWidget::itemSelectionChanged, this, &TsfmDocumentenLijst::SetButtons);
    connect(ui->lstvDocumenten, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* Item, int) { DoubleClicked(Item); });
    connect(ui->lstvDocumenten, &QWidget::customContextMenuRequested, this,
            &TsfmDocumentenLijst::ShowContextMenu);
    // FFilling is true while code fills the combo boxes. Without this test, clearing and adding
    // items would start a refresh for each change of index.
    connect(ui->cbxDocumentProduktType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            UpdateUI();
    });
    connect(ui->cbxDocumentProces, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            RefreshList();
    });
    connect(ui->cmdAddDocument, &QPushButton::clicked, this, &TsfmDocumentenLijst::cmdAddDocumentClick);
    connect(ui->cmdRemoveDocument, &QPushButton::clicked, this, &TsfmDocumentenLijst::cmdRemoveDocumentClick);
    connect(ui->cmdDocVergrendelen, &QPushButton::clicked, this,
            &TsfmDocumentenLijst::cmdDocVergrendelenClick);
    connect(ui->cmdDocVrijgeven, &QPushButton::clicked, this, &TsfmDocumentenLijst::cmdDocVrijgevenClick);
    connect(ui->cmdMaakBrief, &QPushButton::clicked, this, &TsfmDocumentenLijst::cmdMaakBriefClick);
    connect(ui->cmdSendMail, &QPushButton::clicked, this, &TsfmDocumentenLijst::cmdSendMailClick);
    connect(ui->cmdOpenZaak, &QPushButton::clicked, this, &TsfmDocumentenLijst::cmdOpenZaakClick);
    connect(ui->cmdStatusMail, &QPushButton::clicked, this, [this] {
        TYolDocument* doc = DocumentOf(ui->lstvDocumenten->currentItem());
        if (!doc)
            return;
        try {
            // Asking for the file with ZoekExtern true may fetch it from the store first; when
            // that fails the exception ends in the message below and no window opens.
            DoUpdateStatusMailList(doc->ProcesNr(), GetFileName(*doc, true));
        } catch (const std::exception& e) {
            UserInteraction().ShowError(QString::fromUtf8(e.what()));
        }
    });
    connect(ui->cmd2Pdf, &QPushButton::clicked, this, [this] {
        TfrmPDFCreator creator(FData, this);
        creator.ConvertRtfToPdf(FSubjectID, GetCurrentProduktType());
        RefreshList();
    });
}

TsfmDocumentenLijst::~TsfmDocumentenLijst() = default;

void TsfmDocumentenLijst::Initialize()
{
    FListOfStatusMailLists.clear();
}

int TsfmDocumentenLijst::Right()
{
    // Prefix and number form the code: prefix "bt" with number 12 asks for "bt12". UpdateUI and
    // SetButtons allow changes only for the answer 1.
    return FData.GebruikerHasCode(FOnderdeelcodePrefix + QString::number(FOnderdeelcode));
}

void TsfmDocumentenLijst::UpdateValues(int SubjectID, int DocListType, int Onderdeelcode, int Ges_BedrijfID,
                                       bool ToonAanvraagInfo, bool StatischArchief)
{
    // The area and the folder are taken from the subject first, because the store created below is
    // made for that area. This method fills the combo boxes but not the list; UpdateUI does that
    // and has to follow.
    FSubjectID = SubjectID;
    FHuidigGebied = FData.GetGebiedID(SubjectID);
    FLocalDir = FData.GetSubjectPath(SubjectID);
    FDocListType = DocListType;
    FOnderdeelcodePrefix = DocListType == 2 ? QStringLiteral("pt") : QStringLiteral("bt");
    FOnderdeelcode = Onderdeelcode;
    FGes_BedrijfID = Ges_BedrijfID;
    FToonAanvraagInfo = ToonAanvraagInfo;
    FStatischArchief = StatischArchief;
    ui->pnlDocumenten->setVisible(DocListType != 3);
    ui->cmdOpenZaak->setVisible(false);
    ui->cmdOpenZaak->setEnabled(false);
    FStore = CreateDocumentStore(FData, FHuidigGebied);
    if (FStore->Active()) {
        ui->cmdDocVergrendelen->setText(FStore->UploadCaption());
        ui->cmdDocVrijgeven->setText(QStringLiteral("Lokaal verw."));
    } else {
        ui->cmdDocVergrendelen->setText(QStringLiteral("Vergrendelen"));
        ui->cmdDocVrijgeven->setText(QStringLiteral("Vrijgeven"));
    }
    ui->cmdRemoveDocument->setVisible(true);

    FFilling = true;
    // The product type is remembered before the box is cleared, so that the user keeps it when
    // moving to another subject. If the new subject lacks it, findData gives -1 and nothing is
    // selected.
    const int current = GetCurrentProduktType();
    TStringList types;
    FData.GetProduktTypeListForSubject(types, SubjectID, true);
    ui->cbxDocumentProduktType->clear();
    for (int i = 0; i < types.Count(); ++i)
        ui->cbxDocumentProduktType->addItem(types[i], ObjectToInteger(types.Objects(i)));
    if (types.Count() == 0)
        ui->cbxDocumentProduktType->addItem(QStringLiteral("Geen toonbare producten"));
    ui->cbxDocumentProduktType->setCurrentIndex(ui->cbxDocumentProduktType->findData(current));
    FillProcesses();
    FFilling = false;
}

int TsfmDocumentenLijst::GetCurrentProduktType()
{
    // The choice goes from weak to strong: a fixed 1 or 3, then the first item when that fixed
    // type is not in the box, then the selected item. With items 4 and 7 and no selection the
    // answer is 4, and with 7 selected it is 7. The item "Geen toonbare producten" has no data, so
    // the fixed number remains.
    int result = FData.DitIsVelmark() ? 3 : 1;
    QComboBox* box = ui->cbxDocumentProduktType;
    if (box->count() == 0)
        return result;
    if (box->findData(result) < 0 && box->itemData(0).isValid())
        result = box->itemData(0).toInt();
    if (box->currentIndex() >= 0 && box->currentData().isValid())
        result = box->currentData().toInt();
    return result;
}

void TsfmDocumentenLijst::FillProcesses()
{
    // The flag is saved and put back instead of simply cleared, because callers may already have
    // set it and still be filling when this returns.
    const bool filling = FFilling;
    FFilling = true;
    ui->cbxDocumentProces->clear();
    TStringList list;
    FData.GetProcessesWithDescriptions(FSubjectID, GetCurrentProduktType(), list, true);
    for (int i = 0; i < list.Count(); ++i)
        ui->cbxDocumentProces->addItem(list[i], ObjectToInteger(list.Objects(i)));
    // Qt selects the first item added to an empty combo box. Index -1 undoes that, so the list
    // starts with the filter on product type and not on one process.
    ui->cbxDocumentProces->setCurrentIndex(-1);
    const bool several = list.Count() > 1;
    ui->cbxDocumentProces->setEnabled(several);
    ui->cbxDocumentProces->setVisible(several);
    ui->lblProces->setEnabled(several);
    ui->lblProces->setVisible(several);
    FFilling = filling;
}

void TsfmDocumentenLijst::UpdateUI()
{
    bool add = Right() == 1;
    // The setting narrows the right further: adding then needs a running process for the current
    // product type. A user without the right is not checked any further.
    if (add &&
        FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("doc_toevoegen_in_aanvraag"), FHuidigGebied))
        add = FData.SubjectHeeftLopendProces(FSubjectID, GetCurrentProduktType());
    ui->cmdAddDocument->setEnabled(add);
    for (QPushButton* b :
         {ui->cmdRemoveDocument, ui->cmdDocVergrendelen, ui->cmdDocVrijgeven, ui->cmdStatusMail})
        b->setEnabled(false);
    ui->cmd2Pdf->setVisible(FData.DebugMode());
    ui->cmd2Pdf->setEnabled(FData.DebugMode());
    ui->pnlDocumenten->setVisible(FDocListType != 3 && FToonAanvraagInfo && !FStatischArchief);
    // The answer decides whether column 6 is shown and whether FillList looks up an external case
    // number for each document.
    FToonExtern = FData.HeeftExternZaaksysteem(FHuidigGebied, FZaaksysteem);
    ui->lstvDocumenten->setColumnWidth(6, FToonExtern ? 100 : 0);
    ui->lstvDocumenten->setColumnHidden(6, !FToonExtern);
    const bool filling = FFilling;
    FFilling = true;
    // Filling the processes again drops the user's choice of process, so a refresh through
    // UpdateUI shows the whole product type. A change of the process box calls RefreshList
    // directly and keeps the choice.
    FillProcesses();
    FFilling = filling;
    RefreshList();
}

void TsfmDocumentenLijst::ClearList()
{
    // Rows and documents are emptied together because the rows hold indices in FDocuments. The
    // status mail lists go too, so that ProcessMsg counts the replies afresh.
    ui->lstvDocumenten->clear();
    FDocuments.clear();
    FListOfStatusMailLists.clear();
}

TYolDocument* TsfmDocumentenLijst::DocumentOf(QTreeWidgetItem* Item) const
{
    if (!Item)
        return nullptr;
    // The index was stored by FillList. The range test gives null for a row that has no document
    // behind it, and callers treat that like no row at all.
    const int index = Item->data(0, Qt::UserRole).toInt();
    return index >= 0 && index < int(FDocuments.size()) ? FDocuments[size_t(index)].get() : nullptr;
}

void TsfmDocumentenLijst::RefreshList()
{
    // The list is emptied even when the filling waits for the timer, so document pointers are
    // invalid as soon as this method has been called.
    ClearList();
    Log().AddLog(ltDebug, QStringLiteral("Updating documentlist"));
    if (FListDelay <= 0) {
        FillList();
        return;
    }
    // The pause runs on a timer, so that the caller (a step's end, a button) goes on at once and
    // nothing runs inside a nested loop; a refresh asked meanwhile starts the pause again.
    if (!FtmrRefresh) {
        FtmrRefresh = new QTimer(this);
        FtmrRefresh->setSingleShot(true);
        connect(FtmrRefresh, &QTimer::timeout, this, [this] { FillList(); });
    }
    // With a delay of 500 ms, calls at 0 and 100 ms lead to one filling, at 600 ms.
    FtmrRefresh->start(FListDelay);
}

bool TsfmDocumentenLijst::RefreshPending() const
{
    return FtmrRefresh && FtmrRefresh->isActive();
}

void TsfmDocumentenLijst::FillList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on each way out, also when a query below throws.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    try {
        // This comes before the query, so that the rows read below show the table as the
        // synchronisation left it.
        SynchroniseDocuments(FStore.get(), FSubjectID, GetCurrentProduktType());
    } catch (const std::exception& e) {
        // The store's error ends the refresh: the list stays empty and the text is shown.
        const QString text = QString::fromUtf8(e.what());
        Log().AddLog(ltError, QStringLiteral("TsfmDocumentenLijst.RefreshList: ") + text);
        UserInteraction().ShowError(text);
        SetButtons();
        return;
    }
    if (FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zsdms_service_aan"), FHuidigGebied))
        FData.ProcessTabelZsDmsZaakHasDoc(FHuidigGebied);

    // History rows carry no process: they are filtered by product type only.
    QString filter;
    // A chosen process counts only in the current list. Without one, the filter takes the current
    // product type along with rows whose type is 0 or null, so those appear under each product
    // type.
    if (ui->cbxDocumentProces->currentIndex() >= 0 && FToonAanvraagInfo)
        filter = Format(QStringLiteral("PROCESNR = %d"), ui->cbxDocumentProces->currentData().toInt());
    else
        filter = Format(QStringLiteral("PRODUKTTYPENR = %d OR PRODUKTTYPENR = 0 OR PRODUKTTYPENR IS NULL"),
                        GetCurrentProduktType());
    const QString order = FDocumentSortering.isEmpty() ? QStringLiteral("DATUM, NAAM") : FDocumentSortering;
    // The brackets around the filter are needed: it contains OR, and AND binds more strongly, so
    // without them rows of other subjects would be listed. The numbers go in through %d, and the
    // order is one of the fixed texts of HeaderClicked or the default.
    const QString sql =
        FToonAanvraagInfo
            ? Format(QStringLiteral("SELECT * FROM DOCUMENT WHERE SUBJECTNR = %d AND (%s) ORDER BY %s"),
                     FSubjectID, filter, order)
            : Format(
                  QStringLiteral("SELECT * FROM GES_DOCUMENT WHERE GES_BEDRIJFNR = %d AND (%s) ORDER BY %s"),
                  FGes_BedrijfID, filter, order);
    TQueryHandle q = FData.Db().OpenQuery(sql);
    Log().AddLog(ltDebug, Format(QStringLiteral("%d documenten in database."), q->RecordCount()));
    ui->lstvDocumenten->headerItem()->setText(
        6, FToonExtern && !FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zakenmagazijn_koppeling"),
                                                      FHuidigGebied)
               ? QStringLiteral("Extern zaaknummer")
               : QStringLiteral("Nr Font Office"));
    const QColor color = FToonAanvraagInfo ? palette().color(QPalette::Text) : HistoryColor;
    for (q->First(); !q->Eof(); q->Next()) {
        auto doc = std::make_unique<TYolDocument>(FData, FSubjectID, *q, !FToonAanvraagInfo);
        auto* item = new QTreeWidgetItem(ui->lstvDocumenten);
        // The size before the push at the end of the loop is the index this document will get. A
        // step that left the loop body in between would make rows and documents run out of line.
        item->setData(0, Qt::UserRole, int(FDocuments.size()));
        item->setText(0, doc->Documentnummer());
        item->setText(1, doc->Naam());
        item->setText(2, doc->Beschrijving());
        item->setText(3, doc->Datum() == 0 ? QStringLiteral("onbekend")
                                           : FormatDateTime(QStringLiteral("dd-mm-yyyy"), doc->Datum()));
        // Messages in the current list can show how many advice requests were answered; in the
        // history list they get the ordinary file status.
        const QString status = FToonAanvraagInfo && doc->IsMsg()
                                   ? ProcessMsg(doc->Pad(), doc->ProcesNr(), doc->Md5Checksum())
                                   : GetStatus(doc->Pad(), doc->Md5Checksum());
        doc->SetStatus(status);
        item->setText(4, status);
        item->setText(5, doc->Pad());
        if (FToonExtern) {
            doc->FindExternZaakID(FZaaksysteem);
            item->setText(6, doc->ExternZaakID());
        }
        const QString ext = doc->Extension();
        // The value -1 stands for no icon, which is what extensions outside the tests below keep.
        QStyle::StandardPixmap icon = QStyle::StandardPixmap(-1);
        if (ext == QLatin1String(".pdf"))
            icon = QStyle::SP_FileDialogDetailedView;
        else if (doc->IsMsg())
            icon = status == QLatin1String("niet verzonden") ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_FileDialogContentsView;
        else if (ext == QLatin1String(".docx") || ext == QLatin1String(".doc") ||
                 ext == QLatin1String(".rtf"))
            icon = QStyle::SP_FileIcon;
        if (int(icon) >= 0)
            item->setIcon(0, style()->standardIcon(icon));
        for (int c = 0; c < 7; ++c)
            item->setForeground(c, color);
        // Only a message with a reply count such as "2/5", or one marked "Zie boven", keeps its
        // process number. For the others -1 makes OpenFile open the file itself instead of the
        // status window, and SetButtons leaves the status button off.
        if (!status.contains(QLatin1Char('/')) && status != QLatin1String("Zie boven"))
            doc->SetProcesNr(-1);
        FDocuments.push_back(std::move(doc));
    }
    Log().AddLog(ltDebug, QStringLiteral("Documents list done"));
    ResizeColumns();
    // The last row is brought into view; in the default order on date that is the newest document.
    if (ui->lstvDocumenten->topLevelItemCount() > 0)
        ui->lstvDocumenten->scrollToItem(
            ui->lstvDocumenten->topLevelItem(ui->lstvDocumenten->topLevelItemCount() - 1));
    UpdateOpenZaak();
    SetButtons();
}

void TsfmDocumentenLijst::ResizeColumns()
{
    QTreeWidget* list = ui->lstvDocumenten;
    // Column 5, the path, gets what the others leave. With a viewport of 1000 and the starting
    // widths that is 1000 - 2 - 620 = 378, or 278 when column 6 takes its 100. It does not become
    // narrower than 100.
    int rest = list->viewport()->width() - 2;
    for (int c : {6, 4, 3, 2, 1, 0})
        rest -= list->isColumnHidden(c) ? 0 : list->columnWidth(c);
    list->setColumnWidth(5, std::max(100, rest));
}

QString TsfmDocumentenLijst::GetStatus(const QString& FileName, const QString& MD5)
{
    Log().AddLog(ltDebug, Format(QStringLiteral("TsfmDigDossierParent.GetStatus(FileName: %s; MD5: %s)"),
                                 FileName, MD5));
    // The copy in the subject's own folder goes before the path stored in the row, as in
    // GetFileName, so that status and opening look at the same file.
    QString local = FindFile(FLocalDir + BareFileName(FileName));
    if (!QFileInfo(local).isFile())
        local = FindFile(FileName);
    const bool exists = !local.isEmpty() && QFileInfo(local).isFile();
    QString status;
    if (IsNietVerzondenEmail(FileName))
        status = QStringLiteral("niet verzonden");
    else if (FStore && FStore->Active()) {
        status = QStringLiteral("In ") + FStore->Name();
        // With an active store, "In" and the store's name means that a checksum is recorded and no
        // differing local copy exists. A missing checksum or a changed copy makes it "Lokaal", the
        // status for which SetButtons offers the upload.
        if (MD5.isEmpty() || (exists && FData.GetMD5(local) != MD5))
            status = QStringLiteral("Lokaal");
    } else if (!exists)
        status = QStringLiteral("verwijderd");
    else if (!MD5.isEmpty())
        status = FData.GetMD5(local) != MD5 ? QStringLiteral("NIET OK") : QStringLiteral("afgesloten");
    else
        status = QStringLiteral("OK");
    // "Lokaal" says that the local file is the one that counts, so without that file the document
    // is reported as removed.
    if (status == QLatin1String("Lokaal") && !exists)
        status = QStringLiteral("verwijderd");
    Log().AddLog(ltDebug, Format(QStringLiteral("TsfmDigDossierParent.GetStatus(FileName: %s; ...): %s"),
                                 FileName, status));
    return status;
}

bool TsfmDocumentenLijst::IsNietVerzondenEmail(const QString& FileName)
{
    const QString ext = ExtractFileExt(FileName);
    bool result = false;
    if (ext == QLatin1String(".txt") || ext == QLatin1String(".msg")) {
        // A file with the same base name and the extension ".qormail" marks a mail that still has
        // to be sent: for "mail.msg" that is "mail.qormail" in the subject's folder.
        const QString marker = ChangeExt(FLocalDir + FileName, QStringLiteral(".qormail"));
        result = QFileInfo(marker).isFile();
    }
    return result;
}

QString TsfmDocumentenLijst::ProcessMsg(const QString& FileName, int ProcesNr, const QString& MD5)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TsfmDigDossierParent.ProcessMsg(FileName: %s; ProcesNr: %d)"),
                        FileName, ProcesNr));
    QString status;
    if (IsNietVerzondenEmail(FileName))
        status = QStringLiteral("niet verzonden");
    else if (FListOfStatusMailLists.find(ProcesNr) == FListOfStatusMailLists.end()) {
        // The entry is created before the rows are read, so only the first message of a process
        // does the counting, even when there turns out to be nothing to count. Later messages of
        // that process find the entry and take the other branch.
        auto& list = FListOfStatusMailLists[ProcesNr];
        int total = 0;
        int answered = 0;
        TQueryHandle q = FData.Db().OpenQuery(
            Format(QStringLiteral("SELECT TERMIJNID, FREETEXT, EINDDD FROM TERMIJN WHERE PROCESNR = %d AND "
                                  "TERMIJNSOORTNR IN (5, 6) ORDER BY TERMIJNID"),
                   ProcesNr));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString text = FieldValueToString(q->FieldByName(QStringLiteral("FREETEXT")));
            if (text.contains(QLatin1String("oude adviesaanvraag"))) {
                Log().AddLog(ltDebug, QStringLiteral("Skipping oude adviesaanvraag."));
                continue;
            }
            // The text holds the id of the advising body and, after a dot, the number of the
            // reminder: "123.2" gives "123" and 2, while "123" alone gives reminder 0.
            const int dot = text.indexOf(QLatin1Char('.'));
            const QString body = dot < 0 ? text : text.left(dot);
            const int rappel = dot < 0 ? 0 : text.mid(dot + 1).trimmed().toInt();
            const int termijn = q->FieldByName(QStringLiteral("TERMIJNID")).toInt();
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == body; });
            if (it == list.end()) {
                TStatusMailObject rec;
                rec.FTermijnID = termijn;
                rec.FRappelNr = rappel;
                TQueryHandle inst = FData.Db().OpenQuery(
                    QStringLiteral("SELECT EMAILADRES, REGIO FROM INSTANTIE WHERE INSTANTIEID = :id"),
                    {{QStringLiteral("id"), body.toInt()}});
                if (!inst->IsEmpty()) {
                    rec.FEmailAdres = FieldValueToString(inst->FieldByName(QStringLiteral("EMAILADRES")));
                    rec.FName = FieldValueToString(inst->FieldByName(QStringLiteral("REGIO")));
                }
                list.emplace_back(body, rec);
                it = list.end() - 1;
                // Counts bodies and not rows: a reminder to a body already in the list only moves
                // the record on to the newer term.
                ++total;
            } else if (rappel >= it->second.FRappelNr) {
                it->second.FTermijnID = termijn;
                it->second.FRappelNr = rappel;
            }
            const QVariant eind = q->FieldByName(QStringLiteral("EINDDD"));
            if (!eind.isNull()) {
                it->second.FDateReply = QDateTimeToDateTime(eind.toDateTime());
                ++answered;
            }
        }
        if (total > 0) {
            // The mailbox is searched only while the number of replies differs from the number of
            // requests, the setting is on and the process has a registration number to search for.
            // Replies found there are added to the count.
            if (answered != total &&
                FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("inbox_adviesaanvragen_doorzoeken"),
                                           FHuidigGebied)) {
                const QString registratie = FData.GetRegistratieNummerFromProces(ProcesNr);
                Log().AddLog(ltDebug, Format(QStringLiteral("Registratienummer: %s"), registratie));
                if (!registratie.isEmpty())
                    answered += ZoekInAdviesPostbus(FData, FHuidigGebied, list, registratie);
            }
            SaveReplyDates(list);
            // Two replies to three requests give "2/3". FillList recognises the slash and keeps
            // the process number for such a row.
            status = Format(QStringLiteral("%d/%d"), answered, total);
        }
    } else if (FileName.toLower().contains(QLatin1String("rappel")))
        status = QStringLiteral("Zie boven");
    // No count and no "Zie boven" means the message is treated as an ordinary file.
    if (status.isEmpty())
        status = GetStatus(FileName, MD5);
    return status;
}

void TsfmDocumentenLijst::DoUpdateStatusMailList(int ProcesNr, const QString& FileName)
{
    Log().AddLog(ltDebug, Format(QStringLiteral("TsfmDigDossierParent.DoUpdateStatusMailList(ProcesNr: %d; "
                                                "FileName: %s)"),
                                 ProcesNr, FileName));
    // The index operator makes an empty list when the process has none yet, so the window can also
    // open for a process that ProcessMsg did not count. Replies are written and committed only
    // when the window answers true.
    TStatusMailList& list = FListOfStatusMailLists[ProcesNr];
    if (ToonStatusMail(FData, FHuidigGebied, FSubjectID, FileName, list, this)) {
        SaveReplyDates(list);
        FData.Db().CommitRetaining();
    }
}

void TsfmDocumentenLijst::SaveReplyDates(const TStatusMailList& List)
{
    // A date of 0 means no reply yet and is skipped. The date goes to the term in the record,
    // which is the one with the highest reminder number. There is no commit here, so a caller that
    // wants to keep the dates at once has to commit, as DoUpdateStatusMailList does.
    for (const auto& [instantie, rec] : List)
        if (rec.FDateReply > 0)
            FData.Db().ExecuteSQLStatement(
                QStringLiteral("UPDATE TERMIJN SET EINDDD = :d WHERE TERMIJNID = :t"),
                {{QStringLiteral("d"), DateTimeToQDateTime(rec.FDateReply)},
                 {QStringLiteral("t"), rec.FTermijnID}});
}

QString TsfmDocumentenLijst::GetFileName(const TYolDocument& Document, bool ZoekExtern)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("GetFileName: %s, %s, %d, %s; ZoekExtern: %s"), Document.Pad(),
                        Document.Status(), Document.DocumentID(), Document.ExternID(),
                        ZoekExtern ? QStringLiteral("true") : QStringLiteral("false")));
    QString file = Document.Pad();
    // For an unsent mail the file to open is the marker with the mail's content, not the message
    // named in the row.
    if (Document.Status() == QLatin1String("niet verzonden"))
        file = ChangeExt(file, QStringLiteral(".qormail"));
    if (file.isEmpty())
        throw Exception(QStringLiteral("Het bestand is niet gevonden! \rEr is geen verwijzing"));
    const QString bare = BareFileName(file);
    const QString local = FindFile(FLocalDir + bare);
    if (QFileInfo(local).isFile())
        file = local;
    else
        file = FindFile(file);
    // The store is asked when the status says the document is there, even if a local copy exists,
    // or when no file was found. With ZoekExtern false nothing is fetched, which is what locking
    // and copying the path need.
    if (ZoekExtern && FStore && FStore->Active() &&
        (Document.Status().startsWith(QLatin1String("In ")) || !QFileInfo(file).isFile())) {
        QString error;
        if (FStore->LinksOnly()) {
            // The store shows the document in its web screen: the link stands for the file.
            QString link;
            if (!FStore->FetchLink(Document, link, error))
                throw Exception(error);
            // The result is a web address here and not a path, so a caller that passes ZoekExtern
            // true must be ready for both; OpenFile tests for this.
            return link;
        }
        const QString target = FLocalDir + bare;
        if (!FStore->Fetch(Document, target, error))
            throw Exception(error);
        file = target;
    }
    // The last check covers both sources: whichever way the path was found, the caller gets an
    // existing file or an exception with the stored path in its text.
    if (!QFileInfo(file).isFile())
        throw Exception(QStringLiteral("Het bestand '") + bare + QStringLiteral("' is niet gevonden!") +
                        QStringLiteral("\r") + QStringLiteral("Het pad is '") + Document.Pad() +
                        QStringLiteral("'"));
    return file;
}

bool TsfmDocumentenLijst::MayRemove()
{
    bool inkijk = false;
    QString specInkijk;
    const bool admin = FData.IsAdmin(FData.Gebruikernummer(), inkijk, specInkijk);
    // With the setting on, only administrators may delete. Otherwise everyone may, except users
    // for whom IsAdmin reports view-only access through inkijk.
    if (FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("alleen_doc_vegen_adm"), FHuidigGebied))
        return admin;
    return !inkijk;
}

void TsfmDocumentenLijst::SetButtons()
{
    const int right = Right();
    QTreeWidgetItem* item = ui->lstvDocumenten->currentItem();
    // The current item can remain after its selection is gone, so both are tested. Without a
    // document, edit is false and the four buttons for a document go off.
    const bool sel = item && item->isSelected();
    TYolDocument* doc = sel ? DocumentOf(item) : nullptr;
    const QString status = doc ? doc->Status() : QString();
    const bool edit = right == 1 && doc;
    const bool remove = edit && MayRemove();
    ui->cmdRemoveDocument->setEnabled(remove);
    ui->cmdStatusMail->setEnabled(edit && doc->Extension() == QLatin1String(".msg") && doc->ProcesNr() != -1);
    // "OK" is the open state without a store and "Lokaal" the one with a store, so this one button
    // serves both locking and uploading.
    ui->cmdDocVergrendelen->setEnabled(edit &&
                                       (status == QLatin1String("OK") || status == QLatin1String("Lokaal")));
    // Releasing a locked document also needs the right to delete. Dropping the local copy of a
    // document that the store holds needs only the right to edit.
    ui->cmdDocVrijgeven->setEnabled(
        edit && ((status == QLatin1String("afgesloten") && remove) ||
                 (FStore && FStore->Active() && status.startsWith(QLatin1String("In ")))));
    // With eDocs only administrators see the upload and release buttons.
    bool shown = true;
    if (FStore && FStore->Active() && FStore->Name() == QLatin1String("eDocs")) {
        bool inkijk = false;
        QString specInkijk;
        shown = FData.IsAdmin(FData.Gebruikernummer(), inkijk, specInkijk);
    }
    ui->cmdDocVergrendelen->setVisible(shown);
    ui->cmdDocVrijgeven->setVisible(shown);
}

void TsfmDocumentenLijst::HeaderClicked(int Column)
{
    // The key is the caption in lower case, so a changed caption in the form needs a change here
    // too. A column without an entry, such as the status, empties the sorting and FillList falls
    // back to "DATUM, NAAM". Clicking the same column again does not reverse the order.
    static const std::map<QString, QString> sorts = {
        {QStringLiteral("nummer"), QStringLiteral("DOCUMENTNUMMER")},
        {QStringLiteral("naam"), QStringLiteral("NAAM, DATUM")},
        {QStringLiteral("beschrijving"), QStringLiteral("BESCHRIJVING, DATUM")},
        {QStringLiteral("datum"), QStringLiteral("DATUM, NAAM")},
        {QStringLiteral("pad"), QStringLiteral("PAD, DATUM")}};
    const auto it = sorts.find(ui->lstvDocumenten->headerItem()->text(Column).toLower());
    FDocumentSortering = it == sorts.end() ? QString() : it->second;
    UpdateUI();
}

void TsfmDocumentenLijst::DoubleClicked(QTreeWidgetItem* Item)
{
    TYolDocument* doc = DocumentOf(Item);
    if (!doc)
        return;
    Log().AddLog(ltDebug, QStringLiteral("Double click documenten"));
    try {
        OpenFile(*doc);
    } catch (const std::exception& e) {
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
}

void TsfmDocumentenLijst::OpenFile(TYolDocument& Document)
{
    const QString file = GetFileName(Document, true);
    const QString ext = ExtractFileExt(file).toLower();
    Log().AddLog(ltDebug, Format(QStringLiteral("filename is %s"), file));
    Log().AddLog(ltDebug, Format(QStringLiteral("extension is %s"), ext));
    Log().AddLog(ltDebug, Format(QStringLiteral("procesNr: %d"), Document.ProcesNr()));
    // Links are handled before the tests on the extension, because an address can end in anything.
    // A local file found for the document skips this branch.
    if (FStore && FStore->LinksOnly() && !QFileInfo(file).isFile()) {
        // Only a web address of the store opens, never another kind of link.
        const QUrl url(file, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            throw Exception(Format(
                QStringLiteral("De koppeling %s van het document is geen geldig http- of https-adres."),
                file));
        OpenUrl(url);
        return;
    }
    if (ext == QLatin1String(".qormail")) {
        Log().AddLog(ltDebug, Format(QStringLiteral("Open email %s, with extension %s, procesnr %d"), file,
                                     ext, Document.ProcesNr()));
        SendUnsentMail(Document, file);
        return;
    }
    // This works through the process number that FillList left in the document: a message without
    // a reply count has -1 and is opened as a file below.
    if (ext == QLatin1String(".msg") && Document.ProcesNr() != -1) {
        Log().AddLog(ltDebug, Format(QStringLiteral("Open email %s, with extension %s, procesnr %d"), file,
                                     ext, Document.ProcesNr()));
        DoUpdateStatusMailList(Document.ProcesNr(), file);
        return;
    }
    // The desktop's failure is the user's to know, not only the log's.
    if (!FData.OpenDocument(FHuidigGebied, window(), file))
        UserInteraction().ShowError(Format(QStringLiteral("Kan het document %s niet openen."), file));
}

void TsfmDocumentenLijst::SendUnsentMail(const TYolDocument& Document, const QString& File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(Format(QStringLiteral("Kan %s niet lezen."), File));
    // The unsent-mail file is Windows-1252, or UTF-8 behind a byte-order mark.
    const QByteArray bytes = f.readAll();
    const QString text =
        bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : Win1252Decode(bytes);
    std::unique_ptr<TMailVenster> mail = MaakMailVenster(FData, FHuidigGebied);
    mail->PrepMail(FSubjectID, Document.ZaakNr(), 1, text);
    const bool smtp = FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("usesmtp"), FHuidigGebied);
    // The sent mail gets the base name of the unsent one: "advies.qormail" is saved as
    // "advies.txt" with usesmtp on and as "advies.msg" otherwise.
    mail->SendMessage(ChangeExt(File, smtp ? QStringLiteral(".txt") : QStringLiteral(".msg")));
    // The refresh frees FDocuments and with it the object behind Document, so it has to be the
    // last step; OpenFile returns directly afterwards for the same reason.
    RefreshList();
}

void TsfmDocumentenLijst::cmdSendMailClick()
{
    try {
        const int zaak = PickRunningCase();
        if (zaak < 0)
            return;
        const bool smtp = FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("usesmtp"), FHuidigGebied);
        // A free name: a mail left from an earlier send is never taken for this one.
        QDir().mkpath(FLocalDir);
        const QString target = FreeFileNameFor(FData.GetSubjectFileName(
            FSubjectID, smtp ? QStringLiteral("doclistmail.txt") : QStringLiteral("doclistmail.msg")));
        std::unique_ptr<TMailVenster> mail = MaakMailVenster(FData, FHuidigGebied);
        mail->PrepMail(FSubjectID, zaak, 1, QString());
        mail->SendMessage(target);
        // No file at the target means that no mail was saved, for instance because the user closed
        // the window, so nothing is registered.
        if (!QFileInfo(target).isFile())
            return;
        TQueryHandle q = FData.Db().OpenQuery(
            Format(QStringLiteral("SELECT PROCESNR, PRODUKTTYPENR FROM ZAAK WHERE ZAAKID = %d"), zaak));
        // A case that is not found or has a null column gives -1 for the process or the product
        // type. The query is closed before the new row is written.
        const int proces = q->IsEmpty() || q->Value(0).isNull() ? -1 : q->Value(0).toInt();
        const int produkttype = q->IsEmpty() || q->Value(1).isNull() ? -1 : q->Value(1).toInt();
        q.Close();
        FData.AddDocumentQuery(FSubjectID, produkttype, proces, target, mail->SubjectLine());
        FData.Db().CommitRetaining();
        // The registered copy holds the mail; the sent file was only its way in.
        if (FData.Db().GetInteger(
                QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE SUBJECTNR = :s AND PAD = :p"),
                {{QStringLiteral("s"), FSubjectID}, {QStringLiteral("p"), QFileInfo(target).fileName()}},
                0) == 0)
            QFile::remove(target);
    } catch (const std::exception& e) {
        // Undoes a registration that was not committed yet; a mail already sent is not affected by
        // this.
        FData.Db().RollbackRetaining();
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
}

void TsfmDocumentenLijst::ShowContextMenu(const QPoint& Pos)
{
    QMenu menu(this);
    TYolDocument* doc = DocumentOf(ui->lstvDocumenten->itemAt(Pos));
    // The history list offers only putting back. Otherwise the menu depends on the place of the
    // click: on a document it offers that document's actions, and on empty space only the folder,
    // which is enabled for administrators.
    if (FDocListType == 3) {
        menu.addAction(QStringLiteral("Document terugzetten"), this,
                       &TsfmDocumentenLijst::pmnuDitDocTerugzettenClick);
    } else if (doc) {
        menu.addAction(QStringLiteral("Openen"), this,
                       [this] { DoubleClicked(ui->lstvDocumenten->currentItem()); });
        menu.addAction(QStringLiteral("Open map"), this, [this] { OpenDocument(FLocalDir); });
        menu.addAction(QStringLiteral("Pad kopi\u00ebren"), this, [this, doc] {
            try {
                // ZoekExtern is false, so copying a path does not download anything; a document
                // without a local file gives the error message.
                QApplication::clipboard()->setText(GetFileName(*doc, false));
            } catch (const std::exception& e) {
                UserInteraction().ShowError(QString::fromUtf8(e.what()));
            }
        });
    } else {
        bool inkijk = false;
        QString specInkijk;
        QAction* a = menu.addAction(QStringLiteral("Open map"), this, [this] { OpenDocument(FLocalDir); });
        a->setToolTip(QStringLiteral("Openen van de map waar de documenten staan"));
        a->setEnabled(FData.IsAdmin(FData.Gebruikernummer(), inkijk, specInkijk));
    }
    // Qt gives the position for this signal in the coordinates of the viewport, below the header,
    // so the viewport has to translate it to the screen.
    menu.exec(ui->lstvDocumenten->viewport()->mapToGlobal(Pos));
}

std::vector<TYolDocument*> TsfmDocumentenLijst::SelectedLastFirst() const
{
    std::vector<TYolDocument*> result;
    // Goes from the bottom row to the top. The pointers belong to FDocuments, so callers finish
    // with them before they refresh the list.
    for (int i = ui->lstvDocumenten->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = ui->lstvDocumenten->topLevelItem(i);
        if (item->isSelected())
            if (TYolDocument* doc = DocumentOf(item))
                result.push_back(doc);
    }
    return result;
}

void TsfmDocumentenLijst::CheckID(const TYolDocument& Document, const char* Action)
{
    // Stops before a statement is run for a row without a real id; Action puts the name of the
    // calling step in the message.
    if (Document.DocumentID() == -1)
        throw Exception(Format(QStringLiteral("Error in %s.%s: %s"), QStringLiteral("TsfmDocumentenLijst"),
                               QString::fromLatin1(Action),
                               QStringLiteral("ID van document lijkt -1, dat kan niet...")));
}

void TsfmDocumentenLijst::cmdAddDocumentClick()
{
    TStringList processen(true);
    try {
        FData.GetProcesListForSubject(processen, FSubjectID);
        TfrmOpenPreviewDialog dialog(window());
        dialog.SetProceslijst(processen);
        // The setting only supplies the first folder. After an accepted dialog the folder used
        // last is remembered in FData and goes before it.
        if (FData.LastSelectedDirectory().isEmpty())
            FData.SetLastSelectedDirectory(FData.Ini().InstellingByName(
                FData.Db(), QStringLiteral("toevoegen_documenten"), FHuidigGebied));
        dialog.SetStartDirectory(FData.LastSelectedDirectory());
        dialog.SetForceerProdukttype(FData.Ini().InstellingIsJa(
            FData.Db(), QStringLiteral("altijd_product_doc_toevoegen"), FHuidigGebied));
        if (dialog.exec() == QDialog::Accepted) {
            int proces = -1;
            int produkttype = -1;
            const int chosen = dialog.ProceslijstItemIndex();
            if (chosen >= 0) {
                // In this list the key of the object is the process and its value the product
                // type. Without a choice both stay -1 and the documents are registered without a
                // process.
                const auto* kv = static_cast<const TKeyValue*>(processen.Objects(chosen));
                proces = kv->Key();
                produkttype = kv->Value();
            }
            for (int i = 0; i < dialog.FileNameCount(); ++i) {
                // Type "Brief" with an empty description gives "Brief", because the space in
                // between is trimmed; if both are empty the fixed text is used.
                QString beschrijving =
                    (dialog.DocType() + QStringLiteral(" ") + dialog.Beschrijving(i)).trimmed();
                if (beschrijving.isEmpty())
                    beschrijving = QStringLiteral("Extern document");
                if (proces < 0)
                    FData.AddDocumentQuery(FSubjectID, -1, dialog.FileName(i), beschrijving);
                else
                    FData.AddDocumentQuery(FSubjectID, produkttype, proces, dialog.FileName(i), beschrijving);
                // Each file is committed by itself. If the third of five fails, the first two stay
                // registered and the rollback below undoes only the third.
                FData.Db().CommitRetaining();
            }
            FData.SetLastSelectedDirectory(dialog.StartDirectory());
        }
    } catch (const std::exception& e) {
        FData.Db().RollbackRetaining();
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
    UpdateUI();
}

void TsfmDocumentenLijst::cmdRemoveDocumentClick()
{
    try {
        for (TYolDocument* doc : SelectedLastFirst()) {
            CheckID(*doc, "cmdRemoveDocumentClick");
            // The question comes for each document, and No skips only that one. Each deletion is
            // committed at once, so an error later on does not bring back the documents already
            // deleted.
            if (UserInteraction().MessageDlg(QStringLiteral("Weet u zeker dat u het document '") +
                                                 doc->Naam() + QStringLiteral("' wilt verwijderen?"),
                                             mtInformation, {mbYes, mbNo}) != mrYes)
                continue;
            FData.Db().ExecuteSQLStatement(
                Format(QStringLiteral("DELETE FROM DOCUMENT WHERE DOCUMENTID = %d"), doc->DocumentID()));
            FData.Db().CommitRetaining();
        }
    } catch (const std::exception& e) {
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
    UpdateUI();
}

void TsfmDocumentenLijst::VergrendelDocument(TYolDocument& Document)
{
    CheckID(Document, "VergrendelDocument");
    // ZoekExtern is false: what is locked or uploaded is the local file, not a copy fetched from
    // the store.
    const QString file = GetFileName(Document, false);
    if (!FData.DocIsAccessible(file))
        return;
    // The checksum is taken before the upload, so it describes the content as it was handed over.
    // The same value is stored in the row below.
    const QString md5 = FData.GetMD5(file);
    QString externID;
    if (FStore && FStore->Active()) {
        QString error;
        if (!FStore->Upload(Document, file, externID, error)) {
            // Nothing is recorded for a failed upload: the row and the file stay as they were
            // (a cancelled one has nothing to tell).
            if (!error.isEmpty())
                UserInteraction().ShowError(error);
            return;
        }
        // The local copy goes only when the store gave an id and the content still has the earlier
        // checksum. A file that was edited during the upload therefore stays on disk.
        if (!externID.isEmpty() && FData.GetMD5(file) == md5)
            QFile::remove(file);
    } else {
        // Read-only stands for locked.
        QFile::setPermissions(file, QFile::permissions(file) & ~(QFile::WriteOwner | QFile::WriteUser |
                                                                 QFile::WriteGroup | QFile::WriteOther));
    }
    // The recorded checksum is what changes the status in GetStatus: "afgesloten" without a store,
    // "In" and the store's name with one. An empty id is stored as null, so Finalize does not
    // count the document as held by the store.
    FData.Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE DOCUMENT SET EXTERNID = :e, MD5CHECKSUM = :m WHERE "
                       "DOCUMENTID = :id"),
        {{QStringLiteral("e"), externID.isEmpty() ? QVariant() : QVariant(externID)},
         {QStringLiteral("m"), md5},
         {QStringLiteral("id"), Document.DocumentID()}});
    FData.Db().CommitRetaining();
}

void TsfmDocumentenLijst::cmdDocVergrendelenClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        for (TYolDocument* doc : SelectedLastFirst())
            VergrendelDocument(*doc);
    } catch (const std::exception& e) {
        // The cursor is restored in both branches, here before the error is shown, so that the
        // message does not appear under the wait cursor. Documents handled before the error keep
        // their new state.
        QApplication::restoreOverrideCursor();
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
        UpdateUI();
        return;
    }
    QApplication::restoreOverrideCursor();
    UpdateUI();
}

void TsfmDocumentenLijst::GeefDocumentVrij(int DocumentID, const QString& Pad)
{
    if (Pad.isEmpty())
        throw Exception(QStringLiteral("Het bestand is niet gevonden! \rEr is geen verwijzing"));
    // The same search order as in GetStatus: first the subject's folder, then the stored path.
    QString file = FindFile(FLocalDir + BareFileName(Pad));
    if (!QFileInfo(file).isFile())
        file = FindFile(Pad);
    if (FStore && FStore->Active()) {
        // Only a copy the store holds is deleted.
        const QString extern_ = FData.Db().GetText(
            Format(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = %d"), DocumentID));
        if (!extern_.isEmpty())
            QFile::remove(file);
        // With a store the row itself does not change: checksum and external id remain, so the
        // document keeps its "In" status and can be fetched again.
        return;
    }
    if (!QFileInfo(file).isFile())
        throw Exception(QStringLiteral("kan bestand niet vinden!"));
    // The reverse of locking: the write right comes back and the checksum is cleared, after which
    // GetStatus answers "OK" again.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner | QFile::WriteUser);
    FData.Db().ExecuteSQLStatement(
        Format(QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = NULL WHERE DOCUMENTID = %d"), DocumentID));
    FData.Db().CommitRetaining();
}

void TsfmDocumentenLijst::cmdDocVrijgevenClick()
{
    try {
        for (TYolDocument* doc : SelectedLastFirst()) {
            CheckID(*doc, "GeefDocumentVrij");
            // Documents are released one by one. An error stops the loop, the ones released before
            // it stay released, and the refresh afterwards shows the result.
            GeefDocumentVrij(doc->DocumentID(), doc->Pad());
        }
    } catch (const std::exception& e) {
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
    UpdateUI();
}

int TsfmDocumentenLijst::PickRunningCase()
{
    TStringList cases;
    FData.GetLopendeZaken(FSubjectID, cases);
    TfrmKiesItem pick(this);
    pick.SetItems(cases);
    pick.SetItemType(QStringLiteral("lopende zaak"));
    pick.SetAllowCancel(true);
    // Both cancelling and an item without an object give -1, on which the callers stop without a
    // message.
    if (pick.exec() != QDialog::Accepted || !pick.ItemObject())
        return -1;
    return ObjectToInteger(pick.ItemObject());
}

void TsfmDocumentenLijst::cmdMaakBriefClick()
{
    try {
        const int zaak = PickRunningCase();
        if (zaak < 0)
            return;
        // The setting is read only while FBriefFolder is empty, so later letters start from the
        // folder found the first time.
        if (FBriefFolder.isEmpty())
            FBriefFolder =
                FData.Ini().InstellingByName(FData.Db(), QStringLiteral("bronbestanden"), FHuidigGebied);
        QFileDialog dialog(this, QStringLiteral("Open een brondocument"), FBriefFolder,
                           QStringLiteral("RTF documenten (*.rtf);;Text documenten (*.txt)"));
        dialog.setObjectName(QStringLiteral("OpenDialogMaakBrief"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString file = dialog.selectedFiles().first();
        if (!QFileInfo(file).isFile())
            return;
        const int proces = FData.Db().GetInteger(
            Format(QStringLiteral("SELECT PROCESNR FROM ZAAK WHERE ZAAKID = %d"), zaak), -1);
        // A form is made here only when FTekstProduktie has none to offer. It is declared before
        // the print document, so it is destroyed after it; the other order would leave the print
        // document with a form that is gone.
        std::unique_ptr<TfrmTekstProduktie> own;
        TfrmTekstProduktie* form = FTekstProduktie;
        if (!form) {
            own = std::make_unique<TfrmTekstProduktie>(FData);
            form = own.get();
        }
        TPrintDocument doc(FData, *form);
        doc.SetSubjectID(FSubjectID);
        // GetInteger answers -1 for a case that is not found; 0 is turned into -1 as well, so that
        // only a positive number counts as a process.
        doc.SetProcesID(proces > 0 ? proces : -1);
        doc.SetDocument(file);
        doc.SetDoSave(true);
        doc.SetPrintInfos(AllPrintInfos());
        doc.Generate();
    } catch (const std::exception& e) {
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
}

void TsfmDocumentenLijst::UpdateOpenZaak()
{
    // Shown only for a store with a case screen, and never on the history list.
    const bool shown = FStore && FStore->OpensCases() && FDocListType != 3;
    ui->cmdOpenZaak->setVisible(shown);
    ui->lblHintForCmdOpenZaak->setVisible(shown);
    if (!shown)
        return;
    FExternZaakNr.clear();
    QString hint;
    int zaak = -1;
    const bool procesChosen = ui->cbxDocumentProces->currentIndex() >= 0;
    // There are three situations. With at most one process the running case is looked up by
    // product type, and with a chosen process by that process. With several processes and no
    // choice neither query runs, so the button stays off without a hint.
    if (!procesChosen && ui->cbxDocumentProces->count() < 2) {
        TQueryHandle q = FData.Db().OpenQuery(
            Format(QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE SUBJECTNR = %d AND PRODUKTTYPENR = %d AND "
                                  "BESLUITDD IS NULL"),
                   FSubjectID, GetCurrentProduktType()));
        if (q->RecordCount() == 0)
            hint = QStringLiteral("Geen lopende zaak gevonden");
        else if (q->RecordCount() == 1)
            zaak = q->Value(0).toInt();
        else
            hint = QStringLiteral("Meerdere lopende zaken gevonden");
    } else if (procesChosen) {
        zaak = FData.Db().GetInteger(Format(QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE PROCESNR = %d"),
                                            ui->cbxDocumentProces->currentData().toInt()),
                                     -1);
    }
    // Only a single case that was found gets here with a positive id. FExternZaakNr was emptied
    // above, so in the other situations cmdOpenZaakClick has no key and does nothing.
    if (zaak > 0) {
        FExternZaakNr = FData.Db().GetText(
            Format(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %d"), zaak));
        hint = FExternZaakNr.isEmpty() ? QStringLiteral("Geen externe zaak gevonden")
                                       : Format(QStringLiteral("Open zaak %s in DMS"), FExternZaakNr);
    }
    ui->cmdOpenZaak->setEnabled(!FExternZaakNr.isEmpty() && FToonAanvraagInfo);
    ui->lblHintForCmdOpenZaak->setToolTip(hint);
    ui->cmdOpenZaak->setToolTip(hint);
}

void TsfmDocumentenLijst::cmdOpenZaakClick()
{
    if (FExternZaakNr.isEmpty())
        return;
    const QString setting =
        FData.Ini().InstellingByName(FData.Db(), QStringLiteral("zsdms_externe_url_zaak"), FHuidigGebied);
    if (setting.isEmpty()) {
        UserInteraction().ShowError(
            QStringLiteral("Instelling zsdms_externe_url_zaak niet gevonden of is leeg."));
        return;
    }
    if (!setting.contains(QLatin1String("{eZaakID}"))) {
        UserInteraction().ShowError(
            QStringLiteral("Instelling zsdms_externe_url_zaak moet \"{eZaakID}\" bevaten."));
        return;
    }
    // The key is percent-encoded so that it stays one value; only web addresses open.
    QString text = setting;
    // A key "A/1 2" becomes "A%2F1%202", so its slash and space cannot change the path of the
    // address.
    text.replace(QLatin1String("{eZaakID}"), QString::fromLatin1(QUrl::toPercentEncoding(FExternZaakNr)));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        UserInteraction().ShowError(
            QStringLiteral("Instelling zsdms_externe_url_zaak is geen geldig http- of https-adres."));
        return;
    }
    OpenUrl(url);
}

void TsfmDocumentenLijst::pmnuDitDocTerugzettenClick()
{
    const std::vector<TYolDocument*> docs = SelectedLastFirst();
    if (docs.empty()) {
        UserInteraction().ShowMessage(
            QStringLiteral("Selecteer eerst een document, voordat u het kunt terugzetten"));
        return;
    }
    const QString what = docs.size() == 1
                             ? QStringLiteral("het document '") + docs.front()->Naam() + QStringLiteral("'")
                             : QStringLiteral("de geselecteerde documenten");
    if (!UserInteraction().AskYesNo(QStringLiteral("Weet u zeker dat u ") + what +
                                    QStringLiteral(" wilt terugzetten?")))
        return;
    try {
        // The selection comes last row first, so walking it backwards restores the documents in
        // the order shown on the screen.
        for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
            TYolDocument* doc = *it;
            CheckID(*doc, "pmnuDitDocTerugzettenClick");
            // The history row has no process, so it is looked up by product type; when none is
            // found the restored row gets null.
            const int proces = FData.GetProcesID(FSubjectID, doc->ProdukttypeNr(), 0, false);
            const int id = FData.Db().GetAnyID(QStringLiteral("GEN_DOCUMENTID"));
            // Copying and deleting belong to one transaction that is committed after the loop. If
            // one document fails, the rollback leaves the whole selection in the history, and no
            // document ends up in both tables or in neither.
            FData.Db().ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, DOCUMENTNUMMER, "
                    "BESCHRIJVING, ZAAKNR, PAD, NAAM, DATUM, PRODUKTTYPENR, MD5CHECKSUM, EXTERNID) "
                    "SELECT :id, 1, :p, :s, DOCUMENTNUMMER, BESCHRIJVING, ZAAKNR, PAD, NAAM, DATUM, "
                    "PRODUKTTYPENR, MD5CHECKSUM, EXTERNID FROM GES_DOCUMENT WHERE GES_DOCUMENTID = :g"),
                {{QStringLiteral("id"), id},
                 {QStringLiteral("p"), proces > 0 ? QVariant(proces) : QVariant()},
                 {QStringLiteral("s"), FSubjectID},
                 {QStringLiteral("g"), doc->DocumentID()}});
            FData.Db().ExecuteSQLStatement(Format(
                QStringLiteral("DELETE FROM GES_DOCUMENT WHERE GES_DOCUMENTID = %d"), doc->DocumentID()));
        }
        FData.Db().CommitRetaining();
    } catch (const std::exception& e) {
        FData.Db().Rollback();
        UserInteraction().ShowError(QString::fromUtf8(e.what()));
    }
    RefreshList();
}

void TsfmDocumentenLijst::Finalize()
{
    // The timer stops first; otherwise a waiting refresh would fill the list after it was emptied
    // and after the store was released.
    if (FtmrRefresh)
        FtmrRefresh->stop();
    ClearList();
    // The store keeps the documents: unchanged fetched copies go. A row without EXTERNID was
    // locked here only, so its file is the one copy and stays.
    if (FStore && FStore->Active() && FSubjectID > 0) {
        TQueryHandle q = FData.Db().OpenQuery(Format(
            QStringLiteral("SELECT PAD, MD5CHECKSUM FROM DOCUMENT WHERE SUBJECTNR = %d AND EXTERNID IS NOT "
                           "NULL AND EXTERNID <> '' AND MD5CHECKSUM IS NOT NULL"),
            FSubjectID));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString pad = FieldValueToString(q->Value(0));
            if (pad.isEmpty())
                continue;
            // Only the subject's own folder is searched, not the path stored in the row. A copy
            // whose checksum differs from the recorded one has been changed locally and is kept.
            const QString file = FLocalDir + BareFileName(pad);
            if (QFileInfo(file).isFile() && FData.GetMD5(file) == FieldValueToString(q->Value(1)))
                QFile::remove(file);
        }
    }
    // From here FStore is null until UpdateValues creates a new one, which is why other methods
    // test the pointer before they call the store.
    FStore.reset();
}
