// The Squit XO coupling's call through the broker's ReruRaz operation: the settings text with
// its reference number, the call itself and sending a document. One instance for the program
// (the print engine makes its own); the waiting window it shows during longer exchanges is an
// interface, so that the module stays free of widgets.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class TmodDataParent;

// The kind of a request; it does not change the settings text.
enum TSxoServiceType {
    sxoBeantwoordVraag,
    sxoOntvangAsynchroon,
    sxoLocatieDossier,
    sxoDocument,
    sxoReferentieTabel,
    sxoBevindingen,
    sxoBeoordelingen
};

// The filter of the location-dossier list.
enum TSxoLocDStatus { sxoLocDStatusA, sxoLocDStatusV };
QString SxoLocDStatusText(TSxoLocDStatus Status);

// The small window shown while Squit XO is asked (TfrmSquitXOWaiting). The default does
// nothing on screen (the print engine without a user, the tests); Show and SetMessage let the
// application handle its pending events.
class TSquitXOWachtVenster {
public:
    virtual ~TSquitXOWachtVenster() = default;
    virtual void Show() {}
    virtual void SetMessage(const QString& Text) { (void)Text; }
    virtual void Close() {}
    virtual bool Visible() const { return false; }
};

class TmodSquitXOCustomClientKoppeling {
public:
    explicit TmodSquitXOCustomClientKoppeling(TmodDataParent& Data);

    // IOXML goes out as the request and comes back as Squit XO's answer. Every form answers
    // true; broker and transport failures raise.
    bool CallClient(int GebiedID, QString& IOXML, const QString& Settings);
    bool CallClient(int GebiedID, const QString& Settings, const QString& Request, QString& Error);
    bool CallClient(int GebiedID, const QString& Settings, const QString& Request, QString& Reply,
                    QString& Error);

    // The settings text of the area with a new reference number (User is not used).
    QString GetSettings(int GebiedID, TSxoServiceType ServiceType, const QString& User = QString());
    // The area's postcode without blanks, the clock as "yyyyddmmhhnnsszzz" cut to 16 and the
    // next GEN_STUFSXOID as ten digits.
    QString NieuwReferentienummer(int GebiedID);

    // Sends one document file for a case: Base64 of its bytes when squit_use_rerurazservice is
    // "ja", else the path itself (which the peer must be able to open).
    bool PutDocument(int GebiedID, const QString& Document, const QString& Gebruikercode,
                     const QString& Kenmerk, const QString& Omschrijving, const QString& SXOZaakNummer);
    // The request text of PutDocument, as it is sent.
    QString PutDocumentRequest(int GebiedID, const QString& Document, const QString& Gebruikercode,
                               const QString& Kenmerk, const QString& Omschrijving,
                               const QString& SXOZaakNummer);

    bool DraaitInWebserver() const { return FDraaitInWebserver; }
    void SetDraaitInWebserver(bool Value) { FDraaitInWebserver = Value; }

    TmodDataParent& Data() const { return FData; }

    // --- The waiting window and the one exchange at a time ---------------------------------
    void SetWachtVenster(std::shared_ptr<TSquitXOWachtVenster> Venster);
    // Shows the window (not while DraaitInWebserver) with the message.
    void ToonWachten(const QString& Message);
    // Logs the message and shows it in the window.
    void SetWachtMessage(const QString& Message);
    void SluitWachten();
    // Shows the window again with the message it had (after a dialog of the exchange).
    void HertoonWachten();
    // Lets the application handle its pending events; an exchange started meanwhile is refused.
    void VerwerkGebeurtenissen();
    // Runs Work (a dialog) that handles events itself; an exchange started meanwhile is refused.
    void TijdensGebeurtenissen(const std::function<void()>& Work);
    // The application's own event handling, for the default window (nothing without a GUI).
    void SetEventPump(std::function<void()> Pump) { FEventPump = std::move(Pump); }

    // Marks the exchange that an operation runs; an exchange that events start while another
    // runs is refused with a clear text. Nested calls of the same operation pass.
    class TUitwisseling {
    public:
        explicit TUitwisseling(TmodSquitXOCustomClientKoppeling& Owner);
        ~TUitwisseling();
        TUitwisseling(const TUitwisseling&) = delete;
        TUitwisseling& operator=(const TUitwisseling&) = delete;

    private:
        TmodSquitXOCustomClientKoppeling& FOwner;
    };

private:
    void StartUitwisseling();
    QString Setting(const char* Name, int GebiedID);

    TmodDataParent& FData;
    bool FDraaitInWebserver = false;
    std::shared_ptr<TSquitXOWachtVenster> FWacht = std::make_shared<TSquitXOWachtVenster>();
    std::function<void()> FEventPump;
    int FUitwisselingen = 0; // exchanges running, nested ones included
    int FGebeurtenissen = 0; // inside the handling of pending events
};

// The text refused when an exchange is started while another one runs.
inline constexpr const char* SxoUitwisselingLoopt =
    "Er loopt al een uitwisseling met Squit XO. Wacht tot die klaar is en probeer het dan opnieuw.";

// The broker namespace and SOAP action of the ReruRaz operation after their host parts.
inline constexpr const char* ReruRazNamespacePad = "/SOAP/ReruRaz/ReruRaz";
inline constexpr const char* ReruRazActionPad = "/SOAP/ReruRaz/Call";
