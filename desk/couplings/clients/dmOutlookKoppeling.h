// TmodOutlookKoppeling: the advice-request mailbox. It reads the area's folder of advice
// requests (setting inbox_adviesaanvragen) over IMAP, finds the mails about a case by its
// registration number, works out from each one's From header which addressee sent it and
// fills in that entry's reply date. The mailbox is only read.
#pragma once

#include "common/SysUtils.h"
#include "common/uLog.h"
#include "desk/couplings/clients/platform/uCurlImap.h"
#include "desk/documents/uStatusMail.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class TmodDataParent;

class TmodOutlookKoppeling : public QObject {
public:
    explicit TmodOutlookKoppeling(TmodDataParent& AData, QObject* AOwner = nullptr);
    ~TmodOutlookKoppeling() override;

    TStatusMailList* StatusMailList() const { return FStatusMailList; }
    void SetStatusMailList(TStatusMailList* Value) { FStatusMailList = Value; }
    int HuidigGebied() const { return FHuidigGebied; }
    TmodDataParent& Data() const { return FData; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }

    // The number of entries that got a reply date in this call; 0 after any failure, which
    // is shown once ("Controle e-mail is mislukt.") and leaves dates set before.
    int UpdateStatusMailList(const QString& RegistratieNr);

    // The steps, for the tests. Need a connection (Verbind) except the last four.
    void Verbind();
    void Verbreek();
    // The IMAP name of the folder the path names; empty for an empty path.
    QString GetAdviceFolder(const QString& Path);
    void LogMailFolders(const QList<TImapMap>& Mappen, const QString& Ouder, const QString& Indent);
    int ScanMailFolder(const QString& Folder, const QString& RegistratieNr);
    int ProcessStatusMail(const TImapKop& Item);
    QString GetSenderAddress(const TImapKop& Item);
    TStatusMailObject* FindStatusMail(const QString& Address);
    bool SetReplyDate(const QString& Address, TDateTime Date);
    // The entries of the setting's path: a comma separates, so does a blank outside quotes.
    static QStringList SplitFolderPath(const QString& Path);

    // The connection from the area's settings (imap_server, imap_poort, imap_beveiliging,
    // imap_gebruiker; the password through the secret accessor, imap_wachtwoord).
    TImapInstellingen Instellingen();
    // Tests see the log lines as they are written.
    void SetLogWaarnemer(std::function<void(TLogType, const QString&)> Waarnemer)
    {
        FLogWaarnemer = std::move(Waarnemer);
    }

private:
    void Meld(TLogType Soort, const QString& Tekst);

    TmodDataParent& FData;
    TStatusMailList* FStatusMailList = nullptr;
    int FHuidigGebied = 1;
    std::unique_ptr<TImapSessie> FSessie;
    std::function<void(TLogType, const QString&)> FLogWaarnemer;
};

// The documents list's mailbox search: one module, made on first use for the caller's data
// module and kept.
TAdviesPostbusZoeker AdviesPostbusZoeker();
