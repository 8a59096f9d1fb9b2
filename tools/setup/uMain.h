// TfrmMain, the setup tool's window: the connection file's fields, the checks of the
// connection and the XML library, the schema action and the loading of the workflow tables.
#pragma once

#include "common/uOraBaseDatabase.h"
#include "tools/setup/uSetupSettings.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmMain;
}
class TPlainTextLogMemo;

class TfrmMain : public QDialog {
    Q_OBJECT

public:
    // AProgramFolder holds jovik_ora.ini and the log; empty means the program's own folder.
    explicit TfrmMain(const QString& AProgramFolder = QString(), QWidget* AParent = nullptr);
    ~TfrmMain() override;

    QString IniFileName() const;
    TSetupSettings Settings() const;
    void SetSettings(const TSetupSettings& ASettings);

    // The actions of the buttons.
    bool SaveSettings();
    void CheckConnection();
    void DetermineCharacterSet();
    void CheckXml();
    void SchemaAction();
    void LoadScript();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void ReadIniFile();
    void SetUpLog();
    void ConnectionTypeChanged();
    // False (after saying why) when the fields cannot name a database.
    bool RequireDatabaseName();
    void Connect();

    std::unique_ptr<Ui::TfrmMain> ui;
    QString FProgramFolder;
    std::unique_ptr<TYolDatabase> FDatabase;
    std::unique_ptr<TPlainTextLogMemo> FMemo;
    QString FClientType;
    bool FShown = false;
};
