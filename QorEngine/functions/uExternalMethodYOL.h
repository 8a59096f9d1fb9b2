// The built-in function that asks the host program for a unique registration number. The
// host registers it and answers through the data case's OnMethodCallingHome by writing
// RegistrationNumber.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

class TQorYOL_MakeUniqueRegistrationNumber
    : public TQorExternalMethodOf<TQorYOL_MakeUniqueRegistrationNumber> {
public:
    static QString Name() { return QStringLiteral("checkregistrationnumber"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("registration"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;

    // The request on the way to the host, and the host's answer on the way back.
    const QString& RegistrationNumber() const { return FRegistrationNumber; }
    void SetRegistrationNumber(const QString& Value) { FRegistrationNumber = Value; }

private:
    QString FRegistrationNumber;
};
