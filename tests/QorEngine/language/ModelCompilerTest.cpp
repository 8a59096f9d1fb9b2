/*
 * Compiles small models from source text and checks that identifier leaves in the source tree then
 * hold positions in the flat node list instead of names. The first test takes the expected
 * positions from the compiled graphs, nodes and data items, turns them into decimal text and
 * compares them with the leaves below each kind of statement. It also pins down which names must
 * stay names. The second test checks the error list when names can't be resolved or the text
 * doesn't parse.
 */
#include "QorEngine/language/uModelCompiler.h"
#include "tests/QorEngine/TreeHelpers.h"

#include <gtest/gtest.h>

namespace {

// Graph row serves as a dataset type and a call target before it is declared, and klaar reads w,
// which is declared further down still, so names can only be resolved once the whole text is
// known.
const char* const Model = R"(model m;
graph main;
begin
  node start;
  var naam, n;
  dataset rows: row;
  begin
    ask naam;
    n := count(rows) + row;
    rows[0].r.w := naam;
    show(^naam, ^klaar);
    if n > 1 then goto klaar else runto klaar;
    call row; call row[n]; callnext row
  end;
  node klaar;
  begin
    n := w
  end;
end.
graph row;
begin
  node r;
  var w;
  begin
    interface w
  end;
end.
)";

// The leaf under the identifier of the first node of the kind that follows `from`.
TSourceTreeNode* LeafAfter(TSourceTreeNodes& tree, int from, TSourceTreeNodeType kind)
{
    // The flat list follows source order, so a scan from a node's first statement meets that
    // node's earliest match first.
    for (int i = from; i < tree.Count(); ++i)
        if (tree.GetItem(i)->NodeType() == kind)
            return FindNodeBySequence(tree.GetItem(i), {snIdentifier})->GetItem(0);
    // Callers use the result at once, so they may ask only for kinds that occur in Model after the
    // given position.
    return nullptr;
}

} // namespace

TEST(ModelCompiler, NamesBecomePositions)
{
    TCompiledModel model;
    ASSERT_TRUE(CompileModelSource(QString::fromUtf8(Model), model)) << qPrintable(model.Errors.join(u'\n'));
    TSourceTreeNodes& tree = *model.Tree;
    ASSERT_EQ(model.Graphs.size(), 2);
    const TCompiledGraph& main = model.Graphs[0];
    const TCompiledGraph& row = model.Graphs[1];
    EXPECT_EQ(tree.GetItem(main.SourceTreeIndex)->NodeType(), snGraph);
    const TCompiledNode& start = main.Nodes[0];
    const TCompiledNode& klaar = main.Nodes[1];
    EXPECT_EQ(tree.GetItem(start.SourceTreeIndex)->NodeType(), snNode);
    ASSERT_EQ(start.Data.size(), 3);
    // a data item's declaration stands just before its position, between the node and its statements
    for (const TCompiledData& data : start.Data) {
        // Index points at the leaf that holds the name; one position earlier stands the identifier
        // node that owns this leaf.
        EXPECT_EQ(tree.GetItem(data.Index - 1)->NodeType(), snIdentifier);
        EXPECT_GT(data.Index, start.SourceTreeIndex);
        EXPECT_LT(data.Index, start.StartStatementIndex);
    }
    EXPECT_EQ(tree.GetItem(start.Data[2].Index - 1)->Parent()->NodeType(), snGraph_typed_var);
    EXPECT_EQ(start.Data[2].DatasetName, "row");
    // This is the position of the first statement itself, here ask naam, not of the list around
    // it.
    EXPECT_EQ(tree.GetItem(start.StartStatementIndex)->NodeType(), snIO_statement);

    const QString naam = QString::number(start.Data[0].Index);
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snInterface)->Text(), naam);
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snAssignment_statement)->Text(),
              QString::number(start.Data[1].Index));
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snJump)->Text(),
              QString::number(klaar.SourceTreeIndex));
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snProceed)->Text(),
              QString::number(klaar.SourceTreeIndex));
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snCall)->Text(),
              QString::number(row.SourceTreeIndex));
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snIterate)->Text(),
              QString::number(row.SourceTreeIndex));
    EXPECT_EQ(LeafAfter(tree, start.StartStatementIndex, snCallNext)->Text(),
              QString::number(row.SourceTreeIndex));
    // the iteration expression is compiled too
    const TSourceTreeNode* iterate = FindNodeBySequence(tree.RootNode(), {snIterate, snIndexed_variable});
    // Child 0 of the indexed node is the graph's identifier and child 1 the expression in
    // brackets, so the n of row[n] must hold the position of start's second data item.
    EXPECT_EQ(FindNodeBySequence(iterate->GetItem(1), {snVariable_access, snIdentifier})->GetItem(0)->Text(),
              QString::number(start.Data[1].Index));
    // function names and the node and data names of a row field stay names; a graph
    // name read as a value is the graph's number; pointers name items, nodes or graphs
    TSourceTreeNode* function = FindNodeBySequence(tree.RootNode(), {snFunction, snIdentifier});
    EXPECT_EQ(function->GetItem(0)->Text(), "count");
    const TSourceTreeNode* field = FindNodeBySequence(tree.RootNode(), {snField_designator});
    // rows[0].r.w nests to the left: the outer designator has w as child 1, and its child 0 is the
    // designator of rows[0].r, which has r as child 1.
    EXPECT_EQ(field->GetItem(1)->GetItem(0)->Text(), "w");
    EXPECT_EQ(field->GetItem(0)->GetItem(1)->GetItem(0)->Text(), "r");
    const TSourceTreeNode* plus = FindNodeBySequence(tree.RootNode(), {snPlus});
    EXPECT_EQ(FindNodeBySequence(plus->GetItem(1), {snIdentifier})->GetItem(0)->Text(),
              QString::number(row.SourceTreeIndex));
    const TSourceTreeNode* show = FindNodeBySequence(tree.RootNode(), {snExternal_procedure});
    EXPECT_EQ(show->GetItem(0)->GetItem(0)->Text(), "show");
    EXPECT_EQ(show->GetItem(1)->GetItem(0)->GetItem(0)->GetItem(0)->Text(), naam);
    EXPECT_EQ(show->GetItem(1)->GetItem(1)->GetItem(0)->GetItem(0)->Text(),
              QString::number(klaar.SourceTreeIndex));
    // data declared elsewhere: w of graph row, read in node klaar
    const TSourceTreeNode* value = tree.GetItem(klaar.StartStatementIndex)->GetItem(1);
    EXPECT_EQ(FindNodeBySequence(const_cast<TSourceTreeNode*>(value), {snVariable_access, snIdentifier})
                  ->GetItem(0)
                  ->Text(),
              QString::number(row.Nodes[0].Data[0].Index));
    const QString listing = CompiledTreeListing(tree);
    // The second column is the line on which the node was built, 27 for the file because it is
    // finished on the last line of Model. The fourth is the parent's position: -1 for the root, 1
    // for the leaf m.
    EXPECT_EQ(listing.section(u'\n', 0, 0), "0\t27\t0\t-1\tsnFile\tfile");
    EXPECT_EQ(listing.section(u'\n', 2, 2), "2\t1\t2\t1\tsnIdentifier\tm");
}

TEST(ModelCompiler, UnknownNamesAndParseErrors)
{
    TCompiledModel model;
    // Each of the four source lines holds one unknown name. All are reported, in source order, so
    // the first bad name must not end the check.
    EXPECT_FALSE(
        CompileModelSource("model m; graph g; begin node n; dataset d: nope; begin\n goto elders;\n x := 1;\n"
                           " call niets\n end; end.",
                           model));
    EXPECT_EQ(model.Errors,
              QStringList({"Error Line 1: unknown graph (nope)", "Error Line 2: unknown node (elders)",
                           "Error Line 3: unknown variable (x)", "Error Line 4: unknown graph (niets)"}));
    // The same model object is compiled again, and its error list must be replaced, not extended.
    EXPECT_FALSE(CompileModelSource("model", model));
    EXPECT_EQ(model.Errors, QStringList({"Error Line 1: syntax error"}));
}
