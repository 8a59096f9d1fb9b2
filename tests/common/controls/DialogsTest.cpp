// The small shared dialogs, shown modally and answered with keys and clicks.
#include "common/controls/uEvenGeduldAub.h"
#include "common/controls/uKiesItem.h"
#include "common/controls/uQorSelectFromList.h"
#include "common/controls/uQorShowMessage.h"
#include "tests/support/ScreenSupport.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::Child;
using testsupport::OnNextModal;

namespace {

// The order counts: the tests below expect row 1 to be "Exploitatievergunning" and row 2
// "Terrasvergunning".
const QStringList kThree = {"Drank- en horecavergunning", "Exploitatievergunning", "Terrasvergunning"};

QListWidget* List(QWidget& Dialog, const char* Name)
{
    return Child<QListWidget>(Dialog, Name);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Count;
        // False passes the event on, so the widget still paints itself while it is being counted.
        return false;
    }
};

} // namespace

TEST(SelectFromList, PreselectsAndAnswersOkWithEnter)
{
    struct Case {
        int ItemIndex;
        int Selected;
    };
    // Index 5 lies past the three rows and -1 is no row at all; both must fall back to row 0,
    // while 1 is kept as it is.
    for (const Case& c : {Case{5, 0}, Case{-1, 0}, Case{1, 1}}) {
        TQorSelectFromList select;
        select.SetItems(kThree);
        // row() answers -1 when nothing is selected, so a -2 that is still here afterwards means
        // the handler never ran.
        int preselected = -2;
        bool messageShown = true, barShown = false;
        // Set up before Select, because that call returns only after the dialog has closed; the
        // Return key at the end of the handler closes it.
        OnNextModal([&](QWidget& dialog) {
            QListWidget* list = List(dialog, "lbxList");
            preselected = list->row(list->selectedItems().value(0));
            messageShown = Child<QWidget>(dialog, "memCaption")->isVisible();
            barShown = Child<QWidget>(dialog, "pnlControl")->isVisible();
            QTest::keyClick(list, Qt::Key_Return);
        });
        int index = c.ItemIndex;
        QString item;
        EXPECT_EQ(select.Select(index, item, true), mrOk);
        EXPECT_EQ(preselected, c.Selected);
        EXPECT_FALSE(messageShown); // no message text
        EXPECT_TRUE(barShown);
        // The index goes in as the wish and comes out as the row picked: 5 goes in, 0 comes back.
        EXPECT_EQ(index, c.Selected);
        EXPECT_EQ(item, kThree[c.Selected]);
    }
}

TEST(SelectFromList, CancelAndClicks)
{
    TQorSelectFromList select;
    select.SetItems(kThree);
    select.SetMessageText("  Kies de vergunning.  ");
    bool messageShown = false;
    OnNextModal([&](QWidget& dialog) {
        messageShown = Child<QWidget>(dialog, "memCaption")->isVisible();
        QTest::keyClick(List(dialog, "lbxList"), Qt::Key_Escape);
    });
    // Both start with a value of their own, so that the reset to -1 and an empty text on cancel
    // can be seen.
    int index = 2;
    QString item = "x";
    EXPECT_EQ(select.Select(index, item, true), mrCancel);
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(item, "");

    // Without the button bar a single click picks a line (on a fresh form: once shown
    // with the bar, a form stays in double-click mode).
    TQorSelectFromList single;
    single.SetItems(kThree);
    OnNextModal([&](QWidget& dialog) {
        QListWidget* list = List(dialog, "lbxList");
        // Item views take their mouse events on the viewport, and visualItemRect is in viewport
        // coordinates too.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    });
    index = 0;
    EXPECT_EQ(single.Select(index, item, false), mrOk);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(item, "Terrasvergunning");

    // With it a click only selects, a double click picks.
    OnNextModal([&](QWidget& dialog) {
        QListWidget* list = List(dialog, "lbxList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // Checked between the two clicks: had the single click already picked the row, the dialog
        // would be gone here.
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(1)).center());
    });
    EXPECT_EQ(select.Select(index, item, true), mrOk);
    EXPECT_EQ(index, 1);
    OnNextModal(
        [](QWidget& dialog) { QTest::mouseClick(Child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton); });
    EXPECT_EQ(select.Select(index, item, true), mrCancel);
}

TEST(KiesItem, CaptionAndOkWithoutSelection)
{
    // The test keeps its own pointer, so that it can read back the message that OK gives when no
    // row is chosen.
    auto interaction = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(interaction);
    struct TTag : TObject {};
    // Only the addresses matter. ItemObject must hand back the very pointer that was added with
    // the text, so the tags are declared before the form and outlive it.
    TTag tags[3];
    TStringList items;
    for (int i = 0; i < 3; ++i)
        items.AddObject(kThree[i], &tags[i]);

    TfrmKiesItem kies;
    kies.SetItemType("document");
    EXPECT_EQ(kies.windowTitle(), "Kies een document");
    kies.SetAllowCancel(true);
    kies.SetItems(items); // resets caption and AllowCancel
    EXPECT_EQ(kies.windowTitle(), "Kies er één");
    EXPECT_FALSE(kies.AllowCancel());
    // Needed again because SetItems has put the caption back; the message expected further down
    // names the document.
    kies.SetItemType("document");

    bool openAfterOk = false, openAfterEscape = false, closeBox = true;
    OnNextModal([&](QWidget& dialog) {
        closeBox = dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint);
        auto* ok = Child<QPushButton>(dialog, "cmdOK");
        // No row is chosen yet, so this click must leave the dialog open. Selecting a row any
        // earlier would let it close here and skip the steps that follow.
        QTest::mouseClick(ok, Qt::LeftButton);
        openAfterOk = dialog.isVisible();
        // AllowCancel is off at this point, so Escape must have no effect.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        openAfterEscape = dialog.isVisible();
        List(dialog, "lbxOverzicht")->setCurrentRow(1);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(kies.ShowModal(), mrOk);
    EXPECT_FALSE(closeBox);
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(openAfterEscape);
    // Exactly one message: the first click on OK gave it, and neither Escape nor the second click
    // added another.
    EXPECT_EQ(interaction->Messages(), QStringList{"Kies een document"});
    EXPECT_EQ(kies.ItemIndex(), 1);
    EXPECT_EQ(kies.ItemString(), "Exploitatievergunning");
    EXPECT_EQ(kies.ItemObject(), &tags[1]);

    // With AllowCancel Escape closes it.
    kies.SetAllowCancel(true);
    OnNextModal([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(kies.ShowModal(), mrCancel);
    // The interaction is set for the whole program, so it is taken away again before other tests
    // run.
    SetUserInteraction(nullptr);
}

TEST(EvenGeduldAub, SetMemLineRepaintsAtOnce)
{
    TfrmEvenGeduldAub form;
    // A hidden widget gets no paint events, so the form has to be on screen before anything is
    // counted.
    form.show();
    QPlainTextEdit* memo = form.Details();
    PaintCounter counter;
    // A QPlainTextEdit draws its text on the viewport, so the filter sits there and not on the
    // memo itself.
    memo->viewport()->installEventFilter(&counter);
    form.SetMemLine(0, "Zaken ophalen");
    // No event loop turns between SetMemLine and this count, so the painting must have happened
    // inside the call.
    const int afterFirst = counter.Count;
    EXPECT_GT(afterFirst, 0);
    form.SetMemLine(2, "Documenten maken: 1 van 3");
    EXPECT_GT(counter.Count, afterFirst);
    // Writing a line that exists replaces it, and the later lines stay where they are.
    form.SetMemLine(0, "Zaken ophalen... klaar");
    EXPECT_EQ(memo->toPlainText(), "Zaken ophalen... klaar\n\nDocumenten maken: 1 van 3");
    EXPECT_EQ(Child<QWidget>(form, "lblTitle")->property("text").toString(), "Even geduld a.u.b");
    EXPECT_EQ(form.windowTitle(), "Even geduld a.u.b.");
}

TEST(QorShowMessage, ShowsTheLinesUnderTheCaption)
{
    QString title, text;
    OnNextModal([&](QWidget& dialog) {
        title = dialog.windowTitle();
        text = Child<QPlainTextEdit>(dialog, "memMessage")->toPlainText();
        QTest::mouseClick(Child<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
    });
    ShowMessageWindow("Antwoord van de dienst", {"regel 1", "regel 2"});
    EXPECT_EQ(title, "Antwoord van de dienst");
    EXPECT_EQ(text, "regel 1\nregel 2");
    OnNextModal([&](QWidget& dialog) {
        title = dialog.windowTitle();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    ShowInformation({"regel"});
    EXPECT_EQ(title, "Information");
}

TEST(QorDialog, ModalResultsIncludeRetry)
{
    TQorDialog dialog;
    // The cast holds because the next modal widget is the TQorDialog declared above. Setting a
    // result other than none is enough to end ShowModal.
    OnNextModal([](QWidget& shown) { static_cast<TQorDialog&>(shown).SetModalResult(mrRetry); });
    EXPECT_EQ(dialog.ShowModal(), mrRetry);
    EXPECT_EQ(dialog.ModalResult(), mrRetry);
    OnNextModal([](QWidget& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    // The same dialog is shown again, so the mrRetry of the first round must not linger.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    OnNextModal([](QWidget& shown) { shown.close(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}
