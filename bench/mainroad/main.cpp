// Prints the user's waits on the demo (SQLite, offscreen), median and worst of 10 runs: OK in
// the login to the shown main window (goal 1.5 s), a click on the tray Aanvraag to its list
// (250 ms), a click on a step to its first question (500 ms) and the model's "documenten" to
// the letter in the documents list, the real print engine included (3 s); then the whole
// workflow through the program's own start-up: each step click to its first question (500 ms),
// each letter step's last click to its line in the window's own documents list (3 s), and the
// road from the login to the decision's end (10 s).
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "common/uOraBaseDatabase.h"
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "desk/documents/screens/uStapTekstProduktie.h"
#include "desk/documents/uYolDocument.h"
#include "desk/main/fmBedrijfStappen.h"
#include "desk/main/fmMain.h"
#include "desk/main/start/uStartJovikOra.h"
#include "desk/main/uStapDocumenten.h"
#include "desk/subjects/uBedrijf.h"
#include "domain/dmData.h"
#include "tests/desk/main/BedrijfStappenHost.h"
#include "tests/support/ScreenSupport.h"
#include "tools/demodata/uDemoData.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the vector by value, so the sort leaves the caller's samples in run order. It needs at
// least one sample, because an empty vector has no median and no back(). The callers keep to that:
// each failing run leaves main before the printing starts.
void Print(const char* what, std::vector<qint64> ms, int goal)
{
    std::sort(ms.begin(), ms.end());
    // An even count has two middle values and this takes the upper one: with 10 samples the index
    // is 10 / 2 = 5, the sixth fastest. The last element of the sorted vector is the worst.
    std::printf("%-34s median %5lld ms, worst %5lld ms (goal %d ms)\n", what,
                static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()), goal);
}

// The text production form with a clock that starts when the model hands it a document.
class TTimedTekstProductie : public TStapTekstProduktieForm {
public:
    // Timer is kept by reference, so it must outlive the form. In main it is the local documenten,
    // which the maker passes to each form it builds.
    TTimedTekstProductie(TmodData& Data, const QString& Folder, QElapsedTimer& Timer)
        : TStapTekstProduktieForm(Data, Folder), FTimer(Timer)
    {}
    // The clock starts before the base class gets the context, so that whatever the base does with
    // the document falls inside the measured time.
    void SetContext(const TStapDocumentContext& Context) override
    {
        FTimer.start();
        TStapTekstProduktieForm::SetContext(Context);
    }

private:
    // Not a copy: main reads this same timer after the form has done its work.
    QElapsedTimer& FTimer;
};

// True when the subject's documents list shows a letter of that template.
bool LetterListed(TmodData& Data, int Subject)
{
    // Builds its own list on every call and fills it from the data module, so a hit can't come
    // from rows left in a list of an earlier run.
    TsfmDocumentenLijst lijst(Data);
    lijst.SetListDelay(0);
    lijst.Initialize();
    lijst.UpdateValues(Subject, 1, 2, -1, true, false);
    lijst.UpdateUI();
    lijst.RefreshList();
    bool found = false;
    auto* rows = lijst.findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten"));
    // A null rows ends the loop at once and gives the answer false. Once a letter is found the
    // loop stops, and the result is carried out in a variable instead of returned, so that
    // Finalize below runs in both cases.
    for (int i = 0; rows && i < rows->topLevelItemCount() && !found; ++i)
        if (const TYolDocument* d = lijst.DocumentOf(rows->topLevelItem(i)))
            found = d->Naam() == u"ontvangstbevestiging";
    lijst.Finalize();
    return found;
}

// The step label of an edge on the window's overview, once it is there.
TLabelExtra* StepLabel(TsfmBedrijfStappen& Frame, int Edge)
{
    // Stays null when the wait runs out. The outcome of qWaitFor is thrown away because this
    // pointer tells the caller the same thing.
    TLabelExtra* found = nullptr;
    (void)QTest::qWaitFor([&] {
        // The labels are asked for again at every poll, because qWaitFor handles events in between
        // and a label may appear only then. With two labels for one edge the last one wins.
        for (TLabelExtra* l : Frame.StepLabels(1))
            if (l->EdgeID() == Edge)
                found = l;
        return found != nullptr;
    });
    return found;
}

// Waits for the letter's line in the window's documents list; false when it never comes.
bool WaitForLine(TfrmBedrijf& Window, const QString& Naam)
{
    // Both lookups go by object name. If the window has no such list or tree, rows is null and the
    // function answers false at once, without spending the ten seconds of the wait.
    auto* lijst = Window.findChild<TsfmDocumentenLijst*>(QStringLiteral("sfmDocumentenLijst1"));
    auto* rows = lijst ? lijst->findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten")) : nullptr;
    // The wait lets the event loop run, which a refresh of the list may depend on. Its limit of
    // 10000 ms lies well above the goal of 3000 ms, so a slow letter is still measured and
    // reported instead of ending the bench.
    return rows && QTest::qWaitFor(
                       [&] {
                           // Count and rows are read anew at each poll, since the list can be
                           // refilled during the wait. Rows without a document are skipped.
                           for (int i = 0; i < rows->topLevelItemCount(); ++i)
                               if (const TYolDocument* d = lijst->DocumentOf(rows->topLevelItem(i)))
                                   if (d->Naam() == Naam)
                                       return true;
                           return false;
                       },
                       10000);
}

// One walk of the demo's workflow for Restaurant De Linde through the program; false on a fault.
bool WalkTheWorkflow(const QString& Ini, const QString& Bin, const QString& AppData,
                     std::vector<qint64>& Step, std::vector<qint64>& Letter, std::vector<qint64>& Road)
{
    TStartOptions s;
    s.IniFile = Ini;
    s.ProgramDir = Bin;
    s.AppDataDir = AppData;
    s.UseProgramArguments = false;
    s.InstallUserInteraction = false;
    s.ProcesEigenaar = QStringLiteral("iemand-anders");
    PrepareJovikOra(s);
    // Declared out here because it is started inside the login handler and read after the last
    // step. The handler holds it by reference.
    QElapsedTimer road;
    // The handler has to be in place before StartJovikOra, which shows the login as a modal dialog
    // and doesn't return until it is answered.
    testsupport::OnNextModal([&](QWidget& d) {
        d.findChild<QComboBox*>(QStringLiteral("txtNaam"))->setCurrentText(QStringLiteral("vera"));
        d.findChild<QLineEdit*>(QStringLiteral("txtWachtwoord"))->setText(QStringLiteral("vergunning-demo"));
        // Started after the name and password are filled in and just before the click, so only the
        // program's own work after OK counts.
        road.start();
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    std::unique_ptr<TfrmMain> main = StartJovikOra(s);
    if (!main || main->Closing())
        return false;
    InstallJovikOra(*main);
    QTest::mouseClick(main->findChild<QToolButton*>(QStringLiteral("cmdAanvraag")), Qt::LeftButton);
    QTreeWidget* lijst = main->findChild<QTreeWidget*>(QStringLiteral("lstvBak"));
    for (int i = 0; i < lijst->topLevelItemCount(); ++i)
        if (lijst->topLevelItem(i)->text(0) == u"Restaurant De Linde") {
            // The row is made current first, because lstvBakDblClick gets no argument to say which
            // row is meant.
            lijst->setCurrentItem(lijst->topLevelItem(i));
            main->lstvBakDblClick();
        }
    // Exactly one window must be open after the loop. When no row carries the name there is none,
    // and the walk ends here.
    if (main->BedrijfFormList().size() != 1)
        return false;
    auto* window = qobject_cast<TfrmBedrijf*>(main->BedrijfFormList().front());
    // A failed cast gives a null window and so a null frame, which lets the single test below
    // cover both cases.
    auto* frame = window ? window->findChild<TsfmBedrijfStappen*>() : nullptr;
    if (!frame)
        return false;
    // The documents page stays shown, so that a step's end refreshes its list.
    window->Dossier().ShowPage(2);
    // The steps in the order they are walked, with the letter that each must produce. A null Brief
    // means that no document is awaited, so one full walk adds three times to Step but only two to
    // Letter.
    const struct {
        int Edge;
        const char* Brief;
    } stappen[] = {{2, "ontvangstbevestiging"}, {3, nullptr}, {4, "verlening"}};
    for (const auto& stap : stappen) {
        // After the first step this also waits for the overview to show the next label, which need
        // not be there the moment the previous step ends.
        TLabelExtra* label = StepLabel(*frame, stap.Edge);
        if (!label)
            return false;
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(label, Qt::LeftButton);
        // Read as soon as mouseClick returns, so it holds the work done within the click itself.
        // The check that the engine really started comes after it; a failed check ends the bench,
        // so a wrong time is never printed.
        Step.push_back(timer.elapsed());
        if (!frame->EngineRunning())
            return false;
        // Looked up again for every step, because the questions of the previous step are no longer
        // the ones to answer.
        QWidget* screen = frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
        // findChildren searches all levels and so also returns the line edit inside a spin box.
        // That one is skipped here, or the word would be typed into a number field; the next loop
        // gives the spin boxes their digits.
        for (QLineEdit* e : screen->findChildren<QLineEdit*>())
            if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                QTest::keyClicks(e, QStringLiteral("aanvraagformulier"));
        for (QAbstractSpinBox* n : screen->findChildren<QAbstractSpinBox*>())
            QTest::keyClicks(n, QStringLiteral("85"));
        // The first check box: the manager is present.
        if (const QList<QCheckBox*> vinkjes = screen->findChildren<QCheckBox*>(); !vinkjes.isEmpty())
            QTest::mouseClick(vinkjes.front(), Qt::LeftButton);
        for (QPlainTextEdit* m : screen->findChildren<QPlainTextEdit*>())
            QTest::keyClicks(m, QStringLiteral("In orde."));
        // Drops the time spent on typing the answers. The clock is set once before the loop, so
        // every click on the button made below counts towards the letter.
        timer.restart();
        // A step may need more than one click to finish. The loop ends with the engine, and the
        // limit of five keeps a step that refuses its answers from clicking forever.
        for (int i = 0; i < 5 && frame->EngineRunning(); ++i)
            QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("cmdVolgende")), Qt::LeftButton);
        if (frame->EngineRunning())
            return false;
        if (stap.Brief) {
            if (!WaitForLine(*window, QString::fromLatin1(stap.Brief)))
                return false;
            // Includes the wait for the line, so this is the time until the letter can be seen in
            // the list and not just until the step has ended.
            Letter.push_back(timer.elapsed());
        }
    }
    // This clock was never restarted, so the road also holds the typing of the answers and the
    // waits for labels and lines. The last step has a letter, so the road ends when that letter is
    // listed.
    Road.push_back(road.elapsed());
    // The order matters: first the windows are closed and the main form destroyed, then the
    // connection they work on is dropped. The next walk makes the database file again, so no
    // connection may stay open on it.
    window->close();
    main->close();
    main.reset();
    if (YolDatabase().Connected())
        YolDatabase().DisConnect();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The runs close their main window and build a new one within the same application. By default
    // Qt would ask the application to quit as soon as the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    // Holds the databases, connection files and program folder of this bench, and removes them
    // when main returns.
    QTemporaryDir dir;
    TDemoOptions o;
    o.DatabaseFile = dir.filePath(QStringLiteral("jovik.db"));
    o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
    // The macro must expand to a string literal, because the path is formed by joining two
    // adjacent literals at compile time.
    o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
    o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
    // The ten start runs share this one database. The step and letter runs further down make a new
    // one each time, since they begin work on a step.
    const TDemoResult demo = MakeDemoDatabase(o);
    QFile ini(dir.filePath(QStringLiteral("jovik_ora.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("filename=%1\n").arg(demo.DatabaseFile).toUtf8());
    // Closed here so that the text is on disk before the program start opens the file by name.
    ini.close();

    std::vector<qint64> login, tray, step;
    for (int run = 0; run < 10; ++run) {
        TStartOptions s;
        s.IniFile = ini.fileName();
        s.ProgramDir = dir.path();
        s.AppDataDir = dir.filePath(QStringLiteral("appdata"));
        s.UseProgramArguments = false;
        s.InstallUserInteraction = false;
        s.ProcesEigenaar = QStringLiteral("iemand-anders");
        // Left unstarted on purpose: the login handler starts it, after the fields are filled in.
        QElapsedTimer timer;
        testsupport::OnNextModal([&](QWidget& d) {
            d.findChild<QComboBox*>(QStringLiteral("txtNaam"))->setCurrentText(QStringLiteral("vera"));
            d.findChild<QLineEdit*>(QStringLiteral("txtWachtwoord"))
                ->setText(QStringLiteral("vergunning-demo"));
            timer.start();
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        std::unique_ptr<TfrmMain> main = StartJovikOra(s);
        // StartJovikOra has returned by now, so the time runs from the click on OK up to the
        // finished start. It is stored before the check, but a failed start leaves main without
        // printing.
        login.push_back(timer.elapsed());
        if (main->Closing()) {
            std::printf("the start failed\n");
            return 1;
        }
        // Another tray first, so that the click on Aanvraag fills its list anew.
        QTest::mouseClick(main->findChild<QToolButton*>(QStringLiteral("cmdControle")), Qt::LeftButton);
        timer.restart();
        QTest::mouseClick(main->findChild<QToolButton*>(QStringLiteral("cmdAanvraag")), Qt::LeftButton);
        // Measures what happens before mouseClick returns. Work that a click would leave to a
        // later event is not part of this time.
        tray.push_back(timer.elapsed());
        main->close();
        // The form goes before the connection it uses. After this the global database is free for
        // the next start.
        main.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
    }

    for (int run = 0; run < 10; ++run) {
        // The lambda is called on the spot. It changes a copy of the options, so the shared ones
        // keep their own database file, and the result can be const.
        const TDemoResult fresh = MakeDemoDatabase([&] {
            TDemoOptions r = o;
            r.DatabaseFile = dir.filePath(QStringLiteral("stap.db"));
            r.Vervang = true;
            return r;
        }());
        TYolDatabase db;
        db.SetDatabaseName(QStringLiteral("benchstap"));
        db.SetBackend(dbSQLite);
        db.SetDatabaseString(fresh.DatabaseFile);
        db.Connect();
        std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
        data->SetGebruikernummer(3);
        data->SetAfdelingNR(2);
        const int subject =
            db.GetInteger(QStringLiteral("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Café De Hoek'"), -1);
        const int bedrijf = db.GetInteger(
            QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(subject), -1);
        const int proces = db.GetInteger(
            QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject), -1);
        {
            // The host gets references to the data module and the database, so it lives in a block
            // of its own and is destroyed before both are taken down below.
            TStappenHost host(*data, db, subject, bedrijf, proces);
            const QList<TLabelExtra*> labels = host.Frame->StepLabels(1);
            // The subject must show exactly one step, otherwise labels[0] could be another step
            // than the one meant to be timed.
            if (labels.size() != 1)
                return 1;
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(labels[0], Qt::LeftButton);
            step.push_back(timer.elapsed());
            if (!host.Frame->EngineRunning())
                return 1;
            QTest::mouseClick(host.Frame->findChild<QPushButton*>(QStringLiteral("cmdStop")), Qt::LeftButton);
        }
        data.reset();
        db.DisConnect();
    }
    // The print engine beside a program folder of its own, on the database of the letter runs.
    const QString pe = dir.filePath(QStringLiteral("pe"));
    QDir().mkpath(pe);
    // QFile::copy does not overwrite, which works here because the folder lies in a new temporary
    // directory.
    if (!QFile::copy(QStringLiteral(YOLPE_ORA_PATH), pe + QStringLiteral("/YolPE_ora")))
        return 1;
    QFile peIni(pe + QStringLiteral("/jovik_ora.ini"));
    if (!peIni.open(QIODevice::WriteOnly))
        return 1;
    // The named database does not exist yet. Each letter run and each walk makes it under this
    // same name, so the file written here serves them all and the name must stay equal in all
    // three places.
    peIni.write(QStringLiteral("filename=%1\n").arg(dir.filePath(QStringLiteral("brief.db"))).toUtf8());
    peIni.close();
    // Set in this process so that the programs started from it later inherit it.
    qputenv("JOVIK_UNATTENDED", "1");
    std::vector<qint64> letter;
    QElapsedTimer documenten;
    // Replaces the production form by the timed one. The lambda holds pe and documenten by
    // reference, so it has to be taken out again before these go out of scope.
    SetStapTekstProductieMaker([&](TmodData& Data) -> std::unique_ptr<TStapTekstProductie> {
        return std::make_unique<TTimedTekstProductie>(Data, pe, documenten);
    });
    for (int run = 0; run < 10; ++run) {
        TDemoOptions r = o;
        r.DatabaseFile = dir.filePath(QStringLiteral("brief.db"));
        r.Vervang = true;
        const TDemoResult fresh = MakeDemoDatabase(r);
        TYolDatabase db;
        db.SetDatabaseName(QStringLiteral("benchbrief"));
        db.SetBackend(dbSQLite);
        db.SetDatabaseString(fresh.DatabaseFile);
        db.Connect();
        std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
        data->SetGebruikernummer(3);
        data->SetAfdelingNR(2);
        const int subject = db.GetInteger(
            QStringLiteral("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Restaurant De Linde'"), -1);
        const int bedrijf = db.GetInteger(
            QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(subject), -1);
        const int proces = db.GetInteger(
            QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject), -1);
        {
            TStappenHost host(*data, db, subject, bedrijf, proces);
            TLabelExtra* ontvangst = nullptr;
            for (TLabelExtra* l : host.Frame->StepLabels(1))
                if (l->EdgeID() == 2)
                    ontvangst = l;
            if (!ontvangst)
                return 1;
            QTest::mouseClick(ontvangst, Qt::LeftButton);
            QWidget* screen = host.Frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
            for (QLineEdit* e : screen->findChildren<QLineEdit*>())
                QTest::keyClicks(e, QStringLiteral("aanvraagformulier"));
            // A single click must finish this step, since the test below fails when the engine is
            // still running.
            QTest::mouseClick(host.Frame->findChild<QPushButton*>(QStringLiteral("cmdVolgende")),
                              Qt::LeftButton);
            // The clock is invalid when the model never handed over a document. The list is built
            // last, only if the other two tests pass, and the time it takes is part of the
            // measured wait.
            if (host.Frame->EngineRunning() || !documenten.isValid() || !LetterListed(*data, subject)) {
                std::printf("the letter was not made\n");
                return 1;
            }
            letter.push_back(documenten.elapsed());
            // Without this a later run in which no document was handed over would still find a
            // valid clock and pass with a time that began in an earlier run.
            documenten.invalidate();
        }
        data.reset();
        db.DisConnect();
    }
    // Takes the timed form out, so that the walks below run without it.
    SetStapTekstProductieMaker({});

    // The whole workflow, through the program's own start-up, with the print engine beside it.
    std::vector<qint64> wfStep, wfLetter, wfRoad;
    for (int run = 0; run < 10; ++run) {
        TDemoOptions r = o;
        r.DatabaseFile = dir.filePath(QStringLiteral("brief.db"));
        r.Vervang = true;
        // Every walk needs a new database, because the previous one has already carried this
        // subject's workflow to its end.
        MakeDemoDatabase(r);
        if (!WalkTheWorkflow(peIni.fileName(), pe, dir.filePath(QStringLiteral("appdata")), wfStep, wfLetter,
                             wfRoad)) {
            std::printf("the workflow did not reach its end\n");
            return 1;
        }
    }
    SetStapTekstProductieMaker({});
    Print("OK in the login to the main window", login, 1500);
    Print("tray Aanvraag to its list", tray, 250);
    Print("step click to its first question", step, 500);
    Print("documenten to letter in the list", letter, 3000);
    // Three samples per walk make 30 here. The letters give 20 and the road 10.
    Print("workflow: step click to question", wfStep, 500);
    Print("workflow: letter step to its line", wfLetter, 3000);
    Print("workflow: login to decision's end", wfRoad, 10000);
    return 0;
}
