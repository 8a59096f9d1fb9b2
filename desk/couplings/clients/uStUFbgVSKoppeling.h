// The person lookup and the subscription changes through the broker service "DuveRur", for
// every register supplier other than "Centric"; and the maker's person library module,
// which has nothing to load here. One instance of each for the program, no state of their own.
#pragma once

#include <QString>

class TmodDataParent;

// The broker's failure text when the register knows no such person.
inline constexpr const char* BrokerNietGevonden = "parsing done, first answer-object is not ok";

class TmodStUFbgVSKoppeling {
public:
    explicit TmodStUFbgVSKoppeling(TmodDataParent& Data);

    // PersonXML goes out as the request and comes back as the broker's answer record; Success
    // is the broker's failure text (only BrokerNietGevonden comes back so). Raises "De StUFbgVSClient wordt
    // niet meer ondersteund..." before any traffic when gba_use_duverurservice is not "ja", and on a broker
    // failure.
    void GetPersonInformation(int GebiedID, QString& PersonXML, const QString& Settings, QString& Success);
    // Action "Add" or "Remove"; the result is the broker's failure text.
    QString UpdatePersonRegistration(int GebiedID, const QString& PersonXML, const QString& Settings,
                                     const QString& Action);

private:
    void Call(int GebiedID, const QString& MessageName, const QString& ActionPath, const QString& Request,
              const QString& Action, const QString& Settings, QString& Reply, QString& Success);

    TmodDataParent& FData;
};

// The module of the maker's person library ("perslink"): that library does not exist on this
// platform, so the module only keeps its handle cleared.
class TmodStUFbgEDIKoppeling {
public:
    TmodStUFbgEDIKoppeling() { FLibHandle = nullptr; }
    ~TmodStUFbgEDIKoppeling() { FLibHandle = nullptr; }
    TmodStUFbgEDIKoppeling(const TmodStUFbgEDIKoppeling&) = delete;
    TmodStUFbgEDIKoppeling& operator=(const TmodStUFbgEDIKoppeling&) = delete;
    bool LibraryLoaded() const { return FLibHandle != nullptr; }

private:
    void* FLibHandle;
};
