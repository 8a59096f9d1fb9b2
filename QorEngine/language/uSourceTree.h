// The source tree of a rule model: one owner (TSourceTreeNodes) with a flat list of
// every node, and the nodes themselves with their ordered children. The parser builds
// it, model files store it, the interpreter and evaluator walk it by flat position.
#pragma once

#include "common/Exception.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <bit>
#include <deque>
#include <new>
#include <utility>
#include <vector>

QOR_DECLARE_EXCEPTION(ESourceTreeError, Exception)

enum TSourceTreeNodeType : quint8 {
    snFile,
    snGraphlist,
    snGraph,
    snGraph_header,
    snNodelist,
    snNode,
    snVar,
    snTyped_var_list,
    snGraph_typed_var,
    snType_denoter,
    snNode_header,
    snList,
    snStatements,
    snGoto_statement,
    snIO_statement,
    snRepeat_statement,
    snIf_statement,
    snElse_statement,
    snAssignment_statement,
    snVariable_access,
    snIndexed_variable,
    snIndexed_identifier,
    snField_designator,
    snExternal_procedure,
    snParameter,
    snJump,
    snCall,
    snIterate,
    snProceed,
    snLock,
    snExit,
    snInterface,
    snBoolean_expression,
    snExpression,
    snSimple_expression,
    snFactor,
    snLPAREN,
    snRparen,
    sn_NOT,
    snUnsigned_number,
    snConstantstring,
    sn_NIL,
    snFunction,
    snPlus,
    snMinus,
    snOR,
    snMultiply,
    snDivide,
    snDIV,
    snMOD,
    snAND,
    sn_EQUAL,
    sn_NOTEQUAL,
    sn_LT,
    sn_GT,
    sn_LE,
    sn_GE,
    sn_GRAPH,
    snIdentifier,
    snSemicolon,
    sn_COMMA,
    sn_Dot,
    snValue,
    snCallNext,
    snPointer
};
constexpr int SourceTreeNodeTypeCount = snPointer + 1;

// The enumeration name of a kind ("snFile"), for listings and test output.
QString SourceTreeNodeTypeName(TSourceTreeNodeType NodeType);

enum TNodeAddMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// Storage of 2 MB and more in huge pages: big trees spend most of their building time
// touching fresh memory, and a huge page is touched once instead of 512 times.
void* AllocateLargeStorage(size_t bytes);
void FreeLargeStorage(void* data, size_t bytes);

template <typename T> struct TLargeStorageAllocator {
    using value_type = T;
    TLargeStorageAllocator() = default;
    template <typename U> TLargeStorageAllocator(const TLargeStorageAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLargeStorage(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeLargeStorage(p, n * sizeof(T)); }
    template <typename U> bool operator==(const TLargeStorageAllocator<U>&) const { return true; }
};

// Node texts are numbered: the grammar's fixed texts once per process (the high bit set),
// every other text per tree (0 is the empty text).
using TSourceTextId = quint32;
constexpr TSourceTextId FixedSourceTextBit = 0x80000000u;
constexpr int FixedSourceTextLimit = 256;
// The number of a fixed text, which then lives as long as the process.
TSourceTextId RegisterFixedSourceText(const QString& Text);
namespace SourceTreeDetail {
extern const QString* FixedTexts[FixedSourceTextLimit];
}

// Every node and child array of a tree lives in one address range of this size, aligned
// to it, whose first bytes name the tree: a node finds its tree by masking its address,
// and nodes refer to each other by 32-bit offsets in the range instead of pointers.
constexpr size_t SourceTreeRegionBytes = size_t(1) << 30;

class TSourceTreeNodes;

// A node lives in the storage of its tree: the tree creates it (Add, Insert) and frees it
// (Delete, Clear), so nodes are never created or deleted on their own. Nodes are kept
// small (big models have millions): parent, children and text are 32-bit numbers, and
// counts, kind and flags share words.
class TSourceTreeNode {
public:
    TSourceTreeNode(const TSourceTreeNode&) = delete;
    TSourceTreeNode& operator=(const TSourceTreeNode&) = delete;

    // A node has at most this many children.
    static constexpr int MaxChildren = (1 << 24) - 2;

    int Count() const { return static_cast<int>(FSizes & CountMask); }
    // None when Index is not a child position.
    TSourceTreeNode* GetItem(int Index) const
    {
        return Index >= 0 && Index < Count() ? At(Children()[Index]) : nullptr;
    }
    TSourceTreeNode* Item(int Index) const { return GetItem(Index); }
    void SetItem(int Index, TSourceTreeNode* Value);
    TSourceTreeNode* NextSibling() const;
    TSourceTreeNode* PriorSibling() const;

    TSourceTreeNode* Parent() const { return FParent ? At(FParent) : nullptr; }
    void SetParent(TSourceTreeNode* Value);
    inline const QString& Text() const;
    void SetText(const QString& Value);
    TSourceTreeNodeType NodeType() const { return static_cast<TSourceTreeNodeType>(FPlace >> 24); }
    void SetNodeType(TSourceTreeNodeType Value) { FPlace = (FPlace & CountMask) | (quint32(Value) << 24); }
    TSourceTreeNodes* Owner() const { return *reinterpret_cast<TSourceTreeNodes* const*>(Region()); }
    int ParentIndex() const { return static_cast<int>(FPlace & CountMask) - 1; }
    int Index() const { return FIndex; }
    quint32 Line() const { return FLine; }
    void SetLine(quint32 Value) { FLine = Value; }
    bool JustDie() const { return FSizes >> 31; }

private:
    friend class TSourceTreeNodes;
    friend class TParser;

    // A node or child array by its offset from the start of its tree's range, in units of
    // four bytes; 0 is none (the range starts with its header).
    using TRef = quint32;
    static constexpr size_t RefUnit = 4;

    // Capacity codes up to this one are the capacity itself; above it the array is a power
    // of two of at least LargeCapacity slots, and at least Capacity() of them are there.
    static constexpr quint32 LargestExactCapacity = 126;
    static constexpr int LargeCapacity = 128;

    // Each word is written whole, once: a builder reads them back at once.
    TSourceTreeNode(TSourceTextId AText, TSourceTreeNodeType NodeType, quint32 CapacityCode, quint32 Line)
        : FText(AText), FSizes(CapacityCode << 24), FPlace(quint32(NodeType) << 24), FLine(Line)
    {}
    ~TSourceTreeNode() = default;
    char* Region() const
    {
        return reinterpret_cast<char*>(reinterpret_cast<quintptr>(this) &
                                       ~quintptr(SourceTreeRegionBytes - 1));
    }
    TSourceTreeNode* At(TRef Ref) const
    {
        return reinterpret_cast<TSourceTreeNode*>(Region() + size_t(Ref) * RefUnit);
    }
    TRef Ref() const
    {
        return static_cast<TRef>((reinterpret_cast<quintptr>(this) & quintptr(SourceTreeRegionBytes - 1)) /
                                 RefUnit);
    }
    int Capacity() const
    {
        if (CapacityCode() <= LargestExactCapacity)
            return static_cast<int>(CapacityCode());
        return static_cast<int>(std::max<quint32>(LargeCapacity, std::bit_ceil(FSizes & CountMask)));
    }
    static constexpr quint32 InlineCapacity = 1;
    // The children: a node with room for one holds it in place, else FChildren is the
    // array's place in the tree's range (most nodes have one child).
    const TRef* Children() const
    {
        return CapacityCode() == InlineCapacity
                   ? &FChildren
                   : reinterpret_cast<const TRef*>(Region() + size_t(FChildren) * RefUnit);
    }
    TRef* Children() { return const_cast<TRef*>(std::as_const(*this).Children()); }
    void SetParentIndex(int Value) { FPlace = (FPlace & ~CountMask) | static_cast<quint32>(Value + 1); }
    quint32 CapacityCode() const { return (FSizes >> 24) & 0x7f; }
    void SetCapacityCode(quint32 Value) { FSizes = (FSizes & ~(0x7fu << 24)) | (Value << 24); }
    void SetCount(int Value) { FSizes = (FSizes & ~CountMask) | static_cast<quint32>(Value); }
    void MarkJustDie() { FSizes |= 1u << 31; }
    // Appends without the checks of SetParent; for builders that attach fresh nodes.
    inline void AttachLast(TSourceTreeNode* AChild);
    void InsertChild(int Position, TSourceTreeNode* AChild);
    void DetachFromParent();
    void RenumberChildren(int From);
    bool IsAncestorOf(const TSourceTreeNode* ANode) const;
    void CheckNewParent(const TSourceTreeNode* Value) const;

    TRef FParent = 0;
    TSourceTextId FText;
    TRef FChildren = 0;
    // Whole words rather than bit-fields: a fresh node is written without being read.
    static constexpr quint32 CountMask = 0xffffff;
    // The child count (low 24 bits), the capacity code (7 bits) and JustDie (the top bit).
    quint32 FSizes;
    // The position under the parent plus one, 0 without a parent (low 24 bits), and the kind.
    quint32 FPlace;
    qint32 FIndex = -1;
    quint32 FLine = 0;
};

class TSourceTreeNodes {
public:
    TSourceTreeNodes() = default;
    ~TSourceTreeNodes();
    TSourceTreeNodes(const TSourceTreeNodes&) = delete;
    TSourceTreeNodes& operator=(const TSourceTreeNodes&) = delete;

    TSourceTreeNode* Add(TSourceTreeNode* AParent, const QString& AText, TSourceTreeNodeType NodeType);
    // For readers that rebuild a stored tree: the tree's one copy of a text, and Add with such
    // a copy (no look-up) and room for Children children made at once.
    const QString& SharedText(QStringView AText) { return *FTextList[InternText(AText)]; }
    TSourceTreeNode* AddShared(TSourceTreeNode* AParent, const QString& ASharedText,
                               TSourceTreeNodeType NodeType, int Children);
    int Count() const { return static_cast<int>(FNodeList.size()); }
    // Room in the flat list for this many nodes (a builder's estimate), and in the shared
    // texts for the distinct texts such a tree usually has.
    void Reserve(int Nodes);
    TSourceTreeNode* GetItem(int Index) const
    {
        if (Index < 0 || Index >= Count())
            IndexOutOfRange();
        return NodeAt(FNodeList.data()[Index]);
    }
    TSourceTreeNode* Item(int Index) const { return GetItem(Index); }
    TSourceTreeNode* RootNode() const;
    // Frees every node, also the subtrees taken out with RemoveFromTree.
    void Clear();
    void Delete(TSourceTreeNode* ANode);
    void MoveTo(TSourceTreeNode* ANode, TSourceTreeNode* TargetNode, TNodeAddMode AMode);
    void MoveToParent(TSourceTreeNode* ANode, TSourceTreeNode* TargetNode, int AIndex);
    // Renumbers the tree in pre-order from the root and reorders the flat list to match.
    void Sort();

    TSourceTreeNode* Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNodeType NodeType,
                            const QString& AText);
    // A SourceNode of another tree is copied in and freed there; the copy is returned.
    TSourceTreeNode* Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNode* SourceNode);
    // Takes the node and its subtree out of the flat list and its parent without freeing them;
    // they stay in this tree's storage until Insert places them again, Delete or Clear.
    void RemoveFromTree(TSourceTreeNode* ANode);
    bool NodeExists(TSourceTreeNode* ANode, const QList<int>& path) const;
    int ActionCount() const;

    TSourceTreeNodes* Parent() const { return FParent; }
    void SetParent(TSourceTreeNodes* Value) { FParent = Value; }
    int ReferenceCounter() const { return FReferenceCounter; }
    void SetReferenceCounter(int Value) { FReferenceCounter = Value; }

    // The subtree of ANode in pre-order, without recursion (trees can be very deep).
    static std::vector<TSourceTreeNode*> SubtreePreOrder(TSourceTreeNode* ANode);

private:
    friend class TSourceTreeNode;
    friend class TParser;
    friend class TQorParser;
    using TRef = TSourceTreeNode::TRef;
    using TRefList = std::vector<TRef, TLargeStorageAllocator<TRef>>;
    // A text of the tree with its number; the deque keeps their addresses.
    struct TText {
        QString Text;
        TSourceTextId Id;
    };
    static const TText EmptyTextEntry;
    // One slot of the table of texts: the text's number and hash, 0 when free.
    struct TTextSlot {
        TSourceTextId Id = 0;
        quint32 Hash = 0;
    };
    static quint32 TextHash(QStringView AText);
    void GrowTexts(size_t Slots);
    [[noreturn]] static void IndexOutOfRange();
    // The number of the tree's one copy of a text.
    TSourceTextId InternText(QStringView AText);
    TSourceTreeNode* NodeAt(TRef Ref) const
    {
        return reinterpret_cast<TSourceTreeNode*>(FRegion + size_t(Ref) * TSourceTreeNode::RefUnit);
    }
    TRef RefAt(const char* Place) const
    {
        return static_cast<TRef>(static_cast<size_t>(Place - FRegion) / TSourceTreeNode::RefUnit);
    }
    // A new node at the end of the flat list, attached as last child of AParent (unchecked);
    // room for Children children is made at once.
    TSourceTreeNode* NewNode(TSourceTreeNode* AParent, TSourceTextId AText, TSourceTreeNodeType NodeType,
                             int Children = 0);
    // The same for a builder of a whole tree (the parser): the node is in no flat list until
    // ListBuiltNodes, which lists every node in pre-order from the root (Sort) or in the order
    // they were made; the tree must have been empty when building started.
    TSourceTreeNode* BuildNode(TSourceTextId AText, TSourceTreeNodeType NodeType, int Children, quint32 Line)
    {
        TSourceTreeNode* node =
            Allocate(AText, NodeType, Children == 1 ? TSourceTreeNode::InlineCapacity : 0, Line);
        if (Children > 1)
            SetChildren(node, Children);
        ++FBuiltNodes;
        return node;
    }
    // Attaches Number fresh nodes as the children of a node built with room for them.
    static void BuildChildren(TSourceTreeNode* ANode, TSourceTreeNode* const* AChildren, int Number)
    {
        const TRef parent = ANode->Ref();
        TRef* places = ANode->Children();
        for (int i = 0; i < Number; ++i) {
            TSourceTreeNode* child = AChildren[i];
            child->FParent = parent;
            child->SetParentIndex(i);
            places[i] = child->Ref();
        }
        ANode->SetCount(Number);
    }
    void ListBuiltNodes(bool InTreeOrder);
    // A new node in this tree's storage, in no list and under no parent.
    TSourceTreeNode* Allocate(TSourceTextId AText, TSourceTreeNodeType NodeType, quint32 CapacityCode = 0,
                              quint32 Line = 0)
    {
        char* slot;
        if (FFreeSlots) {
            slot = FRegion + size_t(FFreeSlots) * TSourceTreeNode::RefUnit;
            FFreeSlots = *reinterpret_cast<TRef*>(slot);
        } else {
            if (FNodeEnd - FNodeNext < static_cast<ptrdiff_t>(sizeof(TSourceTreeNode)))
                GrowNodeStorage();
            slot = FNodeNext;
            FNodeNext += sizeof(TSourceTreeNode);
        }
        return new (slot) TSourceTreeNode(AText, NodeType, CapacityCode, Line);
    }
    void Release(TSourceTreeNode* ANode);
    // Nodes are taken from the bottom of the range upward, child arrays from its top downward;
    // each side is made usable in steps as it grows.
    void GrowNodeStorage();
    TRef AllocateChildren(int Capacity)
    {
        const size_t bytes = sizeof(TRef) * static_cast<size_t>(Capacity);
        if (static_cast<size_t>(FChildNext - FChildEnd) < bytes)
            GrowChildStorage(bytes);
        FChildNext -= bytes;
        return RefAt(FChildNext);
    }
    void GrowChildStorage(size_t bytes);
    void TakeRegion();
    // A child array of at least Capacity slots for ANode, its children copied in.
    void GrowChildren(TSourceTreeNode* ANode, int Capacity);
    void SetChildren(TSourceTreeNode* ANode, int Capacity);
    // Every node made, in the order made (only while nothing was freed).
    template <typename F> void ForEachMadeNode(F f) const;
    void FreeStorage();
    // Takes the marked nodes (FIndex set to -1) out of the flat list in one pass.
    void CompactFlatList();
    void AppendSubtree(TSourceTreeNode* ANode);
    TSourceTreeNode* CopySubtree(TSourceTreeNode* ANode);
    void ForgetDetached(TSourceTreeNode* ANode);
    // Numbers the tree in pre-order from Root onto the end of the list.
    void ListPreOrder(TSourceTreeNode* Root, TRefList& order) const;

    TRefList FNodeList;
    // The distinct texts and the open table that finds them; FTextList[0] is the empty text.
    std::deque<TText> FTexts;
    std::vector<const QString*> FTextList{&EmptyTextEntry.Text};
    std::vector<TTextSlot> FTextSlots;
    // The tree's range (none before the first node), the next free node slot and the end of
    // the usable part of the node side; the lowest child array and the lowest usable byte of
    // the child side.
    char* FRegion = nullptr;
    char* FNodeNext = nullptr;
    char* FNodeEnd = nullptr;
    char* FChildNext = nullptr;
    char* FChildEnd = nullptr;
    // Child arrays of each exact size left by nodes that grew, linked through their first slot.
    TRef FFreeChildren[TSourceTreeNode::LargestExactCapacity + 1] = {};
    TRef FFreeSlots = 0;
    // Nodes made by BuildNode and not listed yet.
    size_t FBuiltNodes = 0;
    // Roots of subtrees taken out with RemoveFromTree and not placed again.
    std::vector<TSourceTreeNode*> FDetached;
    TSourceTreeNodes* FParent = nullptr;
    qint32 FReferenceCounter = 0;
};

inline const QString& TSourceTreeNode::Text() const
{
    return FText & FixedSourceTextBit ? *SourceTreeDetail::FixedTexts[FText & ~FixedSourceTextBit]
                                      : *Owner()->FTextList[FText];
}

inline void TSourceTreeNode::AttachLast(TSourceTreeNode* AChild)
{
    const int count = Count();
    if (count == Capacity())
        Owner()->GrowChildren(this, count + 1);
    AChild->FParent = Ref();
    AChild->SetParentIndex(count);
    Children()[count] = AChild->Ref();
    SetCount(count + 1);
}
