// Data descriptions, enumerations, interfaces, styles and groups of a model.
#include "QorEngine/model/uModelDefinitions.h"

#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/SysUtils.h"
#include "common/uLog.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>

// --- data types --------------------------------------------------------------

namespace {

// Indexed by the ordinal of TDataType, so the words must stand in the order of the enumeration:
// dtDateTime is 8 and entry 8 is "DateTime". SetBaseTypeS searches the same table in the other
// direction, so a word changed here also changes what it recognises.
constexpr std::array<const char*, dtGraph + 1> kDataTypeWords{
    "Element", "String", "Integer",  "Boolean", "SetOfString", "SetOfInteger",
    "Date",    "Time",   "DateTime", "Blob",    "Graph"};

// Follows the order of TInterfaceType in the same way; itSOAPServer is 12 and takes the thirteenth
// word. NewInterface builds names from these words.
constexpr std::array<const char*, itSOAPServer + 1> kInterfaceTypeWords{
    "win32",   "html",     "database",       "textoutput",           "fixed",
    "xmlfile", "workflow", "matchingmatrix", "matchingmatrixresult", "email",
    "soap",    "grid",     "soapserver"};

} // namespace

// The ordinal goes into the table without a range check, so DataType must be a declared
// enumerator; a number cast from outside has to be checked first.
QString DataTypeWord(TDataType DataType)
{
    return QString::fromLatin1(kDataTypeWords[static_cast<std::size_t>(DataType)]);
}

QString InterfaceTypeWord(TInterfaceType InterfaceType)
{
    return QString::fromLatin1(kInterfaceTypeWords[static_cast<std::size_t>(InterfaceType)]);
}

int InterfaceTypesToInt(TInterfaceTypes Types)
{
    // The 13 kinds have ordinals 0 to 12 and so fit in the 16 bits kept here.
    return static_cast<int>(Types.Bits() & 0xFFFF);
}

TInterfaceTypes IntToInterfaceTypes(int N)
{
    // The mask also removes the sign extension of a negative number: -1 widens to 64 one bits and
    // comes out as 0xFFFF.
    return TInterfaceTypes::FromBits(static_cast<std::uint64_t>(N) & 0xFFFF);
}

// --- TEnumeration ------------------------------------------------------------

TEnumeration::TEnumeration() = default;

// Callers read the entry straight after this check, so they count on the raise not returning. For
// an empty enumeration the reported upper bound is -1.
void TEnumeration::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseEngineError(TEngineError::e1041EnumerationIndex, 0, Index, Count() - 1);
}

void TEnumeration::Add(const QString& AName, const QString& AValue, bool Default)
{
    // The getters split at the first '=', so a name must not contain one while a value may: name
    // "a" with value "b=c" reads back intact, but name "a=b" with value "c" comes back as "a" and
    // "b=c".
    FNameValueList.Add(AName + u'=' + AValue);
    // The flags run parallel to the entries by position, which is why additions, clearing and
    // removal touch both lists.
    FIsDefaultValue.append(Default ? 1 : 0);
}

void TEnumeration::Clear()
{
    FNameValueList.Clear();
    FIsDefaultValue.clear();
}

QString TEnumeration::GetName(int Index) const
{
    CheckIndex(Index);
    const QString& entry = FNameValueList.Strings(Index);
    const qsizetype eq = entry.indexOf(u'=');
    // An entry without '=' can arrive through NameValueList(); it then counts wholly as a name,
    // and GetValue gives an empty string for it.
    return eq < 0 ? entry : entry.left(eq);
}

QString TEnumeration::GetValue(int Index) const
{
    CheckIndex(Index);
    const QString& entry = FNameValueList.Strings(Index);
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

bool TEnumeration::GetDefault(int Index) const
{
    CheckIndex(Index);
    // The flag list can be shorter than the entry list when entries were added through
    // NameValueList(); a missing flag reads as false.
    return Index < FIsDefaultValue.size() && FIsDefaultValue[Index] == 1;
}

void TEnumeration::SetName(int Index, const QString& Value)
{
    // The old value is fetched before the entry is overwritten, since both share one string.
    // GetValue also does the index check for this method.
    const QString value = GetValue(Index);
    FNameValueList.SetStrings(Index, Value + u'=' + value);
}

void TEnumeration::SetValue(int Index, const QString& Value)
{
    // Read first for two reasons: GetName raises on a bad index before anything is deleted, and
    // the name is needed to rebuild the entry below.
    const QString name = GetName(Index);
    if (Value.isEmpty()) {
        FNameValueList.Delete(Index);
        // The flag goes with its entry, otherwise the flags of the later entries would shift by
        // one against their answers. Those entries move down one index, so a caller looping
        // upwards must allow for it.
        if (Index < FIsDefaultValue.size())
            FIsDefaultValue.removeAt(Index);
        return;
    }
    FNameValueList.SetStrings(Index, name + u'=' + Value);
}

void TEnumeration::SetDefault(int Index, bool Value)
{
    CheckIndex(Index);
    // Fills the gap with "not default" up to Index: with one flag present and Index 3, three zeros
    // are added before the flag is written.
    while (FIsDefaultValue.size() <= Index)
        FIsDefaultValue.append(0);
    FIsDefaultValue[Index] = Value ? 1 : 0;
}

QString TEnumeration::ValueByName(const QString& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetName(i).compare(Name, Qt::CaseInsensitive) == 0)
            return GetValue(i);
    return QString();
}

QString TEnumeration::NameByValue(const QString& Value) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetValue(i) == Value)
            return GetName(i);
    return QString();
}

void TEnumeration::GetItems(TStringList& Items) const
{
    Items.Clear();
    for (int i = 0; i < Count(); ++i)
        Items.Add(GetName(i));
}

// --- TDataDescription --------------------------------------------------------

TDataDescription::TDataDescription() : FBaseTypeS(QStringLiteral("element")) {}

void TDataDescription::SetBaseType(TDataType Value)
{
    FBaseType = Value;
    FBaseTypeS = DataTypeWord(Value);
}

void TDataDescription::SetBaseTypeS(const QString& Value)
{
    // The text is stored as given, even when it matches a type word: "datetime" stays in lower
    // case while the base type becomes dtDateTime.
    FBaseTypeS = Value;
    for (int t = dtElement; t <= dtGraph; ++t)
        if (Value.compare(QLatin1String(kDataTypeWords[static_cast<std::size_t>(t)]), Qt::CaseInsensitive) ==
            0) {
            FBaseType = static_cast<TDataType>(t);
            return;
        }
}

void TDataDescription::SetEnumeration(TEnumeration* Value)
{
    // A replaced enumeration is freed only when this description made it: the model
    // reader owns the ones it hands out, and freeing those here would free them twice.
    if (FEnumeration && FEnumeration != Value && (!Value || Value->Index() != FEnumeration->Index())) {
        // Ownership is decided by finding the held pointer among the owned ones; erasing its entry
        // frees the enumeration. The condition above reads the Index of the held enumeration, so
        // that object must still be alive at this call. A replacement with the same Index skips
        // the release, and an owned predecessor then lives as long as the description.
        auto owned = std::find_if(FOwnedEnumerations.begin(), FOwnedEnumerations.end(),
                                  [this](const auto& e) { return e.get() == FEnumeration; });
        if (owned != FOwnedEnumerations.end())
            FOwnedEnumerations.erase(owned);
    }
    FEnumeration = Value;
    FEnumerationIndex = Value ? Value->Index() : -1;
}

TEnumeration* TDataDescription::NewEnumeration()
{
    auto e = std::make_unique<TEnumeration>();
    TEnumeration* raw = e.get();
    // Passing null releases an owned predecessor whatever its Index. Passing the new one instead
    // would compare indexes, and two fresh enumerations both have -1, so the old one would be
    // kept.
    SetEnumeration(nullptr);
    FOwnedEnumerations.push_back(std::move(e));
    FEnumeration = raw;
    FEnumerationIndex = raw->Index();
    return raw;
}

// Does not look at the held object, so it can be called after its owner has freed it. One made by
// NewEnumeration stays in the owned list until the description is destroyed.
void TDataDescription::ClearEnumeration()
{
    FEnumeration = nullptr;
    FEnumerationIndex = -1;
}

// --- TInterface --------------------------------------------------------------

void TInterface::SetIndex(int Value)
{
    // Change writes and sets the Changed flag only when the value differs, so assigning the same
    // value again leaves the flag alone. The setters written inline in the header, such as
    // SetDataIndex, do not set it.
    Change(FIndex, Value);
}

void TInterface::SetInterfaceType(TInterfaceType Value)
{
    Change(FInterfaceType, Value);
}

void TInterface::SetData(TData* Value)
{
    // Binds the pointer alone; DataIndex is a separate field that the caller sets itself. TGroup
    // uses both: HasData and MoveInterfaceSet look at the pointer, the data index searches and the
    // data count at the number.
    Change(FData, Value);
}

void TInterface::SetName(const QString& Value)
{
    Change(FName, Value);
}

void TInterface::SetInterfaceComp(const QString& Value)
{
    Change(FInterfaceComp, Value);
}

void TInterface::SetPreference(int Value)
{
    Change(FPreference, Value);
}

void TInterface::SetBron(const QString& Value)
{
    Change(FBron, Value);
}

void TInterface::SetElements(const QString& Value)
{
    Change(FElements, Value);
}

void TInterface::SetRWType(TRWType Value)
{
    Change(FRWType, Value);
}

void TInterface::AddEnvironment(const QString& Environment)
{
    // Keeps the first spelling: adding "WEB" after "web" changes nothing.
    if (!HasEnvironment(Environment))
        FEnvironmentlist.Add(Environment);
}

bool TInterface::HasEnvironment(const QString& Environment) const
{
    for (int i = 0; i < FEnvironmentlist.Count(); ++i)
        if (FEnvironmentlist.Strings(i).compare(Environment, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TInterface::RemoveEnvironment(const QString& Environment)
{
    // Runs backwards because a deletion shifts the later entries down. It goes on after a match,
    // since Environmentlist() lets duplicates in.
    for (int i = FEnvironmentlist.Count() - 1; i >= 0; --i)
        if (FEnvironmentlist.Strings(i).compare(Environment, Qt::CaseInsensitive) == 0)
            FEnvironmentlist.Delete(i);
}

// --- TUIInterface ------------------------------------------------------------

void TUIInterface::SetHeight(int Value)
{
    FHeight = Value;
    // The limit itself is accepted: 2500 is kept, 2501 becomes 125. There is no lower bound, so a
    // negative height is stored as it is.
    if (Value > 2500) {
        Log().AddLog(ltDebug, Format("Height exceeds 2500! (interface '%s', the height is %d %d)", Name(),
                                     Value, DataIndex()));
        FHeight = 125;
    }
}

void TUIInterface::SetTop(int Value)
{
    FTop = Value;
    // 3500 is kept and 3501 becomes 50; the log line carries the rejected value.
    if (Value > 3500) {
        Log().AddLog(ltDebug, Format("Top exceeds 3500! (interface '%s', the top is %d, %d)", Name(), Value,
                                     DataIndex()));
        FTop = 50;
    }
}

void TUIInterface::SetStyle(TFontX* Value)
{
    // The style is held, not owned, and must outlive its use here. The index follows the pointer,
    // with -1 for no style; SetStyleIndex changes the number without touching the pointer.
    FStyle = Value;
    FStyleIndex = Value ? Value->Index() : -1;
}

void TUIInterface::SetMedia(const QByteArray& AMedia, TMediaInterfaceComp MediaType)
{
    // An existing array is reused, so a pointer obtained earlier from Media() stays valid and sees
    // the new content.
    if (!FMedia)
        FMedia = std::make_unique<QByteArray>();
    *FMedia = AMedia;
    FMediaType = MediaType;
    FMediaLoaded = true;
}

QByteArray& TUIInterface::NewMedia()
{
    // Unlike SetMedia this frees the old array, so earlier pointers from Media() become invalid.
    // The media type is left as it was, and the loaded flag is set before the caller has filled
    // the array.
    FMedia = std::make_unique<QByteArray>();
    FMediaLoaded = true;
    return *FMedia;
}

// --- grid and workflow -------------------------------------------------------

TGridItem* TGridInterface::Item(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[static_cast<std::size_t>(Index)].get();
}

TGridItem* TGridInterface::Add()
{
    // Items are allocated one by one, so the returned pointer survives growth of the vector and
    // ends when the item is deleted or the grid is cleared. The grid remains the owner.
    FItems.push_back(std::make_unique<TGridItem>());
    return FItems.back().get();
}

void TGridInterface::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

TWorkflowEdge* TWorkFlowInterface::Add()
{
    // The edge stays owned by the list; its address does not change when further edges are added.
    FConditonList.push_back(std::make_unique<TWorkflowEdge>());
    return FConditonList.back().get();
}

TWorkflowEdge* TWorkFlowInterface::GetEdges(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FConditonList[static_cast<std::size_t>(Index)].get();
}

void TWorkFlowInterface::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FConditonList.erase(FConditonList.begin() + Index);
}

// --- creation by kind and by class name --------------------------------------

std::unique_ptr<TInterface> CreateInterfaceOfType(TInterfaceType InterfaceType)
{
    // The kind is not stored in the new object, whose type is still the default itWin32. Several
    // kinds share a class, so the caller must set the kind, as NewInterface does.
    switch (InterfaceType) {
    case itWin32:
    case itHTML: return std::make_unique<TUIInterface>();
    case itDatabase: return std::make_unique<TDBInterface>();
    case itText: return nullptr;
    case itFixed:
    case itSOAP:
    case itSOAPServer: return std::make_unique<TFixedInterface>();
    case itXML: return std::make_unique<TXMLInterface>();
    case itWorkflow: return std::make_unique<TWorkFlowInterface>();
    case itMatchingMatrix: return std::make_unique<TMatrixInterface>();
    case itMatchingResult: return std::make_unique<TMatrixResultInterface>();
    case itEmail: return std::make_unique<TEmailInterface>();
    case itGrid: return std::make_unique<TGridInterface>();
    }
    // Reached for a number that is no declared kind. Because the switch has no default, a compiler
    // can warn when a new enumerator is left out.
    return nullptr;
}

std::unique_ptr<TInterface> CreateInterfaceOfClass(const QString& ClassName)
{
    // The comparisons are exact in case and match what ClassName() of the same class returns, so a
    // new interface class needs both. "TFixedInterface" does not tell fixed from SOAP; the
    // interface type has to be set separately.
    if (ClassName == u"TUIInterface")
        return std::make_unique<TUIInterface>();
    if (ClassName == u"TGridInterface")
        return std::make_unique<TGridInterface>();
    if (ClassName == u"TDBInterface")
        return std::make_unique<TDBInterface>();
    if (ClassName == u"TFixedInterface")
        return std::make_unique<TFixedInterface>();
    if (ClassName == u"TXMLInterface")
        return std::make_unique<TXMLInterface>();
    if (ClassName == u"TWorkFlowInterface")
        return std::make_unique<TWorkFlowInterface>();
    if (ClassName == u"TEmailInterface")
        return std::make_unique<TEmailInterface>();
    if (ClassName == u"TMatrixInterface")
        return std::make_unique<TMatrixInterface>();
    if (ClassName == u"TMatrixResultInterface")
        return std::make_unique<TMatrixResultInterface>();
    return nullptr;
}

// --- TGroup ------------------------------------------------------------------

TGroup::TGroup() = default;

TGroup::~TGroup()
{
    Clear();
}

void TGroup::SetInterfaceTypes(TInterfaceTypes Value)
{
    FInterfaceTypes = Value;
    // The set and its integer form are stored side by side, so both setters update the two
    // together.
    FIntInterfaceTypes = InterfaceTypesToInt(Value);
}

void TGroup::SetIntInterfaceTypes(int Value)
{
    // The integer is kept unmasked while the set takes its low 16 bits: 0x10001 is returned
    // unchanged by IntInterfaceTypes(), but the set holds bit 0 alone.
    FIntInterfaceTypes = Value;
    FInterfaceTypes = IntToInterfaceTypes(Value);
}

TNode* TGroup::GetNode()
{
    // A null result is not remembered, so the search is repeated until an interface has data with
    // a node. Once found, the node stays even if that interface leaves the group; SetNode replaces
    // it or, with null, starts the search afresh.
    if (!FNode) {
        for (int i = 0; i < InterfaceCount(); ++i) {
            if (TData* d = GetInterface(i)->Data()) {
                FNode = d->Node();
                break;
            }
        }
    }
    return FNode;
}

std::unique_ptr<TInterface> TGroup::NewInterface(TInterfaceType InterfaceType)
{
    std::unique_ptr<TInterface> i = CreateInterfaceOfType(InterfaceType);
    if (!i)
        return nullptr;
    i->SetInterfaceType(InterfaceType);
    // The number lies between 0 and 2147483646, so a name looks like "grid" followed by 48213. It
    // is not compared with existing names.
    i->SetName(InterfaceTypeWord(InterfaceType) +
               QString::number(QRandomGenerator::global()->bounded(2147483647)));
    return i;
}

int TGroup::PositionOf(const TInterface* AInterface) const
{
    // Looks for the same object, not for an equal Index; the insert overloads rely on -1 for "not
    // in the group".
    for (int i = 0; i < InterfaceCount(); ++i)
        if (FInterfaces.Objects(i) == AInterface)
            return i;
    return -1;
}

TInterface* TGroup::InsertAt(int Position, std::unique_ptr<TInterface> AInterface)
{
    if (!AInterface)
        return nullptr;
    // From here the list is the owner, as it was created to own its objects. The returned pointer
    // is for use only and ends with the entry.
    TInterface* raw = AInterface.release();
    // A position outside the list appends, so both -1 and 5 in a group of three put the interface
    // last.
    if (Position < 0 || Position >= InterfaceCount())
        FInterfaces.AddObject(IntToStr(raw->Index()), raw);
    else
        FInterfaces.InsertObject(Position, IntToStr(raw->Index()), raw);
    // The count looks at DataIndex at this moment, and TakeInterface looks again on removal. Set
    // DataIndex before adding; a later change does not adjust the count.
    if (raw->DataIndex() != -1)
        ++FDataInterfaceCount;
    return raw;
}

TInterface* TGroup::AddInterface(std::unique_ptr<TInterface> AInterface)
{
    return InsertAt(-1, std::move(AInterface));
}

TInterface* TGroup::InsertInterface(int Index, std::unique_ptr<TInterface> AInterface)
{
    return InsertAt(Index, std::move(AInterface));
}

TInterface* TGroup::InsertInterface(const TInterface* OldInterface, std::unique_ptr<TInterface> AInterface)
{
    return InsertAt(PositionOf(OldInterface), std::move(AInterface));
}

std::unique_ptr<TInterface> TGroup::TakeInterface(int Position)
{
    if (Position < 0 || Position >= InterfaceCount())
        return nullptr;
    std::unique_ptr<TInterface> taken(static_cast<TInterface*>(FInterfaces.Objects(Position)));
    // The list would free the object on Delete, and the unique_ptr already holds it. Ownership is
    // switched off for this one deletion and must be switched on again, or Clear would no longer
    // free the remaining interfaces.
    FInterfaces.SetOwnsObjects(false);
    FInterfaces.Delete(Position);
    FInterfaces.SetOwnsObjects(true);
    if (taken && taken->DataIndex() != -1)
        --FDataInterfaceCount;
    return taken;
}

void TGroup::DeleteInterface(int InterfaceIndex, bool CleanIfEmpty)
{
    Q_UNUSED(CleanIfEmpty); // kept for callers; it never had an effect
    for (int i = InterfaceCount() - 1; i >= 0; --i) {
        if (GetInterface(i)->Index() == InterfaceIndex) {
            // The returned unique_ptr is discarded, which frees the interface. Going through
            // TakeInterface keeps the data count right.
            TakeInterface(i);
            return;
        }
    }
}

void TGroup::Clear()
{
    // The owning list frees the interfaces here, so pointers handed out earlier become invalid.
    FInterfaces.Clear();
    FDataInterfaceCount = 0;
}

void TGroup::RefreshInterfaceIndexList()
{
    // The entry texts are written at insertion and do not follow a later SetIndex; call this after
    // renumbering. The lookups below read the Index from the objects and do not depend on the
    // texts.
    for (int i = 0; i < InterfaceCount(); ++i)
        FInterfaces.SetStrings(i, QString::number(GetInterface(i)->Index()));
}

TInterface* TGroup::GetInterface(int Index) const
{
    if (Index < 0 || Index >= InterfaceCount())
        return nullptr;
    // The cast holds because InsertAt, the one place that adds entries, accepts nothing but a
    // TInterface.
    return static_cast<TInterface*>(FInterfaces.Objects(Index));
}

TInterface* TGroup::GetInterfaceByIndex(int InterfaceIndex) const
{
    for (int i = 0; i < InterfaceCount(); ++i)
        if (GetInterface(i)->Index() == InterfaceIndex)
            return GetInterface(i);
    return nullptr;
}

TInterface* TGroup::GetInterfaceByDataIndex(int DataIndex) const
{
    // Asking for -1 finds the first interface without a data index.
    for (int i = 0; i < InterfaceCount(); ++i)
        if (GetInterface(i)->DataIndex() == DataIndex)
            return GetInterface(i);
    return nullptr;
}

TUIInterface* TGroup::GetUIInterfaceByDataIndex(int DataIndex) const
{
    for (int i = 0; i < InterfaceCount(); ++i) {
        auto* ui = dynamic_cast<TUIInterface*>(GetInterface(i));
        if (ui && ui->DataIndex() == DataIndex)
            return ui;
    }
    return nullptr;
}

bool TGroup::HasData(const TData* AData) const
{
    // With a null AData this is true as soon as one interface is unbound.
    for (int i = 0; i < InterfaceCount(); ++i)
        if (GetInterface(i)->Data() == AData)
            return true;
    return false;
}

TUIInterface* TGroup::GetTitle() const
{
    for (int i = 0; i < InterfaceCount(); ++i) {
        auto* ui = dynamic_cast<TUIInterface*>(GetInterface(i));
        if (!ui)
            continue;
        // The question ends the search: in the order label, question, label the first label is the
        // title, while in question, label there is none. Interfaces that are not on-screen
        // elements were skipped before this test.
        if (ui->DataIndex() >= 0)
            return nullptr;
        if (ui->InterfaceComp() == u"label")
            return ui;
    }
    return nullptr;
}

TUIInterface* TGroup::GetQuestionLabelByDataIndex(int DataIndex) const
{
    int i = 0;
    for (; i < InterfaceCount(); ++i) {
        auto* ui = dynamic_cast<TUIInterface*>(GetInterface(i));
        if (ui && ui->DataIndex() == DataIndex)
            break;
    }
    // Starts after the question. If none was found, i is already the count and the loop does not
    // run.
    for (++i; i < InterfaceCount(); ++i) {
        auto* ui = dynamic_cast<TUIInterface*>(GetInterface(i));
        // Further elements of the same data index are passed over; the first on-screen one with
        // another index decides. If it is bound, the question has no label of its own and the
        // search does not go further.
        if (ui && ui->DataIndex() != DataIndex)
            return ui->Data() ? nullptr : ui;
    }
    return nullptr;
}

void TGroup::MoveInterfaceSet(TInterface* OwnedInterface, int NewIndex)
{
    QorAssert(OwnedInterface != nullptr, QStringLiteral("Owned interface not Assigned!"));
    QorAssert(OwnedInterface->Data() != nullptr,
              QStringLiteral("MoveInterfaceGroup expects first of group, thus data not nil!"));
    // Tested before the clamp below, which would otherwise turn -1 into position 0. Other negative
    // numbers do end up at 0.
    if (NewIndex == -1)
        RaiseEngineError(TEngineError::e1040MoveInterfaceSet);
    const int pos = PositionOf(OwnedInterface);
    if (pos < 0)
        return;
    // An unbound interface belongs to the set it follows, so labels travel with their question.
    // Example: with A, a label, B, a label, the set of A has two members.
    const auto inSetOf = [this](int At, const TData* d) {
        const TData* other = GetInterface(At)->Data();
        return other == d || other == nullptr;
    };
    int setEnd = pos + 1;
    while (setEnd < InterfaceCount() && inSetOf(setEnd, OwnedInterface->Data()))
        ++setEnd;
    const int setSize = setEnd - pos;
    NewIndex = std::clamp(NewIndex, 0, InterfaceCount() - 1);
    if (NewIndex > pos) {
        // Land after the whole set that stands at NewIndex.
        const TData* there = GetInterface(NewIndex)->Data();
        int j = NewIndex + 1;
        while (j < InterfaceCount() && inSetOf(j, there))
            ++j;
        // The last position of the set found there. In the example, moving A to 2 finds B there,
        // its set ends at 3, and NewIndex becomes 3.
        NewIndex = j - 1;
        // Taking the first member out moves the next one up to pos, so the same source index
        // serves for the whole set: A, a, B, b becomes a, B, b, A and then B, b, A, a.
        for (int k = 0; k < setSize; ++k)
            FInterfaces.Move(pos, NewIndex);
    } else {
        // Moving up, a member leaves its place and shifts what stood before it down, so the next
        // member is still one further: from 2 to 0 the steps are 2 to 0 and 3 to 1, and A, a, B, b
        // becomes B, b, A, a.
        int read = pos;
        for (int k = 0; k < setSize; ++k)
            FInterfaces.Move(read++, NewIndex++);
    }
}

void TGroup::MoveTo(TGroup* targetgroup, TInterface* Source, TInterface* Target)
{
    if (!targetgroup || !Source || !Target)
        return;
    // The entry at Source.Preference is taken when it holds Source; otherwise Source is
    // found where it is, so that no other interface is lost on the way.
    int from = Source->Preference();
    // Preference is taken as a hint for the position; GetInterface gives null beyond the end, so
    // an outdated value falls through to the search.
    if (from < 0 || GetInterface(from) != Source)
        from = PositionOf(Source);
    // Removal comes before insertion, so within one group the target position counts in the
    // shortened list: moving S in S, A, B, C to position 2 gives A, B, S, C. The data counts of
    // both groups follow, and Preference itself is not updated.
    std::unique_ptr<TInterface> moved = from >= 0 ? TakeInterface(from) : nullptr;
    if (!moved)
        return;
    // Without a target position the interface goes to the end of the target group
    // rather than being dropped.
    targetgroup->InsertInterface(Target->Preference(), std::move(moved));
}
