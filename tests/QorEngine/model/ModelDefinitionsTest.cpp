// Model definitions: description types, enumeration look-ups and their error, interface
// classes and limits, and the interface order of a group.
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/uLog.h"

#include <gtest/gtest.h>

// Checks the model's building blocks without a model file, from single definitions up to an
// ordered group. The description and enumeration tests pin look-ups, range errors and who may
// still use an enumeration after it is dropped. The interface test runs the kinds of a table
// through creation by type and by class name, then the limits and flags of one interface. The
// group tests build on TGroupFixture, whose Add binds interfaces to data items and whose Order
// gives the names as one text, so a move or deletion is judged by comparing two strings.
TEST(DataDescription, BaseTypeAndTypeWord)
{
    TDataDescription d;
    EXPECT_EQ(d.BaseTypeS(), "element");
    EXPECT_EQ(d.BaseType(), dtElement);
    EXPECT_EQ(d.Index(), -1);
    EXPECT_EQ(d.EnumerationIndex(), -1);
    d.SetBaseType(dtString);
    EXPECT_EQ(d.BaseTypeS(), "String");
    // The word is kept as it was written: "date" comes back in lower case, while the word after
    // SetBaseType(dtString) is the engine's own "String". Word and type are therefore two values
    // that can differ, as the next word shows.
    d.SetBaseTypeS(QStringLiteral("date"));
    EXPECT_EQ(d.BaseType(), dtDate);
    EXPECT_EQ(d.BaseTypeS(), "date");
    d.SetBaseTypeS(QStringLiteral("Currency"));
    EXPECT_EQ(d.BaseType(), dtDate); // unknown word: the type stays
    EXPECT_EQ(d.BaseTypeS(), "Currency");
    d.SetBaseTypeS(QStringLiteral("SETOFINTEGER"));
    EXPECT_EQ(d.BaseType(), dtSetOfInteger);
}

TEST(DataDescription, EnumerationsOfTheModelReaderAreNotFreedByTheDescription)
{
    // The model reader owns these two; the description only holds them.
    TEnumeration first;
    first.SetIndex(1);
    first.Add(QStringLiteral("a"), QStringLiteral("A"), false);
    TEnumeration second;
    second.SetIndex(2);
    TDataDescription d;
    d.SetEnumeration(&first);
    EXPECT_EQ(d.EnumerationIndex(), 1);
    d.SetEnumeration(&second); // another Index: the original would have freed "first"
    EXPECT_EQ(d.EnumerationIndex(), 2);
    // Both enumerations live on the stack, so a description that deleted the one it replaced would
    // corrupt memory. Reading the first after the swap shows it was left alone.
    EXPECT_EQ(first.GetValue(0), "A");
    d.ClearEnumeration();
    EXPECT_EQ(d.Enumeration(), nullptr);
    EXPECT_EQ(d.EnumerationIndex(), -1);

    TEnumeration* own = d.NewEnumeration();
    own->Add(QStringLiteral("x"), QStringLiteral("y"), true);
    EXPECT_EQ(d.Enumeration(), own);
    d.ClearEnumeration(); // dropped, still alive for whoever holds it
    EXPECT_EQ(own->GetValue(0), "y");
}

TEST(Enumeration, LookupsAndTheRangeError)
{
    TEnumeration e;
    e.Add(QStringLiteral("ja"), QStringLiteral("1"), true);
    e.Add(QStringLiteral("nee"), QStringLiteral("0"), false);
    EXPECT_EQ(e.ValueByName(QStringLiteral("JA")), "1");
    EXPECT_EQ(e.ValueByName(QStringLiteral("misschien")), "");
    EXPECT_EQ(e.NameByValue(QStringLiteral("0")), "nee");
    EXPECT_EQ(e.NameByValue(QStringLiteral(" 0")), ""); // values compare exactly
    EXPECT_TRUE(e.GetDefault(0));
    EXPECT_FALSE(e.GetDefault(1));

    // The numbers at the end are the lowest index, the index asked for and the highest index. Two
    // entries give 0 and 1, so asking for 2 reads 0<2<1.
    const QString expected =
        "Error 1041; TEnumeration.GetValue: index valt buiten de minimale en maximale waarde 0<2<1";
    // The unary plus turns each lambda without captures into a plain function pointer. Without it
    // the three would have three different types and the braced list could not be looped over.
    for (auto call : {+[](TEnumeration& x) { x.GetName(2); }, +[](TEnumeration& x) { x.GetValue(2); },
                      +[](TEnumeration& x) { x.GetDefault(2); }}) {
        try {
            call(e);
            FAIL();
        } catch (const EEngineError& err) {
            EXPECT_EQ(err.Message(), expected);
        }
    }
    EXPECT_THROW(e.GetName(-1), EEngineError);

    e.SetName(0, QStringLiteral("yes"));
    EXPECT_EQ(e.NameValueList().Strings(0), "yes=1");
    e.SetValue(1, QStringLiteral("no way"));
    EXPECT_EQ(e.GetValue(1), "no way");
    // Entry 0 carried a true flag and entry 1 a false one. After the removal "nee" moves to index
    // 0 and still reads false, so flags and entries must shift together.
    e.SetValue(0, QString()); // an empty value removes the entry and its flag
    EXPECT_EQ(e.Count(), 1);
    EXPECT_EQ(e.GetName(0), "nee");
    EXPECT_FALSE(e.GetDefault(0));
    e.SetDefault(0, true);
    EXPECT_TRUE(e.GetDefault(0));

    // Name and value are joined with '=' into "k=ey=v=alue" and split again on reading, which is
    // why part of the name ends up in the value.
    e.Add(QStringLiteral("k=ey"), QStringLiteral("v=alue"), false); // the first '=' splits
    EXPECT_EQ(e.GetName(1), "k");
    EXPECT_EQ(e.GetValue(1), "ey=v=alue");
    TStringList items;
    items.Add(QStringLiteral("old"));
    e.GetItems(items);
    EXPECT_EQ(items.ToQStringList(), (QStringList{"nee", "k"}));
}

TEST(Interfaces, ClassesKindWordsAndLimits)
{
    TGroup g;
    const struct {
        TInterfaceType Type;
        const char* ClassName;
        const char* Word;
    } kinds[] = {
        {itWin32, "TUIInterface", "win32"},
        {itHTML, "TUIInterface", "html"},
        {itDatabase, "TDBInterface", "database"},
        {itFixed, "TFixedInterface", "fixed"},
        {itXML, "TXMLInterface", "xmlfile"},
        {itWorkflow, "TWorkFlowInterface", "workflow"},
        {itMatchingMatrix, "TMatrixInterface", "matchingmatrix"},
        {itMatchingResult, "TMatrixResultInterface", "matchingmatrixresult"},
        {itEmail, "TEmailInterface", "email"},
        {itSOAP, "TFixedInterface", "soap"},
        {itGrid, "TGridInterface", "grid"},
        {itSOAPServer, "TFixedInterface", "soapserver"},
    };
    for (const auto& k : kinds) {
        auto i = g.NewInterface(k.Type);
        ASSERT_TRUE(i) << k.Word;
        EXPECT_EQ(i->ClassName(), k.ClassName);
        EXPECT_EQ(i->InterfaceType(), k.Type);
        const QString word = QString::fromLatin1(k.Word);
        ASSERT_TRUE(i->Name().startsWith(word));
        // A new name is the kind word followed directly by a number. The number check also tells
        // "matchingmatrix" from "matchingmatrixresult": the longer name starts with the shorter
        // word, but "result" is no number, so the conversion would fail.
        bool digits = false;
        const qint64 n = i->Name().mid(word.size()).toLongLong(&digits);
        EXPECT_TRUE(digits && n >= 0 && n <= 2147483646) << i->Name().toStdString();
        EXPECT_EQ(CreateInterfaceOfClass(QString::fromLatin1(k.ClassName))->ClassName(), k.ClassName);
    }
    EXPECT_FALSE(g.NewInterface(itText));
    EXPECT_EQ(g.InterfaceCount(), 0); // made, not added
    EXPECT_FALSE(CreateInterfaceOfClass(QStringLiteral("TTextOutputInterface")));
    EXPECT_TRUE(TMatrixInterface().ExecuteAfterWait());
    EXPECT_EQ(TUIInterface().RWType(), rwRead);

    TUIInterface ui;
    ui.SetName(QStringLiteral("q"));
    // The log is shared by the whole process, so its types and file setting are saved here and put
    // back before the other checks go on.
    const TLogTypes logTypes = Log().LogTypes();
    const bool toFile = Log().LogToFile();
    Log().SetLogToFile(false);
    Log().SetLogTypes({ltDebug});
    // A height over the limit is not cut down to 2500 but replaced by 125. The limit itself is
    // allowed, and Top follows the same pattern: 3500 is kept, 3501 gives 50.
    ui.SetHeight(3000);
    EXPECT_EQ(Log().LastLogLine(), "Height exceeds 2500! (interface 'q', the height is 3000 -1)");
    Log().SetLogTypes(logTypes);
    Log().SetLogToFile(toFile);
    EXPECT_EQ(ui.Height(), 125);
    ui.SetHeight(2500);
    EXPECT_EQ(ui.Height(), 2500);
    ui.SetTop(3500);
    EXPECT_EQ(ui.Top(), 3500);
    ui.SetTop(3501);
    EXPECT_EQ(ui.Top(), 50);
    EXPECT_TRUE(ui.IsJustControl());
    TFontX style;
    style.SetIndex(4);
    ui.SetStyle(&style);
    EXPECT_EQ(ui.StyleIndex(), 4);
    ui.SetStyle(nullptr);
    EXPECT_EQ(ui.StyleIndex(), -1);
    ui.SetMedia(QByteArray("GIF89a"), mcGIF);
    EXPECT_EQ(*ui.Media(), "GIF89a");
    EXPECT_TRUE(ui.MediaLoaded());
    EXPECT_TRUE(ui.NewMedia().isEmpty());

    // Changed follows the setters that change a value.
    TUIInterface c;
    c.SetName(c.Name());
    EXPECT_FALSE(c.Changed());
    c.SetBron(QStringLiteral("x"));
    EXPECT_TRUE(c.Changed());

    c.AddEnvironment(QStringLiteral("Default"));
    c.AddEnvironment(QStringLiteral("DEFAULT"));
    EXPECT_EQ(c.EnvironmentCount(), 1);
    EXPECT_TRUE(c.HasEnvironment(QStringLiteral("default")));
    c.RemoveEnvironment(QStringLiteral("default"));
    EXPECT_EQ(c.EnvironmentCount(), 0);

    const TInterfaceTypes types{itWin32, itGrid, itSOAPServer};
    // Each type is one bit at its enumeration position: 1 + 2048 + 4096 = 6145 here. On the way
    // back a bit without a type is dropped, so 0x10000 | 2 leaves just bit 1, itHTML.
    EXPECT_EQ(InterfaceTypesToInt(types), (1 << 0) | (1 << 11) | (1 << 12));
    EXPECT_EQ(IntToInterfaceTypes(InterfaceTypesToInt(types)), types);
    EXPECT_EQ(IntToInterfaceTypes(0x10000 | 2), TInterfaceTypes{itHTML});
}

namespace {

// A group of on-screen interfaces; each is bound to the data item named, or to none ("").
struct TGroupFixture {
    TGroup Group;
    TData A, B, C;
    TUIInterface* Add(const char* name, TData* data, int index, const char* comp = "edit")
    {
        auto i = std::make_unique<TUIInterface>();
        i->SetName(QString::fromLatin1(name));
        i->SetIndex(index);
        i->SetInterfaceComp(QString::fromLatin1(comp));
        i->SetData(data);
        i->SetDataIndex(data ? data->Index() : -1);
        // The group takes ownership; the returned pointer is for use while the group holds the
        // interface.
        return static_cast<TUIInterface*>(Group.AddInterface(std::move(i)));
    }
    QString Order() const
    {
        QStringList names;
        for (int i = 0; i < Group.InterfaceCount(); ++i)
            names << Group.GetInterface(i)->Name();
        return names.join(u' ');
    }
    TGroupFixture()
    {
        A.SetIndex(1);
        B.SetIndex(2);
        C.SetIndex(3);
    }
};

} // namespace

TEST(Group, AddDeleteAndLookups)
{
    TGroupFixture f;
    f.Add("title", nullptr, 1, "label");
    f.Add("a", &f.A, 2);
    f.Add("alabel", nullptr, 3, "label");
    f.Add("b", &f.B, 4);
    f.Add("b2", &f.B, 5);
    EXPECT_EQ(f.Group.DataInterfaceCount(), 3);
    EXPECT_EQ(f.Group.Interfaces().Strings(3), "4");
    EXPECT_EQ(f.Group.GetTitle()->Name(), "title");
    EXPECT_EQ(f.Group.GetQuestionLabelByDataIndex(1)->Name(), "alabel");
    EXPECT_EQ(f.Group.GetQuestionLabelByDataIndex(2), nullptr); // followed by another question
    // Both "b" and "b2" are bound to data index 2; the first in group order is found.
    EXPECT_EQ(f.Group.GetInterfaceByDataIndex(2)->Name(), "b");
    EXPECT_EQ(f.Group.GetUIInterfaceByDataIndex(3), nullptr);
    EXPECT_TRUE(f.Group.HasData(&f.B));
    EXPECT_FALSE(f.Group.HasData(&f.C));
    EXPECT_EQ(f.Group.GetInterface(5), nullptr);

    // The argument is the interface's Index, not its position. Index 4 is "b" and Index 3 is
    // "alabel", which leaves "title a b2"; by position "b2" would have gone first. An Index that
    // no interface has, such as 99, changes nothing.
    f.Group.DeleteInterface(4); // bound to data
    EXPECT_EQ(f.Group.DataInterfaceCount(), 2);
    f.Group.DeleteInterface(3); // a label
    EXPECT_EQ(f.Group.DataInterfaceCount(), 2);
    f.Group.DeleteInterface(99);
    EXPECT_EQ(f.Order(), "title a b2");

    // A question before the first label: no title.
    TGroupFixture g;
    g.Add("q", &g.A, 1);
    g.Add("late", nullptr, 2, "label");
    EXPECT_EQ(g.Group.GetTitle(), nullptr);

    g.Group.GetInterface(1)->SetIndex(42);
    g.Group.RefreshInterfaceIndexList();
    EXPECT_EQ(g.Group.Interfaces().Strings(1), "42");
    g.Group.Clear();
    EXPECT_EQ(g.Group.InterfaceCount(), 0);
    EXPECT_EQ(g.Group.DataInterfaceCount(), 0);
}

TEST(Group, MoveInterfaceSetMovesAQuestionWithItsLabels)
{
    // The three sets are "a al", "b bl" and "c": a question bound to data takes along the unbound
    // interfaces that follow it.
    const auto build = [](TGroupFixture& f) {
        f.Add("a", &f.A, 1);
        f.Add("al", nullptr, 2);
        f.Add("b", &f.B, 3);
        f.Add("bl", nullptr, 4);
        f.Add("c", &f.C, 5);
    };
    {
        TGroupFixture f;
        build(f);
        f.Group.MoveInterfaceSet(f.Group.GetInterface(0), 2); // down: lands after the set of b
        EXPECT_EQ(f.Order(), "b bl a al c");
    }
    {
        TGroupFixture f;
        build(f);
        f.Group.MoveInterfaceSet(f.Group.GetInterface(4), 0); // up
        EXPECT_EQ(f.Order(), "c a al b bl");
        // The order is now "c a al b bl", so position 3 is "b" and position 1 is "a". Moving up
        // puts the set in front of the target, where moving down puts it behind the target's whole
        // set.
        f.Group.MoveInterfaceSet(f.Group.GetInterface(3), 1);
        EXPECT_EQ(f.Order(), "c b bl a al");
    }
    TGroupFixture f;
    build(f);
    try {
        f.Group.MoveInterfaceSet(f.Group.GetInterface(0), -1);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.Message(),
                  "Error 1040; TGroup.MoveInterfaceSet: kan de interface niet verplaatsen naar positie -1");
    }
    EXPECT_THROW(f.Group.MoveInterfaceSet(nullptr, 1), EAssertionFailed);
    EXPECT_THROW(f.Group.MoveInterfaceSet(f.Group.GetInterface(1), 1), EAssertionFailed); // a label
    // This one has data, so it passes the assertion, but it is no member of the group; the call
    // then leaves the order as it was.
    TUIInterface stranger;
    stranger.SetData(&f.A);
    f.Group.MoveInterfaceSet(&stranger, 1);
    EXPECT_EQ(f.Order(), "a al b bl c");
}

TEST(Group, MoveToKeepsTheInterface)
{
    TGroupFixture from;
    TGroupFixture to;
    from.Add("a", &from.A, 1);
    TUIInterface* b = from.Add("b", &from.B, 2);
    to.Add("x", nullptr, 1);
    TUIInterface target;
    target.SetPreference(0);
    b->SetPreference(7); // a stale position: the interface is found where it is
    // The target need not be in the receiving group, since its Preference gives the position. With
    // 0, "b" is placed before "x".
    from.Group.MoveTo(&to.Group, b, &target);
    EXPECT_EQ(from.Order(), "a");
    EXPECT_EQ(to.Order(), "b x");
    target.SetPreference(-1); // no position: appended rather than lost
    from.Group.MoveTo(&to.Group, from.Group.GetInterface(0), &target);
    EXPECT_EQ(to.Order(), "b x a");
    EXPECT_EQ(from.Group.InterfaceCount(), 0);
}
