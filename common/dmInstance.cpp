// The user state module: a plain holder of the login state with the program's
// version information placed on it.
#include "common/dmInstance.h"

TmodInstance::TmodInstance(QObject* AOwner) : QObject(AOwner), FQorVersionInfo(new TQorVersionInfo(this))
{
    FQorVersionInfo->setObjectName(QStringLiteral("QorVersionInfo"));
}
