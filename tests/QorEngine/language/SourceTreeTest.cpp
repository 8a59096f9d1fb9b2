#include "QorEngine/language/uSourceTree.h"

#include <gtest/gtest.h>

namespace {

// root(a(a1, a2), b)
struct Fixture {
    TSourceTreeNodes tree;
    TSourceTreeNode* root = tree.Add(nullptr, "root", snFile);
    TSourceTreeNode* a = tree.Add(root, "a", snList);
    TSourceTreeNode* a1 = tree.Add(a, "a1", snIdentifier);
    TSourceTreeNode* a2 = tree.Add(a, "a2", snIdentifier);
    TSourceTreeNode* b = tree.Add(root, "b", snList);
};

QString Children(const TSourceTreeNode* node)
{
    QStringList texts;
    for (int i = 0; i < node->Count(); ++i) {
        texts << node->GetItem(i)->Text();
        EXPECT_EQ(node->GetItem(i)->ParentIndex(), i);
        EXPECT_EQ(node->GetItem(i)->Parent(), node);
    }
    return texts.join(u' ');
}

void ExpectFlatIndexes(const TSourceTreeNodes& tree)
{
    for (int i = 0; i < tree.Count(); ++i)
        EXPECT_EQ(tree.GetItem(i)->Index(), i);
}

template <typename F> QString FailureOf(F&& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

TEST(SourceTree, RootNode)
{
    TSourceTreeNodes empty;
    EXPECT_EQ(empty.RootNode(), nullptr);
    // the first flat node is a leaf deep inside: the root is its topmost ancestor
    TSourceTreeNodes tree;
    TSourceTreeNode* leaf = tree.Add(nullptr, "leaf", snValue);
    TSourceTreeNode* middle = tree.Add(nullptr, "middle", snList);
    TSourceTreeNode* top = tree.Add(nullptr, "top", snFile);
    leaf->SetParent(middle);
    middle->SetParent(top);
    EXPECT_EQ(tree.RootNode(), top);
    tree.Sort();
    EXPECT_EQ(tree.GetItem(0), top);
    EXPECT_EQ(tree.GetItem(2), leaf);
    ExpectFlatIndexes(tree);
}

TEST(SourceTree, ChildAccessAndItsErrors)
{
    Fixture f;
    EXPECT_EQ(f.a->GetItem(1), f.a2);
    EXPECT_EQ(f.a->GetItem(2), nullptr);
    EXPECT_EQ(f.a->GetItem(-1), nullptr);
    EXPECT_EQ(FailureOf([&] { f.a->SetItem(2, f.b); }),
              "Error 1026; De gevraagde index 2 van de lijst childlist valt buiten de grenzen");
    EXPECT_EQ(FailureOf([&] { f.tree.GetItem(5); }), "Argument out of range");
    EXPECT_EQ(f.a1->NextSibling(), f.a2);
    EXPECT_EQ(f.a2->NextSibling(), nullptr);
    EXPECT_EQ(f.a2->PriorSibling(), f.a1);
    EXPECT_EQ(f.a1->PriorSibling(), nullptr);
    EXPECT_EQ(f.root->NextSibling(), nullptr);
    EXPECT_EQ(FailureOf([&] { f.root->PriorSibling(); }), "Error 1025; Er is geen ouder-node");
    // replacing a child moves the new one in and leaves the old one without parent
    f.a->SetItem(0, f.b);
    EXPECT_EQ(Children(f.a), "b a2");
    EXPECT_EQ(Children(f.root), "a");
    EXPECT_EQ(f.a1->Parent(), nullptr);
    EXPECT_EQ(f.a1->ParentIndex(), -1);
}

TEST(SourceTree, DeleteRenumbersFlatAndSiblingIndexes)
{
    Fixture f;
    TSourceTreeNode* b1 = f.tree.Add(f.b, "b1", snIdentifier);
    f.tree.Delete(f.a); // takes a1 and a2 along
    EXPECT_EQ(f.tree.Count(), 3);
    ExpectFlatIndexes(f.tree);
    EXPECT_EQ(Children(f.root), "b");
    EXPECT_EQ(f.tree.GetItem(2), b1);
    f.tree.Clear();
    EXPECT_EQ(f.tree.Count(), 0);
}

TEST(SourceTree, MoveToModesAndErrors)
{
    Fixture f;
    f.tree.MoveTo(f.a2, f.b, naAddChild);
    EXPECT_EQ(Children(f.a), "a1");
    EXPECT_EQ(Children(f.b), "a2");
    f.tree.MoveTo(f.a1, f.a2, naAddFirst);
    EXPECT_EQ(Children(f.b), "a1 a2");
    f.tree.MoveTo(f.b, f.a, naAddChildFirst);
    EXPECT_EQ(Children(f.a), "b");
    f.tree.MoveTo(f.a1, f.b, naAdd);
    EXPECT_EQ(Children(f.a), "b a1");
    // first child of a missing parent: the node only loses its parent
    f.tree.MoveTo(f.a1, f.root, naAddFirst);
    EXPECT_EQ(f.a1->Parent(), nullptr);
    EXPECT_EQ(FailureOf([&] { f.tree.MoveTo(nullptr, f.a, naAdd); }),
              "Error 1027; verplaatsen van een niet bestaande node is niet mogelijk");
    EXPECT_EQ(FailureOf([&] { f.tree.MoveTo(f.a, nullptr, naAdd); }),
              "Error 1029; verplaatsen naar een niet bestaande node is niet mogelijk");
    EXPECT_EQ(FailureOf([&] { f.tree.MoveTo(f.a, f.b, naInsert); }),
              "Error 1028; naInsert is niet geimplementeerd");
    // a node cannot go below itself; nothing changes
    EXPECT_EQ(FailureOf([&] { f.tree.MoveTo(f.a, f.b, naAddChild); }), "a node cannot be moved below itself");
    EXPECT_EQ(FailureOf([&] { f.b->SetParent(f.a2); }), "a node cannot be moved below itself");
    EXPECT_EQ(Children(f.a), "b");
    f.tree.MoveToParent(f.a1, f.b, 1);
    EXPECT_EQ(Children(f.b), "a2 a1");
    f.tree.MoveToParent(f.a1, f.b, 0);
    EXPECT_EQ(Children(f.b), "a1 a2");
}

TEST(SourceTree, InsertRemoveAndQueries)
{
    Fixture f;
    TSourceTreeNode* inserted = f.tree.Insert(1, f.a, snGoto_statement, "goto");
    EXPECT_EQ(Children(f.a), "a1 goto a2");
    EXPECT_EQ(f.tree.GetItem(f.tree.Count() - 1), inserted);
    EXPECT_EQ(FailureOf([&] { f.tree.Insert(0, nullptr, snList, "x"); }), "AParent is not assigned");
    EXPECT_EQ(FailureOf([&] { f.tree.Insert(0, f.a, nullptr); }), "SourceNode is not assigned");
    EXPECT_EQ(FailureOf([&] { f.tree.RemoveFromTree(nullptr); }), "ANode is nil");

    f.tree.RemoveFromTree(f.a);
    EXPECT_EQ(f.tree.Count(), 2);
    ExpectFlatIndexes(f.tree);
    EXPECT_EQ(Children(f.root), "b");
    // a removed subtree can come back, whole, at another place
    f.tree.Insert(0, f.b, f.a);
    EXPECT_EQ(f.tree.Count(), 6);
    ExpectFlatIndexes(f.tree);
    EXPECT_EQ(Children(f.b), "a");
    EXPECT_TRUE(f.tree.NodeExists(f.root, {0, 0, 2}));
    EXPECT_FALSE(f.tree.NodeExists(f.root, {0, 0, 3}));
    EXPECT_FALSE(f.tree.NodeExists(nullptr, {}));
    EXPECT_EQ(f.tree.ActionCount(), 1);
    f.tree.Sort();
    ExpectFlatIndexes(f.tree);
    EXPECT_EQ(f.tree.GetItem(3)->Text(), "a1");
}

// A node's children start in the node itself and move to arrays of growing size, also past
// the sizes kept exactly; their positions stay right through inserts and deletes.
TEST(SourceTree, ChildListsGrowFromOneInPlaceToLargeArrays)
{
    TSourceTreeNodes tree;
    TSourceTreeNode* root = tree.Add(nullptr, "root", snFile);
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        tree.Add(root, QString::number(i), snValue);
        expected << QString::number(i);
        if (i == 0 || i == 1 || i == 126 || i == 127 || i == 128 || i == 255 || i == 299) {
            ASSERT_EQ(Children(root), expected.join(u' ')) << i;
        }
    }
    // one in front at the edge of the exact sizes, one from the middle out
    tree.MoveToParent(root->GetItem(299), root, 0);
    expected.move(299, 0);
    tree.Delete(root->GetItem(150));
    expected.removeAt(150);
    EXPECT_EQ(Children(root), expected.join(u' '));
    EXPECT_EQ(root->GetItem(0)->NextSibling(), root->GetItem(1));
    EXPECT_EQ(root->GetItem(298)->PriorSibling(), root->GetItem(297));
    EXPECT_EQ(root->GetItem(298)->NextSibling(), nullptr);
    // room made at once for many children, as a reader of stored trees asks
    TSourceTreeNode* wide = tree.AddShared(root, tree.SharedText(u"wide"), snList, 200);
    for (int i = 0; i < 200; ++i)
        tree.AddShared(wide, tree.SharedText(QString::number(i)), snValue, 0);
    EXPECT_EQ(wide->Count(), 200);
    EXPECT_EQ(wide->GetItem(199)->ParentIndex(), 199);
    TSourceTreeNode* next = tree.Add(root, "next", snList);
    tree.Add(next, "x", snValue);
    tree.Add(next, "y", snValue);
    QStringList wideTexts;
    for (int i = 0; i < 260; ++i) {
        if (i >= 200)
            tree.AddShared(wide, tree.SharedText(QString::number(i)), snValue, 0);
        wideTexts << QString::number(i);
    }
    EXPECT_EQ(Children(wide), wideTexts.join(u' '));
    EXPECT_EQ(Children(next), "x y");
    EXPECT_EQ(&wide->GetItem(7)->Text(), &root->GetItem(8)->Text()); // "7", one copy
    ExpectFlatIndexes(tree);
}

// Nodes of a big tree live on many pages; each still knows its tree, and a node of another
// tree is copied in rather than shared.
TEST(SourceTree, EveryNodeKnowsItsTreeAcrossPages)
{
    TSourceTreeNodes tree;
    TSourceTreeNode* root = tree.Add(nullptr, "root", snFile);
    TSourceTreeNode* parent = root;
    for (int i = 1; i < 120000; ++i)
        parent = tree.Add(i % 7 == 0 ? root : parent, "n", snList);
    ASSERT_EQ(tree.Count(), 120000);
    for (int i = 0; i < tree.Count(); ++i)
        ASSERT_EQ(tree.GetItem(i)->Owner(), &tree) << i;
    TSourceTreeNodes other;
    TSourceTreeNode* stranger = other.Add(nullptr, "stranger", snList);
    other.Add(stranger, "child", snValue);
    EXPECT_EQ(FailureOf([&] { root->GetItem(0)->SetParent(stranger); }),
              "a node cannot be moved to another tree");
    TSourceTreeNode* copy = tree.Insert(0, root, stranger);
    EXPECT_EQ(copy->Owner(), &tree);
    EXPECT_EQ(copy->GetItem(0)->Owner(), &tree);
    EXPECT_EQ(copy->GetItem(0)->Text(), "child");
    EXPECT_EQ(other.Count(), 0);
    tree.Sort();
    ExpectFlatIndexes(tree);
    EXPECT_EQ(tree.GetItem(1), copy);
}

// A freed tree leaves its storage to the next one: a tree made in it starts empty, and
// trees alive side by side each keep their own nodes and texts.
TEST(SourceTree, TreesMadeInTheStorageOfFreedOnesStartEmpty)
{
    auto fill = [](TSourceTreeNodes& tree, const QString& prefix, int nodes) {
        TSourceTreeNode* root = tree.Add(nullptr, prefix, snFile);
        for (int i = 1; i < nodes; ++i)
            tree.Add(i % 3 == 1 ? root : root->GetItem(root->Count() - 1), prefix + QString::number(i % 50),
                     snValue);
    };
    auto check = [](const TSourceTreeNodes& tree, const QString& prefix, int nodes) {
        ASSERT_EQ(tree.Count(), nodes);
        EXPECT_EQ(tree.RootNode(), tree.GetItem(0));
        EXPECT_EQ(tree.RootNode()->Count(), (nodes + 1) / 3);
        for (int i = 0; i < tree.Count(); ++i) {
            const TSourceTreeNode* node = tree.GetItem(i);
            ASSERT_EQ(node->Owner(), &tree) << i;
            ASSERT_EQ(node->Index(), i);
            ASSERT_TRUE(node->Text().startsWith(prefix)) << qPrintable(node->Text());
        }
    };
    {
        TSourceTreeNodes big;
        fill(big, "a", 200000);
        check(big, "a", 200000);
    }
    TSourceTreeNodes small, large;
    fill(small, "b", 1000);
    fill(large, "c", 150000);
    check(small, "b", 1000);
    check(large, "c", 150000);
    small.Clear();
    EXPECT_EQ(small.Count(), 0);
    EXPECT_EQ(small.RootNode(), nullptr);
    fill(small, "d", 10);
    check(small, "d", 10);
    check(large, "c", 150000);
}
