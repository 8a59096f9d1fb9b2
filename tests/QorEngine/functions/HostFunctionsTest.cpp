/*
 * Checks two functions that reach beyond their arguments: one reads the text typed for a data item
 * before it is accepted, the other lets the host supply a registration number. For the second,
 * Execute calls the handler set on the case, and the handler recognises the function by its class
 * and writes the number back into it. The tests cover the calls with and without a handler, errors
 * raised by the host, the log lines, and both functions inside a running model.
 */
#include "QorEngine/functions/uExternalMethodInterfaces.h"
#include "QorEngine/functions/uExternalMethodYOL.h"
#include "common/uLog.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

namespace {

QString Call(TQorExternalMethods& Methods, TDataCase& Case, const QString& Name, QStringList Arguments)
{
    TQorExternalMethod* method = Methods.Find(Name, &Case);
    EXPECT_NE(method, nullptr) << qPrintable(Name);
    // The last written argument has to come first in the list.
    std::reverse(Arguments.begin(), Arguments.end());
    const std::vector<QString> parameters(Arguments.begin(), Arguments.end());
    QString result;
    method->Execute(parameters, result);
    return result;
}

// Another function that calls home, which the registration handler must leave alone.
class TOtherCaller : public TQorExternalMethodOf<TOtherCaller> {
public:
    static QString Name() { return QStringLiteral("other"); }
    void Initialize() override { FParameterCount = QorParameterCount({0}); }
    void Execute(const TQorParameters&, QString&) override { CallHome(); }
};

// The host side as the workflow step frame has it: only the registration function is answered,
// always with the number the host proposes.
struct TRegistrationHost {
    QString Proposal = QStringLiteral("2024-0042");
    int Answered = 0;
    int Ignored = 0;
    void operator()(TObject* Sender)
    {
        // One handler receives the calls of all functions that call home, so the sender's class
        // decides whether to answer.
        if (auto* request = dynamic_cast<TQorYOL_MakeUniqueRegistrationNumber*>(Sender)) {
            ++Answered;
            // A number that already equals the proposal is left as it is, but still counts as
            // answered.
            if (request->RegistrationNumber() != Proposal)
                request->SetRegistrationNumber(Proposal);
        } else {
            ++Ignored;
        }
    }
};

} // namespace

TEST(HostFunctions, EditedValueReadsWhatIsTypedAndMarksTheItemValued)
{
    TCaseFixture f;
    TQorExternalMethods methods;
    methods.AddMethod<TQorEMIUseEditedValue>();
    f.A->SetEditedValue(QStringLiteral("typed"));
    // The two items start in different states, waiting and touched, and reading the typed text
    // brings both to dsInferred.
    f.A->SetStatus(dsInterfacedWait);
    f.C->SetEditedValue(QStringLiteral("elsewhere"));
    f.C->SetStatus(dsTouched);

    TLogCapture capture({ltDebug});
    EXPECT_EQ(Call(methods, f.Case, "editedvalue", {"a"}), "typed");
    EXPECT_EQ(f.A->Status(), dsInferred);
    EXPECT_EQ(f.A->Value(), "1") << "the accepted value stays";
    // A dotted name reaches C, where the plain name was enough for A.
    EXPECT_EQ(Call(methods, f.Case, "editedvalue", {"second.c"}), "elsewhere");
    EXPECT_EQ(f.C->Status(), dsInferred);

    // An unknown name gives empty text and a debug line instead of an error.
    EXPECT_EQ(Call(methods, f.Case, "editedvalue", {"nosuch"}), "");
    EXPECT_TRUE(capture.Contains("Executing editedvalue procedure"));
    EXPECT_TRUE(capture.Contains("Executing editedvalue procedure dataname a with iteration 0"));
    EXPECT_TRUE(capture.Contains("did not find the data nosuch 0"));

    try {
        Call(methods, f.Case, "editedvalue", {"a", "b"});
        FAIL() << "no error";
    } catch (const EQorEMParameter& e) {
        EXPECT_EQ(e.Message(),
                  "method editedvalue; number of expected parameters differs (1 expected, 2 found)");
    }
}

TEST(HostFunctions, RegistrationNumberComesFromTheHostWhenOneAnswers)
{
    TCaseFixture f;
    TQorExternalMethods methods;
    methods.AddMethod<TQorYOL_MakeUniqueRegistrationNumber>();
    methods.AddMethod<TOtherCaller>();

    EXPECT_EQ(Call(methods, f.Case, "checkregistrationnumber", {"x"}), "x") << "no handler";

    TRegistrationHost host;
    // The lambda refers to the host object instead of handing over a copy, so that the counters
    // read below are the ones the handler raises.
    f.Case.SetOnMethodCallingHome([&host](TObject* Sender) { host(Sender); });
    EXPECT_EQ(Call(methods, f.Case, "checkregistrationnumber", {"x"}), "2024-0042");
    EXPECT_EQ(Call(methods, f.Case, "checkregistrationnumber", {"2024-0042"}), "2024-0042");
    EXPECT_EQ(host.Answered, 2);
    Call(methods, f.Case, "other", {});
    EXPECT_EQ(host.Ignored, 1);

    // Every call starts from its own argument, not from the last answer.
    f.Case.SetOnMethodCallingHome([](TObject*) {});
    EXPECT_EQ(Call(methods, f.Case, "checkregistrationnumber", {"y"}), "y");

    f.Case.SetOnMethodCallingHome([](TObject*) { throw Exception(QStringLiteral("ORA-03113")); });
    try {
        Call(methods, f.Case, "checkregistrationnumber", {"y"});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ORA-03113") << "what the host raises passes on";
    }
    // The handler that raises is still set. Getting the count error instead shows that the
    // arguments are checked before the host is called.
    EXPECT_THROW(Call(methods, f.Case, "checkregistrationnumber", {}), EQorEMParameter);

    auto* method = static_cast<TQorYOL_MakeUniqueRegistrationNumber*>(
        methods.Find(QStringLiteral("checkregistrationnumber"), &f.Case));
    EXPECT_EQ(method->Index(), 601);
}

TEST(HostFunctions, AModelAsksTheHostAndReadsTheTypedValue)
{
    TInterviewHost host(QStringLiteral(R"(model registration;
graph main;
begin
  node n;
  var nr, typed, q;
  begin
    q := 'accepted';
    typed := editedvalue('q');
    nr := checkregistrationnumber('x')
  end;
end.
)"));
    ASSERT_TRUE(host.CompileErrors.isEmpty()) << qPrintable(host.CompileErrors);
    host.Engine.ExternalMethods().AddMethod<TQorEMIUseEditedValue>();
    host.Engine.ExternalMethods().AddMethod<TQorYOL_MakeUniqueRegistrationNumber>();
    TRegistrationHost registrations;
    host.Case.SetOnMethodCallingHome([&registrations](TObject* Sender) { registrations(Sender); });
    // The typed text is set before the run, and the model then assigns another value to q. The
    // assignment leaves the typed text alone, so editedvalue returns "half typed" and not
    // "accepted". The model passes 'q' in quotes because the function wants the name of the item,
    // not its value.
    host.Data("q")->SetEditedValue(QStringLiteral("half typed"));
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("typed"), "half typed");
    EXPECT_EQ(host.Value("nr"), "2024-0042");
}
