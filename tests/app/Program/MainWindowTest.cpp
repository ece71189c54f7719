/*
 * Tests the main window's progress dialog and document hooks with the window built directly,
 * without a program lifecycle around it. The progress tests call the free ReportProgress
 * functions, which take no window: they reach it through the global sink, and a living MainWindow
 * is that sink. Each window is therefore a local whose scope decides when the sink is set and
 * cleared.
 */
#include "Program/MainWindow.h"
#include "Foundation/ProgressCancelException.h"
#include "Foundation/ProgressReporting.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>

namespace {

QPushButton* CancelButton(const MainWindow& window)
{
    const auto* dialog = window.findChild<QProgressDialog*>();
    return dialog ? dialog->findChild<QPushButton*>() : nullptr;
}

TEST(MainWindowProgress, CancelButtonStopsTheOperationAtItsNextStep)
{
    MainWindow window(QString(), nullptr);
    window.ShowProgress(true, QStringLiteral("Saving"), QStringLiteral("Saving the game"));
    ProgressCounter counter{3, 0};
    ReportProgressBegin(counter);
    ReportProgressStep(counter);
    QPushButton* cancel = CancelButton(window);
    ASSERT_NE(cancel, nullptr);
    // click() runs the connected slots before it returns, yet nothing is thrown here; the
    // cancellation surfaces in the next ReportProgressStep.
    cancel->click();
    EXPECT_THROW(ReportProgressStep(counter), ProgressCancelException);
    window.CloseProgress();
    EXPECT_FALSE(window.IsShowingProgress());
    // Without a dialog a step simply counts.
    EXPECT_NO_THROW(ReportProgressStep(counter));
}

TEST(MainWindowProgress, OperationThatCannotBeCancelledHasNoCancelButton)
{
    MainWindow window(QString(), nullptr);
    window.ShowProgress(false, QStringLiteral("Opening"), QStringLiteral("Opening the game"));
    // Checked first because CancelButton also returns null when there is no dialog at all.
    ASSERT_TRUE(window.IsShowingProgress());
    EXPECT_EQ(CancelButton(window), nullptr);
}

TEST(MainWindowDocument, NewDocumentAppliesTheDefaultDocument)
{
    int applied = 0;
    MainWindow window(QStringLiteral("/games/Run1.kn"), [&applied] { ++applied; });
    EXPECT_EQ(window.GetStartDocument(), QStringLiteral("/games/Run1.kn"));
    window.NewDocumentCreated();
    EXPECT_EQ(applied, 1);
    // Without a default document there is nothing to apply.
    MainWindow bare(QString(), nullptr);
    EXPECT_NO_THROW(bare.NewDocumentCreated());
}

TEST(MainWindowDocument, TheLastWindowGoneLeavesNoWorkspace)
{
    {
        MainWindow window(QString(), nullptr);
        EXPECT_EQ(GetProgressSink(), &window);
    }
    // The inner scope has destroyed the window, which must have withdrawn itself as sink.
    EXPECT_EQ(GetProgressSink(), nullptr);
}

} // namespace
