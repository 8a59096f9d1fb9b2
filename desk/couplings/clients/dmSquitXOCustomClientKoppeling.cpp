#include "desk/couplings/clients/dmSquitXOCustomClientKoppeling.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uCallQorSoapService.h"
#include "domain/dmDataParent.h"

#include <QFile>
#include <QFileInfo>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// The root element's name of a request, read without parsing (requests are our own texts).
QString RootName(const QString& Request)
{
    const qsizetype start = Request.indexOf(u'<');
    if (start < 0)
        return {};
    qsizetype end = start + 1;
    while (end < Request.size() && !Request.at(end).isSpace() && Request.at(end) != u'>' &&
           Request.at(end) != u'/')
        ++end;
    return Request.mid(start + 1, end - start - 1);
}

} // namespace

QString SxoLocDStatusText(TSxoLocDStatus Status)
{
    return Status == sxoLocDStatusV ? QStringLiteral("V") : QStringLiteral("A");
}

TmodSquitXOCustomClientKoppeling::TmodSquitXOCustomClientKoppeling(TmodDataParent& Data) : FData(Data) {}

QString TmodSquitXOCustomClientKoppeling::Setting(const char* Name, int GebiedID)
{
    return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), GebiedID);
}

// --- The exchange guard -------------------------------------------------------------------

TmodSquitXOCustomClientKoppeling::TUitwisseling::TUitwisseling(TmodSquitXOCustomClientKoppeling& Owner)
    : FOwner(Owner)
{
    FOwner.StartUitwisseling();
}

TmodSquitXOCustomClientKoppeling::TUitwisseling::~TUitwisseling()
{
    --FOwner.FUitwisselingen;
}

void TmodSquitXOCustomClientKoppeling::StartUitwisseling()
{
    // The waiting window lets events through: a second exchange started from one of them
    // would interleave its messages and its transaction with the first.
    if (FUitwisselingen > 0 && FGebeurtenissen > 0)
        throw Exception(QString::fromLatin1(SxoUitwisselingLoopt));
    ++FUitwisselingen;
}

void TmodSquitXOCustomClientKoppeling::TijdensGebeurtenissen(const std::function<void()>& Work)
{
    ++FGebeurtenissen;
    try {
        Work();
    } catch (...) {
        --FGebeurtenissen;
        throw;
    }
    --FGebeurtenissen;
}

void TmodSquitXOCustomClientKoppeling::VerwerkGebeurtenissen()
{
    if (FEventPump)
        TijdensGebeurtenissen(FEventPump);
}

void TmodSquitXOCustomClientKoppeling::SetWachtVenster(std::shared_ptr<TSquitXOWachtVenster> Venster)
{
    FWacht = Venster ? std::move(Venster) : std::make_shared<TSquitXOWachtVenster>();
}

void TmodSquitXOCustomClientKoppeling::ToonWachten(const QString& Message)
{
    if (!FDraaitInWebserver)
        TijdensGebeurtenissen([this] { FWacht->Show(); });
    SetWachtMessage(Message);
    VerwerkGebeurtenissen();
}

void TmodSquitXOCustomClientKoppeling::SetWachtMessage(const QString& Message)
{
    Debug(QStringLiteral("TfrmSquitXOWaiting.SetMessage ") + Message);
    TijdensGebeurtenissen([&] { FWacht->SetMessage(Message); });
}

void TmodSquitXOCustomClientKoppeling::HertoonWachten()
{
    if (!FDraaitInWebserver)
        TijdensGebeurtenissen([this] { FWacht->Show(); });
    VerwerkGebeurtenissen();
}

void TmodSquitXOCustomClientKoppeling::SluitWachten()
{
    FWacht->Close();
}

// --- The call ----------------------------------------------------------------------------

QString TmodSquitXOCustomClientKoppeling::NieuwReferentienummer(int GebiedID)
{
    QString postcode = Setting("gemeentepostcode", GebiedID);
    postcode.remove(u' ');
    const QString tijd = FormatDateTime(QStringLiteral("yyyyddmmhhnnsszzz"), Now()).left(16);
    return postcode + tijd +
           Format(QStringLiteral("%.10d"), FData.Db().GetAnyID(QStringLiteral("GEN_STUFSXOID")));
}

QString TmodSquitXOCustomClientKoppeling::GetSettings(int GebiedID, TSxoServiceType ServiceType,
                                                      const QString& User)
{
    (void)ServiceType;
    (void)User;
    return QStringLiteral("<settings><sendingapplication>YOL</sendingapplication><dolog>") +
           BoolToTrueFalse(Log().LogTypes().Contains(ltDebug)) + QStringLiteral("</dolog><refnumber>") +
           XMLEscape(NieuwReferentienummer(GebiedID)) + QStringLiteral("</refnumber></settings>");
}

bool TmodSquitXOCustomClientKoppeling::CallClient(int GebiedID, QString& IOXML, const QString& Settings)
{
    QString reply, error;
    const bool result = CallClient(GebiedID, Settings, IOXML, reply, error);
    IOXML = reply;
    return result;
}

bool TmodSquitXOCustomClientKoppeling::CallClient(int GebiedID, const QString& Settings,
                                                  const QString& Request, QString& Error)
{
    QString reply;
    return CallClient(GebiedID, Settings, Request, reply, Error);
}

bool TmodSquitXOCustomClientKoppeling::CallClient(int GebiedID, const QString& Settings,
                                                  const QString& Request, QString& Reply, QString& Error)
{
    TUitwisseling uitwisseling(*this);
    Reply.clear();
    Error.clear();
    Debug(QStringLiteral("Vraag: ") + Request);
    Debug(QStringLiteral("Settings: ") + Settings);
    Debug(QStringLiteral("Gebruik ReruRAZService."));
    TCallQorSoapService call;
    call.SetMessageName(QStringLiteral("CallMessage"));
    call.SetMessageNameSpace(Setting("squit_rerurazservice_namespace_host", GebiedID) +
                             QLatin1String(ReruRazNamespacePad));
    call.SetServerAddress(Setting("squit_rerurazservice_address", GebiedID));
    call.SetSoapAction(Setting("squit_rerurazservice_action_host", GebiedID) +
                       QLatin1String(ReruRazActionPad));
    // A document or fragment that went out whole and got no answer may be stored already.
    const QString root = RootName(Request);
    TSoapSendOptions options = call.Options();
    options.CreatesSomething = root == QLatin1String("putDocument") || root == QLatin1String("putFragment") ||
                               root == QLatin1String("putZaak");
    call.SetOptions(options);
    QString success;
    call.CallService(Request, Settings, Reply, success);
    Debug(QStringLiteral("Antwoord:\r\n") + Reply);
    return true;
}

// --- Documents ---------------------------------------------------------------------------

QString TmodSquitXOCustomClientKoppeling::PutDocumentRequest(int GebiedID, const QString& Document,
                                                             const QString& Gebruikercode,
                                                             const QString& Kenmerk,
                                                             const QString& Omschrijving,
                                                             const QString& SXOZaakNummer)
{
    QorAssert(
        QFileInfo(Document).isFile(),
        Format(QStringLiteral("Het document dat naar Squit XO gestuurd moet worden, \"%s\", bestaat niet."),
               Document),
        QStringLiteral("dmSquitXOCustomClientKoppeling"));
    QString inhoud;
    if (Setting("squit_use_rerurazservice", GebiedID) == QLatin1String("ja")) {
        Debug(Format(QStringLiteral("Base64Encoding file %s."), Document));
        QFile file(Document);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(Format(QStringLiteral("Kan document '%s' niet lezen"), Document));
        inhoud = QString::fromLatin1(file.readAll().toBase64());
    } else
        inhoud = XMLEscape(Document);
    return QStringLiteral("<putDocument><document>") + inhoud + QStringLiteral("</document><bestandsnaam>") +
           XMLEscape(Document) + QStringLiteral("</bestandsnaam><kenmerk>") + XMLEscape(Kenmerk) +
           QStringLiteral("</kenmerk><omschrijving>") + XMLEscape(Omschrijving) +
           QStringLiteral("</omschrijving><gebruikerNaam>") + XMLEscape(Gebruikercode) +
           QStringLiteral("</gebruikerNaam><zaaknummer>") + XMLEscape(SXOZaakNummer) +
           QStringLiteral("</zaaknummer></putDocument>");
}

bool TmodSquitXOCustomClientKoppeling::PutDocument(int GebiedID, const QString& Document,
                                                   const QString& Gebruikercode, const QString& Kenmerk,
                                                   const QString& Omschrijving, const QString& SXOZaakNummer)
{
    const QString request =
        PutDocumentRequest(GebiedID, Document, Gebruikercode, Kenmerk, Omschrijving, SXOZaakNummer);
    const QString settings = GetSettings(GebiedID, sxoDocument, Gebruikercode);
    QString error;
    return CallClient(GebiedID, settings, request, error);
}
