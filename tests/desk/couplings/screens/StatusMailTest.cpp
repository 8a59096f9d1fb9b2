// The status-mail form under offscreen: a frame per entry, dates set and cleared straight
// into the caller's list, OK and cancel through the documents list's hook, and "Open e-mail".
#include "common/UserInteraction.h"
#include "common/controls/QorDatePickerEdit.h"
#include "common/dmInstance.h"
#include "desk/couplings/screens/fmEditStatusMail.h"
#include "desk/couplings/screens/fmStatusMail.h"
#include "domain/dmDataParent.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace testsupport;

namespace {

// Checks that the status-mail form edits the caller's list directly and reports OK or cancel
// through its return value. The fixture opens a database per backend, makes a data module on it,
// and fills a list of three entries of which only the second has a reply date. A document opener
// that records file names stands in for opening mails. One test drives the form itself; the other
// goes through the function that StatusMailScherm returns and answers the modal dialog.
class StatusMailTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // A backend that is absent skips the test, unless it is marked as required, in which case
        // its absence is a failure.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FData.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        TmodDataParent::SetDocumentOpener([this](void*, const QString& File) {
            FGeopend << File;
            return true;
        });
        FLijst = {{"1", {0, "politie@noord.nl", "Politie Noord", 0, 11}},
                  {"2", {EncodeDateTime(2024, 3, 4, 9, 30, 0, 0), "brandweer@veilig.nl", "Brandweer", 1, 12}},
                  {"3", {0, "ggd@regio.nl", "GGD Regio", 0, 13}}};
    }
    void TearDown() override
    {
        // The opener is static and captures this fixture, so it has to go before the fixture does.
        TmodDataParent::SetDocumentOpener(nullptr);
        // TearDown also runs after a skipped SetUp, when there is no data module yet.
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
    }

    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FData;
    TStatusMailList FLijst;
    QStringList FGeopend;
};

TEST_P(StatusMailTest, AFramePerEntryEditingTheListInPlace)
{
    TfrmStatusMail form(*FData);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Status E-mail"));
    form.UpdateSbxStatusMailList(-1, QStringLiteral("/tmp/advies.msg"), FLijst);
    // A second fill replaces the frames.
    form.UpdateSbxStatusMailList(-1, QStringLiteral("/tmp/advies.msg"), FLijst);
    const QList<TsfmEditStatusMail*> frames = form.Frames();
    ASSERT_EQ(frames.size(), 3);
    for (int i = 0; i < 3; ++i) {
        TsfmEditStatusMail* f = Child<TsfmEditStatusMail>(form, QStringLiteral("editStatusMail%1").arg(i));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->lblSentTo()->text(), FLijst[std::size_t(i)].second.FName);
        // Only the entry at index 1 has a date, so only its box starts ticked.
        EXPECT_EQ(f->txtDateReply()->Checked(), i == 1);
        EXPECT_GE(f->minimumWidth(), 300);
    }
    EXPECT_EQ(frames[1]->txtDateReply()->Date(), QDate(2024, 3, 4));
    form.show();
    // The frames have their final positions only after the layout has run for the shown window,
    // which the comparisons of y depend on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // In the order of the list, top to bottom.
    EXPECT_LT(frames[0]->y(), frames[1]->y());
    EXPECT_LT(frames[1]->y(), frames[2]->y());
    form.grab().save(QDir::temp().filePath(QStringLiteral("i51-statusmail.png")));

    // A date set goes into the entry at once; clearing the box makes it 0 (no reply).
    TsfmEditStatusMail* politie = frames[0];
    // This entry has no reply yet, so the click ticks the box before a date is set.
    politie->txtDateReply()->CheckBox()->click();
    politie->txtDateReply()->DateEdit()->setDate(QDate(2024, 3, 6));
    EXPECT_EQ(DateTimeToQDate(FLijst[0].second.FDateReply), QDate(2024, 3, 6));
    // This box started ticked, so a single click clears it.
    frames[1]->txtDateReply()->CheckBox()->click();
    EXPECT_EQ(FLijst[1].second.FDateReply, 0);
    // Filling alone changes nothing: the reply's time of day stays.
    FLijst[1].second.FDateReply = EncodeDateTime(2024, 3, 4, 9, 30, 0, 0);
    // This fill replaces the frames again; the pointers in frames must not be used after it.
    form.UpdateSbxStatusMailList(-1, QString(), FLijst);
    EXPECT_EQ(FLijst[1].second.FDateReply, EncodeDateTime(2024, 3, 4, 9, 30, 0, 0));
}

TEST_P(StatusMailTest, OkCancelAndOpenEmail)
{
    const TStatusMailScherm scherm = StatusMailScherm();
    const QString mail = QDir::temp().filePath(QStringLiteral("advies DH-2024-001.msg"));
    bool gevuld = false;
    OnNextModal([&](QWidget& Dialog) {
        auto& form = static_cast<TfrmStatusMail&>(Dialog);
        // Noted while the dialog is open, because the frames are gone once it has closed. The 2 is
        // the area passed to scherm below.
        gevuld = form.Frames().size() == 3 && form.HuidigGebied() == 2;
        QTest::mouseClick(Child<QPushButton>(form, QStringLiteral("btnOpenEmail")), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(form, QStringLiteral("btnOK")), Qt::LeftButton);
    });
    EXPECT_TRUE(scherm(*FData, 2, 1, mail, FLijst, nullptr));
    EXPECT_TRUE(gevuld);
    EXPECT_EQ(FGeopend, QStringList{mail});
    TfrmStatusMail* form = nullptr;
    OnNextModal([&](QWidget& Dialog) {
        form = static_cast<TfrmStatusMail*>(&Dialog);
        // The first entry starts at 0, so ticking its box is what puts a date in the list.
        form->Frames().value(0)->txtDateReply()->CheckBox()->click();
        QTest::mouseClick(Child<QPushButton>(Dialog, QStringLiteral("btnAnnuleren")), Qt::LeftButton);
    });
    EXPECT_FALSE(scherm(*FData, 1, 1, mail, FLijst, nullptr));
    // The date went into the list at once (the caller stores only on OK); the frames are gone.
    EXPECT_GT(FLijst[0].second.FDateReply, 0);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->Frames().isEmpty());
    // The closed form still exists after scherm returns, and the test deletes it here.
    delete form;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, StatusMailTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());
