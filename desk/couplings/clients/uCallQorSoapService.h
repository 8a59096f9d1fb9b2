// The client of the system's own broker service: wraps a request and its settings, both
// Base64 of UTF-8, in one SOAP 1.1 envelope, unpacks the Base64 reply and raises the
// broker's failure text.
#pragma once

#include "desk/couplings/clients/uQorSoapClient.h"

class TCallQorSoapService : public TQorSoapClient {
public:
    TCallQorSoapService() = default;

    const QString& MessageName() const { return FMessageName; }
    void SetMessageName(const QString& Value) { FMessageName = Value; }
    const QString& MessageNameSpace() const { return FMessageNameSpace; }
    void SetMessageNameSpace(const QString& Value) { FMessageNameSpace = Value; }

    void CallService(const QString& Request, const QString& Settings, QString& Reply, QString& Success);
    // Raises the broker's "fault/msg" text, or its whole failure text, when the call failed;
    // also when the answer is no XML or holds no ResponseMessage.
    void CallService(const QString& Request, const QString& Action, const QString& Settings, QString& Reply,
                     QString& Success);

    // The envelope as it is posted (lines end in CR LF except the last).
    QString BuildEnvelope(const QString& Request, const QString& Action, const QString& Settings) const;

private:
    QString FMessageName;
    QString FMessageNameSpace;
};
