#pragma once

// The worker of one output data set of a calculated column. The column queues
// jobs (rows to evaluate, rows to delete); the worker evaluates them with the
// column's expression over the run's bundle and hands every evaluated job
// back to the thread that created it, where it is written into the output
// data set. A long job of appended or overwritten rows is handed back in
// parts (PartRows), each written while the worker evaluates the next; the
// output ends as one hand-back of the whole job leaves it, and the owner
// hears of the job once, with its last part. A job stopped part-way leaves
// the parts written before. In synchronous mode no thread is started: every
// job is evaluated and written before AddJob returns.
//
// The output data set is calculation-pending from the moment a job is queued
// until the worker has settled (no job, inputs neither recording nor
// computing) and the last of its jobs was written, on the creating thread, so
// a reader that sees the flag clear sees every row. A settled worker waits a
// while for more work before its thread ends, so that a run's rows arriving
// one by one do not start a thread each.
//
// Lock rule: one mutex guards the queue, the completed list, the parts in
// flight and the run state, so a job queued while the worker decides to end
// is never left behind; it is never held while a row is evaluated, a job
// written or a hand-back posted (a worker waiting for a part to be written
// waits on it, released, with a time limit). The callback has its own mutex, taken alone, and so is the
// evaluation lock that the workers of one expression share.
//
// Threads: Start, AddJob, Stop and the destructor on the creating thread; the
// worker evaluates; hand-backs arrive on the creating thread.

#include "DataSources/Calculated/ZCalculationJob.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Threads/ZThreadCompletionArgs.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ICalculationThreadOwner;
class ZDataSet;
template <class T> class ZThreadCompletionCallback;

namespace ZCalculationSupport {
class ICalculationExpression;
}
namespace ZData {
class IDataBundlenD;
}

class ZCalculationThread : public QThread
{
public:
    // Rows of one chunk offered by QueueJobInChunks.
    static constexpr uint32_t ChunkRows = 500000;
    // Rows the worker asks the expression for at a time.
    static constexpr int PieceRows = 4096;
    // Rows of a long job that the worker hands back as a part of its own
    // (2 MiB of records per store), so that the creating thread writes them
    // while they are still in the processor's cache and while the worker
    // evaluates the next part, instead of the whole job from memory once it
    // is done. Appended and overwritten rows only.
    static constexpr int PartRows = int((uint32_t(2) << 20) / sizeof(ZDataValue));
    // How long the worker, with a part ready, waits for the creating thread
    // to write the part before; past that it keeps the rows and goes on
    // without waiting for the rest of the job (the creating thread may be
    // busy, or waiting for the evaluation lock the worker holds).
    static constexpr int PartWaitMilliseconds = 50;
    // How long an idle worker waits for its inputs to settle before it looks
    // again; a queued job or Stop wakes it at once.
    static constexpr int IdlePollMilliseconds = 250;
    // The evaluator's answer for a row that a column function's running
    // state has already gone past.
    static constexpr int RowsOutOfOrderStatus = 6;
    // How long a settled worker waits for more work before its thread ends.
    static constexpr int ParkMilliseconds = 2000;

    ZCalculationThread(bool synchronous, ICalculationThreadOwner* owner);
    // Stops the worker, waiting until it has left, and drops both job lists.
    ~ZCalculationThread() override;
    ZCalculationThread(const ZCalculationThread&) = delete;
    ZCalculationThread& operator=(const ZCalculationThread&) = delete;

    // The owner told of every block written (until it answers that it needs
    // no more); an owner with new edits to replay sets itself again. Creating
    // thread.
    void SetOwner(ICalculationThreadOwner* owner) { m_owner = owner; }

    // Takes the three (not owned) and starts the worker; false, changing
    // nothing, while the worker runs.
    bool Start(ZCalculationSupport::ICalculationExpression* expression, ZData::IDataBundlenD* bundle,
               ZDataSet* dataSet);
    // Ends the worker and waits until it has left (however long its current
    // row takes: the bundle it reads may be released next), drops both job
    // lists and clears the output's calculation-pending flag. Jobs queued
    // afterwards wait for the next Start. True.
    bool Stop();
    // Queues a job, merged into the last queued one when the merge rule
    // allows; a settled worker is woken, and one whose thread has ended since
    // the last Start is started again.
    void AddJob(int32_t kind, uint32_t first, uint32_t last, bool liveData, bool usesTM);
    // Offers first to last in chunks of ChunkRows as AddJob does; refuses
    // (false, nothing queued) a range whose first row is after its last.
    bool QueueJobInChunks(int32_t kind, uint32_t first, uint32_t last, bool liveData, bool usesTM);

    // Merges incoming into queued when both are of one kind other than
    // DeleteRows and their rows overlap or touch; liveData is ORed.
    static bool MergeJob(ZCalculationJob& queued, const ZCalculationJob& incoming);

    bool IsSynchronous() const { return m_synchronous; }
    // The output counts its rows itself (its independent values are the row
    // indexes): the written independent values are the rows' indexes, whatever
    // the evaluation gave (a row number counted from 1, say). Creating thread.
    void SetRowIndexIndependent(bool rowIndex) { m_rowIndexIndependent = rowIndex; }
    // The workers of one expression share this lock, so that one job at a
    // time evaluates it (an evaluation writes into the expression's tree).
    // Taken alone, around a job's rows. Set before Start; not owned.
    void SetEvaluationLock(QMutex* lock) { m_evaluationLock = lock; }
    // The liveData of the job being written, while it is written.
    bool IsApplyingLiveData() const { return m_applyingLiveData; }
    // Jobs waiting for the worker (any thread).
    int GetPendingJobCount() const;
    // The worker loop is active (any thread).
    bool IsWorking() const;

protected:
    void run() override;

private:
    enum class Take
    {
        Job,
        Idle,
        Park,
        Exit
    };

    // Worker: the next job, or whether to wait or end.
    Take TakeJob(ZCalculationJob& job);
    // Worker: evaluates the job's rows; false when the worker was stopped.
    bool ProcessJob(ZCalculationJob& job);
    // Worker: every input's data set is settled (not recording, not computing).
    bool AllInputsIdle() const;
    void PostHandBack();
    // Worker: waits, settled, for the next job; false when the thread is to end.
    bool Park();
    // Creating thread.
    void OnJobCompleted(ZThreadCompletionArgs args);
    void DeliverCompletedJob();
    void ProcessJobInline(ZCalculationJob& job);
    ZData::DataError ApplyJob(ZCalculationJob& job, ZDataSet* dataSet);
    void StartWorker();
    // Clears calculation-pending once the worker has ended and every job it
    // evaluated was written.
    void ClearPendingWhenSettled();
    // Worker: the job's rows into its values, in pieces of PieceRows rows
    // evaluated into the worker's arrays (kept from job to job).
    void EvaluateRows(ZCalculationJob& job, bool checkStop);
    // Worker: hands back the rows of the job evaluated so far as a part of
    // it once the creating thread has written the part before (waited for
    // while waitForParts, which a wait that times out clears), and goes on in
    // fresh arrays; false when it kept the rows.
    bool HandBackPart(ZCalculationJob& job, int kept, const ZProvisionalCounts& provisional,
                      bool& waitForParts);
    // Worker: rows from an expression that gives points only, into the same
    // arrays; the number of rows given.
    int EvaluatePoints(ZCalculationJob& job, int row, int count);

    const bool m_synchronous;
    ICalculationThreadOwner* m_owner;
    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
    ZData::IDataBundlenD* m_bundle = nullptr;
    ZDataSet* m_dataSet = nullptr;
    bool m_applyingLiveData = false;
    bool m_rowIndexIndependent = false;
    QMutex* m_evaluationLock = nullptr;

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<ZCalculationJob> m_pendingJobs;
    QList<ZCalculationJob> m_completedJobs;
    // Parts of a job handed back and not written yet.
    int m_partsInFlight = 0;
    // The loop is active and has not decided to end.
    bool m_running = false;
    // Start stored the three pointers and no Stop came since.
    bool m_started = false;
    // The loop is settled and waits for work; it takes the next job without
    // a new thread.
    bool m_parked = false;
    std::atomic<bool> m_stopRequested{false};

    // The worker's arrays of one piece of rows.
    std::vector<quint8> m_rowStatus;
    std::vector<double> m_rowY;
    std::vector<uint32_t> m_rowYFlags;
    std::vector<double> m_rowX;
    std::vector<uint32_t> m_rowXFlags;
    std::vector<int> m_codes;
    std::vector<CalcPoint> m_points;

    QMutex m_callbackMutex;
    std::unique_ptr<ZThreadCompletionCallback<ZThreadCompletionArgs>> m_completionCallback;
};
