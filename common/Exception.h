// The one exception base of the system: a message text and, where a caller wraps
// a failure, the inner exception it came from.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message, const QString& className = QStringLiteral("Exception"));
    Exception(const QString& message, const Exception& inner,
              const QString& className = QStringLiteral("Exception"));

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    // The class name the original raised under, for texts such as "%s.%s %s".
    const QString& ClassName() const { return FClassName; }
    const Exception* InnerException() const { return FInner.get(); }
    // Empty: no stack traces are carried.
    QString StackTrace() const { return {}; }

    const char* what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QString FClassName;
    QByteArray FWhat;
    std::shared_ptr<const Exception> FInner;
};

// Declares a subclass whose only difference is its class name.
#define QOR_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        explicit Name(const QString& message, const QString& className = QStringLiteral(#Name))              \
            : Base(message, className)                                                                       \
        {}                                                                                                   \
        Name(const QString& message, const Exception& inner,                                                 \
             const QString& className = QStringLiteral(#Name))                                               \
            : Base(message, inner, className)                                                                \
        {}                                                                                                   \
    };

QOR_DECLARE_EXCEPTION(EConvertError, Exception)
QOR_DECLARE_EXCEPTION(EListError, Exception)
QOR_DECLARE_EXCEPTION(EAssertionFailed, Exception)
QOR_DECLARE_EXCEPTION(EOSError, Exception)
QOR_DECLARE_EXCEPTION(EFileError, Exception)
QOR_DECLARE_EXCEPTION(EDatabaseError, Exception)

// Raises EAssertionFailed with the given text when the condition is false; used where
// the original asserted with a message the user sees.
void QorAssert(bool condition, const QString& message);
// The same, the text followed by the unit that asserts: "<message> (<unit>)".
void QorAssert(bool condition, const QString& message, const QString& unit);
