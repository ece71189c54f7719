/*
 * Scans two columns side by side on a worker thread and collects the runs of consecutive samples
 * whose values lie inside both of two selections. Queue stores a request and starts or wakes the
 * worker, run calls Scan for it, and Scan fills m_runs and passes its totals to OnScanCompleted,
 * which installs the runs in the selection sets and informs the selection manager. m_mutex guards
 * the request, the runs and the state flags. A reader has to be withdrawn with ForgetReader before
 * it is destroyed, because the scan uses it through a plain pointer.
 */
#include "DataStore/ZSelectionThread.h"

#include "DataStore/ISelectionBundle.h"
#include "DataStore/ISelectionColumnReader.h"
#include "DataStore/ISelectionInput.h"
#include "DataStore/ZSelectionManager.h"
#include "DataStore/ZSelectionSet.h"
#include "DataStore/ZSelectionTokenServices.h"
#include "Foundation/ZExperimentUIDManager.h"

#include <QMutexLocker>
#include <QVector>

#include <algorithm>

namespace {

constexpr int32_t kTimeSource = 1002;
constexpr int32_t kIndexSource = 1006;

// Value-range containment for two real bounds, held by value so that the
// scan keeps them in registers: the same answers as ZSelection::ContainsValue.
// The bounds are tested first: they reject NaN on their own, and a rectangle's
// samples come in long stretches that branch prediction follows.
struct RealRange
{
    explicit RealRange(const ZSelection& selection)
        : low(selection.GetLowValue().GetRawValue()), high(selection.GetHighValue().GetRawValue())
    {
    }

    // Must hold before a RealRange is built from a selection, since the constructor takes the raw
    // bounds without checking them.
    static bool Applies(const ZSelection& selection)
    {
        return selection.GetType() == ZSelection::ValueRange && selection.GetLowValue().IsRealNumber() &&
               selection.GetHighValue().IsRealNumber();
    }

    bool operator()(const ZDataValue& value) const
    {
        // The plain comparison comes before the tolerance because equal infinities subtract to
        // NaN, which would fail the second test. With x NaN both tests are false, and the negation
        // turns that into a rejection.
        const double x = value.GetRawValue();
        if (!(x >= low || low - x < ZDataValue::Tolerance) ||
            !(x <= high || x - high < ZDataValue::Tolerance))
            return false;
        const uint32_t flags = value.GetFlags();
        const uint32_t state = flags & ZDataValue::StateMask;
        return (flags & ZDataValue::NonRealMask) == 0 && state != ZDataValue::Empty &&
               state != ZDataValue::Imaginary;
    }

    double low;
    double high;
};

// Containment for any other bounds.
struct SelectionRange
{
    bool operator()(const ZDataValue& value) const { return selection->ContainsValue(value); }
    // Not owned: the selection has to outlive the walk, which holds for the locals that Scan
    // points to.
    const ZSelection* selection;
};

// The token that run selections of a column carry: the column's own token,
// or for a time or index column the master time or index measurement's token
// of the column's data set.
ZDataToken RunToken(const ZDataToken& column, int32_t sourceType)
{
    const ZData::ISelectionTokenServices& services = ZSelectionTokenServices::Current();
    if (sourceType == kTimeSource)
        return services.MakeToken(services.GetMasterTimeToken().GetEUID(), column.GetDataSetID());
    if (sourceType == kIndexSource)
        return services.MakeToken(services.GetIndexToken().GetEUID(), column.GetDataSetID());
    return column;
}

} // namespace

ZSelectionThread::ZSelectionThread(ZSelectionManager& manager)
    : m_manager(manager), m_callback(std::make_unique<ZThreadCompletionCallback<ZUpdateSelectionArgs>>(
                              this, &ZSelectionThread::OnScanCompleted))
{
}

ZSelectionThread::~ZSelectionThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        UpdateAbandon();
        m_wake.wakeAll();
    }
    // Never destroyed while running: the worker ends within one sample.
    wait();
    // Scan tests and invokes the callback under this same mutex, so the reset cannot fall between
    // the two.
    QMutexLocker lock(&m_callbackMutex);
    m_callback.reset();
}

void ZSelectionThread::UpdateAbandon()
{
    // Callers hold m_mutex, which guards the three flags read here. Relaxed order is enough
    // because the value only cuts work short; before a run is stored it is read again under
    // m_mutex.
    m_abandon.store(m_stop || m_pending || m_cancel, std::memory_order_relaxed);
}

// Replaces the previous request as a whole, so only the latest one counts, and drops the runs
// found for the old one. It also lifts an earlier Stop or Cancel. The readers are kept as plain
// pointers.
void ZSelectionThread::Queue(const ZSelection& first, const ZSelection& second,
                             ZData::ISelectionColumnReader* firstReader,
                             ZData::ISelectionColumnReader* secondReader)
{
    {
        QMutexLocker lock(&m_mutex);
        m_first = first;
        m_second = second;
        m_firstReader = firstReader;
        m_secondReader = secondReader;
        m_runs.clear();
        m_stop = false;
        m_cancel = false;
        m_pending = true;
        m_idle = false;
        if (m_workerActive) {
            // With m_pending set this raises m_abandon, so a scan in progress gives up its old
            // request; the wake is for a worker asleep in run.
            UpdateAbandon();
            m_wake.wakeAll();
            return;
        }
    }
    // A worker that was told to stop may still be on its way out.
    wait();
    {
        QMutexLocker lock(&m_mutex);
        // A new worker scans the request straight away.
        m_pending = false;
        UpdateAbandon();
        m_workerActive = true;
        m_idle = false;
    }
    start(QThread::InheritPriority);
}

// Returns false if the worker is still running after waitMs. The runs are emptied in either case,
// and m_stop stays set until the next Queue.
bool ZSelectionThread::Stop(unsigned long waitMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        UpdateAbandon();
        m_wake.wakeAll();
    }
    // Waits without the lock, since the worker needs m_mutex to notice m_stop and to leave run.
    const bool ended = wait(waitMs);
    QMutexLocker lock(&m_mutex);
    m_runs.clear();
    return ended;
}

// Ends the current scan but not the worker, which goes back to waiting. Runs found so far stay
// readable through GetRuns until they are cleared by a later request or by Stop.
void ZSelectionThread::Cancel()
{
    QMutexLocker lock(&m_mutex);
    m_cancel = true;
    UpdateAbandon();
}

// Blocks until no scan uses the reader, so its owner may destroy it afterwards. The stored
// pointers are cleared first, which makes a scan that starts later return at its null check.
// Calling this on the worker thread during its own scan would wait for itself.
void ZSelectionThread::ForgetReader(const ZData::ISelectionColumnReader* reader)
{
    QMutexLocker lock(&m_mutex);
    if (m_firstReader == reader)
        m_firstReader = nullptr;
    if (m_secondReader == reader)
        m_secondReader = nullptr;
    if (m_scanReaders[0] != reader && m_scanReaders[1] != reader)
        return;
    m_cancel = true;
    UpdateAbandon();
    while (m_scanReaders[0] == reader || m_scanReaders[1] == reader)
        m_scanEnded.wait(&m_mutex);
}

std::vector<ZSelection> ZSelectionThread::GetRuns() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy, so the caller can walk it while a scan goes on adding; during a scan it
    // holds the runs found up to that moment.
    return m_runs;
}

bool ZSelectionThread::IsIdle() const
{
    QMutexLocker lock(&m_mutex);
    return m_idle;
}

void ZSelectionThread::run()
{
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_stop)
                break;
        }
        Scan();
        QMutexLocker lock(&m_mutex);
        if (m_pending) {
            // Has to be cleared before UpdateAbandon: a pending request keeps m_abandon raised,
            // and the next scan would quit at its first check.
            m_pending = false;
            UpdateAbandon();
            continue;
        }
        if (m_stop)
            break;
        // Keeps m_abandon raised while the worker has nothing to do; Queue clears m_cancel again
        // with the next request.
        m_cancel = true;
        UpdateAbandon();
        m_idle = true;
        // Checked and waited for in one hold of the lock: a request queued
        // meanwhile is not missed.
        while (!m_pending && !m_stop)
            m_wake.wait(&m_mutex);
        m_idle = false;
        if (m_pending) {
            m_pending = false;
            UpdateAbandon();
        }
    }
    QMutexLocker lock(&m_mutex);
    // From here on Queue starts a thread instead of waking this one.
    m_workerActive = false;
    m_idle = true;
}

void ZSelectionThread::Scan()
{
    ZSelection first;
    ZSelection second;
    const ZData::ISelectionColumnReader* readers[2] = {nullptr, nullptr};
    {
        // The request is copied and its readers are entered in m_scanReaders under one hold of the
        // lock. ForgetReader therefore either clears a pointer before it is taken here, or finds
        // it in use and waits.
        QMutexLocker lock(&m_mutex);
        first = m_first;
        second = m_second;
        readers[0] = m_firstReader;
        readers[1] = m_secondReader;
        if (first.GetType() != ZSelection::ValueRange || !first.IsActive() || !second.IsActive())
            return;
        if (!readers[0] || !readers[1] || Abandoned())
            return;
        m_runs.clear();
        m_scanReaders[0] = readers[0];
        m_scanReaders[1] = readers[1];
    }
    // Whatever way the scan ends, a ForgetReader waiting for it is released.
    struct ScanEnd
    {
        ZSelectionThread& thread;
        ~ScanEnd()
        {
            // The destructor takes m_mutex itself, so no lock on it may still be held when Scan
            // returns. The lockers below are declared later or in inner scopes and are released
            // first.
            QMutexLocker lock(&thread.m_mutex);
            thread.m_scanReaders[0] = thread.m_scanReaders[1] = nullptr;
            thread.m_scanEnded.wakeAll();
        }
    } scanEnd{*this};

    if (!m_manager.FindSetOfSelection(first.GetID()) || !m_manager.FindSetOfSelection(second.GetID()))
        return;

    // One bound that is not a real number sends both columns through ContainsValue.
    const bool realBounds = RealRange::Applies(first) && RealRange::Applies(second);
    // The runs are recorded under the second column's token; InstallRuns makes separate records
    // where an input maps its indices.
    const ZDataToken runToken = RunToken(readers[1]->GetColumnToken(), readers[1]->GetSourceType());
    // Only rows present in both columns can match: with 100 and 80 samples, 80 are scanned.
    uint32_t remaining = std::min(readers[0]->GetDataCount(), readers[1]->GetDataCount());
    uint32_t offset = 0;
    uint32_t count = 0;
    uint32_t firstIndex = 0;
    uint32_t lastIndex = 0;
    // Start at opposite extremes so that the first run replaces both through min and max.
    uint32_t lowestStart = 0xFFFFFFFFu;
    uint32_t highestEnd = 0;
    ZDataValue firstValues[2];
    ZDataValue lastValues[2];
    QVector<ZDataValue> blocks[2];

    while (remaining > 0) {
        const uint32_t block = std::min(remaining, BlockSize);
        if (Abandoned())
            return;
        uint32_t counts[2] = {block, block};
        // A failed read ends the scan without a callback, so no result is reported, though runs
        // from earlier blocks remain in m_runs.
        if (readers[0]->GetDataAtIndices(offset, counts[0], blocks[0]) != 0 ||
            readers[1]->GetDataAtIndices(offset, counts[1], blocks[1]) != 0)
            return;
        // A reader may deliver less than was asked for, so only rows that both delivered are
        // walked. If 10 are left and the readers give 10 and 7, n is 7 and the next round asks for
        // the other 3. Zero rows must end the scan, or remaining would never shrink.
        const uint32_t n = std::min({counts[0], counts[1], static_cast<uint32_t>(blocks[0].size()),
                                     static_cast<uint32_t>(blocks[1].size())});
        if (n == 0)
            return;
        const ZDataValue* a = blocks[0].constData();
        const ZDataValue* b = blocks[1].constData();
        // Walks the block for runs; false when the scan is abandoned.
        auto walk = [&](auto inFirst, auto inSecond) -> bool {
            for (uint32_t i = 0; i < n; ++i) {
                if (Abandoned())
                    return false;
                if (!inFirst(a[i]) || !inSecond(b[i]))
                    continue;
                const uint32_t start = i;
                // Flags of both columns are gathered over the whole run, so one excluded sample in
                // either column marks the run as excluded.
                uint32_t flags = a[i].GetFlags() | b[i].GetFlags();
                while (i + 1 < n) {
                    if (Abandoned())
                        return false;
                    if (!inFirst(a[i + 1]) || !inSecond(b[i + 1]))
                        break;
                    ++i;
                    flags |= a[i].GetFlags() | b[i].GetFlags();
                }
                const bool excluded = (flags & ZDataValue::ExcludedBit) != 0;
                // Converts positions in the block to sample indices: at offset 100, matches at 2
                // and 3 give the run 102 to 103 and add 2 to count. A run never crosses a block's
                // edge, so a longer stretch is recorded as adjoining runs.
                const uint32_t runStart = offset + start;
                const uint32_t runEnd = offset + i;
                if (count == 0) {
                    firstIndex = runStart;
                    firstValues[0] = a[start];
                    firstValues[1] = b[start];
                }
                lowestStart = std::min(lowestStart, runStart);
                highestEnd = std::max(highestEnd, runEnd);
                lastIndex = runEnd;
                lastValues[0] = a[i];
                lastValues[1] = b[i];

                ZSelection run(ZExperimentUIDManager::Instance().CreateUID(), runToken);
                run.SetIndexRange(runStart, runEnd);
                run.SetIndicesMapped(true);
                run.SetInternal(true);
                run.SetParentID(second.GetID());
                run.SetActive(second.IsActive());
                run.SetExcludedPoint(excluded);
                {
                    // Queue clears m_runs and raises m_abandon under this mutex, so testing and
                    // adding in one hold keeps a run of the old request out of the new list.
                    QMutexLocker lock(&m_mutex);
                    if (m_abandon.load(std::memory_order_relaxed))
                        return false;
                    m_runs.push_back(run);
                }
                count += runEnd - runStart + 1;
            }
            return true;
        };
        // The kind of test is chosen once for each block, and walk is instantiated for it, so the
        // loop over samples does not have to choose.
        const bool walked = realBounds ? walk(RealRange(first), RealRange(second))
                                       : walk(SelectionRange{&first}, SelectionRange{&second});
        if (!walked)
            return;
        {
            QMutexLocker lock(&m_mutex);
            // A request queued meanwhile keeps its own indices.
            if (m_pending)
                return;
            // The range spans the gaps as well: runs 3 to 5 and 9 to 10 give 3 to 10 on both
            // selections, while count is 5.
            m_first.SetOrderedIndexRange(lowestStart, highestEnd);
            m_second.SetOrderedIndexRange(lowestStart, highestEnd);
        }
        offset += n;
        remaining -= n;
    }

    ZUpdateSelectionArgs args;
    ZDataValue middleValues[2];
    args.result.middleIndex = FindMiddlePoint(count, lastIndex, lastValues, middleValues, readers);
    args.result.count = count;
    args.result.firstIndex = firstIndex;
    args.result.lastIndex = lastIndex;
    args.result.firstValue1 = firstValues[0];
    args.result.firstValue2 = firstValues[1];
    args.result.lastValue1 = lastValues[0];
    args.result.lastValue2 = lastValues[1];
    args.result.middleValue1 = middleValues[0];
    args.result.middleValue2 = middleValues[1];
    {
        QMutexLocker lock(&m_mutex);
        args.first = m_first;
        args.second = m_second;
    }
    // m_mutex is free at this point, as it must be, because OnScanCompleted takes it.
    QMutexLocker lock(&m_callbackMutex);
    if (m_callback)
        m_callback->Invoke(args);
}

// Finds the matching sample halfway through all matches, not the midpoint of the index range. Runs
// 3 to 4 and 9 to 12 hold 6 matches, so target is 3; the first run covers only 2, and the second
// gives 9 + 3 - 2 = 10. With two matches or fewer, or if the runs were cleared meanwhile, the last
// match and its values stand in.
uint32_t ZSelectionThread::FindMiddlePoint(uint32_t count, uint32_t defaultIndex,
                                           const ZDataValue lastValues[2], ZDataValue middleValues[2],
                                           const ZData::ISelectionColumnReader* readers[2]) const
{
    middleValues[0] = lastValues[0];
    middleValues[1] = lastValues[1];
    if (count <= 2)
        return defaultIndex;
    const uint32_t target = count / 2;
    uint32_t middle = defaultIndex;
    bool found = false;
    {
        QMutexLocker lock(&m_mutex);
        uint32_t accumulated = 0;
        for (const ZSelection& run : m_runs) {
            if (run.GetType() != ZSelection::IndexRange)
                continue;
            const uint32_t length = run.GetEndIndex() - run.GetBeginIndex() + 1;
            if (target < accumulated + length) {
                middle = run.GetBeginIndex() + target - accumulated;
                found = true;
                break;
            }
            accumulated += length;
        }
    }
    // The readers are called after the lock is released, so a slow read does not hold up Queue or
    // Cancel.
    if (found) {
        readers[0]->GetDataAtIndex(middle, middleValues[0]);
        readers[1]->GetDataAtIndex(middle, middleValues[1]);
    }
    return middle;
}

void ZSelectionThread::OnScanCompleted(ZUpdateSelectionArgs args)
{
    {
        QMutexLocker lock(&m_mutex);
        if (args.first != m_first || args.second != m_second) {
            // Overtaken by a newer request.
            m_pending = true;
            UpdateAbandon();
            return;
        }
        // A result that arrives after the worker has ended or been told to stop is dropped.
        if (!m_workerActive || m_stop)
            return;
    }
    // Without an owning bundle there are no sets to fill, but the manager still receives both
    // selections and the totals.
    if (ZData::ISelectionBundle* bundle = args.second.GetOwningBundle()) {
        InstallRuns(*bundle, args.second, args.second, false);
        InstallRuns(*bundle, args.first, args.second, true);
    }
    // Comes after InstallRuns because that maps the indices of args.first and args.second in
    // place, and the manager should get the mapped ones.
    m_manager.UpdateOrAddSelection(args.second, !args.second.IsInternal(), true, args.result);
    m_manager.UpdateOrAddSelection(args.first, !args.first.IsInternal(), true, args.result);
}

// Replaces the contents of one column's selection set with the selection itself followed by its
// runs. It does nothing if the bundle has no input for the column, if the set is not found, or if
// the first column is a time or index column.
void ZSelectionThread::InstallRuns(ZData::ISelectionBundle& bundle, ZSelection& selection,
                                   const ZSelection& second, bool firstColumn)
{
    ZData::ISelectionInput* input = bundle.FindInputForColumn(selection.GetToken());
    if (!input)
        return;
    const int32_t sourceType = input->GetSourceType();
    if (firstColumn && (sourceType == kTimeSource || sourceType == kIndexSource))
        return;
    const ZDataToken column = input->GetColumnToken();
    ZSelectionSet* set = m_manager.FindSelectionSet(bundle.GetSelectionScopeID(), ZSelectionSetKey(column));
    if (!set)
        return;
    set->ClearSelections();
    const ZDataToken runToken = RunToken(column, sourceType);
    const bool mapped = input->HasIndexMapping();
    // Held to the end because m_runs is walked below. MapIndices and AddSelection run under it, so
    // nothing they call may come back for m_mutex, for instance through GetRuns.
    QMutexLocker lock(&m_mutex);
    if (mapped)
        selection.MapIndices(*input);
    set->AddSelection(selection, false);
    for (const ZSelection& run : m_runs) {
        if (!mapped) {
            set->AddSelection(run, false);
            continue;
        }
        // A separate record with its own UID leaves the entry in m_runs at its scan positions, so
        // the other column can map the same runs through its own input.
        ZSelection record(ZExperimentUIDManager::Instance().CreateUID(), runToken);
        record.SetActive(selection.IsActive());
        record.SetInternal(true);
        record.SetParentID(firstColumn ? selection.GetID() : second.GetID());
        record.SetIndexRange(run.GetBeginIndex(), run.GetEndIndex());
        record.SetExcludedPoint(run.HasExcludedPoint());
        record.MapIndices(*input);
        set->AddSelection(record, false);
    }
}
