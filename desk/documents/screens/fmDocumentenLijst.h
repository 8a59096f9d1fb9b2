// TsfmDocumentenLijst: the documents of one subject (its DOCUMENT rows, or the GES_DOCUMENT rows
// of one company snapshot) with a status per document, filtered by product type or process, and
// the actions on them: add, remove, lock and release, make a letter, open the outside case and
// put snapshot documents back.
#pragma once

#include "common/SysUtils.h"
#include "desk/documents/uStatusMail.h"

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class QTreeWidgetItem;
class QTimer;
class TDocumentStore;
class TfrmTekstProduktie;
class TmodData;
class TYolDocument;

namespace Ui {
class TsfmDocumentenLijst;
}

class TsfmDocumentenLijst : public QWidget {
    Q_OBJECT

public:
    explicit TsfmDocumentenLijst(TmodData& Data, QWidget* Parent = nullptr);
    ~TsfmDocumentenLijst() override;

    void Initialize();
    void UpdateValues(int SubjectID, int DocListType, int Onderdeelcode, int Ges_BedrijfID,
                      bool ToonAanvraagInfo, bool StatischArchief);
    void UpdateUI();
    void RefreshList();
    void Finalize();

    QString GetStatus(const QString& FileName, const QString& MD5);
    bool IsNietVerzondenEmail(const QString& FileName);
    QString ProcessMsg(const QString& FileName, int ProcesNr, const QString& MD5);
    QString GetFileName(const TYolDocument& Document, bool ZoekExtern);
    int GetCurrentProduktType();
    // The subject's running case the user picks; -1 on cancel.
    int PickRunningCase();
    // The status-mail form for the process's list; its dates are saved when it closes with OK.
    void DoUpdateStatusMailList(int ProcesNr, const QString& FileName);
    // The text production form letters are made with; null: the frame makes its own.
    void SetTekstProduktie(TfrmTekstProduktie* Form) { FTekstProduktie = Form; }
    const QString& ExternZaakNr() const { return FExternZaakNr; }

    // The pause before each listing (2000 ms; tests set 0): RefreshList empties the list and a
    // timer fills it once the pause is over.
    void SetListDelay(int Msec) { FListDelay = Msec; }
    // A listing is waiting for its pause to end.
    bool RefreshPending() const;
    int SubjectID() const { return FSubjectID; }
    int DocListType() const { return FDocListType; }
    const QString& LocalDir() const { return FLocalDir; }
    const QString& DocumentSortering() const { return FDocumentSortering; }
    // The document of a list row.
    TYolDocument* DocumentOf(QTreeWidgetItem* Item) const;

private:
    void FillProcesses();
    // The listing itself, after the pause.
    void FillList();
    void SetButtons();
    void ResizeColumns();
    void HeaderClicked(int Column);
    void DoubleClicked(QTreeWidgetItem* Item);
    void OpenFile(TYolDocument& Document);
    void ShowContextMenu(const QPoint& Pos);
    void ClearList();
    void SaveReplyDates(const TStatusMailList& List);
    bool MayRemove();
    int Right();
    std::vector<TYolDocument*> SelectedLastFirst() const;
    void CheckID(const TYolDocument& Document, const char* Action);
    // Actions.
    void cmdAddDocumentClick();
    void cmdRemoveDocumentClick();
    void cmdDocVergrendelenClick();
    void cmdDocVrijgevenClick();
    void cmdMaakBriefClick();
    void cmdSendMailClick();
    // Shows an unsent mail in the mail window again; sent, it takes the place of its document.
    void SendUnsentMail(const TYolDocument& Document, const QString& File);
    void cmdOpenZaakClick();
    void pmnuDitDocTerugzettenClick();
    void VergrendelDocument(TYolDocument& Document);
    void GeefDocumentVrij(int DocumentID, const QString& Pad);
    void UpdateOpenZaak();

    std::unique_ptr<Ui::TsfmDocumentenLijst> ui;
    TmodData& FData;
    std::unique_ptr<TDocumentStore> FStore;
    std::vector<std::unique_ptr<TYolDocument>> FDocuments;
    QString FDocumentSortering;
    QString FExternZaakNr;
    int FHuidigGebied = 0;
    // Per process number: the status-mail records, keyed by advice body id.
    std::map<int, TStatusMailList> FListOfStatusMailLists;
    QString FLocalDir;
    int FSubjectID = -1;
    bool FToonAanvraagInfo = true;
    bool FToonExtern = false;
    bool FStatischArchief = false;
    int FGes_BedrijfID = -1;
    int FOnderdeelcode = 2;
    QString FOnderdeelcodePrefix = QStringLiteral("bt");
    int FDocListType = 1;
    QString FZaaksysteem;
    int FListDelay = 2000;
    QTimer* FtmrRefresh = nullptr;
    bool FFilling = false;
    TfrmTekstProduktie* FTekstProduktie = nullptr;
    QString FBriefFolder;
};
