/*
 * Drives a progress dialog controller through counted ranges, cancelling and closing, and checks
 * the bar, the dialog's lifetime and the exceptions. A test opens a dialog, usually through the
 * fixture's Show, which also records the bar's values in m_values; then it begins a range, steps
 * through it and may end it. The outermost EndStepRange closes the dialog, so a raw dialog pointer
 * must not be used after it. The expected numbers follow from one rule: an outer range shares out
 * the bar's 100 units, and a nested range shares out one step of its parent.
 */
#include "Plot/ZProgressDialogController.h"

#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "fakes/FakeWorkspace.h"
#include "support/TestPicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the busy-overlay calls the controller makes on the workspace.
class OverlayWorkspace : public FakeWorkspace
{
public:
    void ShowBusyOverlay() override { ++shown; }
    void HideBusyOverlay() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
};

class ProgressDialogControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No pause between bar units, so tests that walk the bar through a hundred of them do not
        // wait. The timing test builds its own controller because it needs the default pause.
        m_controller.SetUnitPause(0);
        m_parent = std::make_unique<QWidget>();
    }

    // Shows the dialog and records every value its bar passes through.
    QProgressDialog* Show(bool cancelButton = true)
    {
        // The cast is unchecked: it holds only as long as the controller really creates a
        // QProgressDialog.
        auto* dialog = static_cast<QProgressDialog*>(
            m_controller.ShowProgressDialog(cancelButton, QStringLiteral("Kinetra"), QStringLiteral("Saving"),
                                            QStringLiteral("Cancel"), m_parent.get()));
        auto* bar = dialog->findChild<QProgressBar*>();
        // The signal reports each change of value, so a jump over several units shows up as a gap
        // in m_values.
        QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) { m_values.append(v); });
        // Drops what an earlier dialog of the same test recorded; the range test calls Show once
        // per case.
        m_values.clear();
        return dialog;
    }

    // Both ends are included: Run(1, 3) gives 1, 2, 3. A start above the end gives an empty list.
    static QVector<int> Run(int from, int to)
    {
        QVector<int> run;
        for (int v = from; v <= to; ++v)
            run.append(v);
        return run;
    }

    ZProgressDialogController m_controller;
    // Members go in reverse order, so this widget is destroyed before the controller that was
    // given it as a parent.
    std::unique_ptr<QWidget> m_parent;
    QVector<int> m_values;
};

} // namespace

TEST_F(ProgressDialogControllerTest, RangeMovesTheBarOneUnitAtATimeThenAcceptsAndCloses)
{
    struct Case
    {
        int steps;
        QVector<int> stops; // bar value after each step
    };
    // A stop is the exact position with its fraction dropped: three steps of 33.33 show 33 and 66,
    // yet the last must still reach 100.
    const Case cases[] = {{4, {25, 50, 75, 100}}, {3, {33, 66, 100}}, {1, {100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // A QPointer turns null when the dialog is destroyed. The check after EndStepRange relies
        // on that, so the dialog must be gone by the time that call returns.
        QPointer<QProgressDialog> dialog = Show();
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        ProgressCounter counter{c.steps, 0};
        m_controller.BeginStepRange(&counter);
        EXPECT_DOUBLE_EQ(m_controller.CurrentStepSize(), 100.0 / c.steps);
        for (int i = 0; i < c.steps; ++i) {
            m_controller.Step(&counter);
            EXPECT_EQ(dialog->value(), c.stops[i]);
        }
        // Every unit on the way was shown, none skipped or repeated.
        EXPECT_EQ(m_values, Run(1, 100));
        m_controller.EndStepRange(true);
        // The spy keeps its own records, so the count can be read although the dialog no longer
        // exists.
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_TRUE(dialog.isNull());
        // -1 means that no range is open.
        EXPECT_EQ(m_controller.CurrentStepSize(), -1.0);
    }
}

// The inner range fills the outer step that is under way, from 25 to 50. The outer Step after it
// reports that same quarter as done, so moving the bar again would count the work twice.
TEST_F(ProgressDialogControllerTest, OuterStepAfterACompletedInnerRangeDoesNotMoveTheBar)
{
    QProgressDialog* dialog = Show();
    ProgressCounter outer{4, 0};
    ProgressCounter inner{2, 0};
    m_controller.BeginStepRange(&outer);
    m_controller.Step(&outer);
    EXPECT_EQ(dialog->value(), 25);
    m_controller.BeginStepRange(&inner);
    EXPECT_DOUBLE_EQ(m_controller.CurrentStepSize(), 12.5);
    m_controller.Step(&inner);
    // 25 + 12.5 is 37.5, shown as 37. The half is not lost, or the next step would end at 49.
    EXPECT_EQ(dialog->value(), 37);
    m_controller.Step(&inner);
    EXPECT_EQ(dialog->value(), 50);
    m_controller.EndStepRange(true);
    EXPECT_EQ(dialog->value(), 50); // an inner range's end does not close anything
    m_controller.Step(&outer);
    EXPECT_EQ(dialog->value(), 50);
    // The outer range goes on from where the inner one left the bar.
    m_controller.Step(&outer);
    EXPECT_EQ(dialog->value(), 75);
}

TEST_F(ProgressDialogControllerTest, OuterStepAfterAPartlyDoneInnerRangeShowsOnlyTheRest)
{
    QProgressDialog* dialog = Show();
    ProgressCounter outer{2, 0};
    ProgressCounter inner{4, 0};
    m_controller.BeginStepRange(&outer);
    m_controller.BeginStepRange(&inner);
    m_controller.Step(&inner); // 12.5 of the outer step's 50
    EXPECT_EQ(dialog->value(), 12);
    m_controller.EndStepRange(true);
    // The outer step adds only the missing 37.5, from 12.5 up to its own end at 50.
    m_controller.Step(&outer);
    EXPECT_EQ(dialog->value(), 50);
}

TEST_F(ProgressDialogControllerTest, StepsWithNothingToCountOrNoDialogDoNothing)
{
    ProgressCounter none{0, 0};
    ProgressCounter four{4, 0};
    // No dialog yet.
    m_controller.BeginStepRange(&four);
    m_controller.Step(&four);
    m_controller.EndStepRange(true);
    // Nothing of a range run without a dialog may remain, or it would become the parent of the
    // next dialog's first range.
    EXPECT_EQ(m_controller.CurrentStepSize(), -1.0);

    QProgressDialog* dialog = Show();
    m_controller.BeginStepRange(&four);
    // The open range has four steps, but the counter passed in matters too: one with a zero total,
    // or none, leaves the bar alone.
    m_controller.Step(&none);
    m_controller.Step(nullptr);
    EXPECT_EQ(dialog->value(), 0);
    EXPECT_TRUE(m_values.isEmpty());
    // A range of no steps divides nothing: its steps move nothing either.
    m_controller.BeginStepRange(&none);
    // Zero and not -1: the range counts as open even though it has no steps.
    EXPECT_EQ(m_controller.CurrentStepSize(), 0.0);
}

TEST_F(ProgressDialogControllerTest, UnbalancedRangesNeverPassTheEndOfTheBar)
{
    QProgressDialog* dialog = Show();
    ProgressCounter two{2, 0};
    m_controller.BeginStepRange(&two);
    // Five steps of 50 would add up to 250; the bar has to stop at 100.
    for (int i = 0; i < 5; ++i)
        m_controller.Step(&two);
    EXPECT_EQ(dialog->value(), 100);
    // More ends than begins: the first closes, the others find no dialog.
    m_controller.EndStepRange(true);
    m_controller.EndStepRange(true);
    m_controller.EndStepRange(false);
    EXPECT_EQ(m_controller.GetDialog(), nullptr);
}

TEST_F(ProgressDialogControllerTest, ClickingCancelThrowsFromTheNextStep)
{
    QProgressDialog* dialog = Show();
    dialog->show();
    ProgressCounter outer{4, 0};
    m_controller.BeginStepRange(&outer);
    m_controller.Step(&outer);
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancel pressed between ranges: a new range still opens, its first
    // step throws.
    ProgressCounter inner{3, 0};
    m_controller.BeginStepRange(&inner);
    // The exception leaves both ranges without their end, so CloseProgressDialog has to work while
    // ranges are still open.
    EXPECT_THROW(m_controller.Step(&inner), ProgressCancelException);
    m_controller.CloseProgressDialog();
    EXPECT_EQ(m_controller.GetDialog(), nullptr);
}

TEST_F(ProgressDialogControllerTest, WithoutCancelButtonTheDialogHasNone)
{
    QProgressDialog* dialog = Show(false);
    EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    // Showing again while one is up gives the same dialog.
    EXPECT_EQ(m_controller.ShowProgressDialog(true, {}, {}, {}, nullptr), dialog);
}

TEST_F(ProgressDialogControllerTest, BusyOverlayFollowsTheDialog)
{
    OverlayWorkspace workspace;
    SetProgressSink(&workspace);
    Show();
    EXPECT_EQ(workspace.shown, 1);
    m_controller.CloseProgressDialog();
    EXPECT_EQ(workspace.hidden, 1);
    // The sink points to a local object, so it is taken back before the workspace is destroyed.
    // The checks above use EXPECT, which does not return early, so this line is reached even when
    // a count is wrong.
    SetProgressSink(nullptr);
}

TEST_F(ProgressDialogControllerTest, StepsNeverWaitSoAnOpenOfManyEntriesIsNotSlowedDown)
{
    // A document of a crafted entry count reports a step per entry; a pause
    // per step (5 ms once) would make 4000 steps last 20 s.
    ZProgressDialogController controller;
    controller.ShowProgressDialog(true, {}, {}, {}, m_parent.get());
    ProgressCounter many{4000, 0};
    controller.BeginStepRange(&many);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < many.total; ++i)
        controller.Step(&many);
    // The limit allows less than 1 ms per step on average, so even a pause of 1 ms would fail.
    EXPECT_LT(timer.elapsed(), 4000);
    controller.EndStepRange(true);
}

TEST_F(ProgressDialogControllerTest, CancelEndsACancellableOperationAtItsNextStep)
{
    struct Case
    {
        bool cancelButton;
        bool ends;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelButton);
        Show(c.cancelButton);
        ProgressCounter ten{10, 0};
        m_controller.BeginStepRange(&ten);
        m_controller.Step(&ten);
        // Has the effect of a click on the button: the next Step throws. A dialog shown without
        // the button ignores it.
        m_controller.Cancel();
        if (c.ends)
            EXPECT_THROW(m_controller.Step(&ten), ProgressCancelException);
        else
            EXPECT_NO_THROW(m_controller.Step(&ten));
        // The range is still open here. Without this call the next case would get the same dialog
        // back, with the wrong button setting.
        m_controller.CloseProgressDialog();
    }
    // Without a dialog there is nothing to cancel.
    m_controller.Cancel();
}

TEST_F(ProgressDialogControllerTest, PictureOfTheBarHalfWay)
{
    QProgressDialog* dialog = Show();
    dialog->resize(300, 80);
    ProgressCounter two{2, 0};
    m_controller.BeginStepRange(&two);
    m_controller.Step(&two);
    auto* bar = dialog->findChild<QProgressBar*>();
    const QImage image = dialog->grab().toImage();
    QTemporaryDir folder;
    SaveTestPicture(image, QStringLiteral("progress.png"), folder);
    // The bar's filled part is the highlight colour up to about its middle,
    // the rest is not.
    const QRect r = bar->geometry();
    const QColor highlight = dialog->palette().color(QPalette::Highlight);
    // Styles shade the fill, so hue is compared with some slack. The saturation floor rules out
    // greys, which have no usable hue.
    auto isFill = [&](int x) {
        const QColor c = image.pixelColor(x, r.center().y());
        return std::abs(c.hue() - highlight.hue()) < 20 && c.saturation() > 80;
    };
    // The samples lie at a quarter and three quarters of the width, well away from the fill's edge
    // at the middle.
    EXPECT_TRUE(isFill(r.left() + r.width() / 4));
    EXPECT_FALSE(isFill(r.left() + r.width() * 3 / 4));
}
