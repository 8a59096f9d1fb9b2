// The built-in function framework: the base class every function of the model language
// derives from, the class-level description (name, texts, factory) that stands in for
// class methods, and the registry per evaluator that finds functions by name.
#pragma once

#include "common/Exception.h"
#include "common/StringList.h"

#include <QHash>
#include <QString>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class TDataCase;
class TQorExternalMethod;

// The preferred kind of an argument.
enum TQorValueType { vtFunctionPointer, vtFunction, vtValue, vtVariable };

// A wrong number of arguments.
QOR_DECLARE_EXCEPTION(EQorEMParameter, Exception)

// The argument texts of one call, LAST argument first: entry 0 holds the last argument.
using TQorParameters = std::span<const QString>;

// The allowed argument counts: bit n set means n arguments are allowed (0 to 15).
using TQorParameterCount = quint16;
TQorParameterCount QorParameterCount(std::initializer_list<int> Counts);

// Finalize runs before every function object is freed.
struct TQorExternalMethodDeleter {
    void operator()(TQorExternalMethod* AMethod) const;
};
using TQorExternalMethodPtr = std::unique_ptr<TQorExternalMethod, TQorExternalMethodDeleter>;

// What is known of a function class without an instance, and how to make one.
struct TQorExternalMethodClass {
    QString Name;
    QString HelpText;
    QString Example;
    // The argument names, CR LF between them.
    QString ParameterList;
    // A new instance, already initialised.
    TQorExternalMethodPtr (*Create)() = nullptr;
};

class TQorExternalMethod : public TObject {
public:
    TQorExternalMethod() = default;
    TQorExternalMethod(const TQorExternalMethod&) = delete;
    TQorExternalMethod& operator=(const TQorExternalMethod&) = delete;

    // Sets FIndex, FIsProcedure, FParameterCount and FParameterPreference; the factory calls it.
    virtual void Initialize() = 0;
    // Runs before the object is freed.
    virtual void Finalize() {}
    // Result starts empty. A function never keeps a reference to Parameters.
    virtual void Execute(const TQorParameters& Parameters, QString& Result) = 0;
    // The class-level description of this object's class.
    virtual const TQorExternalMethodClass& MethodClass() const = 0;

    // Class-level texts of the base; every function class hides Name and may hide the others.
    static QString Name() { return QStringLiteral("THISISTHEBASECLASS"); }
    static QString HelpText() { return QString(); }
    static QString Example() { return QString(); }
    static QString ParameterList() { return QString(); }

    const QString& MethodName() const { return MethodClass().Name; }
    int Index() const { return FIndex; }
    bool IsProcedure() const { return FIsProcedure; }
    TQorParameterCount ParameterCount() const { return FParameterCount; }
    // The preferred kind at a 0-based source position; vtVariable outside the list.
    TQorValueType ParameterPreference(int Index) const;
    TDataCase* Datacase() const { return FDatacase; }
    void SetDatacase(TDataCase* Value) { FDatacase = Value; }

    // HighIndex is the number of arguments minus one; raises EQorEMParameter when that
    // number is not allowed.
    void CheckParameterCount(int HighIndex) const;

    // The argument at a position counted from the end (0 = last), empty when absent: for the
    // functions that read by position without the count test.
    static QString Parameter(const TQorParameters& Parameters, int Index);

protected:
    // Fires the data case's OnMethodCallingHome with this function as sender, when assigned.
    void CallHome();

    TDataCase* FDatacase = nullptr;
    qint32 FIndex = 0;
    bool FIsProcedure = false;
    TQorParameterCount FParameterCount = 0;
    std::vector<TQorValueType> FParameterPreference;
};

// Base of a concrete function class T: the description is made from T's static texts.
template <typename T> class TQorExternalMethodOf : public TQorExternalMethod {
public:
    static const TQorExternalMethodClass& Class()
    {
        static const TQorExternalMethodClass description{T::Name(), T::HelpText(), T::Example(),
                                                         T::ParameterList(), &Make};
        return description;
    }
    const TQorExternalMethodClass& MethodClass() const override { return Class(); }

private:
    static TQorExternalMethodPtr Make()
    {
        TQorExternalMethodPtr method(new T());
        method->Initialize();
        return method;
    }
};

// The registry of one evaluator: function classes by name, instantiated on first use and
// kept until the registry is freed.
class TQorExternalMethods : public TObject {
public:
    TQorExternalMethods() = default;
    ~TQorExternalMethods() override;
    TQorExternalMethods(const TQorExternalMethods&) = delete;
    TQorExternalMethods& operator=(const TQorExternalMethods&) = delete;

    // Appends the class; a missing class raises Error 1021. Duplicate names are accepted.
    void AddMethod(const TQorExternalMethodClass* AMethod);
    template <typename T> void AddMethod() { AddMethod(&T::Class()); }
    // The instance of the first class registered under exactly this name (case matters),
    // made on first use, with its data case set to ADatacase; none when no class has the name.
    TQorExternalMethod* Find(const QString& AName, TDataCase* ADatacase);

    int Count() const { return static_cast<int>(FMethodList.size()); }
    const TQorExternalMethodClass* MethodClass(int Index) const { return FMethodList.at(Index).Class; }
    // The instance made for a line so far, or none.
    TQorExternalMethod* Instance(int Index) const { return FMethodList.at(Index).Instance.get(); }

private:
    struct TEntry {
        const TQorExternalMethodClass* Class;
        TQorExternalMethodPtr Instance;
    };
    std::vector<TEntry> FMethodList;
    // Name to the first line registered with that name.
    QHash<QString, int> FFirstByName;
};

// Declares a function class's texts and operations; the members of the class follow.
#define QOR_METHOD_TEXTS(AName, AParameterList)                                                              \
    static QString Name()                                                                                    \
    {                                                                                                        \
        return QStringLiteral(AName);                                                                        \
    }                                                                                                        \
    static QString HelpText();                                                                               \
    static QString Example();                                                                                \
    static QString ParameterList()                                                                           \
    {                                                                                                        \
        return QStringLiteral(AParameterList);                                                               \
    }                                                                                                        \
    void Initialize() override;                                                                              \
    void Execute(const TQorParameters& Parameters, QString& Result) override;

// Defines the help and example texts a class declared with QOR_METHOD_TEXTS.
#define QOR_METHOD_HELP_TEXTS(AClass, AHelp, AExample)                                                       \
    QString AClass::HelpText()                                                                               \
    {                                                                                                        \
        return QStringLiteral(AHelp);                                                                        \
    }                                                                                                        \
    QString AClass::Example()                                                                                \
    {                                                                                                        \
        return QStringLiteral(AExample);                                                                     \
    }
