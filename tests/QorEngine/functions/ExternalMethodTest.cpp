/*
 * Checks how external methods are registered, found, counted and called, using small method
 * classes defined here. AddMethod records a class, the first Find of its name makes the instance,
 * and later finds return that same instance bound to the caller's case. Execute then reads the
 * arguments from the last to the first and may ask the host for an answer through the case. The
 * instances live as long as the registry, which finalizes them when it goes.
 */
#include "QorEngine/functions/uExternalMethod.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"

#include <gtest/gtest.h>

namespace {

// The class passes itself to the base template, which is how Class() can offer its static name and
// texts without an instance.
class TYearsLike : public TQorExternalMethodOf<TYearsLike> {
public:
    static QString Name() { return QStringLiteral("years"); }
    static QString HelpText() { return QStringLiteral("Year of a date"); }
    static QString ParameterList() { return QStringLiteral("Date"); }
    void Initialize() override
    {
        FIndex = 201;
        // Accepted counts are kept as bits, so {1} sets bit 1. Several counts can be accepted side
        // by side, as {1, 2} does with the value 6.
        FParameterCount = QorParameterCount({1});
        FParameterPreference = {vtVariable};
    }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        // The check takes the highest index, not the number of arguments: one argument is passed
        // as 0 and none as -1. The size is cast first so that an empty list gives -1 instead of
        // wrapping round. A wrong count raises here, before Parameters[0] is read.
        CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
        Result = Parameters[0].right(4);
    }
};

// Registered under the same name after TYearsLike: never found.
class TSecondYears : public TQorExternalMethodOf<TSecondYears> {
public:
    static QString Name() { return QStringLiteral("years"); }
    void Initialize() override { FParameterCount = QorParameterCount({1}); }
    void Execute(const TQorParameters&, QString& Result) override { Result = QStringLiteral("second"); }
};

// Reads its arguments by position from the end, without the count test.
class TDateText : public TQorExternalMethodOf<TDateText> {
public:
    static QString Name() { return QStringLiteral("datetext"); }
    void Initialize() override
    {
        FIndex = 202;
        FParameterCount = QorParameterCount({1, 2});
        // Preferences go by position: index 0 prefers a variable, index 1 a value.
        FParameterPreference = {vtVariable, vtValue};
    }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        // Parameter gives empty text for an index beyond the list, so no count test is needed to
        // stay within bounds. Index 0 is the last argument written and index 1 the one before it.
        Result = Parameter(Parameters, 1) + u'|' + Parameter(Parameters, 0);
    }
};

// Asks the host for its answer through the data case's call-back.
class TAskHome : public TQorExternalMethodOf<TAskHome> {
public:
    static QString Name() { return QStringLiteral("askhome"); }
    void Initialize() override { FParameterCount = QorParameterCount({0}); }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
        // The host's handler runs inside this call and may fill Answer, so the result has to be
        // read afterwards.
        CallHome();
        Result = Answer;
    }
    // Execute does not clear this field. As the registry shares one instance, an answer stays
    // until a handler writes another.
    QString Answer;
};

// Kept outside the class because the count is read after the instance is gone. A test has to set
// it to 0 first.
int FinalizedCount = 0;
class TCountsFinalize : public TQorExternalMethodOf<TCountsFinalize> {
public:
    static QString Name() { return QStringLiteral("counts"); }
    void Initialize() override { FParameterCount = QorParameterCount({0, 3, 4}); }
    void Finalize() override { ++FinalizedCount; }
    void Execute(const TQorParameters&, QString&) override {}
};

// Turns the outcome of the count check into text, so that accepted and refused counts can be
// compared alike. It takes the number of arguments and passes on the highest index.
QString CountMessage(TQorExternalMethod& Method, int Arguments)
{
    try {
        Method.CheckParameterCount(Arguments - 1);
    } catch (const EQorEMParameter& e) {
        return e.Message();
    }
    return QStringLiteral("accepted");
}

} // namespace

TEST(ExternalMethods, FindMakesOneInstancePerNameAndHandsItTheCallersCase)
{
    TQorExternalMethods registry;
    registry.AddMethod<TYearsLike>();
    registry.AddMethod<TDateText>();
    registry.AddMethod<TSecondYears>();
    ASSERT_EQ(registry.Count(), 3);
    // A second class with a known name is still stored and counted, in the order of registration.
    EXPECT_EQ(registry.MethodClass(2)->Name, "years");

    TDataCase first, second;
    EXPECT_EQ(registry.Find(QStringLiteral("nosuch"), &first), nullptr);
    EXPECT_EQ(registry.Find(QStringLiteral("Years"), &first), nullptr) << "names compare exactly";
    for (int i = 0; i < registry.Count(); ++i)
        EXPECT_EQ(registry.Instance(i), nullptr) << "nothing is made before the first hit";

    TQorExternalMethod* years = registry.Find(QStringLiteral("years"), &first);
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->Datacase(), &first);
    EXPECT_EQ(registry.Find(QStringLiteral("years"), &second), years);
    // The instance is shared, so finding it for a second case also moves it away from the first. A
    // caller has to find the method again before running it for its own case.
    EXPECT_EQ(years->Datacase(), &second);
    EXPECT_EQ(registry.Instance(0), years);
    EXPECT_EQ(registry.Instance(2), nullptr) << "the second class of that name is never used";

    QString result;
    const QString arguments[] = {QStringLiteral("15-3-2023")};
    years->Execute(arguments, result);
    EXPECT_EQ(result, "2023");
    EXPECT_EQ(years->Index(), 201);
    EXPECT_FALSE(years->IsProcedure());
    EXPECT_EQ(years->MethodName(), "years");
}

TEST(ExternalMethods, ClassLevelTextsAndPreferences)
{
    EXPECT_EQ(TQorExternalMethod::Name(), "THISISTHEBASECLASS");
    EXPECT_EQ(TYearsLike::Class().HelpText, "Year of a date");
    EXPECT_EQ(TYearsLike::Class().ParameterList, "Date");
    EXPECT_EQ(TDateText::Class().HelpText, "") << "the base's empty text stands";

    TQorExternalMethods registry;
    registry.AddMethod<TYearsLike>();
    registry.AddMethod<TDateText>();
    TQorExternalMethod* years = registry.Find(QStringLiteral("years"), nullptr);
    TQorExternalMethod* datetext = registry.Find(QStringLiteral("datetext"), nullptr);
    // A single preference also answers for positions outside the list, here -1 and 5.
    EXPECT_EQ(years->ParameterPreference(-1), vtVariable);
    EXPECT_EQ(years->ParameterPreference(5), vtVariable);
    EXPECT_EQ(datetext->ParameterPreference(1), vtValue);
    // The two accepted counts are bits 1 and 2, together 6.
    EXPECT_EQ(datetext->ParameterCount(), (1 << 1) | (1 << 2));
}

TEST(ExternalMethods, ArgumentCountMessages)
{
    TQorExternalMethods registry;
    registry.AddMethod<TYearsLike>();
    registry.AddMethod<TCountsFinalize>();
    TQorExternalMethod& years = *registry.Find(QStringLiteral("years"), nullptr);
    TQorExternalMethod& counts = *registry.Find(QStringLiteral("counts"), nullptr);
    EXPECT_EQ(CountMessage(years, 1), "accepted");
    EXPECT_EQ(CountMessage(years, 2),
              "method years; number of expected parameters differs (1 expected, 2 found)");
    // The message lists the accepted counts in rising order, joined with "or".
    EXPECT_EQ(CountMessage(counts, 2),
              "method counts; number of expected parameters differs (0 or 3 or 4 expected, 2 found)");
    EXPECT_EQ(CountMessage(counts, 4), "accepted");
    EXPECT_EQ(CountMessage(counts, 0), "accepted");

    class TZero : public TQorExternalMethodOf<TZero> {
    public:
        static QString Name() { return QStringLiteral("zero"); }
        // Count 15 is accepted, but the messages below name only 0 as expected.
        void Initialize() override { FParameterCount = QorParameterCount({0, 15}); }
        void Execute(const TQorParameters&, QString&) override {}
    };
    // Create gives a prepared instance without a registry; the count check below relies on
    // Initialize having run.
    TQorExternalMethodPtr zero = TZero::Class().Create();
    EXPECT_EQ(CountMessage(*zero, 1),
              "method zero; number of expected parameters differs (0 expected, 1 found)");
    EXPECT_EQ(CountMessage(*zero, 15), "accepted");
    EXPECT_EQ(CountMessage(*zero, 16),
              "method zero; number of expected parameters differs (0 expected, 16 found)");
}

TEST(ExternalMethods, MissingArgumentsReadAsEmptyAndNothingIsReadOutOfBounds)
{
    TQorExternalMethodPtr datetext = TDateText::Class().Create();
    QString result;
    datetext->Execute({}, result);
    EXPECT_EQ(result, "|");
    // sequence('a','b') style: the last arguments are the ones read
    const QString three[] = {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
    result.clear();
    datetext->Execute(three, result);
    EXPECT_EQ(result, "b|c");
}

TEST(ExternalMethods, RegisteringNothingIsRefused)
{
    TQorExternalMethods registry;
    try {
        registry.AddMethod(nullptr);
        FAIL() << "no error";
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.Message(), "Error 1021; De methode die wordt toegevoegd bestaat niet");
    }
    EXPECT_EQ(registry.Count(), 0);
}

TEST(ExternalMethods, FinalizeRunsOnceForEachInstanceWhenTheRegistryGoes)
{
    FinalizedCount = 0;
    {
        // The inner block ends the life of the registry before the counter is read.
        TQorExternalMethods registry;
        registry.AddMethod<TCountsFinalize>();
        // The second registration of the same name never gets an instance, so one Finalize is
        // expected, not two.
        registry.AddMethod<TCountsFinalize>();
        registry.Find(QStringLiteral("counts"), nullptr);
        registry.Find(QStringLiteral("counts"), nullptr);
    }
    EXPECT_EQ(FinalizedCount, 1);
}

TEST(ExternalMethods, CallingHomeLetsTheHostAnswer)
{
    TQorExternalMethods registry;
    registry.AddMethod<TAskHome>();
    TDataCase dataCase;
    QString result;
    TQorExternalMethod* method = registry.Find(QStringLiteral("askhome"), &dataCase);
    method->Execute({}, result);
    EXPECT_EQ(result, "") << "no host: the function's own field stands";

    TObject* sender = nullptr;
    // The handler is set after the method was found. The instance still reaches it, because the
    // call goes through the case at the moment of calling.
    dataCase.SetOnMethodCallingHome([&sender](TObject* Sender) {
        sender = Sender;
        if (auto* ask = dynamic_cast<TAskHome*>(Sender))
            ask->Answer = QStringLiteral("from host");
    });
    method->Execute({}, result);
    EXPECT_EQ(sender, method);
    EXPECT_EQ(result, "from host");
}
