// The question renderer end to end: a model with every kind of question, compiled with its
// screen description by the developers' model compiler, run through the engine facade with
// the fifteen handlers on a scroll area and answered as a user answers it.
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "ScreenHost.h"
#include "common/UserInteraction.h"
#include "enginebinding/screens/uInterfacesWin32Rules.h"
#include "enginebinding/screens/uQuestionControls.h"
#include "tests/support/ScreenSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The cells of one field of a dataset, row after row.
QStringList Column(const QString& DatasetText, const QString& Node, const QString& Data)
{
    // A field that occurs in several rows gives one cell per row, in graph order, and a row
    // without the field adds nothing, so the list can be shorter than the dataset.
    QStringList cells;
    // Text that does not parse gives a marker cell instead of an empty list, so a broken dataset
    // cannot pass for one without rows.
    std::unique_ptr<TVarModel> model = StringToVarModel(DatasetText);
    if (!model)
        return {QStringLiteral("<no dataset>")};
    for (int r = 0; r < model->GraphCount(); ++r)
        for (const TNodeRec& n : model->GraphRef(r).Nodes)
            if (n.Name == Node)
                for (const TDataRec& d : n.Datas)
                    if (d.Name == Data)
                        cells << d.Value;
    return cells;
}

// The iteration number each row of a dataset carries, in graph order. These may have gaps: options
// 0 and 2 chosen out of three give {0, 2}. Text that does not parse gives an empty list.
QList<int> Iterations(const QString& DatasetText)
{
    QList<int> result;
    if (std::unique_ptr<TVarModel> model = StringToVarModel(DatasetText))
        for (int r = 0; r < model->GraphCount(); ++r)
            result << model->GraphRef(r).Iteration;
    return result;
}

// Types as a user does; characters without a key of their own come as the text of a key.
void Type(QWidget* Control, const QString& Text)
{
    for (const QChar c : Text) {
        // In the name used below only 'é' (0xE9) takes the second branch; the quotes, '&' and '<'
        // lie below 0x7F and go as ordinary keys.
        if (c.unicode() < 0x7F)
            QTest::keyClick(Control, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, Control, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Clicks a row on its text. The item's rectangle is in viewport coordinates, so the click goes to
// the viewport and not to the list itself. The point lies 20 pixels right of the middle, far from
// a check box at the left edge of the row.
void ClickItem(QListWidget* List, int Row)
{
    const QRect r = List->visualItemRect(List->item(Row));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
}

// Compiles the "vergunning" fixture into a fresh temporary folder for each test. A compile error
// fails SetUp with the compiler's own text in the message, and the test body is then not run.
class QuestionScreens : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CompileFixture(Dir.path(), QStringLiteral("vergunning")), QString()); }
    QTemporaryDir Dir;
};

} // namespace

// Walks the three screens forward and back in a single run, so the steps depend on each other: the
// answers given on the first two screens decide the result on the third, and both are shown again
// on the way back.
TEST_F(QuestionScreens, EveryKindStandsWhereTheModelPutsItAndTakesItsAnswer)
{
    TScreenRun run(Dir.path(), QStringLiteral("vergunning"));
    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
    ASSERT_EQ(run.Group(), "aanvraag.gegevens");

    // Placement and names: prefix + tag, the model's rectangle (the group offset is 0 here).
    struct TCase {
        const char* Question;
        // The object name is this prefix followed by the question's index. The prefix does not
        // tell the widget class: "rb" stands here on a QCheckBox, and "edit" on both a plain
        // QLineEdit and the number control that contains one.
        const char* Prefix;
        QRect Rect;
    };
    const TCase cases[] = {
        {"naam", "edit", {140, 44, 200, 21}},
        {"toelichting", "memo", {140, 74, 200, 50}},
        {"aantal", "edit", {140, 134, 100, 21}},
        {"tarief", "label", {260, 164, 100, 21}},
        {"akkoord", "rb", {140, 194, 20, 21}},
        {"soort", "rg", {140, 224, 200, 63}},
        {"dag", "lb", {140, 294, 200, 62}},
        {"gemeente", "cb", {140, 364, 200, 21}},
        {"ingang", "datetimepicker", {140, 394, 120, 21}},
    };
    // SCOPED_TRACE adds the question's name to a failure, since the checks share the same lines
    // for all rows. A control that is absent ends the test here, before its name and rectangle are
    // read.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Question);
        QWidget* control = run.Control(QString::fromLatin1(c.Question));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(),
                  QString::fromLatin1(c.Prefix) + QString::number(run.Question(c.Question)->Index()));
        EXPECT_EQ(control->geometry(), c.Rect);
    }
    QWidget* content = run.Screen.widget();
    EXPECT_EQ(content->findChildren<TURLImage*>().size(), 1);
    EXPECT_EQ(content->findChildren<TURLLabel*>().size(), 1);
    EXPECT_EQ(content->findChildren<TURLImage*>().first()->geometry(), QRect(360, 44, 48, 48));

    // What the controls show: the case's values, the answer lists, the link with the case's value.
    auto* bedrag = qobject_cast<QLineEdit*>(run.Control("bedrag"));
    ASSERT_NE(bedrag, nullptr);
    EXPECT_EQ(bedrag->text(), "2.5");
    EXPECT_EQ(qobject_cast<QLabel*>(run.Control("tarief"))->text(), "12.5");
    auto* soort = qobject_cast<QGroupBox*>(run.Control("soort"));
    const QList<QRadioButton*> soorten = soort->findChildren<QRadioButton*>();
    ASSERT_EQ(soorten.size(), 3);
    // Qt takes a single '&' in a button text as the mark of a shortcut key, so a literal one has
    // to be doubled. Labels and list items further down show it single.
    EXPECT_EQ(soorten[0]->text(), "Horeca && bar");
    auto* dag = qobject_cast<QListWidget*>(run.Control("dag"));
    ASSERT_EQ(dag->count(), 3);
    EXPECT_EQ(dag->item(2)->text(), "Woensdag");
    auto* ingang = qobject_cast<QDateEdit*>(run.Control("ingang"));
    EXPECT_EQ(ingang->displayFormat(), "d-M-yyyy");
    QLabel* title = nullptr;
    // The title is searched by the start of its text, because it is not tied to an item by which
    // Control could find it.
    for (QLabel* l : content->findChildren<QLabel*>())
        if (l->text().startsWith(u"Aanvraag"))
            title = l;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Aanvraag vergunning & ontheffing");
    EXPECT_TRUE(title->font().bold());
    run.Picture(QStringLiteral("1-gegevens"));

    // The answers, typed and clicked.
    const QString naam = QStringLiteral("Jansen & <Zn> \"é\"");
    // The name holds '&', '<', '>', quotes and a non-ASCII letter, so the checks after Next also
    // prove that such characters survive storage, the calculated result and the return to this
    // screen.
    auto* naamEdit = qobject_cast<QLineEdit*>(run.Control("naam"));
    Type(naamEdit, naam);
    QTest::keyClicks(qobject_cast<QPlainTextEdit*>(run.Control("toelichting")),
                     QStringLiteral("eerste regel"));
    QTest::keyClick(qobject_cast<QPlainTextEdit*>(run.Control("toelichting")), Qt::Key_Return);
    QTest::keyClicks(qobject_cast<QPlainTextEdit*>(run.Control("toelichting")), QStringLiteral("tweede"));
    QWidget* aantal = run.Control("aantal");
    // The number control wraps its line edit. Selecting the text there makes the typed keys
    // replace the value already shown instead of adding to it.
    aantal->findChild<QLineEdit*>()->selectAll();
    // Typed with a decimal comma; the case is expected to hold "12.5" with a point.
    QTest::keyClicks(aantal, QStringLiteral("12,5"));
    auto* akkoord = qobject_cast<QCheckBox*>(run.Control("akkoord"));
    // A check box or radio button reacts only on its indicator and text, not on the whole widget,
    // so the click is aimed 8 pixels from the left edge, at half height.
    QTest::mouseClick(akkoord, Qt::LeftButton, {}, QPoint(8, akkoord->height() / 2));
    EXPECT_TRUE(akkoord->isChecked());
    QTest::mouseClick(soorten[1], Qt::LeftButton, {}, QPoint(8, soorten[1]->height() / 2));
    ClickItem(dag, 1);
    auto* gemeente = qobject_cast<QComboBox*>(run.Control("gemeente"));
    // The combo box starts without a choice, so two Down keys go from -1 to 0 and then to 1, which
    // is stored as "utr".
    gemeente->setFocus();
    QTest::keyClick(gemeente, Qt::Key_Down);
    QTest::keyClick(gemeente, Qt::Key_Down);
    EXPECT_EQ(gemeente->currentIndex(), 1);
    // Picked from the calendar.
    ingang->setDate(QDate(2027, 4, 3));
    EXPECT_EQ(ingang->date(), QDate(2027, 4, 3));

    // Next has to succeed before the second screen is examined, because Control searches only the
    // current group. The values below are read from the data case by full path, so they stay
    // reachable after the screen has changed.
    run.Engine.Next();
    ASSERT_EQ(run.Engine.LastError(), QString());
    ASSERT_EQ(run.Group(), "aanvraag.keuzes");
    EXPECT_EQ(run.Value("aanvraag.gegevens.naam"), naam);
    // The memo's lines are stored with CR LF, also after the last line, although no Return was
    // typed there.
    EXPECT_EQ(run.Value("aanvraag.gegevens.toelichting"), "eerste regel\r\ntweede\r\n");
    EXPECT_EQ(run.Value("aanvraag.gegevens.aantal"), "12.5");
    EXPECT_EQ(run.Value("aanvraag.gegevens.akkoord"), "1");
    EXPECT_EQ(run.Value("aanvraag.gegevens.soort"), "evenement");
    // For a choice the case holds the code of the answer and not the text shown: row 1 of the day
    // list becomes "di".
    EXPECT_EQ(run.Value("aanvraag.gegevens.dag"), "di");
    EXPECT_EQ(run.Value("aanvraag.gegevens.gemeente"), "utr");
    EXPECT_EQ(run.Value("aanvraag.gegevens.ingang"), "3-4-2027");
    EXPECT_EQ(run.Item("aanvraag.gegevens.naam")->Status(), dsInterfacedWait);
    EXPECT_EQ(run.Item("aanvraag.gegevens.naam")->EditedValue(), naam);

    // The second screen: options from a dataset (source mode) and from the answer list (type
    // mode), checks and radio rows over the item's own dataset, a painted list.
    auto* gekozen = qobject_cast<QListWidget*>(run.Control("gekozen"));
    ASSERT_NE(gekozen, nullptr);
    ASSERT_EQ(gekozen->count(), 3);
    EXPECT_EQ(gekozen->item(2)->text(), "Haven & Kade");
    auto* opties = qobject_cast<QListWidget*>(run.Control("opties"));
    ASSERT_EQ(opties->count(), 3);
    EXPECT_EQ(opties->item(0)->text(), "Alcohol");
    auto* controles = qobject_cast<QListWidget*>(run.Control("controles"));
    ASSERT_EQ(controles->count(), 2);
    // The check marks come from the dataset the item already holds: the first row starts checked,
    // the second unchecked. The clicks below build on this state.
    EXPECT_EQ(controles->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(controles->item(1)->checkState(), Qt::Unchecked);
    auto* scores = dynamic_cast<TMultiRadioGroupList*>(run.Control("scores"));
    ASSERT_NE(scores, nullptr);
    ASSERT_EQ(scores->Count(), 2);
    // GetValues gives the chosen column of a row, counted from 0, or -1 for a row without a
    // choice.
    EXPECT_EQ(scores->GetValues(0), 2);
    EXPECT_EQ(scores->GetValues(1), -1);
    EXPECT_EQ(scores->ClickAllPanelColor(), QColor(245, 228, 156));
    QWidget* overzicht = run.Control("overzicht");
    ASSERT_NE(overzicht, nullptr);
    // The tag sits on the outer scroll box, which is what Control returns. The painted area is a
    // child inside it, named with the same question index.
    EXPECT_EQ(overzicht->objectName().left(9), "scrollbox");
    ASSERT_NE(overzicht->findChild<QWidget*>(QStringLiteral("paintbox") +
                                             QString::number(run.Question("overzicht")->Index())),
              nullptr);
    run.Picture(QStringLiteral("2-keuzes"));

    ClickItem(gekozen, 2);
    // The second click keeps the first choice, so rows 0 and 2 are selected together. They are
    // stored as codes "a" and "t".
    ClickItem(opties, 0);
    ClickItem(opties, 2);
    ClickItem(controles, 1); // on the text: toggles
    EXPECT_EQ(controles->item(1)->checkState(), Qt::Checked);
    // On the check box itself: toggles once, not again on the mouse-up.
    const QRect first = controles->visualItemRect(controles->item(0));
    QTest::mouseClick(controles->viewport(), Qt::LeftButton, {},
                      QPoint(first.left() + 11, first.center().y()));
    EXPECT_EQ(controles->item(0)->checkState(), Qt::Unchecked);
    // Row 0 has now gone from checked to unchecked by the click on its box and back by this click
    // on its text, so both rows are stored as "1".
    ClickItem(controles, 0);
    EXPECT_EQ(controles->item(0)->checkState(), Qt::Checked);
    // The button of column 1 sets that column in all rows at once: row 0 goes from 2 to 1 and row
    // 1 from -1 to 1.
    QTest::mouseClick(scores->ClickAllButtons()[1], Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(scores->GetValues(0), 1);
    EXPECT_EQ(scores->GetValues(1), 1);
    // The radio buttons are listed with those of row 0 first, so button 2 is the third one of row
    // 0. It changes that row alone and leaves the scores at 2 and 1.
    QTest::mouseClick(scores->RadioButtons()[2], Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(scores->GetValues(0), 2);

    run.Engine.Next();
    ASSERT_EQ(run.Engine.LastError(), QString());
    ASSERT_EQ(run.Group(), "aanvraag.besluit");
    EXPECT_EQ(Column(run.Value("aanvraag.keuzes.gekozen"), "l", "straat"), QStringList{"Haven & Kade"});
    EXPECT_EQ(Column(run.Value("aanvraag.keuzes.opties"), "o", "code"), (QStringList{"a", "t"}));
    EXPECT_EQ(Column(run.Value("aanvraag.keuzes.opties"), "o", "tekst"), (QStringList{"Alcohol", "Terras"}));
    // The stored rows keep the iteration numbers of the options they came from; they are not
    // renumbered to 0 and 1.
    EXPECT_EQ(Iterations(run.Value("aanvraag.keuzes.opties")), (QList<int>{0, 2}));
    EXPECT_EQ(Column(run.Value("aanvraag.keuzes.controles"), "c", "gedaan"), (QStringList{"1", "1"}));
    EXPECT_EQ(Column(run.Value("aanvraag.keuzes.scores"), "r", "score"), (QStringList{"2", "1"}));
    // Later results follow from the answers.
    EXPECT_EQ(run.Value("aanvraag.keuzes.eerste"), "Haven & Kade");
    // The result joins answers from both earlier screens in their stored form: the code
    // "evenement" instead of the button's text, and 12.5 with a point.
    const QString resultaat = naam + " / evenement / Haven & Kade / 12.5";
    EXPECT_EQ(run.Value("aanvraag.besluit.resultaat"), resultaat);
    EXPECT_EQ(qobject_cast<QLabel*>(run.Control("resultaat"))->text(), resultaat);
    run.Picture(QStringLiteral("3-besluit"));

    // Back: the answers show again.
    run.Engine.Prior();
    ASSERT_EQ(run.Group(), "aanvraag.keuzes");
    // The controls are looked up again, because the earlier pointers belong to the previous
    // showing of this screen.
    gekozen = qobject_cast<QListWidget*>(run.Control("gekozen"));
    ASSERT_NE(gekozen, nullptr);
    EXPECT_TRUE(gekozen->item(2)->isSelected());
    EXPECT_FALSE(gekozen->item(0)->isSelected());
    opties = qobject_cast<QListWidget*>(run.Control("opties"));
    EXPECT_TRUE(opties->item(0)->isSelected());
    EXPECT_FALSE(opties->item(1)->isSelected());
    EXPECT_TRUE(opties->item(2)->isSelected());
    EXPECT_EQ(qobject_cast<QListWidget*>(run.Control("controles"))->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(dynamic_cast<TMultiRadioGroupList*>(run.Control("scores"))->GetValues(1), 1);
    run.Engine.Prior();
    ASSERT_EQ(run.Group(), "aanvraag.gegevens");
    EXPECT_EQ(qobject_cast<QLineEdit*>(run.Control("naam"))->text(), naam);
    EXPECT_TRUE(
        qobject_cast<QGroupBox*>(run.Control("soort"))->findChildren<QRadioButton*>()[1]->isChecked());
    EXPECT_EQ(qobject_cast<QDateEdit*>(run.Control("ingang"))->date(), QDate(2027, 4, 3));
}

// The cases share one run. A refused Next leaves the engine on the same screen, so each case can
// go on where the last one stopped, with only the name cleared.
TEST_F(QuestionScreens, CheckMessagesComeBackThroughTheEngineAndLeaveTheCase)
{
    TScreenRun run(Dir.path(), QStringLiteral("vergunning"));
    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
    struct TCase {
        const char* Name;
        const char* Typed;
        const char* Message;
    };
    // Each row: the name typed, then what the engine answers for the whole screen.
    const TCase cases[] = {
        {"required", "", "Invoer verplicht"},
        {"mask", "jansen", "naam begint met een hoofdletter, niet met jansen"},
        {"length", "Jansen en de zonen van de overbuurman van de bakker", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* naam = qobject_cast<QLineEdit*>(run.Control("naam"));
        ASSERT_NE(naam, nullptr);
        naam->clear();
        QTest::keyClicks(naam, QString::fromUtf8(c.Typed));
        // This case ends before Next, so its empty message is not used. The text has 51
        // characters, of which 40 remain.
        if (QByteArray(c.Name) == "length") {
            // The edit cuts what is typed beyond the item's length.
            EXPECT_EQ(naam->text().size(), 40);
            continue;
        }
        run.Engine.Next();
        EXPECT_EQ(run.Group(), "aanvraag.gegevens");
        EXPECT_TRUE(run.Engine.LastError().contains(QString::fromUtf8(c.Message)))
            << qPrintable(run.Engine.LastError());
        // One Next collects the messages of all refused questions into LastError, which is why the
        // checks look for parts of the text. These two come back in both tries because the test
        // leaves those questions unanswered.
        EXPECT_TRUE(run.Engine.LastError().contains("Value of akkoord may not be empty"));
        EXPECT_TRUE(run.Engine.LastError().contains("Value of soort may not be empty"));
        // A refused name is not written: after "jansen" the case still holds the empty value.
        EXPECT_EQ(run.Value("aanvraag.gegevens.naam"), "");
        // A radio group without a choice keeps the old value, an unchecked check box stores
        // "0", a combo box without a choice an empty value.
        EXPECT_EQ(run.Value("aanvraag.gegevens.soort"), "");
        EXPECT_EQ(run.Value("aanvraag.gegevens.akkoord"), "0");
        EXPECT_EQ(run.Value("aanvraag.gegevens.gemeente"), "");
    }
    // A number out of range, and a date before the first allowed one: the valid answers of
    // the earlier tries stay.
    const QString aantalBefore = run.Value("aanvraag.gegevens.aantal");
    const QString ingangBefore = run.Value("aanvraag.gegevens.ingang");
    auto* naam = qobject_cast<QLineEdit*>(run.Control("naam"));
    // "Jansen" has the capital the mask wants, so the name is valid this time while the number and
    // the date are not.
    naam->clear();
    QTest::keyClicks(naam, QStringLiteral("Jansen"));
    QWidget* aantal = run.Control("aantal");
    aantal->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(aantal, QStringLiteral("0.5"));
    // One day before the first allowed date. The message writes dates with spaces and two digits,
    // unlike the "3-4-2027" form in which the case stores them.
    qobject_cast<QDateEdit*>(run.Control("ingang"))->setDate(QDate(2019, 12, 31));
    run.Engine.Next();
    EXPECT_TRUE(run.Engine.LastError().contains("0.5 is kleiner dan de laagst toegestane waarde (1)"))
        << qPrintable(run.Engine.LastError());
    EXPECT_TRUE(
        run.Engine.LastError().contains("31 12 2019 is kleiner dan de laagst toegestane waarde (01 01 2020)"))
        << qPrintable(run.Engine.LastError());
    // Answers are accepted one by one: the valid name is stored although the same Next is refused
    // for the number and the date.
    EXPECT_EQ(run.Value("aanvraag.gegevens.naam"), "Jansen");
    EXPECT_EQ(run.Value("aanvraag.gegevens.aantal"), aantalBefore);
    EXPECT_EQ(run.Value("aanvraag.gegevens.ingang"), ingangBefore);
}

TEST_F(QuestionScreens, AMemoPasteBeyondTheLengthIsCut)
{
    TScreenRun run(Dir.path(), QStringLiteral("vergunning"));
    ASSERT_TRUE(run.Start());
    auto* memo = qobject_cast<QPlainTextEdit*>(run.Control("toelichting"));
    ASSERT_NE(memo, nullptr);
    // insertPlainText changes the text without key events, as a paste does, so the limit must also
    // hold outside typing. Of the 100 characters 60 remain.
    memo->insertPlainText(QString(100, u'x'));
    EXPECT_EQ(memo->toPlainText().size(), 60);
}

TEST(QuestionScreensBadInput, AQuestionWithoutItemGivesItsMessageAndNoControl)
{
    QTemporaryDir dir;
    const QString source =
        QStringLiteral("model m;\ngraph g;\nbegin\n  node n;\n  var a;\n  begin\n    ask a\n  end;\nend.\n");
    // The memo line names no item. The compiler accepts that, so the error appears only when the
    // screen is built.
    const QString screens = QStringLiteral("screen g.n\n  edit a left=10 top=10\n  memo left=10 top=40\n");
    ASSERT_EQ(CompileModel(dir.path(), QStringLiteral("m"), source, screens), QString());
    // The test keeps its own pointer to the interaction to read the collected messages. It must be
    // installed before Start, which already builds the screen and reports the memo.
    auto interaction = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(interaction);
    {
        // The inner block ends the run, and with it the engine, before the interaction is replaced
        // below.
        TScreenRun run(dir.path(), QStringLiteral("m"));
        ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
        EXPECT_TRUE(interaction->Messages().join('\n').contains("Memo zonder data!"))
            << qPrintable(interaction->Messages().join('\n'));
        EXPECT_TRUE(run.Screen.widget()->findChildren<QPlainTextEdit*>().isEmpty());
        QTest::keyClicks(qobject_cast<QLineEdit*>(run.Control("a")), QStringLiteral("x"));
        // The screen did open, but it cannot be left: even with a valid answer in the edit, Next
        // fails on the question that has no control.
        run.Engine.Next();
        EXPECT_TRUE(run.Engine.LastError().contains("Input niet gevonden"))
            << qPrintable(run.Engine.LastError());
    }
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}

TEST(QuestionScreensBadInput, ASourceFieldMissingFromTheDatasetStopsTheScreen)
{
    QTemporaryDir dir;
    const QString source = QStringLiteral(R"(model fouten;
graph g;
begin
  node n;
  dataset rijen: rij; keuze: rij;
  begin
    rijen[0].r.naam := 'een';
    ask keuze
  end;
end.
graph rij;
begin
  node r;
  var naam;
  begin
    naam := ''
  end;
end.
)");
    const QString screens = QStringLiteral(R"(item g.n.keuze type=dataset
screen g.n
  listbox keuze left=10 top=80 source="g.n.rijen" elements="r.bestaatniet"
)");
    // Node r exists in the dataset but has no field "bestaatniet". The compiler does not report
    // this, so the model is built and the fault first shows when Start fills the list.
    ASSERT_EQ(CompileModel(dir.path(), QStringLiteral("fouten"), source, screens), QString());
    TScreenRun run(dir.path(), QStringLiteral("fouten"));
    EXPECT_FALSE(run.Start());
    EXPECT_TRUE(
        run.Engine.LastError().contains("Kan niet de datanaam of de nodenaam (r.bestaatniet) vinden in"))
        << qPrintable(run.Engine.LastError());
}

TEST(QuestionScreensBadInput, TheCompilerReportsScreenErrorsWithTheirLine)
{
    QTemporaryDir dir;
    const QString source =
        QStringLiteral("model m;\ngraph g;\nbegin\n  node n;\n  var a;\n  begin\n    ask a\n  end;\nend.\n");
    const QString screens = QStringLiteral(
        "screen g.n\n  edit a left=10\n  edit b\n  slider a\n  edit a left=tien\n  label text=\"open\n");
    const QString errors = CompileModel(dir.path(), QStringLiteral("m"), source, screens);
    EXPECT_TRUE(errors.contains("line 3: unknown data item 'b'")) << qPrintable(errors);
    EXPECT_TRUE(errors.contains("line 4: unknown statement 'slider'"));
    EXPECT_TRUE(errors.contains("line 5: left is no number: 'tien'"));
    EXPECT_TRUE(errors.contains("line 6: quote not closed"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/m.mdl"));
}

TEST(QuestionScreensBadInput, HandlerStatementsNameEveryItemOfTheirNode)
{
    QTemporaryDir dir;
    const QString source =
        QStringLiteral("model h;\ngraph g;\nbegin\n  node n;\n  var a, b;\n  begin\n    ask a;\n"
                       "    ask b\n  end;\nend.\n");
    // The accepted form: both items the node asks have a handler, and there is no screen for the
    // node.
    EXPECT_EQ(CompileModel(dir.path(), QStringLiteral("h"), source,
                           QStringLiteral("handler g.n.a component=YOL\nhandler g.n.b component=yolcomm "
                                          "rw=write bron=documenten\n")),
              QString());
    EXPECT_TRUE(QFile::exists(dir.path() + "/h.mdl"));
    // The cases below compile under the same name in the same folder, so the model file of this
    // success must go first, or their check that no file exists would fail.
    QFile::remove(dir.path() + "/h.mdl");
    // Each row gives a screen description and the message expected for it. In the first, only 'a'
    // has a handler, which leaves 'b' to a screen, and a node may not mix the two.
    struct Case {
        const char* Screens;
        const char* Error;
    } cases[] = {
        {"handler g.n.a component=YOL\n", "line 1: node 'g.n' asks 'b' on a screen beside its handler items"},
        {"handler g.n.a component=YOL\nhandler g.n.b\n", "line 2: handler without component"},
        {"handler g.n.a component=YOL rw=sometimes\n", "line 1: unknown rw 'sometimes'"},
        {"handler g.n component=YOL\n", "line 1: handler needs graph.node.item"},
        {"handler g.x.a component=YOL\n", "line 1: node 'g.x' asks nothing"},
        {"handler g.n.a component=YOL\nhandler g.n.b component=YOL\nhandler g.n.c component=YOL\n",
         "line 3: node 'g.n' does not ask 'c'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Screens);
        const QString errors =
            CompileModel(dir.path(), QStringLiteral("h"), source, QString::fromLatin1(c.Screens));
        EXPECT_TRUE(errors.contains(QLatin1String(c.Error))) << qPrintable(errors);
        EXPECT_FALSE(QFile::exists(dir.path() + "/h.mdl"));
    }
}
