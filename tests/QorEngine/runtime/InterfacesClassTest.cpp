// The handler base classes: loading interfaces, tags, value reconciliation, reference
// filling and the validation of typed input.
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/ScriptedHandlers.h"

#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uInterfacesClass.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Drives the handler base classes through scripted handlers and a headless screen. For validation,
// a TValidationCase row is written into the description of one data item by TValidationFixture,
// and the loaded handler returns an empty text or the message for the user. The other tests load
// interfaces into a handler and check what it takes over, refuses, writes back, reconciles between
// Value and EditedValue, or fills in for references. Loading comes first in nearly all of them,
// because the handler works on the interface it was given last.
struct TValidationCase {
    TDataType Type;
    const char* Value;
    const char* Expected;
    // The fields from here on have defaults, so a row can stop early, but a row that needs a later
    // field must spell out those before it. For date rows the bounds are day numbers.
    int Minimum = 0;
    int Maximum = 0;
    int InputLength = 0;
    bool NotNull = false;
    const char* Mask = "";
    int Precision = 0;
};

// 1-2-2020 as a day number.
constexpr int Feb1 = 43862;

// An input handler loaded with an edit interface of a data item named "postcode".
struct TValidationFixture {
    // Declared before Handler, which is constructed with it; members are initialised in the order
    // of declaration.
    THeadlessScreen Screen;
    TScriptedScreenHandler Handler{Screen, QStringLiteral("edit"), true};
    TData Data;
    TUIInterface Interface;

    explicit TValidationFixture(const QString& MaskError = QString())
    {
        Data.SetName(QStringLiteral("postcode"));
        Data.NewDataDescription()->SetMaskError(MaskError);
        // The handler gets at the data item, and so at its description, through the interface, so
        // the item is bound before loading.
        Interface.SetData(&Data);
        Handler.LoadInterfaceData(&Interface);
    }

    QString Validate(const TValidationCase& c)
    {
        // One description serves the whole table. Validate writes all seven settings each time, so
        // nothing of the previous row is left. This happens after loading, so the validation has
        // to see the description as it is at the time of the call.
        TDataDescription* d = Data.Description();
        d->SetBaseType(c.Type);
        d->SetMinimum(c.Minimum);
        d->SetMaximum(c.Maximum);
        d->SetInputLength(c.InputLength);
        d->SetNotNull(c.NotNull);
        d->SetStringMask(QString::fromUtf8(c.Mask));
        d->SetPrecision(c.Precision);
        // A null description makes the handler use that of the loaded data item.
        return Handler.ValidateInputValue(QString::fromUtf8(c.Value), nullptr);
    }
};

} // namespace

TEST(InterfaceValidation, NumbersDatesBooleansAndTexts)
{
    // Rows worth tracing: "3,5" with minimum 4 is read as 3.5 and reported with a point. Day 43862
    // with minimum 43863 and maximum 43861 breaks both bounds, yet only the maximum is reported.
    // "12345" with length 4 and a four-digit mask gets the length message, since the mask is
    // tested last. "ab1234cd" passes the mask without anchors because a match anywhere in the text
    // is enough.
    const TValidationCase cases[] = {
        // numbers: either decimal separator, 0 means no bound, one bound tested to failure
        {dtInteger, "12345", ""},
        {dtInteger, "-7", ""},
        {dtInteger, "3", "3 is kleiner dan de laagst toegestane waarde (5)", 5},
        {dtInteger, "3,5", "3.5 is kleiner dan de laagst toegestane waarde (4)", 4, 0, 0, false, "", 2},
        {dtInteger, "3.5", "3.5 is kleiner dan de laagst toegestane waarde (4)", 4, 0, 0, false, "", 2},
        {dtInteger, "11", "11 is groter dan de hoogst toegestane waarde (10)", 0, 10},
        {dtInteger, "7", "", 5, 10},
        {dtInteger, "abc", "Ongeldig getal: 'abc'"},
        {dtInteger, "abc", "Ongeldig getal: 'abc'", 5, 10},
        {dtInteger, "", "Ongeldig getal: ''"},
        // dates: day-month-year, year-month-day or a day number; ranges written "dd mm yyyy"
        {dtDate, "1-2-2020", ""},
        {dtDate, "1-2-2020", "01 02 2020 is kleiner dan de laagst toegestane waarde (02 02 2020)", Feb1 + 1},
        {dtDate, "2020-02-01", "01 02 2020 is kleiner dan de laagst toegestane waarde (02 02 2020)",
         Feb1 + 1},
        {dtDate, "43862", "01 02 2020 is kleiner dan de laagst toegestane waarde (02 02 2020)", Feb1 + 1},
        {dtDateTime, "1-2-2020", "01 02 2020 is groter dan de hoogst toegestane waarde (31 01 2020)", 0,
         Feb1 - 1},
        {dtDate, "1-2-2020", "01 02 2020 is groter dan de hoogst toegestane waarde (31 01 2020)", Feb1 + 1,
         Feb1 - 1},
        {dtDate, "31-31-2020", "Ongeldige datum: '31-31-2020'"},
        {dtTime, "31-31-2020", "Ongeldige datum: '31-31-2020'", Feb1 + 1},
        // booleans: only NotNull demands a true word
        {dtBoolean, "ja", "", 0, 0, 0, true},
        {dtBoolean, "J", "", 0, 0, 0, true},
        {dtBoolean, "true", "", 0, 0, 0, true},
        {dtBoolean, "1", "", 0, 0, 0, true},
        {dtBoolean, "On", "", 0, 0, 0, true},
        {dtBoolean, "nee", "Invoer verplicht", 0, 0, 0, true},
        {dtBoolean, "", "Invoer verplicht", 0, 0, 0, true},
        {dtBoolean, "nee", ""},
        // texts: length first, then required, then the mask
        {dtString, "abcd", "Invoer is te lang (3 karakters is het maximum, de lengte is 4)", 0, 0, 3},
        {dtBlob, "abcd", "Invoer is te lang (3 karakters is het maximum, de lengte is 4)", 0, 0, 3},
        {dtString, "abc", "", 0, 0, 3},
        {dtString, "a much longer text than three", ""},
        {dtString, "", "Invoer verplicht", 0, 0, 0, true},
        {dtString, "", "", 0, 0, 0, false, "^[0-9]{4}$"},
        {dtString, "12a", "postcode: '12a' is geen postcode", 0, 0, 0, false, "^[0-9]{4}$"},
        {dtString, "1234", "", 0, 0, 0, false, "^[0-9]{4}$"},
        {dtString, "ab1234cd", "", 0, 0, 0, false, "[0-9]{4}"},
        {dtString, "12345", "Invoer is te lang (4 karakters is het maximum, de lengte is 5)", 0, 0, 4, false,
         "^[0-9]{4}$"},
        // no test beyond the type's own for other kinds
        {dtElement, "anything", "", 5, 10, 1, true, "^x$"},
    };
    // The name of the data item and the rejected text are filled in: "12a" gives "postcode: '12a'
    // is geen postcode".
    TValidationFixture f(QStringLiteral("^name: '^waarde' is geen postcode"));
    for (const TValidationCase& c : cases)
        EXPECT_EQ(f.Validate(c), QString::fromUtf8(c.Expected))
            << DataTypeWord(c.Type).toStdString() << " " << c.Value;
}

TEST(InterfaceValidation, MaskWithoutMessagePassesAndBadExpressionIsReported)
{
    TValidationFixture f;
    EXPECT_EQ(f.Validate({dtString, "12a", "", 0, 0, 0, false, "^[0-9]{4}$"}), "")
        << "an empty MaskError lets a mismatch pass";

    // The expected text takes the reason from QRegularExpression itself, so the test does not
    // depend on Qt's wording. The pattern lacks its closing bracket and parenthesis, and it is
    // reported although this fixture has no mask message.
    const QString expected = QStringLiteral("Error in regular expression: ") +
                             QRegularExpression(QStringLiteral("([0-9")).errorString();
    EXPECT_EQ(f.Validate({dtString, "12a", "", 0, 0, 0, false, "([0-9"}), expected);
    // Without this check an empty reason would go unnoticed, because both sides of the comparison
    // would then hold just the prefix.
    EXPECT_GT(expected.size(), QStringLiteral("Error in regular expression: ").size());
}

TEST(InterfaceValidation, DescriptionChoice)
{
    TValidationFixture f;
    // The item's own description says number and the given one says text, so "abc" shows which of
    // the two was used: it passes as text and fails as a number.
    f.Data.Description()->SetBaseType(dtInteger);
    TDataDescription text;
    text.SetBaseType(dtString);
    EXPECT_EQ(f.Handler.ValidateInputValue(QStringLiteral("abc"), &text), "")
        << "the given description counts";
    EXPECT_EQ(f.Handler.ValidateInputValue(QStringLiteral("abc"), nullptr), "Ongeldig getal: 'abc'");

    THeadlessScreen screen;
    // This handler has never loaded an interface, so there is no data item to take a description
    // from.
    TScriptedScreenHandler bare(screen, QStringLiteral("edit"), true);
    EXPECT_EQ(bare.ValidateInputValue(QStringLiteral("abc"), nullptr), "") << "no description, no test";
}

TEST(InterfaceValidation, FormatMaskErrorReplacesNameThenValueCaseSensitively)
{
    // Both occurrences of ^name are replaced, not just the first.
    EXPECT_EQ(TInterfaceUITypeGenerator::FormatMaskError("^name/^waarde/^name", "pc", "12a"), "pc/12a/pc");
    EXPECT_EQ(TInterfaceUITypeGenerator::FormatMaskError("^Name ^WAARDE", "pc", "12a"), "^Name ^WAARDE");
    // The name is put in first and gives "x^waarde"; the value then replaces the reference that
    // came with the name, giving "xv". In the reverse order "x^waarde" would remain.
    EXPECT_EQ(TInterfaceUITypeGenerator::FormatMaskError("^name", "x^waarde", "v"), "xv")
        << "the value is filled in after the name";
}

TEST(InterfaceHandlers, UniqueTagPerIteration)
{
    THeadlessScreen screen;
    TScriptedScreenHandler handler(screen, QStringLiteral("edit"), true);
    TUIInterface i;
    i.SetIndex(7);
    // The tag is iteration * 100000 + interface index: iteration 2 with index 7 gives 200007.
    // Negative iterations count as 0, so -1 and -5 both give the bare index 7.
    const std::pair<int, int> cases[] = {{0, 7}, {1, 100007}, {2, 200007}, {-1, 7}, {-5, 7}};
    for (auto [iteration, tag] : cases) {
        i.SetIteration(iteration);
        handler.LoadInterfaceData(&i);
        EXPECT_EQ(handler.UniqueTag(), tag) << iteration;
    }
}

TEST(InterfaceHandlers, LoadingTakesTheInterfaceButKeepsCaseAndComponent)
{
    TCaseFixture c;
    TDataCase other;
    THeadlessScreen screen;
    TScriptedScreenHandler handler(screen, QStringLiteral("edit"), true);

    // The caption of the style ends up as the handler's font class name, and its size in the
    // handler's font.
    TFontX style;
    style.SetCaption(QStringLiteral("Standard title"));
    style.SetSize(14);
    // The mask and its message belong to the description of the data item, not to the interface;
    // loading makes them available on the handler.
    c.A->NewDataDescription()->SetStringMask(QStringLiteral("^a$"));
    c.A->Description()->SetMaskError(QStringLiteral("wrong"));
    TUIInterface i;
    i.SetIndex(3);
    i.SetData(c.A);
    // A different case from the one given to the handler below, so the test can tell which of the
    // two wins.
    i.SetDataCase(&other);
    // Differs from the handler's own "edit" on purpose: the component is the handler's identity in
    // the look-up of handlers, so loading must not overwrite it.
    i.SetInterfaceComp(QStringLiteral("memo"));
    i.SetBron(QStringLiteral("src"));
    i.SetElements(QStringLiteral("el"));
    i.SetExtra(QStringLiteral("ex"));
    i.SetRWType(rwWriteOnStop);
    i.SetName(QStringLiteral("q"));
    i.SetStyle(&style);
    i.SetTop(5);
    i.SetLeft(6);
    i.SetHeight(7);
    i.SetWidth(8);
    i.SetHint(QStringLiteral("hint"));
    i.SetText(QStringLiteral("text"));

    // Must come before LoadInterfaceData. A handler that has no case yet takes the one of the
    // interface, as the fresh handler further on does.
    handler.SetDataCase(&c.Case);
    handler.LoadInterfaceData(&i);
    EXPECT_EQ(handler.DataCase(), &c.Case) << "a data case set by the caller stays";
    EXPECT_EQ(handler.InterfaceComp(), "edit");
    EXPECT_EQ(handler.Data(), c.A);
    EXPECT_EQ(handler.InterfaceIndex(), 3);
    EXPECT_EQ(handler.Bron(), "src");
    EXPECT_EQ(handler.Elements(), "el");
    EXPECT_EQ(handler.Extra(), "ex");
    EXPECT_EQ(handler.RWType(), rwWriteOnStop);
    EXPECT_EQ(handler.Name(), "q");
    EXPECT_EQ(handler.FontClassname(), "Standard title");
    EXPECT_EQ(handler.Font().Size(), 14);
    EXPECT_EQ(handler.Top(), 5);
    EXPECT_EQ(handler.Left(), 6);
    EXPECT_EQ(handler.Height(), 7);
    EXPECT_EQ(handler.Width(), 8);
    EXPECT_EQ(handler.Hint(), "hint");
    EXPECT_EQ(handler.Text(), "text");
    EXPECT_EQ(handler.StringMask(), "^a$");
    EXPECT_EQ(handler.MaskError(), "wrong");

    // Without a data case of its own the handler takes the interface's.
    TScriptedScreenHandler fresh(screen, QStringLiteral("edit"), true);
    fresh.LoadInterfaceData(&i);
    EXPECT_EQ(fresh.DataCase(), &other);

    // A data item without description clears the mask of the previous interface.
    TUIInterface plain;
    plain.SetData(c.B);
    // The handler still holds "^a$" from the previous load, so an empty mask here proves that it
    // was reset.
    handler.LoadInterfaceData(&plain);
    EXPECT_EQ(handler.StringMask(), "");

    // Writing back copies the editable state into another interface.
    TUIInterface target;
    // The plain interface was loaded last; without loading i again its values would be written to
    // the target instead.
    handler.LoadInterfaceData(&i);
    handler.WriteInterfaceData(&target);
    EXPECT_EQ(target.Bron(), "src");
    EXPECT_EQ(target.Elements(), "el");
    EXPECT_EQ(target.Extra(), "ex");
    EXPECT_EQ(target.Top(), 5);
    EXPECT_EQ(target.Left(), 6);
    EXPECT_EQ(target.Height(), 7);
    EXPECT_EQ(target.Width(), 8);
    EXPECT_EQ(target.Hint(), "hint");
    EXPECT_EQ(target.Text(), "text");
}

TEST(InterfaceHandlers, WrongInterfaceClassIsRefused)
{
    THeadlessScreen screen;
    TScriptedScreenHandler onScreen(screen, QStringLiteral("edit"), true);
    TScriptedFixedHandler fixed(screen);
    TInterface plain;
    TUIInterface ui;
    TFixedInterface exchange;
    // Only the fixed kind of interface is given a mapping here; it is used for the round trip at
    // the end.
    exchange.SetMapping(QStringLiteral("a=b"));

    try {
        onScreen.LoadInterfaceData(&plain);
        // Records the failure without leaving the test, so the checks after it still run.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "TInterfaceUITypeGenerator.LoadInterfaceData: ander object dan TUIInterface is aangeboden");
    }
    try {
        fixed.LoadInterfaceData(&ui);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "TInterfaceFixedTypeGenerator.LoadInterfaceData: Interface data is niet van de klasse "
                  "TFixedInterface");
    }
    // The two derived kinds exclude each other: an exchange interface is refused by the on-screen
    // handler just as the on-screen one was by the fixed handler.
    EXPECT_THROW(onScreen.LoadInterfaceData(&exchange), Exception);

    // After a refusal the handler still accepts an interface of the right class, and the mapping
    // survives loading and writing back.
    fixed.LoadInterfaceData(&exchange);
    EXPECT_EQ(fixed.Mapping(), "a=b");
    TFixedInterface back;
    fixed.WriteInterfaceData(&back);
    EXPECT_EQ(back.Mapping(), "a=b");
}

TEST(InterfaceHandlers, PrepareDataValueByStatus)
{
    struct TCase {
        TDataStatus Status;
        bool GoingBack;
        const char* Value;
        const char* EditedValue;
    };
    // Value "v" and EditedValue "e" before; what they are after.
    const TCase cases[] = {
        {dsNotInPath, false, "v", "v"},      {dsInferred, false, "v", "v"},
        {dsTouched, false, "e", "e"},        {dsInitialized, false, "e", "e"},
        {dsInterfacedWait, false, "v", "e"}, {dsInterfacedPass, false, "v", "e"},
        {dsInferred, true, "e", "e"},        {dsInterfacedPass, true, "e", "e"},
    };
    TCaseFixture c;
    THeadlessScreen screen;
    TScriptedScreenHandler handler(screen, QStringLiteral("edit"), true);
    TUIInterface i;
    i.SetData(c.A);
    handler.SetDataCase(&c.Case);
    handler.LoadInterfaceData(&i);
    for (const TCase& t : cases) {
        // Both values are set again for each row, because PrepareDataValue may have overwritten
        // one of them in the row before.
        c.A->SetValue(QStringLiteral("v"));
        c.A->SetEditedValue(QStringLiteral("e"));
        c.A->SetStatus(t.Status);
        c.Case.SetGoingBack(t.GoingBack);
        // Going forward, an item that is not in the path or inferred copies Value into
        // EditedValue, while a touched or initialized one copies EditedValue into Value. The two
        // interfaced statuses leave "v" and "e" as they are. Going back, EditedValue wins even for
        // the statuses that decided otherwise: inferred turns from "v", "v" into "e", "e".
        handler.PrepareDataValue();
        EXPECT_EQ(c.A->Value(), t.Value) << DataStatusName(t.Status).toStdString() << " " << t.GoingBack;
        EXPECT_EQ(c.A->EditedValue(), t.EditedValue) << DataStatusName(t.Status).toStdString();
    }

    TUIInterface noData;
    // Loading this interface replaces the one bound to c.A, so the next call meets a handler
    // without a data item and has to return quietly.
    handler.LoadInterfaceData(&noData);
    handler.PrepareDataValue(); // nothing to reconcile
}

TEST(InterfaceHandlers, InsertVariablesFillsReferencesUnlessInEditor)
{
    TCaseFixture c;
    // The quote makes the plain and the SQL variant give different results.
    c.B->SetValue(QStringLiteral("it's"));
    THeadlessScreen screen;
    TScriptedScreenHandler handler(screen, QStringLiteral("label"), false);
    handler.SetDataCase(&c.Case);

    EXPECT_EQ(handler.InsertVariables(QStringLiteral("b is ^b"), false, c.Start), "b is it's");
    // The SQL variant doubles the quote of the value, so that it stays inside the quoted literal:
    // it's becomes it''s.
    EXPECT_EQ(handler.InsertVariablesForSQL(QStringLiteral("b = '^b'"), false, c.Start), "b = 'it''s'");
    // In the editor the reference itself stays visible instead of the value behind it.
    handler.SetIsEditor(true);
    EXPECT_EQ(handler.InsertVariables(QStringLiteral("b is ^b"), false, c.Start), "b is ^b");
    EXPECT_EQ(handler.InsertVariablesForSQL(QStringLiteral("^b"), false, c.Start), "^b");
    // The second argument set to true fills in the reference even in editor mode.
    EXPECT_EQ(handler.InsertVariables(QStringLiteral("b is ^b"), true, c.Start), "b is it's");
}
