/*
 * Tests the dataset functions that models call, which take and return datasets as XML text. Most
 * tests build a dataset with People, pass it through TDatasets::Call and reduce the answer with
 * Column to one short string per row. Raised does the same for calls that should fail and yields
 * the message. The last test runs a compiled model instead, so the functions work on real graph
 * iterations and a real caller.
 */
#include "QorEngine/functions/uExternalMethodVTables.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

namespace {

struct TDatasets {
    TDatasets()
    {
        // Call finds a method by its name, so a function under test has to be added here first.
        Methods.AddMethod<TQorEMVT_graphtodataset>();
        Methods.AddMethod<TQorEMVT_getvaluefromcallingnode>();
        Methods.AddMethod<TQorEMVT_DeleteRow>();
        Methods.AddMethod<TQorEMVT_count>();
        Methods.AddMethod<TQorEMVT_Sort>();
        Methods.AddMethod<TQorEMVT_RenameDataset>();
        Methods.AddMethod<TQorEMVT_ResetDataset>();
    }
    // Arguments in the order the author writes them.
    QString Call(const QString& Name, QStringList Arguments)
    {
        TQorExternalMethod* method = Methods.Find(Name, &Fixture.Case);
        EXPECT_NE(method, nullptr) << qPrintable(Name);
        // Execute expects the last argument first: deleterow(ds, 1) is handed over as {"1", ds}.
        std::reverse(Arguments.begin(), Arguments.end());
        const std::vector<QString> parameters(Arguments.begin(), Arguments.end());
        QString result;
        method->Execute(parameters, result);
        return result;
    }

    TCaseFixture Fixture;
    TQorExternalMethods Methods;
};

// A row of the people dataset: node person (last_name, born, amount) and node address (city).
struct TRow {
    // Status and Visibility go into the XML as the words given, such as "new" and "invisible"; the
    // columns with a default can be left off.
    const char* Status;
    const char* Visibility;
    const char* LastName;
    const char* Born = "";
    const char* Amount = "";
    const char* City = "";
};

QString People(const std::vector<TRow>& Rows)
{
    QString text = QStringLiteral("<dataset name=\"people\">");
    int iteration = 0;
    for (const TRow& row : Rows)
        text +=
            QStringLiteral("<graph iteration=\"%1\" name=\"people\" tuplestatus=\"%2\" visibility=\"%3\">"
                           "<node name=\"person\"><data name=\"last_name\">%4</data><data name=\"born\">%5"
                           "</data><data name=\"amount\">%6</data></node><node name=\"address\">"
                           "<data name=\"city\">%7</data></node></graph>")
                .arg(iteration++)
                .arg(QString::fromUtf8(row.Status), QString::fromUtf8(row.Visibility),
                     QString::fromUtf8(row.LastName), QString::fromUtf8(row.Born),
                     QString::fromUtf8(row.Amount), QString::fromUtf8(row.City));
    return text + QStringLiteral("</dataset>");
}

// One cell of every row, with the row's status and visibility when they are not normal and visible.
QStringList Column(const QString& Dataset, int Node, int Cell)
{
    // Node 0 is person, with cells 0 last_name, 1 born and 2 amount; node 1 is address, with cell
    // 0 city. A stored row ann that is marked deleted and hidden reads "ann delete hidden".
    std::unique_ptr<TVarModel> model = StringToVarModel(Dataset);
    if (!model)
        return {QStringLiteral("<no dataset>")};
    QStringList values;
    for (int i = 0; i < model->GraphCount(); ++i) {
        const TGraphRec& row = model->GraphRef(i);
        QString value = row.Nodes.at(Node).Datas.at(Cell).Value;
        if (row.TupleStatus != tsNormal)
            value += u' ' + TupleStatusWord(row.TupleStatus);
        if (row.TupleVisibility != tvVisible)
            value += QStringLiteral(" hidden");
        // Every test that uses Column thereby also checks that rows are renumbered after a sort or
        // a removal.
        EXPECT_EQ(row.Iteration, i) << "rows are numbered by position";
        values << value;
    }
    return values;
}

QString Raised(TDatasets& D, const QString& Name, const QStringList& Arguments)
{
    // Only Exception and its descendants are turned into text; anything else escapes and fails the
    // test.
    try {
        D.Call(Name, Arguments);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

} // namespace

TEST(DatasetFunctions, CountSeesOnlyVisibleRows)
{
    TDatasets d;
    // Row c has status delete but is visible, and b is new but hidden, so the expected 2 shows
    // that visibility decides and status does not.
    const QString ds =
        People({{"normal", "visible", "a"}, {"new", "invisible", "b"}, {"delete", "visible", "c"}});
    EXPECT_EQ(d.Call("count", {ds}), "2");
    // Text that is no dataset counts as 0 and raises nothing; only a wrong number of arguments
    // does.
    EXPECT_EQ(d.Call("count", {"abc"}), "0");
    EXPECT_EQ(d.Call("count", {""}), "0");
    EXPECT_EQ(d.Call("count", {"<dataset name=\"x\"></dataset>"}), "0");
    EXPECT_EQ(Raised(d, "count", {ds, "1"}),
              "method count; number of expected parameters differs (1 expected, 2 found)");
}

TEST(DatasetFunctions, DeleteRowRemovesNewRowsAndMarksStoredRows)
{
    TDatasets d;
    // Visible rows by number: 0 = ann, 1 = bob, 2 = dirk; cor is hidden.
    const QString ds = People({{"normal", "visible", "ann"},
                               {"new", "visible", "bob"},
                               {"normal", "invisible", "cor"},
                               {"normal", "visible", "dirk"}});
    // Bob is new and disappears from the result altogether, while a stored row such as ann below
    // stays, marked delete and hidden.
    EXPECT_EQ(Column(d.Call("deleterow", {ds, "1"}), 0, 0), QStringList({"ann", "cor hidden", "dirk"}));
    EXPECT_EQ(Column(d.Call("deleterow", {ds, "0"}), 0, 0),
              QStringList({"ann delete hidden", "bob new", "cor hidden", "dirk"}));
    // Index 9 falls back to dirk, number 2 of the visible rows.
    EXPECT_EQ(Column(d.Call("deleterow", {ds, "9"}), 0, 0),
              QStringList({"ann", "bob new", "cor hidden", "dirk delete hidden"}))
        << "past the end: the last visible row";
    EXPECT_EQ(Column(d.Call("deleterow", {ds, "x"}), 0, 0),
              QStringList({"ann delete hidden", "bob new", "cor hidden", "dirk"}))
        << "an unreadable index is 0";

    // No row named: the dataset comes back as it was.
    EXPECT_EQ(d.Call("deleterow", {ds, "-1"}), ds);
    const QString hidden = People({{"normal", "invisible", "ann"}, {"new", "invisible", "bob"}});
    EXPECT_EQ(d.Call("deleterow", {hidden, "0"}), hidden);
    // Unlike sort, renamedataset and resetdataset, which hand unreadable text back, deleterow
    // answers it with an empty string.
    EXPECT_EQ(d.Call("deleterow", {"abc", "0"}), "");
    EXPECT_THROW(d.Call("deleterow", {ds}), EQorEMParameter);
}

TEST(DatasetFunctions, SortCompletesTheFieldPath)
{
    TDatasets d;
    // The three columns are in different orders: by name Bakker comes first, by city Assen, which
    // belongs to Jansen. A sort on the wrong field therefore shows.
    const QString ds = People({{"normal", "visible", "Vries", "", "", "Utrecht"},
                               {"new", "invisible", "Bakker", "", "", "Zwolle"},
                               {"normal", "visible", "Jansen", "", "", "Assen"}});
    // Hidden rows take part in the sort and carry their status and visibility along to the new
    // position.
    const QStringList byName({"Bakker new hidden", "Jansen", "Vries"});
    // The node may be omitted, a leading part before the node is accepted even if it names nothing
    // in the dataset, and the case of the cell name does not matter.
    for (const char* field : {"last_name", "person.last_name", "x.person.last_name", "LAST_NAME"})
        EXPECT_EQ(Column(d.Call("sort", {ds, field}), 0, 0), byName) << field;
    EXPECT_EQ(Column(d.Call("sort", {ds, "address.city"}), 1, 0),
              QStringList({"Assen", "Utrecht", "Zwolle new hidden"}));

    // A missing node and a missing cell give different messages, and only the first quotes the
    // whole sort field.
    EXPECT_EQ(Raised(d, "sort", {ds, "nosuchnode.a"}),
              "node nosuchnode in graph not found (using sortfield nosuchnode.a)");
    EXPECT_EQ(Raised(d, "sort", {ds, "person.nosuchcell"}), "data nosuchcell in graph not found");
    EXPECT_EQ(Raised(d, "sort", {ds, "Person.last_name"}),
              "node Person in graph not found (using sortfield Person.last_name)")
        << "node names compare exactly";

    // Nothing to sort: answered unchanged.
    for (const QString& same :
         {QStringLiteral("abc"), QStringLiteral("<dataset name=\"x\"></dataset>"),
          QStringLiteral("<dataset name=\"x\"><graph iteration=\"0\" name=\"r\" "
                         "tuplestatus=\"normal\" visibility=\"visible\"></graph></dataset>")})
        EXPECT_EQ(d.Call("sort", {same, "nosuchnode.a"}), same);
}

TEST(DatasetFunctions, SortComparesNumbersDatesAndTextsNaturally)
{
    TDatasets d;
    // The values are picked so that plain text order gives a different result: it would put the
    // amounts as -5.5, 10, 100, 9 and item10 before item9.
    const QString ds = People({{"normal", "visible", "item10", "1-2-2020", "100"},
                               {"normal", "visible", "item9", "15-1-2020", "9"},
                               {"normal", "visible", "item100", "3-12-2019", "10"},
                               {"normal", "visible", "Item2", "28-2-2020", "-5.5"}});
    EXPECT_EQ(Column(d.Call("sort", {ds, "amount"}), 0, 2), QStringList({"-5.5", "9", "10", "100"}));
    // Dates are read as day-month-year: 3-12-2019 comes first by its year, though 1-2-2020 has the
    // lowest day.
    EXPECT_EQ(Column(d.Call("sort", {ds, "born"}), 0, 1),
              QStringList({"3-12-2019", "15-1-2020", "1-2-2020", "28-2-2020"}));
    // Only the relative order of three names is checked, which leaves the place of Item2, with its
    // capital, open.
    const QStringList names = Column(d.Call("sort", {ds, "last_name"}), 0, 0);
    EXPECT_LT(names.indexOf("item9"), names.indexOf("item10"));
    EXPECT_LT(names.indexOf("item10"), names.indexOf("item100"));
}

TEST(DatasetFunctions, RenameAndResetKeepTheRows)
{
    TDatasets d;
    const QString ds = People({{"delete", "invisible", "ann"}, {"new", "visible", "bob"}});
    // Renaming changes the dataset and each row in it, since every row carries the name too;
    // status and visibility stay as they were.
    const QString renamed = d.Call("renamedataset", {ds, "seconddataset"});
    std::unique_ptr<TVarModel> model = StringToVarModel(renamed);
    // Stops the test here on an unreadable result, because the lines below dereference the model.
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Name(), "seconddataset");
    for (int i = 0; i < model->GraphCount(); ++i)
        EXPECT_EQ(model->GraphRef(i).Name, "seconddataset");
    EXPECT_EQ(Column(renamed, 0, 0), QStringList({"ann delete hidden", "bob new"}));

    // Resetting makes ann visible again but keeps her status delete, so it does not undo the
    // deletion mark.
    EXPECT_EQ(Column(d.Call("resetdataset", {ds}), 0, 0), QStringList({"ann delete", "bob new"}));
    EXPECT_EQ(d.Call("resetdataset", {"abc"}), "abc");
    EXPECT_EQ(d.Call("renamedataset", {"abc", "x"}), "abc");
    EXPECT_THROW(d.Call("resetdataset", {}), EQorEMParameter);
    EXPECT_THROW(d.Call("renamedataset", {ds}), EQorEMParameter);
}

TEST(DatasetFunctions, GraphToDatasetNamesTheGraphByNameOrNumber)
{
    TDatasets d;
    // Being in the path is what brings the graph into the dataset; compare sub below, which was
    // never passed and yields no rows.
    d.Fixture.Row->SetStatus(gsInPath);
    d.Fixture.Row->GetNode(0)->GetDataByName(QStringLiteral("x"))->SetValue(QStringLiteral("7"));
    // The placeholder stands only for the name of the row; the dataset itself is called "row" in
    // every call that uses this text. The untouched y is written as an empty cell.
    const QString expected = "<dataset name=\"row\"><graph iteration=\"0\" name=\"%1\" tuplestatus=\"new\" "
                             "visibility=\"visible\"><node name=\"fields\"><data name=\"x\">7</data>"
                             "<data name=\"y\"></data></node></graph></dataset>";
    // The graph is found regardless of case, and the result has the name in lower case.
    EXPECT_EQ(d.Call("graphtodataset", {"ROW"}), expected.arg("row"));
    // The optional second argument names the rows, also in lower case: "Line" becomes "line".
    EXPECT_EQ(d.Call("graphtodataset", {"row", "Line"}), expected.arg("line"));
    EXPECT_EQ(d.Call("graphtodataset", {"", "row"}), expected.arg("row")) << "an empty first argument";
    EXPECT_EQ(d.Call("graphtodataset", {"30"}), expected.arg("row")) << "a graph number";
    // With a number as first argument the second one is ignored, so the rows are called "row" and
    // not "line".
    EXPECT_EQ(d.Call("graphtodataset", {"30", "line"}), expected.arg("row"))
        << "a graph number names the rows too";
    EXPECT_EQ(d.Call("graphtodataset", {"a", "b", "row"}), expected.arg("row"))
        << "three: only the last counts";
    EXPECT_EQ(d.Call("graphtodataset", {"sub"}), "<dataset name=\"sub\"></dataset>") << "never passed";

    EXPECT_EQ(Raised(d, "graphtodataset", {"nosuchgraph"}),
              "Error 1023; graph main, node start; Graph 'nosuchgraph' niet gevonden");
    EXPECT_EQ(Raised(d, "graphtodataset", {"99"}),
              "Error 1023; graph main, node start; Graph '99' niet gevonden");
    // A call without arguments is treated as an empty graph name and gives the same error as an
    // unknown graph, not a message about the number of parameters.
    EXPECT_EQ(Raised(d, "graphtodataset", {}), "Error 1023; graph main, node start; Graph '' niet gevonden");
}

TEST(DatasetFunctions, AModelCollectsIterationsAndReadsItsCaller)
{
    // k rises after each callnext, so iterations 0, 1 and 2 of addresses see k as 0, 1 and 2 and
    // store c3, c2 and c1. Sorting ds by city gives c1, c2, c3, deleterow 0 then takes out c1, and
    // count finds 2 rows. bynumber is left unsorted to show the order of the iterations. Without
    // quotes, addresses is passed as the graph's number instead of its name.
    TInterviewHost host(QStringLiteral(R"(model people;
graph main;
begin
  node start;
  var k, naam, top, ds, bynumber, n;
  begin
    naam := 'Jansen';
    top := getvaluefromcallingnode('naam');
    k := 0;
    repeat callnext addresses; k := k + 1 until k = 3;
    ds := graphtodataset('addresses');
    bynumber := graphtodataset(addresses);
    ds := sort(ds, 'city');
    ds := deleterow(ds, 0);
    n := count(ds)
  end;
end.
graph addresses;
begin
  node place;
  var city, owner;
  begin
    owner := getvaluefromcallingnode('naam');
    city := 'c' + (3 - k)
  end;
end.
)"));
    ASSERT_TRUE(host.CompileErrors.isEmpty()) << qPrintable(host.CompileErrors);
    // The methods are added after compiling but must be there before RunToEnd, when the model
    // calls them.
    host.Engine.ExternalMethods().AddMethod<TQorEMVT_graphtodataset>();
    host.Engine.ExternalMethods().AddMethod<TQorEMVT_getvaluefromcallingnode>();
    host.Engine.ExternalMethods().AddMethod<TQorEMVT_Sort>();
    host.Engine.ExternalMethods().AddMethod<TQorEMVT_DeleteRow>();
    host.Engine.ExternalMethods().AddMethod<TQorEMVT_count>();
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("top"), "") << "the top graph has no caller";
    // Iteration 2 is the third call, so the caller's value is still found after repeated calls.
    EXPECT_EQ(host.Value("addresses.place.owner", 2), "Jansen");
    // Rows added by graphtodataset are new, so deleterow removes the first one outright.
    EXPECT_EQ(Column(host.Value("ds"), 0, 0), QStringList({"c2 new", "c3 new"}));
    EXPECT_EQ(host.Value("n"), "2");
    EXPECT_EQ(Column(host.Value("bynumber"), 0, 0), QStringList({"c3 new", "c2 new", "c1 new"}));
    std::unique_ptr<TVarModel> model = StringToVarModel(host.Value("bynumber"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GraphRef(0).Name, "addresses") << "a graph number names the rows after the graph";
}
