// The HTML and text template filler: the layout it writes, loops over graphs and datasets
// (also one inside another), escaped values, and the error for a closing tag that does not
// match. Templates are real files, filled the way generatetext fills them.
#include "QorEngine/generators/uTextGenerator.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/StringList.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture's dataset ds holds three rows (y: eerste, tweede hidden, derde) and graph sub
// has a second iteration in which v is "v1".
struct TTemplateCase {
    TCaseFixture F;
    QTemporaryDir Dir;

    TTemplateCase()
    {
        TVarModel model;
        model.SetName(QStringLiteral("ds"));
        const char* ys[] = {"eerste", "tweede", "derde"};
        for (int row = 0; row < 3; ++row) {
            model.AddGraph(QStringLiteral("row"), tsNormal, row == 1 ? tvInvisible : tvVisible, -1);
            model.AddNode(QStringLiteral("fields"));
            model.AddData(QStringLiteral("y"), QString::fromLatin1(ys[row]));
        }
        F.Ds->SetValue(VarModelToString(&model));
        TGraph* sub1 = F.Case.GetGraphByName(QStringLiteral("sub"), 1);
        TData* v1 = sub1->GetNodeByName(QStringLiteral("n"))->GetDataByName(QStringLiteral("v"));
        v1->SetValue(QStringLiteral("v1"));
        v1->SetStatus(dsInferred);
    }

    // Writes the template to a file, fills it as generatetext does, and gives the saved file.
    QString Fill(const QString& Template, TDataCase* DataCase)
    {
        const QString source = Dir.filePath(QStringLiteral("template.htm"));
        const QString target = Dir.filePath(QStringLiteral("result.htm"));
        QFile in(source);
        EXPECT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
        in.write(Template.toUtf8());
        in.close();

        TTextGenerator generator;
        generator.SetDataCase(DataCase);
        EXPECT_TRUE(generator.Text()->LoadFromFile(source));
        generator.Convert();
        EXPECT_TRUE(generator.Text()->SaveToFile(target));

        QFile out(target);
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return QString::fromUtf8(out.readAll());
    }
    QString Fill(const QString& Template) { return Fill(Template, &F.Case); }
};

} // namespace

TEST(TextTemplate, LayoutOfElementsTextsAndComments)
{
    TTemplateCase t;
    const QString result =
        t.Fill(QStringLiteral("<html>\r\n"
                              "<body class=\"main\">\r\n"
                              "<p>Hallo <var name=main.start.b/> en <var name=main.start.b />."
                              "</p>\r\n"
                              "<br/><img src=\"a.png\"/>\r\n"
                              "<!-- <var name=main.start.b /> -->\r\n"
                              "<block switch=main.start.a value=1><i>ja</i></block>"
                              "<block switch=main.start.a value=2><i>nee</i></block>\r\n"
                              "</body>\r\n"
                              "</html>\r\n"
                              "<p>after the first element</p>\r\n"));
    // The self-closed <var> whose name ends in "/" finds nothing; the image, self-closed with
    // attribute text, gets a closing tag; the comment is copied as it stands.
    EXPECT_EQ(result, QStringLiteral("\r\n"
                                     "<html>\r\n"
                                     "  <body class=\"main\">\r\n"
                                     "    <p>Hallo  en two.\r\n"
                                     "    </p>\r\n"
                                     "    <br/>\r\n"
                                     "    <img src=\"a.png\"/>\r\n"
                                     "    </img>\r\n"
                                     "    <!-- <var name=main.start.b /> -->\r\n"
                                     "      <i>ja\r\n"
                                     "      </i>\r\n"
                                     "  </body>\r\n"
                                     "</html>\r\n"));

    // Only the first node under the root is written, also when it is a text.
    EXPECT_EQ(t.Fill(QStringLiteral("Beste klant,\r\n<p>brief</p>\r\n")), QStringLiteral("Beste klant,\r\n"));
    // Nothing is written without a data case.
    EXPECT_EQ(t.Fill(QStringLiteral("<p>brief</p>\r\n"), nullptr), QString());
}

TEST(TextTemplate, LoopsOverGraphsAndDatasets)
{
    TTemplateCase t;
    TLogCapture log({ltDebug});
    EXPECT_EQ(
        t.Fill(QStringLiteral("<ul><loop graph=sub><li><var name=sub.n.v /></li></loop></ul>\r\n")),
        QStringLiteral("\r\n<ul>\r\n    <li>orig\r\n    </li>\r\n    <li>v1\r\n    </li>\r\n</ul>\r\n"));
    EXPECT_TRUE(log.Contains(QStringLiteral("Looping over graph  graph=sub")));
    // The hidden row is skipped.
    EXPECT_EQ(
        t.Fill(QStringLiteral("<ul><loop dataset=ds><li><var name=ds.fields.y /></li></loop></ul>\r\n")),
        QStringLiteral("\r\n<ul>\r\n    <li>eerste\r\n    </li>\r\n    <li>derde\r\n    </li>\r\n</ul>\r\n"));
    EXPECT_TRUE(log.Contains(QStringLiteral("Looping over dataset  dataset=ds")));

    const char* empty[] = {
        "<ul><loop graph=nosuch><li>x</li></loop></ul>",
        "<ul><loop dataset=main.start.nosuch><li>x</li></loop></ul>",
        "<ul><loop><li>x</li></loop></ul>",
    };
    for (const char* source : empty)
        EXPECT_EQ(t.Fill(QString::fromLatin1(source) + QStringLiteral("\r\n")),
                  QStringLiteral("\r\n<ul>\r\n</ul>\r\n"))
            << source;
}

TEST(TextTemplate, LoopInsideALoopKeepsTheOuterRow)
{
    TTemplateCase t;
    // Inside the graph loop a dataset name still reads the row of the dataset loop, and after
    // it the dataset loop goes on with its own row.
    const QString result =
        t.Fill(QStringLiteral("<div><loop dataset=ds><loop graph=sub><p><var name=ds.fields.y />-"
                              "<var name=sub.n.v /></p></loop><b><var name=ds.fields.y /></b></loop>"
                              "<var name=main.start.b /></div>\r\n"));
    EXPECT_EQ(result, QStringLiteral("\r\n<div>"
                                     "\r\n      <p>eerste-orig\r\n      </p>"
                                     "\r\n      <p>eerste-v1\r\n      </p>"
                                     "\r\n    <b>eerste\r\n    </b>"
                                     "\r\n      <p>derde-orig\r\n      </p>"
                                     "\r\n      <p>derde-v1\r\n      </p>"
                                     "\r\n    <b>derde\r\n    </b>"
                                     "two\r\n</div>\r\n"));
}

TEST(TextTemplate, ValuesAreWrittenEscaped)
{
    TTemplateCase t;
    t.F.B->SetValue(QStringLiteral("<b>\"Tom\" & Jerry</b>\\nnext"));
    TVarModel model;
    model.AddGraph(QStringLiteral("row"), tsNormal, tvVisible, -1);
    model.AddNode(QStringLiteral("fields"));
    model.AddData(QStringLiteral("y"), QStringLiteral("a<b"));
    t.F.Ds->SetValue(VarModelToString(&model));
    t.F.Case.AddToPathList(t.F.Start, QStringLiteral("note"), QStringLiteral("x & y\ny"));

    const QString result =
        t.Fill(QStringLiteral("<p><var name=main.start.b /><var name=main.start.b format=U />"
                              "<loop dataset=ds><var name=ds.fields.y /></loop>"
                              "<textfragment name=note /></p>\r\n"));
    EXPECT_EQ(result, QStringLiteral("\r\n<p>"
                                     "&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;<br/>next"
                                     "&lt;B&gt;&quot;TOM&quot; &amp; JERRY&lt;/B&gt;<br/>NEXT"
                                     "a&lt;b"
                                     "x &amp; y<br/>y\r\n</p>\r\n"));
}

TEST(TextTemplate, EscapeSwitchFollowsTheOutputKind)
{
    TCaseFixture f;
    THelperTextGenerator core;
    core.SetDataCase(&f.Case);
    const QString value = QStringLiteral("a\\{b} <i>&\"\\nc");
    EXPECT_FALSE(core.EscapeValues());
    EXPECT_EQ(core.DataValueToString(value, nullptr, QString(), dtHTML), "a\\{b} <i>&\"<br/>c");

    core.SetEscapeValues(true);
    const struct {
        TDocType Kind;
        const char* Expected;
    } cases[] = {
        {dtHTML, "a\\{b} &lt;i&gt;&amp;&quot;<br/>c"},
        {dtWord, "a\\{b} <i>&\"{qor:br/}c"},
        // The backslash of "\n" still makes a line break, and "\par" gets its CR LF.
        {dtRTF, "a\\\\\\{b\\} <i>&\"\\par\r\nc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core.DataValueToString(value, nullptr, QString(), c.Kind), c.Expected) << c.Kind;
    // A format changes the value, never the escapes or the line-break text.
    EXPECT_EQ(core.DataValueToString(QStringLiteral("a{\\nb"), nullptr, QStringLiteral("U"), dtRTF),
              "A\\{\\par\r\nB");
}

TEST(TextTemplate, MismatchedClosingTagFails)
{
    TTemplateCase t;
    const struct {
        const char* Template;
        const char* Message;
    } cases[] = {
        {"<html><p>tekst</div></html>",
         "Error 1039; element ERROR: <p> (met de attributen ) eindigt met </div>"},
        {"<html><p class='a>b'>tekst</P></html>",
         "Error 1039; element ERROR: <p> (met de attributen #class='a>b') eindigt met </P>"},
    };
    for (const auto& c : cases) {
        TTextGenerator generator;
        generator.SetDataCase(&t.F.Case);
        TStringList lines;
        lines.Add(QString::fromLatin1(c.Template));
        try {
            generator.Convert(lines);
            ADD_FAILURE() << "no error for " << c.Template;
        } catch (const EEngineError& e) {
            EXPECT_EQ(e.Code(), 1039);
            EXPECT_EQ(e.Message(), c.Message);
        }
        // The caller's lines are left as they were.
        EXPECT_EQ(lines.Text(), QString::fromLatin1(c.Template) + QStringLiteral("\r\n"));
    }
}
