// The number and integer edits, driven by typed keys and pastes.
#include "common/controls/QorIntegerEdit.h"
#include "common/controls/uNumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the number edit and a second edit to move the focus to.
class NumEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&FWindow);
        FEdit = new TQorNumEdit;
        FOther = new QLineEdit;
        layout->addWidget(FEdit);
        layout->addWidget(FOther);
        FWindow.show();
        QApplication::setActiveWindow(&FWindow);
    }

    // Types into the edit as a user does after tabbing into it, then leaves it.
    QString TypeAndLeave(const QString& Keys)
    {
        FEdit->setFocus();
        FEdit->selectAll();
        QTest::keyClicks(FEdit, Keys);
        FOther->setFocus();
        EXPECT_FALSE(FEdit->hasFocus());
        return FEdit->Text();
    }

    QWidget FWindow;
    TQorNumEdit* FEdit = nullptr;
    QLineEdit* FOther = nullptr;
};

} // namespace

TEST_F(NumEdit, ClampsUnlessTheLimitsAreEqual)
{
    struct Case {
        double Min, Max, Value;
        const char* Text;
    };
    for (const Case& c :
         {Case{0, 10, 12, "10.00"}, Case{0, 10, -1, "0.00"}, Case{0, 0, 12, "12.00"}, Case{0, 0, -1, "-1.00"},
          Case{5, 5, 1234.5, "1234.50"}, Case{0, 10, 7.456, "7.46"}}) {
        FEdit->SetMinValue(c.Min);
        FEdit->SetMaxValue(c.Max);
        FEdit->SetValue(c.Value);
        EXPECT_EQ(FEdit->Text(), c.Text) << c.Value;
    }
}

TEST_F(NumEdit, TypedValuesAreClampedOnLeaving)
{
    FEdit->SetMaxValue(10);
    EXPECT_EQ(TypeAndLeave("12"), "10.00");
    EXPECT_EQ(TypeAndLeave("-1"), "0.00");
    EXPECT_EQ(TypeAndLeave("3"), "3.00");
    FEdit->SetMaxValue(0);
    EXPECT_EQ(TypeAndLeave("12"), "12.00");
    EXPECT_DOUBLE_EQ(FEdit->Value(), 12);
}

TEST_F(NumEdit, SeparatorsAndRefusedCharacters)
{
    FEdit->setFocus();
    FEdit->selectAll();
    QTest::keyClicks(FEdit, "1,5");
    EXPECT_EQ(FEdit->Text(), "1.5");
    // A second separator, in either form, and letters are refused.
    QTest::keyClicks(FEdit, ".,a2");
    EXPECT_EQ(FEdit->Text(), "1.52");
    // A separator that replaces the selected one is the only one.
    FEdit->selectAll();
    QTest::keyClicks(FEdit, "+2,25");
    EXPECT_EQ(FEdit->Text(), "+2.25");
    EXPECT_DOUBLE_EQ(FEdit->Value(), 2.25);
}

TEST_F(NumEdit, TextThatIsNoNumberReadsMinValue)
{
    FEdit->SetMinValue(3);
    FEdit->SetMaxValue(10);
    FEdit->SetText("abc");
    EXPECT_DOUBLE_EQ(FEdit->Value(), 3);
    FEdit->SetText("");
    EXPECT_DOUBLE_EQ(FEdit->Value(), 3);
    FEdit->SetText("12");
    EXPECT_DOUBLE_EQ(FEdit->Value(), 12); // the text as it stands
    FEdit->RecheckValue();
    EXPECT_EQ(FEdit->Text(), "10.00");
}

TEST_F(NumEdit, StepsPrecisionAndEditorState)
{
    FEdit->SetMaxValue(10);
    FEdit->SetValue(9.5);
    QTest::keyClick(FEdit, Qt::Key_Up);
    EXPECT_EQ(FEdit->Text(), "10.00");
    FEdit->SetIncrement(3);
    QTest::keyClick(FEdit, Qt::Key_Down);
    EXPECT_EQ(FEdit->Text(), "7.00");
    FEdit->SetPrecision(0);
    EXPECT_EQ(FEdit->Text(), " 7"); // width 2
    FEdit->setReadOnly(true);
    QTest::keyClick(FEdit, Qt::Key_Up);
    EXPECT_EQ(FEdit->Text(), " 7"); // width 2
    FEdit->setReadOnly(false);

    // Without the editor the text cannot be typed in or pasted over; the steps go on.
    FEdit->SetEditorEnabled(false);
    QApplication::clipboard()->setText("5");
    FEdit->setFocus();
    FEdit->selectAll();
    QTest::keyClicks(FEdit, "4");
    QTest::keyClick(FEdit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(FEdit, Qt::Key_Backspace);
    EXPECT_EQ(FEdit->Text(), " 7"); // width 2
    QTest::keyClick(FEdit, Qt::Key_Up);
    EXPECT_EQ(FEdit->Text(), "10");
    FEdit->SetEditorEnabled(true);
    FEdit->selectAll();
    QTest::keyClick(FEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FEdit->Text(), "5");
}

TEST(IntegerEdit, KeepsOnlyDigits)
{
    TQorIntegerEdit edit;
    edit.show();
    QApplication::clipboard()->setText("12a-3");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "123");
    EXPECT_EQ(edit.Value(), 123);
    EXPECT_EQ(edit.cursorPosition(), 3);
    QTest::keyClicks(&edit, "-4x5");
    EXPECT_EQ(edit.text(), "12345");
    edit.clear();
    EXPECT_EQ(edit.Value(), -1);
    edit.SetValue(42);
    EXPECT_EQ(edit.text(), "42");
    edit.SetValue(-5);
    EXPECT_EQ(edit.text(), "");
}
