// The steps of the demo's workflows run on their compiled models in the step frame, as the
// subject window holds it: the officer answers the questions on screen and the model's result
// moves the process on; the decision grants the permit (or refuses it) and ends the workflow,
// the inspection finds a violation or ends the round, the enforcement decision warns. Every
// question screen gives its texts room.
#include "common/UserInteraction.h"
#include "common/controls/uFormUtil.h"
#include "common/dmInstance.h"
#include "common/qorxmllib.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/uBedrijfStappenFinish.h"
#include "desk/main/uStapDocumenten.h"
#include "domain/dmData.h"
#include "tests/desk/main/BedrijfStappenHost.h"
#include "tools/demodata/uDemoData.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Records what the models hand to the text production form.
class TDemoDocumentRecorder : public TStapTekstProductie {
public:
    // Clearing leaves Calls alone, so that list grows for the recorder's whole life, and a test
    // that finds one entry in it knows that no second document was made.
    void ClearMultipleDoc() override {}
    void ClearXMLInfo() override { PrintData.clear(); }
    void AddDocMultiple(const QString& Combined) override { Calls << QStringLiteral("multi ") + Combined; }
    // Walks two levels below Node, rows and then their items, and flattens each item to
    // Graph/name=text. An item motivering under graph besluitbrief becomes
    // "besluitbrief/motivering=...". Node is dereferenced at once, so it must not be null.
    void AddXMLInfo(xmlNodePtr Node, const QString& Graph) override
    {
        for (xmlNodePtr row = Node->children; row; row = row->next)
            for (xmlNodePtr item = row->children; item; item = item->next)
                PrintData << QStringLiteral("%1/%2=%3")
                                 .arg(Graph, QString::fromUtf8(reinterpret_cast<const char*>(item->name)),
                                      GetXMLNodeText(item));
    }
    void SetLinkDoc(xmlNodePtr) override {}
    // Keeps a copy, because GenerateDocument takes the process number from the last context set.
    // The context must therefore arrive before the document is generated.
    void SetContext(const TStapDocumentContext& C) override { Context = C; }
    void GenerateDocument(const QString& Document) override
    {
        Calls << QStringLiteral("%1 %2").arg(Document).arg(Context.ProcesID);
    }
    QStringList Calls;
    QStringList PrintData;
    TStapDocumentContext Context;
};

// The demo's users and their departments.
constexpr int Vera = 3, Hans = 4, Ingrid = 5;
constexpr int Vergunningen = 2, Handhaving = 3;

// Fixture that builds a new demo database in its own temporary folder for each test, so a test may
// move processes and write rows freely. Cases looped inside one test do share that database and
// see each other's changes.
class DemoStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // From here on messages are gathered in FHeadless, whose list the tests print as the
        // reason when a step fails.
        SetUserInteraction(FHeadless);
        // The maker's caller owns the recorder and FRecorder only looks at it. It stays null until
        // a recorder has been asked for, which is why tests assert it before reading, and it
        // points at the latest one if several are made.
        SetStapTekstProductieMaker([this](TmodData&) {
            auto made = std::make_unique<TDemoDocumentRecorder>();
            FRecorder = made.get();
            return made;
        });
        TDemoOptions o;
        o.DatabaseFile = FDir.filePath(QStringLiteral("jovik.db"));
        o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
        o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
        o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
        // The database file must exist before FDb can open it, and the connection string comes
        // from this result. The options above have to be complete by now.
        FDemo = MakeDemoDatabase(o);
        FDb.SetDatabaseName(QStringLiteral("demostap"));
        FDb.SetBackend(dbSQLite);
        FDb.SetDatabaseString(FDemo.DatabaseFile);
        FDb.Connect();
        // The data module works on FDb through a plain pointer, so it is created after the
        // connection is open and released before it closes.
        FData.reset(CreateDataModule<TmodData>(nullptr, &FDb));
        // Vera is the user unless a test says otherwise. Tests for another user call As before
        // they build their host.
        As(Vera, Vergunningen);
    }
    void TearDown() override
    {
        // The data module goes first, while the database it points to is still connected.
        FData.reset();
        // googletest runs TearDown even after a fatal failure in SetUp, so the connection may
        // never have been opened.
        if (FDb.Connected())
            FDb.DisConnect();
        // The maker captures this fixture. Left in place, it would write to a destroyed object
        // when a later test asked for a form.
        SetStapTekstProductieMaker({});
        // Installs a new collector, so messages raised after this test no longer land in its own
        // list.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    void As(int Gebruiker, int Afdeling)
    {
        FData->SetGebruikernummer(Gebruiker);
        FData->SetAfdelingNR(Afdeling);
    }
    // Reads one number, refreshing first because the models write between a test's reads. The
    // fallback -999 is no count or key a test expects, so a query without a result cannot pass for
    // a real 0.
    int Int(const QString& Sql)
    {
        FDb.Refresh();
        return FDb.GetInteger(Sql, -999);
    }
    QString Text(const QString& Sql)
    {
        FDb.Refresh();
        return FDb.GetText(Sql);
    }
    // The name is bound as a parameter because some names hold an apostrophe, such as "Snackbar 't
    // Hoekje", which would end a quoted SQL text early. It is read as UTF-8 for names like "Café
    // De Hoek". An unknown name gives -1.
    int Subject(const char* Naam)
    {
        return FDb.GetInteger(QStringLiteral("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = :n"),
                              {{QStringLiteral("n"), QString::fromUtf8(Naam)}}, -1);
    }
    int Bedrijf(int Subject)
    {
        return Int(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(Subject));
    }
    // The product is needed as well as the subject, since one company can have several processes:
    // Grand Café De Zwaan is tested with products 1 and 19.
    int Proces(int Subject, int Produkt)
    {
        return Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = %2")
                       .arg(Subject)
                       .arg(Produkt));
    }
    // Where the process stands: the edges of its open states.
    QList<int> Edges(int Proces)
    {
        FDb.Refresh();
        // Tests compare the whole list. Equality with {2} says that edge 2 is open and also that
        // no other edge is. The ORDER BY keeps the comparison steady, and a process without open
        // states gives an empty list.
        QList<int> edges;
        TQueryHandle q = FDb.OpenQuery(
            QStringLiteral(
                "SELECT EDGENR FROM STATE WHERE PROCESNR = %1 AND EXECUTED IS NULL ORDER BY EDGENR")
                .arg(Proces));
        for (q->First(); !q->Eof(); q->Next())
            edges << q->Value(0).toInt();
        return edges;
    }
    // Finds the label by edge number among the product's labels, so its position does not matter.
    // Returns null when the overview does not offer that edge.
    static TLabelExtra* Label(TStappenHost& Host, int Produkt, int Edge)
    {
        for (TLabelExtra* l : Host.Frame->StepLabels(Produkt))
            if (l->EdgeID() == Edge)
                return l;
        return nullptr;
    }
    // Returns the widget the scroll area holds at this moment, so ask for it after Start, once the
    // model has put its questions there.
    static QWidget* Screen(TStappenHost& Host)
    {
        return Host.Frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
    }
    // Starts the step of the edge; false (with the messages) when it does not run.
    ::testing::AssertionResult Start(TStappenHost& Host, int Produkt, int Edge)
    {
        TLabelExtra* label = Label(Host, Produkt, Edge);
        if (!label)
            return ::testing::AssertionFailure() << "no step label for edge " << Edge;
        // The click is delivered before mouseClick returns, so the engine's state can be read
        // straight after it. A model that ended without stopping at a question would also count as
        // a failure here.
        QTest::mouseClick(label, Qt::LeftButton);
        if (!Host.Frame->EngineRunning())
            return ::testing::AssertionFailure() << FHeadless->Messages().join(u'\n').toStdString();
        return ::testing::AssertionSuccess();
    }
    // Only clicks. Whether the model has finished is for the caller to check, and most tests wait
    // for that with qWaitFor, which keeps handling events meanwhile.
    void Next(TStappenHost& Host)
    {
        QTest::mouseClick(Host.Frame->findChild<QPushButton*>(QStringLiteral("cmdVolgende")), Qt::LeftButton);
    }
    static void Type(QWidget* Memo, const QString& Text)
    {
        // The text goes in as key presses after the focus is set, so it passes through the
        // editor's own input handling as an officer's typing would.
        Memo->setFocus();
        QTest::keyClicks(Memo, Text);
    }
    // The check boxes of the screen, top to bottom.
    static QList<QCheckBox*> CheckBoxes(QWidget* Screen)
    {
        QList<QCheckBox*> boxes = Screen->findChildren<QCheckBox*>();
        // findChildren follows the object tree and not the layout, so the boxes are sorted by y
        // for tests to address them by position. As y is relative to the parent, this order holds
        // for boxes that share one.
        std::sort(boxes.begin(), boxes.end(), [](QCheckBox* a, QCheckBox* b) { return a->y() < b->y(); });
        return boxes;
    }

    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // the data module and the database that use its file.
    QTemporaryDir FDir;
    std::shared_ptr<THeadlessUserInteraction> FHeadless = std::make_shared<THeadlessUserInteraction>();
    // Not owned. It is valid only while the object that asked the maker for it keeps it.
    TDemoDocumentRecorder* FRecorder = nullptr;
    TDemoResult FDemo;
    TYolDatabase FDb;
    std::unique_ptr<TmodData> FData;
};

// The texts of a question screen have the room they need, no two controls overlap, and every
// check box (which has no caption of its own) has its label beside it.
void ExpectReadable(QWidget* Screen)
{
    // Takes direct children only, because their geometries share one coordinate system and can be
    // compared. isVisible also demands that the parents are shown, so the host has to be on
    // screen.
    QList<QWidget*> controls;
    for (QObject* o : Screen->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible())
            controls << w;
    // Without this an empty screen would pass, as the loops below would have nothing to check. The
    // ASSERT leaves only this function and the calling test goes on.
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* w : controls) {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // A wrapping label keeps its width and is asked how high its text becomes at that
            // width, so only its height can fall short. A label on one line must fit its size hint
            // both ways.
            const QSize needed =
                l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width())) : l->sizeHint();
            EXPECT_LE(needed.height(), l->height()) << l->text().toStdString();
            EXPECT_LE(needed.width(), l->width()) << l->text().toStdString();
        }
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_LE(box->sizeHint().width(), box->width());
            const QRect r = box->geometry();
            // A label belongs to the box when it starts to its right, at most 20 pixels from the
            // box's right edge, and shares at least one pixel row with it. QRect::right() is x +
            // width - 1, so for a box at x 10 and 20 wide it is 29, and labels starting at x 30 to
            // 49 are accepted.
            const bool labelled = std::any_of(controls.begin(), controls.end(), [&](QWidget* other) {
                auto* l = qobject_cast<QLabel*>(other);
                return l && !l->text().isEmpty() && l->x() > r.right() && l->x() - r.right() <= 20 &&
                       l->geometry().top() <= r.bottom() && l->geometry().bottom() >= r.top();
            });
            EXPECT_TRUE(labelled) << "check box " << box->objectName().toStdString() << " without its label";
        }
    }
    // Starting j after i tests each pair once and never a control against itself. Controls that
    // merely touch do not intersect, so they pass.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " overlaps "
                << controls[j]->objectName().toStdString();
}

TEST_F(DemoStepTest, EveryQuestionScreenGivesItsTextsRoomAndEveryCheckBoxItsLabel)
{
    // Each row names a company whose process already stands on the edge to be shown, with a user
    // who may run it. Edges 4 and 5 run the same model, so the picture has its own name and does
    // not borrow the model's.
    const struct {
        const char* Naam;
        int Produkt, Edge, Gebruiker, Afdeling;
        const char* Model;
        const char* Png;
    } cases[] = {
        {"Grand Café De Zwaan", 1, 1, Vera, Vergunningen, "demo_aanvraag", "aanvraag"},
        {"Café De Hoek", 1, 2, Vera, Vergunningen, "demo_ontvangst", "ontvangst"},
        {"Eetcafé Het Anker", 1, 3, Vera, Vergunningen, "demo_beoordeling", "beoordeling"},
        {"Hotel Zonneveld", 1, 4, Vera, Vergunningen, "demo_besluit", "besluit-verlenen"},
        {"Snackbar 't Hoekje", 1, 5, Vera, Vergunningen, "demo_besluit", "besluit-weigeren"},
        {"Grand Café De Zwaan", 19, 6, Hans, Handhaving, "demo_controle", "controle"},
        {"Bar Nachtegaal", 19, 7, Hans, Handhaving, "demo_handhaving", "handhaving"},
    };
    // The pictures go to the working directory and not to FDir, so they outlast the test and can
    // be looked at.
    const QString folder = QDir::currentPath() + QStringLiteral("/demo-png");
    QDir().mkpath(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Png);
        As(c.Gebruiker, c.Afdeling);
        const int subject = Subject(c.Naam);
        const int proces = Proces(subject, c.Produkt);
        // The host is built inside the loop, after As, so each case opens the window as its own
        // user.
        TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
        ASSERT_TRUE(Start(host, c.Produkt, c.Edge));
        EXPECT_EQ(host.Frame->RunningFileName(), QLatin1String(c.Model));
        ExpectReadable(Screen(host));
        EXPECT_TRUE(SaveFormAsPng(host, folder + QStringLiteral("/step-%1.png").arg(QLatin1String(c.Png))));
        // Stopping leaves the process where it was.
        QTest::mouseClick(host.Frame->findChild<QPushButton*>(QStringLiteral("cmdStop")), Qt::LeftButton);
        EXPECT_FALSE(host.Frame->EngineRunning());
        EXPECT_EQ(Edges(proces), QList<int>{c.Edge});
    }
}

TEST_F(DemoStepTest, TheApplicationStepAnsweredOnScreenMovesTheProcessOn)
{
    // A licensed company applies anew: its process rests on the start edge.
    const int subject = Subject("Grand Café De Zwaan");
    const int proces = Proces(subject, 1);
    ASSERT_EQ(Edges(proces), QList<int>{1});
    const QString flags =
        QStringLiteral("SELECT COUNT(*) FROM VLAGHISTORIE WHERE PROCESNR = %1 AND CODE = "
                       "'edge_dh_ontvangst' AND BESCHRIJVING = 'Aanvraag (Vera Vergunning)'")
            .arg(proces);
    // Counted beforehand because a licensed company may already have this flag from an earlier
    // application. The check is therefore for one more and not for exactly one.
    const int before = Int(flags);
    TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
    ASSERT_TRUE(Start(host, 1, 1));
    EXPECT_EQ(host.Frame->RunningFileName(), QStringLiteral("demo_aanvraag"));
    const QList<QLineEdit*> edits = Screen(host)->findChildren<QLineEdit*>();
    // The edits are used by index below, so another number of fields must end the test here.
    ASSERT_EQ(edits.size(), 2);
    QTest::keyClicks(edits[0], QStringLiteral("Eva van der Linden"));
    QTest::keyClicks(edits[1], QStringLiteral("Uitbreiding met een zaal"));
    Next(host);
    EXPECT_FALSE(host.Frame->EngineRunning()) << FHeadless->Messages().join(u'\n').toStdString();
    // The process stands on the receipt letter's edge alone, the step in its flag history.
    EXPECT_EQ(Edges(proces), QList<int>{2});
    EXPECT_EQ(Int(flags), before + 1);
    // The overview may renew its labels only when events are handled, so the test waits. The size
    // is checked before l[0] is touched, as the list may be empty in between.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto l = host.Frame->StepLabels(1);
        return l.size() == 1 && l[0]->EdgeID() == 2;
    }));
}

TEST_F(DemoStepTest, TheViewOnlyUserSeesTheStepStruckOutAndAClickDoesNothing)
{
    // Ingrid is put in Vera's department, so what differs here from the tests that run a step is
    // the user.
    As(Ingrid, Vergunningen);
    const int subject = Subject("Café De Hoek");
    const int proces = Proces(subject, 1);
    // Counted before the click to show that a refused step does not leave a new case behind.
    const int zaken = Int("SELECT COUNT(*) FROM ZAAK");
    TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
    TLabelExtra* label = Label(host, 1, 2);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->font().strikeOut());
    EXPECT_EQ(
        label->toolTip(),
        QStringLiteral("U bent niet bevoegd deze stap uit te voeren (geen toestemming voor dit proces)."));
    // Clicks the label directly, because Start would report a step that does not run as a failure,
    // and that is the expected outcome here.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(host.Frame->EngineRunning());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ZAAK"), zaken);
    EXPECT_EQ(Edges(proces), QList<int>{2});
}

TEST_F(DemoStepTest, TheAssessmentLeadsToTheGrantOrToTheIntendedRefusal)
{
    // Both companies begin on edge 3. The second check box alone decides the way on: left empty
    // the process goes to edge 4 with condition OK, ticked it goes to edge 5 with WEIGEREN.
    const struct {
        const char* Naam;
        bool Weigeren;
        int Edge;
        const char* Conditie;
    } cases[] = {{"Eetcafé Het Anker", false, 4, "OK"}, {"Slijterij De Druif", true, 5, "WEIGEREN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Naam);
        const int subject = Subject(c.Naam);
        const int proces = Proces(subject, 1);
        // The receipt letter made a step before stays in the company's documents list.
        FDb.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, BESCHRIJVING, PAD, "
                "NAAM, PRODUKTTYPENR) VALUES (%1, 2, %2, %3, 'Ontvangstbevestiging', "
                "'ontvangst.rtf', 'ontvangstbevestiging', 1)")
                .arg(FDb.GetAnyID(QStringLiteral("GEN_DOCUMENTID")))
                .arg(proces)
                .arg(subject));
        TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
        ASSERT_TRUE(Start(host, 1, 3));
        const QList<QCheckBox*> boxes = CheckBoxes(Screen(host));
        ASSERT_EQ(boxes.size(), 2);
        QTest::mouseClick(boxes[0], Qt::LeftButton); // a manager is present
        if (c.Weigeren)
            QTest::mouseClick(boxes[1], Qt::LeftButton);
        Next(host);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
        EXPECT_EQ(Edges(proces), QList<int>{c.Edge}) << FHeadless->Messages().join(u'\n').toStdString();
        EXPECT_EQ(Text(QStringLiteral("SELECT EDGECONDITION FROM STATE WHERE PROCESNR = %1").arg(proces)),
                  QLatin1String(c.Conditie));
        EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE SUBJECTNR = %1").arg(subject)),
                  QStringLiteral("ontvangst.rtf"));
    }
}

TEST_F(DemoStepTest, TheDecisionGrantsThePermitWithItsDatesAndStartsANewCycle)
{
    const int subject = Subject("Hotel Zonneveld");
    const int bedrijf = Bedrijf(subject);
    const int proces = Proces(subject, 1);
    // Read before the step runs, so the later checks look at the case this decision belongs to,
    // whatever the process refers to once its new cycle has begun.
    const int zaak = Int(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = %1").arg(proces));
    // With no permit at the start, the single record found afterwards must come from this
    // decision.
    ASSERT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM VERGUNNING WHERE SUBJECTNR = %1").arg(subject)), 0);
    TStappenHost host(*FData, FDb, subject, bedrijf, proces);
    ASSERT_TRUE(Start(host, 1, 4));
    QPlainTextEdit* motivering = Screen(host)->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(motivering);
    Type(motivering, QStringLiteral("Alle stukken zijn in orde"));
    Next(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
    ASSERT_TRUE(FRecorder);
    // Comparing the full list shows that the grant letter was made once and that no other document
    // was.
    EXPECT_EQ(FRecorder->Calls, QStringList{QStringLiteral("verlening %1").arg(proces)})
        << FHeadless->Messages().join(u'\n').toStdString();
    const QDate today = QDate::currentDate();
    // The letter writes dates without leading zeros, so 5 March 2024 reads 5-3-2024, while the
    // database checks below use the ISO form.
    const QString vandaag = today.toString(QStringLiteral("d-M-yyyy"));
    // The permit runs five years. addYears falls back to the last valid day, so 29-2-2024 would
    // give 28-2-2029.
    const QString tot = today.addYears(5).toString(QStringLiteral("d-M-yyyy"));
    // A memo's answer ends with its line break.
    EXPECT_EQ(
        FRecorder->PrintData.join(u'|').toStdString(),
        QStringLiteral("besluitbrief/bedrijf=Hotel Zonneveld|besluitbrief/motivering=Alle stukken zijn in "
                       "orde\r\n|besluitbrief/ingangsdatum=%1|besluitbrief/einddatum=%2")
            .arg(vandaag, tot)
            .toStdString());
    EXPECT_EQ(FRecorder->Context.SubjectID, subject);
    EXPECT_EQ(FRecorder->Context.BedrijfID, bedrijf);
    EXPECT_EQ(FRecorder->Context.StartedMRUFilename, QStringLiteral("demo_besluit"));

    // The permit, written through the permit kind as a new record with the decision's dates.
    FDb.Refresh();
    TQueryHandle v =
        FDb.OpenQuery(QStringLiteral("SELECT * FROM VERGUNNING WHERE SUBJECTNR = %1").arg(subject));
    ASSERT_EQ(v->RecordCount(), 1);
    v->First();
    // Keeps the first ten characters, the date part, so a column that also carries a time compares
    // equal: 2024-03-05T00:00:00 becomes 2024-03-05. It reads the current record, so First has to
    // come before it.
    const auto day = [&](const char* column) {
        return v->FieldByName(QLatin1String(column)).toString().left(10);
    };
    EXPECT_EQ(day("VERLENINGDATUM"), today.toString(Qt::ISODate));
    EXPECT_EQ(day("WIJZIGINGSDATUM"), today.toString(Qt::ISODate));
    EXPECT_EQ(day("GELDIGHEIDSDATUM"), today.addYears(5).toString(Qt::ISODate));
    EXPECT_EQ(day("AANVRAAGDATUM"),
              Text(QStringLiteral("SELECT AANVRAAGDD FROM ZAAK WHERE ZAAKID = %1").arg(zaak)).left(10));
    EXPECT_EQ(v->FieldByName(QStringLiteral("ZAAKNR")).toInt(), zaak);
    EXPECT_EQ(v->FieldByName(QStringLiteral("PRODUKTTYPENR")).toInt(), 1);
    EXPECT_EQ(v->FieldByName(QStringLiteral("APVMODULENR")).toInt(), -1);
    EXPECT_EQ(v->FieldByName(QStringLiteral("OPSCHORTING")).toInt(), 0);
    EXPECT_EQ(v->FieldByName(QStringLiteral("DOCUMENTNUMMER")).toString(),
              Text(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %1").arg(zaak)));
    v.Close();
    EXPECT_EQ(Text(QStringLiteral("SELECT BESLUIT FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("verleend"));
    // Compares only the start, as the stored value may carry a time after the date.
    EXPECT_TRUE(Text(QStringLiteral("SELECT BESLUITDD FROM ZAAK WHERE ZAAKID = %1").arg(zaak))
                    .startsWith(today.toString(Qt::ISODate)));
    // "done": the states are gone and the process is back on its start edge, which the
    // overview offers again; the process is not reported stuck.
    EXPECT_EQ(Edges(proces), QList<int>{1});
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto l = host.Frame->StepLabels(1);
        return l.size() == 1 && l[0]->EdgeID() == 1;
    }));
    for (const QString& m : FHeadless->Messages())
        EXPECT_FALSE(m.contains(QStringLiteral("vastgelopen"))) << m.toStdString();
}

TEST_F(DemoStepTest, TheRefusalMakesItsLetterAndNoPermitAndStartsANewCycle)
{
    const int subject = Subject("Snackbar 't Hoekje");
    const int proces = Proces(subject, 1);
    const int zaak = Int(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = %1").arg(proces));
    TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
    ASSERT_TRUE(Start(host, 1, 5));
    // All label texts are gathered, so the sentence is found wherever it stands on the screen.
    QStringList labels;
    for (QLabel* l : Screen(host)->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("De aanvraag wordt geweigerd.")))
        << labels.join(u'|').toStdString();
    Type(Screen(host)->findChild<QPlainTextEdit*>(),
         QStringLiteral("Geen leidinggevende met een verklaring"));
    Next(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
    ASSERT_TRUE(FRecorder);
    // The same model as for the grant makes another letter here, because the process came in over
    // edge 5 instead of 4.
    EXPECT_EQ(FRecorder->Calls, QStringList{QStringLiteral("weigering %1").arg(proces)})
        << FHeadless->Messages().join(u'\n').toStdString();
    EXPECT_TRUE(FRecorder->PrintData.contains(
        QStringLiteral("besluitbrief/motivering=Geen leidinggevende met een verklaring\r\n")))
        << FRecorder->PrintData.join(u'|').toStdString();
    // A refusal closes the case with its outcome but must not write a permit record.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM VERGUNNING WHERE SUBJECTNR = %1").arg(subject)), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT BESLUIT FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("geweigerd"));
    EXPECT_EQ(Edges(proces), QList<int>{1});
}

TEST_F(DemoStepTest, TheInspectionRecordsItselfAndEndsTheRoundOrFindsAViolation)
{
    As(Hans, Handhaving);
    const int subject = Subject("Grand Café De Zwaan");
    const int proces = Proces(subject, 19);
    // QString::arg takes "%2" out of '%2%' and leaves the last percent sign, so the pattern
    // becomes 'Alles in orde%'. It matches a text that begins with the findings and lets the line
    // break follow.
    const QString controles =
        QStringLiteral("SELECT COUNT(*) FROM CONTROLE WHERE SUBJECTNR = %1 AND CONTROLEUR = "
                       "'Hans Handhaving' AND STATUS = 'verwerkt' AND TOELICHTING LIKE '%2%'");
    // A memo's text is stored with its closing line break.
    // Without a violation the round ends ("done") and the next inspection waits in the tray;
    // with one the enforcement decision follows.
    const struct {
        bool Overtreding;
        const char* Bevindingen;
        int Edge;
    } cases[] = {{false, "Alles in orde", 6}, {true, "Terras te groot", 7}};
    // The order of the cases matters, as they share one process. The clean inspection returns it
    // to edge 6, where the second can start. The other way round it would stand on edge 7 and
    // Start would find no label for 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bevindingen);
        TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
        ASSERT_TRUE(Start(host, 19, 6));
        EXPECT_EQ(host.Frame->RunningFileName(), QStringLiteral("demo_controle"));
        const QList<QCheckBox*> boxes = CheckBoxes(Screen(host));
        ASSERT_EQ(boxes.size(), 1);
        if (c.Overtreding)
            QTest::mouseClick(boxes[0], Qt::LeftButton);
        Type(Screen(host)->findChild<QPlainTextEdit*>(), QLatin1String(c.Bevindingen));
        Next(host);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
        EXPECT_EQ(Edges(proces), QList<int>{c.Edge}) << FHeadless->Messages().join(u'\n').toStdString();
        // The findings differ per case, so each query counts only its own inspection and must find
        // exactly one.
        EXPECT_EQ(Int(controles.arg(subject).arg(QLatin1String(c.Bevindingen))), 1);
    }
    // Two inspections have run by now, yet this flag code may appear only once, so just one of the
    // two outcomes records it.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM VLAGHISTORIE WHERE PROCESNR = %1 AND CODE = 'hh2_0b-1' "
                           "AND BESCHRIJVING = 'Controle uitvoeren (Hans Handhaving)'")
                .arg(proces)),
        1);
}

TEST_F(DemoStepTest, TheEnforcementDecisionWarnsAndPutsTheCompanyBackOnItsRound)
{
    As(Hans, Handhaving);
    const int subject = Subject("Bar Nachtegaal");
    const int proces = Proces(subject, 19);
    TStappenHost host(*FData, FDb, subject, Bedrijf(subject), proces);
    ASSERT_TRUE(Start(host, 19, 7));
    Type(Screen(host)->findChild<QPlainTextEdit*>(), QStringLiteral("U was om 01:40 uur nog open."));
    Next(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
    ASSERT_TRUE(FRecorder);
    EXPECT_EQ(FRecorder->Calls, QStringList{QStringLiteral("waarschuwing %1").arg(proces)})
        << FHeadless->Messages().join(u'\n').toStdString();
    // The joined list fixes the order of the items as well as their number: the warning carries
    // the company and the explanation, without the dates of a grant letter. The typed text ends
    // with the memo's line break.
    EXPECT_EQ(FRecorder->PrintData.join(u'|').toStdString(),
              "waarschuwingbrief/bedrijf=Bar Nachtegaal|waarschuwingbrief/toelichting=U was om 01:40 uur "
              "nog open.\r\n");
    // Edge 6 is the inspection step, so the company is due for a new inspection after the warning.
    EXPECT_EQ(Edges(proces), QList<int>{6});
}

} // namespace
