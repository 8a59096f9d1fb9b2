// The case upgrade: a case saved under an older version of its model is replayed into the
// new version before it is loaded, so that the user goes on where the old case stood and is
// asked only what the new model asks anew. Also the model version check of every start.
#pragma once

#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uDataCase.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The model version of a model file (FileName with the reader's model extension); raises
// "Cannot convert from old technical version." for another technical version.
void GetModelVersion(TStateIOStream& StateIO, const QString& FileName, QString& Version);
// Registers the built-in functions on the interpreter that replays the old case; the facade
// hands its own registration, so the upgrade never calls back into the facade.
using TAddMethods = std::function<void(TmodEngine*)>;

// Replays the case file into the current version of its model and saves it.
void UpgradeCase(const QString& Directory, const QString& ModuleName, const QString& CasusFileName,
                 const QString& Environment, const TAddMethods& AddMethods);

// One entry of the old persistent jump list, carried across the reload.
class TJumpListCarrier {
public:
    quint32 FIteration = 0;
    QString FGroupName;
    QString FOrgJumplistText;
    QString FCaption;
};

class TUpgradeEngine {
public:
    explicit TUpgradeEngine(const TAddMethods& AddMethods);
    ~TUpgradeEngine();
    TUpgradeEngine(const TUpgradeEngine&) = delete;
    TUpgradeEngine& operator=(const TUpgradeEngine&) = delete;

    // WordtList and WasList (optional) map new data source indexes to old ones, position for
    // position.
    void Upgrade(const QString& Directory, const QString& ModuleName, const QList<int>* WordtList,
                 const QList<int>* WasList, const QString& CasusFileName, const QString& Environment);

    const QString& PersistentDocumentFolder() const { return FPersistentDocumentFolder; }
    void SetPersistentDocumentFolder(const QString& Value) { FPersistentDocumentFolder = Value; }
    void SetOnMethodCallingHome(TNotifyEvent Value) { FOnMethodCallingHome = std::move(Value); }

private:
    void CopyState(TDataCase& Old, const QList<int>* WordtList, const QList<int>* WasList);
    void Replay();
    void RestoreJumpList(const std::vector<TJumpListCarrier>& Carriers);
    bool ShownOnlyAsLabel(const TData* Item) const;

    std::unique_ptr<TmodInterfaces> FModInterfaces;
    std::unique_ptr<TmodEngine> FModEngine;
    std::unique_ptr<TmodGroups> FModGroups;
    std::unique_ptr<TStateIOStream> FModStateIO;
    TDataCase* FDataCase = nullptr;
    // The recorded answers of the old case (owned by the old case).
    std::vector<TPathItem*> FPathlist;
    TNotifyEvent FOnMethodCallingHome;
    QString FPersistentDocumentFolder;
};
