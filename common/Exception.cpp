/*
 * Builds the exception base and the assertion helpers, keeping a UTF-8 copy of the message in step
 * with the text for what() to point into.
 */
#include "common/Exception.h"

Exception::Exception(const QString& message, const QString& className)
    : FMessage(message), FClassName(className), FWhat(message.toUtf8())
{}

// inner is copied as a plain Exception: its own type is lost, its class name text stays.
Exception::Exception(const QString& message, const Exception& inner, const QString& className)
    : FMessage(message), FClassName(className), FWhat(message.toUtf8()),
      FInner(std::make_shared<const Exception>(inner))
{}

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FWhat = message.toUtf8();
}

void QorAssert(bool condition, const QString& message)
{
    if (!condition)
        throw EAssertionFailed(message);
}

void QorAssert(bool condition, const QString& message, const QString& unit)
{
    if (!condition)
        throw EAssertionFailed(message + QStringLiteral(" (") + unit + u')');
}
