// The renderer's controls: the radio-button rows with their click-all row, the link label
// and picture with a recording opener, and the list-box copies of a select list.
#include "enginebinding/screens/uQuestionControls.h"
#include "enginebinding/screens/uSelectList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMovie>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records what would reach the desktop, for one test.
struct TRecordingOpener {
    QStringList Opened;
    // The handler captures this, so the recorder must stay where it was built for as long as
    // clicks can reach it. Its true result is what the controls see as the outcome of opening.
    TRecordingOpener()
    {
        SetLinkOpener([this](const QString& Target) {
            Opened << Target;
            return true;
        });
    }
    // Passes an empty handler in place of the lambda, which would otherwise point at a destroyed
    // recorder. It does not put back an earlier handler, so two recorders should not overlap in
    // time.
    ~TRecordingOpener() { SetLinkOpener({}); }
};

// The three columns are fixed, while the number of rows follows Chosen: four rows come out only
// when the caller passes four values. The list is a child of Parent, which deletes it, so callers
// keep a plain pointer and let Parent outlive its use.
TMultiRadioGroupList* FourByThree(QWidget& Parent, const QList<int>& Chosen)
{
    auto* list = new TMultiRadioGroupList(&Parent);
    list->setGeometry(0, 0, 400, 200);
    for (const char* c : {"Slecht", "Matig", "Goed"})
        list->CheckList().Add(QString::fromLatin1(c));
    for (int r = 0; r < Chosen.size(); ++r)
        list->AddItem(QStringLiteral("Rij %1").arg(r), Chosen[r]);
    // Drawing comes last because the buttons depend on both the captions and the rows added above.
    list->Draw();
    return list;
}

} // namespace

TEST(MultiRadioGroupList, ButtonsValuesAndClickAll)
{
    QWidget parent;
    TMultiRadioGroupList* list = FourByThree(parent, {0, -1, 3, 2});
    parent.show();
    // Four rows of three columns give 12 buttons, stored row by row: the button of row r and
    // column c is at r * 3 + c.
    ASSERT_EQ(list->RadioButtons().size(), 12);
    // -1 and 3 (with three columns) show no checked button.
    for (int r : {1, 2})
        for (int c = 0; c < 3; ++c)
            EXPECT_FALSE(list->RadioButtons()[r * 3 + c]->isChecked()) << r << c;
    EXPECT_TRUE(list->RadioButtons()[0]->isChecked());

    QObject* clicked = nullptr;
    list->SetOnRadioButtonClick([&](QObject* Sender) { clicked = Sender; });
    // Index 7 is 2 * 3 + 1, so row 2, column 1. That row started with the unusable value 3, so the
    // click must also bring it to a valid one.
    QRadioButton* button = list->RadioButtons()[7];
    // The click lands near the left edge at half height, on the round indicator, because a radio
    // button need not react over its full width.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    EXPECT_EQ(list->GetValues(2), 1);
    EXPECT_EQ(clicked, button);

    // The click-all button of column 1 must overwrite rows that differ: row 0 still holds 0 and
    // row 1 holds -1 at this point.
    QTest::mouseClick(list->ClickAllButtons()[1], Qt::LeftButton, {}, QPoint(6, 6));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(list->GetValues(r), 1) << r;

    list->SetValues(3, 0);
    // Button 9 is 3 * 3 + 0: setting a value from code must move the visible check as well as the
    // stored number.
    EXPECT_TRUE(list->RadioButtons()[9]->isChecked());
    EXPECT_EQ(list->GetValues(3), 0);

    // With four rows the valid indexes run from 0 to 3, and the message quotes whichever limit was
    // crossed.
    const std::pair<int, const char*> bounds[] = {{-1, "Index out of bounds (-1 < 0)"},
                                                  {4, "Index out of bounds (4 > 3)"}};
    for (const auto& [index, message] : bounds) {
        try {
            list->GetValues(index);
            ADD_FAILURE() << index;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(message));
        }
        // Column 0 exists, so only the row index can cause the exception.
        EXPECT_THROW(list->SetValues(index, 0), Exception);
    }
}

TEST(MultiRadioGroupList, LayoutPlacesTheColumnsInTheRightHalf)
{
    QWidget parent;
    auto* list = new TMultiRadioGroupList(&parent);
    list->setGeometry(0, 0, 400, 100);
    for (const char* c : {"a", "b", "c", "d"})
        list->CheckList().Add(QString::fromLatin1(c));
    list->AddItem(QStringLiteral("rij"), 0);
    list->Draw();
    QList<int> lefts;
    for (QRadioButton* b : list->RadioButtons())
        lefts << b->x();
    // Of the width of 400, the right half starts at 200 and is shared by four columns of 50 each.
    EXPECT_EQ(lefts, (QList<int>{200, 250, 300, 350}));
    // The click-all buttons must line up with the row buttons above or below them, so the same
    // four positions are expected. Each x is relative to the button's own parent.
    QList<int> allLefts;
    for (QRadioButton* b : list->ClickAllButtons())
        allLefts << b->x();
    EXPECT_EQ(allLefts, (QList<int>{200, 250, 300, 350}));
    EXPECT_EQ(list->ClickAllPanelColor(), list->ClickAllPanelColor());
    list->SetClickAllPanelColor(QColor(245, 228, 156));
    EXPECT_EQ(list->ClickAllPanelColor(), QColor(245, 228, 156));
    // White is the colour before any is set, even for a list without parent or rows that was never
    // drawn.
    TMultiRadioGroupList empty;
    EXPECT_EQ(empty.ClickAllPanelColor(), QColor(Qt::white));
}

TEST(URLControls, LinksOpenOnlyWebAddressesAndDocumentsOfTheCase)
{
    QTemporaryDir dir;
    const QString docs = dir.path() + "/documents";
    QDir().mkpath(docs);
    // One file lies inside the documents folder and one beside it. Both exist, so a refusal of
    // elders.txt comes from its place and not from a missing file.
    for (const char* name : {"documents/brief.txt", "elders.txt"}) {
        QFile f(dir.path() + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tekst");
    }
    QFile program(docs + "/run.sh");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // The script is inside the permitted folder, yet must be refused; the owner's execute
    // permission is part of what sets it apart from brief.txt.
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    struct TCase {
        const char* Link;
        bool Opens;
    };
    const TCase cases[] = {{"https://www.example.org/info", true},
                           {"brief.txt", true},
                           {"../elders.txt", false},
                           {"/etc/hostname", false},
                           {"run.sh", false},
                           {"  ", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        // A new recorder per case starts the count at zero, so openings from an earlier link
        // cannot leak in.
        TRecordingOpener opener;
        TURLLabel label;
        label.SetURL(QString::fromLatin1(c.Link));
        label.SetDefaultDir(docs);
        label.resize(100, 20);
        QTest::mouseClick(&label, Qt::LeftButton);
        TURLImage image;
        image.SetURL(QString::fromLatin1(c.Link));
        image.SetDefaultDir(docs);
        image.resize(20, 20);
        image.show();
        // The click goes to the inner image widget, since that is what the user hits, and not to
        // the TURLImage around it.
        QTest::mouseClick(image.Image(), Qt::LeftButton, {}, QPoint(5, 5));
        // A permitted link is opened twice, once by the label and once by the picture; a refused
        // link must leave both silent.
        EXPECT_EQ(opener.Opened.size(), c.Opens ? 2 : 0) << qPrintable(opener.Opened.join(' '));
    }
    TRecordingOpener opener;
    TURLLabel label;
    label.SetURL(QStringLiteral("brief.txt"));
    label.SetDefaultDir(docs);
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(opener.Opened.size(), 1);
    // The expected path is made canonical too, because the temporary directory may itself be
    // reached through a symbolic link.
    EXPECT_EQ(
        opener.Opened[0],
        QUrl::fromLocalFile(QFileInfo(docs + "/brief.txt").canonicalFilePath()).toString(QUrl::FullyEncoded));

    // OnLeftMouseClick takes the click instead.
    int clicks = 0;
    label.SetOnLeftMouseClick([&](QObject*) { ++clicks; });
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The count is still 1 from the first click, which proves that the handler replaced the
    // opening and did not merely run beside it.
    EXPECT_EQ(opener.Opened.size(), 1);

    TURLImage image;
    // The hand cursor follows the address: none gives an arrow, an address gives a hand, and one
    // of spaces counts as none.
    EXPECT_EQ(image.cursor().shape(), Qt::ArrowCursor);
    image.SetURL(QStringLiteral("https://example.org"));
    EXPECT_EQ(image.cursor().shape(), Qt::PointingHandCursor);
    image.SetURL(QStringLiteral("   "));
    EXPECT_EQ(image.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(image.DrawBorder());
    image.SetDrawBorder(true);
    EXPECT_TRUE(image.DrawBorder());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label.font().underline());
}

TEST(URLControls, AGifPlaysOnceAndStopsOnItsLastFrame)
{
    QFile gif(QStringLiteral(QT_TESTCASE_SOURCEDIR "/enginebinding/screens/logo.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    TURLImage image;
    ASSERT_TRUE(image.SetAnimation(gif.readAll()));
    ASSERT_NE(image.Movie(), nullptr);
    // Frames count from zero. An unknown frame count is reported as 0 and gives -1, which the next
    // assertion rejects together with single-frame files.
    const int last = image.Movie()->frameCount() - 1;
    ASSERT_GT(last, 0);
    // Run the movie's frames through the event loop until it pauses.
    EXPECT_TRUE(QTest::qWaitFor([&] { return image.Movie()->state() == QMovie::Paused; }, 5000));
    // Pausing keeps the final frame on display; a movie that looped would not pause and would run
    // into the five-second limit.
    EXPECT_EQ(image.Movie()->currentFrameNumber(), last);
}

TEST(SelectListBox, CopiesKeepTheSelectionOrder)
{
    TSelectList list;
    for (const char* s : {"a", "b", "c"})
        list.Add(QString::fromLatin1(s));
    list.SetSelected(2, true);
    list.SetSelected(0, true);
    QListWidget box;
    // The mode must be set before copying: in the default single selection, selecting row 2 would
    // deselect row 0.
    box.setSelectionMode(QAbstractItemView::MultiSelection);
    AssignToListBox(list, box);
    ASSERT_EQ(box.count(), 3);
    EXPECT_TRUE(box.item(0)->isSelected());
    EXPECT_FALSE(box.item(1)->isSelected());
    EXPECT_TRUE(box.item(2)->isSelected());
    TSelectList back;
    AssignFromListbox(back, box);
    EXPECT_EQ(back.ToQStringList(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(back.ItemIndex(), 0);
    EXPECT_TRUE(back.Selected(2));
}
