// A step run through the engine in the frame of a host window, both backends: a first step
// clicked on the overview makes its case, the renderer draws the model's questions and QTest
// answers them (Volgende, Vorige, Enter), and the model's result moves the process on, after
// which the timer rebuilds the overview; Stop in a first step removes its case.
#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "desk/documents/screens/uStapPdfConversie.h"
#include "desk/main/uStapDocumenten.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/desk/main/BedrijfStappenHost.h"
#include "tests/desk/main/BedrijfStappenTestBase.h"
#include "tests/support/TestHttpServer.h"

#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <tuple>

using namespace testsupport;
using namespace stappentest;

namespace {

// Compiles small models into a temporary folder, points the settings there and plays them through
// a real step frame with mouse and keyboard. CompileStep turns a source into a module and replaces
// the questions named in its handler map by fixed reads or writes; what is left is asked on
// screen. SetUp puts the process on its start edge, Host opens the window, and RunOpdracht does
// the whole round for a model that asks nothing. Clicks and keys act at once, but work the frame
// leaves to its timer needs the event loop, so those tests wait with qWaitFor.
QString ModelSource(const QString& Name)
{
    QFile f(QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/main/models/") + Name + QStringLiteral(".qor"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Compiles the model source into Dir/<name>.mdl with default question screens; the questions of
// the "YOL" items become that handler's writes, as the workflow designer binds them.
struct THandler {
    // "YOL" or "yolcomm". The second also makes CompileStep give the item the graph type
    // "Dataset".
    const char* Component;
    TRWType RW;
    // The source that a "yolcomm" item reads or writes, such as "bedrijf" or "documenten"; empty
    // for "YOL".
    const char* Bron;
    // Left empty, it becomes the path "//yol/" plus the item's name.
    QString Elements;
};

// Fixed maps the name of a model item to its handler. A group of questions is replaced only if all
// its items are in the map; one item outside it keeps the whole group on screen, the listed items
// included. The return value is the name given in the source, which is also the module name that
// STEP.MODEL has to hold.
QString CompileStep(const QString& Dir, const QString& Source, const std::map<QString, THandler>& Fixed)
{
    TCompiledModel model;
    // A function that returns a value cannot use ASSERT, so after a compile error the code runs on
    // and the test shows further failures; the first message is the one to read.
    EXPECT_TRUE(CompileModelSource(Source, model)) << qPrintable(model.Errors.join('\n'));
    TDataCase dataCase;
    CompiledModelToDataCase(model, dataCase);
    dataCase.SetVersion(QStringLiteral("1"));
    TmodGroups groups;
    TStateIOStream stream;
    // Makes the question groups that the loop below goes through, so it has to come before it.
    MakeDefaultGroups(model, dataCase, groups, stream);
    auto description = std::make_unique<TDataDescription>();
    description->SetName(QStringLiteral("Dataset"));
    description->SetBaseType(dtGraph);
    // The index is taken from the same StateIO that receives the description, so it is the next
    // free one there.
    description->SetIndex(groups.StateIO()->GetNewDataDescriptionIndex());
    TDataDescription* datasetType = groups.StateIO()->AddDataDescription(std::move(description));
    for (int g = 0; g < groups.GroupCount(); ++g) {
        TGroup* group = groups.GetGroup(g);
        // Stays true for a group without data items; such a group ends up empty, as its other
        // interfaces are dropped below.
        bool allYol = true;
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            TInterface* edit = group->GetInterface(i);
            if (edit->Data() && !Fixed.count(edit->Data()->Name()))
                allYol = false;
        }
        if (!allYol)
            continue;
        // The group is emptied first, because the replacements go into the same group. Taking
        // element 0 until none is left keeps the order of the questions.
        std::vector<std::unique_ptr<TInterface>> edits;
        while (group->InterfaceCount() > 0)
            edits.push_back(group->TakeInterface(0));
        for (auto& edit : edits) {
            if (!edit->Data())
                continue;
            const THandler& h = Fixed.at(edit->Data()->Name());
            auto fixed = std::make_unique<TFixedInterface>();
            // The replacement takes over index, name and the data, node and graph indexes of the
            // question, so that it stands for the same item in the same place of the model.
            fixed->SetIndex(edit->Index());
            fixed->SetName(edit->Name());
            fixed->SetInterfaceType(itFixed);
            fixed->SetInterfaceComp(QString::fromLatin1(h.Component));
            fixed->AddEnvironment(QStringLiteral("default"));
            fixed->SetRWType(h.RW);
            fixed->SetBron(QString::fromLatin1(h.Bron));
            // For example, "result" without elements of its own gets "//yol/result".
            fixed->SetElements(h.Elements.isEmpty() ? QStringLiteral("//yol/") + edit->Data()->Name()
                                                    : h.Elements);
            fixed->SetData(edit->Data());
            fixed->SetDataIndex(edit->DataIndex());
            fixed->SetNodeIndex(edit->NodeIndex());
            fixed->SetGraphIndex(edit->GraphIndex());
            if (QString::fromLatin1(h.Component) == u"yolcomm")
                edit->Data()->SetDescription(datasetType);
            group->AddInterface(std::move(fixed));
        }
        // The group now holds fixed interfaces only, and its own list of types has to say the
        // same.
        group->SetInterfaceTypes({itFixed});
    }
    // Directory and module name decide where SaveModel writes, so both are set first. The folder
    // is the one the setting "kennisbestanden" names in these tests.
    stream.SetDirectory(Dir);
    stream.SetModuleName(model.Name);
    TStringList source;
    source.SetText(model.Source);
    stream.SaveModel(&source, model.Tree.get(), &groups, &dataCase);
    return model.Name;
}

std::map<QString, THandler> YolWrites(std::initializer_list<const char*> Items)
{
    std::map<QString, THandler> m;
    // Empty elements leave the choice of path to CompileStep.
    for (const char* i : Items)
        m[QString::fromLatin1(i)] = {"YOL", rwWrite, "", {}};
    return m;
}

// A step without questions whose end writes Assignment to "YOL".
QString OpdrachtModel(const QString& Assignment)
{
    // Assignment goes into the source as it is, between single quotes, so it should not hold a
    // quote itself. Both asked items have a "YOL" handler in RunOpdracht, so nothing is left for
    // the screen.
    return QStringLiteral("model dh_opdracht;\ngraph main;\nbegin\n  node einde;\n  var result, assignment;\n"
                          "  begin\n    result := 'ok';\n    assignment := '%1';\n    ask result;\n"
                          "    ask assignment\n  end;\nend.\n")
        .arg(Assignment);
}

void Picture(QWidget& W, const QString& Name)
{
    // The path is relative to the directory the test runs in. The picture is there to be looked
    // at; only the saving is checked.
    QDir().mkpath(QStringLiteral("step-frame"));
    EXPECT_TRUE(W.grab().save(QStringLiteral("step-frame/") + Name + QStringLiteral(".png")));
}

} // namespace

class BedrijfStappenRunTest : public BedrijfStappenTest {
public:
    void SetUp() override
    {
        BedrijfStappenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without a temporary folder the compiled model has nowhere to go, so the setup stops
        // here.
        ASSERT_TRUE(FModels.isValid());
        // These three items go to "YOL"; the other questions of the model appear on screen.
        CompileStep(FModels.path(), ModelSource(QStringLiteral("dh_aanvraag")),
                    YolWrites({"result", "assignment", "setdeadline"}));
        SetSetting(QStringLiteral("kennisbestanden"), FModels.path());
        // The company's process stands on its start edge only.
        Exec(QStringLiteral("DELETE FROM STATE"));
        AddState(70, fixture::ProcesLopend, fixture::EdgeStart);
        // The start edge is given to role 1, and the next statement gives role 1 to the
        // department.
        Exec(QStringLiteral("INSERT INTO EDGEWFROLE (EDGENR, WFROLENR) VALUES (%1, 1)")
                 .arg(fixture::EdgeStart));
        Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (WFROLENR, INSTANTIENR) VALUES (1, %1)")
                 .arg(fixture::Afdeling));
        // Committed before a test opens the frame: a first step that is rolled back must not take
        // the setup with it.
        Db().CommitRetaining();
    }
    std::unique_ptr<TStappenHost> Host()
    {
        return std::make_unique<TStappenHost>(Data(), Db(), fixture::SubjectBedrijf, fixture::Bedrijf,
                                              fixture::ProcesLopend);
    }
    QWidget* Page(TStappenHost& h)
    {
        // The pages are recognised by object name, "tabMotor" while a model runs and
        // "tabOverzicht" otherwise. The result of findChild is used unchecked, so a renamed widget
        // crashes here instead of failing a check.
        return h.Frame->findChild<QStackedWidget*>(QStringLiteral("pgcStappen"))->currentWidget();
    }
    QPushButton* Button(TStappenHost& h, const char* name)
    {
        return h.Frame->findChild<QPushButton*>(QLatin1String(name));
    }
    QWidget* Screen(TStappenHost& h)
    {
        // The widget that holds the current question. The tests ask for it again after each move
        // and do not keep an edit from an earlier screen.
        return h.Frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
    }
    int Zaken() { return Count(QStringLiteral("ZAAK"), QStringLiteral("SUBJECTNR = 1")); }
    // The first step of the company's product runs a model without questions that writes
    // Assignment; it has ended when the click returns.
    std::unique_ptr<TStappenHost> RunOpdracht(const QString& Assignment,
                                              const std::function<void(TStappenHost&)>& Voor = {})
    {
        // Written to the folder that SetUp has already set, next to dh_aanvraag, which the step no
        // longer names after the update.
        CompileStep(FModels.path(), OpdrachtModel(Assignment), YolWrites({"result", "assignment"}));
        Exec(QStringLiteral("UPDATE STEP SET MODEL = 'dh_opdracht' WHERE STEPID = %1")
                 .arg(fixture::StepAanvraag));
        // The step's new model has to be committed before the window is built and reads its
        // overview.
        Db().CommitRetaining();
        auto host = Host();
        if (Voor)
            Voor(*host);
        // The click returns after the whole run: with nothing to ask, start, assignment and finish
        // all happen inside it.
        QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
        EXPECT_FALSE(host->Frame->EngineRunning());
        return host;
    }

    QTemporaryDir FModels;
};

TEST_P(BedrijfStappenRunTest, FirstStepAnsweredOnScreenMovesTheProcessOn)
{
    auto host = Host();
    const QList<TLabelExtra*> labels = host->Frame->StepLabels(1);
    ASSERT_EQ(labels.size(), 1);
    ASSERT_TRUE(labels[0]->IsFirst());
    const int zaken = Zaken();
    QTest::mouseClick(labels[0], Qt::LeftButton);
    ASSERT_TRUE(host->Frame->EngineRunning());
    // The first step's case is committed as the engine starts.
    EXPECT_EQ(Zaken(), zaken + 1);
    {
        // A connection of its own proves the commit, since Db() would also count an uncommitted
        // case. The braces close it again before the run goes on.
        auto other = Connect(QStringLiteral("other"));
        EXPECT_EQ(other->GetInteger(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE SUBJECTNR = 1"), -1),
                  zaken + 1);
    }
    EXPECT_EQ(Page(*host)->objectName(), QStringLiteral("tabMotor"));
    EXPECT_EQ(host->Frame->RunningFileName(), QStringLiteral("dh_aanvraag"));
    QLineEdit* naam = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(naam);
    // The quotes in the name have to survive the way to the engine and back, which is checked
    // after Vorige.
    QTest::keyClicks(naam, QStringLiteral("Jan 'de' Vries"));
    Picture(*host, QStringLiteral("question"));
    // The object name tells the questions apart: a different name means another question, the same
    // name means the first one is back.
    const QString naamEdit = naam->objectName();
    // While the move runs the host window cannot close.
    bool closed = true;
    host->Frame->OnNext = [&](TsfmBedrijfStappen* f) {
        EXPECT_TRUE(f->Busy());
        closed = host->close();
    };
    QTest::mouseClick(Button(*host, "cmdVolgende"), Qt::LeftButton);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(host->isVisible());
    // The callback refers to locals of this test and tries to close the window, so it is taken off
    // before the following moves.
    host->Frame->OnNext = {};
    QLineEdit* tweede = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(tweede);
    EXPECT_NE(tweede->objectName(), naamEdit);
    EXPECT_TRUE(Button(*host, "cmdVorige")->isEnabled());
    QTest::mouseClick(Button(*host, "cmdVorige"), Qt::LeftButton);
    naam = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(naam);
    EXPECT_EQ(naam->text(), QStringLiteral("Jan 'de' Vries"));
    // Enter moves on as Volgende does.
    QTest::keyClick(naam, Qt::Key_Return);
    QLineEdit* akkoord = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(akkoord);
    EXPECT_NE(akkoord->objectName(), naamEdit);
    QTest::keyClicks(akkoord, QStringLiteral("ja"));
    // Page Down is a third way to move on, after the button and Enter. This was the last question,
    // so the key also runs the finish.
    QTest::keyClick(akkoord, Qt::Key_PageDown);
    // The model ended: the process left its start edge for the edge whose condition matched,
    // with the model's deadline (3 days) and its flag history; the case stays.
    EXPECT_FALSE(host->Frame->EngineRunning());
    // Read as edge, deadline, condition and result. Three days from Tuesday 2024-06-04 is Friday
    // 2024-06-07, so no weekend comes into it.
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList({QStringLiteral("2:2024-06-07:OK:ok")}));
    EXPECT_TRUE(Vlaggen(fixture::ProcesLopend)
                    .contains(QStringLiteral("edge_dh_beoordelen|Aanvraag (Medewerker)|2024-06-07")));
    EXPECT_EQ(Zaken(), zaken + 1);
    EXPECT_EQ(Count(QStringLiteral("GES_BEDRIJF"), QStringLiteral("BEDRIJFNR = 1")), 1);
    EXPECT_TRUE(host->Events.contains(QStringLiteral("UpdateUI")));
    // The timer rebuilds the overview, which offers the next step.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto l = host->Frame->StepLabels(1);
        return l.size() == 1 && l[0]->EdgeID() == fixture::EdgeBeoordelen;
    }));
    EXPECT_EQ(Page(*host)->objectName(), QStringLiteral("tabOverzicht"));
}

TEST_P(BedrijfStappenRunTest, JumpListGoesBackToAnEarlierQuestion)
{
    auto host = Host();
    QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
    ASSERT_TRUE(host->Frame->EngineRunning());
    QLineEdit* naam = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(naam);
    const QString naamEdit = naam->objectName();
    QTest::keyClicks(naam, QStringLiteral("Petra"));
    QTest::mouseClick(Button(*host, "cmdVolgende"), Qt::LeftButton);
    auto* jump = host->Frame->findChild<QListWidget*>(QStringLiteral("lbxJumpList"));
    ASSERT_TRUE(jump);
    // The list needs at least one row, because item 0 is used for the click below.
    ASSERT_GE(jump->count(), 1);
    EXPECT_NE(Screen(*host)->findChild<QLineEdit*>()->objectName(), naamEdit);
    jump->setCurrentRow(0);
    // The rectangle of an item is given in coordinates of the viewport, and that is also the
    // widget that receives the mouse in a Qt item view; a click on the list widget itself would
    // not reach the row.
    QTest::mouseClick(jump->viewport(), Qt::LeftButton, {}, jump->visualItemRect(jump->item(0)).center());
    naam = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(naam);
    EXPECT_EQ(naam->objectName(), naamEdit);
    EXPECT_EQ(naam->text(), QStringLiteral("Petra"));
    // Ends the run, so that the window is not destroyed with a model still open.
    QTest::mouseClick(Button(*host, "cmdStop"), Qt::LeftButton);
}

TEST_P(BedrijfStappenRunTest, StopInAFirstStepRemovesItsCaseAndMovesNothing)
{
    auto host = Host();
    const int zaken = Zaken();
    // Taken before the click, so that the comparison after Stop covers starting the step as well
    // as leaving it.
    const QStringList states = States(fixture::ProcesLopend);
    QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
    ASSERT_TRUE(host->Frame->EngineRunning());
    EXPECT_EQ(Zaken(), zaken + 1);
    QTest::mouseClick(Button(*host, "cmdStop"), Qt::LeftButton);
    EXPECT_FALSE(host->Frame->EngineRunning());
    EXPECT_EQ(Zaken(), zaken);
    EXPECT_EQ(States(fixture::ProcesLopend), states);
    // The process is no copy and in no group: it stays.
    EXPECT_EQ(Count(QStringLiteral("PROCES"), QStringLiteral("PROCESID = 1")), 1);
    EXPECT_EQ(Page(*host)->objectName(), QStringLiteral("tabOverzicht"));
}

TEST_P(BedrijfStappenRunTest, DynamicOwnerTakesOverTheProduct)
{
    SetSetting(QStringLiteral("eigenaar_dynamisch"), QStringLiteral("ja"));
    // The process starts with another owner than the logged-in user; otherwise the take-over would
    // leave nothing to see.
    Exec(QStringLiteral("UPDATE PROCES SET GEBRUIKERNR = %1 WHERE PROCESID = 1").arg(fixture::Inkijker));
    Db().CommitRetaining();
    auto host = Host();
    QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
    ASSERT_TRUE(host->Frame->EngineRunning());
    // Checked while the model still runs: the owner changes at the start of the step, not at its
    // end.
    EXPECT_EQ(Int(QStringLiteral("SELECT GEBRUIKERNR FROM PROCES WHERE PROCESID = 1")), fixture::Medewerker);
    QTest::mouseClick(Button(*host, "cmdStop"), Qt::LeftButton);
}

TEST_P(BedrijfStappenRunTest, ModelOnlyInTheApvFolderIgnoringCase)
{
    QTemporaryDir apv;
    // Moves the file, so the folder of SetUp no longer has it, and changes the case of its name.
    // The step still asks for "dh_aanvraag". GoogleTest makes a new fixture for each test, so the
    // other tests keep their own copy.
    QFile::rename(FModels.path() + QStringLiteral("/dh_aanvraag.mdl"),
                  apv.path() + QStringLiteral("/DH_Aanvraag.mdl"));
    SetSetting(QStringLiteral("apvbestanden"), apv.path());
    Db().CommitRetaining();
    auto host = Host();
    QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
    ASSERT_TRUE(host->Frame->EngineRunning());
    EXPECT_TRUE(Screen(*host)->findChild<QLineEdit*>());
    QTest::mouseClick(Button(*host, "cmdStop"), Qt::LeftButton);
}

TEST_P(BedrijfStappenRunTest, MissingModelShowsTheErrorAndRollsTheFirstStepBack)
{
    // Only the file goes; the step still names the model, so the click gets as far as the engine.
    QFile::remove(FModels.path() + QStringLiteral("/dh_aanvraag.mdl"));
    auto host = Host();
    const int zaken = Zaken();
    FUser->ClearMessages();
    QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
    EXPECT_FALSE(host->Frame->EngineRunning());
    // The case that a first step makes must be gone again when the engine does not start, just as
    // after Stop.
    EXPECT_EQ(Zaken(), zaken);
    // The engine names the missing file; the frame says the case did not start.
    ASSERT_EQ(FUser->Messages().size(), 2);
    EXPECT_TRUE(FUser->Messages()[0].contains(QStringLiteral("dh_aanvraag.mdl")));
    EXPECT_EQ(FUser->Messages()[1], QStringLiteral("Case seems to be in use"));
    EXPECT_EQ(Page(*host)->objectName(), QStringLiteral("tabOverzicht"));
}

TEST_P(BedrijfStappenRunTest, StepWithoutQuestionsFinishesAndTheNextModelStartsByTimer)
{
    // With these two items fixed, dh_beoordeling has no question left, while dh_besluit still asks
    // for one text.
    const auto yol = YolWrites({"result", "startnextmodel"});
    CompileStep(FModels.path(), ModelSource(QStringLiteral("dh_beoordeling")), yol);
    CompileStep(FModels.path(), ModelSource(QStringLiteral("dh_besluit")), yol);
    // Replaces the state of SetUp: the process now stands on the second step, which belongs to
    // role 6 and so needs that role for the department too.
    Exec(QStringLiteral("DELETE FROM STATE"));
    AddState(71, fixture::ProcesLopend, fixture::EdgeBeoordelen);
    Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (WFROLENR, INSTANTIENR) VALUES (6, %1)")
             .arg(fixture::Afdeling));
    Db().CommitRetaining();
    auto host = Host();
    TLabelExtra* beoordeling = host->Frame->StepLabels(1).value(0);
    ASSERT_TRUE(beoordeling);
    ASSERT_EQ(beoordeling->Model(), QStringLiteral("dh_beoordeling"));
    QTest::mouseClick(beoordeling, Qt::LeftButton);
    // Nothing to ask: finished at once; the process stands before "Besluit".
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList({QStringLiteral("3:2024-07-02:OK:ok")}));
    // The next step's model starts by timer on the rebuilt overview.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->Frame->EngineRunning(); }));
    EXPECT_EQ(host->Frame->RunningFileName(), QStringLiteral("dh_besluit"));
    QLineEdit* tekst = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(tekst);
    QTest::keyClicks(tekst, QStringLiteral("akkoord"));
    QTest::mouseClick(Button(*host, "cmdVolgende"), Qt::LeftButton);
    // "cancel": the states stay as they were.
    EXPECT_FALSE(host->Frame->EngineRunning());
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList({QStringLiteral("3:2024-07-02:OK:ok")}));
}

TEST_P(BedrijfStappenRunTest, CompanyReadChangedAndWrittenBackThroughYolcommAndADocumentAsked)
{
    // Describes one company row as the model sees it: a graph with the nodes "import" and
    // "export", each with "handelsnaam". As text it becomes the elements of the reading handler.
    TVarModel rij;
    rij.SetName(QStringLiteral("bedrijven"));
    rij.AddGraph(QStringLiteral("bedrijfrij"), tsNormal, tvVisible, 0);
    rij.AddNode(QStringLiteral("import"));
    rij.AddData(QStringLiteral("handelsnaam"), QString());
    rij.AddNode(QStringLiteral("export"));
    rij.AddData(QStringLiteral("handelsnaam"), QString());
    // The map starts with the plain "YOL" write of "result"; the three items below need a source
    // or elements and are added by hand.
    auto handlers = YolWrites({"result"});
    handlers[QStringLiteral("bedrijven")] = {"yolcomm", rwRead, "bedrijf", VarModelToString(&rij)};
    handlers[QStringLiteral("opslaan")] = {"yolcomm", rwWrite, "bedrijf", {}};
    handlers[QStringLiteral("brieven")] = {"yolcomm", rwWrite, "documenten", {}};
    CompileStep(FModels.path(), ModelSource(QStringLiteral("dh_bedrijf")), handlers);
    Exec(QStringLiteral("UPDATE STEP SET MODEL = 'dh_bedrijf' WHERE STEPID = %1").arg(fixture::StepAanvraag));
    Db().CommitRetaining();
    // The text production form as the frame hands it the model's letter.
    struct TDocs : TStapTekstProductie {
        QStringList Calls;
        // What the frame set last. GenerateDocument reads it, so the ids in the recorded call are
        // right only if SetContext came first.
        TStapDocumentContext Context;
        QString Link;
        void ClearMultipleDoc() override {}
        void ClearXMLInfo() override {}
        void AddDocMultiple(const QString& Combined) override
        {
            Calls << QStringLiteral("multi ") + Combined;
        }
        void AddXMLInfo(xmlNodePtr, const QString& Graph) override
        {
            Calls << QStringLiteral("print ") + Graph;
        }
        void SetLinkDoc(xmlNodePtr Record) override
        {
            // A null record leaves Link as it was, so a later call without a record does not wipe
            // the name under test.
            if (Record)
                Link = QString::fromUtf8(reinterpret_cast<const char*>(Record->name));
        }
        void SetContext(const TStapDocumentContext& C) override { Context = C; }
        void GenerateDocument(const QString& Document) override
        {
            Calls << QStringLiteral("%1 %2 %3").arg(Document).arg(Context.ProcesID).arg(Context.SubjectID);
        }
    };
    // Only looks on: the object belongs to whoever receives the unique_ptr from the maker. It
    // stays null if no form was asked for, hence the ASSERT before its use.
    TDocs* docs = nullptr;
    SetStapTekstProductieMaker([&docs](TmodData&) {
        auto made = std::make_unique<TDocs>();
        docs = made.get();
        return made;
    });
    // The maker holds a reference to the local docs and has to be gone when the test ends. As this
    // guard is declared before host, the window is destroyed first and the maker removed after it.
    const std::shared_ptr<void> unset(nullptr, [](void*) { SetStapTekstProductieMaker({}); });
    auto host = Host();
    QTest::mouseClick(host->Frame->StepLabels(1).value(0), Qt::LeftButton);
    ASSERT_TRUE(host->Frame->EngineRunning());
    QLineEdit* naam = Screen(*host)->findChild<QLineEdit*>();
    ASSERT_TRUE(naam);
    // The company came in through "yolcomm".
    EXPECT_EQ(naam->text(), QStringLiteral("Café De Hoek"));
    // The edit is filled with the old name, and typed text would be added to it.
    naam->clear();
    QTest::keyClicks(naam, QStringLiteral("De Nieuwe 'Hoek'"));
    FUser->ClearMessages();
    QTest::mouseClick(Button(*host, "cmdVolgende"), Qt::LeftButton);
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(host->Frame->EngineRunning());
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1")),
              QStringLiteral("De Nieuwe 'Hoek'"));
    ASSERT_TRUE(docs);
    // An exact list: one document for process and subject, and no "multi" or "print" entry beside
    // it.
    EXPECT_EQ(docs->Calls, QStringList({QStringLiteral("ontvangstbevestiging %1 %2")
                                            .arg(fixture::ProcesLopend)
                                            .arg(fixture::SubjectBedrijf)}));
    EXPECT_EQ(docs->Link, QStringLiteral("brief"));
    EXPECT_EQ(docs->Context.StartedMRUFilename, QStringLiteral("dh_bedrijf"));
    // The step ends as usual after the documents: 2024-06-18 is 14 days after 2024-06-04.
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList({QStringLiteral("2:2024-06-18:OK:ok")}));
}

// "rtf2pdf:" converts the company's letters of the step's product with the PDF printer program
// (a stand-in that records its arguments and leaves a fixed PDF), before the host hears of it.
TEST_P(BedrijfStappenRunTest, Rtf2PdfConvertsTheProductsLettersBeforeTheScreenIsUpdated)
{
    QTemporaryDir dir;
    const QString map = dir.path() + QStringLiteral("/1/");
    const QString temp = dir.path() + QStringLiteral("/temp/");
    QDir().mkpath(map);
    {
        // Painter and writer go out of scope here, which completes the PDF before the script
        // copies it.
        QPdfWriter writer(dir.filePath(QStringLiteral("vast.pdf")));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Besluit"));
    }
    const QString soffice = dir.filePath(QStringLiteral("soffice"));
    {
        // The braces close the script before it is started. Until then its text may still be in
        // the buffer, and Linux refuses to run a file that is open for writing.
        QFile script(soffice);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script adds each argument as a line to args.txt, remembers the one after --outdir
        // and the last one, and copies vast.pdf under the letter's name: brief.rtf gives brief.pdf
        // in the output directory.
        script.write(
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + dir.filePath(QStringLiteral("args.txt")).toUtf8() +
            "'\nout=; prev=; last=\nfor a in \"$@\"; do\n"
            "  [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"\ndone\n"
            "base=$(basename \"$last\"); cp \"$(dirname \"$0\")/vast.pdf\" \"$out/${base%.*}.pdf\"\n");
    }
    QFile::setPermissions(soffice, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSetting(QStringLiteral("doelbestanden"), dir.path());
    SetSetting(QStringLiteral("pdfcreatie_temp_directory"), temp);
    SetSetting(QStringLiteral("conversietool"), QStringLiteral("pdfcreator"));
    SetSetting(QStringLiteral("locatie_pdfcreator"), soffice);
    // The letter of product 1 and one of product 3; both files in the company's folder.
    for (const auto& [id, produkt, pad] :
         {std::tuple{201, 1, "brief.rtf"}, std::tuple{202, 3, "ander.rtf"}}) {
        // Both letters have the same subject, process and case and differ only in product type, 1
        // against 3, so the product alone decides which one is converted.
        Exec(QStringLiteral(
                 "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, ZAAKNR, PRODUKTTYPENR, NAAM, "
                 "PAD) VALUES (%1, 1, 1, 1, %2, '%3', '%3')")
                 .arg(id)
                 .arg(produkt)
                 .arg(QLatin1String(pad)));
        QFile f(map + QLatin1String(pad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 Besluit op de aanvraag.\\par}");
    }
    Db().CommitRetaining();
    InstallStapPdfConversie();
    // Takes the conversion off again when the test ends, also after a failed ASSERT.
    const std::shared_ptr<void> unset(nullptr, [](void*) { SetStapPdfConversie({}); });
    FUser->ClearMessages();
    // What the host finds when the frame tells it while the model still runs.
    QStringList seen;
    auto host = RunOpdracht(QStringLiteral("rtf2pdf:"), [this, &seen](TStappenHost& h) {
        h.Frame->OnUpdateUI = [this, &seen](TsfmBedrijfStappen* f) {
            // The host is also told after the model has ended. Only a call during the run counts,
            // so the one entry in seen shows that the new path was already stored by then.
            if (f->EngineRunning())
                seen << Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 201"));
        };
    });
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("brief (1).pdf")}));
    // The PDF stands in the company's folder under a name with a number added, and the letter it
    // was made from is gone.
    EXPECT_TRUE(QFileInfo(map + QStringLiteral("brief (1).pdf")).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(map + QStringLiteral("brief.rtf")));
    // The other product's letter is not this step's.
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE DOCUMENTID = 202")),
              QStringLiteral("ander.rtf"));
    EXPECT_TRUE(QFileInfo::exists(map + QStringLiteral("ander.rtf")));
    QFile args(dir.filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The last argument is the file to convert, given by its full path in the company's folder.
    EXPECT_EQ(lines.last(), map + QStringLiteral("brief.rtf"));
}

// "EDOCS:" at the end of a first step: the new case gets a number of the case store and is
// registered in eDocs under it, for the logged-in user (the stand-in serves both).
TEST_P(BedrijfStappenRunTest, EdocsAtTheStepsEndRegistersTheNewCaseUnderTheStoresNumber)
{
    TestHttpServer server;
    EDocsStandIn edocs(server);
    SetHttpTransportSettings(QuickTransport());
    // Resets the transport at the end of the test, for the tests that run after this one.
    const std::shared_ptr<void> transport(nullptr, [](void*) { ResetHttpTransportSettings(); });
    SetSetting(QStringLiteral("edocs_koppeling"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("zakenmagazijn_koppeling"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("edocs_server_adres"), server.Url(QStringLiteral("/edocs")));
    SetSetting(QStringLiteral("zakenmagazijn_server_adres_base"), server.Url(QStringLiteral("/zm")));
    Db().CommitRetaining();
    // The case store gets its real client here and eDocs gets its own in the next statement, so
    // both talk to the test server over HTTP.
    CouplingServices().Zakenmagazijn = std::make_shared<TZakenmagazijnClient>(Data(), 1);
    InstallEDocsStapKoppeling();
    FUser->ClearMessages();
    const int zaken = Zaken();
    auto host = RunOpdracht(QStringLiteral("EDOCS:"));
    EXPECT_TRUE(FUser->Messages().isEmpty()) << FUser->Messages().join(u'|').toStdString();
    ASSERT_EQ(Zaken(), zaken + 1);
    // The highest id is the case this step just made; the count above has shown that exactly one
    // was added.
    const int zaak = Int(QStringLiteral("SELECT MAX(ZAAKID) FROM ZAAK WHERE SUBJECTNR = 1"));
    EXPECT_EQ(Text(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("YOL.2026.1"));
    // The same number on both sides: stored with the case and known to eDocs.
    EXPECT_EQ(edocs.Zaken(), QStringList({QStringLiteral("YOL.2026.1")}));
    QList<QByteArray> registraties;
    for (const HttpRequest& r : server.Requests())
        if (r.Header("SOAPAction").contains("zaakRegistreren"))
            registraties << r.Body;
    // Exactly one, so a registration that succeeds is not sent again.
    ASSERT_EQ(registraties.size(), 1);
    EXPECT_TRUE(registraties[0].contains("<zaakTypeIdentificatie>YOL</zaakTypeIdentificatie>"));
    EXPECT_TRUE(registraties[0].contains("<subject>Medewerker</subject>")) << registraties[0].toStdString();
}

DOMAIN_SUITE(BedrijfStappenRunTest);
