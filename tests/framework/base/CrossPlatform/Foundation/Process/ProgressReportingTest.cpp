/*
 * Checks the functions that report the progress of a task to a globally installed sink. A
 * recording workspace serves as the sink and writes down each begin, step and end with its
 * counter, and it can throw at a chosen step to play a cancelling user. The fixture removes the
 * sink after each test.
 */
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// A workspace that records the progress it receives and cancels on request.
class RecordingWorkspace : public IWorkspace
{
public:
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}
    void ShowProgress(bool, const QString&, const QString&) override {}
    void CloseProgress() override {}
    void NewDocumentCreated() override {}
    void PrepareForReset() override {}
    void ResetDone() override {}
    void BeginProgressTask(const ProgressCounter& c) override { Record("begin", c); }
    void EndProgressTask(const ProgressCounter& c) override { Record("end", c); }
    void ProgressStepDone(const ProgressCounter& c) override
    {
        // The step is logged before a possible throw, so the cancelled step appears in the log as
        // well.
        Record("step", c);
        if (cancelAtStep == c.done)
            throw ProgressCancelException();
    }

    QStringList log;
    // The counters here start at 0 and only grow, so -1 never matches and nothing is cancelled
    // unless a test asks for it.
    int cancelAtStep = -1;

private:
    void Record(const char* what, const ProgressCounter& c)
    {
        log << QStringLiteral("%1 %2/%3").arg(QLatin1String(what)).arg(c.done).arg(c.total);
    }
};

class ProgressReportingTest : public ::testing::Test
{
protected:
    // The sink points to this fixture's workspace, so it has to be cleared before the workspace is
    // destroyed.
    void TearDown() override { SetProgressSink(nullptr); }
    RecordingWorkspace workspace;
};

TEST_F(ProgressReportingTest, SinkSeesBeginEachCountedStepAndEnd)
{
    SetProgressSink(&workspace);
    ProgressCounter counter{3};
    ReportProgressBegin(counter);
    for (int i = 0; i < 3; ++i)
        ReportProgressStep(counter);
    ReportProgressEnd(counter);
    EXPECT_EQ(workspace.log, QStringList({"begin 0/3", "step 1/3", "step 2/3", "step 3/3", "end 3/3"}));
}

TEST_F(ProgressReportingTest, WithoutSinkNothingIsCounted)
{
    ProgressCounter counter{4};
    ReportProgressBegin(counter);
    ReportProgressStep(counter);
    ReportProgressEnd(counter);
    // Without a sink the counter itself stays at 0; steps are not counted and then dropped.
    EXPECT_EQ(counter.done, 0);
    EXPECT_TRUE(workspace.log.isEmpty());
}

TEST_F(ProgressReportingTest, CancellationFromTheSinkReachesTheCaller)
{
    SetProgressSink(&workspace);
    workspace.cancelAtStep = 2;
    ProgressCounter counter{5};
    int stepsDone = 0;
    EXPECT_THROW(
        {
            for (; stepsDone < 5; ++stepsDone)
                ReportProgressStep(counter);
        },
        ProgressCancelException);
    // The second report throws before ++stepsDone runs, so only one step is complete. The counter
    // already stands at 2, because it is raised before the sink is called.
    EXPECT_EQ(stepsDone, 1);
    EXPECT_EQ(counter.done, 2);
}

} // namespace
