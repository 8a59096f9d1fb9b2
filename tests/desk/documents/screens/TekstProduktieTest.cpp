// The text production form on the fixture database, both backends: the print engine method
// against a stand-in program that records its arguments and against the real YolPE_ora, the
// number question and the sequence, failing and missing engines, IsValid, HasDocUpdate, the
// Word method end to end on DOCX templates with the DOCUMENT row and the permit link, and
// the two dialogs driven as a user drives them.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "desk/documents/screens/uSelecteerGebruiker.h"
#include "desk/documents/screens/uTekstProduktie.h"
#include "desk/documents/screens/uVraagDocumentnummer.h"
#include "desk/documents/uDocumentLinks.h"
#include "desk/documents/uPrintJob.h"
#include "desk/documents/uWordFill.h"
#include "domain/dmData.h"
#include "domain/dmProcesControl.h"
#include "platform/uDesktopOpener.h"
#include "platform/uLibreOffice.h"
#include "tests/desk/documents/DocxFixture.h"
#include "tests/domain/DomainTestBase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <libxml/tree.h>

using namespace testsupport;

namespace {

// An unreadable file yields a marker instead of an empty string, so a comparison against it fails
// with a telling text.
QString ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<niet gevonden>");
}

// FDir holds templates, targets, logs and the recorded arguments, while FProgramDir plays the
// program's own folder with the engine in it. Keeping them apart lets a test remove or replace the
// engine without touching the documents.
class TekstProduktieFormTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FProgramDir.isValid());
        for (const char* sub : {"bron", "doel", "log"})
            QDir(FDir.path()).mkpath(QLatin1String(sub));
        // Both areas get the same folders, since the form works with the area of the subject and
        // not with the one set by the caller. A test that switches to the person subject would
        // otherwise run without folders.
        for (int gebied : {fixture::GebiedCentrum, fixture::GebiedNoord}) {
            SetSetting(QStringLiteral("bronbestanden"), Bron(), gebied);
            SetSetting(QStringLiteral("doelbestanden"), Doel(), gebied);
            SetSetting(QStringLiteral("log_directory"), FDir.path() + QStringLiteral("/log"), gebied);
            SetSetting(QStringLiteral("produceer_rtf"), QStringLiteral("ja"), gebied);
        }
        Db().CommitRetaining();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        FForm = std::make_unique<TfrmTekstProduktie>(*FData);
        FForm->SetProgramDirectory(FProgramDir.path());
        FForm->SetSubjectID(fixture::SubjectBedrijf);
        FForm->SetBedrijfID(fixture::Bedrijf);
        FForm->SetProcesID(fixture::ProcesLopend);
        FForm->SetGebruikerID(fixture::Medewerker);
        FForm->SetHuidigGebied(fixture::GebiedCentrum);
        // Messages are collected in FUser instead of being shown, so no test waits on a message
        // box and each can compare the exact texts.
        FUser = std::make_shared<THeadlessUserInteraction>();
        FUser->SetLogSink([](const QString&) {});
        SetUserInteraction(FUser);
        // Answering true makes the form believe that the document was opened, without starting a
        // program on the desktop.
        SetDocumentOpener([](const QUrl&) { return true; });
        // The log types belong to the shared log and some tests change them. The set found here is
        // put back in TearDown.
        FLogTypes = Log().LogTypes();
        qputenv("JOVIK_UNATTENDED", "1");
    }
    void TearDown() override
    {
        qunsetenv("JOVIK_UNATTENDED");
        // HOME is put back only if RealEngine replaced it; otherwise FHome is empty and would
        // overwrite the real value.
        if (FHomeSet)
            qputenv("HOME", FHome);
        if (FMod)
            Log().SetLogTypes(FLogTypes);
        SetDocumentOpener(nullptr);
        SetUserInteraction(nullptr);
        // The form was constructed on *FData and therefore has to be gone before the data module
        // is destroyed.
        FForm.reset();
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        DomainTest::TearDown();
    }

    // The slash at the end is part of the value, because file names are appended to it directly.
    QString Bron() const { return FDir.path() + QStringLiteral("/bron/"); }
    QString Doel() const { return FDir.path() + QStringLiteral("/doel/"); }
    QString Engine() const { return FProgramDir.filePath(QStringLiteral("YolPE_ora")); }
    QString ArgsFile() const { return FDir.filePath(QStringLiteral("args.txt")); }
    QString SubjectFolder() const { return Doel() + QString::number(fixture::SubjectBedrijf) + u'/'; }
    QString Today() const { return FormatDateTime(QStringLiteral("yyyymmdd"), Date()); }
    // Reads the sequence of the running process only. Tests on another process need their own
    // query.
    int Volgnummer()
    {
        return Int(QStringLiteral("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = %1")
                       .arg(fixture::ProcesLopend));
    }
    // The ASSERT leaves only this helper when the file cannot be opened; the calling test runs on
    // with the failure recorded.
    void WriteText(const QString& Path, const QByteArray& Text)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
        f.write(Text);
    }
    // A stand-in engine: one argument a line into args.txt, the job file's process line
    // beside it, then the chosen exit code.
    void StandIn(int ExitCode = 0)
    {
        const QByteArray args = ArgsFile().toUtf8();
        WriteText(Engine(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + "'\nsed -n 6p \"$1\" > '" + args +
                                ".proces'\nexit " + QByteArray::number(ExitCode) + "\n");
        // A newly written file has no execute permission, and without it the form could not start
        // the script.
        QFile::setPermissions(Engine(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList Args() const
    {
        QString text = ReadAll(ArgsFile());
        // The newline after the last argument would otherwise give an extra empty entry. If the
        // engine did not run, the list has one entry, the marker from ReadAll.
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.split(u'\n');
    }
    // The real program beside its connection file, as the setup tool writes it.
    void RealEngine()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(YOLPE_ORA_PATH), Engine()));
        QFile::setPermissions(Engine(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString ini;
        // The engine opens its own connection, so the file has to point at the very database of
        // this test: a file name for SQLite, or host, port, database and user for the server.
        if (GetParam() == dbSQLite)
            ini = QStringLiteral("filename=%1\n").arg(FFix->Test().Location());
        else {
            const PgServer pg = TestPgServer();
            // The last call replaces %3 and %4 in one pass, so a percent sign in the database name
            // is not taken for a place marker.
            ini = QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=%4\n")
                      .arg(pg.Host)
                      .arg(pg.Port)
                      .arg(FFix->Test().Location(), pg.User);
        }
        WriteText(FProgramDir.filePath(QStringLiteral("jovik_ora.ini")), ini.toUtf8());
        // The engine's per-user files go into the test's folder.
        FHome = qgetenv("HOME");
        // The flag is kept apart from the value, because an empty FHome can also mean that HOME
        // was not set. The engine inherits the new value as a child process.
        FHomeSet = true;
        qputenv("HOME", FDir.path().toLocal8Bit());
    }
    // Looks only at the top of the target folder, where the job files are written; the finished
    // letters go into a folder per subject. A job file still there after a run of the real engine
    // or the Word method marks a failed request.
    QStringList Jobs() const { return QDir(Doel()).entryList({QStringLiteral("*.prn")}, QDir::Files); }

    QTemporaryDir FDir;
    QTemporaryDir FProgramDir;
    std::unique_ptr<TmodData> FData;
    std::unique_ptr<TfrmTekstProduktie> FForm;
    std::shared_ptr<THeadlessUserInteraction> FUser;
    TLogTypes FLogTypes;
    QByteArray FHome;
    bool FHomeSet = false;
};
DOMAIN_SUITE(TekstProduktieFormTest);

TEST_P(TekstProduktieFormTest, PassesTheJobPathAndEachSwitchAsItsOwnArgument)
{
    struct TCase {
        bool LogOn, Debug, DoSave, DocPrint;
        QStringList Switches;
    };
    // Each row ties the four flags to the full argument list in its fixed order. LogOn gives /LOG,
    // Debug gives /NODELETE, DoSave gives /SAVE and DocPrint gives /PRINT, while /PATCH=NOVELL is
    // expected in every row. The second row, with log and save on, expects /PATCH=NOVELL, /LOG,
    // /SAVE.
    const QList<TCase> cases = {
        {false, false, false, false, {"/PATCH=NOVELL"}},
        {true, false, true, false, {"/PATCH=NOVELL", "/LOG", "/SAVE"}},
        {false, true, true, true, {"/PATCH=NOVELL", "/NODELETE", "/SAVE", "/PRINT"}},
        {true, true, true, true, {"/PATCH=NOVELL", "/LOG", "/NODELETE", "/SAVE", "/PRINT"}},
        {false, false, false, true, {"/PATCH=NOVELL", "/PRINT"}},
    };
    StandIn();
    for (const TCase& c : cases) {
        // Starts from the saved set in every round, so a case does not inherit the log types of
        // the one before.
        TLogTypes types = FLogTypes;
        if (c.LogOn)
            types.Include(ltStandard);
        else
            types.Exclude(ltStandard);
        Log().SetLogTypes(types);
        FData->SetDebugMode(c.Debug);
        FForm->SetDoSave(c.DoSave);
        FForm->SetDocPrint(c.DocPrint);
        // Without this a run that did not start the engine would be judged on the arguments of the
        // previous case.
        QFile::remove(ArgsFile());
        FForm->GenerateDocument(QStringLiteral("brief"));
        const QString job = TPrintJob::FileName(Doel(), fixture::ProcesLopend, QStringLiteral("brief"));
        // Comparing whole lists checks the order and the absence of further switches as well as
        // the presence of the expected ones.
        EXPECT_EQ(Args(), QStringList{job} + c.Switches) << c.Switches.join(u' ').toStdString();
        EXPECT_EQ(ReadAll(ArgsFile() + QStringLiteral(".proces")).trimmed(),
                  QString::number(fixture::ProcesLopend));
    }
    // A name with a quote and blanks stays one argument.
    FForm->SetDoSave(false);
    FForm->SetDocPrint(false);
    FData->SetDebugMode(false);
    // With all four flags off only the job path and /PATCH=NOVELL remain, so any further argument
    // must come from the document name.
    Log().SetLogTypes(FLogTypes - TLogTypes{ltStandard});
    FForm->GenerateDocument(QStringLiteral("brief \"x\" -PRINT"));
    // Two arguments means that the name was not split at its blanks and that the -PRINT inside it
    // did not become a switch. The file name is the process number, a blank, the document name and
    // .prn.
    EXPECT_EQ(Args().size(), 2);
    EXPECT_TRUE(Args().value(0).endsWith(QStringLiteral("/1 brief \"x\" -PRINT.prn")));
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Tekstproduktie"));
}

TEST_P(TekstProduktieFormTest, OnlyNeeChoosesTheWordMethod)
{
    StandIn();
    // The exact value "nee" has to come last: the checks after the loop look at the messages of
    // that round only, as each round clears the earlier ones.
    for (const QString& value :
         {QString(), QStringLiteral("Nee"), QStringLiteral("ja"), QStringLiteral("nee")}) {
        SetSetting(QStringLiteral("gebruik_nieuwe_produktiemethode"), value);
        QFile::remove(ArgsFile());
        FUser->ClearMessages();
        FForm->GenerateDocument(QStringLiteral("onbekend"));
        // The recorded arguments show which way was taken. "Nee" with a capital still starts the
        // engine and leaves the file; "nee" leaves none.
        EXPECT_EQ(QFileInfo::exists(ArgsFile()), value != QLatin1String("nee")) << value.toStdString();
    }
    // The Word method without the template: its message, the job file stays as a failed request.
    ASSERT_EQ(FUser->Messages().size(), 1);
    // The name was given without an extension, and the message names the .txt variant of it.
    EXPECT_EQ(FUser->Messages()[0],
              QStringLiteral("genereren document niet gelukt, de foutmelding is : \rKan "
                             "brondocument '") +
                  Bron() + QStringLiteral("onbekend.txt' niet vinden!"));
    EXPECT_TRUE(
        QFileInfo::exists(TPrintJob::FileName(Doel(), fixture::ProcesLopend, QStringLiteral("onbekend"))));
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("NAAM = 'onbekend'")), 0);
}

TEST_P(TekstProduktieFormTest, TheNumberQuestionAndTheSequence)
{
    StandIn();
    // A known start value, different from the 42 the question will answer, so that a change can be
    // told from a leftover.
    Exec(
        QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR = 7 WHERE PROCESID = %1").arg(fixture::ProcesLopend));
    Db().CommitRetaining();
    int asked = 0;
    bool answer = true;
    // Takes the place of the dialog. The number goes back through the reference and the return
    // value stands for OK or not, so one handler can play both outcomes by changing answer.
    FForm->SetAskDocumentNummer([&](int& Nummer) {
        ++asked;
        Nummer = 42;
        return answer;
    });

    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("ja"));
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(asked, 1);
    // The answer replaces the sequence and is not added to it: 7 becomes 42, not 49 or 43.
    EXPECT_EQ(Volgnummer(), 42);
    // Closed without OK: the sequence stays as it was.
    answer = false;
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Volgnummer(), 42);

    // The setting has three outcomes: "ja" asks, "nee" raises the sequence by one without asking
    // (42 to 43), and an empty value does neither, so it stays 43.
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("nee"));
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(Volgnummer(), 43);
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QString());
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(Volgnummer(), 43);
    EXPECT_EQ(asked, 2);

    // Without a process: no question and no raise.
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("ja"));
    // Process -1 means that there is no process, so there is no sequence to ask for or to raise.
    // Both values of the setting are tried, and the counter and the stored number must stay at 2
    // and 43.
    FForm->SetProcesID(-1);
    FForm->GenerateDocument(QStringLiteral("brief"));
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("nee"));
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Volgnummer(), 43);
}

TEST_P(TekstProduktieFormTest, TheRealNumberDialogIsAskedModally)
{
    StandIn();
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("ja"));
    Exec(
        QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR = 7 WHERE PROCESID = %1").arg(fixture::ProcesLopend));
    // First "12a" (the dialog stays), then 31.
    QStringList seen;
    // GenerateDocument blocks while the dialog is open, so the answers have to come from timers
    // that run inside the dialog's event loop. It is a std::function because the lambda has to
    // name itself to plan the next attempt.
    std::function<void(QStringList)> answer = [&](QStringList Texts) {
        auto* dialog = qobject_cast<TfrmVraagDocumentnummer*>(QApplication::activeModalWidget());
        if (!dialog) {
            // The dialog is not up yet, so try again in 10 ms. The timer's lambda takes its own
            // copy of Texts, because this call's parameter is gone by the time it runs.
            QTimer::singleShot(10, [=] { answer(Texts); });
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("txtDocumentNummer"));
        edit->setText(Texts.takeFirst());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        // Noted directly after the click: "12a" is refused and leaves the dialog "open", and 31
        // closes it and gives "dicht".
        seen << (dialog->isVisible() ? QStringLiteral("open") : QStringLiteral("dicht"));
        if (!Texts.isEmpty())
            QTimer::singleShot(0, [=] { answer(Texts); });
    };
    // This has to be planned before GenerateDocument, which does not return until the dialog has
    // been closed.
    QTimer::singleShot(0, [&] { answer({QStringLiteral("12a"), QStringLiteral("31")}); });
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(seen, (QStringList{"open", "dicht"}));
    EXPECT_EQ(Volgnummer(), 31);
    // Closed without OK: nothing changes.
    std::function<void()> close = [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        else
            QTimer::singleShot(10, close);
    };
    QTimer::singleShot(0, close);
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(Volgnummer(), 31);
}

TEST_P(TekstProduktieFormTest, AFailingOrMissingEngineIsReportedAndTheSequenceStays)
{
    // With "nee" a successful run would raise the sequence, so an unchanged number shows that the
    // raise depends on the engine's success.
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("nee"));
    const int before = Volgnummer();
    const QString job = TPrintJob::FileName(Doel(), fixture::ProcesLopend, QStringLiteral("brief"));
    StandIn(3);
    // A plain try block is used because the message is compared too. ADD_FAILURE catches the case
    // in which nothing is thrown.
    try {
        FForm->GenerateDocument(QStringLiteral("brief"));
        ADD_FAILURE() << "a failing engine passed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("De printengine is zonder succes geëindigd (code 3); de opdracht '") + job +
                      QStringLiteral("' staat bij de mislukte documenten."));
    }
    EXPECT_TRUE(QFileInfo::exists(job));
    EXPECT_EQ(Volgnummer(), before);

    // Removing the program gives a different error from a bad exit code. Only the start of that
    // message is fixed; the rest is the reason why the start failed.
    QFile::remove(Engine());
    try {
        FForm->GenerateDocument(QStringLiteral("brief"));
        ADD_FAILURE() << "a missing engine passed";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("De printengine '") + Engine() +
                                           QStringLiteral("' kon niet gestart worden: ")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Volgnummer(), before);

    // A job folder that cannot be written: the writer's error reaches the caller, nothing ran.
    StandIn();
    // The earlier failing run left its arguments behind. They have to go, or the check that
    // nothing ran would find them.
    QFile::remove(ArgsFile());
    SetSetting(QStringLiteral("doelbestanden"), FDir.filePath(QStringLiteral("bestaat/niet")));
    EXPECT_THROW(FForm->GenerateDocument(QStringLiteral("brief")), std::exception);
    EXPECT_FALSE(QFileInfo::exists(ArgsFile()));
    EXPECT_EQ(Volgnummer(), before);
}

TEST_P(TekstProduktieFormTest, TheRealEngineSeesTheCommittedWorkAndMakesTheLetter)
{
    RealEngine();
    // The template holds one field and one conditional block. The field becomes the company's
    // name, and the text inside the block stays only if the signal "besluit" is set for the
    // process.
    QFile rtf(Bron() + QStringLiteral("brief.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(
        Win1252Encode(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\f0 Normal;}}"
                                     "\\pard <subject.naam>, <if:besluit>besluit </if:besluit>\\par }")));
    // Closed before the engine starts, so that the whole template has been written out when
    // another process reads it.
    rtf.close();
    SetSetting(QStringLiteral("vraag_documentnummer_per_brief"), QStringLiteral("nee"));
    const int before = Volgnummer();
    // Not committed yet: only the form's commit lets the engine's connection see it.
    FData->ProcesControl().AddSignal(fixture::ProcesLopend, QStringLiteral("besluit"));
    FForm->GenerateDocument(QStringLiteral("brief.rtf"));
    // A finished letter lies in the subject's folder under the template name, an underscore and
    // the date of the run.
    const QString doc = SubjectFolder() + QStringLiteral("brief_") + Today() + QStringLiteral(".rtf");
    ASSERT_TRUE(QFileInfo::exists(doc)) << QDir(SubjectFolder()).entryList().join(u'|').toStdString();
    QFile out(doc);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Decoded from Win1252 before comparing, because the é is a single byte in the file and would
    // not match as UTF-8.
    EXPECT_TRUE(Win1252Decode(out.readAll()).contains(QStringLiteral("Caf\u00e9 De Hoek, besluit ")));
    EXPECT_TRUE(Jobs().isEmpty()) << Jobs().join(u'|').toStdString();
    EXPECT_EQ(Volgnummer(), before + 1);

    // The engine fails on a template that does not exist: reported, the job file stays.
    EXPECT_THROW(FForm->GenerateDocument(QStringLiteral("weg.rtf")), Exception);
    // Exactly one job file: the one of the successful letter is gone and only the failed request
    // is left. The sequence keeps the one raise from the first letter.
    EXPECT_EQ(Jobs(), QStringList{QStringLiteral("1 weg.rtf.prn")});
    EXPECT_EQ(Volgnummer(), before + 1);
}

TEST_P(TekstProduktieFormTest, IsValidAndHasDocUpdate)
{
    FData->ProcesControl().AddSignal(fixture::ProcesLopend, QStringLiteral("besluit"));
    // The capitals are deliberate: a setting counts as true whatever its case. Area 2 gets the
    // opposite value, so the result of IsValid shows which area was read.
    SetSetting(QStringLiteral("produceer_rtf"), QStringLiteral("JA"));
    SetSetting(QStringLiteral("produceer_rtf"), QStringLiteral("nee"), fixture::GebiedNoord);
    StandIn();
    FForm->GenerateDocument(QStringLiteral("brief")); // determines the subject's area
    EXPECT_TRUE(FForm->IsValid(QStringLiteral("besluit")));
    EXPECT_FALSE(FForm->IsValid(QStringLiteral("weigering")));
    // The prefix "instelling." turns the question from a signal of the process into a setting of
    // the area. A setting without a "ja" counts as false.
    EXPECT_TRUE(FForm->IsValid(QStringLiteral("instelling.produceer_rtf")));
    EXPECT_FALSE(FForm->IsValid(QStringLiteral("instelling.vraag_documentnummer_per_brief")));
    // The person subject lives in area 2, whatever area the caller set.
    FForm->SetSubjectID(fixture::SubjectPersoon);
    FForm->SetProcesID(-1);
    FForm->GenerateDocument(QStringLiteral("brief"));
    // The caller's area is still the first one, where the value is "JA". Only the subject's own
    // area can give false here.
    EXPECT_FALSE(FForm->IsValid(QStringLiteral("instelling.produceer_rtf")));
    // Signals also work under process -1, so conditions can be used for a subject that has no
    // process.
    FData->ProcesControl().AddSignal(-1, QStringLiteral("naw"));
    EXPECT_TRUE(FForm->IsValid(QStringLiteral("naw")));
    FData->ProcesControl().RemoveSignal(-1, QStringLiteral("ALL_FLAGS"));

    EXPECT_FALSE(FForm->HasDocUpdate());
    QDir(FProgramDir.path()).mkpath(QStringLiteral("docupdate"));
    // A text file in docupdate does not count as an update, whereas docreplace4 counts with any
    // file in it.
    WriteText(FProgramDir.filePath(QStringLiteral("docupdate/lees.txt")), "x");
    EXPECT_FALSE(FForm->HasDocUpdate());
    QDir(FProgramDir.path()).mkpath(QStringLiteral("docreplace4"));
    WriteText(FProgramDir.filePath(QStringLiteral("docreplace4/iets")), "x");
    EXPECT_TRUE(FForm->HasDocUpdate());
    // The file in docreplace4 goes first, so that the next true can only come from 1.xml.
    QFile::remove(FProgramDir.filePath(QStringLiteral("docreplace4/iets")));
    WriteText(FProgramDir.filePath(QStringLiteral("docupdate/1.xml")), "<a/>");
    EXPECT_TRUE(FForm->HasDocUpdate());
}

TEST_P(TekstProduktieFormTest, TheNumberDialogAcceptsOnlyAWholeNumber)
{
    TfrmVraagDocumentnummer dialog;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("txtDocumentNummer"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblAlleenNummers"));
    ASSERT_TRUE(edit && ok && label);
    EXPECT_EQ(edit->maxLength(), 30);
    // The four ways to be wrong: letters after digits, nothing at all, a sign and a decimal point.
    for (const char* bad : {"12a", "", "-1", "1.5"}) {
        // keyClicks adds to what is in the field, so the text of the previous round has to be
        // cleared. Typing instead of setText lets the field's own input handling take part.
        edit->setText(QString());
        QTest::keyClicks(edit, QLatin1String(bad));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << bad;
        EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("red"))) << bad;
    }
    if (qEnvironmentVariableIsSet("JOVIK_GRAB"))
        dialog.grab().save(qEnvironmentVariable("JOVIK_GRAB") + QStringLiteral("-nummer.png"));
    // Blanks around the number are accepted and do not reach the result, which is 17.
    edit->setText(QStringLiteral(" 17 "));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Nummer(), 17);
    // Shown again: emptied and the label in its normal colour.
    dialog.show();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(label->styleSheet().isEmpty());
}

TEST_P(TekstProduktieFormTest, TheUserPickerAnswersTheSelectedUser)
{
    TfrmSelecteerGebruiker dialog(Db());
    dialog.show();
    auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("grdGebruiker"));
    ASSERT_TRUE(grid);
    // The grid has one row per user in the table, with nobody filtered out.
    EXPECT_EQ(grid->rowCount(), Int(QStringLiteral("SELECT COUNT(*) FROM GEBRUIKER")));
    // The row is looked up by the user number stored as data in column 0, so the test does not
    // depend on the sort order. The visible login name is in column 1.
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->data(Qt::UserRole).toInt() == fixture::Medewerker)
            row = r;
    // Stops here if the user was not found, because item(-1, 1) is null and would be dereferenced
    // below.
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->item(row, 1)->text(),
              Text(QStringLiteral("SELECT INLOGNAAM FROM GEBRUIKER WHERE GEBRUIKERID = %1")
                       .arg(fixture::Medewerker)));
    // The click goes to the viewport, since that widget receives the mouse events of a table and
    // visualItemRect answers in its coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, 1)).center());
    if (qEnvironmentVariableIsSet("JOVIK_GRAB"))
        dialog.grab().save(qEnvironmentVariable("JOVIK_GRAB") + QStringLiteral("-gebruiker.png"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GebruikerID(), fixture::Medewerker);
    // Closing empties the grid, but the chosen number can still be read from the dialog
    // afterwards.
    EXPECT_EQ(grid->rowCount(), 0);
    // Closed without a selection: -1.
    dialog.show();
    dialog.reject();
    // The earlier choice must not survive a second showing; otherwise a cancelled dialog would
    // answer the previous user.
    EXPECT_EQ(dialog.GebruikerID(), -1);
}

// The Word method on DOCX templates.
class TekstProduktieWordTest : public TekstProduktieFormTest {
public:
    void SetUp() override
    {
        TekstProduktieFormTest::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so its failure has to be
        // asked for before going on with members that may be null.
        if (!FMod || HasFatalFailure())
            return;
        // "nee" selects the Word method. It is set for both areas because the person subject uses
        // the second one.
        for (int gebied : {fixture::GebiedCentrum, fixture::GebiedNoord})
            SetSetting(QStringLiteral("gebruik_nieuwe_produktiemethode"), QStringLiteral("nee"), gebied);
        SetSetting(QStringLiteral("documentnummer"), QStringLiteral("DH-"));
        Db().CommitRetaining();
        docxfixture::TDocx d;
        // The paragraph between the opening and closing loop tags is repeated for each record
        // under regels. The naam field makes it visible in the finished text which records a
        // letter received.
        d.Body = docxfixture::P(QStringLiteral("Aan <subject.naam>")) +
                 docxfixture::P(QStringLiteral("<loop://regels>")) +
                 docxfixture::P(QStringLiteral("- <loop://regels/naam>")) +
                 docxfixture::P(QStringLiteral("</loop://regels>"));
        docxfixture::Write(Bron() + QStringLiteral("brief.docx"), d);
    }
    // Joins nine columns with bars so that one comparison covers the whole row. Only the last
    // column, PRODUKTTYPENR, shows NULL as such; a missing row gives its own marker text.
    QString Row(int DocumentID)
    {
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral(
                "SELECT STAPNR, PROCESNR, SUBJECTNR, DOCUMENTNUMMER, BESCHRIJVING, ZAAKNR, PAD, NAAM, "
                "PRODUKTTYPENR FROM DOCUMENT WHERE DOCUMENTID = %1")
                .arg(DocumentID));
        if (q->RecordCount() != 1)
            return QStringLiteral("<geen rij>");
        q->First();
        QStringList values;
        for (int i = 0; i < 9; ++i)
            values << (i == 8 && q->Value(i).isNull() ? QStringLiteral("NULL")
                                                      : FieldValueToString(q->Value(i)));
        return values.join(u'|');
    }
    // Tests take this before and after a run: a higher number means that a row was added, the same
    // number that none was.
    int LastDocument() { return Int(QStringLiteral("SELECT MAX(DOCUMENTID) FROM DOCUMENT"), 0); }
    // Reads the finished file back through the fill class. Paragraphs end in a carriage return in
    // this text.
    QString TextOf(const QString& Docx)
    {
        TWordFillDocument doc;
        doc.Open(Docx);
        return doc.DocumentText();
    }
};
DOMAIN_SUITE(TekstProduktieWordTest);

TEST_P(TekstProduktieWordTest, MakesRecordsAndLinksTheLetter)
{
    // Supplies the description expected in the DOCUMENT row. It is found by the template's file
    // name with its extension and by area.
    Exec(QStringLiteral(
        "INSERT INTO DOCUMENTBESCHRIJVING (NAAM, GEBIEDNR, BESCHRIJVING) VALUES ('brief.docx', 1, "
        "'Brief aan de aanvrager')"));
    // The letter has to use 4 as its number and then leave 5 behind, which the two checks below
    // follow.
    Exec(QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR = 4 WHERE PROCESID = %1")
             .arg(fixture::ProcesAfgerond));
    TXMLParseError error;
    // Written without blanks so that the root's first child is the link element. The form gets a
    // bare node, so this document has to stay alive while the form uses it.
    TXmlDocPtr link = ParseXMLSafely("<links><link><tdocument><islinked>vergunning</islinked></tdocument>"
                                     "<documentname>Brief</documentname></link></links>",
                                     error, "UTF-8");
    FForm->SetLinkDoc(xmlDocGetRootElement(link.get())->children);
    FForm->SetProcesID(fixture::ProcesAfgerond);
    FForm->SetStartedMRUFilename(QStringLiteral("model.xml"));
    const int before = LastDocument();
    FForm->GenerateDocument(QStringLiteral("Brief.docx").toLower());
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();
    const QString target = QStringLiteral("brief_") + Today() + QStringLiteral(".docx");
    ASSERT_TRUE(QFileInfo::exists(SubjectFolder() + target)) << FForm->DoelDocument().toStdString();
    EXPECT_TRUE(TextOf(SubjectFolder() + target).startsWith(QStringLiteral("Aan Café De Hoek\r")));
    const int id = LastDocument();
    ASSERT_GT(id, before);
    // The row holds step, process, subject, number, description, case, path, name and product
    // type. PAD is the bare file name without the folder, and NAAM is the template name without
    // extension.
    EXPECT_EQ(Row(id), QStringLiteral("1|%1|%2|%3|Brief aan de aanvrager|%4|%5|brief|NULL")
                           .arg(fixture::ProcesAfgerond)
                           .arg(fixture::SubjectBedrijf)
                           .arg(FData->GetDocumentvolgnummer(3, 4, fixture::GebiedCentrum))
                           .arg(fixture::ZaakAfgerond)
                           .arg(target));
    EXPECT_EQ(Int(QStringLiteral("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = %1")
                      .arg(fixture::ProcesAfgerond)),
              5);
    // The permit gets the same bare file name as the DOCUMENT row, because the link asked for
    // "vergunning".
    EXPECT_EQ(
        Text(QStringLiteral("SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(fixture::Vergunning)),
        target);
    EXPECT_TRUE(Jobs().isEmpty());

    // Again today: a unique target; without a case the permit link fails and is reported.
    FForm->SetStartedMRUFilename(QString());
    FForm->GenerateDocument(QStringLiteral("brief"));
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_EQ(FUser->Messages()[0], QStringLiteral("genereren document niet gelukt, de foutmelding is : "
                                                   "\rVerwijzingNaarVergunning: geen zaaknummer gevonden!"));
    // The first letter of today already has the plain name, so the second must get another one and
    // not overwrite it.
    EXPECT_NE(QFileInfo(FForm->DoelDocument()).fileName(),
              QStringLiteral("brief_") + Today() + QStringLiteral(".docx"));
    // The link comes after the document has been made: the file stays although the run is reported
    // as failed, and one job file remains for it.
    EXPECT_TRUE(QFileInfo::exists(FForm->DoelDocument()));
    EXPECT_EQ(Jobs().size(), 1);
}

TEST_P(TekstProduktieWordTest, ProcessLessSubjectsAndTheRtfFirst)
{
    // Process -1: an empty number and the subject's first process.
    FForm->SetProcesID(-1);
    FForm->GenerateDocument(QStringLiteral("brief"));
    ASSERT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();
    const int id = LastDocument();
    // The two bars in a row are the empty document number. Without a row in DOCUMENTBESCHRIJVING
    // the description becomes "Status van" with the date, and the case is -1.
    EXPECT_EQ(Row(id), QStringLiteral("1|%1|%2||Status van %3|-1|brief_%4.docx|brief|NULL")
                           .arg(FData->GetAnyProcesID(fixture::SubjectBedrijf))
                           .arg(fixture::SubjectBedrijf)
                           .arg(FormatDateTime(QStringLiteral("dd mmmm yyyy"), Date()), Today()));
    // A subject without processes gets no row.
    FForm->SetSubjectID(fixture::SubjectPersoon);
    FForm->SetBedrijfID(-1);
    FForm->SetSubPersoonID(fixture::SubPersoon);
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();
    // The letter itself is made all the same; only the DOCUMENT row is left out, as there is no
    // process to hang it on.
    EXPECT_TRUE(QFileInfo::exists(FForm->DoelDocument()));
    EXPECT_EQ(LastDocument(), id);
    // brief.rtf beside brief.docx: the .rtf is the source.
    WriteText(Bron() + QStringLiteral("brief.rtf"), "{\\rtf1 x}");
    // The path leads to no program, so a source that needs LibreOffice must fail. The single
    // message and the .rtf names below therefore show that the .rtf was taken although brief.docx
    // lies beside it.
    FForm->SetLibreOffice(std::make_unique<TLibreOffice>(FDir.filePath(QStringLiteral("geen-office"))));
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(FForm->BronDocument(), Bron() + QStringLiteral("brief.rtf"));
    EXPECT_TRUE(FForm->DoelDocument().endsWith(QStringLiteral(".rtf")));
    EXPECT_EQ(FUser->Messages().size(), 1);
    // A known extension goes only at the end of the name.
    docxfixture::Write(Bron() + QStringLiteral("verslag.documenten.docx"), docxfixture::TDocx{});
    FForm->GenerateDocument(QStringLiteral("verslag.documenten.docx"));
    EXPECT_EQ(FForm->BronDocument(), Bron() + QStringLiteral("verslag.documenten.docx"));
}

TEST_P(TekstProduktieWordTest, UserZeroIsAskedWithThePicker)
{
    // User 0 means that the user is not known yet, which makes the form ask.
    FForm->SetGebruikerID(0);
    // Polls until the picker is the active modal dialog, since GenerateDocument blocks while it is
    // open. It then selects the row by the stored user number and confirms.
    std::function<void()> pick = [&] {
        auto* dialog = qobject_cast<TfrmSelecteerGebruiker*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, pick);
            return;
        }
        auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("grdGebruiker"));
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->data(Qt::UserRole).toInt() == fixture::Beheerder)
                grid->selectRow(r);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    };
    QTimer::singleShot(0, pick);
    FForm->GenerateDocument(QStringLiteral("brief"));
    // The choice is kept in the form, so later letters use it too.
    EXPECT_EQ(FForm->GebruikerID(), fixture::Beheerder);
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();
    // A known user is not asked again.
    FForm->GenerateDocument(QStringLiteral("brief"));
    EXPECT_EQ(FForm->GebruikerID(), fixture::Beheerder);
}

TEST_P(TekstProduktieWordTest, AMultiDocumentRunPausesAfterTheFifth)
{
    QString regels;
    // Six records, one more than the five after which the run pauses, so exactly one pause is
    // expected.
    for (int i = 1; i <= 6; ++i)
        regels += QStringLiteral("<regel><naam>r%1</naam></regel>").arg(i);
    TXMLParseError error;
    const QString xml = QStringLiteral("<prints><regels>") + regels + QStringLiteral("</regels></prints>");
    FForm->SetXMLInfo(ParseXMLSafely(xml.toUtf8(), error, "UTF-8"));
    // The part before the colon is the template and the part after it the element whose records
    // are spread: one letter for each regel, instead of one letter with six lines.
    FForm->AddDocMultiple(QStringLiteral("brief:regels"));
    const int before = LastDocument();
    FForm->GenerateDocument(QStringLiteral("brief.docx"));
    ASSERT_EQ(FUser->Messages(),
              QStringList{QStringLiteral(
                  "Druk op OK om verder te gaan met het produceren van de resterende teksten")});
    // The pause does not end the run: all six letters have their row, the sixth included.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTID > %1").arg(before)), 6);
    const QStringList made =
        QDir(SubjectFolder()).entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name);
    ASSERT_EQ(made.size(), 6) << made.join(u'|').toStdString();
    // Each record found in a letter adds a name. Six letters with one record each give six names;
    // if every letter held all records there would be 36, and a skipped record would be absent
    // from the list.
    QStringList names;
    for (const QString& f : made) {
        const QString text = TextOf(SubjectFolder() + f);
        for (int i = 1; i <= 6; ++i)
            if (text.contains(QStringLiteral("- r%1").arg(i)))
                names << QStringLiteral("r%1").arg(i);
    }
    // The order of the files need not follow that of the records, so the names are sorted before
    // comparing.
    names.sort();
    EXPECT_EQ(names, (QStringList{"r1", "r2", "r3", "r4", "r5", "r6"}));
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, FForm->XMLInfo()->doc, FForm->XMLInfo(), 0, 0);
    // After the run the XML has to be equal to the input, character for character. Whatever the
    // form does to the tree to give each letter its own record must be undone, or a later run
    // would miss records.
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer))), xml);
    xmlBufferFree(buffer);
}

} // namespace
