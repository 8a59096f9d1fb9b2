/*
 * Keeps source nodes in two structures at once: a tree of child lists, and a flat list in
 * TSourceTreeNodes that holds the listed nodes and frees them. FParent and FParentIndex give a
 * node's place in the tree, FIndex its place in the flat list, with -1 for a node that is not
 * listed. Moves change only the tree; new and inserted nodes go to the end of the flat list, so
 * its order can differ from the tree until Sort() is called. A change of place first detaches the
 * node, then links it and renumbers the siblings behind it.
 */
#include "QorEngine/uSourceTree.h"

#include <algorithm>
#include <cassert>

namespace {

// Indexed by the enum value, so the order must follow TSourceTreeNodeType exactly. The fixed size
// rejects a surplus name at compile time, but a missing one would leave a null pointer at the end.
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

} // namespace

QString SourceTreeNodeTypeName(TSourceTreeNodeType NodeType)
{
    // A value past the table is given as its number, so that a message can still show it.
    if (NodeType >= SourceTreeNodeTypeCount)
        return QString::number(NodeType);
    return QString::fromLatin1(TypeNames[NodeType]);
}

// ---------------------------------------------------------------------------------------------
// TSourceTreeNode

TSourceTreeNode::TSourceTreeNode(TSourceTreeNodes* AOwner) : FOwner(AOwner) {}

// Deleting a node deletes its whole subtree and takes it out of the tree and the flat list.
// FJustDie marks a node whose links are already being dealt with, by Clear() or by the destructor
// of a node above it; its own destructor then does nothing more.
TSourceTreeNode::~TSourceTreeNode()
{
    if (FJustDie)
        return;
    // One pass over the flat list for the whole subtree: the same result as unlinking the
    // nodes one by one, without the quadratic renumbering.
    std::vector<TSourceTreeNode*> nodes = TSourceTreeNodes::SubtreePreOrder(this);
    // Must come while the parent still exists, since the parent's child list and the later
    // siblings are changed.
    DetachFromParent();
    bool inList = false;
    for (TSourceTreeNode* node : nodes) {
        // Marks the nodes and takes their index away before one is deleted, because
        // CompactFlatList() reads FIndex from the entries and must find them alive.
        node->FJustDie = true;
        if (node->FIndex >= 0) {
            inList = true;
            node->FIndex = -1;
        }
    }
    if (inList && FOwner)
        FOwner->CompactFlatList();
    // The node itself is already being destroyed and is left out; the others return at once from
    // their destructor because of FJustDie.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (*it != this)
            delete *it;
}

// An index out of range gives null here, while TSourceTreeNodes::GetItem() throws. The sibling
// methods and NodeExists() rely on the null.
TSourceTreeNode* TSourceTreeNode::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FChildList[static_cast<size_t>(Index)];
}

// Puts Value in the place of the child at Index. The replaced child is not deleted: it becomes
// parentless, and the flat list is left as it was.
void TSourceTreeNode::SetItem(int Index, TSourceTreeNode* Value)
{
    if (Index < 0 || Index >= Count())
        throw ESourceTreeError(
            QStringLiteral("Error 1026; De gevraagde index %1 van de lijst %2 valt buiten de grenzen")
                .arg(Index)
                .arg(QStringLiteral("childlist")));
    QorAssert(Value != nullptr, QStringLiteral("ANode is nil"));
    TSourceTreeNode* old = FChildList[static_cast<size_t>(Index)];
    if (old == Value)
        return;
    // Tested before the first change, so a refused call leaves the tree intact.
    if (Value == this || Value->IsAncestorOf(this))
        throw ESourceTreeError(MovedBelowItself);
    // With children A, B, C, SetItem(2, A) first leaves B, C; C now has index 1, A takes that
    // place and the result is B, A.
    Value->DetachFromParent();
    // Detaching may have moved the old child when Value was an earlier sibling.
    const size_t position = static_cast<size_t>(old->FParentIndex);
    FChildList[position] = Value;
    Value->FParent = this;
    Value->FParentIndex = old->FParentIndex;
    old->FParent = nullptr;
    old->FParentIndex = -1;
}

TSourceTreeNode* TSourceTreeNode::NextSibling() const
{
    if (!FParent)
        return nullptr;
    // For the last child the index equals Count(), and GetItem() answers null.
    return FParent->GetItem(FParentIndex + 1);
}

TSourceTreeNode* TSourceTreeNode::PriorSibling() const
{
    if (!FParent)
        throw ESourceTreeError(QStringLiteral("Error 1025; Er is geen ouder-node"));
    // For the first child this asks for index -1 and gets null. Only a missing parent throws,
    // unlike in NextSibling().
    return FParent->GetItem(FParentIndex - 1);
}

void TSourceTreeNode::SetParent(TSourceTreeNode* Value)
{
    // The present parent again is no move: the node keeps its position and does not go to the end.
    if (Value == FParent)
        return;
    if (Value && (Value == this || IsAncestorOf(Value)))
        throw ESourceTreeError(MovedBelowItself);
    // With a null Value the node ends here as a parentless one and keeps its entry in the flat
    // list.
    DetachFromParent();
    if (Value)
        Value->AttachLast(this);
}

// Expects a child that has no parent at this moment; the callers pass a new node or detach it
// first. Otherwise the former parent would still list it.
void TSourceTreeNode::AttachLast(TSourceTreeNode* AChild)
{
    AChild->FParent = this;
    // The size before the push is the position the child is about to get.
    AChild->FParentIndex = static_cast<qint32>(FChildList.size());
    FChildList.push_back(AChild);
}

void TSourceTreeNode::DetachFromParent()
{
    if (!FParent)
        return;
    std::vector<TSourceTreeNode*>& siblings = FParent->FChildList;
    // The invariant behind the child lists: a child's FParentIndex is its real position in the
    // parent's list. The erase below trusts it instead of searching.
    assert(FParentIndex >= 0 && static_cast<size_t>(FParentIndex) < siblings.size() &&
           siblings[static_cast<size_t>(FParentIndex)] == this);
    siblings.erase(siblings.begin() + FParentIndex);
    // Only the siblings behind the gap have moved: without B, the list A, B, C, D gives C index 1
    // and D index 2. FParentIndex is still needed here, so it is reset afterwards.
    FParent->RenumberChildren(FParentIndex);
    FParent = nullptr;
    FParentIndex = -1;
}

void TSourceTreeNode::RenumberChildren(int From)
{
    for (size_t i = static_cast<size_t>(std::max(From, 0)); i < FChildList.size(); ++i)
        FChildList[i]->FParentIndex = static_cast<qint32>(i);
}

// Climbs from ANode to the top, so the cost is the depth of ANode. A node is not its own ancestor,
// which is why the callers test for equality separately; null gives false.
bool TSourceTreeNode::IsAncestorOf(const TSourceTreeNode* ANode) const
{
    for (const TSourceTreeNode* node = ANode ? ANode->FParent : nullptr; node; node = node->FParent)
        if (node == this)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// TSourceTreeNodes

TSourceTreeNodes::~TSourceTreeNodes()
{
    Clear();
}

TSourceTreeNode* TSourceTreeNodes::NewNode(TSourceTreeNode* AParent, const QString& AText,
                                           TSourceTreeNodeType NodeType)
{
    auto* node = new TSourceTreeNode(this);
    node->FText = AText;
    node->FNodeType = NodeType;
    // Taken before the push, so it is the position of the new entry.
    node->FIndex = static_cast<qint32>(FNodeList.size());
    FNodeList.push_back(node);
    // Without a parent the node stands alone in the tree but is listed, and so freed by Clear(),
    // like the others.
    if (AParent)
        AParent->AttachLast(node);
    return node;
}

TSourceTreeNode* TSourceTreeNodes::Add(TSourceTreeNode* AParent, const QString& AText,
                                       TSourceTreeNodeType NodeType)
{
    return NewNode(AParent, AText, NodeType);
}

TSourceTreeNode* TSourceTreeNodes::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw ESourceTreeError(QStringLiteral("Argument out of range"));
    return FNodeList[static_cast<size_t>(Index)];
}

// Climbs from the first flat entry, so the root is found even when that entry has been moved below
// another node. With several parentless nodes it is the top of that entry's tree which counts.
TSourceTreeNode* TSourceTreeNodes::RootNode() const
{
    if (FNodeList.empty())
        return nullptr;
    TSourceTreeNode* node = FNodeList.front();
    while (node->FParent)
        node = node->FParent;
    return node;
}

void TSourceTreeNodes::Clear()
{
    // All entries are marked before the first delete. Otherwise a destructor would delete its
    // subtree and shrink FNodeList while the loop below still runs over it.
    for (TSourceTreeNode* node : FNodeList)
        node->FJustDie = true;
    for (auto it = FNodeList.rbegin(); it != FNodeList.rend(); ++it)
        delete *it;
    FNodeList.clear();
}

void TSourceTreeNodes::Delete(TSourceTreeNode* ANode)
{
    // The destructor takes the subtree out of both structures, so pointers to nodes below ANode
    // become invalid too. Null is allowed.
    delete ANode;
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
    // naAdd and naAddFirst make the node the last or first child of the target's parent, not a
    // direct neighbour of the target. The parent is read before the detaching, which would clear
    // it if the target were ANode itself. A parentless target makes ANode parentless too.
    TSourceTreeNode* newParent =
        (AMode == naAddChild || AMode == naAddChildFirst) ? TargetNode : TargetNode->FParent;
    if (newParent && (newParent == ANode || ANode->IsAncestorOf(newParent)))
        throw ESourceTreeError(MovedBelowItself);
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
        if (newParent) {
            newParent->FChildList.insert(newParent->FChildList.begin(), ANode);
            ANode->FParent = newParent;
            // The children have shifted by one, and this also gives ANode its index 0.
            newParent->RenumberChildren(0);
        }
        break;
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
    if (TargetNode == ANode || ANode->IsAncestorOf(TargetNode))
        throw ESourceTreeError(MovedBelowItself);
    // Detached before the position is clamped, because Count() drops by one if the node was
    // already a child of the target. With A, B, C, moving A to index 2 gives B, C, A; index 99
    // gives the same and a negative index means the front.
    ANode->DetachFromParent();
    const int position = std::clamp(AIndex, 0, TargetNode->Count());
    TargetNode->FChildList.insert(TargetNode->FChildList.begin() + position, ANode);
    ANode->FParent = TargetNode;
    TargetNode->RenumberChildren(position);
}

// Lists a node before its children and the children from first to last, with a stack of its own so
// that deep trees need no recursion. Null gives an empty list.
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
        // Pushed in reverse so that the first child is popped first. For R with children A and B,
        // and X below A, the result is R, A, X, B.
        for (auto it = node->FChildList.rbegin(); it != node->FChildList.rend(); ++it)
            stack.push_back(*it);
    }
    return result;
}

// Brings the flat list into the pre-order of the tree, so that FIndex follows the source structure
// again.
void TSourceTreeNodes::Sort()
{
    TSourceTreeNode* root = RootNode();
    if (!root)
        return;
    std::vector<TSourceTreeNode*> order = SubtreePreOrder(root);
    if (order.size() < FNodeList.size()) {
        // Nodes outside the root's tree keep their relative order after it.
        for (TSourceTreeNode* node : order)
            node->FIndex = -1;
        // The tree's nodes were set to -1 just above, so an index of 0 or more singles out the
        // nodes still to be appended. The loop below gives them all a valid index again.
        for (TSourceTreeNode* node : FNodeList)
            if (node->FIndex >= 0)
                order.push_back(node);
    }
    assert(order.size() == FNodeList.size());
    FNodeList = std::move(order);
    for (size_t i = 0; i < FNodeList.size(); ++i) {
        TSourceTreeNode* node = FNodeList[i];
        node->FIndex = static_cast<qint32>(i);
        node->RenumberChildren(0);
    }
    root->FParentIndex = -1;
}

// Drops the entries whose FIndex is negative and renumbers the rest in one pass, without deleting
// a node. With the middle one of three entries marked, the third moves to place 1 and the size
// becomes 2.
void TSourceTreeNodes::CompactFlatList()
{
    size_t out = 0;
    for (size_t i = 0; i < FNodeList.size(); ++i) {
        TSourceTreeNode* node = FNodeList[i];
        if (node->FIndex < 0)
            continue;
        node->FIndex = static_cast<qint32>(out);
        // The write position never passes the read position, so no entry is overwritten before it
        // is read.
        FNodeList[out++] = node;
    }
    FNodeList.resize(out);
}

// Does not look whether a node is already listed; Insert() removes a listed node first.
void TSourceTreeNodes::AppendSubtree(TSourceTreeNode* ANode)
{
    for (TSourceTreeNode* node : SubtreePreOrder(ANode)) {
        node->FOwner = this;
        node->FIndex = static_cast<qint32>(FNodeList.size());
        FNodeList.push_back(node);
    }
}

TSourceTreeNode* TSourceTreeNodes::Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNodeType NodeType,
                                          const QString& AText)
{
    QorAssert(AParent != nullptr, QStringLiteral("AParent is not assigned"));
    auto* node = new TSourceTreeNode(this);
    node->FText = AText;
    node->FNodeType = NodeType;
    return Insert(Index, AParent, node);
}

// Takes over a node with its subtree, from this list or another one, and puts it below AParent.
// The subtree goes to the end of the flat list whatever Index is, so Sort() is needed if the flat
// order matters.
TSourceTreeNode* TSourceTreeNodes::Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNode* SourceNode)
{
    QorAssert(AParent != nullptr, QStringLiteral("AParent is not assigned"));
    QorAssert(SourceNode != nullptr, QStringLiteral("SourceNode is not assigned"));
    if (AParent == SourceNode || SourceNode->IsAncestorOf(AParent))
        throw ESourceTreeError(MovedBelowItself);
    // A node still listed somewhere leaves that list first, so that no node is listed twice.
    if (SourceNode->FIndex >= 0 && SourceNode->FOwner)
        SourceNode->FOwner->RemoveFromTree(SourceNode);
    // Needed for a node that is not listed but still hangs below a parent; after RemoveFromTree()
    // it does nothing.
    SourceNode->DetachFromParent();
    // Clamped after the detaching, since AParent may just have lost this very child.
    const int position = std::clamp(Index, 0, AParent->Count());
    AParent->FChildList.insert(AParent->FChildList.begin() + position, SourceNode);
    SourceNode->FParent = AParent;
    AParent->RenumberChildren(position);
    AppendSubtree(SourceNode);
    return SourceNode;
}

// Takes a subtree out of the tree and the list without deleting it. Its nodes stay linked to each
// other but have no owner, so Clear() no longer frees them and the caller must insert or delete
// the subtree.
void TSourceTreeNodes::RemoveFromTree(TSourceTreeNode* ANode)
{
    QorAssert(ANode != nullptr, QStringLiteral("ANode is nil"));
    ANode->DetachFromParent();
    bool inList = false;
    for (TSourceTreeNode* node : SubtreePreOrder(ANode)) {
        if (node->FIndex >= 0 && node->FOwner == this) {
            node->FIndex = -1;
            inList = true;
        }
        node->FOwner = nullptr;
    }
    if (inList)
        CompactFlatList();
}

// Follows child indexes downward from ANode: the path 1, 0 asks for the first child of its second
// child. An empty path is true for any node but null.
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
    // Counts over the flat list, so listed nodes outside the root's tree count as well.
    return static_cast<int>(
        std::count_if(FNodeList.begin(), FNodeList.end(), [](const TSourceTreeNode* node) {
            return node->FNodeType == snGoto_statement || node->FNodeType == snIO_statement ||
                   node->FNodeType == snAssignment_statement;
        }));
}
