/*
 * Passes the one argument of checkregistrationnumber to the host in FRegistrationNumber and
 * returns what that field holds after the call.
 */
#include "QorEngine/functions/uExternalMethodYOL.h"

QString TQorYOL_MakeUniqueRegistrationNumber::HelpText()
{
    return QStringLiteral("Returns a unique registration number for the subject of the case, proposed by the "
                          "program that runs the model; without such a program the argument itself.\r\n\r\n"
                          "Syntax: checkregistrationnumber(REGISTRATION)");
}

QString TQorYOL_MakeUniqueRegistrationNumber::Example()
{
    return QStringLiteral("nr := checkregistrationnumber(nr);");
}

void TQorYOL_MakeUniqueRegistrationNumber::Initialize()
{
    FIndex = 601;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorYOL_MakeUniqueRegistrationNumber::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
    // Set before CallHome, as the field is both the request and, if nobody overwrites it, the
    // answer.
    FRegistrationNumber = Parameters[0];
    // The host may write its own number into RegistrationNumber; what it raises passes on.
    CallHome();
    // Taken from the field, since Parameters[0] still holds the request.
    Result = FRegistrationNumber;
}
