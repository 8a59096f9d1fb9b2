// The value model to and from the data-exchange XML: a dataset of three rows
// written out and poured back into a fresh template, and the template rules.
#include "common/varmodelxml/uVarModelXml.h"

#include "common/uQorXml.h"

#include <gtest/gtest.h>

namespace {

// One template row "vergunning" with a node Name of cells naam and bedrag, and a node
// "overig" whose cell keeps its template value.
TVarModel Template(const QString& Node)
{
    TVarModel model;
    model.SetName(QStringLiteral("vergunningen"));
    model.AddGraph(QStringLiteral("vergunning"), tsNormal, tvVisible, -1);
    model.AddNode(Node);
    model.AddData(QStringLiteral("naam"), QStringLiteral("sjabloon"));
    model.AddData(QStringLiteral("bedrag"), QStringLiteral("0"));
    model.AddNode(QStringLiteral("overig"));
    model.AddData(QStringLiteral("soort"), QStringLiteral("vast"));
    return model;
}

QString Cell(TVarModel& Model, int Row, const QString& Node, int Data)
{
    Model.SetCurrentGraph(Row);
    return Model.GetData(Model.GetNodeByName(Node), Data).Value;
}

} // namespace

TEST(VarModelXml, ThreeRowsOutAndBackIn)
{
    TVarModel source = Template(QStringLiteral("export"));
    source.AddGraphLikeFirst();
    source.AddGraphLikeFirst();
    source.AddGraphLikeFirst();
    const QStringList names = {"De Gouden Leeuw", "Café & Co <1>", "", "verborgen"};
    for (int row = 0; row < 4; ++row) {
        TNodeRec& node = source.GraphRef(row).Nodes[0];
        node.Datas[0].Value = names[row];
        node.Datas[1].Value = QString::number(row * 12.5);
    }
    source.SetTupleVisibility(3, tvInvisible);

    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML(QStringLiteral("<export/>")));
    CopyVarModelToXML(source, xml.DocumentElement());
    EXPECT_EQ(xml.XML().trimmed().section('\n', -1),
              "<export><vergunning><naam>De Gouden Leeuw</naam><bedrag>0</bedrag></vergunning>"
              "<vergunning><naam>Caf\u00e9 &amp; Co &lt;1&gt;</naam><bedrag>12.5</bedrag></vergunning>"
              "<vergunning><naam/><bedrag>25</bedrag></vergunning></export>");

    // Whitespace between the records, as an indented file has it, is skipped.
    TQorXml back;
    ASSERT_TRUE(back.LoadXML(xml.FormattedXML()));
    TVarModel target = Template(QStringLiteral("import"));
    target.AddGraphLikeFirst(); // rows beyond the template go first
    CopyXMLToVarModel(target, back.DocumentElement());
    ASSERT_EQ(target.GraphCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(target, row, "import", 0), names[row]) << row;
        EXPECT_EQ(Cell(target, row, "import", 1), QString::number(row * 12.5)) << row;
        EXPECT_EQ(Cell(target, row, "overig", 0), "vast") << row;
        EXPECT_EQ(target.GraphRef(row).TupleVisibility, tvVisible);
    }
    EXPECT_EQ(target.GraphRef(0).TupleStatus, tsNormal);
    EXPECT_EQ(target.GraphRef(1).TupleStatus, tsNew);
    EXPECT_EQ(target.ExternalGraphCount(), 3);
}

TEST(VarModelXml, TemplateRules)
{
    // The first row is the template: its "overig" value survives, the second row's does not.
    TVarModel model = Template(QStringLiteral("import"));
    model.AddGraphLikeFirst();
    model.GraphRef(1).Nodes[1].Datas[0].Value = QStringLiteral("tweede");
    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<lijst><r><bedrag>7</bedrag><extra>x</extra></r><!-- opmerking --></lijst>"));
    CopyXMLToVarModel(model, xml.DocumentElement());
    ASSERT_EQ(model.GraphCount(), 1);
    EXPECT_EQ(Cell(model, 0, "import", 0), ""); // no sub-element: empty
    EXPECT_EQ(Cell(model, 0, "import", 1), "7");
    EXPECT_EQ(Cell(model, 0, "overig", 0), "vast");

    // No record at all: no rows.
    ASSERT_TRUE(xml.LoadXML("<lijst>\n  </lijst>"));
    CopyXMLToVarModel(model, xml.DocumentElement());
    EXPECT_EQ(model.GraphCount(), 0);
    try {
        CopyXMLToVarModel(model, xml.DocumentElement());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "CopyXMLToVarModel:VarModel.GraphCount = 0");
    }

    // A row without a node "import" is added but keeps the template values.
    TVarModel plain = Template(QStringLiteral("anders"));
    ASSERT_TRUE(xml.LoadXML("<lijst><r><naam>a</naam></r><r><naam>b</naam></r></lijst>"));
    CopyXMLToVarModel(plain, xml.DocumentElement());
    ASSERT_EQ(plain.GraphCount(), 2);
    EXPECT_EQ(Cell(plain, 1, "anders", 0), "sjabloon");

    // Rows without a node "export" write nothing.
    ASSERT_TRUE(xml.LoadXML("<export/>"));
    CopyVarModelToXML(plain, xml.DocumentElement());
    EXPECT_EQ(xml.DocumentElement()->children, nullptr);
}
