/*
 * Keeps source trees in memory, each in one reserved address range: nodes fill it from the bottom,
 * child arrays from the top, and small references counted from its start link them. A tree also
 * has a flat list of its nodes, in which FIndex is a node's place and a negative value means not
 * listed, and a table that stores equal texts once. Attaching, detaching and moving keep the
 * parent links and child positions right but leave the order of the flat list alone; Sort puts
 * that back in tree order. Clear frees all nodes at once by returning the range, which a small
 * pool shared by all trees may keep for the next one.
 */
#include "QorEngine/language/uSourceTree.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <type_traits>

namespace {

// The names stand in the order of the kinds' values, which index this array: 3 gives
// snGraph_header. A new kind needs its name at the same place, for too few names would leave null
// pointers at the end.
const char* const TypeNames[SourceTreeNodeTypeCount] = {"snFile",
                                                        "snGraphlist",
                                                        "snGraph",
                                                        "snGraph_header",
                                                        "snNodelist",
                                                        "snNode",
                                                        "snVar",
                                                        "snTyped_var_list",
                                                        "snGraph_typed_var",
                                                        "snType_denoter",
                                                        "snNode_header",
                                                        "snList",
                                                        "snStatements",
                                                        "snGoto_statement",
                                                        "snIO_statement",
                                                        "snRepeat_statement",
                                                        "snIf_statement",
                                                        "snElse_statement",
                                                        "snAssignment_statement",
                                                        "snVariable_access",
                                                        "snIndexed_variable",
                                                        "snIndexed_identifier",
                                                        "snField_designator",
                                                        "snExternal_procedure",
                                                        "snParameter",
                                                        "snJump",
                                                        "snCall",
                                                        "snIterate",
                                                        "snProceed",
                                                        "snLock",
                                                        "snExit",
                                                        "snInterface",
                                                        "snBoolean_expression",
                                                        "snExpression",
                                                        "snSimple_expression",
                                                        "snFactor",
                                                        "snLPAREN",
                                                        "snRparen",
                                                        "sn_NOT",
                                                        "snUnsigned_number",
                                                        "snConstantstring",
                                                        "sn_NIL",
                                                        "snFunction",
                                                        "snPlus",
                                                        "snMinus",
                                                        "snOR",
                                                        "snMultiply",
                                                        "snDivide",
                                                        "snDIV",
                                                        "snMOD",
                                                        "snAND",
                                                        "sn_EQUAL",
                                                        "sn_NOTEQUAL",
                                                        "sn_LT",
                                                        "sn_GT",
                                                        "sn_LE",
                                                        "sn_GE",
                                                        "sn_GRAPH",
                                                        "snIdentifier",
                                                        "snSemicolon",
                                                        "sn_COMMA",
                                                        "sn_Dot",
                                                        "snValue",
                                                        "snCallNext",
                                                        "snPointer"};

const QString MovedBelowItself = QStringLiteral("a node cannot be moved below itself");
const QString MovedToOtherTree = QStringLiteral("a node cannot be moved to another tree");

} // namespace

QString SourceTreeNodeTypeName(TSourceTreeNodeType NodeType)
{
    // A value outside the enumeration is answered as its number and never reaches the array.
    if (NodeType >= SourceTreeNodeTypeCount)
        return QString::number(NodeType);
    return QString::fromLatin1(TypeNames[NodeType]);
}

// ---------------------------------------------------------------------------------------------
// Fixed texts

const QString* SourceTreeDetail::FixedTexts[FixedSourceTextLimit] = {};

TSourceTextId RegisterFixedSourceText(const QString& Text)
{
    static std::mutex lock;
    static int count = 0;
    std::lock_guard<std::mutex> guard(lock);
    // The same text registered from two places gets the same number, so fixed texts can be
    // compared by number. The search is linear, which is bearable because QOR_TEXT registers each
    // place once.
    for (int i = 0; i < count; ++i)
        if (*SourceTreeDetail::FixedTexts[i] == Text)
            return FixedSourceTextBit | static_cast<TSourceTextId>(i);
    // There is no way to go on without a number, so running out of room ends the program.
    if (count == FixedSourceTextLimit)
        qFatal("more than %d fixed source texts", FixedSourceTextLimit);
    // The string is never freed: its number may sit in nodes of any tree for as long as the
    // process runs.
    SourceTreeDetail::FixedTexts[count] = new QString(Text);
    // The bit marks the number as an index into FixedTexts. The numbers a tree gives its own texts
    // stay below that bit, so the two kinds cannot collide.
    return FixedSourceTextBit | static_cast<TSourceTextId>(count++);
}

// ---------------------------------------------------------------------------------------------
// TSourceTreeNode

static_assert(sizeof(TSourceTreeNode) == 28, "nodes are kept at 28 bytes");

void TSourceTreeNode::SetText(const QString& Value)
{
    // The former text stays in the tree's table until Clear, as other nodes may share it.
    FText = Owner()->InternText(Value);
}

// Puts Value in the place of the child at Index. All checks come before the first change, so a
// throw leaves the tree as it was. The replaced child loses its parent but keeps its storage and
// its place in the flat list.
void TSourceTreeNode::SetItem(int Index, TSourceTreeNode* Value)
{
    if (Index < 0 || Index >= Count())
        throw ESourceTreeError(
            QStringLiteral("Error 1026; De gevraagde index %1 van de lijst %2 valt buiten de grenzen")
                .arg(Index)
                .arg(QStringLiteral("childlist")));
    QorAssert(Value != nullptr, QStringLiteral("ANode is nil"));
    TSourceTreeNode* old = At(Children()[Index]);
    if (old == Value)
        return;
    Value->CheckNewParent(this);
    Value->DetachFromParent();
    // Detaching may have moved the old child when Value was an earlier sibling.
    const int position = old->ParentIndex();
    Children()[position] = Value->Ref();
    Value->FParent = Ref();
    Value->SetParentIndex(position);
    old->FParent = 0;
    old->SetParentIndex(-1);
}

TSourceTreeNode* TSourceTreeNode::NextSibling() const
{
    if (!FParent)
        return nullptr;
    return Parent()->GetItem(ParentIndex() + 1);
}

TSourceTreeNode* TSourceTreeNode::PriorSibling() const
{
    // Unlike NextSibling, which answers null for a node without a parent, this throws, so callers
    // walking backwards must test for a parent first.
    if (!FParent)
        throw ESourceTreeError(QStringLiteral("Error 1025; Er is geen ouder-node"));
    return Parent()->GetItem(ParentIndex() - 1);
}

void TSourceTreeNode::SetParent(TSourceTreeNode* Value)
{
    // Setting the present parent again changes nothing; the node keeps its place among its
    // siblings and is not moved to the end.
    if (Value == Parent())
        return;
    // Checked before the node is detached, so that a refused move leaves it where it was. A null
    // Value only detaches.
    if (Value)
        CheckNewParent(Value);
    DetachFromParent();
    if (Value)
        Value->AttachLast(this);
}

// Throws unless this node may be placed under Value. A node below itself would make a loop that
// the upward walks never leave, and a reference into another tree's range would mean a different
// node there. The walk costs the depth of Value.
void TSourceTreeNode::CheckNewParent(const TSourceTreeNode* Value) const
{
    if (Value == this || IsAncestorOf(Value))
        throw ESourceTreeError(MovedBelowItself);
    if (Value->Owner() != Owner())
        throw ESourceTreeError(MovedToOtherTree);
}

// Expects AChild to have no parent and Position to lie between 0 and Count; the callers see to
// both by detaching first and clamping the index.
void TSourceTreeNode::InsertChild(int Position, TSourceTreeNode* AChild)
{
    const int count = Count();
    // Growing may move the array, so Children() is read again after it and no pointer to it is
    // kept across this call.
    if (count == Capacity())
        Owner()->GrowChildren(this, count + 1);
    // Opens a gap of one place: inserting at 1 among 3 children moves 2 references up. At the end
    // of the list nothing is moved.
    std::memmove(Children() + Position + 1, Children() + Position,
                 sizeof(TRef) * static_cast<size_t>(count - Position));
    Children()[Position] = AChild->Ref();
    SetCount(count + 1);
    AChild->FParent = Ref();
    // Children before Position keep their index, so numbering starts at the new one.
    RenumberChildren(Position);
}

// Unlinks the node from its parent and closes the gap. Its own children, its storage and its place
// in the flat list stay as they are, and so does the parent's capacity.
void TSourceTreeNode::DetachFromParent()
{
    if (!FParent)
        return;
    TSourceTreeNode* parent = Parent();
    const int position = ParentIndex();
    const int count = parent->Count();
    // The stored index and the parent's array must agree, because the index is used without a
    // search.
    assert(position >= 0 && position < count && parent->Children()[position] == Ref());
    // Taking out position 1 of 4 moves the 2 references behind it down; taking out the last moves
    // none.
    std::memmove(parent->Children() + position, parent->Children() + position + 1,
                 sizeof(TRef) * static_cast<size_t>(count - position - 1));
    parent->SetCount(count - 1);
    parent->RenumberChildren(position);
    FParent = 0;
    SetParentIndex(-1);
}

void TSourceTreeNode::RenumberChildren(int From)
{
    for (int i = std::max(From, 0); i < Count(); ++i)
        At(Children()[i])->SetParentIndex(i);
}

bool TSourceTreeNode::IsAncestorOf(const TSourceTreeNode* ANode) const
{
    // The walk begins at the parent, so a node does not count as its own ancestor; that is why
    // CheckNewParent compares the two nodes separately. Null gives false.
    for (const TSourceTreeNode* node = ANode ? ANode->Parent() : nullptr; node; node = node->Parent())
        if (node == this)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// TSourceTreeNodes: storage. A tree reserves its range once and makes it usable in steps
// that grow from 16 KB to 2 MB; the range asks for huge pages, because touching fresh
// memory page by page is what building a big tree costs most. Clear returns it at once.

namespace {

constexpr size_t FirstStepBytes = size_t(16) << 10;
constexpr size_t HugePage = size_t(2) << 20;
// The first bytes of a range name its tree; nodes follow.
constexpr size_t RegionHeaderBytes = 32;
// The header must hold the tree's pointer and keep the nodes behind it aligned. As the first node
// lies past it, no node has reference 0, which is free to mean none.
static_assert(RegionHeaderBytes >= sizeof(void*) && RegionHeaderBytes % 4 == 0);

size_t HugePages(size_t bytes)
{
    // Rounds up to whole huge pages: 1 byte becomes 2 MB, 3 MB become 4 MB, and an exact multiple
    // stays.
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

// The next step of a side of the range that has Made bytes usable and lacks Needed: it
// doubles up to a huge page, then grows by huge pages, so each step stays aligned.
size_t StepBytes(size_t Made, size_t Needed)
{
    // With 64 KB made and 100000 bytes needed, the need wins over doubling, and the next line
    // rounds it to 102400, which is 25 pages of 4096.
    const size_t step = std::max(Made < FirstStepBytes ? FirstStepBytes : std::min(Made, HugePage), Needed);
    return step < HugePage ? (step + 4095) / 4096 * 4096 : HugePages(step);
}

void MakeUsable(char* start, size_t bytes)
{
    // The protection changes in whole pages, so start must lie on a page boundary; the step sizes
    // are rounded to see to that.
    if (mprotect(start, bytes, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
}

// Size bytes mapped on their own, aligned to Alignment (a power of two), huge pages asked
// for: twice what is needed is mapped and the rest given back.
char* MapAligned(size_t Size, size_t Alignment, int Protection, int Flags)
{
    void* mapped = mmap(nullptr, Size + Alignment, Protection, MAP_PRIVATE | MAP_ANONYMOUS | Flags, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* start = static_cast<char*>(mapped);
    // Adding Alignment - 1 and clearing the low bits gives the first aligned address. For 2 MB
    // aligned to 2 MB, 4 MB are mapped; if they begin 0.5 MB past a boundary, 1.5 MB in front and
    // 0.5 MB behind are given back.
    char* aligned =
        reinterpret_cast<char*>((reinterpret_cast<quintptr>(start) + Alignment - 1) & ~(Alignment - 1));
    if (aligned > start)
        munmap(start, static_cast<size_t>(aligned - start));
    if (char* end = start + Size + Alignment; end > aligned + Size)
        munmap(aligned + Size, static_cast<size_t>(end - (aligned + Size)));
    // This is only a request. Its result is not looked at, because the memory works with small
    // pages too.
    madvise(aligned, Size, MADV_HUGEPAGE);
    return aligned;
}

// Freed ranges are kept for the next tree, with the pages they touched up to a bound:
// those pages are in place already, and the kernel zeroing fresh pages is a third of a
// big parse. The rest of a kept range goes back to the system.
struct TKeptRegion {
    // Start of the range. The range itself is as long as every other, SourceTreeRegionBytes, so
    // only the usable parts need recording.
    char* Region;
    // Usable bytes at the bottom (nodes) and the top (child arrays).
    size_t NodeBytes;
    size_t ChildBytes;
};
// At most two ranges wait here, and together they keep at most 64 MB of touched pages.
constexpr size_t KeptRegionLimit = 2;
constexpr size_t KeptBytesLimit = size_t(64) << 20;

std::mutex& KeptRegionsLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: a tree that lives until the program ends returns its range after the
// statics are gone.
std::vector<TKeptRegion>& KeptRegions()
{
    static auto* regions = new std::vector<TKeptRegion>;
    return *regions;
}

TKeptRegion ReserveRegion()
{
    {
        // The lock covers the list alone; a new range is mapped after it is released.
        std::lock_guard<std::mutex> guard(KeptRegionsLock());
        if (!KeptRegions().empty()) {
            // The range still holds what the last tree wrote, so nothing may rely on its memory
            // being zero. Its usable sizes come along, which saves the next tree from making those
            // pages usable again.
            const TKeptRegion kept = KeptRegions().back();
            KeptRegions().pop_back();
            return kept;
        }
    }
    // Nothing is usable yet; the range only holds addresses until MakeUsable opens parts of it.
    // Being aligned to its own size, it can be found from any address inside by clearing the low
    // bits, and its first bytes name the tree.
    return {MapAligned(SourceTreeRegionBytes, SourceTreeRegionBytes, PROT_NONE, MAP_NORESERVE), 0, 0};
}

void ReturnRegion(const TKeptRegion& region)
{
    std::unique_lock<std::mutex> guard(KeptRegionsLock());
    size_t kept = 0;
    for (const TKeptRegion& other : KeptRegions())
        kept += std::min(other.NodeBytes + other.ChildBytes, KeptBytesLimit);
    if (KeptRegions().size() >= KeptRegionLimit || kept >= KeptBytesLimit) {
        // The unmapping needs no list, so other threads need not wait for it.
        guard.unlock();
        munmap(region.Region, SourceTreeRegionBytes);
        return;
    }
    // Pages past the bound go back; the range stays usable as far as it was.
    size_t budget = KeptBytesLimit - kept;
    // Nodes are served first. With 40 MB already kept, a range of 30 MB nodes and 10 MB child
    // arrays has a budget of 24 MB: 24 MB of nodes stay, and 6 MB of nodes and all the child
    // arrays go back.
    const size_t nodes = std::min(region.NodeBytes, budget);
    budget -= nodes;
    const size_t children = std::min(region.ChildBytes, budget);
    if (nodes < region.NodeBytes)
        madvise(region.Region + nodes, region.NodeBytes - nodes, MADV_DONTNEED);
    // Child arrays grow down from the top, so the pages dropped are the lowest ones, which were
    // reached last.
    if (children < region.ChildBytes)
        madvise(region.Region + SourceTreeRegionBytes - region.ChildBytes, region.ChildBytes - children,
                MADV_DONTNEED);
    // The full sizes are stored although pages were dropped: the protection has not changed, and a
    // dropped page comes back zeroed when it is touched.
    KeptRegions().push_back(region);
}

// With slabs of 2 MB this bounds the kept memory at 64 MB.
constexpr size_t KeptSlabLimit = 32;

std::mutex& KeptSlabsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<void*>& KeptSlabs()
{
    // Made with new and never destroyed, for the same reason as the kept ranges: storage may be
    // freed after the statics are gone.
    static auto* slabs = new std::vector<void*>;
    return *slabs;
}

} // namespace

// Large storage is mapped on its own, so the memory of a big list goes back to the system
// with it; a heap would keep it all and, with the alignment, grow between parses. Freed
// slabs of one huge page are kept for the next user up to a bound.
void* AllocateLargeStorage(size_t bytes)
{
    if (bytes < HugePage)
        return ::operator new(bytes);
    const size_t size = HugePages(bytes);
    // Since bytes is at least a huge page here, this holds for a request of exactly 2 MB; one byte
    // more is rounded to 4 MB and mapped afresh.
    if (size == HugePage) {
        std::lock_guard<std::mutex> guard(KeptSlabsLock());
        if (!KeptSlabs().empty()) {
            void* slab = KeptSlabs().back();
            KeptSlabs().pop_back();
            return slab;
        }
    }
    return MapAligned(size, HugePage, PROT_READ | PROT_WRITE, 0);
}

// Needs the same byte count as the allocation, because the count alone decides whether the memory
// came from the heap or from a mapping, and how long that mapping is.
void FreeLargeStorage(void* data, size_t bytes)
{
    if (bytes < HugePage) {
        ::operator delete(data);
        return;
    }
    const size_t size = HugePages(bytes);
    if (size == HugePage) {
        std::lock_guard<std::mutex> guard(KeptSlabsLock());
        if (KeptSlabs().size() < KeptSlabLimit) {
            KeptSlabs().push_back(data);
            return;
        }
    }
    munmap(data, size);
}

// The text behind number 0. It has the layout of any other entry, so a reference to it can be
// given to AddShared as well.
const TSourceTreeNodes::TText TSourceTreeNodes::EmptyTextEntry{QString(), 0};

TSourceTreeNodes::~TSourceTreeNodes()
{
    Clear();
}

quint32 TSourceTreeNodes::TextHash(QStringView AText)
{
    // FNV-1a over the UTF-16 units: the texts are short names and values.
    quint32 hash = 2166136261u;
    for (const QChar c : AText)
        hash = (hash ^ c.unicode()) * 16777619u;
    // Mixed, so that names differing in their last character spread over the table.
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    return hash;
}

// Makes a larger table and places the old slots in it by their stored hashes, without looking at
// the texts. Slots must be a power of two or less than 64, since the mask works only for such
// sizes.
void TSourceTreeNodes::GrowTexts(size_t Slots)
{
    std::vector<TTextSlot> table(std::max<size_t>(Slots, 64));
    const size_t mask = table.size() - 1;
    for (const TTextSlot& slot : FTextSlots)
        if (slot.Id) {
            // With 64 slots the mask is 63, so hash 130 starts at slot 2; if that is taken, 3 is
            // tried, and so on round the end.
            size_t i = slot.Hash & mask;
            while (table[i].Id)
                i = (i + 1) & mask;
            table[i] = slot;
        }
    FTextSlots = std::move(table);
}

TSourceTextId TSourceTreeNodes::InternText(QStringView AText)
{
    // The empty text never enters the table; its number is fixed.
    if (AText.isEmpty())
        return 0;
    const quint32 hash = TextHash(AText);
    // The table stays under three quarters full.
    if (FTextList.size() * 4 > FTextSlots.size() * 3)
        GrowTexts(FTextSlots.size() * 2);
    // Read after the growth, which replaces the table. After Clear there is one entry and no slot,
    // so 4 > 0 makes the first 64 slots; the next growth comes at 49 entries, as 196 > 192.
    TTextSlot* table = FTextSlots.data();
    const size_t mask = FTextSlots.size() - 1;
    const size_t bytes = sizeof(QChar) * static_cast<size_t>(AText.size());
    // The search ends because the table is never full: it meets either the text or a free slot,
    // and a free slot proves the text is new.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        TTextSlot& slot = table[i];
        if (!slot.Id) {
            // Numbers from this bit on belong to the fixed texts, so a tree may not hand them out.
            if (FTextList.size() >= FixedSourceTextBit)
                throw std::bad_alloc();
            const auto id = static_cast<TSourceTextId>(FTextList.size());
            // The list points at strings inside FTexts, which must therefore be a container whose
            // elements stay put when it grows. The slot is filled only afterwards, so an
            // allocation that throws leaves it free.
            FTextList.push_back(&FTexts.emplace_back(TText{AText.toString(), id}).Text);
            slot.Id = id;
            slot.Hash = hash;
            return id;
        }
        if (slot.Hash == hash) {
            // Equal hashes do not prove equal texts, so the length and the characters decide.
            const QString& text = *FTextList[slot.Id];
            if (text.size() == AText.size() && std::memcmp(text.constData(), AText.data(), bytes) == 0)
                return slot.Id;
        }
    }
}

// Gets a range and sets the two fronts in it. Nodes go up from FNodeNext to FNodeEnd, child arrays
// go down from FChildNext to FChildEnd; what lies between the two ends is not usable yet.
void TSourceTreeNodes::TakeRegion()
{
    const TKeptRegion region = ReserveRegion();
    FRegion = region.Region;
    FNodeNext = FRegion + RegionHeaderBytes;
    FNodeEnd = FRegion + region.NodeBytes;
    FChildNext = FRegion + SourceTreeRegionBytes;
    FChildEnd = FChildNext - region.ChildBytes;
    // True for a newly mapped range. Its first step must be opened before the tree's pointer can
    // be written into the header. The child side gets its first bytes when an array is asked for.
    if (region.NodeBytes < FirstStepBytes) {
        MakeUsable(FRegion, FirstStepBytes);
        FNodeEnd = FRegion + FirstStepBytes;
    }
    *reinterpret_cast<TSourceTreeNodes**>(FRegion) = this;
}

// Makes room for at least one more node, taking the range itself on the first call.
void TSourceTreeNodes::GrowNodeStorage()
{
    if (!FRegion) {
        TakeRegion();
        return;
    }
    const size_t made = static_cast<size_t>(FNodeEnd - FRegion);
    const size_t step = StepBytes(made, sizeof(TSourceTreeNode));
    // The node side may not run into the child side; when they would meet, the tree has reached
    // its largest size.
    if (FNodeEnd + step > FChildEnd)
        throw std::bad_alloc();
    MakeUsable(FNodeEnd, step);
    FNodeEnd += step;
}

void TSourceTreeNodes::GrowChildStorage(size_t bytes)
{
    if (!FRegion)
        TakeRegion();
    while (static_cast<size_t>(FChildNext - FChildEnd) < bytes) {
        const size_t made = static_cast<size_t>(FRegion + SourceTreeRegionBytes - FChildEnd);
        // Asks only for what is lacking: with 100 bytes free and 5000 wanted, 4900. The step is at
        // least that, so one round is enough.
        const size_t step = StepBytes(made, bytes - static_cast<size_t>(FChildNext - FChildEnd));
        // Compares sizes instead of pointers, so that no address before the start of the range is
        // formed.
        if (step > static_cast<size_t>(FChildEnd - FNodeEnd))
            throw std::bad_alloc();
        // The new part lies below the old end, so its start is the end minus the step.
        MakeUsable(FChildEnd - step, step);
        FChildEnd -= step;
    }
}

// Visits the slots by address, which is the order the nodes were made. Released slots are not told
// apart, so it may only be used while there are none.
template <typename F> void TSourceTreeNodes::ForEachMadeNode(F f) const
{
    if (!FRegion)
        return;
    for (char* slot = FRegion + RegionHeaderBytes; slot < FNodeNext; slot += sizeof(TSourceTreeNode))
        f(reinterpret_cast<TSourceTreeNode*>(slot));
}

// Puts the slot on a chain for reuse, with the link in the slot's own first bytes. After releasing
// A and then B, FFreeSlots names B, B holds A, and A holds 0 or the older chain. The node must
// already be out of the tree and the flat list.
void TSourceTreeNodes::Release(TSourceTreeNode* ANode)
{
    const TRef ref = ANode->Ref();
    ANode->~TSourceTreeNode();
    *reinterpret_cast<TRef*>(static_cast<void*>(ANode)) = FFreeSlots;
    FFreeSlots = ref;
}

// Gives the node room for Capacity children and moves those it has into it. Count stays the same;
// only the place and the capacity code change.
void TSourceTreeNodes::SetChildren(TSourceTreeNode* ANode, int Capacity)
{
    if (Capacity > TSourceTreeNode::MaxChildren)
        throw std::bad_alloc();
    quint32 code = static_cast<quint32>(Capacity);
    // Small sizes are their own code. All larger ones share a single code, so they are rounded to
    // a power of two of at least LargeCapacity.
    if (code > TSourceTreeNode::LargestExactCapacity) {
        Capacity = static_cast<int>(
            std::bit_ceil(std::max<quint32>(code, static_cast<quint32>(TSourceTreeNode::LargeCapacity))));
        code = TSourceTreeNode::LargestExactCapacity + 1;
    }
    if (code == TSourceTreeNode::InlineCapacity) {
        // Only a node without children gets its one slot in place.
        assert(ANode->Count() == 0 && ANode->CapacityCode() == 0);
        // The field that otherwise refers to an array holds the single child itself, so no array
        // is taken.
        ANode->FChildren = 0;
        ANode->SetCapacityCode(code);
        return;
    }
    // An array of an exact size another node grew out of is taken again first.
    TRef children;
    if (code <= TSourceTreeNode::LargestExactCapacity && FFreeChildren[code]) {
        children = FFreeChildren[code];
        // The first entry of a free array holds the next free one of the same size, which becomes
        // the new head.
        FFreeChildren[code] = *reinterpret_cast<TRef*>(FRegion + size_t(children) * TSourceTreeNode::RefUnit);
    } else
        children = AllocateChildren(Capacity);
    TRef* place = reinterpret_cast<TRef*>(FRegion + size_t(children) * TSourceTreeNode::RefUnit);
    // Must come before FChildren is changed: Children() still leads to the old array, or to the
    // one child held in that field.
    if (ANode->Count() > 0)
        std::memcpy(place, ANode->Children(), sizeof(TRef) * static_cast<size_t>(ANode->Count()));
    // An outgrown array of an exact size joins the chain for that size. A child held in place has
    // no array to give back, and large arrays are not chained.
    const quint32 old = ANode->CapacityCode();
    if (old > TSourceTreeNode::InlineCapacity && old <= TSourceTreeNode::LargestExactCapacity) {
        *ANode->Children() = FFreeChildren[old];
        FFreeChildren[old] = ANode->FChildren;
    }
    ANode->FChildren = children;
    ANode->SetCapacityCode(code);
}

void TSourceTreeNodes::GrowChildren(TSourceTreeNode* ANode, int Capacity)
{
    // The old array stays in the range until Clear; lists grow by doubling, so that is
    // at most as much again. A first child goes in place.
    const int now = ANode->Capacity();
    // A node given one child at a time asks for 1, 2, 4 and then 8 places. The doubling stops at
    // MaxChildren but the wanted number does not, so one child too many makes SetChildren throw.
    SetChildren(ANode,
                now == 0 ? Capacity : std::max(Capacity, std::min(now * 2, TSourceTreeNode::MaxChildren)));
}

void TSourceTreeNodes::FreeStorage()
{
    // The sizes of both usable ends go along, so that a later tree can use them without opening
    // them again.
    if (FRegion)
        ReturnRegion({FRegion, static_cast<size_t>(FNodeEnd - FRegion),
                      static_cast<size_t>(FRegion + SourceTreeRegionBytes - FChildEnd)});
    FRegion = FNodeNext = FNodeEnd = nullptr;
    FChildNext = FChildEnd = nullptr;
    FFreeSlots = 0;
    // These chains hold references into the range just returned. Kept, they would lead into memory
    // that may belong to another tree.
    std::fill(std::begin(FFreeChildren), std::end(FFreeChildren), 0);
    FBuiltNodes = 0;
    FTexts.clear();
    // Entry 0 is put back at once, because number 0 must lead to the empty text even in an empty
    // tree.
    FTextList.assign(1, &EmptyTextEntry.Text);
    FTextSlots.clear();
}

void TSourceTreeNodes::Reserve(int Nodes)
{
    FNodeList.reserve(static_cast<size_t>(std::max(Nodes, 0)));
    // Reckons with one new text per eight nodes. For 8000 nodes after Clear that is 1001 entries,
    // and 1001 * 4 / 3 + 1 = 1335 is rounded up to 2048 slots. A negative number counts as zero.
    const size_t texts = FTextList.size() + static_cast<size_t>(std::max(Nodes, 0) / 8);
    if (texts * 4 > FTextSlots.size() * 3)
        GrowTexts(std::bit_ceil(texts * 4 / 3 + 1));
}

// Makes a node that is listed from the start, at the end of the flat list, whatever its place in
// the tree. A number of children known beforehand saves growing the array later.
TSourceTreeNode* TSourceTreeNodes::NewNode(TSourceTreeNode* AParent, TSourceTextId AText,
                                           TSourceTreeNodeType NodeType, int Children)
{
    TSourceTreeNode* node = Allocate(AText, NodeType);
    if (Children > 0)
        SetChildren(node, Children);
    // The size before the push is the place the node is about to get.
    node->FIndex = static_cast<qint32>(FNodeList.size());
    FNodeList.push_back(node->Ref());
    if (AParent)
        AParent->AttachLast(node);
    return node;
}

// Gives the flat list to nodes that were built without one. To be called once after building,
// before the functions that work on the list.
void TSourceTreeNodes::ListBuiltNodes(bool InTreeOrder)
{
    // The walk by address below takes each slot for a living node, so nothing may have been
    // released before.
    assert(FNodeList.empty() && !FFreeSlots);
    if (FBuiltNodes == 0)
        return;
    FNodeList.reserve(FBuiltNodes);
    if (InTreeOrder)
        ListPreOrder(RootNode(), FNodeList);
    // The nodes outside the root's tree (all of them when not in tree order) in the order made.
    if (FNodeList.size() < FBuiltNodes)
        ForEachMadeNode([this](TSourceTreeNode* node) {
            // Nodes reached from the root already have their place; a negative index marks those
            // still to be listed.
            if (node->FIndex < 0) {
                node->FIndex = static_cast<qint32>(FNodeList.size());
                FNodeList.push_back(node->Ref());
            }
        });
    assert(FNodeList.size() == FBuiltNodes);
    // From here on the flat list speaks for the tree, and RootNode starts from its first entry.
    FBuiltNodes = 0;
}

// ---------------------------------------------------------------------------------------------
// TSourceTreeNodes

TSourceTreeNode* TSourceTreeNodes::Add(TSourceTreeNode* AParent, const QString& AText,
                                       TSourceTreeNodeType NodeType)
{
    // References count from the start of a tree's own range, so a parent in another tree could not
    // be linked.
    if (AParent && AParent->Owner() != this)
        throw ESourceTreeError(MovedToOtherTree);
    return NewNode(AParent, InternText(AText), NodeType);
}

// Adds a node without searching for its text. ASharedText must be the very string stored in this
// tree's table, not a copy, because the number is read from the memory beside it; fixed texts are
// plain strings and have no number there.
TSourceTreeNode* TSourceTreeNodes::AddShared(TSourceTreeNode* AParent, const QString& ASharedText,
                                             TSourceTreeNodeType NodeType, int Children)
{
    if (AParent && AParent->Owner() != this)
        throw ESourceTreeError(MovedToOtherTree);
    // A shared text stands first in its entry, beside its number.
    static_assert(std::is_standard_layout_v<TText>);
    const TSourceTextId id = reinterpret_cast<const TText*>(&ASharedText)->Id;
    assert(id == InternText(ASharedText));
    return NewNode(AParent, id, NodeType, Children);
}

void TSourceTreeNodes::IndexOutOfRange()
{
    throw ESourceTreeError(QStringLiteral("Argument out of range"));
}

TSourceTreeNode* TSourceTreeNodes::RootNode() const
{
    TSourceTreeNode* node = nullptr;
    // Any node will do as a start, since the climb ends at the top of its tree. While building
    // there is no list yet, so the first slot is used; a node made first is often a leaf deep in
    // the tree.
    if (!FNodeList.empty())
        node = NodeAt(FNodeList.front());
    else if (FBuiltNodes > 0)
        node = reinterpret_cast<TSourceTreeNode*>(FRegion + RegionHeaderBytes);
    else
        return nullptr;
    while (node->FParent)
        node = node->Parent();
    return node;
}

void TSourceTreeNodes::Clear()
{
    // Nodes own nothing outside the tree's storage, so freeing the storage frees them all,
    // the subtrees taken out with RemoveFromTree included.
    FNodeList.clear();
    // Clearing alone would keep the capacity, so the list's memory is given up separately.
    FNodeList.shrink_to_fit();
    FDetached.clear();
    FreeStorage();
}

void TSourceTreeNodes::ForgetDetached(TSourceTreeNode* ANode)
{
    FDetached.erase(std::remove(FDetached.begin(), FDetached.end(), ANode), FDetached.end());
}

// Removes the node with everything below it and frees the slots for new nodes. Pointers into the
// subtree are dead afterwards. A node of another tree is passed on to that tree.
void TSourceTreeNodes::Delete(TSourceTreeNode* ANode)
{
    if (!ANode)
        return;
    if (ANode->Owner() != this) {
        ANode->Owner()->Delete(ANode);
        return;
    }
    // One pass over the flat list for the whole subtree: the same result as unlinking the
    // nodes one by one, without the quadratic renumbering.
    std::vector<TSourceTreeNode*> nodes = SubtreePreOrder(ANode);
    ANode->DetachFromParent();
    ForgetDetached(ANode);
    bool inList = false;
    for (TSourceTreeNode* node : nodes) {
        node->MarkJustDie();
        if (node->FIndex >= 0) {
            inList = true;
            // A negative index tells CompactFlatList which entries to drop.
            node->FIndex = -1;
        }
    }
    // Must run before the slots are released, because it reads the index of every listed node and
    // Release overwrites the slot.
    if (inList)
        CompactFlatList();
    // Parents come before children in the list, so going backwards releases each child before its
    // parent.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        Release(*it);
}

void TSourceTreeNodes::MoveTo(TSourceTreeNode* ANode, TSourceTreeNode* TargetNode, TNodeAddMode AMode)
{
    if (!ANode)
        throw ESourceTreeError(
            QStringLiteral("Error 1027; verplaatsen van een niet bestaande node is niet mogelijk"));
    if (!TargetNode)
        throw ESourceTreeError(
            QStringLiteral("Error 1029; verplaatsen naar een niet bestaande node is niet mogelijk"));
    if (AMode == naInsert)
        throw ESourceTreeError(QStringLiteral("Error 1028; naInsert is niet geimplementeerd"));
    // The child modes place the node under the target, the others beside it. When the target has
    // no parent, naAdd and naAddFirst only detach the node, which then stands on its own.
    TSourceTreeNode* newParent =
        (AMode == naAddChild || AMode == naAddChildFirst) ? TargetNode : TargetNode->Parent();
    // Checked before the node is detached, so a refused move changes nothing.
    if (newParent)
        ANode->CheckNewParent(newParent);
    switch (AMode) {
    case naAdd:
    case naAddChild:
        ANode->DetachFromParent();
        if (newParent)
            newParent->AttachLast(ANode);
        break;
    case naAddFirst:
    case naAddChildFirst:
        ANode->DetachFromParent();
        if (newParent)
            newParent->InsertChild(0, ANode);
        break;
    // Refused above; the case is here to complete the switch.
    case naInsert: break;
    }
}

void TSourceTreeNodes::MoveToParent(TSourceTreeNode* ANode, TSourceTreeNode* TargetNode, int AIndex)
{
    if (!ANode)
        throw ESourceTreeError(
            QStringLiteral("Error 1027; verplaatsen van een niet bestaande node is niet mogelijk"));
    if (!TargetNode)
        throw ESourceTreeError(
            QStringLiteral("Error 1029; verplaatsen naar een niet bestaande node is niet mogelijk"));
    ANode->CheckNewParent(TargetNode);
    ANode->DetachFromParent();
    // The index counts after the node was taken out. Moving A of A, B, C to index 2 under the same
    // parent leaves B, C first and gives B, C, A; an index of 9 also means the end.
    TargetNode->InsertChild(std::clamp(AIndex, 0, TargetNode->Count()), ANode);
}

// Lists the node and all below it, parents before children and children in order, without
// recursion. The result is a copy, so the caller may change the links while going through it. Null
// gives an empty list.
std::vector<TSourceTreeNode*> TSourceTreeNodes::SubtreePreOrder(TSourceTreeNode* ANode)
{
    std::vector<TSourceTreeNode*> result;
    if (!ANode)
        return result;
    std::vector<TSourceTreeNode*> stack{ANode};
    while (!stack.empty()) {
        TSourceTreeNode* node = stack.back();
        stack.pop_back();
        result.push_back(node);
        for (int i = node->Count() - 1; i >= 0; --i)
            stack.push_back(node->At(node->Children()[i]));
    }
    return result;
}

void TSourceTreeNodes::ListPreOrder(TSourceTreeNode* Root, TRefList& order) const
{
    // One walk that numbers each node as it is placed; parent indexes are kept right by
    // every change, so they need no second pass. The stack holds at most the children
    // waiting on the path from the root; the nodes to come are fetched ahead of use. A built
    // tree's nodes lie in about the order the walk meets them, so the memory a little past
    // each node is fetched too.
    std::vector<TRef> stack(64);
    size_t top = 0;
    stack[top++] = Root->Ref();
    while (top > 0) {
        // For a root with children A and B, where A has child a, the order is root, A, a, B.
        const TRef ref = stack.data()[--top];
        TSourceTreeNode* node = NodeAt(ref);
        __builtin_prefetch(reinterpret_cast<const char*>(node) + 512, 1);
        node->FIndex = static_cast<qint32>(order.size());
        order.push_back(ref);
        const int count = node->Count();
        if (count == 0)
            continue;
        // Room for all children is made at once, so the loop below can write without testing; the
        // pointer into the stack is taken only after this, as resizing moves it.
        if (top + static_cast<size_t>(count) > stack.size())
            stack.resize(std::max(stack.size() * 2, top + static_cast<size_t>(count)));
        const TRef* children = node->Children();
        TRef* slot = stack.data() + top;
        for (int i = count - 1; i >= 0; --i) {
            // Fetched for writing, because the visit will store the node's index.
            __builtin_prefetch(NodeAt(children[i]), 1);
            *slot++ = children[i];
        }
        top += static_cast<size_t>(count);
    }
}

// Puts the flat list in tree order, starting from the root of its first node. Where the list is A,
// X, R, with A under R and X on its own, it becomes R, A, X.
void TSourceTreeNodes::Sort()
{
    TSourceTreeNode* root = RootNode();
    if (!root)
        return;
    TRefList order;
    order.reserve(FNodeList.size());
    ListPreOrder(root, order);
    // The nodes left over still carry indexes from the old list, which look like new ones. So all
    // are set to -1, those in order are numbered again, and what is still negative is appended.
    if (order.size() < FNodeList.size()) {
        // Nodes outside the root's tree keep their relative order after it.
        for (TRef ref : FNodeList)
            NodeAt(ref)->FIndex = -1;
        for (size_t i = 0; i < order.size(); ++i)
            NodeAt(order[i])->FIndex = static_cast<qint32>(i);
        for (TRef ref : FNodeList)
            if (TSourceTreeNode* node = NodeAt(ref); node->FIndex < 0) {
                node->FIndex = static_cast<qint32>(order.size());
                order.push_back(ref);
            }
    }
    assert(order.size() == FNodeList.size());
    FNodeList = std::move(order);
    root->SetParentIndex(-1);
}

// Drops the entries whose node has a negative index and renumbers the rest in the same order. It
// works in place, as out never passes i. The nodes must not have been released yet.
void TSourceTreeNodes::CompactFlatList()
{
    size_t out = 0;
    for (size_t i = 0; i < FNodeList.size(); ++i) {
        const TRef ref = FNodeList[i];
        TSourceTreeNode* node = NodeAt(ref);
        if (node->FIndex < 0)
            continue;
        node->FIndex = static_cast<qint32>(out);
        FNodeList[out++] = ref;
    }
    FNodeList.resize(out);
}

// Lists the subtree at the end of the flat list, wherever it hangs in the tree; Sort restores tree
// order. None of its nodes may be listed already.
void TSourceTreeNodes::AppendSubtree(TSourceTreeNode* ANode)
{
    for (TSourceTreeNode* node : SubtreePreOrder(ANode)) {
        node->FIndex = static_cast<qint32>(FNodeList.size());
        FNodeList.push_back(node->Ref());
    }
}

TSourceTreeNode* TSourceTreeNodes::CopySubtree(TSourceTreeNode* ANode)
{
    std::vector<std::pair<TSourceTreeNode*, TSourceTreeNode*>> stack{{ANode, nullptr}};
    TSourceTreeNode* copy = nullptr;
    while (!stack.empty()) {
        auto [source, parent] = stack.back();
        stack.pop_back();
        // Text numbers belong to one tree, so the text is entered in this tree's table. The copies
        // are not listed yet; that is left to the caller.
        TSourceTreeNode* node = Allocate(InternText(source->Text()), source->NodeType(), 0, source->FLine);
        if (parent)
            parent->AttachLast(node);
        else
            copy = node;
        // Pushed backwards so that the first child is copied first; each copy is attached last,
        // which keeps the order.
        for (int i = source->Count() - 1; i >= 0; --i)
            stack.push_back({source->GetItem(i), node});
    }
    return copy;
}

TSourceTreeNode* TSourceTreeNodes::Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNodeType NodeType,
                                          const QString& AText)
{
    QorAssert(AParent != nullptr, QStringLiteral("AParent is not assigned"));
    TSourceTreeNode* node = Allocate(InternText(AText), NodeType);
    // Counts as detached until the other Insert has placed it; should that throw, the node is
    // still recorded here.
    FDetached.push_back(node);
    return Insert(Index, AParent, node);
}

// Places a node with its subtree under AParent and lists it. Use the returned pointer from then
// on: a node from another tree is copied and its original deleted, so the pointer passed in is no
// longer valid.
TSourceTreeNode* TSourceTreeNodes::Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNode* SourceNode)
{
    QorAssert(AParent != nullptr, QStringLiteral("AParent is not assigned"));
    QorAssert(SourceNode != nullptr, QStringLiteral("SourceNode is not assigned"));
    if (AParent->Owner() != this)
        throw ESourceTreeError(MovedToOtherTree);
    if (SourceNode->Owner() != this) {
        // The node's storage belongs to its own tree: place a copy here and free the original.
        TSourceTreeNode* copy = CopySubtree(SourceNode);
        SourceNode->Owner()->Delete(SourceNode);
        FDetached.push_back(copy);
        SourceNode = copy;
    }
    if (AParent == SourceNode || SourceNode->IsAncestorOf(AParent))
        throw ESourceTreeError(MovedBelowItself);
    // A node still listed leaves the list first, so that no node is listed twice.
    if (SourceNode->FIndex >= 0)
        RemoveFromTree(SourceNode);
    // Still needed for a node that is not listed but has a parent, such as a child inside a
    // subtree taken out earlier.
    SourceNode->DetachFromParent();
    // RemoveFromTree may just have recorded the node as detached, so the record is cleared after
    // it.
    ForgetDetached(SourceNode);
    AParent->InsertChild(std::clamp(Index, 0, AParent->Count()), SourceNode);
    AppendSubtree(SourceNode);
    return SourceNode;
}

// Takes a subtree out of the tree and the flat list but keeps it whole, so that Insert can put it
// back. Its memory remains in the range until Delete or Clear.
void TSourceTreeNodes::RemoveFromTree(TSourceTreeNode* ANode)
{
    QorAssert(ANode != nullptr, QStringLiteral("ANode is nil"));
    if (ANode->Owner() != this)
        throw ESourceTreeError(MovedToOtherTree);
    // Read before the links are cut. A second call on the same node finds neither a parent nor an
    // index, so it is not recorded twice.
    const bool wasAttached = ANode->FParent != 0 || ANode->FIndex >= 0;
    ANode->DetachFromParent();
    bool inList = false;
    for (TSourceTreeNode* node : SubtreePreOrder(ANode)) {
        if (node->FIndex >= 0) {
            node->FIndex = -1;
            inList = true;
        }
    }
    if (inList)
        CompactFlatList();
    if (wasAttached)
        FDetached.push_back(ANode);
}

// Follows child indexes down from ANode: the path 0, 2 asks for the third child of its first
// child. An empty path only asks whether ANode is there.
bool TSourceTreeNodes::NodeExists(TSourceTreeNode* ANode, const QList<int>& path) const
{
    TSourceTreeNode* node = ANode;
    for (int step : path) {
        if (!node)
            return false;
        node = node->GetItem(step);
    }
    return node != nullptr;
}

int TSourceTreeNodes::ActionCount() const
{
    // Only listed nodes count, so subtrees taken out with RemoveFromTree, and nodes built but not
    // listed yet, are left out.
    return static_cast<int>(std::count_if(FNodeList.begin(), FNodeList.end(), [this](TRef ref) {
        const TSourceTreeNode* node = NodeAt(ref);
        return node->NodeType() == snGoto_statement || node->NodeType() == snIO_statement ||
               node->NodeType() == snAssignment_statement;
    }));
}
