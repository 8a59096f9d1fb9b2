/*
 * Keeps the argument rules of the built-in functions and a registry that makes each function
 * object on demand. AddMethod stores a class description and indexes its name; Find looks the name
 * up, creates the instance the first time and hands it the current data case. The caller then runs
 * it, and the function tests its own argument count against the mask set during initialisation.
 * The registry owns the instances, and the deleter finalises them when it goes.
 */
#include "QorEngine/functions/uExternalMethod.h"

#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/SysUtils.h"

// Counts {0, 3} give 1 + 8 = 9. The assertion keeps each shift within the 16 bits of the mask.
TQorParameterCount QorParameterCount(std::initializer_list<int> Counts)
{
    TQorParameterCount set = 0;
    for (int n : Counts) {
        QorAssert(n >= 0 && n <= 15, QStringLiteral("argument count outside 0..15"));
        set |= TQorParameterCount(1u << n);
    }
    return set;
}

void TQorExternalMethodDeleter::operator()(TQorExternalMethod* AMethod) const
{
    if (!AMethod)
        return;
    // Finalize must run while the object is still whole: a virtual call from the base destructor
    // would no longer reach the derived class.
    AMethod->Finalize();
    delete AMethod;
}

TQorValueType TQorExternalMethod::ParameterPreference(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FParameterPreference.size()))
        return vtVariable;
    return FParameterPreference[static_cast<std::size_t>(Index)];
}

void TQorExternalMethod::CheckParameterCount(int HighIndex) const
{
    // A HighIndex of -1 means no arguments and tests bit 0. The range test comes first so that the
    // shift stays within the mask.
    const int count = HighIndex + 1;
    if (count >= 0 && count <= 15 && (FParameterCount & (1u << count)))
        return;
    QString allowed;
    for (int n = 0; n <= 10; ++n)
        if (FParameterCount & (1u << n))
            allowed += QStringLiteral(" or ") + QString::number(n);
    // Each count was added with " or " in front; this drops the first of these four-character
    // links, leaving "2 or 3".
    allowed.remove(0, 4);
    throw EQorEMParameter(Format("method %s; number of expected parameters differs (%s expected, %d found)",
                                 MethodName(), allowed, count));
}

QString TQorExternalMethod::Parameter(const TQorParameters& Parameters, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Parameters.size()))
        return QString();
    return Parameters[static_cast<std::size_t>(Index)];
}

void TQorExternalMethod::CallHome()
{
    if (FDatacase && FDatacase->OnMethodCallingHome())
        FDatacase->OnMethodCallingHome()(this);
}

TQorExternalMethods::~TQorExternalMethods() = default;

void TQorExternalMethods::AddMethod(const TQorExternalMethodClass* AMethod)
{
    if (!AMethod || !AMethod->Create)
        RaiseEngineError(TEngineError::e1021UnknownMethod);
    // Only the pointer is kept, so the description must outlive the registry, as the static one
    // from Class() does.
    FMethodList.push_back({AMethod, nullptr});
    // A later class of the same name is never found.
    if (!FFirstByName.contains(AMethod->Name))
        FFirstByName.insert(AMethod->Name, static_cast<int>(FMethodList.size()) - 1);
}

TQorExternalMethod* TQorExternalMethods::Find(const QString& AName, TDataCase* ADatacase)
{
    const auto found = FFirstByName.constFind(AName);
    if (found == FFirstByName.constEnd())
        return nullptr;
    TEntry& entry = FMethodList[static_cast<std::size_t>(*found)];
    // Later calls return this same object, so its data case is that of the latest Find.
    if (!entry.Instance)
        entry.Instance = entry.Class->Create();
    entry.Instance->SetDatacase(ADatacase);
    return entry.Instance.get();
}
