/*
 * Sends person lookups and subscription changes to the broker service. Both public methods go
 * through Call, which reads the area's settings, refuses to go on when the service is switched
 * off, and fills in one SOAP call. They differ in how failures return: the lookup turns "not
 * found" into text, while the update lets every exception pass.
 */
#include "desk/couplings/clients/uStUFbgVSKoppeling.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uCallQorSoapService.h"
#include "domain/dmDataParent.h"

TmodStUFbgVSKoppeling::TmodStUFbgVSKoppeling(TmodDataParent& Data) : FData(Data) {}

void TmodStUFbgVSKoppeling::Call(int GebiedID, const QString& MessageName, const QString& ActionPath,
                                 const QString& Request, const QString& Action, const QString& Settings,
                                 QString& Reply, QString& Success)
{
    const auto setting = [&](const char* Name) {
        return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), GebiedID);
    };
    // Checked before the call object exists, so an area without this setting fails without
    // contacting a server.
    if (setting("gba_use_duverurservice") != QLatin1String("ja"))
        throw Exception(
            QStringLiteral("De StUFbgVSClient wordt niet meer ondersteund. Gebruik de DuveRurService."));
    Log().AddLog(ltDebug, QStringLiteral("Gebruik DuveRurService."));
    TCallQorSoapService call;
    call.SetMessageName(MessageName);
    call.SetMessageNameSpace(setting("gba_duverurservice_namespace_host") +
                             QStringLiteral("/SOAP/DuveRur/DuveRur"));
    call.SetServerAddress(setting("gba_duverurservice_address"));
    call.SetSoapAction(setting("gba_duverurservice_action_host") + ActionPath);
    call.CallService(Request, Action, Settings, Reply, Success);
}

void TmodStUFbgVSKoppeling::GetPersonInformation(int GebiedID, QString& PersonXML, const QString& Settings,
                                                 QString& Success)
{
    QString reply;
    try {
        Call(GebiedID, QStringLiteral("GetInformationMessage"),
             QStringLiteral("/SOAP/DuveRur/GetInformation"), PersonXML, QString(), Settings, reply, Success);
    } catch (const Exception& e) {
        // The broker call raises every failure; the register's "not found" is the one the
        // lookup answers itself, so it comes back as the failure text.
        if (e.Message() != QLatin1String(BrokerNietGevonden))
            throw;
        Success = e.Message();
    }
    // Reached after success and after "not found", so the request text is replaced in both cases.
    // When another failure is rethrown, PersonXML still holds the request, which is why GetPersoon
    // clears its record before passing the exception on.
    PersonXML = reply;
}

QString TmodStUFbgVSKoppeling::UpdatePersonRegistration(int GebiedID, const QString& PersonXML,
                                                        const QString& Settings, const QString& Action)
{
    // The reply record is dropped; the caller gets just the text from Success.
    QString reply, success;
    Call(GebiedID, QStringLiteral("UpdateRegistrationMessage"),
         QStringLiteral("/SOAP/DuveRur/UpdateRegistration"), PersonXML, Action, Settings, reply, success);
    return success;
}
