// The screen kit: Dutch message dialogs and their results, the wait cursor, the
// colour numbers, the action update rules, placing and grabbing forms, and the
// input-control helpers and small composite edits.
#include "common/controls/QorDatePickerEdit.h"
#include "common/controls/QorFilenameEdit.h"
#include "common/controls/uActionUpdater.h"
#include "common/controls/uColors.h"
#include "common/controls/uFormUtil.h"
#include "common/controls/uInputControls.h"
#include "common/controls/uNumEdit.h"
#include "common/controls/uQtUserInteraction.h"
#include "common/controls/uWaitCursor.h"
#include "tests/support/ScreenSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <thread>

using testsupport::Child;
using testsupport::OnNextModal;

namespace {

// The texts of the dialog's buttons, and a click on the one with the given text.
QStringList ButtonTexts(QWidget& Dialog)
{
    QStringList texts;
    for (QAbstractButton* button : static_cast<QMessageBox&>(Dialog).buttons())
        texts << button->text();
    // The order of the buttons in a message box depends on the platform, so they are sorted. The
    // ampersand sorts before letters, which puts "&Ja" and "&Nee" ahead of "Annuleren".
    texts.sort();
    return texts;
}

void ClickButton(QWidget& Dialog, const QString& Text)
{
    for (QAbstractButton* button : static_cast<QMessageBox&>(Dialog).buttons()) {
        // The text is compared with its shortcut ampersand: "&Nee" matches, "Nee" does not.
        if (button->text() == Text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    // ADD_FAILURE marks the test as failed but carries on, so the dialog below is still closed and
    // the waiting call returns.
    ADD_FAILURE() << "no button " << Text.toStdString();
    static_cast<QDialog&>(Dialog).reject(); // so that the test ends
}

} // namespace

TEST(QtUserInteraction, DutchButtonsAndTheirResults)
{
    // Stops here when the translation cannot be loaded, since every button below is looked up by
    // its Dutch text.
    ASSERT_TRUE(LoadQtTranslation()) << "qtbase_nl.qm is missing (package qt6-translations-l10n)";
    TQtUserInteraction interaction;
    QString title;
    QStringList texts;
    OnNextModal([&](QWidget& dialog) {
        title = dialog.windowTitle();
        texts = ButtonTexts(dialog);
        ClickButton(dialog, "&Nee");
    });
    EXPECT_EQ(
        interaction.MessageDlg("Wilt u de wijzigingen opslaan?", mtConfirmation, {mbYes, mbNo, mbCancel}),
        mrNo);
    EXPECT_EQ(title, "Bevestigen");
    EXPECT_EQ(texts, (QStringList{"&Ja", "&Nee", "Annuleren"}));

    struct Case {
        TMsgDlgButtons Buttons;
        const char* Click;
        TModalResult Result;
    };
    for (const Case& c :
         {Case{{mbRetry, mbCancel}, "Opnieuw proberen", mrRetry},
          Case{{mbRetry, mbCancel}, "Annuleren", mrCancel}, Case{{mbOK}, "OK", mrOk},
          Case{{mbYes, mbAll}, "&Alles", mrAll}, Case{{mbAbort, mbIgnore}, "Negeren", mrIgnore}}) {
        // Capturing c by reference is fine, as the handler runs during the MessageDlg call of the
        // same round.
        OnNextModal([&](QWidget& dialog) { ClickButton(dialog, c.Click); });
        EXPECT_EQ(interaction.MessageDlg("Het document is in gebruik.", mtWarning, c.Buttons), c.Result)
            << c.Click;
    }
    // Escape on a question without Cancel answers No.
    OnNextModal([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(interaction.AskYesNo("Doorgaan?"));
}

TEST(QtUserInteraction, AskedFromAWorkerThread)
{
    ASSERT_TRUE(LoadQtTranslation());
    TQtUserInteraction interaction;
    OnNextModal([](QWidget& dialog) { ClickButton(dialog, "Opnieuw proberen"); });
    // Widgets may live only in the GUI thread, so this thread has to run an event loop while the
    // worker waits for its answer.
    QEventLoop loop;
    bool retry = false;
    std::thread worker([&] {
        retry = interaction.AskRetryCancel("Het bestand is bezet.");
        // Queued, so that quit runs in the thread of the loop. It also cannot get lost: a direct
        // quit before exec has started would do nothing, while a queued one waits for the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Joining first makes sure that the worker has finished writing retry before it is read.
    worker.join();
    EXPECT_TRUE(retry);
}

TEST(QtUserInteraction, TheWaitHookShowsTheHourglassAlsoWhenTheWorkRaises)
{
    auto interaction = std::make_shared<TQtUserInteraction>();
    SetUserInteraction(interaction);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        TUserWait wait;
        // ASSERT and not EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Unwinding destroys wait before the catch block is entered, so the check after it sees
        // the cursor as the destructor left it.
        throw std::runtime_error("mislukt");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // From another thread the hook leaves the cursor alone.
    std::thread worker([&] { interaction->BeginWait(); });
    worker.join();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SetUserInteraction(nullptr);
}

TEST(ScreenKit, WaitCursorForAScope)
{
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        TWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Qt keeps override cursors on a stack. The end of the inner scope may take off only
            // its own, so the outer hourglass must still be showing afterwards.
            TWaitCursor inner;
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ScreenKit, BgrColourNumbers)
{
    struct Case {
        TColor Color;
        int R, G, B;
    };
    // Red is in the lowest byte and blue in the highest. 0xF7E2CD gives red 0xCD = 205, green 0xE2
    // = 226 and blue 0xF7 = 247; 51432 is 0x00C8E8, so red 232, green 200 and blue 0.
    for (const Case& c :
         {Case{0xBF0000, 0, 0, 191}, Case{0xFF8080, 128, 128, 255}, Case{0x80FF80, 128, 255, 128},
          Case{0xF7E2CD, 205, 226, 247}, Case{51432, 232, 200, 0}, Case{0, 0, 0, 0}}) {
        EXPECT_EQ(ColorToQColor(c.Color), QColor(c.R, c.G, c.B)) << c.Color;
        EXPECT_EQ(QColorToColor(QColor(c.R, c.G, c.B)), c.Color);
    }
}

TEST(ScreenKit, ActionRulesRunAfterChangesOncePerTurn)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListWidget;
    list->addItems({"a", "b"});
    auto* other = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(other);
    window.show();
    // Keyboard focus moves between widgets only in the active window, and the focus step below
    // depends on that.
    QApplication::setActiveWindow(&window);

    TActionUpdater updater;
    auto* remove = new QAction("&Verwijderen", &window);
    int passes = 0;
    updater.AddRule(remove, [&](QAction& action) {
        ++passes;
        action.setEnabled(!list->selectedItems().isEmpty());
    });
    // Ties the signal to the updater as a whole, not to one action: a selection change asks for a
    // pass over the rules.
    updater.UpdateOn(list, &QListWidget::itemSelectionChanged);
    QCoreApplication::processEvents();
    EXPECT_FALSE(remove->isEnabled());

    // Starts from zero, since the first pass above has already been counted.
    passes = 0;
    list->setCurrentRow(0);
    list->setCurrentRow(1);
    EXPECT_EQ(passes, 0); // not before the event loop turns
    QCoreApplication::processEvents();
    // Two selection changes came before the event loop turned, yet they share a single pass.
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(remove->isEnabled());

    // A focus change asks for a pass too.
    list->setFocus();
    other->setFocus();
    QCoreApplication::processEvents();
    // Both focus moves fall in one turn as well, so the count goes from 1 to 2 and not to 3.
    EXPECT_EQ(passes, 2);

    updater.SetSuspended(true);
    list->clearSelection();
    QCoreApplication::processEvents();
    // The selection is empty now, so a pass would have turned the action off; that it is still on
    // shows that the rule did not run.
    EXPECT_TRUE(remove->isEnabled());
    // Nothing else changes after this call, so ending the suspension must itself bring the missed
    // pass.
    updater.SetSuspended(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(remove->isEnabled());

    // A rule whose action is gone is dropped.
    delete remove;
    // Asks for a pass through the signal, and UpdateNow below asks for one directly. Neither may
    // hand the deleted action to the rule.
    list->setCurrentRow(0);
    QCoreApplication::processEvents();
    updater.UpdateNow();
}

TEST(ScreenKit, PlaceAtMouseAndSaveAsPng)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget form;
    form.resize(200, 100);
    // The middle of the screen leaves room on all sides, so the expected place is just the mouse
    // position less half the form: 200 by 100 gives an offset of 100, 50.
    QCursor::setPos(area.center());
    PlaceFormAtMouse(form);
    EXPECT_EQ(form.pos(), PlaceFormAtMouse(QSize(200, 100), QCursor::pos(), area));
    EXPECT_EQ(form.pos(), area.center() - QPoint(100, 50));

    QTemporaryDir dir;
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QPushButton("Opslaan"));
    const QString file = dir.filePath("form.png");
    ASSERT_TRUE(SaveFormAsPng(form, file));
    // The form was never shown, and saving its picture must not leave it on screen.
    EXPECT_FALSE(form.isVisible());
    const QImage image(file);
    // The picture is in device pixels: at a ratio of 2, a form of 200 by 100 gives 400 by 200.
    EXPECT_EQ(image.size(), form.size() * form.devicePixelRatio());
    // The folder does not exist; the call reports that with false.
    EXPECT_FALSE(SaveFormAsPng(form, dir.filePath("geen/map/form.png")));
}

TEST(ScreenKit, EnableAndDisableInputControls)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* edit = new QLineEdit;
    auto* radio = new QRadioButton("Vast");
    auto* group = new QGroupBox("Gegevens");
    auto* inner = new QVBoxLayout(group);
    auto* check = new QCheckBox("Monument");
    auto* number = new TQorNumEdit;
    auto* date = new TQorDatePickerEdit;
    inner->addWidget(check);
    inner->addWidget(number);
    inner->addWidget(date);
    layout->addWidget(edit);
    layout->addWidget(radio);
    layout->addWidget(group);

    DisableInputControls(&panel);
    EXPECT_FALSE(edit->isEnabled());
    // isEnabled is also false under a disabled parent. Because the group itself is still enabled,
    // these checks show that the inner controls were switched off one by one.
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(number->isEnabled());
    EXPECT_FALSE(date->isEnabled());
    // Unlike the check box, a radio button is left alone.
    EXPECT_TRUE(radio->isEnabled());
    EXPECT_TRUE(group->isEnabled()); // walked, itself untouched

    EnableInputControls(&panel);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(number->isEnabled());
    // The date of an unchecked picker stays closed.
    EXPECT_TRUE(date->CheckBox()->isEnabled());
    EXPECT_FALSE(date->DateEdit()->isEnabled());
    // The argument may also be a single control instead of a container.
    DisableInputControls(edit);
    EXPECT_FALSE(edit->isEnabled());
}

TEST(ScreenKit, DatePickerCountsOnlyWhileChecked)
{
    TQorDatePickerEdit picker;
    picker.show();
    picker.SetDate(QDate(2027, 3, 1));
    EXPECT_EQ(picker.DateEdit()->text(), "01-03-2027");
    EXPECT_FALSE(picker.Checked());
    // SetDate fills in the date but does not tick the box, so the value stays 0 although the text
    // shows 01-03-2027.
    EXPECT_EQ(picker.Value(), 0);
    // Attached after SetDate, so that only the click is counted.
    QSignalSpy changes(&picker, &TQorDatePickerEdit::Change);
    QTest::mouseClick(picker.CheckBox(), Qt::LeftButton);
    EXPECT_TRUE(picker.Checked());
    EXPECT_TRUE(picker.DateEdit()->isEnabled());
    EXPECT_EQ(picker.Value(), QDateToDateTime(QDate(2027, 3, 1)));
    EXPECT_EQ(changes.count(), 1);
    // In a Qt format mm stands for minutes and MM for the month, so the month part has to change
    // case.
    EXPECT_EQ(QtDateFormat("dd-mm-yyyy"), "dd-MM-yyyy");
}

TEST(ScreenKit, FilenameEditPicksAFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("vergunning.docx");
    // The temporary QFile closes at the end of the statement and leaves an empty file for the
    // dialog to select.
    QFile(file).open(QIODevice::WriteOnly);
    TQorFilenameEdit edit;
    edit.SetInitialDir(dir.path());
    edit.SetFilter("Documenten (*.docx)");
    edit.show();
    QSignalSpy changes(&edit, &TQorEditPlus::Change);
    QString folder;
    OnNextModal([&](QWidget& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        folder = files.directory().absolutePath();
        files.selectFile(file);
        // accept is protected in QFileDialog but public in QDialog, hence the cast to the base
        // class.
        static_cast<QDialog&>(dialog).accept();
    });
    QTest::mouseClick(edit.OpenButton(), Qt::LeftButton);
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(edit.Text(), file);
    EXPECT_EQ(changes.count(), 1);

    // Cancelled: the text stays.
    OnNextModal([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    EXPECT_FALSE(edit.Browse());
    EXPECT_EQ(edit.Text(), file);

    QTest::keyClicks(edit.Edit(), "x");
    // The x lands behind the file name, so the caret was at the end of the text after the pick.
    EXPECT_EQ(edit.CaretPosX(), file.size() + 1);
    // One change for the picked file and one for the typed letter; the cancelled Browse gave none.
    EXPECT_EQ(changes.count(), 2);
}
