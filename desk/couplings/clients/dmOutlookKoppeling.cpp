/*
 * Searches one IMAP folder for mails whose subject holds a registration number and writes the date
 * of a hit into the caller's list of addressees. UpdateStatusMailList drives it: settings,
 * connection, folder look-up, a pass over the message headers, log-out. The steps share FSessie,
 * the open connection, and FStatusMailList, which belongs to the caller and must be set before the
 * search. Errors thrown by the steps come together in UpdateStatusMailList, which logs and shows
 * them and answers 0.
 */
#include "desk/couplings/clients/dmOutlookKoppeling.h"

#include "common/Exception.h"
#include "common/StringList.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "domain/dmDataParent.h"

#include <QRegularExpression>

TmodOutlookKoppeling::TmodOutlookKoppeling(TmodDataParent& AData, QObject* AOwner)
    : QObject(AOwner), FData(AData)
{}

TmodOutlookKoppeling::~TmodOutlookKoppeling() = default;

void TmodOutlookKoppeling::Meld(TLogType Soort, const QString& Tekst)
{
    Log().AddLog(Soort, Tekst);
    if (FLogWaarnemer)
        FLogWaarnemer(Soort, Tekst);
}

// Read afresh for each connection, so a changed setting or another area counts from the next
// Verbind. A port that is empty or no number becomes 0, and anything but "imaps" leaves Imaps
// false. A missing server is an error here, before a connection is tried.
TImapInstellingen TmodOutlookKoppeling::Instellingen()
{
    auto instelling = [&](const char* Naam) {
        return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Naam), FHuidigGebied).trimmed();
    };
    TImapInstellingen i;
    i.Server = instelling("imap_server");
    i.Poort = instelling("imap_poort").toInt();
    i.Imaps = instelling("imap_beveiliging").toLower() == QLatin1String("imaps");
    i.Gebruiker = instelling("imap_gebruiker");
    i.Wachtwoord = GeheimeInstelling(FData, FHuidigGebied, QStringLiteral("imap_wachtwoord"));
    if (i.Server.isEmpty())
        throw EImapError(QStringLiteral("Er is geen mailserver ingesteld (instelling imap_server)."));
    return i;
}

void TmodOutlookKoppeling::Verbind()
{
    // The old session goes first, so when Instellingen throws, FSessie is empty and not a
    // connection with the former settings.
    FSessie.reset();
    FSessie = std::make_unique<TImapSessie>(Instellingen());
}

void TmodOutlookKoppeling::Verbreek()
{
    if (!FSessie)
        return;
    // Moved out before the log-out, so FSessie is already empty whatever Logout does; the local
    // pointer frees the session on return.
    std::unique_ptr<TImapSessie> sessie = std::move(FSessie);
    try {
        sessie->Logout();
    } catch (const std::exception&) {
        // The connection ends with the session either way.
    }
}

int TmodOutlookKoppeling::UpdateStatusMailList(const QString& RegistratieNr)
{
    int aantal = 0;
    const QString pad =
        FData.Ini().InstellingByName(FData.Db(), QStringLiteral("inbox_adviesaanvragen"), FHuidigGebied);
    // Without a folder setting the search is off for this area: no connection is made and no error
    // is shown.
    if (pad.isEmpty())
        return 0;
    try {
        Meld(ltStandard, QStringLiteral("Connecting to outlook."));
        Verbind();
        const QString map = GetAdviceFolder(pad);
        if (!map.isEmpty())
            aantal = ScanMailFolder(map, RegistratieNr);
        Meld(ltStandard, QStringLiteral("Disconnecting from outlook."));
        Verbreek();
    } catch (const std::exception& e) {
        // The program's own Exception carries a class name and a Unicode message; other exceptions
        // only offer what(), read as UTF-8.
        const Exception* fout = dynamic_cast<const Exception*>(&e);
        const QString tekst = fout ? fout->Message() : QString::fromUtf8(e.what());
        Meld(ltError, QStringLiteral("UpdateStatusMailList failed."));
        Meld(ltError,
             QStringLiteral("  Errortype: ") + (fout ? fout->ClassName() : QStringLiteral("Exception")));
        Meld(ltError, QStringLiteral("  Message: ") + tekst);
        UserInteraction().ShowError(QStringLiteral("Controle e-mail is mislukt.\r\nOriginele melding: \r\n") +
                                    tekst);
        Meld(ltStandard, QStringLiteral("Disconnecting from outlook."));
        // Also reached when Verbind itself failed; Verbreek then finds no session and returns.
        Verbreek();
        return 0;
    }
    return aantal;
}

QStringList TmodOutlookKoppeling::SplitFolderPath(const QString& Path)
{
    TStringList lijst;
    lijst.SetCommaText(Path);
    QStringList delen;
    for (int i = 0; i < lijst.Count(); ++i)
        delen << lijst[i];
    return delen;
}

// Walks down the path one level at a time through the list fetched once from the server. With
// separator "/" the path INBOX,Advies first finds "INBOX" and then looks for "INBOX/Advies". A
// level that is not found ends the search with an exception naming that level.
QString TmodOutlookKoppeling::GetAdviceFolder(const QString& Path)
{
    Meld(ltStandard, QStringLiteral("Get Folder Adviesaanvragen."));
    const QList<TImapMap> mappen = FSessie->List();
    // The folder tree is written for the log only, so an error while listing it does not stop the
    // look-up.
    try {
        LogMailFolders(mappen, QString(), QStringLiteral("  "));
    } catch (const std::exception& e) {
        Meld(ltError, Format(QStringLiteral("Could not list boxes. Error: %s"), QString::fromUtf8(e.what())));
    }
    const QStringList delen = SplitFolderPath(Path);
    QString huidig;
    if (!delen.isEmpty())
        Meld(ltStandard, QStringLiteral("  Going in."));
    for (const QString& deel : delen) {
        Meld(ltStandard, QStringLiteral("  Selecting ") + deel);
        QString gevonden;
        for (const TImapMap& m : mappen) {
            // A level is looked up among the children of the one before, by the server's separator.
            const QString naam = huidig.isEmpty() ? deel : huidig + m.Scheiding + deel;
            // IMAP treats the name INBOX without regard to case, and only at the top level; other
            // names must match exactly.
            const bool inbox =
                huidig.isEmpty() && deel.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0;
            // One level per entry: an entry that holds the separator names no folder of this level.
            if ((!huidig.isEmpty() && m.Scheiding.isEmpty()) || deel.isEmpty() ||
                (!m.Scheiding.isEmpty() && deel.contains(m.Scheiding)))
                continue;
            if (m.Naam == naam || (inbox && m.Naam.compare(naam, Qt::CaseInsensitive) == 0)) {
                // The server's spelling is kept, because the next level's name is built on it:
                // "Inbox" in the setting becomes "INBOX".
                gevonden = m.Naam;
                break;
            }
        }
        if (gevonden.isEmpty())
            throw Exception(
                Format(QStringLiteral("De opgegeven mailbox (%s) kan niet gevonden worden."), deel));
        huidig = gevonden;
    }
    return huidig;
}

// Logs one level and calls itself for each folder found, with a deeper indent. An empty Ouder
// means the top level: names without a separator. Below "INBOX" with "/", "INBOX/Advies" belongs
// to the level, but "INBOX/Advies/Oud" does not, since its remainder still holds a separator.
void TmodOutlookKoppeling::LogMailFolders(const QList<TImapMap>& Mappen, const QString& Ouder,
                                          const QString& Indent)
{
    QList<const TImapMap*> niveau;
    for (const TImapMap& m : Mappen) {
        if (Ouder.isEmpty()) {
            if (m.Scheiding.isEmpty() || !m.Naam.contains(m.Scheiding))
                niveau << &m;
        } else if (!m.Scheiding.isEmpty() && m.Naam.startsWith(Ouder + m.Scheiding) &&
                   !m.Naam.mid(Ouder.size() + m.Scheiding.size()).contains(m.Scheiding)) {
            niveau << &m;
        }
    }
    if (niveau.isEmpty())
        return;
    Meld(ltStandard, Format(QStringLiteral("%sNr of boxes: %d"), Indent, int(niveau.size())));
    int nr = 0;
    for (const TImapMap* m : niveau) {
        ++nr;
        try {
            const QString kort = Ouder.isEmpty() ? m->Naam : m->Naam.mid(Ouder.size() + m->Scheiding.size());
            Meld(ltStandard, Format(QStringLiteral("%sBox %d: %s"), Indent, nr, kort));
            LogMailFolders(Mappen, m->Naam, Indent + QStringLiteral("  "));
        } catch (const std::exception& e) {
            Meld(ltError,
                 Format(QStringLiteral("  %sBox %d: Error: %s"), Indent, nr, QString::fromUtf8(e.what())));
        }
    }
}

int TmodOutlookKoppeling::ScanMailFolder(const QString& Folder, const QString& RegistratieNr)
{
    const int aantal = FSessie->Examine(Folder);
    Meld(ltStandard, Format(QStringLiteral("Looping through %d emails."), aantal));
    int gezet = 0;
    // An empty folder is left before any search or header request is sent.
    if (aantal == 0)
        return 0;
    const QList<TImapKop> koppen =
        FSessie->HaalKoppen(FSessie->ZoekAlle(), {QByteArrayLiteral("SUBJECT"), QByteArrayLiteral("FROM")});
    for (const TImapKop& kop : koppen) {
        // Subjects can be sent in encoded form, so the number is looked for in the decoded text.
        // RegistratieNr must not be empty: an empty text is contained in every subject.
        const QString onderwerp = DecodeerKopWaarde(KopVeld(kop.Kop, "Subject"));
        Meld(ltStandard, Format(QStringLiteral("Subject: %s"), onderwerp));
        if (!onderwerp.contains(RegistratieNr, Qt::CaseSensitive))
            continue;
        gezet += ProcessStatusMail(kop);
    }
    return gezet;
}

int TmodOutlookKoppeling::ProcessStatusMail(const TImapKop& Item)
{
    Meld(ltStandard, QStringLiteral("  --> processing this one."));
    const TDateTime ontvangen =
        Item.Ontvangen.isValid() ? QDateTimeToDateTime(Item.Ontvangen.toLocalTime()) : 0;
    Meld(ltStandard, Format(QStringLiteral("      Date: %s"), DateTimeToStr(ontvangen)));
    const QString afzender = GetSenderAddress(Item);
    Meld(ltStandard, Format(QStringLiteral("      From: %s"), afzender));
    // A date of 0 stands for no valid receipt time. It is not stored, because 0 in FDateReply
    // means that no reply has come yet.
    return ontvangen > 0 && SetReplyDate(afzender, ontvangen) ? 1 : 0;
}

// The From header may hold several addresses, also in the display name. The first one that occurs
// in the status list wins; when none does, the user is warned and the empty answer makes
// SetReplyDate return false.
QString TmodOutlookKoppeling::GetSenderAddress(const TImapKop& Item)
{
    static const QRegularExpression adres(
        QStringLiteral(R"(\b[A-Za-z0-9._%-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}\b)"));
    const QString van = DecodeerKopWaarde(KopVeld(Item.Kop, "From"));
    QString gevonden;
    QRegularExpressionMatchIterator it = adres.globalMatch(van);
    while (it.hasNext() && gevonden.isEmpty()) {
        const QString kandidaat = it.next().captured(0);
        if (FindStatusMail(kandidaat))
            gevonden = kandidaat;
    }
    if (gevonden.isEmpty())
        UserInteraction().ShowWarning(
            QStringLiteral("Kan niet bepalen van welke instantie het bericht afkomstig is."));
    return gevonden;
}

TStatusMailObject* TmodOutlookKoppeling::FindStatusMail(const QString& Address)
{
    if (!FStatusMailList || Address.isEmpty())
        return nullptr;
    // The address must be equal including case. The answer points into the caller's list, so it is
    // valid only while that entry exists.
    for (auto& [sleutel, entry] : *FStatusMailList)
        if (entry.FEmailAdres == Address)
            return &entry;
    return nullptr;
}

bool TmodOutlookKoppeling::SetReplyDate(const QString& Address, TDateTime Date)
{
    TStatusMailObject* entry = FindStatusMail(Address);
    // The first mail handled for an addressee sets the date; later ones leave it alone and are not
    // counted.
    if (!entry || entry->FDateReply != 0)
        return false;
    entry->FDateReply = Date;
    return true;
}

TAdviesPostbusZoeker AdviesPostbusZoeker()
{
    // The search is returned as a copyable function, which a unique_ptr cannot be captured in
    // directly; through the shared_ptr all copies use the same module.
    auto module = std::make_shared<std::unique_ptr<TmodOutlookKoppeling>>();
    return [module](TmodDataParent& Data, int Gebied, TStatusMailList& List, const QString& RegistratieNr) {
        // The module holds a reference to its data module, so a call with another one needs a new
        // module.
        if (!*module || &(*module)->Data() != &Data)
            *module = std::make_unique<TmodOutlookKoppeling>(Data);
        TmodOutlookKoppeling& m = **module;
        m.SetHuidigGebied(Gebied);
        m.SetStatusMailList(&List);
        const int aantal = m.UpdateStatusMailList(RegistratieNr);
        // The list belongs to the caller, so the kept module must not hold its address after the
        // call.
        m.SetStatusMailList(nullptr);
        return aantal;
    };
}
