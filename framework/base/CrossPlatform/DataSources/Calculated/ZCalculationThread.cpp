#include "DataSources/Calculated/ZCalculationThread.h"

#include "DataSources/Calculated/ICalculationThreadOwner.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Numerics/RecordLanes.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"
#include "Platform/ZMemoryAdvice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The row after last, without wrapping past the last row number.
uint64_t After(uint32_t row)
{
    return uint64_t(row) + 1;
}

// The rows before the first whose status is not 0 (a point), looked at
// thirty-two statuses at a time: in most pieces every row gives a point.
int LeadingPoints(const quint8* status, int count)
{
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        uint64_t words[4];
        std::memcpy(words, status + i, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0)
            break;
    }
    while (i < count && status[i] == 0)
        ++i;
    return i;
}

// Value arrays of written jobs, kept for the next jobs of every worker: a job
// of many rows fills megabytes, and memory the process has not written yet
// costs a page fault per page on its first write (dearly so on virtual
// machines), more than the rows' evaluation. At most MaxKept arrays of at
// most MaxKeptRows rows each are kept. Thread-safe.
class SpareJobArrays
{
public:
    static constexpr int MaxKept = 4;
    static constexpr int MaxKeptRows = int(ZCalculationThread::ChunkRows) * 2;

    // Never destroyed: a hand-back still written during the process's end
    // finds it in place.
    static SpareJobArrays& Instance()
    {
        static SpareJobArrays* const spares = new SpareJobArrays;
        return *spares;
    }

    // Into an array without room for rows: the kept array with the least
    // room that holds them; the array as it was when none does.
    void Take(QVector<ZDataValue>& array, int rows)
    {
        if (array.capacity() >= rows)
            return;
        QMutexLocker lock(&m_mutex);
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->capacity() >= rows && (best == m_kept.end() || it->capacity() < best->capacity()))
                best = it;
        }
        if (best == m_kept.end())
            return;
        array.swap(*best);
        m_kept.erase(best);
    }

    // Keeps the array when there is a place for it; the array is left empty
    // either way. A kept array keeps its rows too: a job that takes it
    // overwrites them and cuts the array to its own rows, and the values a
    // job grows into are then not constructed one by one first.
    void Give(QVector<ZDataValue>& array)
    {
        QVector<ZDataValue> given;
        given.swap(array);
        // A copy shared elsewhere would be copied on its next write anyway.
        if (given.capacity() == 0 || given.capacity() > MaxKeptRows || !given.isDetached())
            return;
        QMutexLocker lock(&m_mutex);
        if (int(m_kept.size()) < MaxKept) {
            m_kept.push_back(QVector<ZDataValue>());
            m_kept.back().swap(given);
            return;
        }
        // Full: the smallest kept array gives way to a larger one.
        auto smallest = std::min_element(m_kept.begin(), m_kept.end(),
                                         [](const QVector<ZDataValue>& a, const QVector<ZDataValue>& b) {
                                             return a.capacity() < b.capacity();
                                         });
        if (smallest->capacity() < given.capacity())
            smallest->swap(given);
        // What is left in given is freed after the lock is let go.
    }

private:
    QMutex m_mutex;
    std::vector<QVector<ZDataValue>> m_kept;
};

} // namespace

ZCalculationThread::ZCalculationThread(bool synchronous, ICalculationThreadOwner* owner)
    : m_synchronous(synchronous), m_owner(owner)
{
    QMutexLocker lock(&m_callbackMutex);
    m_completionCallback = std::make_unique<ZThreadCompletionCallback<ZThreadCompletionArgs>>(
        this, &ZCalculationThread::OnJobCompleted);
}

ZCalculationThread::~ZCalculationThread()
{
    Stop();
    QMutexLocker lock(&m_callbackMutex);
    m_completionCallback.reset();
}

bool ZCalculationThread::Start(ZCalculationSupport::ICalculationExpression* expression,
                               ZData::IDataBundlenD* bundle, ZDataSet* dataSet)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_running)
            return false;
        if (m_parked) {
            // The worker waits for work and reads nothing until woken: the
            // pointers change under the lock it wakes under.
            m_expression = expression;
            m_bundle = bundle;
            m_dataSet = dataSet;
            m_started = true;
            if (!m_pendingJobs.isEmpty()) {
                m_running = true;
                if (m_dataSet)
                    m_dataSet->SetCalculationPending(true);
                m_wake.wakeAll();
            }
            return true;
        }
    }
    // The worker has ended (or never ran): wait for it to leave run, so that
    // it reads the new pointers only after it is started again.
    if (isRunning())
        wait();
    m_expression = expression;
    m_bundle = bundle;
    m_dataSet = dataSet;
    {
        QMutexLocker lock(&m_mutex);
        m_started = true;
        if (!m_synchronous && !m_pendingJobs.isEmpty() && m_dataSet)
            m_dataSet->SetCalculationPending(true);
    }
    if (m_synchronous)
        return true;
    StartWorker();
    return true;
}

void ZCalculationThread::StartWorker()
{
    if (isRunning())
        wait();
    {
        QMutexLocker lock(&m_mutex);
        if (m_running || !m_started)
            return;
        m_running = true;
        m_stopRequested.store(false);
    }
    start(QThread::InheritPriority);
}

bool ZCalculationThread::Stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopRequested.store(true);
        m_running = false;
        m_started = false;
        m_wake.wakeAll();
    }
    if (isRunning())
        wait();
    {
        QMutexLocker lock(&m_mutex);
        m_pendingJobs.clear();
        m_completedJobs.clear();
        m_partsInFlight = 0;
    }
    m_stopRequested.store(false);
    if (m_dataSet)
        m_dataSet->SetCalculationPending(false);
    return true;
}

bool ZCalculationThread::MergeJob(ZCalculationJob& queued, const ZCalculationJob& incoming)
{
    if (incoming.kind == DeleteRows || incoming.kind != queued.kind)
        return false;
    if (queued.first <= incoming.first) {
        if (queued.last >= incoming.first)
            queued.last = std::max(queued.last, incoming.last);
        else if (After(queued.last) == incoming.first)
            queued.last = incoming.last;
        else
            return false;
    } else {
        if (incoming.last >= queued.first) {
            queued.first = incoming.first;
            queued.last = std::max(queued.last, incoming.last);
        } else if (After(incoming.last) == queued.first) {
            queued.first = incoming.first;
        } else {
            return false;
        }
    }
    queued.liveData = queued.liveData || incoming.liveData;
    return true;
}

void ZCalculationThread::AddJob(int32_t kind, uint32_t first, uint32_t last, bool liveData, bool usesTM)
{
    ZCalculationJob job;
    job.kind = kind;
    job.first = first;
    job.last = last;
    job.liveData = liveData;
    job.usesTM = usesTM;
    if (m_synchronous) {
        ProcessJobInline(job);
        return;
    }
    bool restart = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pendingJobs.isEmpty() || !MergeJob(m_pendingJobs.last(), job))
            m_pendingJobs.append(job);
        if (m_started && !m_running) {
            if (m_parked)
                m_running = true; // taken at the worker's next poll
            else
                restart = true;
        }
        // Set under the lock that the settled check takes, so that no clear
        // can come between this job and the flag.
        if (m_dataSet && m_started)
            m_dataSet->SetCalculationPending(true);
        // Rows of live data arrive with every poll of the hardware: they wait
        // for the worker's own next poll and go merged into one job, instead
        // of a wake-up and a hand-back each. Anything else is taken at once.
        if (!liveData)
            m_wake.wakeOne();
    }
    if (restart)
        StartWorker();
}

bool ZCalculationThread::QueueJobInChunks(int32_t kind, uint32_t first, uint32_t last, bool liveData,
                                          bool usesTM)
{
    if (first > last)
        return false;
    while (last - first > ChunkRows) {
        AddJob(kind, first, first + (ChunkRows - 1), liveData, usesTM);
        first += ChunkRows;
    }
    AddJob(kind, first, last, liveData, usesTM);
    return true;
}

int ZCalculationThread::GetPendingJobCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pendingJobs.size();
}

bool ZCalculationThread::IsWorking() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

ZCalculationThread::Take ZCalculationThread::TakeJob(ZCalculationJob& job)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopRequested.load())
            return Take::Exit;
        if (!m_pendingJobs.isEmpty()) {
            job = m_pendingJobs.takeFirst();
            return Take::Job;
        }
    }
    // The inputs are asked without the lock: the bundle may take its own.
    const bool idle = AllInputsIdle();
    QMutexLocker lock(&m_mutex);
    if (m_stopRequested.load())
        return Take::Exit;
    if (!m_pendingJobs.isEmpty()) {
        job = m_pendingJobs.takeFirst();
        return Take::Job;
    }
    if (idle) {
        // Decided under the lock that AddJob takes: a job queued from now on
        // sees the loop idle and wakes it (or starts it again once it ended).
        m_running = false;
        m_parked = true;
        return Take::Park;
    }
    m_wake.wait(&m_mutex, IdlePollMilliseconds);
    return Take::Idle;
}

bool ZCalculationThread::AllInputsIdle() const
{
    if (!m_bundle)
        return true;
    const int32_t count = m_bundle->GetInputCount();
    for (int32_t i = 0; i < count; ++i) {
        const ZData::IDataInfo* input = m_bundle->GetInputDataInfo(i);
        if (input && (input->IsRecordingPending() || input->IsCalculationPending()))
            return false;
    }
    return true;
}

void ZCalculationThread::run()
{
    for (;;) {
        ZCalculationJob job;
        const Take take = TakeJob(job);
        if (take == Take::Exit)
            break;
        if (take == Take::Idle)
            continue;
        if (take == Take::Park) {
            if (!Park())
                return;
            continue;
        }
        if (job.kind != AppendRows && job.kind != OverwriteRows && job.kind != RecomputeRows &&
            job.kind != DeleteRows && job.kind != NotifyNewData)
            continue;
        if (!ProcessJob(job))
            continue;
        {
            QMutexLocker lock(&m_mutex);
            // Moved in, not copied (a list appends copies): the value arrays
            // then belong to the listed job alone, whenever the creating
            // thread takes it, and are neither copied on a write there nor
            // lost to the kept arrays.
            m_completedJobs.append(ZCalculationJob());
            m_completedJobs.last() = std::move(job);
        }
        PostHandBack();
    }
    // One last hand-back: it reaches the creating thread after every job this
    // loop handed back, and clears calculation-pending there once they are written.
    PostHandBack();
}

bool ZCalculationThread::Park()
{
    // The hand-back that lets the creating thread see the output settled
    // once it wrote every job before it.
    PostHandBack();
    QElapsedTimer parked;
    parked.start();
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_stopRequested.load()) {
            m_parked = false;
            return false;
        }
        if (m_running) {
            m_parked = false;
            return true;
        }
        if (parked.hasExpired(ParkMilliseconds)) {
            // Idle for long: the thread ends; the next job starts one again.
            m_parked = false;
            return false;
        }
        // Polled like the queue, so that a job that did not wake the worker
        // is taken as soon.
        m_wake.wait(&m_mutex, IdlePollMilliseconds);
    }
}

void ZCalculationThread::PostHandBack()
{
    QMutexLocker lock(&m_callbackMutex);
    if (m_completionCallback)
        m_completionCallback->Invoke(ZThreadCompletionArgs());
}

bool ZCalculationThread::ProcessJob(ZCalculationJob& job)
{
    if (job.kind == AppendRows || job.kind == OverwriteRows || job.kind == RecomputeRows)
        EvaluateRows(job, true);
    return !m_stopRequested.load();
}

void ZCalculationThread::EvaluateRows(ZCalculationJob& job, bool checkStop)
{
    if (!m_expression || job.first > job.last)
        return;
    std::unique_ptr<QMutexLocker> evaluating;
    if (m_evaluationLock)
        evaluating = std::make_unique<QMutexLocker>(m_evaluationLock);
    const QUuid run = m_dataSet ? m_dataSet->GetDataSetID() : QUuid();
    const ICalcRowSource* rows = m_bundle ? m_bundle->GetRowSource() : nullptr;
    // The job's rows, as far as a row number can reach.
    if (job.first > uint32_t(std::numeric_limits<int>::max()))
        return;
    m_rowStatus.resize(PieceRows);
    m_rowY.resize(PieceRows);
    m_rowYFlags.resize(PieceRows);
    m_rowX.resize(PieceRows);
    m_rowXFlags.resize(PieceRows);
    const CalcRowValues arrays{m_rowStatus.data(), m_rowY.data(), m_rowYFlags.data(), m_rowX.data(),
                               m_rowXFlags.data()};
    int kept = 0;
    ZProvisionalCounts provisional;
    bool restarted = false;
    const bool inParts = checkStop && (job.kind == AppendRows || job.kind == OverwriteRows);
    job.handedBefore = 0;
    bool waitForParts = true;
    for (;;) {
        const uint64_t end =
            std::min<uint64_t>(uint64_t(job.last) + 1, uint64_t(std::numeric_limits<int>::max()) + 1);
        const int total = int(end - job.first);
        // The values are written in place, the rows without a point squeezed
        // out as they come; room for every row up front (a job holds at most
        // a chunk, unless merged).
        const int expected = int(std::min<uint64_t>(uint64_t(total), uint64_t(ChunkRows) * 4));
        SpareJobArrays::Instance().Take(job.values, expected);
        SpareJobArrays::Instance().Take(job.independents, expected);
        job.values.reserve(expected);
        job.independents.reserve(expected);
        // Megabytes written once, row by row: large pages take the first touches.
        ZMemoryAdvice::PreferLargePages(job.values.data(),
                                        size_t(job.values.capacity()) * sizeof(ZDataValue));
        ZMemoryAdvice::PreferLargePages(job.independents.data(),
                                        size_t(job.independents.capacity()) * sizeof(ZDataValue));
        kept = 0;
        provisional = ZProvisionalCounts();
        bool ended = false;
        bool outOfOrder = false;
        for (int done = 0; done < total && !ended;) {
            const int row = int(job.first) + done;
            const int count = std::min(total - done, PieceRows);
            int produced = m_expression->EvaluateRowValues(run, row, count, rows, job.usesTM, arrays);
            if (produced == 0)
                produced = EvaluatePoints(job, row, count);
            // Arrays kept from an earlier job may hold its rows already: they
            // are written over, and cut to this job's rows at its end.
            if (job.values.size() < kept + produced)
                job.values.resize(kept + produced);
            if (job.independents.size() < kept + produced)
                job.independents.resize(kept + produced);
            ZDataValue* values = job.values.data();
            ZDataValue* independents = job.independents.data();
            // The leading rows that all give a point (most pieces whole) are
            // joined into values in one pass over each lane pair, bit for bit
            // as the row loop below would build them.
            const int leading = LeadingPoints(m_rowStatus.data(), produced);
            if (leading > 0) {
                provisional.dependent += uint32_t(RecordLanes::JoinCounting(
                    m_rowY.data(), m_rowYFlags.data(), values + kept, leading, ZDataValue::ProvisionalBit));
                provisional.independent +=
                    uint32_t(RecordLanes::JoinCounting(m_rowX.data(), m_rowXFlags.data(), independents + kept,
                                                       leading, ZDataValue::ProvisionalBit));
                kept += leading;
            }
            for (int i = leading; i < produced; ++i) {
                const int status = m_rowStatus[std::size_t(i)];
                if (status == 0) {
                    values[kept] = ZDataValue::FromRaw(m_rowYFlags[std::size_t(i)], m_rowY[std::size_t(i)]);
                    independents[kept] =
                        ZDataValue::FromRaw(m_rowXFlags[std::size_t(i)], m_rowX[std::size_t(i)]);
                    provisional.dependent += values[kept].GetFlags() & ZDataValue::ProvisionalBit ? 1 : 0;
                    provisional.independent +=
                        independents[kept].GetFlags() & ZDataValue::ProvisionalBit ? 1 : 0;
                    ++kept;
                } else if (status >= 2) {
                    outOfOrder = status == RowsOutOfOrderStatus && kept == 0 && row + i == int(job.first);
                    ended = true;
                    break;
                }
            }
            if (produced < count)
                ended = true;
            done += count;
            if (checkStop && m_stopRequested.load())
                break;
            if (inParts && kept >= PartRows && !ended && done < total &&
                HandBackPart(job, kept, provisional, waitForParts)) {
                kept = 0;
                provisional = ZProvisionalCounts();
            }
        }
        // A column function that has taken later rows refuses a job going
        // back over one of them (a row announced again): the column is then
        // computed anew from row 0, as a change that forces a full
        // recalculation is, instead of the job ending with nothing and the
        // write cutting the column off there.
        if (outOfOrder && !restarted && job.first > 0 && job.handedBefore == 0 &&
            !(checkStop && m_stopRequested.load())) {
            job.first = 0;
            restarted = true;
            continue;
        }
        break;
    }
    job.values.resize(kept);
    job.independents.resize(kept);
    job.provisional = provisional;
    job.provisionalCounted = true;
}

bool ZCalculationThread::HandBackPart(ZCalculationJob& job, int kept, const ZProvisionalCounts& provisional,
                                      bool& waitForParts)
{
    {
        QMutexLocker lock(&m_mutex);
        if (waitForParts && m_partsInFlight > 0) {
            // Stop and every written part wake the worker.
            QDeadlineTimer deadline(PartWaitMilliseconds);
            while (m_partsInFlight > 0 && !m_stopRequested.load() && !deadline.hasExpired())
                m_wake.wait(&m_mutex, deadline);
            waitForParts = m_partsInFlight == 0;
        }
        // One part at a time: a creating thread busy elsewhere gets the rows
        // in fewer, larger parts, and the arrays stay few.
        if (m_partsInFlight > 0 || m_stopRequested.load())
            return false;
        ++m_partsInFlight;
        ZCalculationJob part;
        part.kind = job.kind;
        part.liveData = job.liveData;
        part.usesTM = job.usesTM;
        part.first = job.first;
        part.last = job.last;
        part.handedBefore = job.handedBefore;
        part.morePartsFollow = true;
        part.provisional = provisional;
        part.provisionalCounted = true;
        part.values.swap(job.values);
        part.independents.swap(job.independents);
        part.values.resize(kept);
        part.independents.resize(kept);
        // Moved in, as a whole job is.
        m_completedJobs.append(ZCalculationJob());
        m_completedJobs.last() = std::move(part);
    }
    PostHandBack();
    job.handedBefore += uint32_t(kept);
    // Fresh arrays with room for the rest of the job.
    const uint64_t rest = uint64_t(job.last) - job.first + 1 - job.handedBefore;
    const int expected = int(std::min<uint64_t>(rest, uint64_t(ChunkRows) * 4));
    SpareJobArrays::Instance().Take(job.values, expected);
    SpareJobArrays::Instance().Take(job.independents, expected);
    job.values.reserve(expected);
    job.independents.reserve(expected);
    return true;
}

int ZCalculationThread::EvaluatePoints(ZCalculationJob& job, int row, int count)
{
    // An expression that computes no rows into arrays: points, many rows at
    // a time when it can, else row by row.
    const ICalcRowSource* rows = m_bundle ? m_bundle->GetRowSource() : nullptr;
    const QUuid run = m_dataSet ? m_dataSet->GetDataSetID() : QUuid();
    m_points.resize(std::size_t(count));
    m_codes.resize(std::size_t(count));
    for (CalcPoint& point : m_points) {
        point.x = ZDataValue(0.0);
        point.y = ZDataValue(0.0);
    }
    int done = m_expression->EvaluateRows(run, row, count, rows, job.usesTM, m_codes.data(), m_points.data());
    if (done == 0) {
        while (done < count) {
            m_codes[std::size_t(done)] =
                m_expression->EvaluateAt(run, row + done, rows, job.usesTM, m_points[std::size_t(done)]);
            if (m_codes[std::size_t(done++)] >= 2)
                break;
        }
    }
    for (int i = 0; i < done; ++i) {
        const CalcPoint& point = m_points[std::size_t(i)];
        // A negative code skips its row as 1 does.
        const int code = m_codes[std::size_t(i)];
        m_rowStatus[std::size_t(i)] = quint8(code < 0 ? 1 : std::min(code, 255));
        m_rowY[std::size_t(i)] = point.y.GetRawValue();
        m_rowYFlags[std::size_t(i)] = point.y.GetFlags();
        m_rowX[std::size_t(i)] = point.x.GetRawValue();
        m_rowXFlags[std::size_t(i)] = point.x.GetFlags();
    }
    return done;
}

void ZCalculationThread::OnJobCompleted(ZThreadCompletionArgs)
{
    DeliverCompletedJob();
}

void ZCalculationThread::DeliverCompletedJob()
{
    ZCalculationJob job;
    bool found = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_completedJobs.isEmpty()) {
            job = m_completedJobs.takeFirst();
            found = true;
        }
    }
    if (found) {
        ApplyJob(job, m_dataSet);
        SpareJobArrays::Instance().Give(job.values);
        SpareJobArrays::Instance().Give(job.independents);
        if (job.morePartsFollow) {
            QMutexLocker lock(&m_mutex);
            m_partsInFlight = std::max(0, m_partsInFlight - 1);
            m_wake.wakeAll();
        }
    }
    ClearPendingWhenSettled();
}

void ZCalculationThread::ClearPendingWhenSettled()
{
    QMutexLocker lock(&m_mutex);
    if (!m_running && m_pendingJobs.isEmpty() && m_completedJobs.isEmpty() && m_dataSet)
        m_dataSet->SetCalculationPending(false);
}

void ZCalculationThread::ProcessJobInline(ZCalculationJob& job)
{
    EvaluateRows(job, false);
    if (m_dataSet)
        ApplyJob(job, m_dataSet);
    SpareJobArrays::Instance().Give(job.values);
    SpareJobArrays::Instance().Give(job.independents);
}

namespace {

// The row a job's (or part's) values are written from.
uint32_t FirstWritten(const ZCalculationJob& job)
{
    return job.first + job.handedBefore;
}

// Writes the block from its first row on; with truncate the rows after it
// go, also when the block is empty.
ZData::DataError WriteRows(ZDataSet& dataSet, const ZCalculationJob& job, bool truncate)
{
    const uint32_t first = FirstWritten(job);
    // Rows that start at the end are appended in one write per store (no
    // rows after them to truncate); the rest overwrite in place.
    if (!job.values.isEmpty() && job.independents.size() == job.values.size() &&
        first == dataSet.GetDataCount() && dataSet.GetStreamOffset() == 0.0)
        return dataSet.AppendValueArrays(job.independents.constData(), job.values.constData(),
                                         uint32_t(job.values.size()), true,
                                         job.provisionalCounted ? &job.provisional : nullptr);
    if (!job.values.isEmpty())
        return dataSet.WriteBlock(first, job.independents, job.values, truncate, true);
    const uint32_t count = dataSet.GetDataCount();
    if (!truncate || first >= count)
        return ZData::DataError::NoError;
    QUuid id;
    return dataSet._DeleteDataRange(id, first, count - 1, false, true, true);
}

} // namespace

ZData::DataError ZCalculationThread::ApplyJob(ZCalculationJob& job, ZDataSet* dataSet)
{
    if (!dataSet)
        return ZData::DataError::NoError;
    m_applyingLiveData = job.liveData;
    const bool keepsLaterRows =
        !job.independents.isEmpty() && job.independents.constFirst().HasAttributes(0x400);
    if (m_rowIndexIndependent) {
        const uint32_t first = FirstWritten(job);
        for (int i = 0; i < job.independents.size(); ++i)
            job.independents[i] = ZDataValue(double(uint64_t(first) + uint64_t(i)));
        // Plain numbers, none provisional.
        job.provisional.independent = 0;
    }
    ZData::DataError result = ZData::DataError::NoError;
    switch (job.kind) {
    case AppendRows:
        // A job appended in parts: room for all its rows at once, as one
        // block would have it, rather than a growth of the files every few parts.
        if (job.morePartsFollow && job.handedBefore == 0 && FirstWritten(job) == dataSet->GetDataCount())
            dataSet->ReserveRoomFor(uint32_t(std::min<uint64_t>(uint64_t(job.last) - job.first + 1,
                                                                std::numeric_limits<uint32_t>::max())));
        // The rows after the job go with its last part.
        result = WriteRows(*dataSet, job, !job.morePartsFollow);
        break;
    case OverwriteRows:
        result = WriteRows(*dataSet, job, false);
        break;
    case RecomputeRows: {
        result = WriteRows(*dataSet, job, job.liveData && !keepsLaterRows);
        break;
    }
    case DeleteRows: {
        QUuid id;
        result = dataSet->_DeleteDataRange(id, job.first, job.last, false, true, true);
        break;
    }
    default:
        break;
    }
    m_applyingLiveData = false;
    if (!job.morePartsFollow && m_owner && m_owner->OnCalculatedRowsApplied(dataSet, job.first, job.last))
        m_owner = nullptr;
    return result;
}
