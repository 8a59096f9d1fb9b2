// The information sources of a model: groups of help links, the run list of one screen, and
// opening or showing the link the user picks.
#include "QorEngine/infosource/uQorInfoSource.h"

#include "QorEngine/runtime/uNamePaths.h"
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

// The registry form: braces, upper-case hexadecimal digits in groups of 8-4-4-4-12.
QString NewRegistryGuid()
{
    return u'{' + NewGuidStr() + u'}';
}

// Files the desktop opener would run rather than show. The opener goes by the kind of
// content, so a recognised document passes even with the execute bit set (as every file on
// some network shares has); unrecognised content with that bit does not.
bool IsProgramFile(const QFileInfo& Info)
{
    static const char* const programKinds[] = {"application/x-executable",        "application/x-sharedlib",
                                               "application/x-shellscript",       "application/x-desktop",
                                               "application/x-ms-dos-executable", "application/x-msi",
                                               "application/x-ms-shortcut",       "application/x-bat",
                                               "application/x-java-archive"};
    // Looks at the content as well as the name, so a program does not pass just because it has a
    // document's extension. The inherits test below also catches kinds derived from the listed
    // ones.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(Info);
    for (const char* kind : programKinds)
        if (mime.inherits(QLatin1String(kind)))
            return true;
    return Info.isExecutable() && mime.name() == QLatin1String("application/octet-stream");
}

// An existing document as a file: address, or empty when the path names no such file.
QString ExistingDocument(const QString& Path)
{
    const QFileInfo info(Path);
    // A folder is turned down here too, as only regular files count as documents.
    if (!info.exists() || !info.isFile() || IsProgramFile(info))
        return QString();
    return QUrl::fromLocalFile(info.canonicalFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace

// Sorts the text into a plain path or an address with a scheme and returns what may be handed to
// the desktop. An empty result means refused, and that is also the result for empty input.
QString OpenableTarget(const QString& Parameter)
{
    const QString p = Parameter.trimmed();
    // At least two characters must stand before the colon, so the drive letter in "C:/help.pdf" is
    // not taken for a scheme and the text is treated as a path.
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch scheme = schemePattern.match(p);
    if (!scheme.hasMatch())
        return p.isEmpty() ? QString() : ExistingDocument(p);
    const QString name = scheme.captured(1).toLower();
    // Strict mode rejects a malformed address instead of repairing it, so what was checked is also
    // what gets opened.
    const QUrl url(p, QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    if (name == QLatin1String("http") || name == QLatin1String("https"))
        return url.host().isEmpty() ? QString() : p;
    if (name == QLatin1String("mailto"))
        return url.path().isEmpty() ? QString() : p;
    // A file: address goes through the same checks as a plain path, including the one for
    // programs.
    if (name == QLatin1String("file") && url.isLocalFile())
        return ExistingDocument(url.toLocalFile());
    // Every scheme not named above ends here, so a new kind of address has to be added explicitly.
    return QString();
}

// --- TISLink ---------------------------------------------------------------------

QString TISLink::TranslatedLinkParameter() const
{
    QString result = FLinkParameter;
    // The data case is reached through the group and its source; if one of them is missing the
    // parameter stays untranslated, but date tokens are still replaced.
    TDataCase* dataCase = FOwner && FOwner->Owner() ? FOwner->Owner()->DataCase() : nullptr;
    if (dataCase) {
        QString translated;
        // Translation comes before the date step, so tokens that a translated value brings in are
        // replaced as well.
        TranslateText(result, dataCase, false, translated);
        result = translated;
    }
    // @"pattern" tokens become the current date and time in that pattern. The formatted text
    // never holds a double quote, so every round uses up quotes of the text and the loop ends.
    const TDateTime now = Now();
    for (;;) {
        const qsizetype start = result.indexOf(QLatin1String("@\""));
        if (start < 0)
            break;
        // Starts behind the opening quote. In log_@"yyyy".pdf the token starts at 4 and closes at
        // 10, which gives a token of 7 characters and the pattern yyyy. A token without a closing
        // quote stays in the text as it is.
        const qsizetype close = result.indexOf(u'"', start + 2);
        if (close < 0)
            break;
        const QString token = result.mid(start, close - start + 1);
        const QString pattern = result.mid(start + 2, close - start - 2);
        // Replaces all equal tokens at once. The time was taken once before the loop, so different
        // tokens in one text agree with each other.
        result.replace(token, FormatDateTime(pattern, now));
    }
    return result;
}

// --- TISGroup --------------------------------------------------------------------

TISGroup::TISGroup(TQorInformationSource* AOwner) : FOwner(AOwner) {}

// Destroys the links without touching the run list, which points to them; whoever deletes a group
// calls ForgetRunLinksOf first.
TISGroup::~TISGroup() = default;

// Groups are ordered by their text, so a new text can move this group to another index. Before the
// source is initialized the sort does nothing.
void TISGroup::SetText(const QString& Value)
{
    FText = Value;
    if (FOwner)
        FOwner->SortGroups();
}

// The group owns the link. The returned pointer stays valid when further links are added, and ends
// with the deletion of the link or the group.
TISLink* TISGroup::AddISLink(const QString& AGUID)
{
    auto link = std::make_unique<TISLink>(this);
    link->SetGUID(AGUID.isEmpty() ? NewRegistryGuid() : AGUID);
    FISLinkList.push_back(std::move(link));
    return FISLinkList.back().get();
}

TISLink* TISGroup::AddCopyOfISLink(const TISLink* ALink)
{
    TISLink* link = AddISLink(QString());
    // Without an original the result is a blank link that keeps its freshly made GUID.
    if (!ALink)
        return link;
    link->SetLinkParameter(ALink->LinkParameter());
    link->SetDescription(ALink->Description());
    link->SetLinkType(ALink->LinkType());
    link->SetSourceType(ALink->SourceType());
    link->SetSourceName(ALink->SourceName());
    link->SetSourceParameter(ALink->SourceParameter());
    // Overwrites the GUID made by AddISLink, so copy and original share one, and a GUID alone does
    // not tell them apart.
    link->SetGUID(ALink->GUID());
    return link;
}

void TISGroup::ClearLinks()
{
    // The run list holds bare pointers to the links, and ForgetRunLinksOf reads each link's group,
    // so this must happen while the links still exist.
    if (FOwner)
        FOwner->ForgetRunLinksOf(this);
    FISLinkList.clear();
}

void TISGroup::DeleteISLink(int Index)
{
    if (Index < 0 || Index >= ISLinkCount())
        return;
    // Taken off the run list before the erase destroys the link; the other order would leave a
    // dangling entry.
    if (FOwner)
        FOwner->ForgetRunLink(FISLinkList[std::size_t(Index)].get());
    FISLinkList.erase(FISLinkList.begin() + Index);
}

void TISGroup::DeleteISLink(TISLink* ALink)
{
    const auto it = std::find_if(FISLinkList.begin(), FISLinkList.end(),
                                 [ALink](const std::unique_ptr<TISLink>& l) { return l.get() == ALink; });
    // A link of another group, or null, is not found and nothing happens.
    if (it != FISLinkList.end())
        DeleteISLink(int(it - FISLinkList.begin()));
}

TISLink* TISGroup::GetISLink(int Index) const
{
    if (Index < 0 || Index >= ISLinkCount())
        return nullptr;
    return FISLinkList[std::size_t(Index)].get();
}

// --- TQorInformationSource --------------------------------------------------------

TQorInformationSource::TQorInformationSource() = default;

TQorInformationSource::~TQorInformationSource()
{
    // The run list goes first, as its entries point to links that belong to the groups.
    FRunList.Clear();
    FISGroupList.Clear();
}

void TQorInformationSource::SetModelName(const QString& Value)
{
    // Only the base name is kept from a path: "/m/net.v2.mdl" gives "net.v2". The folder is logged
    // but not stored; SetFullModelName is the way to set both.
    if (Value.contains(u'/')) {
        Log().AddLog(
            ltImportant,
            Format(QStringLiteral("Just the modelname, path %s in property directory please"), Value));
        FModelName = QFileInfo(Value).completeBaseName();
        return;
    }
    FModelName = Value;
}

void TQorInformationSource::SetFullModelName(const QString& FullModelName)
{
    // Switches sorting off until InitializeInfoSource has finished loading.
    FInitialized = false;
    const qsizetype slash = FullModelName.lastIndexOf(u'/');
    // Without a slash there is no folder to take, so this raises. "/models/net.mdl" has its last
    // slash at 7 and gives the name "net" and the folder "/models/".
    QorAssert(slash >= 0, QStringLiteral("Full path expected!"));
    QString name = FullModelName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    SetModelName(name);
    FDirectory = AddBackslash(FullModelName.left(slash + 1));
}

void TQorInformationSource::Finalize()
{
    // The run entries are dropped while groups and links still exist, then the current group is
    // reset, and only then are the lists emptied. Name, folder, version and the initialized flag
    // stay.
    for (int i = 0; i < FISGroupList.Count(); ++i)
        ForgetRunLinksOf(GetISGroup(i));
    FCurrentGroup = nullptr;
    FISGroupList.Clear();
    FISSourceList.clear();
}

void TQorInformationSource::ForgetRunLink(const TISLink* ALink)
{
    // Runs backwards so that a deletion does not shift entries still to be visited.
    for (int i = FRunList.Count() - 1; i >= 0; --i)
        if (FRunList.Objects(i) == ALink)
            FRunList.Delete(i);
}

void TQorInformationSource::ForgetRunLinksOf(const TISGroup* AGroup)
{
    if (!AGroup)
        return;
    // Follows each run entry to its link and group, so every link on the run list must still be
    // alive.
    for (int i = FRunList.Count() - 1; i >= 0; --i)
        if (static_cast<TISLink*>(FRunList.Objects(i))->ISGroup() == AGroup)
            FRunList.Delete(i);
}

TISGroup* TQorInformationSource::RunGroup(const QString& AGroupID, int InterfaceIndex, bool IsCurrent)
{
    // Also makes the group the current one, which CurrentGroupLinkList then uses.
    TISGroup* group = SelectGroup(AGroupID);
    if (!group)
        return nullptr;
    for (int i = 0; i < group->ISLinkCount(); ++i) {
        TISLink* link = group->GetISLink(i);
        link->SetTriggeredBy(InterfaceIndex);
        QString text = link->Description();
        if (FDataCase) {
            QString translated;
            TranslateText(text, FDataCase, false, translated);
            text = translated;
        }
        // Entries are told apart by the text the user sees: of two links with the same translated
        // description only the first gets into the list. The list is not cleared here, so the
        // groups of several calls add up.
        if (FRunList.IndexOf(text) < 0)
            FRunList.AddObject(text, link);
        // Set on every link of the group, also on one whose text was already listed.
        link->SetIsCurrent(IsCurrent);
    }
    return group;
}

TISLink* TQorInformationSource::GetRunLink(int Index) const
{
    if (Index < 0 || Index >= FRunList.Count())
        return nullptr;
    return static_cast<TISLink*>(FRunList.Objects(Index));
}

void TQorInformationSource::ExecuteLink(TISLink* ALink)
{
    if (!ALink)
        return;
    switch (ALink->SourceType()) {
    case stInternet:
    case stCDRom:
    case stInternetEmbedded: {
        // Translated before the check, so the check sees the final text with its values and dates
        // filled in.
        const QString parameter = ALink->TranslatedLinkParameter();
        // Only addresses and documents reach the desktop; a program or another scheme never does.
        const QString target = OpenableTarget(parameter);
        // A refusal is logged and ends the call quietly; only an unsupported source type raises.
        if (target.isEmpty()) {
            Log().AddLog(ltError,
                         Format(QStringLiteral("TQorInformationSource.ExecuteLink: link '%s' refused, only "
                                               "http, https and mailto addresses and existing "
                                               "documents are opened"),
                                parameter));
            return;
        }
        // Opening depends on a hook that the program supplies. Without one the link is logged as
        // an ordinary event, while a hook that returns false counts as an error.
        if (!FHooks.Open) {
            Log().AddLog(
                ltStandard,
                Format(QStringLiteral("TQorInformationSource.ExecuteLink: link '%s' not opened, this "
                                      "program opens no links"),
                       target));
            return;
        }
        if (!FHooks.Open(target))
            Log().AddLog(
                ltError,
                Format(QStringLiteral("TQorInformationSource.ExecuteLink: could not open '%s'"), target));
        return;
    }
    case stFreeText: {
        const QString text = ALink->TranslatedLinkParameter();
        // The program's own display takes precedence; the message box is the fallback.
        if (FHooks.ShowInformation)
            FHooks.ShowInformation(text);
        else
            UserInteraction().MessageDlg(text, mtInformation, {mbOK});
        return;
    }
    }
    // Reached only by source types without a case above, since each case returns.
    throw Exception(QStringLiteral("TQorInformationSource.ExecuteLink: Sorry, not implemented"));
}

TISGroup* TQorInformationSource::AddISGroup(const QString& AGroupID)
{
    auto* group = new TISGroup(this);
    group->SetGUID(AGroupID.isEmpty() ? NewRegistryGuid() : AGroupID);
    // The string of an entry is the group's GUID, which is what SelectGroup searches for. The sort
    // that follows may move the entry, so the pointer is returned and not an index.
    FISGroupList.AddObject(group->GUID(), group);
    SortGroups();
    return group;
}

TISSource* TQorInformationSource::AddISSource()
{
    FISSourceList.push_back(std::make_unique<TISSource>());
    return FISSourceList.back().get();
}

void TQorInformationSource::AllGroups(TStringList& AList) const
{
    AList.Clear();
    // The texts are in the order of the groups, so a position in AList fits GetISGroup until the
    // next sort or change.
    for (int i = 0; i < FISGroupList.Count(); ++i)
        AList.Add(GetISGroup(i)->Text());
}

void TQorInformationSource::DeleteISGroup(int Index)
{
    if (Index < 0 || Index >= FISGroupList.Count())
        return;
    TISGroup* group = GetISGroup(Index);
    // Must precede the deletion, because it reads the links of the group.
    ForgetRunLinksOf(group);
    // The current group must not outlive its object, whichever way it is deleted.
    if (FCurrentGroup == group)
        FCurrentGroup = nullptr;
    FISGroupList.Delete(Index);
}

void TQorInformationSource::DeleteISGroup(TISGroup* AGroup)
{
    // A null or unknown group has index -1, which the overload above ignores.
    DeleteISGroup(IndexOfGroup(AGroup));
}

void TQorInformationSource::DeleteISSource(int Index)
{
    if (Index < 0 || Index >= ISSourceCount())
        return;
    FISSourceList.erase(FISSourceList.begin() + Index);
}

TISGroup* TQorInformationSource::GetISGroup(int Index) const
{
    if (Index < 0 || Index >= FISGroupList.Count())
        return nullptr;
    return static_cast<TISGroup*>(FISGroupList.Objects(Index));
}

TISSource* TQorInformationSource::GetISSource(int Index) const
{
    if (Index < 0 || Index >= ISSourceCount())
        return nullptr;
    return FISSourceList[std::size_t(Index)].get();
}

TISSource* TQorInformationSource::GetISSourceByType(TSourceType AType) const
{
    // When several sources have the same type, the first one added wins.
    for (const auto& source : FISSourceList)
        if (source->SourceType == AType)
            return source.get();
    return nullptr;
}

int TQorInformationSource::IndexOfGroup(const TISGroup* AGroup) const
{
    return AGroup ? FISGroupList.IndexOfObject(AGroup) : -1;
}

TISGroup* TQorInformationSource::SelectGroup(const QString& AGroupID)
{
    const int i = FISGroupList.IndexOf(AGroupID);
    // An unknown GUID leaves the previous current group selected.
    if (i < 0)
        return nullptr;
    FCurrentGroup = GetISGroup(i);
    return FCurrentGroup;
}

void TQorInformationSource::CurrentGroupLinkList(TStringList& AList) const
{
    // Cleared first, so without a current group the caller gets an empty list. The descriptions
    // are untranslated, unlike those RunGroup puts on the run list.
    AList.Clear();
    if (!FCurrentGroup)
        return;
    for (int i = 0; i < FCurrentGroup->ISLinkCount(); ++i)
        AList.Add(FCurrentGroup->GetISLink(i)->Description());
}

void TQorInformationSource::SortGroups()
{
    if (!FInitialized)
        return;
    // Compares the texts of the groups, not the list's strings, which are GUIDs. Indexes held from
    // before the sort may then mean other groups; pointers stay right.
    FISGroupList.CustomSort([](const TStringList& List, int A, int B) {
        return CompareNatural(static_cast<TISGroup*>(List.Objects(A))->Text(),
                              static_cast<TISGroup*>(List.Objects(B))->Text(), FormatSettings());
    });
    // Writes the GUIDs back as the entries' strings, so SelectGroup also finds a group whose GUID
    // was changed after it was added.
    for (int i = 0; i < FISGroupList.Count(); ++i)
        FISGroupList.SetStrings(i, GetISGroup(i)->GUID());
}
