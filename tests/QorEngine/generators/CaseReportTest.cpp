// The case report: a case run through the engine facade and reported from the engine and
// from its saved case file, a hand-built case for the screen contents (labels, enumerations,
// grids, screens never asked, nodes passed twice), markup in names and values, and the
// stylesheet transformation with its safety limits.
#include "QorEngine/generators/uReportCreator.h"
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/users/uUserManagement.h"
#include "common/Exception.h"
#include "common/uQorXml.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/EngineRun.h"
#include "tests/QorEngine/ScriptedHandlers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace {

// The report parsed back; a query answers the text of its first match, "<none>" without one.
struct TParsed {
    TQorXml Xml;
    // The list is joined into one text and parsed at once. A parse failure is recorded with the
    // parser's message and the whole report, but construction still completes, so the test carries
    // on and its later queries add failures of their own.
    explicit TParsed(const TStringList& Lines)
    {
        EXPECT_TRUE(Xml.LoadXML(Lines.Text())) << qPrintable(Xml.Error()) << qPrintable(Lines.Text());
    }
    // An element that is there but empty answers an empty text, not the marker for no match. The
    // tests rely on that difference: a question still waiting must have a value element with
    // nothing in it.
    QString operator()(const QString& Query) const
    {
        xmlNodePtr node = Xml.SelectSingleNode(Query);
        if (!node)
            return QStringLiteral("<none>");
        // libxml2 allocates this copy for the caller, so it is turned into a QString first and
        // then released with xmlFree. For an element the content is the text of all its
        // descendants joined, with entities already resolved, which is why the expectations hold
        // plain ampersands and brackets.
        xmlChar* content = xmlNodeGetContent(node);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
        xmlFree(content);
        return text;
    }
    int Count(const QString& Query) const { return static_cast<int>(Xml.SelectNodes(Query).size()); }
};

// Two screens joined by a goto: applicant asks two questions, decision asks one and then computes
// result. The decision node declares two variables but asks only one of them, which lets the test
// tell the questions of a group from its data list.
const char* PermitModel = R"(model permit;
graph main;
begin
  node applicant;
  var name, age;
  begin
    ask name;
    ask age;
    goto decision
  end;
  node decision;
  var agree, result;
  begin
    ask agree;
    result := name + '/' + agree
  end;
end.
)";

} // namespace

// One run is reported twice: live, while its second screen is waiting, and again from the case
// file after the stop. Both reports must agree line by line up to the group of the waiting screen.
TEST(CaseReport, ReportsARunCaseFromTheEngineAndFromItsCaseFile)
{
    QTemporaryDir temp;
    // A dot in the folder's name: the model and case id come from the file name alone.
    const QString folder = temp.filePath(QStringLiteral("licences.2026"));
    // filePath only builds a name, so the folder has to be created before the model is written
    // into it.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = WriteModel(folder, PermitModel);
    // Declared outside the block because the live report is compared with the file's report after
    // the run itself is gone.
    TStringList fromEngine;
    {
        TRun run(folder, name);
        // The answer carries an ampersand and angle brackets, so both the value and the data list
        // entry come back intact only if the report escapes them.
        run.Screen.Answers[QStringLiteral("name")] = QStringLiteral("Jan & <Zonen>");
        run.Screen.Answers[QStringLiteral("age")] = QStringLiteral("40");
        ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
        run.Engine.Next();
        // No answer is scripted for agree, so after Start and one Next the run stands at decision.
        // Everything expected of the second group rests on this, hence an assertion that ends the
        // test.
        ASSERT_EQ(run.Engine.LastGroup()->Name(), "main.decision");

        TReportCreator report;
        // The report must be taken before Stop: only now does the waiting screen still count as
        // asked.
        report.Extract(&run.Engine, QStringLiteral("Permit & licence"), QString(), QString(), fromEngine);
        run.Engine.Stop(true);
    }
    ASSERT_GT(fromEngine.Count(), 0);
    EXPECT_EQ(fromEngine.Strings(0), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    EXPECT_EQ(fromEngine.Strings(1), "<path><modelname>permit</modelname>");
    EXPECT_EQ(fromEngine.Strings(2), "<modeldescription>Permit &amp; licence</modeldescription>");

    TParsed x(fromEngine);
    // One group for each node passed: applicant, then decision.
    EXPECT_EQ(x.Count("/path/group"), 2);
    EXPECT_EQ(x("/path/group[1]/@name"), "main.applicant");
    EXPECT_EQ(x("/path/group[1]/@nodename"), "main.applicant");
    EXPECT_EQ(x("/path/group[1]/@iteration"), "0");
    // The screen's title, then its two questions in screen order.
    EXPECT_EQ(x("/path/group[1]/text"), "applicant");
    EXPECT_EQ(x("/path/group[1]/text/@style"), "Standard title");
    EXPECT_EQ(x.Count("/path/group[1]/question"), 2);
    EXPECT_EQ(x("/path/group[1]/question[1]/@graphname"), "main");
    EXPECT_EQ(x("/path/group[1]/question[1]/@nodename"), "applicant");
    EXPECT_EQ(x("/path/group[1]/question[1]/@dataname"), "name");
    EXPECT_EQ(x("/path/group[1]/question[1]/@basetype"), "String");
    EXPECT_EQ(x("/path/group[1]/question[1]/value"), "Jan & <Zonen>");
    EXPECT_EQ(x("/path/group[1]/question[1]/value/@style"), "Standard text");
    EXPECT_EQ(x("/path/group[1]/question[2]/value"), "40");
    EXPECT_EQ(x("/path/group[1]/datalist/data[@name='name']"), "Jan & <Zonen>");
    EXPECT_EQ(x("/path/group[1]/datalist/data[@name='age']"), "40");
    // The waiting screen counts as asked; its answer is still empty.
    EXPECT_EQ(x("/path/group[2]/@name"), "main.decision");
    EXPECT_EQ(x("/path/group[2]/question/@dataname"), "agree");
    // An empty text here means that the value element exists. A missing element would answer the
    // no-match marker and fail.
    EXPECT_EQ(x("/path/group[2]/question/value"), "");
    // Both variables of the node are listed, agree and result, although only agree has a question
    // and result has not been computed yet.
    EXPECT_EQ(x.Count("/path/group[2]/datalist/data"), 2);

    // The saved case file gives the same report of the screens answered; the screen that
    // waited at the stop is asked again on the next start, so it is saved as not asked.
    TStringList fromFile;
    TReportCreator report;
    report.Extract(QStringLiteral("Permit & licence"), folder + "/permit.case1.cas", QString(), QString(),
                   fromFile);
    const int decision = fromEngine.IndexOf(
        QStringLiteral(R"(<group name="main.decision" nodename="main.decision" iteration="0">)"));
    ASSERT_GT(decision, 3);
    // Guards the indexing below: the loop reads up to decision - 1 and the check after it reads
    // decision itself.
    ASSERT_GT(fromFile.Count(), decision);
    for (int i = 0; i < decision; ++i)
        EXPECT_EQ(fromFile.Strings(i), fromEngine.Strings(i)) << i;
    // Only the screen name is lost in the file's report; the node name and the iteration remain.
    EXPECT_EQ(fromFile.Strings(decision), R"(<group name="" nodename="main.decision" iteration="0">)");
    // The case read from the file does not stay set in the creator once the extraction is over.
    EXPECT_EQ(report.Datacase(), nullptr);

    // No case file: nothing, and whatever the list held is gone.
    TStringList none;
    none.Add(QStringLiteral("old"));
    report.Extract(QString(), folder + "/permit.nosuch.cas", QString(), QString(), none);
    EXPECT_EQ(none.Count(), 0);
}

namespace {

// The fixture case with question screens of its own:
//   "start <1>" on node start: a title label, a (boolean) and b (choice) sharing the label
//   after them, the grid on ds, a label bound to a, and i as a radio group over a graph;
//   "second" on node second, whose item c was never asked.
// The path passes start, second, start again and sub.
struct TReportCase : TCaseFixture {
    // The fonts and descriptions below are handed to screens and data by address. They are
    // members, not locals of the constructor, so that they still exist when a test makes its
    // report.
    TmodGroups Groups;
    TFontX Title;
    TFontX Body;
    TDataDescription Bool;
    TDataDescription Choice;
    TDataDescription GraphType;
    TDataDescription Text;

    // Builds an interface of type T, fills it in and passes its ownership to the group; the
    // pointer returned is only for further settings. The cast back to T holds because the object
    // handed over was created as a T. Inside this method the parameter Text hides the member of
    // the same name.
    template <typename T>
    T* Add(TGroup* Group, const char* Comp, TData* Data, const QString& Text, TFontX* Style)
    {
        auto ui = std::make_unique<T>();
        // Numbers stay distinct between screens while each has fewer than 100 interfaces. The
        // group with index 1 starts at 0 + 100 * 2 = 200, the group with index 2 at 300. The
        // group's index must therefore be set before its first interface is added.
        ui->SetIndex(Group->InterfaceCount() + 100 * (Group->Index() + 1));
        ui->SetInterfaceType(std::is_same_v<T, TGridInterface> ? itGrid : itWin32);
        ui->SetInterfaceComp(QString::fromLatin1(Comp));
        ui->SetText(Text);
        ui->SetStyle(Style);
        // Plain labels pass no data, and then neither the data nor its index is set.
        if (Data) {
            ui->SetData(Data);
            ui->SetDataIndex(Data->Index());
        }
        return static_cast<T*>(Group->AddInterface(std::move(ui)));
    }

    TReportCase()
    {
        Title.SetCaption(QStringLiteral("Title"));
        // The caption becomes the style attribute in the report, so the ampersand checks escaping
        // there as well.
        Body.SetCaption(QStringLiteral("Body & text"));
        Bool.SetBaseType(dtBoolean);
        Choice.SetBaseType(dtSetOfString);
        TEnumeration* e = Choice.NewEnumeration();
        // The first text is the stored value, the second the one shown. With the value two, the
        // question's answer reads "Two & more" while the data list keeps "two".
        e->Add(QStringLiteral("one"), QStringLiteral("One"), false);
        e->Add(QStringLiteral("two"), QStringLiteral("Two & more"), false);
        GraphType.SetBaseType(dtGraph);
        Text.SetBaseType(dtString);
        A->SetDescription(&Bool);
        B->SetDescription(&Choice);
        I->SetDescription(&GraphType);
        C->SetDescription(&Text);
        // Two different statuses, and the report must write a question for both. The status of C
        // is left as the fixture has it, and its question must not appear.
        A->SetStatus(dsInterfacedPass);
        B->SetStatus(dsInterfacedWait);
        B->SetValue(QStringLiteral("two"));
        // A complete dataset, which the report takes over as elements instead of escaping it.
        // Field x holds an escaped ampersand and y is empty, so both must survive unchanged.
        Ds->SetValue(
            QStringLiteral("<dataset name=\"ds\"><graph iteration=\"0\" name=\"row\" tuplestatus=\"normal\" "
                           "visibility=\"visible\"><node name=\"fields\"><data name=\"x\">A &amp; "
                           "B</data><data name=\"y\"></data></node></graph></dataset>"));

        auto start = std::make_unique<TGroup>();
        // Set before any Add, since the interface numbers derive from it: the seven interfaces of
        // this screen become 200 to 206.
        start->SetIndex(1);
        start->SetName(QStringLiteral("start <1>"));
        TGroup* s = start.get();
        // The reference ^b is replaced by the stored value, not the shown one: "About ^b & more"
        // becomes "About two & more".
        Add<TUIInterface>(s, "label", nullptr, QStringLiteral("About ^b & more"), &Title);
        Add<TUIInterface>(s, "checkbox", A, QStringLiteral("a"), &Body);
        Add<TUIInterface>(s, "combobox", B, QStringLiteral("b"), &Body);
        Add<TUIInterface>(s, "label", nullptr, QStringLiteral("Pick <one>"), &Body);
        // No style is given, so the value element of the grid gets an empty style attribute.
        TGridInterface* grid = Add<TGridInterface>(s, "grid", Ds, QString(), nullptr);
        grid->SetColumnNames(true);
        TGridItem* col = grid->Add();
        col->SetColumnName(QStringLiteral("X"));
        // The field type decides the column's type name in the report: gftEdit gives Edit, and
        // gftDate below gives DatetimePicker.
        col->SetGridFieldType(gftEdit);
        col->SetDataName(QStringLiteral("x"));
        col = grid->Add();
        col->SetColumnName(QStringLiteral("Y"));
        col->SetGridFieldType(gftDate);
        col->SetDataName(QStringLiteral("y"));
        // Unlike the label above, this one is bound to data. It is reported as a text of its own,
        // with the stored value filled in: "a is 1", not "a is true".
        Add<TUIInterface>(s, "label", A, QStringLiteral("a is ^a"), &Body);
        TUIInterface* radio = Add<TUIInterface>(s, "radiogroup", I, QStringLiteral("i"), &Body);
        radio->SetBron(QStringLiteral("persons"));
        // The report splits this at the first equals sign only: field becomes "id" and
        // checkedfield keeps the rest, "name=full".
        radio->SetElements(QStringLiteral("id=name=full"));
        Groups.AddGroup(std::move(start));

        auto second = std::make_unique<TGroup>();
        second->SetIndex(2);
        second->SetName(QStringLiteral("second"));
        Add<TUIInterface>(second.get(), "edit", C, QStringLiteral("c"), &Body);
        Groups.AddGroup(std::move(second));

        Case.SetModelName(QStringLiteral("fixture"));
        // Five entries lead to three groups. The entry for A is data, not a node, and the second
        // pass of Start adds no group, which leaves start, second and sub in the order first
        // passed.
        Case.AddToPathList(Start);
        Case.AddToPathList(A, QString(), dsTouched, dsInterfacedPass);
        Case.AddToPathList(Second);
        Case.AddToPathList(Start);
        Case.AddToPathList(SubNode);
    }
};

} // namespace

TEST(CaseReport, WritesTheScreensOfTheNodesPassed)
{
    TReportCase f;
    // Unusual positions, set before the report so that the checks at the end of the test can tell
    // whether the extraction put back exactly what it found.
    f.Sub->SetCurrentNodeIndex(-7);
    f.Ds->VarModel()->SetCurrentGraph(-1);
    TReportCreator report;
    report.SetDatacase(&f.Case);
    TStringList html;
    // The two empty texts are the graph filter and the stylesheet, so all nodes are reported and
    // the report is left untransformed.
    report.StartExtraction(&f.Groups, QStringLiteral("desc"), QString(), QString(), html);

    // Each comma ends one line of the report. Adjacent literals without a comma are joined by the
    // compiler, so a question split over several literals here is still a single line. A forgotten
    // comma would silently merge two expected lines.
    const QStringList expected = {
        R"(<?xml version="1.0" encoding="UTF-8" ?>)",
        R"(<path><modelname>fixture</modelname>)",
        R"(<modeldescription>desc</modeldescription>)",
        R"(<group name="start &lt;1&gt;" nodename="main.start" iteration="0">)",
        R"(<text style="Title">About two &amp; more</text>)",
        // Both questions before the label find it; it is not written again as a text.
        R"(<question graphname="main" nodename="start" dataname="a" basetype="Boolean"><text>Pick &lt;one&gt;</text>)"
        R"(<value style="Body &amp; text">true</value></question>)",
        R"(<question graphname="main" nodename="start" dataname="b" basetype="SetOfString"><text>Pick &lt;one&gt;</text>)"
        R"(<enumeration><item>One</item><item selected="selected">Two &amp; more</item></enumeration>)"
        R"(<value style="Body &amp; text">Two &amp; more</value></question>)",
        R"(<question graphname="main" nodename="start" dataname="ds" basetype="" showcolumns="true"><columns>)",
        R"(<column name="X" type="Edit" field="x"></column>)",
        R"(<column name="Y" type="DatetimePicker" field="y"></column>)",
        R"(</columns><value style=""><dataset name="ds"><graph iteration="0" name="row" tuplestatus="normal" )"
        R"(visibility="visible"><node name="fields"><data name="x">A &amp; B</data><data name="y"></data>)"
        R"(</node></graph></dataset></value></question>)",
        R"(<text style="Body &amp; text">a is 1</text>)",
        R"(<question graphname="main" nodename="start" dataname="i" basetype="Graph" bron="persons" field="id" )"
        R"(checkedfield="name=full"><value style="Body &amp; text">2</value></question>)",
        R"(<datalist>)",
        R"(<data name="a">1</data>)",
        R"(<data name="b">two</data>)",
        R"(<data name="i">2</data>)",
        R"(<data name="ds"><dataset name="ds"><graph iteration="0" name="row" tuplestatus="normal" )"
        R"(visibility="visible"><node name="fields"><data name="x">A &amp; B</data><data name="y"></data>)"
        R"(</node></graph></dataset></data>)",
        R"(</datalist>)",
        R"(</group>)",
        // Its question was never asked: no name, only the data list.
        R"(<group name="" nodename="main.second" iteration="0">)",
        R"(<datalist>)",
        R"(<data name="c">see</data>)",
        R"(</datalist>)",
        R"(</group>)",
        R"(<group name="" nodename="sub.n" iteration="0">)",
        R"(<datalist>)",
        R"(<data name="v">orig</data>)",
        R"(</datalist>)",
        R"(</group>)",
        R"(</path>)",
    };
    // The whole list is compared, so order and line division count too. The data list has an order
    // of its own: i comes before ds, although the grid stands before the radio group on the
    // screen.
    EXPECT_EQ(html.ToQStringList(), expected);
    TParsed parsed(html);
    // The query steps through the elements of the dataset, so it finds a match only if the dataset
    // went in as markup and not as escaped text.
    EXPECT_EQ(parsed("/path/group[1]/question[3]/value/dataset/graph/node/data[@name='x']"), "A & B");
    // The case is left where it stood.
    EXPECT_EQ(f.Case.CurrentGraph(), f.Main);
    EXPECT_EQ(f.Main->CurrentNode(), f.Start);
    EXPECT_EQ(f.Sub->CurrentNodeIndex(), -7);
    EXPECT_EQ(f.Ds->VarModel()->CurrentGraph(), -1);
}

TEST(CaseReport, AnswerRulesByBaseType)
{
    struct TCaseRow {
        const char* Name;
        // Changes a fresh fixture just before the report is made. Whatever a row leaves alone
        // keeps the fixture's value, such as "two" in B for the choice without a list.
        std::function<void(TReportCase&)> Adjust;
        QString Expected;
    };
    // The outcomes differ on purpose. A boolean other than 1 reads as false, and a choice that
    // cannot be found gives an empty answer instead of its stored value. Without a description the
    // stored text is shown as it is.
    const std::vector<TCaseRow> rows = {
        {"boolean other than 1", [](TReportCase& f) { f.A->SetValue(QStringLiteral("yes")); }, "false"},
        {"choice without a list", [](TReportCase& f) { f.Choice.ClearEnumeration(); }, ""},
        {"choice not in the list", [](TReportCase& f) { f.B->SetValue(QStringLiteral("three")); }, ""},
        {"reference translated",
         [](TReportCase& f) {
             // With a string description, references in the value are filled in: "^a & ^i" becomes
             // "1 & 2".
             f.B->SetDescription(&f.Text);
             f.B->SetValue(QStringLiteral("^a & ^i"));
         },
         "1 & 2"},
        {"no description",
         [](TReportCase& f) {
             f.B->SetDescription(nullptr);
             f.B->SetValue(QStringLiteral("<raw>"));
         },
         "<raw>"},
        {"graph keeps the stored value",
         [](TReportCase& f) {
             // With a graph description the same kind of reference is not filled in, so "^c" must
             // come out literally.
             f.B->SetDescription(&f.GraphType);
             f.B->SetValue(QStringLiteral("^c"));
         },
         "^c"},
    };
    for (const TCaseRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Built anew for each row, so that no adjustment carries over to the next.
        TReportCase f;
        row.Adjust(f);
        TReportCreator report;
        report.SetDatacase(&f.Case);
        TStringList html;
        report.StartExtraction(&f.Groups, QString(), QString(), QString(), html);
        TParsed x(html);
        // The row's name also picks the question to read: names starting with "boolean" look at a,
        // the others at b. A new row that adjusts A must keep to this, or it would check the wrong
        // answer.
        const char* query = std::string_view(row.Name).starts_with("boolean")
                                ? "/path/group[1]/question[@dataname='a']/value"
                                : "/path/group[1]/question[@dataname='b']/value";
        EXPECT_EQ(x(QString::fromLatin1(query)), row.Expected);
    }
}

TEST(CaseReport, GraphFilterKeepsTheNodesOfOneGraph)
{
    // An empty filter keeps all nodes. Otherwise the graph name must match in exact case: "sub"
    // keeps sub.n, "Sub" keeps nothing. Even then the report must still be well-formed XML, since
    // it is parsed below.
    const std::vector<std::pair<QString, QStringList>> rows = {
        {QString(), {"main.start", "main.second", "sub.n"}},
        {QStringLiteral("main"), {"main.start", "main.second"}},
        {QStringLiteral("sub"), {"sub.n"}},
        {QStringLiteral("Sub"), {}},
    };
    for (const auto& [filter, nodes] : rows) {
        SCOPED_TRACE(filter.toStdString());
        TReportCase f;
        TReportCreator report;
        report.SetDatacase(&f.Case);
        TStringList html;
        report.StartExtraction(&f.Groups, QString(), filter, QString(), html);
        TParsed x(html);
        QStringList got;
        for (xmlNodePtr g : x.Xml.SelectNodes(QStringLiteral("/path/group")))
            got << GetXMLAttribute(g, QStringLiteral("nodename"));
        EXPECT_EQ(got, nodes);
    }
}

TEST(CaseReport, MarkupInNamesAndValuesStaysReadable)
{
    TReportCase f;
    // Holds the five characters that XML has predefined entities for. The same text is used as
    // element content and as attribute value, where the double quote would otherwise end the
    // attribute.
    const QString odd = QStringLiteral("a\"b'<c>&d");
    f.Case.SetModelName(odd);
    // Position 0 is the start screen, the first one added, although its own index is 1.
    f.Groups.GetGroup(0)->SetName(odd);
    f.Main->SetName(odd);
    f.B->SetName(odd);
    f.B->SetDescription(&f.Text);
    // Mixes both kinds of line break with a control character that XML 1.0 does not allow. A hex
    // escape in C++ takes in every hex digit that follows, so the ampersand directly behind it
    // also ends the escape; a letter from a to f there would change the character.
    f.B->SetValue(QStringLiteral("line 1\r\nline 2\nline 3 \x01& <b>"));
    // Dataset-like text that is no complete dataset goes in as text.
    f.C->SetValue(QStringLiteral("<dataset name=\"x\"><graph></dataset>"));
    TReportCreator report;
    report.SetDatacase(&f.Case);
    TStringList html;
    report.StartExtraction(&f.Groups, odd, QString(), QString(), html);

    TParsed x(html);
    EXPECT_EQ(x("/path/modelname"), odd);
    EXPECT_EQ(x("/path/modeldescription"), odd);
    EXPECT_EQ(x("/path/group[1]/@name"), odd);
    EXPECT_EQ(x("/path/group[1]/@nodename"), odd + ".start");
    EXPECT_EQ(x("/path/group[1]/question[2]/@graphname"), odd);
    EXPECT_EQ(x("/path/group[1]/question[2]/@dataname"), odd);
    // Line breaks come back as line feeds; the character XML cannot hold is left out.
    EXPECT_EQ(x("/path/group[1]/question[2]/value"), "line 1\nline 2\nline 3 & <b>");
    // Chosen by position, b being second in the data list. Its name now holds both kinds of quote,
    // and an XPath 1.0 literal has no way to write such a text.
    EXPECT_EQ(x("/path/group[1]/datalist/data[2]"), "line 1\nline 2\nline 3 & <b>");
    EXPECT_EQ(x("/path/group[2]/datalist/data"), "<dataset name=\"x\"><graph></dataset>");
    // Every question still stands on one line.
    int questions = 0;
    // Counts the lines that both open and close a question: a, b and i. The grid's question is
    // spread over several lines by design and is not counted. Had the line breaks in b's value
    // split its line, the count would be 2.
    for (const QString& line : html.ToQStringList())
        if (line.startsWith(QStringLiteral("<question")) && line.endsWith(QStringLiteral("</question>")))
            ++questions;
    EXPECT_EQ(questions, 3);
}

TEST(CaseReport, WithoutADataCaseItFails)
{
    TReportCreator report;
    TStringList html;
    // Caught by hand instead of with EXPECT_THROW because the message is checked too. The failure
    // line is reached only when nothing was thrown.
    try {
        report.StartExtraction(nullptr, QString(), QString(), QString(), html);
        ADD_FAILURE() << "no failure";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Pathlist not assigned?");
    }
    // The cast gives the null argument a type, which selects the overload that takes an engine
    // over the one that starts with a text.
    EXPECT_THROW(report.Extract(static_cast<TQorEngine*>(nullptr), QString(), QString(), QString(), html),
                 EAssertionFailed);
}

TEST(CaseReport, StylesheetTransformsTheReport)
{
    QTemporaryDir dir;
    // Writes a file into the temporary folder and returns its full path. The QFile is closed when
    // the lambda returns, so the content is on disk before a transformation reads it.
    auto write = [&dir](const char* Name, const QByteArray& Text) {
        QFile file(dir.filePath(QString::fromLatin1(Name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
        return file.fileName();
    };
    // Takes questions only from groups with a name, which drops main.second and sub.n. XSLT
    // ignores the line breaks between the instructions because they are whitespace alone; the
    // xsl:text element is what puts each question on a new line.
    const QString sheet = write("report.xsl", R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text" encoding="UTF-8"/>
<xsl:template match="/path">
<xsl:value-of select="modelname"/> – <xsl:value-of select="modeldescription"/>
<xsl:for-each select="group[@name!='']/question">
<xsl:text>&#10;</xsl:text><xsl:value-of select="@dataname"/>=<xsl:value-of select="value"/>
</xsl:for-each>
</xsl:template>
</xsl:stylesheet>
)");
    TReportCase f;
    TReportCreator report;
    report.SetDatacase(&f.Case);
    TStringList html;
    // Must be gone afterwards: the result replaces the content of the list and is not added to it.
    html.Add(QStringLiteral("before"));
    report.StartExtraction(&f.Groups, QStringLiteral("Café"), QString(), sheet, html);
    // The text result is split into lines again. For ds the value is the joined text of the
    // dataset, "A & B" from x and nothing from y. The dash and the accented letter check that
    // UTF-8 survives the transformation.
    EXPECT_EQ(html.ToQStringList(),
              (QStringList{"fixture – Café", "a=true", "b=Two & more", "ds=A & B", "i=2"}));

    // A stylesheet that is not there leaves the report as it is.
    html.Clear();
    report.StartExtraction(&f.Groups, QString(), QString(), dir.filePath("none.xsl"), html);
    // The XML declaration as first line shows that the untransformed report was delivered and no
    // exception was raised.
    EXPECT_EQ(html.Strings(0), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");

    // A broken stylesheet, and one that reaches for a file, fail.
    const QString broken = write("broken.xsl", "<xsl:stylesheet");
    EXPECT_THROW(report.StartExtraction(&f.Groups, QString(), QString(), broken, html), Exception);
    // The file really exists and can be read, so its text would turn up in the result if the
    // stylesheet were allowed to load it.
    const QString secret = write("secret.xml", "<secret>topsecret</secret>");
    const QString reaching = write(
        "reach.xsl",
        QStringLiteral(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/>
<xsl:template match="/"><xsl:value-of select="document('%1')/secret"/></xsl:template>
</xsl:stylesheet>)")
            .arg(QUrl::fromLocalFile(secret).toString())
            .toUtf8());
    // Emptied first, so that the last check looks only at what this call leaves in the list.
    html.Clear();
    EXPECT_THROW(report.StartExtraction(&f.Groups, QString(), QString(), reaching, html), Exception);
    // The exception alone is not enough: no part of the other file may have reached the list
    // before the failure.
    EXPECT_EQ(html.Text().indexOf(QStringLiteral("topsecret")), -1);
}
