// The renderer's rules without widgets: placement, texts, options and stored selections,
// links.
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/UserInteraction.h"
#include "enginebinding/screens/uInterfacesWin32Rules.h"
#include "enginebinding/screens/uSelectList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QString Row(int Iteration, const QString& Naam, const QString& Code)
{
    // The number fills %1 first, then both texts go in during one pass, so a %3 inside Naam is not
    // replaced by Code. The texts are inserted without escaping and must not contain XML markup.
    return QStringLiteral(
               "<graph iteration=\"%1\" name=\"rij\" tuplestatus=\"normal\" visibility=\"visible\">"
               "<node name=\"r\"><data name=\"naam\">%2</data><data name=\"code\">%3</data></node>"
               "</graph>")
        .arg(Iteration)
        .arg(Naam, Code);
}

// An empty list of rows yields a dataset element without graphs.
QString Dataset(const QStringList& Rows)
{
    return QStringLiteral("<dataset name=\"rij\">") + Rows.join(QString()) + QStringLiteral("</dataset>");
}

// A small case with a graph g, node n and the items the option rules look up by name.
struct TOptionCase {
    TDataCase Case;
    TGraph* Graph = nullptr;
    TNode* Node = nullptr;
    // Shared by all items made through Item(), so a flag set here, such as read-only, applies to
    // each of them at once.
    TDataDescription Description;
    TEnumeration Enumeration;

    // The names g and n are the first two parts of paths such as g.n.bron, so changing them breaks
    // the lookups in the tests.
    TOptionCase()
    {
        Graph = Case.AddGraph();
        Graph->SetName(QStringLiteral("g"));
        Node = Graph->AddNode();
        Node->SetName(QStringLiteral("n"));
        Description.SetBaseType(dtGraph);
    }
    // Adds the item under node n with equal plain and edited values. The dsInferred start status
    // lets a test see that storing a selection changed it.
    TData* Item(const QString& Name, const QString& Value)
    {
        TData* d = Node->AddData();
        d->SetName(Name);
        d->SetValue(Value);
        d->SetEditedValue(Value);
        d->SetStatus(dsInferred);
        d->SetDescription(&Description);
        return d;
    }
};

} // namespace

TEST(QuestionRules, Placement)
{
    struct TCase {
        int Left, Top, Width, Height, Delta;
        TPlacement Expected;
    };
    // Zero means not set for position and size: left and top become 10, width 100 and height 21.
    // Delta is added to the top after that, so 0 with delta 40 gives 10 + 40 = 50, and 30 gives
    // 70.
    const TCase cases[] = {
        {0, 0, 0, 0, 40, {10, 50, 100, 21}},
        {0, 30, 0, 0, 40, {10, 70, 100, 21}},
        {25, 5, 300, 40, 0, {25, 5, 300, 40}},
        {0, 0, 0, 0, 0, {10, 10, 100, 21}},
    };
    for (const TCase& c : cases) {
        const TPlacement p = PlaceRect(c.Left, c.Top, c.Width, c.Height, c.Delta);
        EXPECT_EQ(std::tie(p.Left, p.Top, p.Width, p.Height),
                  std::tie(c.Expected.Left, c.Expected.Top, c.Expected.Width, c.Expected.Height));
    }
    // A positive second argument adds that many times 100000, so 7 with 2 gives 200007. Zero and
    // negative values leave the tag as it is.
    EXPECT_EQ(UniqueTagOf(7, 2), 200007);
    EXPECT_EQ(UniqueTagOf(7, 1), 100007);
    EXPECT_EQ(UniqueTagOf(7, 0), 7);
    EXPECT_EQ(UniqueTagOf(7, -1), 7);
    EXPECT_EQ(ControlName(QStringLiteral("edit"), UniqueTagOf(7, 2)), "edit200007");
    // A height of 0 asks for one derived from the number of lines; an explicit height, such as 50
    // below, wins over the line count. An empty list box still gets 21.
    EXPECT_EQ(RadioGroupHeight(0, 3), 63);
    EXPECT_EQ(ListBoxHeight(0, 3), 62);
    EXPECT_EQ(ListBoxHeight(0, 0), 21);
    EXPECT_EQ(ListBoxHeight(50, 3), 50);
    // Here the given size has a lower limit: 20 is raised to 21 while 25 stays. The picture side
    // works the same way with a limit of 10.
    EXPECT_EQ(DateEditHeight(20), 21);
    EXPECT_EQ(DateEditHeight(25), 25);
    EXPECT_EQ(PictureSide(0), 10);
    EXPECT_EQ(PictureSide(9), 10);
    EXPECT_EQ(PictureSide(48), 48);
}

TEST(QuestionRules, Texts)
{
    // Decimal comma and point are both read, trailing zeros go, and more digits than asked for are
    // cut back to two. Empty text stays empty.
    EXPECT_EQ(EditNumberText(QStringLiteral("2.50"), 2, FormatSettings()), "2.5");
    EXPECT_EQ(EditNumberText(QStringLiteral("2,50"), 2, FormatSettings()), "2.5");
    EXPECT_EQ(EditNumberText(QStringLiteral("3.14159"), 2, FormatSettings()), "3.14");
    EXPECT_EQ(EditNumberText(QString(), 2, FormatSettings()), "");
    // Text that is not a number comes back unchanged, so what the user typed is not lost.
    EXPECT_EQ(EditNumberText(QStringLiteral("12a"), 2, FormatSettings()), "12a");
    EXPECT_EQ(LabelNumberText(QStringLiteral("2.50"), 2), "2.5");
    EXPECT_EQ(LabelNumberText(QStringLiteral("geen getal"), 2), "geen getal");
    // Zero is the exception to dropping trailing zeros: 0.00 keeps its decimals where 2.50 becomes
    // 2.5.
    EXPECT_EQ(LabelNumberText(QStringLiteral("0.00"), 2), "0.00");
    // Case does not matter for the word true, but other affirmative words, such as ja and yes
    // below, do not check the box.
    for (const char* yes : {"1", "true", "TRUE", "True"})
        EXPECT_TRUE(CheckBoxChecked(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"ja", "0", "", "yes"})
        EXPECT_FALSE(CheckBoxChecked(QString::fromLatin1(no))) << no;
    // The input holds a backslash followed by the letter n, two characters that become one line
    // break. MemoText below starts from a real line feed instead and also ends the text with a
    // break.
    EXPECT_EQ(ExpandNewLines(QStringLiteral("een\\ntwee")), "een\r\ntwee");
    EXPECT_EQ(MemoText(QStringLiteral("een\ntwee")), "een\r\ntwee\r\n");
    // The month letters must become capitals because Qt reads mm as minutes. The second argument
    // replaces the slash, so d/m/yy with a point gives d.M.yy.
    EXPECT_EQ(QtDateFormat(QStringLiteral("dd-mm-yyyy"), u'-'), "dd-MM-yyyy");
    EXPECT_EQ(QtDateFormat(QStringLiteral("d/m/yy"), u'.'), "d.M.yy");
    EXPECT_EQ(QtDateFormat(QStringLiteral("dd mmmm yyyy"), u'-'), "dd MMMM yyyy");
    // The list is in order of preference, so its head is the replacement tried first and its tail
    // the last resort.
    EXPECT_EQ(FontFamilies(QStringLiteral("Arial")).first(), "Liberation Sans");
    EXPECT_EQ(FontFamilies(QStringLiteral("Courier New")).last(), "DejaVu Sans Mono");
    // A point is 1/72 inch: 10 * 96 / 72 is 13.3 and gives 13, while 10 * 120 / 72 is 16.7 and
    // gives 17, so the result is rounded and not cut off.
    EXPECT_EQ(FontPixelSize(10, 96), 13);
    EXPECT_EQ(FontPixelSize(10, 120), 17);
}

TEST(QuestionRules, SelectList)
{
    TSelectList list;
    for (const char* line : {"a", "b", "c", "d", "e", "f"})
        list.Add(QString::fromLatin1(line));
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetSelected(5, true);
    list.SetSelected(2, true);
    list.SetSelected(5, true);
    // ItemIndex is the line selected earliest, not the lowest one: 5 came before 2. Once 5 is
    // deselected, 2 takes its place.
    EXPECT_EQ(list.ItemIndex(), 5);
    EXPECT_EQ(list.SelectedList().Count(), 2);
    list.SetSelected(5, false);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_FALSE(list.Selected(5));
    // Clearing has to drop the selection along with the lines, or ItemIndex would point at a line
    // that is gone.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST(QuestionRules, SourceModeOptionsAndTheirSelectionByValue)
{
    TOptionCase c;
    c.Item(QStringLiteral("bron"),
           Dataset({Row(0, "Markt", "m"), Row(1, "Kerk", "k"), Row(2, "Markt", "m2")}));
    // The stored choice holds only the Markt row with code m, although the source has a second
    // Markt with code m2.
    TData* own = c.Item(QStringLiteral("keuze"), Dataset({Row(0, "Markt", "m")}));
    // The path g.n.bron names the source item, and r.naam the node and field within each source
    // row that supply the option text.
    TOptionContext context{own, &c.Case, QStringLiteral("g.n.bron"), QStringLiteral("r.naam"),
                           QStringLiteral("q")};
    TSelectList list;
    FillSelectList(context, nullptr, list, own->VarModel(), own->Value());
    ASSERT_EQ(list.ToQStringList(), (QStringList{"Markt", "Kerk", "Markt"}));
    // Two source rows with the same option value are both selected.
    EXPECT_TRUE(list.Selected(0));
    EXPECT_FALSE(list.Selected(1));
    EXPECT_TRUE(list.Selected(2));

    // Storing copies the source rows of the selected positions.
    list.SetSelected(0, false);
    list.SetSelected(2, false);
    list.SetSelected(1, true);
    StoreSelection(context, nullptr, list);
    std::unique_ptr<TVarModel> stored = StringToVarModel(own->Value());
    ASSERT_EQ(stored->GraphCount(), 1);
    // Datas[1] is the code field, which the context never mentions. Finding k there shows that the
    // whole source row was copied and not just the option text.
    EXPECT_EQ(stored->GraphRef(0).Nodes[0].Datas[1].Value, "k");
    // Value and edited value must move together, and the status leaves dsInferred to mark a choice
    // made through the interface.
    EXPECT_EQ(own->EditedValue(), own->Value());
    EXPECT_EQ(own->Status(), dsInterfacedWait);

    // Without a stored choice, the shown value selects its line.
    TSelectList plain;
    // The null model stands for no stored choice, which leaves the text Kerk to be matched against
    // the lines; it is at position 1.
    FillSelectList(context, nullptr, plain, nullptr, QStringLiteral("Kerk"));
    EXPECT_EQ(plain.ItemIndex(), 1);

    // A field missing from the source raises the Part's text; an empty source only logs.
    context.Elements = QStringLiteral("r.nergens");
    try {
        FillSelectList(context, nullptr, list, nullptr, QString());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // Only the start is compared, because the message goes on with the content of the dataset.
        EXPECT_TRUE(QString(e.Message())
                        .startsWith("Kan niet de datanaam of de nodenaam (r.nergens) vinden in <dataset"));
    }
    c.Item(QStringLiteral("leeg"), QStringLiteral("<dataset name=\"rij\"></dataset>"));
    context.Bron = QStringLiteral("g.n.leeg");
    // Elements still names the missing field here, so without rows that field goes unreported and
    // no exception is raised.
    FillSelectList(context, nullptr, list, nullptr, QString());
    EXPECT_EQ(list.Count(), 0);

    // A selected line beyond the source's rows warns and is left out.
    auto interaction = std::make_shared<THeadlessUserInteraction>();
    // The headless interaction collects messages instead of showing them, which lets the test read
    // the warning afterwards.
    SetUserInteraction(interaction);
    context.Bron = QStringLiteral("g.n.bron");
    context.Elements = QStringLiteral("r.naam");
    TSelectList beyond;
    // Five lines against the three rows of bron: position 4 has no row to copy.
    for (int i = 0; i < 5; ++i)
        beyond.Add(QStringLiteral("x"));
    beyond.SetSelected(4, true);
    StoreSelection(context, nullptr, beyond);
    EXPECT_TRUE(
        interaction->Messages().join(' ').contains("Waarschuwing, de rootvariabele bron is veranderd!"));
    // A fresh interaction replaces the one holding the warning, so later tests do not find its
    // messages.
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}

TEST(QuestionRules, TypeModeRecordsPositions)
{
    TOptionCase c;
    // The graph type of the stored rows.
    TGraph* type = c.Case.AddGraph();
    type->SetName(QStringLiteral("optie"));
    TNode* o = type->AddNode();
    o->SetName(QStringLiteral("o"));
    // These two fields receive the key and the text of a selected entry, through the paths o.code
    // and o.tekst.
    for (const char* name : {"code", "tekst"})
        o->AddData()->SetName(QString::fromLatin1(name));
    c.Enumeration.Add(QStringLiteral("a"), QStringLiteral("Alcohol"), false);
    c.Enumeration.Add(QStringLiteral("m"), QStringLiteral("Muziek"), false);
    c.Enumeration.Add(QStringLiteral("t"), QStringLiteral("Terras"), false);
    TData* own = c.Item(QStringLiteral("opties"), QString());
    // The prefix ::datatype:: switches from a source item to a graph type, here optie. In the
    // elements, the part before the equals sign takes the key and the part after it the text.
    TOptionContext context{own, &c.Case, QStringLiteral("::datatype::=optie"),
                           QStringLiteral("o.code=o.tekst"), QStringLiteral("q")};
    TSelectList list;
    FillSelectList(context, &c.Enumeration, list, nullptr, QString());
    EXPECT_EQ(list.ToQStringList(), (QStringList{"Alcohol", "Muziek", "Terras"}));
    // Selected in the order 2, 0 on purpose: the stored rows below come out by position, 0 before
    // 2.
    list.SetSelected(2, true);
    list.SetSelected(0, true);
    StoreSelection(context, &c.Enumeration, list);
    std::unique_ptr<TVarModel> stored = StringToVarModel(own->Value());
    ASSERT_NE(stored, nullptr) << qPrintable(own->Value());
    ASSERT_EQ(stored->GraphCount(), 2) << qPrintable(own->Value());
    EXPECT_EQ(stored->GraphRef(0).Iteration, 0);
    // The iteration is the position of the entry in the enumeration and not a running number, so
    // the unselected entry 1 leaves a gap.
    EXPECT_EQ(stored->GraphRef(1).Iteration, 2);
    EXPECT_EQ(stored->GraphRef(1).Nodes[0].Datas[0].Value, "t") << qPrintable(own->Value());
    EXPECT_EQ(stored->GraphRef(1).Nodes[0].Datas[1].Value, "Terras");

    // The stored rows select by position: reordered entries select other ones.
    c.Enumeration.Clear();
    c.Enumeration.Add(QStringLiteral("t"), QStringLiteral("Terras"), false);
    c.Enumeration.Add(QStringLiteral("m"), QStringLiteral("Muziek"), false);
    c.Enumeration.Add(QStringLiteral("a"), QStringLiteral("Alcohol"), false);
    TSelectList again;
    FillSelectList(context, &c.Enumeration, again, own->VarModel(), own->Value());
    EXPECT_TRUE(again.Selected(0));
    EXPECT_TRUE(again.Selected(2));
    EXPECT_EQ(again.Strings(0), "Terras");

    // Missing key or value part: the two messages.
    const std::pair<const char*, const char*> bad[] = {
        {"=o.tekst", "De sleutel in de data opties mist, gebruik wordt gemaakt van datatype optie"},
        {"o.code", "De waarde in de data opties mist, gebruik wordt gemaakt van datatype optie"}};
    // The first case has nothing before the equals sign, so the key is missing; the second has no
    // equals sign, so the value is. Both messages name the item and its type.
    for (const auto& [elements, message] : bad) {
        context.Elements = QString::fromLatin1(elements);
        try {
            StoreSelection(context, &c.Enumeration, list);
            ADD_FAILURE() << elements;
        } catch (const Exception& e) {
            EXPECT_EQ(QString(e.Message()), QString::fromLatin1(message));
        }
    }
    // A read-only item is not written.
    c.Description.SetIsReadOnly(true);
    const QString before = own->Value();
    // A complete pair goes back in, so the unchanged value can only be due to the read-only flag
    // and not to the errors tested above.
    context.Elements = QStringLiteral("o.code=o.tekst");
    // The empty list asks for no selection at all, which would differ from the rows stored before
    // if it were written.
    StoreSelection(context, &c.Enumeration, TSelectList());
    EXPECT_EQ(own->Value(), before);
}

TEST(QuestionRules, CheckRowsAndRadioRows)
{
    // Three rows: a visible one with value 1, a hidden one with value 1, and a visible one whose
    // value x is neither a truth value nor a number.
    const QString checks = QStringLiteral(
        "<dataset name=\"c\"><graph iteration=\"0\" name=\"c\" tuplestatus=\"normal\" visibility=\"visible\">"
        "<node name=\"c\"><data name=\"t\">Een</data><data name=\"v\">1</data></node></graph>"
        "<graph iteration=\"1\" name=\"c\" tuplestatus=\"normal\" visibility=\"invisible\">"
        "<node name=\"c\"><data name=\"t\">Verborgen</data><data name=\"v\">1</data></node></graph>"
        "<graph iteration=\"2\" name=\"c\" tuplestatus=\"normal\" visibility=\"visible\">"
        "<node name=\"c\"><data name=\"t\">Twee</data><data name=\"v\">x</data></node></graph></dataset>");
    std::unique_ptr<TVarModel> model = StringToVarModel(checks);
    const TCheckRows rows = CheckMultiRows(model.get(), QStringLiteral("c.t=c.v"));
    // The hidden row is skipped and leaves no gap, so result 1 belongs to dataset row 2. Code that
    // writes back has to make the same shift.
    EXPECT_EQ(rows.Texts, (QStringList{"Een", "Twee"}));
    EXPECT_EQ(rows.Checked, (QList<bool>{true, false}));
    // An unknown field or a null model gives an empty result and not an exception, unlike the
    // missing source field in FillSelectList.
    EXPECT_TRUE(CheckMultiRows(model.get(), QStringLiteral("c.t=c.nergens")).Texts.isEmpty());
    EXPECT_TRUE(CheckMultiRows(nullptr, QStringLiteral("c.t=c.v")).Texts.isEmpty());

    const TRadioRows radio = MultiRadioRows(model.get(), QStringLiteral("c.t=c.v"));
    EXPECT_EQ(radio.Captions, (QStringList{"Een", "Twee"}));
    // The same x that counted as unchecked becomes -1 here, the value that stands for no chosen
    // button.
    EXPECT_EQ(radio.Values, (QList<int>{1, -1}));
    // A null model produces two placeholder captions, whereas a model without elements, as on the
    // next line, gives no rows.
    EXPECT_EQ(MultiRadioRows(nullptr, QString()).Captions, (QStringList{"Dummy 1", "Dummy 2"}));
    EXPECT_TRUE(MultiRadioRows(model.get(), QString()).Captions.isEmpty());

    TData data;
    data.SetValue(checks);
    // The two flags go to the visible rows in order: false to row 0 and true to row 2, passing
    // over the hidden row 1.
    StoreChecks(&data, QStringLiteral("c.t=c.v"), {false, true});
    std::unique_ptr<TVarModel> back = StringToVarModel(data.Value());
    EXPECT_EQ(back->GraphRef(0).Nodes[0].Datas[1].Value, "0");
    EXPECT_EQ(back->GraphRef(1).Nodes[0].Datas[1].Value, "1"); // invisible row untouched
    EXPECT_EQ(back->GraphRef(2).Nodes[0].Datas[1].Value, "1");
    // No choice is written as the text -1, so reading the row back yields the same state. Again
    // the second value lands in row 2.
    StoreMultiRadio(&data, QStringLiteral("c.t=c.v"), {2, -1});
    back = StringToVarModel(data.Value());
    EXPECT_EQ(back->GraphRef(0).Nodes[0].Datas[1].Value, "2");
    EXPECT_EQ(back->GraphRef(2).Nodes[0].Datas[1].Value, "-1");
    EXPECT_EQ(data.EditedValue(), data.Value());
}

TEST(QuestionRules, Links)
{
    QTemporaryDir dir;
    const QString docs = dir.path() + "/documents";
    QDir().mkpath(docs);
    QFile doc(docs + "/besluit.pdf");
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("%PDF-1.4\n");
    doc.close();
    // This file exists one level above the documents folder, so its refusal depends on where it is
    // and not on whether it can be found.
    QFile outside(dir.path() + "/geheim.txt");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    QFile program(docs + "/start.sh");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho hallo\n");
    program.close();
    // Like besluit.pdf the script exists inside the folder, but it is a shell script its owner may
    // execute, and LinkTarget must turn it down.
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    struct TCase {
        const char* Link;
        bool Opens;
    };
    // Besides ordinary web addresses and one document, the refused links cover leaving the folder
    // by a relative or an absolute path, a file URL, a scheme that merely begins like http, blank
    // text and a missing file.
    const TCase cases[] = {
        {"https://www.example.org/regels", true},
        {"http://example.org", true},
        {"besluit.pdf", true},
        {"../geheim.txt", false},
        {"/etc/passwd", false},
        {"start.sh", false},
        {"   ", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"httpx://example.org", false},
        {"bestaatniet.pdf", false},
    };
    for (const TCase& c : cases) {
        // An empty string is how LinkTarget says no, so callers must test for it before opening.
        const QString target = LinkTarget(QString::fromLatin1(c.Link), docs);
        EXPECT_EQ(!target.isEmpty(), c.Opens) << c.Link << " -> " << qPrintable(target);
    }
    // A document is returned as an encoded file URL of its canonical path, with symbolic links and
    // dot segments resolved.
    EXPECT_EQ(LinkTarget(QStringLiteral("besluit.pdf"), docs),
              QUrl::fromLocalFile(QFileInfo(docs + "/besluit.pdf").canonicalFilePath())
                  .toString(QUrl::FullyEncoded));
    // A space in a web address leads to refusal and is not encoded as %20.
    EXPECT_EQ(LinkTarget(QStringLiteral("https://www.example.org/a b"), docs), QString());
}
