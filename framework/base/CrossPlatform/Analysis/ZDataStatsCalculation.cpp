/*
 * Computes a column's statistics on its own thread, block by block, and posts progress and final
 * lists through a callback. The owner's calls set flags under m_state; run reads them between
 * passes and decides whether to restart, continue, poll or sleep, while Compute rechecks them
 * around each block so a stop takes effect quickly. The running sums and m_examined survive
 * between passes, so appended values are added without rereading the earlier ones. The callback
 * has its own mutex, and lists are posted without m_state held.
 */
#include "Analysis/ZDataStatsCalculation.h"

#include "Analysis/IStatsPassContext.h"
#include "DataStore/DataSet/IDataRead.h"

#include <QMutexLocker>

#include <algorithm>

ZDataStatsCalculation::ZDataStatsCalculation(const QString& name)
    : m_name(name), m_result(ZDataStatsResult::FreshList()), m_lastComplete(m_result)
{
}

// Drops the callback first so that nothing more is delivered, then raises the stop flag and joins.
// The state lock is released before wait, because the thread needs it to see the flag and leave
// its loop.
ZDataStatsCalculation::~ZDataStatsCalculation()
{
    {
        QMutexLocker lock(&m_callbackMutex);
        m_callback.reset();
    }
    {
        QMutexLocker lock(&m_state);
        m_stop = true;
        m_idleCondition.wakeAll();
    }
    wait();
}

void ZDataStatsCalculation::SetCompletionCallback(
    std::unique_ptr<ZThreadCompletionCallback<ZDataStatsCompleteArgs>> callback)
{
    QMutexLocker lock(&m_callbackMutex);
    m_callback = std::move(callback);
}

void ZDataStatsCalculation::SetLinks(ZData::IDataRead* input, ZData::IDataRead* partner,
                                     IStatsPassContext* context)
{
    QMutexLocker lock(&m_state);
    m_input = input;
    m_partner = partner;
    m_context = context;
}

void ZDataStatsCalculation::SetIncludePreview(bool include)
{
    QMutexLocker lock(&m_state);
    m_includePreview = include;
}

void ZDataStatsCalculation::SetResultList(const ZDataStatsList& list)
{
    QMutexLocker lock(&m_state);
    m_result = list;
}

void ZDataStatsCalculation::SetPollFunction(std::function<void(int)> poll)
{
    QMutexLocker lock(&m_state);
    m_poll = std::move(poll);
}

bool ZDataStatsCalculation::IsStopping() const
{
    QMutexLocker lock(&m_state);
    return m_stop;
}

bool ZDataStatsCalculation::IsPassPending() const
{
    QMutexLocker lock(&m_state);
    return m_restart || m_busy;
}

void ZDataStatsCalculation::Wake()
{
    m_idleCondition.wakeAll();
}

// Sets flags for the thread and launches it on first use. A full request sets m_restart, an
// incremental one m_more; both are ignored after a stop or while cancelled. Repeated full requests
// before the restart is taken up merge into one.
void ZDataStatsCalculation::Start(int mode)
{
    QMutexLocker lock(&m_state);
    if (m_stop)
        return;
    const bool running = isRunning();
    if (mode == 0 || mode == 1) {
        if (m_restart) {
            Wake();
        } else if (!m_cancel) {
            m_restart = true;
            Wake();
            // Gives the running pass a limited time to notice the restart. The wait releases
            // m_state, without which the pass could not get far enough to see it.
            if (m_busy && running)
                m_passCondition.wait(&m_state, PassWaitMs);
        }
    } else if (mode == 3) {
        if (m_cancel)
            return;
        m_more = true;
        // Clearing m_idle lets the loop go past its sleeping branch. A thread in its timed poll
        // wait is not woken, as it looks at the column again when the interval ends.
        m_idle = false;
        if (!m_polling)
            Wake();
    } else {
        return;
    }
    if (!running)
        start(QThread::InheritPriority);
}

// Waits up to PassWaitMs for a running pass to end, so it can return while the pass is still busy.
void ZDataStatsCalculation::SetCancel(bool cancel)
{
    QMutexLocker lock(&m_state);
    m_cancel = cancel;
    if (cancel && m_busy) {
        Wake();
        m_passCondition.wait(&m_state, PassWaitMs);
    }
}

// The caller must hold m_state. The cancel flag is cleared too, so a restart supersedes an earlier
// cancel; m_live is left for Compute to set.
void ZDataStatsCalculation::ResetAccumulators()
{
    m_accumulator.Reset();
    m_result = ZDataStatsResult::FreshList();
    m_examined = 0;
    m_total = 0;
    m_more = false;
    m_complete = false;
    m_cancel = false;
    m_idle = false;
    m_lastComplete = m_result;
}

// The caller must hold m_state. An unfinished pass is retried, and a finished one is repeated just
// while the column is live.
bool ZDataStatsCalculation::KeepPolling()
{
    if (m_cancel)
        return false;
    if (!m_complete)
        return true;
    return m_live;
}

// Invoking under the mutex means that once SetCompletionCallback has returned, the old callback is
// neither running nor called again.
void ZDataStatsCalculation::Post(const ZDataStatsList& list, bool complete, int progress)
{
    QMutexLocker lock(&m_callbackMutex);
    if (m_callback)
        m_callback->Invoke(ZDataStatsCompleteArgs(list, complete, progress));
}

// Holds m_state except while computing or in the injected poll; the condition waits release it
// themselves. After each pass the order of the checks matters: stop, then restart, then idle, then
// more data, then polling, and last going idle.
void ZDataStatsCalculation::run()
{
    QMutexLocker lock(&m_state);
    while (!m_stop) {
        if (m_input) {
            lock.unlock();
            Compute();
            lock.relock();
        }
        // Releases Start or SetCancel, which may be waiting for the pass to end.
        m_passCondition.wakeAll();
        if (m_stop)
            break;
        // Tested before m_idle so that a restart also reaches a sleeping thread. The sums are
        // cleared here, between passes, when Compute is not using them.
        if (m_restart) {
            m_restart = false;
            ResetAccumulators();
            continue;
        }
        if (m_idle) {
            m_idleCondition.wait(&m_state);
            continue;
        }
        if (m_more) {
            m_more = false;
            continue;
        }
        if (KeepPolling()) {
            if (m_poll) {
                // Copied and called without the lock, so the owner can set flags or replace the
                // function meanwhile.
                std::function<void(int)> poll = m_poll;
                lock.unlock();
                poll(PollIntervalMs);
                lock.relock();
            } else {
                // Tells Start that this wait ends by itself and needs no wake for appended data.
                m_polling = true;
                m_idleCondition.wait(&m_state, PollIntervalMs);
                m_polling = false;
            }
            continue;
        }
        m_more = false;
        m_idle = true;
    }
}

// On true the caller holds the read lock and must release it, unless the lock is null; on false
// nothing is held.
bool ZDataStatsCalculation::LockReads(QReadWriteLock* lock)
{
    if (!lock)
        return true;
    // The owner's thread may hold the lock while it waits for this pass to
    // end; a pass that waited without looking would never see the stop.
    while (!lock->tryLockForRead(ReadLockPollMs)) {
        QMutexLocker state(&m_state);
        if (m_stop || m_restart || m_cancel)
            return false;
    }
    return true;
}

// Runs one pass: takes a copy of the links, asks the context for the rules, fixes the total, then
// adds blocks from m_examined up to that total. Values appended meanwhile wait for the next pass.
// Every exit clears m_busy, or later passes would return at once.
void ZDataStatsCalculation::Compute()
{
    ZData::IDataRead* input;
    ZData::IDataRead* partner;
    IStatsPassContext* context;
    ZStatsAccumulator::Rules rules;
    {
        QMutexLocker lock(&m_state);
        if (m_busy)
            return;
        if (m_stop || m_restart || m_cancel) {
            m_complete = true;
            return;
        }
        m_busy = true;
        input = m_input;
        partner = m_partner;
        context = m_context;
        rules.includePreview = m_includePreview;
    }
    // Ends a pass early. Passing false leaves m_complete untouched, so an unfinished pass is tried
    // again after the poll interval.
    auto endPass = [this](bool complete) {
        QMutexLocker lock(&m_state);
        m_busy = false;
        if (complete)
            m_complete = true;
    };

    const IStatsPassContext::Pass pass = context ? context->DescribePass() : IStatsPassContext::Pass();
    // A partner is read only if the context gives it a role; without a context no selection, area
    // or exclusion is requested here.
    const bool readPartner = partner != nullptr && pass.role != IStatsPassContext::NoPartner;
    rules.selection = pass.selection;
    rules.area = readPartner && pass.area;
    rules.partnerExcludes = readPartner && pass.role == IStatsPassContext::TimeOrIndex;
    QReadWriteLock* readLock = context ? context->GetReadLock() : nullptr;
    if (!LockReads(readLock)) {
        endPass(true);
        return;
    }
    uint32_t total = input->GetDataCount();
    // Abscissa and value are used in pairs, so the shorter column sets the limit: 500 values with
    // 480 abscissae give 480.
    if (readPartner && pass.role == IStatsPassContext::Abscissa)
        total = std::min(total, partner->GetDataCount());
    if (readLock)
        readLock->unlock();

    {
        QMutexLocker lock(&m_state);
        m_live = pass.live;
        m_total = total;
        if (m_examined > total) {
            // Values were deleted under the pass: what was summed is gone.
            ResetAccumulators();
            m_live = pass.live;
            m_total = total;
        }
        // Nothing new has arrived in a column that is not live, so the pass ends without posting
        // again. An empty column has m_examined 0 and goes on, so that its completion is still
        // posted.
        if (m_examined != 0 && m_examined == total && !pass.live) {
            m_busy = false;
            m_complete = true;
            return;
        }
    }

    QVector<ZDataValue> values;
    QVector<ZDataValue> partners;
    for (;;) {
        uint32_t start;
        ZStatsAccumulator working;
        {
            QMutexLocker lock(&m_state);
            if (m_stop || m_restart || m_cancel) {
                m_busy = false;
                m_complete = true;
                return;
            }
            if (m_examined >= total)
                break;
            start = m_examined;
            // The block is added to a copy outside the lock. If the pass is broken off,
            // m_accumulator still matches m_examined and can be continued later.
            working = m_accumulator;
        }
        if (!LockReads(readLock)) {
            endPass(true);
            return;
        }
        // Released after the block's reads, whichever way they end.
        std::unique_ptr<QReadWriteLock, void (*)(QReadWriteLock*)> held(
            readLock, [](QReadWriteLock* lock) { lock->unlock(); });
        uint32_t got = std::min<uint32_t>(total - start, BlockSize);
        if (input->GetDataAtIndices(start, got, values) != ZData::DataError::NoError) {
            // The sums no longer match a prefix of the column: start over
            // at the next pass.
            QMutexLocker lock(&m_state);
            m_accumulator.Reset();
            m_examined = 0;
            m_busy = false;
            return;
        }
        if (got == 0 || values.isEmpty()) {
            endPass(false);
            return;
        }
        got = std::min<uint32_t>(got, uint32_t(values.size()));
        if (readPartner) {
            uint32_t partnerGot = got;
            if (partner->GetDataAtIndices(start, partnerGot, partners) != ZData::DataError::NoError) {
                endPass(false);
                return;
            }
            // Only rows present in both reads are used. With 1000 values and 990 partners, 990 are
            // added and the next block starts right after them.
            got = std::min<uint32_t>({got, partnerGot, uint32_t(partners.size())});
            if (got == 0) {
                endPass(false);
                return;
            }
        }
        // Released before the arithmetic, so writers are not held up while the block is summed.
        held.reset();
        working.AddBlock(values.constData(), readPartner ? partners.constData() : nullptr, int(got), rules);

        ZDataStatsList snapshot;
        int progress = 0;
        bool live;
        {
            QMutexLocker lock(&m_state);
            if (m_stop || m_restart || m_cancel) {
                m_busy = false;
                m_complete = true;
                return;
            }
            // New values make an earlier completion outdated. Clearing the flag lets the end of
            // the pass post again; a live column that has not grown keeps it set and posts
            // nothing.
            m_complete = false;
            m_accumulator = working;
            // Changed under the same lock as the accumulator, because the two must always describe
            // the same prefix of the column.
            m_examined = start + got;
            m_accumulator.FillList(m_result);
            // Progress goes out for the blocks before the last; the last
            // one's sums go out once, with the pass's completion below.
            live = m_live && m_examined < total;
            if (live) {
                snapshot = m_result;
                // The product needs 64 bits: 50,000,000 examined values times 100 is
                // 5,000,000,000, more than 32 bits hold. With 3000 of 4000 examined the result is
                // 75.
                progress = total == 0 ? 0 : int(uint64_t(m_examined) * 100 / total);
            }
        }
        if (live)
            Post(snapshot, false, progress);
    }

    ZDataStatsList final;
    bool post = false;
    {
        QMutexLocker lock(&m_state);
        if (m_examined == total && !m_complete) {
            // A selection that contains no values has no statistics, so the entries are marked
            // invalid. ExaminedCount is set valid afterwards, which still identifies the list as a
            // completed result.
            if (rules.selection && m_accumulator.GetCount() == 0) {
                for (ZPhysicalQuantity& entry : m_result)
                    entry.SetValid(false);
            }
            ZPhysicalQuantity examined(double(m_examined), ZData::UnitType(0));
            examined.SetValid(true);
            m_result[ZDataStatsResult::ExaminedCount] = examined;
            m_complete = true;
            final = m_result;
            m_lastComplete = m_result;
            post = true;
        }
        m_busy = false;
    }
    // Posted after the lock is released, from a copy, so the callback never runs with m_state
    // held.
    if (post)
        Post(final, true, 100);
}
