#pragma once

#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "Foundation/Threads/ZThreadCompletionArgs.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class ZSelectionManager;

namespace ZData {
class ISelectionBundle;
class ISelectionColumnReader;
} // namespace ZData

// The background worker of a two-column (rectangle) selection: scans both
// columns for the runs of consecutive samples whose values lie inside both
// value ranges, and hands the runs and a summary back to the thread that
// created it, where they are installed as internal index-range selections in
// the sets of both columns. A newer request, a removal or a stop abandons a
// running scan within a few hundred samples. Queue, Stop, Cancel, ForgetReader and the
// destructor run on the creating thread; the destructor waits for the worker.
class ZSelectionThread : public QThread
{
public:
    // The result handed to the creating thread.
    class ZUpdateSelectionArgs : public ZThreadCompletionArgs
    {
    public:
        ZSelection first;
        ZSelection second;
        ZSelectionResult result;
        // The count of forgotten readers when the scan ended: a result that
        // reached its thread after a reader of it was forgotten is dropped.
        uint64_t forgotten = 0;
    };

    // Block size of the column reads.
    static constexpr uint32_t BlockSize = 10000;

    explicit ZSelectionThread(ZSelectionManager& manager);
    ~ZSelectionThread() override;
    ZSelectionThread(const ZSelectionThread&) = delete;
    ZSelectionThread& operator=(const ZSelectionThread&) = delete;

    // Replaces the request (abandoning a scan in progress) and starts or wakes
    // the worker.
    void Queue(const ZSelection& first, const ZSelection& second, ZData::ISelectionColumnReader* firstReader,
               ZData::ISelectionColumnReader* secondReader);
    // Tells the worker to end and waits at most waitMs for it; empties the run
    // list. Whether the worker ended within the wait.
    bool Stop(unsigned long waitMs = 5000);
    // Abandons the scan in progress (any thread).
    void Cancel();
    // The reader is about to go: a scan that reads it is abandoned and waited
    // for, and the request no longer holds it.
    void ForgetReader(const ZData::ISelectionColumnReader* reader);

    // A copy of the runs that the last scan found.
    std::vector<ZSelection> GetRuns() const;
    // Whether no request waits or is being scanned: the worker waits for a
    // request, or has not started or has ended.
    bool IsIdle() const;

protected:
    void run() override;

private:
    // Worker thread.
    void Scan();
    uint32_t FindMiddlePoint(uint32_t count, uint32_t defaultIndex, const ZDataValue lastValues[2],
                             ZDataValue middleValues[2],
                             const ZData::ISelectionColumnReader* readers[2]) const;
    // Creating thread (the worker when the creating thread has no message queue).
    void OnScanCompleted(ZUpdateSelectionArgs args);
    // Replaces the selections of the selection's column in the bundle's scope
    // by the selection and the runs; maps the selection's indices when the
    // bundle's input has an index mapping. Time and index columns take no runs
    // when they are the first column.
    void InstallRuns(ZData::ISelectionBundle& bundle, ZSelection& selection, const ZSelection& second,
                     bool firstColumn);
    bool Abandoned() const { return m_abandon.load(std::memory_order_relaxed); }
    // Under m_mutex: refreshes the flag the scan polls.
    void UpdateAbandon();

    ZSelectionManager& m_manager;
    ZSelection m_first;
    ZSelection m_second;
    ZData::ISelectionColumnReader* m_firstReader = nullptr;
    ZData::ISelectionColumnReader* m_secondReader = nullptr;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_scanEnded;
    bool m_stop = false;
    bool m_pending = false;
    bool m_cancel = false;
    // stop || pending || cancel, for the scan's lock-free check between chunks.
    std::atomic<bool> m_abandon{false};
    bool m_workerActive = false;
    // Counts the ForgetReader calls that dropped a reader of the request or
    // of the scan.
    uint64_t m_forgotten = 0;
    bool m_idle = true;
    // The readers of the scan in progress (null when none runs).
    const ZData::ISelectionColumnReader* m_scanReaders[2] = {nullptr, nullptr};
    std::vector<ZSelection> m_runs;
    QMutex m_callbackMutex;
    std::unique_ptr<ZThreadCompletionCallback<ZUpdateSelectionArgs>> m_callback;
};
