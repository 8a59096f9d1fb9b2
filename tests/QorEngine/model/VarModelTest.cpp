// The value model and the dataset text: exact writing, the reader's tolerance, markup in
// values, visible-row numbering and the lookups by name.
#include "QorEngine/model/uVarModelMethods.h"

#include <gtest/gtest.h>

namespace {

// Two rows "r" with nodes "n" (cells a, b) and "m" (cell c).
std::unique_ptr<TVarModel> SmallModel()
{
    // Values encode their place: row times ten plus 1, 2 or 3, so row 0 holds 1, 2, 3 and row 1
    // holds 11, 12, 13. A lookup that lands in the wrong row or cell therefore shows in the value
    // itself.
    auto m = std::make_unique<TVarModel>();
    m->SetName(QStringLiteral("ds"));
    for (int row = 0; row < 2; ++row) {
        m->AddGraph(QStringLiteral("r"), tsNormal, tvVisible, -1);
        // No position is passed: AddNode works on the row just added and AddData on the node just
        // added, so the order of these calls decides the structure.
        m->AddNode(QStringLiteral("n"));
        m->AddData(QStringLiteral("a"), QString::number(row * 10 + 1));
        m->AddData(QStringLiteral("b"), QString::number(row * 10 + 2));
        m->AddNode(QStringLiteral("m"));
        m->AddData(QStringLiteral("c"), QString::number(row * 10 + 3));
    }
    return m;
}

// Text that the reader refuses gives a marker that no written dataset can equal, so a comparison
// fails with a readable message instead of dereferencing null.
QString RoundTrip(const QString& text)
{
    auto m = StringToVarModel(text);
    return m ? VarModelToString(m.get()) : QStringLiteral("<none>");
}

// Flattens the cells in text order across nodes and rows, so that a cell smuggled in anywhere
// changes the size or shifts the indexes. With SmallModel the result has six entries, and index 1
// is cell b of row 0. The records are copies and do not depend on the model afterwards.
std::vector<TDataRec> AllCells(const TVarModel& m)
{
    std::vector<TDataRec> cells;
    for (int i = 0; i < m.GraphCount(); ++i)
        for (const TNodeRec& n : m.GraphRef(i).Nodes)
            for (const TDataRec& d : n.Datas)
                cells.push_back(d);
    return cells;
}

} // namespace

TEST(DatasetText, WritesTheExactForm)
{
    auto m = SmallModel();
    // Row 1 gets the less usual words, and the expected text shows that they are not simply the
    // enum names: tsDeleted is written as "delete".
    m->SetTupleStatus(1, tsDeleted);
    m->SetTupleVisibility(1, tvInvisible);
    // A negative number set afterwards is written as it is. Only the -1 passed to AddGraph means
    // "use the position", which is why row 1 is written with iteration 1.
    m->SetGraphIteration(0, -3);
    EXPECT_EQ(VarModelToString(m.get()),
              "<dataset name=\"ds\">"
              "<graph iteration=\"-3\" name=\"r\" tuplestatus=\"normal\" visibility=\"visible\">"
              "<node name=\"n\"><data name=\"a\">1</data><data name=\"b\">2</data></node>"
              "<node name=\"m\"><data name=\"c\">3</data></node></graph>"
              "<graph iteration=\"1\" name=\"r\" tuplestatus=\"delete\" visibility=\"invisible\">"
              "<node name=\"n\"><data name=\"a\">11</data><data name=\"b\">12</data></node>"
              "<node name=\"m\"><data name=\"c\">13</data></node></graph>"
              "</dataset>");
    // Writing leaves the last row and node written current.
    EXPECT_EQ(m->CurrentGraph(), 1);
    EXPECT_EQ(m->CurrentNode(), 1);
    // A null model is an error and does not yield an empty text.
    EXPECT_THROW(VarModelToString(nullptr), Exception);
}

TEST(DatasetText, WriteReadWriteGivesTheSameBytes)
{
    // The text of a whole dataset serves as a cell value below, so the outer writer and reader
    // have to keep inner markup apart from their own.
    auto inner = SmallModel();
    const QString innerText = VarModelToString(inner.get());

    auto m = std::make_unique<TVarModel>();
    m->SetName(QStringLiteral("outer"));
    // An explicit iteration is kept even where it differs from the position: this row is at 0 and
    // must read back as 7.
    m->AddGraph(QStringLiteral("empty"), tsNew, tvVisible, 7); // a row without nodes
    m->AddGraph(QStringLiteral("row"), tsDeleted, tvInvisible, -1);
    m->AddNode(QStringLiteral("node"));
    m->AddData(QStringLiteral("nested"), innerText);
    m->AddData(QStringLiteral("plain"), QStringLiteral("x"));
    m->AddData(QStringLiteral("empty"), QString());
    m->AddNode(QStringLiteral("nocells"));
    const QString text = VarModelToString(m.get());

    auto back = StringToVarModel(text);
    ASSERT_TRUE(back);
    // Comparing the whole text covers every written attribute at once; the checks after it pin
    // down single fields, so that a mistake shared by writer and reader is still seen.
    EXPECT_EQ(VarModelToString(back.get()), text);
    EXPECT_EQ(back->GraphCount(), 2);
    EXPECT_EQ(back->GetGraph(0).Iteration, 7);
    EXPECT_TRUE(back->GetGraph(0).Nodes.empty());
    EXPECT_EQ(back->GetGraph(1).TupleStatus, tsDeleted);
    EXPECT_EQ(back->GetGraph(1).TupleVisibility, tvInvisible);
    EXPECT_EQ(back->GetData(1, 0, 0).Value, innerText);
    // QString compares a null and an empty string as equal, so this asks for an empty value and
    // does not tell the two apart.
    EXPECT_EQ(back->GetData(1, 0, 2).Value, QString());
    // Row 0 is visible and row 1 is not, so the reader has to build the visible-row list from the
    // visibility attribute for this count to be 1.
    EXPECT_EQ(back->ExternalGraphCount(), 1);
    EXPECT_TRUE(back->InternalIDListValid());

    // A dataset nested two levels deep.
    auto twice = std::make_unique<TVarModel>();
    twice->SetName(QStringLiteral("top"));
    twice->AddGraph(QStringLiteral("t"), tsNormal, tvVisible, -1);
    twice->AddNode(QStringLiteral("n"));
    twice->AddData(QStringLiteral("d"), text);
    const QString twiceText = VarModelToString(twice.get());
    EXPECT_EQ(RoundTrip(twiceText), twiceText);
    // The equal text above could also come from a value left partly decoded. This check asks for
    // the middle dataset's exact text as the cell value.
    EXPECT_EQ(StringToVarModel(twiceText)->GetData(0, 0, 0).Value, text);
}

TEST(DatasetText, EmptyDatasetAndRowsWithoutNodes)
{
    const QString empty = QStringLiteral("<dataset name=\"x\"></dataset>");
    auto m = StringToVarModel(empty);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Name(), "x");
    EXPECT_EQ(m->GraphCount(), 0);
    EXPECT_EQ(VarModelToString(m.get()), empty);

    // The row without nodes comes first on purpose: the reader must close it properly and still
    // attach node n to the second row.
    const QString rows = QStringLiteral(
        "<dataset name=\"x\"><graph iteration=\"0\" name=\"a\" tuplestatus=\"new\" visibility=\"visible\">"
        "</graph><graph iteration=\"1\" name=\"b\" tuplestatus=\"normal\" visibility=\"visible\">"
        "<node name=\"n\"><data name=\"d\">v</data></node></graph></dataset>");
    m = StringToVarModel(rows);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->GraphCount(), 2);
    EXPECT_TRUE(m->GetGraph(0).Nodes.empty());
    EXPECT_EQ(m->GetData(1, 0, 0).Value, "v");
    EXPECT_EQ(VarModelToString(m.get()), rows);
}

TEST(DatasetText, WhatIsNotACompleteDatasetReadsAsNone)
{
    // This row leaves out tuplestatus and visibility, which the reader accepts (see
    // ReaderTolerance), so the refusals below come from what is unfinished and not from these
    // missing attributes.
    const QString row = "<graph iteration=\"0\" name=\"r\">";
    const char* cases[] = {
        "",
        "dataset",
        " <dataset name=\"x\"></dataset>",                       // leading blank
        "<?xml version=\"1.0\"?><dataset name=\"x\"></dataset>", // declaration
        "<Dataset name=\"x\"></Dataset>",                        // other spelling
        "<dataset>",                                             // no name
        "<dataset name=\"x",                                     // name not closed
    };
    for (const char* c : cases)
        EXPECT_FALSE(StringToVarModel(QString::fromUtf8(c))) << c;
    // In turn: a cell not closed, a node not closed, a dataset not closed, another element where
    // the dataset should close, a nested dataset left open inside a cell, and text that stops
    // after a row's opening. One flaw at any depth refuses the whole text; no partly filled model
    // is returned.
    const QString incomplete[] = {
        "<dataset name=\"x\">" + row + "<node name=\"n\"><data name=\"d\">v</node></graph></dataset>",
        "<dataset name=\"x\">" + row + "<node name=\"n\"><data name=\"d\">v</data></graph></dataset>",
        "<dataset name=\"x\">" + row + "<node name=\"n\"></node></graph>",
        "<dataset name=\"x\">" + row + "<node name=\"n\"></node></graph><x/>",
        "<dataset name=\"x\">" + row +
            "<node name=\"n\"><data name=\"d\"><dataset name=\"y\"></data></node>"
            "</graph></dataset>",
        "<dataset name=\"x\">" + row,
    };
    for (const QString& c : incomplete)
        EXPECT_FALSE(StringToVarModel(c)) << c.toStdString();
}

TEST(DatasetText, ReaderTolerance)
{
    // White space between elements, missing and unknown words, an unreadable iteration.
    auto m = StringToVarModel(QStringLiteral(
        "<dataset name=\"x\">\r\n  <graph iteration=\" 7 \" name=\"a\">\r\n    <node name=\"n\">\r\n"
        "      <data name=\"d\">v</data>\r\n    </node>\r\n  </graph>\r\n"
        "  <graph iteration=\"seven\" name=\"b\" tuplestatus=\"gone\" visibility=\"hidden\"></graph>\r\n"
        "  <graph iteration=\"2\" name=\"c\" tuplestatus=\"new\"></graph>\r\n</dataset>"));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->GraphCount(), 3);
    // Blanks around the number are ignored, so " 7 " reads as 7.
    EXPECT_EQ(m->GetGraph(0).Iteration, 7);
    EXPECT_EQ(m->GetGraph(0).TupleStatus, tsNormal);
    EXPECT_EQ(m->GetGraph(0).TupleVisibility, tvVisible);
    EXPECT_EQ(m->GetData(0, 0, 0).Value, "v");
    // An unreadable number becomes 0 and not the row's position, which is 1 here.
    EXPECT_EQ(m->GetGraph(1).Iteration, 0);
    // Unknown words fall back to the same defaults as missing attributes: normal and visible.
    EXPECT_EQ(m->GetGraph(1).TupleStatus, tsNormal);
    EXPECT_EQ(m->GetGraph(1).TupleVisibility, tvVisible);
    // The missing visibility of this row does not affect the status given next to it.
    EXPECT_EQ(m->GetGraph(2).TupleStatus, tsNew);

    // Values written raw by older writers: entity-free text and a nested dataset after text.
    m = StringToVarModel(QStringLiteral("<dataset name=\"x\"><graph iteration=\"0\" name=\"r\"><node "
                                        "name=\"n\"><data name=\"a\">x & y > z \"q\"</data><data name=\"b\">"
                                        "pre<dataset name=\"i\"></dataset></data></node></graph></dataset>"));
    ASSERT_TRUE(m);
    // An ampersand that starts no known entity, a closing angle bracket and quotes are taken
    // literally.
    EXPECT_EQ(m->GetData(0, 0, 0).Value, "x & y > z \"q\"");
    EXPECT_EQ(m->GetData(0, 0, 1).Value, "pre<dataset name=\"i\"></dataset>");
    // Written again, both read back to the same values.
    auto again = StringToVarModel(VarModelToString(m.get()));
    ASSERT_TRUE(again);
    // Values are compared here, not texts: the writer turns the raw ampersand into an entity, so
    // the new text differs from the one first read.
    EXPECT_EQ(again->GetData(0, 0, 0).Value, "x & y > z \"q\"");
    EXPECT_EQ(again->GetData(0, 0, 1).Value, "pre<dataset name=\"i\"></dataset>");
}

// Values typed by users or taken from the database that hold the dataset text's own
// markup: each must come back as the same value, without extra rows or cells.
TEST(DatasetText, MarkupInValuesStaysAValue)
{
    const QString values[] = {
        "</data><data name=\"evil\">1</data>",
        "</data></node></graph><graph iteration=\"9\" name=\"r\"><node name=\"n\"><data name=\"x\">",
        "</dataset>",
        "<dataset name=\"y\"></dataset></data><data name=\"evil\">", // starts like a nested dataset
        "<dataset name=\"y\">",                                      // an unfinished one
        "<dataset name=\"a\"></dataset><dataset name=\"b\"></dataset>",
        "&lt;b&gt; &amp;amp; &#xa; &",
        "line one\r\nline two\nthree\r",
        "quotes \" and ' and = signs =\"",
        "<",
        "a<dataset name=\"y\"></dataset>",
        "<dataset name=\"y\"></dataset>", // a complete nested dataset
    };
    for (const QString& v : values) {
        // Both ways of writing go through the same reader, which is not told which one was used,
        // so each must decode to the same value.
        for (bool escape : {false, true}) {
            auto m = SmallModel();
            m->SetCurrentGraph(0);
            m->SetCurrentNode(0);
            // Row 0, node 0, cell 1 is cell b, which AllCells lists at index 1. It has a neighbour
            // on either side, so markup that leaks out would disturb one of them.
            m->SetCurrentData(1);
            m->SetData(v);
            const QString text = VarModelToString(m.get(), escape);
            auto back = StringToVarModel(text);
            ASSERT_TRUE(back) << v.toStdString();
            EXPECT_EQ(back->GraphCount(), 2) << v.toStdString();
            const auto cells = AllCells(*back);
            // Two rows with three cells each. An injected cell would raise the count and a
            // swallowed one would lower it.
            ASSERT_EQ(cells.size(), 6u) << v.toStdString();
            EXPECT_EQ(cells[1].Name, "b");
            EXPECT_EQ(cells[1].Value, v) << v.toStdString() << " escape " << escape;
            // Cell c of row 0 directly follows the changed value, so it shows whether reading
            // resumed at the right place.
            EXPECT_EQ(cells[2].Value, "3");
            // Writing what was read, with the same escape setting, must reproduce the text;
            // otherwise a value could gather another layer of escaping at each save.
            EXPECT_EQ(VarModelToString(back.get(), escape), text);
        }
    }
}

TEST(DatasetText, NamesWithMarkupStayNames)
{
    auto m = std::make_unique<TVarModel>();
    // Names are written between double quotes, so a bare quote would end the name early. The row,
    // node and cell names below each try to close their attribute and add something of their own.
    m->SetName(QStringLiteral("a\"b&c<d"));
    m->AddGraph(QStringLiteral("r\">x"), tsNormal, tvVisible, -1);
    m->AddNode(QStringLiteral("n\" name=\"m"));
    m->AddData(QStringLiteral("d\"><data name=\"e"), QStringLiteral("v"));
    const QString text = VarModelToString(m.get());
    auto back = StringToVarModel(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name(), "a\"b&c<d");
    EXPECT_EQ(back->GetGraph(0).Name, "r\">x");
    EXPECT_EQ(back->GetData(0, 0, 0).Name, "d\"><data name=\"e");
    // The cell name contains the opening of a second cell; a count of one proves that it stayed
    // part of the name.
    EXPECT_EQ(AllCells(*back).size(), 1u);
    EXPECT_EQ(VarModelToString(back.get()), text);
}

TEST(DatasetText, EscapedWritingUsesTheXmlTextEscape)
{
    auto m = std::make_unique<TVarModel>();
    m->SetName(QStringLiteral("x"));
    m->AddGraph(QStringLiteral("r"), tsNormal, tvVisible, -1);
    m->AddNode(QStringLiteral("n"));
    m->AddData(QStringLiteral("d"), QStringLiteral("<a href='x'>&\"\r\n</a>"));
    // With escaping on, both kinds of quote, both angle brackets and the ampersand become
    // entities, and the carriage return with line feed becomes one line-feed entity.
    // MarkupInValuesStaysAValue also expects pairs, lone line feeds and lone carriage returns to
    // come back unchanged in this mode, so a change to line ends must keep the three
    // distinguishable.
    EXPECT_EQ(VarModelToString(m.get(), true),
              "<dataset name=\"x\"><graph iteration=\"0\" name=\"r\" tuplestatus=\"normal\" "
              "visibility=\"visible\"><node name=\"n\"><data name=\"d\">&lt;a href=&apos;x&apos;&gt;&amp;"
              "&quot;&#xa;&lt;/a&gt;</data></node></graph></dataset>");
    // Unescaped writing only turns the two characters the reader needs into entities.
    EXPECT_TRUE(VarModelToString(m.get(), false).contains("&lt;a href='x'>&amp;\"\r\n&lt;/a>"));
}

TEST(VarModelRows, ExternalNumbersFollowHideAndShow)
{
    TVarModel m;
    for (int i = 0; i < 3; ++i)
        m.AddGraph(QStringLiteral("r"), tsNormal, tvVisible, -1);
    EXPECT_EQ(m.GetGraph(2).Iteration, 2); // -1 becomes the position

    // Takes an internal index. Hiding row 1 leaves internal rows 0 and 2 as external 0 and 1, so
    // external 1 now leads to internal 2.
    m.SetTupleVisibility(1, tvInvisible);
    EXPECT_EQ(m.ExternalGraphCount(), 2);
    EXPECT_EQ(m.GetInternalIndex(0), 0);
    EXPECT_EQ(m.GetInternalIndex(1), 2);
    // A number outside the visible rows, on either side, gives -1 instead of an exception.
    EXPECT_EQ(m.GetInternalIndex(2), -1);
    EXPECT_EQ(m.GetInternalIndex(-1), -1);
    m.SetTupleVisibility(1, tvInvisible); // no change, no double removal
    EXPECT_TRUE(m.InternalIDListValid());

    m.SetTupleVisibility(1, tvVisible);
    // A row shown again returns to its sorted place in the list, not to the end.
    EXPECT_EQ(m.InternalIDList(), (QList<int>{0, 1, 2}));
    m.SetTupleVisibility(0, tvInvisible);
    // With rows 0 and 2 both hidden the list is just {1}, so showing row 0 next has to insert it
    // in front.
    m.SetTupleVisibility(2, tvInvisible);
    m.SetTupleVisibility(0, tvVisible); // shown before the first later visible row
    EXPECT_EQ(m.InternalIDList(), (QList<int>{0, 1}));
    m.SetTupleVisibility(2, tvVisible); // appended
    EXPECT_EQ(m.InternalIDList(), (QList<int>{0, 1, 2}));

    // Past the end: the last visible row and how far beyond it the number lies.
    int beyond = -7;
    // With three visible rows the last external number is 2, so asking for 5 gives internal row 2
    // and lies 5 - 2 = 3 beyond. The odd start value of the out parameter shows that the function
    // really sets it.
    EXPECT_EQ(ExternalToInternalIndex(&m, 5, beyond), 2);
    EXPECT_EQ(beyond, 3);
    EXPECT_EQ(ExternalToInternalIndex(&m, 1, beyond), 1);
    EXPECT_EQ(beyond, 0);
    m.SetTupleVisibility(2, tvInvisible);
    // The visible list is now {0, 1}: external 2 is one past the last, which is internal row 1.
    EXPECT_EQ(ExternalToInternalIndex(&m, 2, beyond), 1);
    EXPECT_EQ(beyond, 1);
    beyond = 42;
    // Without a model the result is 0 and the out parameter is left alone, so a caller cannot tell
    // this result from a real row 0 by the return value.
    EXPECT_EQ(ExternalToInternalIndex(nullptr, 3, beyond), 0);
    EXPECT_EQ(beyond, 42);
    TVarModel none;
    // With no visible row the last external number counts as -1, so asking for 0 lies 0 - (-1) = 1
    // beyond and no internal row is found.
    EXPECT_EQ(ExternalToInternalIndex(&none, 0, beyond), -1);
    EXPECT_EQ(beyond, 1);
}

TEST(VarModelRows, InsertDeleteSwapRenumber)
{
    auto m = SmallModel(); // rows 0 and 1
    // The odd iterations 40 and 50 are there to show that inserting renumbers the rows.
    m->AddGraph(QStringLiteral("h"), tsNew, tvInvisible, 40);
    m->AddGraph(QStringLiteral("last"), tsNew, tvVisible, 50);
    // External 2 is internal 3 (row 2 is hidden).
    m->InsertGraph(2, QStringLiteral("ins"), tsNew, tvVisible);
    EXPECT_EQ(m->GetGraph(3).Name, "ins");
    EXPECT_EQ(m->GetGraph(4).Name, "last");
    // InsertGraph renumbers every row by position, so the hidden row's 40 becomes 2 and the last
    // row's 50 becomes 4.
    for (int i = 0; i < m->GraphCount(); ++i)
        EXPECT_EQ(m->GetGraph(i).Iteration, i);
    // Internal row 2 stays out because it is hidden, while the row behind the inserted one moves
    // from 3 to 4.
    EXPECT_EQ(m->InternalIDList(), (QList<int>{0, 1, 3, 4}));
    // Four rows are visible, so external 0 to 3 exist. InsertGraph needs an existing visible row
    // and cannot be used to append.
    EXPECT_THROW(m->InsertGraph(4, QStringLiteral("x"), tsNew, tvVisible), EVarModelError);

    // Both arguments are internal indexes, since row 2 is hidden and has no external number. Nodes
    // and visibility change places, so the visible list has to change with them.
    m->SwapGraph(0, 2);
    EXPECT_EQ(m->GetGraph(0).Name, "r"); // names stay
    EXPECT_EQ(m->GetGraph(0).TupleVisibility, tvInvisible);
    EXPECT_TRUE(m->GetGraph(0).Nodes.empty());
    EXPECT_EQ(m->GetGraph(2).Nodes.size(), 2u);
    EXPECT_EQ(m->CurrentGraph(), 4);
    EXPECT_TRUE(m->InternalIDListValid());
    // The message is checked as well, hence a try block instead of EXPECT_THROW; FAIL catches the
    // case in which nothing is thrown. A negative first index and a second one past the end have
    // different texts.
    try {
        m->SwapGraph(-1, 0);
        FAIL();
    } catch (const EVarModelError& e) {
        EXPECT_EQ(e.Message(), "swapgraph out of bounds (0)");
    }
    try {
        m->SwapGraph(0, 5);
        FAIL();
    } catch (const EVarModelError& e) {
        EXPECT_EQ(e.Message(), "swapgraph out of bounds");
    }

    m->DeleteGraph(4);
    // Deleting the current last row makes the new last row current.
    EXPECT_EQ(m->CurrentGraph(), 3);
    m->DeleteGraph(1);
    // The current row becomes the deleted position. It does not follow the row that was current
    // before, which moved from 3 to 2.
    EXPECT_EQ(m->CurrentGraph(), 1);
    EXPECT_TRUE(m->InternalIDListValid());
    while (m->GraphCount() > 0)
        m->DeleteGraph(0);
    // An emptied model has no current row, shown as -1, and deleting from it is an error.
    EXPECT_EQ(m->CurrentGraph(), -1);
    EXPECT_THROW(m->DeleteGraph(0), EVarModelError);
}

TEST(VarModelRows, AddGraphLikeFirstAndCopy)
{
    auto m = SmallModel();
    // The 99 must not influence the added row, whose iteration is its own position 2, and it is
    // still there when the model is copied below.
    m->SetGraphIteration(1, 99);
    const int added = m->AddGraphLikeFirst();
    EXPECT_EQ(added, 2);
    const TGraphRec g = m->GetGraph(2);
    EXPECT_EQ(g.Iteration, 2);
    EXPECT_EQ(g.TupleStatus, tsNew);
    EXPECT_EQ(g.Nodes.size(), 2u);
    // The cells are copied with their values from the first row: cell b there is 2, while in row 1
    // it would be 12.
    EXPECT_EQ(g.Nodes[0].Datas[1].Value, "2");
    // Afterwards the current positions point at the last copied node and its last cell, so a
    // following AddData would extend node m of the new row.
    EXPECT_EQ(m->CurrentNode(), 1);
    EXPECT_EQ(m->CurrentData(), 0);
    EXPECT_THROW(TVarModel().AddGraphLikeFirst(), EVarModelError);

    m->SetTupleVisibility(0, tvInvisible);
    auto copy = CopyVarModel(m.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetGraph(1).Iteration, 1); // 99 renumbered
    EXPECT_EQ(copy->GetGraph(0).TupleVisibility, tvInvisible);
    // The copy carries over which rows are hidden, and its visible list agrees with that.
    EXPECT_EQ(copy->InternalIDList(), (QList<int>{1, 2}));
    copy->SetData(QStringLiteral("r"), QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("changed"));
    EXPECT_EQ(m->GetData(0, 0, 0).Value, "1"); // a real copy
    EXPECT_FALSE(CopyVarModel(nullptr));
}

TEST(VarModelLookup, GetDataByNameMovesTheCurrentPositions)
{
    auto m = SmallModel();
    // SmallModel gives both rows the same name; a distinct one is needed to see which row a
    // three-part name selects.
    m->SetGraphName(1, QStringLiteral("second"));
    m->SetCurrentGraph(0);
    m->SetCurrentNode(0);
    EXPECT_EQ(m->GetDataByName(QStringLiteral("B")), 1); // cell names ignore case
    // A name without dots is searched only in the current node, here n, and cell c belongs to node
    // m.
    EXPECT_EQ(m->GetDataByName(QStringLiteral("c")), -1);
    // Two parts mean node and cell within the current row, and the found node becomes current. The
    // index returned is relative to that node, so it is only meaningful together with the moved
    // position.
    EXPECT_EQ(m->GetDataByName(QStringLiteral("m.C")), 0);
    EXPECT_EQ(m->CurrentNode(), 1);
    EXPECT_EQ(m->GetDataByName(QStringLiteral("M.c")), -1); // node names exact
    // A failed search moves too: the current node is cleared, so a plain cell name finds nothing
    // until a node is selected again.
    EXPECT_EQ(m->CurrentNode(), -1);
    // Three parts start from the row name, so this works although no node is current.
    EXPECT_EQ(m->GetDataByName(QStringLiteral("second.n.a")), 0);
    EXPECT_EQ(m->CurrentGraph(), 1);
    EXPECT_EQ(m->CurrentNode(), 0);
    // The inner call runs first and moves to row 1, node m; GetData with one index then reads from
    // that node. Splitting the two calls with another lookup in between would read elsewhere.
    EXPECT_EQ(m->GetData(m->GetDataByName(QStringLiteral("second.m.c"))).Value, "13");

    EXPECT_EQ(m->GetDataByName(QStringLiteral("nosuchrow.n.a")), -1);
    EXPECT_EQ(m->CurrentGraph(), -1);
    EXPECT_EQ(m->GetDataByName(QStringLiteral("a")), -1); // nothing current any more
    // Without a current row the search by node name returns -1 and does not throw.
    EXPECT_EQ(m->GetNodeByName(QStringLiteral("n")), -1);

    // A cell name may hold further dots.
    m->SetCurrentGraph(0);
    m->SetCurrentNode(0);
    m->AddData(QStringLiteral("x.y"), QStringLiteral("dotted"));
    // Only the first two dots separate row and node; the rest, X.Y, is the cell name. Index 2
    // follows cells a and b.
    EXPECT_EQ(m->GetDataByName(QStringLiteral("r.n.X.Y")), 2);

    // SetData by names reaches every matching row, ignoring case.
    m->SetGraphName(1, QStringLiteral("R"));
    // Here the node name ignores case as well, unlike in GetDataByName, where "M.c" did not find
    // node m.
    m->SetData(QStringLiteral("r"), QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("all"));
    EXPECT_EQ(m->GetData(0, 0, 0).Value, "all");
    EXPECT_EQ(m->GetData(1, 0, 0).Value, "all");
    // Only the named cell changes; its neighbour b in row 1 keeps its value.
    EXPECT_EQ(m->GetData(1, 0, 1).Value, "12");
}

TEST(VarModelLookup, NodeAndCellOperationsNeedValidPositions)
{
    TVarModel m;
    EXPECT_THROW(m.AddNode(QStringLiteral("n")), EVarModelError); // no row yet
    m.AddGraph(QStringLiteral("r"), tsNormal, tvVisible, -1);
    // The new row has no node yet, so a cell has nowhere to go.
    EXPECT_THROW(m.AddData(QStringLiteral("d"), QString()), EVarModelError);
    m.AddNode(QStringLiteral("n"));
    m.AddData(QStringLiteral("d"), QStringLiteral("1"));
    m.AddData(QStringLiteral("e"), QStringLiteral("2"));
    m.DeleteData(0);
    EXPECT_EQ(m.DataCount(), 1);
    // Deleting cell 0 moves the later cells down, so an index kept from before the deletion now
    // names another cell.
    EXPECT_EQ(m.GetData(0).Name, "e");
    EXPECT_THROW(m.GetData(3), EVarModelError);
    // Row 0 exists but node 5 does not: each level of the position is checked.
    EXPECT_THROW(m.GetData(0, 5, 0), EVarModelError);
    m.DeleteNode(0);
    EXPECT_EQ(m.NodeCount(), 0);
}

namespace {

// Stands in for a real tree control and keeps the items in a flat list in order of creation, so
// that a test can compare the structure as plain text.
class TListTree : public TValueTreeView {
public:
    struct TItem {
        int Parent;
        QString Text;
    };
    std::vector<TItem> Items;
    // Goes up on BeginUpdate and down on EndUpdate, so it must be back at zero once the tree is
    // filled.
    int Updates = 0;
    bool MadeVisible = false;
    void BeginUpdate() override { ++Updates; }
    void EndUpdate() override { --Updates; }
    void Clear() override { Items.clear(); }
    int AddChild(int Parent, const QString& Text) override
    {
        Items.push_back({Parent, Text});
        // The item's index serves as its handle and comes back as Parent for its children; -1
        // stands for the top level. Handles stay valid until Clear, because items are only
        // appended.
        return static_cast<int>(Items.size()) - 1;
    }
    void MakeFirstVisible() override { MadeVisible = true; }
};

} // namespace

TEST(VarModelTree, RowsNodesCellsAndNestedDatasets)
{
    auto inner = std::make_unique<TVarModel>();
    inner->SetName(QStringLiteral("i"));
    // Iteration 4 at position 0 makes visible which of the two the row's label shows.
    inner->AddGraph(QStringLiteral("ir"), tsNormal, tvInvisible, 4);
    inner->AddNode(QStringLiteral("in"));
    inner->AddData(QStringLiteral("ic"), QStringLiteral("deep"));
    TVarModel m;
    m.AddGraph(QStringLiteral("r"), tsNormal, tvVisible, -1);
    m.AddNode(QStringLiteral("n"));
    m.AddData(QStringLiteral("plain"), QStringLiteral("v"));
    // A value that is itself a dataset is expanded below its cell, where a plain value gets a
    // single leaf.
    m.AddData(QStringLiteral("sub"), VarModelToString(inner.get()));

    TListTree tree;
    // Without a parent argument the tree is emptied first, so this item must not appear in the
    // result.
    tree.AddChild(-1, QStringLiteral("old"));
    VarModelToTreeView(&tree, &m);
    QStringList lines;
    for (const auto& it : tree.Items)
        lines << QString::number(it.Parent) + ":" + it.Text;
    // Each entry is the parent's index and the text. The nested row has parent 4, which is the
    // cell "sub", and its label shows #4, the iteration. The nested dataset's own name gets no
    // item.
    EXPECT_EQ(lines, (QStringList{"-1:r, #0 visible = true", "0:n", "1:plain", "2:v", "1:sub",
                                  "4:ir, #4 visible = false", "5:in", "6:ic", "7:deep"}));
    EXPECT_EQ(tree.Updates, 0);
    EXPECT_TRUE(tree.MadeVisible);

    // Under a parent the tree is not emptied.
    VarModelToTreeView(&tree, &m, 0);
    // The nine items from the first call remain and nine more are added below item 0.
    EXPECT_EQ(tree.Items.size(), 18u);
    EXPECT_THROW(VarModelToTreeView(nullptr, &m), Exception);
    EXPECT_THROW(VarModelToTreeView(&tree, nullptr), Exception);
}
