#pragma once

#include "Analysis/ZDataStatsCompleteArgs.h"
#include "Analysis/ZStatsAccumulator.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"

#include <QMutex>
#include <QReadWriteLock>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>

class IStatsPassContext;
namespace ZData {
class IDataRead;
}

// The worker that computes a column's statistics: passes over the column in
// blocks of at most 10,000 values, from scratch after a restart, or from the
// last examined value when values were appended (the running sums carry
// on). While the column's data set is still being filled it polls every
// 200 ms and posts a partial result after each block; otherwise it posts
// once per pass. Results reach the owner's thread through the completion
// callback. The columns are read only through their read interfaces, whose
// implementations guard their data.
//
// Thread rules: everything but run is called by the owner's thread. The
// input, partner and context must stay valid until the worker is destroyed
// or they are replaced.
class ZDataStatsCalculation : public QThread
{
public:
    static constexpr int BlockSize = 10000;
    static constexpr int PollIntervalMs = 200;
    // How long a restart or cancel waits for a running pass at most.
    static constexpr int PassWaitMs = 500;
    // How often a pass waiting for the context's read lock looks whether it
    // was stopped meanwhile.
    static constexpr int ReadLockPollMs = 20;

    explicit ZDataStatsCalculation(const QString& name);
    // Stops the thread and joins it, however long the pass in hand takes.
    ~ZDataStatsCalculation() override;
    ZDataStatsCalculation(const ZDataStatsCalculation&) = delete;
    ZDataStatsCalculation& operator=(const ZDataStatsCalculation&) = delete;

    void SetCompletionCallback(std::unique_ptr<ZThreadCompletionCallback<ZDataStatsCompleteArgs>> callback);
    void SetLinks(ZData::IDataRead* input, ZData::IDataRead* partner, IStatsPassContext* context);
    void SetIncludePreview(bool include);
    void SetResultList(const ZDataStatsList& list);
    // The pause between polls of a filling column (tests inject their own).
    void SetPollFunction(std::function<void(int)> poll);

    // Mode 0 or 1: a full pass from scratch; 3: an incremental pass over
    // the values appended since the last one. Starts the thread when needed.
    void Start(int mode);
    void SetCancel(bool cancel);
    bool IsStopping() const;
    // A full pass was asked for and has not ended yet (waiting or running).
    bool IsPassPending() const;

protected:
    void run() override;

private:
    void Compute();
    // Takes the lock for reading; false (not taken) when the pass is stopped,
    // restarted or cancelled while the owner's thread holds it for writing.
    bool LockReads(QReadWriteLock* lock);
    void ResetAccumulators();
    bool KeepPolling();
    void Post(const ZDataStatsList& list, bool complete, int progress);
    void Wake();

    const QString m_name;
    QMutex m_callbackMutex;
    std::unique_ptr<ZThreadCompletionCallback<ZDataStatsCompleteArgs>> m_callback;

    mutable QMutex m_state;
    QWaitCondition m_idleCondition;
    QWaitCondition m_passCondition;
    ZData::IDataRead* m_input = nullptr;
    ZData::IDataRead* m_partner = nullptr;
    IStatsPassContext* m_context = nullptr;
    std::function<void(int)> m_poll;
    ZDataStatsList m_result;
    ZDataStatsList m_lastComplete;
    ZStatsAccumulator m_accumulator;
    uint32_t m_examined = 0;
    uint32_t m_total = 0;
    bool m_more = false;
    bool m_busy = false;
    bool m_idle = false;
    // Sleeping between the polls of a filling column: new data wait for the
    // next poll instead of waking the thread (one pass per poll, not one per
    // appended block).
    bool m_polling = false;
    bool m_stop = false;
    bool m_restart = false;
    bool m_complete = false;
    bool m_cancel = false;
    bool m_includePreview = false;
    bool m_live = false;
};
