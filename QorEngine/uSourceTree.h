// The source tree of a rule model: one owner (TSourceTreeNodes) with a flat list of
// every node, and the nodes themselves with their ordered children. The parser builds
// it, model files store it, the interpreter and evaluator walk it by flat position.
#pragma once

#include "common/Exception.h"

#include <QList>
#include <QString>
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

class TSourceTreeNodes;

class TSourceTreeNode {
public:
    explicit TSourceTreeNode(TSourceTreeNodes* AOwner);
    // Frees the subtree and unlinks it from its parent and from the owner's flat list,
    // unless the whole tree is being cleared.
    ~TSourceTreeNode();
    TSourceTreeNode(const TSourceTreeNode&) = delete;
    TSourceTreeNode& operator=(const TSourceTreeNode&) = delete;

    int Count() const { return static_cast<int>(FChildList.size()); }
    // None when Index is not a child position.
    TSourceTreeNode* GetItem(int Index) const;
    TSourceTreeNode* Item(int Index) const { return GetItem(Index); }
    void SetItem(int Index, TSourceTreeNode* Value);
    TSourceTreeNode* NextSibling() const;
    TSourceTreeNode* PriorSibling() const;

    TSourceTreeNode* Parent() const { return FParent; }
    void SetParent(TSourceTreeNode* Value);
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    TSourceTreeNodeType NodeType() const { return FNodeType; }
    void SetNodeType(TSourceTreeNodeType Value) { FNodeType = Value; }
    TSourceTreeNodes* Owner() const { return FOwner; }
    int ParentIndex() const { return FParentIndex; }
    int Index() const { return FIndex; }
    quint32 Line() const { return FLine; }
    void SetLine(quint32 Value) { FLine = Value; }
    bool JustDie() const { return FJustDie; }

private:
    friend class TSourceTreeNodes;
    friend class TParser;
    // Appends without the checks of SetParent; for builders that attach fresh nodes.
    void AttachLast(TSourceTreeNode* AChild);
    void DetachFromParent();
    void RenumberChildren(int From);
    bool IsAncestorOf(const TSourceTreeNode* ANode) const;

    TSourceTreeNode* FParent = nullptr;
    QString FText;
    std::vector<TSourceTreeNode*> FChildList;
    TSourceTreeNodes* FOwner;
    qint32 FParentIndex = -1;
    qint32 FIndex = -1;
    quint32 FLine = 0;
    bool FJustDie = false;
    TSourceTreeNodeType FNodeType = snFile;
};

class TSourceTreeNodes {
public:
    TSourceTreeNodes() = default;
    ~TSourceTreeNodes();
    TSourceTreeNodes(const TSourceTreeNodes&) = delete;
    TSourceTreeNodes& operator=(const TSourceTreeNodes&) = delete;

    TSourceTreeNode* Add(TSourceTreeNode* AParent, const QString& AText, TSourceTreeNodeType NodeType);
    int Count() const { return static_cast<int>(FNodeList.size()); }
    TSourceTreeNode* GetItem(int Index) const;
    TSourceTreeNode* Item(int Index) const { return GetItem(Index); }
    TSourceTreeNode* RootNode() const;
    void Clear();
    void Delete(TSourceTreeNode* ANode);
    void MoveTo(TSourceTreeNode* ANode, TSourceTreeNode* TargetNode, TNodeAddMode AMode);
    void MoveToParent(TSourceTreeNode* ANode, TSourceTreeNode* TargetNode, int AIndex);
    // Renumbers the tree in pre-order from the root and reorders the flat list to match.
    void Sort();

    TSourceTreeNode* Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNodeType NodeType,
                            const QString& AText);
    TSourceTreeNode* Insert(int Index, TSourceTreeNode* AParent, TSourceTreeNode* SourceNode);
    // Takes the node and its subtree out of the flat list and its parent without freeing them;
    // the caller owns them afterwards (or hands them to Insert).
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
    // A new node at the end of the flat list, attached as last child of AParent (unchecked).
    TSourceTreeNode* NewNode(TSourceTreeNode* AParent, const QString& AText, TSourceTreeNodeType NodeType);
    // Takes the marked nodes (FIndex set to -1) out of the flat list in one pass.
    void CompactFlatList();
    void AppendSubtree(TSourceTreeNode* ANode);

    std::vector<TSourceTreeNode*> FNodeList;
    TSourceTreeNodes* FParent = nullptr;
    qint32 FReferenceCounter = 0;
};
