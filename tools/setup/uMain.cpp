// The window holds only what the fields need; reading and writing the connection file, the
// connection, the schema and the script loading are the GUI-free units it calls.
#include "tools/setup/uMain.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uQorXml.h"
#include "database/uSchemaUpgrade.h"
#include "tools/setup/uBeheerder.h"
#include "tools/update/uWorkflowScript.h"
#include "ui_uMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScrollBar>

// The log's lines in the memo of the "Workflow tabellen" tab.
class TPlainTextLogMemo : public TLogMemo {
public:
    explicit TPlainTextLogMemo(QPlainTextEdit* AEdit) : FEdit(AEdit) {}
    // Counts paragraphs, not wrapped screen lines; an empty edit still has one block, so the
    // answer is then 1, not 0.
    int LineCount() const override { return FEdit->blockCount(); }
    void Clear() override { FEdit->clear(); }
    void AppendLines(const QStringList& lines) override
    {
        for (const QString& line : lines)
            FEdit->appendPlainText(line);
    }
    void ShowEnd() override { FEdit->verticalScrollBar()->setValue(FEdit->verticalScrollBar()->maximum()); }

private:
    // Not owned: the edit belongs to the form, which must outlive this memo.
    QPlainTextEdit* FEdit;
};

namespace {

// The hourglass for as long as an action runs, also when it fails.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set here needs exactly one restore; tying the
    // pair to an object's lifetime also covers early returns and exceptions.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time, for a set that never happened.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Follows InnerException to the last link and returns that message: for A wrapping B wrapping C it
// gives C's text. An exception without an inner one gives its own message.
QString DeepestMessage(const Exception& E)
{
    const Exception* e = &E;
    while (e->InnerException())
        e = e->InnerException();
    return e->Message();
}

} // namespace

TfrmMain::TfrmMain(const QString& AProgramFolder, QWidget* AParent)
    : QDialog(AParent), ui(std::make_unique<Ui::TfrmMain>()),
      FProgramFolder(AProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : AProgramFolder),
      FDatabase(std::make_unique<TYolDatabase>())
{
    ui->setupUi(this);
    ui->cbxConnectieType->setCurrentIndex(-1);
    // Runs before the signals are connected, so filling in the defaults does not trigger
    // ConnectionTypeChanged; the call at the end of this constructor makes up for that.
    SetSettings(TSetupSettings());
    ui->edtScript->setText(QDir::homePath() + QStringLiteral("/scripts/yol_ora_wf.sql"));
    FMemo = std::make_unique<TPlainTextLogMemo>(ui->memLog);

    connect(ui->cbxConnectieType, &QComboBox::currentIndexChanged, this, [this] { ConnectionTypeChanged(); });
    connect(ui->btnStarten, &QPushButton::clicked, this, [this] { ui->pgcMain->setCurrentIndex(1); });
    connect(ui->btnTerugIntro, &QPushButton::clicked, this, [this] { ui->pgcMain->setCurrentIndex(0); });
    connect(ui->btnVerderControle, &QPushButton::clicked, this, [this] { ui->pgcMain->setCurrentIndex(2); });
    connect(ui->btnTerugInstellingen, &QPushButton::clicked, this,
            [this] { ui->pgcMain->setCurrentIndex(1); });
    connect(ui->btnBladeren, &QPushButton::clicked, this, [this] {
        // A save dialog lets the user name a file that does not exist yet. The overwrite question
        // is turned off because picking a name here writes nothing.
        const QString name =
            QFileDialog::getSaveFileName(this, QStringLiteral("Databasebestand"), ui->edtBestand->text(),
                                         QStringLiteral("SQLite-database (*.db);;Alle bestanden (*)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!name.isEmpty())
            ui->edtBestand->setText(name);
    });
    connect(ui->btnBladerScript, &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getOpenFileName(this, QStringLiteral("Workflow script"), ui->edtScript->text(),
                                         QStringLiteral("SQL files (*.sql)"));
        if (!name.isEmpty())
            ui->edtScript->setText(name);
    });
    connect(ui->btnControleer, &QPushButton::clicked, this, [this] { CheckConnection(); });
    connect(ui->btnBepaalCharset, &QPushButton::clicked, this, [this] { DetermineCharacterSet(); });
    connect(ui->btnControleerXML, &QPushButton::clicked, this, [this] { CheckXml(); });
    connect(ui->btnSchema, &QPushButton::clicked, this, [this] { SchemaAction(); });
    connect(ui->btnInvoeren, &QPushButton::clicked, this, [this] { LoadScript(); });
    // The window closes only after a successful save; otherwise it stays open with the fields as
    // typed.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        if (SaveSettings())
            accept();
    });
    connect(ui->btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);
    // With no type chosen the index is -1, which is neither SQLite nor service, so the address,
    // port and SID fields are shown.
    ConnectionTypeChanged();
}

TfrmMain::~TfrmMain()
{
    // The log outlives this form, so it must let go of FMemo before that is destroyed. The
    // comparison leaves a memo that someone else has set in the meantime alone.
    if (Log().Memo() == FMemo.get())
        Log().SetMemo(nullptr);
    if (FDatabase->Connected())
        FDatabase->DisConnect();
}

QString TfrmMain::IniFileName() const
{
    return FProgramFolder + QStringLiteral("/jovik_ora.ini");
}

// Qt sends this event each time the window is shown. FShown limits the loading to the first time,
// so a later show does not overwrite what has been typed. Values given through SetSettings before
// the first show are replaced when a connection file exists.
void TfrmMain::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    ui->pgcMain->setCurrentIndex(0);
    ReadIniFile();
    SetUpLog();
}

void TfrmMain::ReadIniFile()
{
    // Without a file the defaults from the constructor stay in the fields.
    if (!QFileInfo::exists(IniFileName()))
        return;
    try {
        TmodYolIniFile ini;
        ini.LoadIni(IniFileName());
        // The settings are read completely before the first field changes, so a file that fails to
        // load leaves the fields as they were.
        SetSettings(SetupSettingsFromIni(ini));
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
}

void TfrmMain::SetUpLog()
{
    TLog& log = Log();
    log.SetPath(FProgramFolder);
    // Only the last extension is dropped: a program called "setup.x.exe" logs to "setup.x.log".
    log.SetLogName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                   QStringLiteral(".log"));
    log.SetLogTypes(TLogTypes{ltStandard, ltError, ltDebug, ltEngine});
    log.SetLogToFile(true);
    log.SetMemo(FMemo.get());
    // The date is switched on for the session's opening line only and off again right after it.
    log.SetLogDate(true);
    log.AddLog(ltStandard, QStringLiteral("*** Start log nieuwe sessie. ***"));
    log.SetLogDate(false);
}

TSetupSettings TfrmMain::Settings() const
{
    TSetupSettings s;
    // The list index is the enum value: -1 none, 0 SQLite, 1 direct, 2 service. Reordering the
    // entries of the combo box means changing TSetupConnectionType too.
    s.ConnectionType = static_cast<TSetupConnectionType>(ui->cbxConnectieType->currentIndex());
    s.FileName = ui->edtBestand->text();
    s.IPAdres = ui->edtIPAdres->text();
    s.Poort = ui->edtPoort->value();
    // Has no field in the window; it is carried along in FClientType so that saving does not lose
    // the value that was read.
    s.ClientType = FClientType;
    s.SID = ui->cbxSID->currentText();
    s.UseUnicode = ui->chkUnicode->isChecked();
    s.UserName = ui->edtUserStd->text();
    s.Password = ui->edtPasswordStd->text();
    s.BehUserName = ui->edtUserBeheer->text();
    s.BehPassword = ui->edtPasswordBeheer->text();
    s.Charset = ui->edtCharset->text();
    return s;
}

void TfrmMain::SetSettings(const TSetupSettings& s)
{
    // The type goes first: a change to service refills cbxSID, and the SID set further down must
    // land on the refilled list.
    ui->cbxConnectieType->setCurrentIndex(s.ConnectionType);
    ui->edtBestand->setText(s.FileName);
    ui->edtIPAdres->setText(s.IPAdres);
    ui->edtPoort->setValue(s.Poort);
    FClientType = s.ClientType;
    ui->cbxSID->setCurrentText(s.SID);
    ui->chkUnicode->setChecked(s.UseUnicode);
    ui->edtUserStd->setText(s.UserName);
    ui->edtPasswordStd->setText(s.Password);
    ui->edtUserBeheer->setText(s.BehUserName);
    ui->edtPasswordBeheer->setText(s.BehPassword);
    ui->edtCharset->setText(s.Charset);
}

// Shows the fields that fit the chosen type: SQLite gets only the file row, a service only its
// name, and a direct connection address, port and SID. It runs on each change of the index.
void TfrmMain::ConnectionTypeChanged()
{
    const int type = ui->cbxConnectieType->currentIndex();
    const bool sqlite = type == ctSQLite;
    const bool service = type == ctService;
    // The casts give the list elements one common type; without them the braces would mix label,
    // edit and button pointers and not compile.
    for (QWidget* w : {static_cast<QWidget*>(ui->lblBestand), static_cast<QWidget*>(ui->edtBestand),
                       static_cast<QWidget*>(ui->btnBladeren)})
        w->setVisible(sqlite);
    for (QWidget* w : {static_cast<QWidget*>(ui->lblIPAdres), static_cast<QWidget*>(ui->edtIPAdres),
                       static_cast<QWidget*>(ui->lblPoort), static_cast<QWidget*>(ui->edtPoort)})
        w->setVisible(!sqlite && !service);
    ui->lblSID->setVisible(!sqlite);
    ui->cbxSID->setVisible(!sqlite);
    ui->lblSID->setText(service ? QStringLiteral("Servicenaam") : QStringLiteral("SID"));
    if (service) {
        // Clearing the list also drops the current text, so it is kept aside and put back once the
        // names have been read again.
        const QString current = ui->cbxSID->currentText();
        ui->cbxSID->clear();
        ui->cbxSID->addItems(PgServiceNames());
        ui->cbxSID->setCurrentText(current);
    }
}

bool TfrmMain::RequireDatabaseName()
{
    // Only SQLite has a requirement here, and a name of nothing but spaces counts as missing. The
    // other types are passed on as they are.
    if (ui->cbxConnectieType->currentIndex() == ctSQLite && Trim(ui->edtBestand->text()).isEmpty()) {
        UserInteraction().ShowError(QStringLiteral("Geef het databasebestand op."));
        return false;
    }
    return true;
}

bool TfrmMain::SaveSettings()
{
    if (!RequireDatabaseName())
        return false;
    try {
        TmodYolIniFile ini;
        // Sets the path that SaveIniFile will write to. The existing file is not loaded first, so
        // the result holds just the keys that SetupSettingsToIni adds.
        ini.NewIni(IniFileName());
        SetupSettingsToIni(Settings(), ini);
        ini.SaveIniFile();
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
        return false;
    }
    return true;
}

// Works from the fields as they stand on the screen, so unsaved changes are tested too. Exceptions
// go to the caller, which also has to disconnect afterwards.
void TfrmMain::Connect()
{
    ApplyConnectionSettings(Settings(), *FDatabase);
    FDatabase->Connect();
}

void TfrmMain::CheckConnection()
{
    if (!RequireDatabaseName())
        return;
    // Disabled during the attempt and its message, so that these buttons cannot leave the page or
    // close the window halfway.
    QWidget* buttons[] = {ui->btnControleer, ui->btnTerugInstellingen, ui->btnOK, ui->btnAnnuleren};
    for (QWidget* b : buttons)
        b->setEnabled(false);
    {
        TWaitCursor wait;
        try {
            Connect();
            UserInteraction().ShowMessage(QStringLiteral("De verbinding werkt!"));
        } catch (const Exception& e) {
            UserInteraction().ShowError(QStringLiteral("De verbinding werkt niet! De melding is \n") +
                                        DeepestMessage(e));
        }
        // Reached after success and after a caught failure alike, so the next action starts with a
        // closed connection.
        FDatabase->DisConnect();
    }
    for (QWidget* b : buttons)
        b->setEnabled(true);
}

void TfrmMain::DetermineCharacterSet()
{
    if (!RequireDatabaseName())
        return;
    TWaitCursor wait;
    try {
        Connect();
        // The query handle lives inside the try block and is therefore gone before DisConnect
        // below. An empty answer leaves the field unchanged, and a found value reaches the file
        // only when the settings are saved.
        TQueryHandle q = FDatabase->OpenQuery(CharacterSetQuery(FDatabase->Backend()));
        if (!q->IsEmpty())
            ui->edtCharset->setText(q->Value(0).toString());
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
    FDatabase->DisConnect();
}

// Tries the XML library in three steps, each needing the one before: parse a fixed text, get its
// root element, find a node by path. The first failing step reports itself and ends the check;
// success shows the node's own text, "xml test gelukt". No database is involved.
void TfrmMain::CheckXml()
{
    TQorXml xml;
    if (!xml.LoadXML(QStringLiteral("<test><interessant>xml test gelukt</interessant></test>"))) {
        UserInteraction().ShowError(QStringLiteral("kan het XML-document niet laden"));
        UserInteraction().ShowError(xml.Error());
        return;
    }
    if (!xml.DocumentElement()) {
        UserInteraction().ShowError(QStringLiteral("kan het hoofdelement van het XML-document niet lezen"));
        return;
    }
    xmlNodePtr node = xml.SelectSingleNode(QStringLiteral("//interessant"));
    if (!node) {
        UserInteraction().ShowError(QStringLiteral("kan het element interessant niet vinden"));
        return;
    }
    UserInteraction().ShowMessage(GetXMLNodeText(node));
}

void TfrmMain::SchemaAction()
{
    if (!RequireDatabaseName())
        return;
    // Held by pointer so that the hourglass can be lifted before a dialog or message appears and
    // put back for the work after it.
    std::unique_ptr<TWaitCursor> wait = std::make_unique<TWaitCursor>();
    try {
        // The inner try gives a failed connection its own message with the deepest cause, and does
        // not log it. Failures after that point go to the outer catch, which logs and shows them.
        try {
            Connect();
        } catch (const Exception& e) {
            UserInteraction().ShowError(QStringLiteral("De verbinding werkt niet! De melding is \n") +
                                        DeepestMessage(e));
            FDatabase->DisConnect();
            return;
        }
        TSchemaAdministrator admin;
        // Only an empty database needs a first administrator. In any other state admin stays blank
        // and the schema call gets it that way.
        if (CheckSchema(*FDatabase).State == ssEmpty) {
            wait.reset();
            TfrmBeheerder dialog(this);
            // Cancelling stops before CreateOrCompleteSchema is called, so nothing is created.
            if (dialog.exec() != QDialog::Accepted) {
                FDatabase->DisConnect();
                return;
            }
            admin.InlogNaam = dialog.InlogNaam();
            admin.Password = dialog.Wachtwoord();
            wait = std::make_unique<TWaitCursor>();
        }
        const TSchemaResult result = CreateOrCompleteSchema(*FDatabase, admin);
        Log().AddLog(ltStandard, result.Message);
        wait.reset();
        UserInteraction().ShowMessage(result.Message);
    } catch (const Exception& e) {
        Log().AddLog(ltError, e.Message());
        // Does nothing when the hourglass was already lifted, so this is right wherever the
        // exception came from.
        wait.reset();
        UserInteraction().ShowError(e.Message());
    }
    FDatabase->DisConnect();
}

void TfrmMain::LoadScript()
{
    if (!RequireDatabaseName())
        return;
    TWaitCursor wait;
    try {
        // Only sets up the database object and, unlike the other actions, does not connect;
        // LoadWorkflowScript receives it in that state.
        ApplyConnectionSettings(Settings(), *FDatabase);
        // Each line the loader reports goes to the log as it arrives, and the log has this
        // window's memo attached.
        LoadWorkflowScript(*FDatabase, Trim(ui->edtScript->text()),
                           [](const QString& line) { Log().AddLog(ltStandard, line); });
    } catch (const Exception& e) {
        Log().AddLog(ltError, e.Message());
        UserInteraction().ShowError(e.Message());
    }
    // This method did not open the connection itself, so it first asks whether there is one to
    // close.
    if (FDatabase->Connected())
        FDatabase->DisConnect();
}
