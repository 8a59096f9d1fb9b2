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

class TSourceTreeNodes;

// A node lives in the storage of its tree: the tree creates it (Add, Insert) and frees it
// (Delete, Clear), so nodes are never created or deleted on their own. Texts are shared:
// a node points at one copy of each distinct text of its tree. Nodes are kept small (big
// models have millions): the tree is found from the page a node lives on, and counts,
// kind and flags share words.
class TSourceTreeNode {
public:
    TSourceTreeNode(const TSourceTreeNode&) = delete;
    TSourceTreeNode& operator=(const TSourceTreeNode&) = delete;

    // A node has at most this many children.
    static constexpr int MaxChildren = (1 << 24) - 2;

    int Count() const { return static_cast<int>(FCount); }
    // None when Index is not a child position.
    TSourceTreeNode* GetItem(int Index) const
    {
        return Index >= 0 && Index < Count() ? Children()[Index] : nullptr;
    }
    TSourceTreeNode* Item(int Index) const { return GetItem(Index); }
    void SetItem(int Index, TSourceTreeNode* Value);
    TSourceTreeNode* NextSibling() const;
    TSourceTreeNode* PriorSibling() const;

    TSourceTreeNode* Parent() const { return FParent; }
    void SetParent(TSourceTreeNode* Value);
    const QString& Text() const { return *FText; }
    void SetText(const QString& Value);
    TSourceTreeNodeType NodeType() const { return static_cast<TSourceTreeNodeType>(FNodeType); }
    void SetNodeType(TSourceTreeNodeType Value) { FNodeType = Value; }
    inline TSourceTreeNodes* Owner() const;
    int ParentIndex() const { return static_cast<int>(FParentIndex) - 1; }
    int Index() const { return FIndex; }
    quint32 Line() const { return FLine; }
    void SetLine(quint32 Value) { FLine = Value; }
    bool JustDie() const { return FJustDie; }

private:
    friend class TSourceTreeNodes;
    friend class TParser;

    // Capacity codes up to this one are the capacity itself; above it the array is a power
    // of two of at least LargeCapacity slots, and at least Capacity() of them are there.
    static constexpr quint32 LargestExactCapacity = 126;
    static constexpr int LargeCapacity = 128;

    explicit TSourceTreeNode(const QString* AText) : FText(AText) {}
    ~TSourceTreeNode() = default;
    int Capacity() const
    {
        if (FCapacityCode <= LargestExactCapacity)
            return static_cast<int>(FCapacityCode);
        return static_cast<int>(
            std::max<quint32>(LargeCapacity, std::bit_ceil(static_cast<quint32>(FCount))));
    }
    static constexpr quint32 InlineCapacity = 1;
    TSourceTreeNode* const* Children() const
    {
        return FCapacityCode == InlineCapacity ? &FOnlyChild : FChildList;
    }
    TSourceTreeNode** Children() { return FCapacityCode == InlineCapacity ? &FOnlyChild : FChildList; }
    void SetParentIndex(int Value) { FParentIndex = static_cast<quint32>(Value + 1); }
    // Appends without the checks of SetParent; for builders that attach fresh nodes.
    inline void AttachLast(TSourceTreeNode* AChild);
    void InsertChild(int Position, TSourceTreeNode* AChild);
    void DetachFromParent();
    void RenumberChildren(int From);
    bool IsAncestorOf(const TSourceTreeNode* ANode) const;
    void CheckNewParent(const TSourceTreeNode* Value) const;

    TSourceTreeNode* FParent = nullptr;
    const QString* FText;
    // The children: a node with room for one holds it here, else the array lives in the
    // tree's storage (most nodes have one child).
    union {
        TSourceTreeNode** FChildList = nullptr;
        TSourceTreeNode* FOnlyChild;
    };
    quint32 FCount : 24 = 0;
    quint32 FCapacityCode : 7 = 0;
    quint32 FJustDie : 1 = 0;
    // The position under the parent plus one; 0 without a parent.
    quint32 FParentIndex : 24 = 0;
    quint32 FNodeType : 8 = snFile;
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
    const QString& SharedText(QStringView AText) { return *InternText(AText); }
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
        return FNodeList.data()[Index];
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

    // A slab of storage: node pages or child arrays, handed out from front to back.
    struct TBlock {
        char* Data;
        size_t Size;
    };
    // Nodes live on pages of this size, aligned to it; a page starts with its tree.
    static constexpr size_t NodePageBytes = size_t(16) << 10;

    // The subtree of ANode in pre-order, without recursion (trees can be very deep).
    static std::vector<TSourceTreeNode*> SubtreePreOrder(TSourceTreeNode* ANode);

private:
    friend class TSourceTreeNode;
    friend class TParser;
    friend class TQorParser;
    // One slot of the table of texts: the text and its hash, no text when free.
    struct TTextSlot {
        const QString* Text = nullptr;
        quint32 Hash = 0;
    };
    static quint32 TextHash(QStringView AText);
    void GrowTexts(size_t Slots);
    [[noreturn]] static void IndexOutOfRange();
    // The tree's one copy of a text.
    const QString* InternText(QStringView AText);
    // A new node at the end of the flat list, attached as last child of AParent (unchecked);
    // room for Children children is made at once.
    TSourceTreeNode* NewNode(TSourceTreeNode* AParent, const QString* AText, TSourceTreeNodeType NodeType,
                             int Children = 0);
    // The same for a builder of a whole tree (the parser): the node is in no flat list until
    // ListBuiltNodes, which lists every node in pre-order from the root (Sort) or in the order
    // they were made; the tree must have been empty when building started.
    TSourceTreeNode* BuildNode(const QString* AText, TSourceTreeNodeType NodeType, int Children)
    {
        TSourceTreeNode* node = Allocate(AText);
        node->FNodeType = NodeType;
        if (Children > 0) {
            if (Children == static_cast<int>(TSourceTreeNode::InlineCapacity))
                node->FCapacityCode = TSourceTreeNode::InlineCapacity;
            else
                SetChildren(node, Children);
        }
        ++FBuiltNodes;
        return node;
    }
    void ListBuiltNodes(bool InTreeOrder);
    // A new node in this tree's storage, in no list and under no parent.
    TSourceTreeNode* Allocate(const QString* AText)
    {
        void* slot = FFreeSlots;
        if (slot)
            FFreeSlots = *static_cast<void**>(slot);
        else {
            if (FNodeEnd - FNodeNext < static_cast<ptrdiff_t>(sizeof(TSourceTreeNode)))
                NextNodePage();
            slot = FNodeNext;
            FNodeNext += sizeof(TSourceTreeNode);
        }
        return new (slot) TSourceTreeNode(AText);
    }
    void NextNodePage();
    void Release(TSourceTreeNode* ANode);
    TSourceTreeNode** AllocateChildren(int Capacity)
    {
        const size_t bytes = sizeof(TSourceTreeNode*) * static_cast<size_t>(Capacity);
        if (static_cast<size_t>(FChildEnd - FChildNext) < bytes)
            NextChildBlock(bytes);
        auto* result = reinterpret_cast<TSourceTreeNode**>(FChildNext);
        FChildNext += bytes;
        return result;
    }
    void NextChildBlock(size_t bytes);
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
    static void ListPreOrder(TSourceTreeNode* Root,
                             std::vector<TSourceTreeNode*, TLargeStorageAllocator<TSourceTreeNode*>>& order);

    std::vector<TSourceTreeNode*, TLargeStorageAllocator<TSourceTreeNode*>> FNodeList;
    // The distinct texts (a deque keeps their addresses) and the open table that finds them.
    std::deque<QString> FTexts;
    size_t FTextCount = 0;
    std::vector<TTextSlot> FTextSlots;
    std::vector<TBlock> FNodeBlocks;
    // The page slots are taken from, its next free slot and its end.
    char* FNodePage = nullptr;
    char* FNodeNext = nullptr;
    char* FNodeEnd = nullptr;
    std::vector<TBlock> FChildBlocks;
    char* FChildNext = nullptr;
    char* FChildEnd = nullptr;
    // Child arrays of each exact size left by nodes that grew, linked through their first slot.
    TSourceTreeNode** FFreeChildren[TSourceTreeNode::LargestExactCapacity + 1] = {};
    void* FFreeSlots = nullptr;
    // Nodes made by BuildNode and not listed yet.
    size_t FBuiltNodes = 0;
    // Roots of subtrees taken out with RemoveFromTree and not placed again.
    std::vector<TSourceTreeNode*> FDetached;
    TSourceTreeNodes* FParent = nullptr;
    qint32 FReferenceCounter = 0;
};

inline void TSourceTreeNode::AttachLast(TSourceTreeNode* AChild)
{
    const int count = Count();
    if (count == Capacity())
        Owner()->GrowChildren(this, count + 1);
    AChild->FParent = this;
    AChild->SetParentIndex(count);
    Children()[count] = AChild;
    FCount = static_cast<quint32>(count + 1);
}

inline TSourceTreeNodes* TSourceTreeNode::Owner() const
{
    const auto page = reinterpret_cast<quintptr>(this) & ~(quintptr(TSourceTreeNodes::NodePageBytes) - 1);
    return *reinterpret_cast<TSourceTreeNodes* const*>(page);
}
