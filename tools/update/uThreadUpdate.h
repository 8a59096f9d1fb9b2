// The update tool's worker: installs the chosen package or runs the repair, off the window's
// thread. Every log line with a number of 0 or more goes out through ProgressLine, and the
// error that ends a run through RunFailed; the window connects both with
// Qt::BlockingQueuedConnection, so the worker waits until they are shown.
#pragma once

#include "tools/update/dmData.h"
#include "tools/update/dmDatabase.h"
#include "tools/update/dmRepair.h"
#include "tools/update/dmUpdates.h"

#include <QThread>

// The engine's modules of one program, made at its start.
struct TUpdateModules {
    TmodDatabase Database;
    jovupdate::TmodData Data{Database};
    TmodUpdates Updates{Database, Data};
    TmodRepair Repair{Database};
};

enum TUpdateType { utUpdate, utRepair };

// A version as a number: the part before the first "." times 10000 plus the part after it,
// each a whole number or else 0 ("," counts as "."). "4.10" is 40010, "4.9.1" 40000.
int VersionNumber(const QString& AVersion);

class TThreadUpdate : public QThread {
    Q_OBJECT

public:
    TThreadUpdate(TUpdateModules& AModules, TUpdateType AUpdateType, QObject* AParent = nullptr);
    ~TThreadUpdate() override;

    void SetVersions(const QString& AProductVersion, const QString& AFileVersion);
    void SetUpdateIndex(int AIndex) { FUpdateIndex = AIndex; }

    // The whole run on the calling thread; false when it failed (RunFailed was sent).
    bool Execute();

signals:
    void ProgressLine(const QString& AText, int ANumber);
    void RunFailed(const QString& AMessage);

protected:
    void run() override;

private:
    void ThreadLog(const QString& AText, int ANumber);
    void RunUpdate();
    void RunRepair();
    void CheckPackage(const TUpdatePackage& APackage);
    void ConvertScrambledInis();
    bool ConvertScrambledIni(const QString& AName);

    TUpdateModules& FModules;
    TUpdateType FUpdateType;
    int FUpdateIndex = -1;
    QString FProductVersion, FFileVersion;
};
