/*
 * Searches two columns on a worker thread for stretches of samples that lie inside both value
 * ranges. Queue stores a request under m_mutex and starts or wakes run, which calls Scan. Scan
 * reads both columns block by block, marks samples in bit sets, turns the marks into index-range
 * runs in m_runs and posts a summary through the callback. OnScanCompleted then compares the
 * summary with the current request and installs the runs in the columns' sets. m_mutex guards the
 * request, the runs and the state flags, while the scan polls m_abandon without a lock to break
 * off early.
 */
#include "DataStore/Selections/ZSelectionThread.h"

#include "DataStore/Selections/ISelectionBundle.h"
#include "DataStore/Selections/ISelectionColumnReader.h"
#include "DataStore/Selections/ISelectionInput.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QMutexLocker>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

// Source types that RunToken and InstallRuns treat apart: runs of such a column get a token made
// by the token services, and such a column takes no runs when it is the first one.
constexpr int32_t kTimeSource = 1002;
constexpr int32_t kIndexSource = 1006;

// Value-range containment for two real bounds, held by value so that the
// scan keeps them in registers: the same answers as ZSelection::ContainsValue.
// The bounds are tested first: they reject NaN on their own, and a rectangle's
// samples come in long stretches that branch prediction follows.
struct RealRange
{
    // Copies the raw bounds without a type check, so Applies must have accepted the selection
    // first.
    explicit RealRange(const ZSelection& selection)
        : low(selection.GetLowValue().GetRawValue()), high(selection.GetHighValue().GetRawValue())
    {
    }

    static bool Applies(const ZSelection& selection)
    {
        return selection.GetType() == ZSelection::ValueRange && selection.GetLowValue().IsRealNumber() &&
               selection.GetHighValue().IsRealNumber();
    }

    bool operator()(const ZDataValue& value) const
    {
        const double x = value.GetRawValue();
        // The plain comparisons are needed for infinite bounds: with low and x both minus
        // infinity, low - x is NaN and the tolerance test alone would reject the value. The
        // tolerance test admits a value that misses a bound by less than Tolerance.
        if (!(x >= low || low - x < ZDataValue::Tolerance) ||
            !(x <= high || x - high < ZDataValue::Tolerance))
            return false;
        // A record flagged as non-real, empty or imaginary is outside even if its raw double
        // happens to fall in the range.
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
    // Borrowed, so the selection must outlive the predicate; Scan points it at its own local
    // copies.
    const ZSelection* selection;
};

// Two finite real ranges tested four samples at a time. With finite bounds,
// low - x < tolerance alone gives x >= low || low - x < tolerance (it is true
// for every x >= low, and false for NaN), and likewise above; the flags word
// is valid when its non-real bits are clear and its state neither empty nor
// imaginary.
struct FiniteRectangle
{
    FiniteRectangle(const RealRange& first, const RealRange& second)
        : lowA(_mm_set1_pd(first.low)), highA(_mm_set1_pd(first.high)), lowB(_mm_set1_pd(second.low)),
          highB(_mm_set1_pd(second.high)), tolerance(_mm_set1_pd(ZDataValue::Tolerance))
    {
    }

    static bool Applies(const RealRange& first, const RealRange& second)
    {
        // For a sample equal to an infinite bound the subtraction would give NaN, and Mark4 would
        // drop a sample that RealRange accepts. Such ranges are marked one sample at a time
        // instead.
        return std::isfinite(first.low) && std::isfinite(first.high) && std::isfinite(second.low) &&
               std::isfinite(second.high);
    }

    // Bits 0-3: sample k lies in both ranges; bits 4-7: either value of an
    // inside sample k carries the excluded bit.
    unsigned Mark4(const ZDataValue* a, const ZDataValue* b) const
    {
        // Only the marks of inside samples are ever looked at, so that four
        // samples outside either range need no further tests.
        const unsigned insideA = Values4(a, lowA, highA);
        if (insideA == 0)
            return 0;
        const unsigned inside = insideA & Values4(b, lowB, highB);
        if (inside == 0)
            return 0;
        // Plain flags hold no excluded bit and need no validity test, so the range marks are the
        // whole answer and bits 4-7 stay zero.
        if (PlainReal4(a, b))
            return inside;
        const __m128i flagsA = Flags4(a);
        const __m128i flagsB = Flags4(b);
        const unsigned valid = Valid4(flagsA) & Valid4(flagsB);
        // The excluded bit moved to the sign bit of each lane.
        const unsigned excluded = static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(_mm_or_si128(flagsA, flagsB), 14))));
        static_assert(ZDataValue::ExcludedBit == 1u << 17, "the excluded bit is moved to bit 31");
        // The excluded bits are not masked with the inside ones, because Scan asks for them only
        // within a run. Example: inside 0110, valid 1110 and excluded 0100 give 0x46.
        return (inside & valid) | (excluded << 4);
    }

    // Whether the flags words of the four samples of both columns are all
    // exactly "real, no attributes", the common case: the 48 bytes of four
    // samples hold them at dwords 0, 3, 6 and 9.
    static bool PlainReal4(const ZDataValue* a, const ZDataValue* b)
    {
        const char* pa = reinterpret_cast<const char*>(a);
        const char* pb = reinterpret_cast<const char*>(b);
        const __m128i real = _mm_set1_epi32(ZDataValue::Real);
        // XOR leaves zero where a flags word equals Real, and the lane mask discards the dwords
        // that belong to the doubles.
        auto differs = [&](int at, __m128i lanes) {
            const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + at));
            const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + at));
            return _mm_and_si128(_mm_or_si128(_mm_xor_si128(wa, real), _mm_xor_si128(wb, real)), lanes);
        };
        // The loads at bytes 0, 16 and 32 cover dwords 0-3, 4-7 and 8-11. _mm_set_epi32 takes the
        // highest lane first, so the masks keep lanes 0 and 3, then lane 2 (dword 6), then lane 1
        // (dword 9).
        const __m128i diff = _mm_or_si128(
            _mm_or_si128(differs(0, _mm_set_epi32(-1, 0, 0, -1)), differs(16, _mm_set_epi32(0, -1, 0, 0))),
            differs(32, _mm_set_epi32(0, 0, -1, 0)));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) == 0xFFFF;
    }

    // The doubles of two packed values (which sit at odd addresses).
    static __m128d Load2(const ZDataValue* value)
    {
        const char* p = reinterpret_cast<const char*>(value) + sizeof(uint32_t);
        double first;
        double second;
        // A double at offset 4 of a 12-byte record need not be 8-byte aligned, so it is copied out
        // rather than read through a double pointer.
        std::memcpy(&first, p, sizeof first);
        std::memcpy(&second, p + ZDataValue::RecordSize, sizeof second);
        // The high lane is given first, so the first value ends up in lane 0 and in bit 0 of the
        // later movemask.
        return _mm_set_pd(second, first);
    }

    // Sets bit k when the raw double of sample k lies within the bounds widened by the tolerance;
    // the flags are not looked at. With samples 0 and 3 inside, in01 gives 1 and in23 gives 2, so
    // the result is 1 | (2 << 2) = 9.
    unsigned Values4(const ZDataValue* v, __m128d low, __m128d high) const
    {
        const __m128d x01 = Load2(v);
        const __m128d x23 = Load2(v + 2);
        const __m128d in01 = _mm_and_pd(_mm_cmplt_pd(_mm_sub_pd(low, x01), tolerance),
                                        _mm_cmplt_pd(_mm_sub_pd(x01, high), tolerance));
        const __m128d in23 = _mm_and_pd(_mm_cmplt_pd(_mm_sub_pd(low, x23), tolerance),
                                        _mm_cmplt_pd(_mm_sub_pd(x23, high), tolerance));
        return static_cast<unsigned>(_mm_movemask_pd(in01) | (_mm_movemask_pd(in23) << 2));
    }

    // The flags words of four packed 12-byte values: dwords 0, 3, 6 and 9.
    static __m128i Flags4(const ZDataValue* v)
    {
        const char* p = reinterpret_cast<const char*>(v);
        const __m128 w0 = _mm_loadu_ps(reinterpret_cast<const float*>(p));
        const __m128 w1 = _mm_loadu_ps(reinterpret_cast<const float*>(p + 16));
        const __m128 w2 = _mm_loadu_ps(reinterpret_cast<const float*>(p + 32));
        const __m128 low = _mm_shuffle_ps(w0, w0, _MM_SHUFFLE(3, 3, 3, 0));  // 0, 3
        const __m128 high = _mm_shuffle_ps(w1, w2, _MM_SHUFFLE(1, 1, 2, 2)); // 6, 9
        // low has dwords 0 and 3 in lanes 0 and 1, high has dwords 6 and 9 in lanes 0 and 2; this
        // puts them in sample order. The last load ends at byte 47, the final byte of the fourth
        // record.
        return _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 1, 0)));
    }

    // Sets bit k when sample k holds a real number. This is the flags test of RealRange in vector
    // form, and the two must stay in step because Scan uses both within one block.
    static unsigned Valid4(__m128i flags)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i real = _mm_cmpeq_epi32(
            _mm_and_si128(flags, _mm_set1_epi32(static_cast<int>(ZDataValue::NonRealMask))), zero);
        const __m128i state = _mm_and_si128(flags, _mm_set1_epi32(ZDataValue::StateMask));
        const __m128i noNumber = _mm_or_si128(_mm_cmpeq_epi32(state, _mm_set1_epi32(ZDataValue::Empty)),
                                              _mm_cmpeq_epi32(state, _mm_set1_epi32(ZDataValue::Imaginary)));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(noNumber, real))));
    }

    __m128d lowA;
    __m128d highA;
    __m128d lowB;
    __m128d highB;
    __m128d tolerance;
};

// Samples marked between two looks at the abandon flag: a few microseconds.
constexpr uint32_t kMarkChunk = 512;

// One bit per sample of a block.
class BlockBits
{
public:
    // Rounds up to whole words, so a block of 10000 samples takes 157, and clears the marks of the
    // previous block.
    void Reset(uint32_t count) { m_words.assign((count + 63) / 64, 0); }
    void Set(uint32_t i) { m_words[i / 64] |= uint64_t(1) << (i % 64); }
    // The bits of samples [64 * index, 64 * index + 64).
    void SetWord(uint32_t index, uint64_t bits) { m_words[index] = bits; }
    // The first index from i whose bit equals `value`, or n.
    uint32_t Find(uint32_t i, uint32_t n, bool value) const
    {
        while (i < n) {
            uint64_t word = m_words[i / 64];
            // Inverting turns the search for a clear bit into one for a set bit. Unused bits past
            // the last sample then read as ones, and std::min brings such a hit back to n.
            if (!value)
                word = ~word;
            // Drops the bits below i: for i = 70, word 1 loses its bits 0-5. The zero test that
            // follows is needed because __builtin_ctzll is undefined for zero.
            word &= ~uint64_t(0) << (i % 64);
            if (word != 0)
                return std::min(n, (i & ~63u) + static_cast<uint32_t>(__builtin_ctzll(word)));
            i = (i & ~63u) + 64;
        }
        return n;
    }
    // Whether a bit is set in [first, last].
    bool Any(uint32_t first, uint32_t last) const { return Find(first, last + 1, true) <= last; }

private:
    std::vector<uint64_t> m_words;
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
        // The lock is released before the wait, since run needs m_mutex to finish; holding it
        // across the wait would deadlock.
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        UpdateAbandon();
        m_wake.wakeAll();
    }
    // Never destroyed while running: the worker ends within a few hundred samples.
    wait();
    // The callback refers to this object, so it goes before the other members do. Scan holds the
    // same mutex while it invokes the callback.
    QMutexLocker lock(&m_callbackMutex);
    m_callback.reset();
}

void ZSelectionThread::UpdateAbandon()
{
    // Call this with m_mutex held after changing m_stop, m_pending or m_cancel, otherwise the scan
    // polls an outdated answer. Relaxed order is enough because the flag publishes no data; shared
    // data is read under m_mutex.
    m_abandon.store(m_stop || m_pending || m_cancel, std::memory_order_relaxed);
}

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
        // A pending request is enough to raise the abandon flag, which makes a scan of the
        // previous request break off.
        m_pending = true;
        m_idle = false;
        if (m_workerActive) {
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
        // With m_pending still set the flag would be up, and the first Scan of the new worker
        // would return before reading a sample.
        UpdateAbandon();
        m_workerActive = true;
        m_idle = false;
    }
    start(QThread::InheritPriority);
}

bool ZSelectionThread::Stop(unsigned long waitMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        UpdateAbandon();
        m_wake.wakeAll();
    }
    const bool ended = wait(waitMs);
    QMutexLocker lock(&m_mutex);
    // The list stays empty even when the wait timed out: Scan checks the abandon flag under this
    // mutex before it appends a run, and m_stop keeps that flag raised until the next Queue.
    m_runs.clear();
    return ended;
}

void ZSelectionThread::Cancel()
{
    QMutexLocker lock(&m_mutex);
    // Stays set until the next Queue clears it. The worker is not ended; after the abandoned scan
    // it goes back to waiting.
    m_cancel = true;
    UpdateAbandon();
}

void ZSelectionThread::ForgetReader(const ZData::ISelectionColumnReader* reader)
{
    QMutexLocker lock(&m_mutex);
    const bool scanning = m_scanReaders[0] == reader || m_scanReaders[1] == reader;
    // Counts one step per call, even when the reader serves both columns. OnScanCompleted drops a
    // result that carries an older count.
    if (m_firstReader == reader || m_secondReader == reader || scanning)
        ++m_forgotten;
    if (m_firstReader == reader)
        m_firstReader = nullptr;
    if (m_secondReader == reader)
        m_secondReader = nullptr;
    if (!scanning)
        return;
    m_cancel = true;
    UpdateAbandon();
    // The wait gives up m_mutex while it blocks, so that ScanEnd can lock it, clear m_scanReaders
    // and signal. The reader must stay alive until this method returns.
    while (m_scanReaders[0] == reader || m_scanReaders[1] == reader)
        m_scanEnded.wait(&m_mutex);
}

std::vector<ZSelection> ZSelectionThread::GetRuns() const
{
    QMutexLocker lock(&m_mutex);
    // During a scan this is the part found so far, because Scan appends run by run.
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
        // Queue has already replaced the selections and readers, so clearing the flag is all that
        // is needed before scanning again.
        if (m_pending) {
            m_pending = false;
            UpdateAbandon();
            continue;
        }
        if (m_stop)
            break;
        // Keeps the abandon flag raised while the worker waits; Queue clears m_cancel along with
        // storing a new request.
        m_cancel = true;
        UpdateAbandon();
        m_idle = true;
        // Checked and waited for in one hold of the lock: a request queued
        // meanwhile is not missed.
        while (!m_pending && !m_stop)
            m_wake.wait(&m_mutex);
        // If a stop ended the wait, the loop goes round once more and leaves at the check at its
        // top.
        m_idle = false;
        if (m_pending) {
            m_pending = false;
            UpdateAbandon();
        }
    }
    QMutexLocker lock(&m_mutex);
    // Queue reads this to choose between waking the worker and starting a new one.
    m_workerActive = false;
    m_idle = true;
}

void ZSelectionThread::Scan()
{
    ZSelection first;
    ZSelection second;
    const ZData::ISelectionColumnReader* readers[2] = {nullptr, nullptr};
    {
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
        // Registered in the same hold of the lock that read the pointers. ForgetReader therefore
        // either clears the request before this block, or finds the reader here and waits for the
        // scan to end.
        m_scanReaders[0] = readers[0];
        m_scanReaders[1] = readers[1];
    }
    // Whatever way the scan ends, a ForgetReader waiting for it is released.
    struct ScanEnd
    {
        ZSelectionThread& thread;
        // Locks m_mutex itself, so it must not run while Scan holds it. The locks in Scan are
        // declared later than scanEnd and are released first, also on an early return.
        ~ScanEnd()
        {
            QMutexLocker lock(&thread.m_mutex);
            thread.m_scanReaders[0] = thread.m_scanReaders[1] = nullptr;
            thread.m_scanEnded.wakeAll();
        }
    } scanEnd{*this};

    // A selection that the manager no longer finds in a set is not worth scanning; the run list is
    // already empty and no result is posted.
    if (!m_manager.FindSetOfSelection(first.GetID()) || !m_manager.FindSetOfSelection(second.GetID()))
        return;

    const bool realBounds = RealRange::Applies(first) && RealRange::Applies(second);
    const ZDataToken runToken = RunToken(readers[1]->GetColumnToken(), readers[1]->GetSourceType());
    // Only indices that exist in both columns can match, so the shorter column sets the length.
    uint32_t remaining = std::min(readers[0]->GetDataCount(), readers[1]->GetDataCount());
    uint32_t offset = 0;
    uint32_t count = 0;
    uint32_t firstIndex = 0;
    uint32_t lastIndex = 0;
    // Starts at the largest value so that std::min takes the start of the first run.
    uint32_t lowestStart = 0xFFFFFFFFu;
    uint32_t highestEnd = 0;
    ZDataValue firstValues[2];
    ZDataValue lastValues[2];
    std::vector<ZDataValue> blocks[2];
    blocks[0].resize(std::min(remaining, BlockSize));
    blocks[1].resize(blocks[0].size());
    BlockBits inside;
    BlockBits excludedSamples;
    const bool finiteBounds = realBounds && FiniteRectangle::Applies(RealRange(first), RealRange(second));

    while (remaining > 0) {
        const uint32_t block = std::min(remaining, BlockSize);
        if (Abandoned())
            return;
        uint32_t counts[2] = {block, block};
        if (readers[0]->ReadDataInto(offset, counts[0], blocks[0].data()) != 0 ||
            readers[1]->ReadDataInto(offset, counts[1], blocks[1].data()) != 0)
            return;
        // Only samples delivered by both readers are used, and offset advances by n, so a short
        // read resumes where it ended. Zero samples must end the scan, or the loop would never
        // finish.
        const uint32_t n = std::min({counts[0], counts[1], block});
        if (n == 0)
            return;
        const ZDataValue* a = blocks[0].data();
        const ZDataValue* b = blocks[1].data();
        inside.Reset(n);
        excludedSamples.Reset(n);
        // Marks samples [from, to) one at a time.
        auto markEach = [&](auto inFirst, auto inSecond, uint32_t from, uint32_t to) {
            for (uint32_t i = from; i < to; ++i) {
                if (inFirst(a[i]) && inSecond(b[i]))
                    inside.Set(i);
                // Recorded for samples outside the ranges too; the bits are read only between the
                // ends of a run.
                if (((a[i].GetFlags() | b[i].GetFlags()) & ZDataValue::ExcludedBit) != 0)
                    excludedSamples.Set(i);
            }
        };
        // Marks the block; false when the scan is abandoned.
        auto markBlock = [&](auto inFirst, auto inSecond) -> bool {
            for (uint32_t chunk = 0; chunk < n; chunk += kMarkChunk) {
                if (Abandoned())
                    return false;
                markEach(inFirst, inSecond, chunk, std::min(n, chunk + kMarkChunk));
            }
            return true;
        };
        bool marked = true;
        if (finiteBounds) {
            const FiniteRectangle rectangle{RealRange(first), RealRange(second)};
            // The vector path takes groups of four and markEach the rest: with n = 4999, whole is
            // 4996 and samples 4996-4998 are marked singly.
            const uint32_t whole = n & ~3u;
            for (uint32_t chunk = 0; chunk < whole && marked; chunk += kMarkChunk) {
                marked = !Abandoned();
                const uint32_t end = std::min(whole, chunk + kMarkChunk);
                // Each word of bits is gathered in registers and stored once.
                for (uint32_t word = chunk; word < end && marked; word += 64) {
                    const uint32_t stop = std::min(end, word + 64);
                    uint64_t insideWord = 0;
                    uint64_t excludedWord = 0;
                    for (uint32_t i = word; i < stop; i += 4) {
                        const unsigned bits = rectangle.Mark4(a + i, b + i);
                        // Moves the four marks to their place in the word: for word = 64 and i =
                        // 72 they become bits 8-11.
                        insideWord |= uint64_t(bits & 0xFu) << (i - word);
                        excludedWord |= uint64_t(bits >> 4) << (i - word);
                    }
                    inside.SetWord(word / 64, insideWord);
                    excludedSamples.SetWord(word / 64, excludedWord);
                }
            }
            // Must come after the loop, because SetWord overwrites a whole word while Set only
            // adds bits to it. In the example above both write to word 78.
            if (marked)
                markEach(RealRange(first), RealRange(second), whole, n);
        } else {
            marked = realBounds ? markBlock(RealRange(first), RealRange(second))
                                : markBlock(SelectionRange{&first}, SelectionRange{&second});
        }
        if (!marked)
            return;
        // The runs of the block, in order.
        for (uint32_t i = inside.Find(0, n, true); i < n; i = inside.Find(i, n, true)) {
            if (Abandoned())
                return;
            const uint32_t start = i;
            i = inside.Find(i, n, false);
            const uint32_t last = i - 1;
            const bool excluded = excludedSamples.Any(start, last);
            const uint32_t runStart = offset + start;
            const uint32_t runEnd = offset + last;
            // The values are copied now because the next read overwrites the block buffers.
            if (count == 0) {
                firstIndex = runStart;
                firstValues[0] = a[start];
                firstValues[1] = b[start];
            }
            lowestStart = std::min(lowestStart, runStart);
            highestEnd = std::max(highestEnd, runEnd);
            lastIndex = runEnd;
            lastValues[0] = a[last];
            lastValues[1] = b[last];

            ZSelection run(ZExperimentUIDManager::Instance().CreateUID(), runToken);
            run.SetIndexRange(runStart, runEnd);
            run.SetIndicesMapped(true);
            run.SetInternal(true);
            run.SetParentID(second.GetID());
            run.SetActive(second.IsActive());
            run.SetExcludedPoint(excluded);
            {
                QMutexLocker lock(&m_mutex);
                // Tested under the lock that Queue holds while it clears m_runs and raises the
                // flag, so a run of an abandoned request cannot slip into the list of the next
                // one.
                if (m_abandon.load(std::memory_order_relaxed))
                    return;
                m_runs.push_back(run);
            }
            count += runEnd - runStart + 1;
        }
        {
            QMutexLocker lock(&m_mutex);
            // A request queued meanwhile keeps its own indices.
            if (m_pending)
                return;
            // Written to the stored request after each block. The result copies m_first and
            // m_second later, so both sides carry the same indices when OnScanCompleted compares
            // them.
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
        // Released before the callback is invoked: where OnScanCompleted runs directly on the
        // worker, it locks m_mutex itself and would otherwise deadlock.
        QMutexLocker lock(&m_mutex);
        args.first = m_first;
        args.second = m_second;
        args.forgotten = m_forgotten;
    }
    QMutexLocker lock(&m_callbackMutex);
    if (m_callback)
        m_callback->Invoke(args);
}

// Finds the sample at position count / 2, counted from zero over the runs joined end to end. For
// runs 10-12 and 20-24, count is 8 and target 4; the first run covers positions 0-2, so the answer
// is 20 + 4 - 3 = 21. Up to two samples give the last index and its values.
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
        // If Queue has emptied the list meanwhile, nothing is found and the defaults stand.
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
    if (found) {
        // Read from the columns after the lock is released, as the middle sample may lie in a
        // block whose buffer has been overwritten.
        readers[0]->GetDataAtIndex(middle, middleValues[0]);
        readers[1]->GetDataAtIndex(middle, middleValues[1]);
    }
    return middle;
}

void ZSelectionThread::OnScanCompleted(ZUpdateSelectionArgs args)
{
    {
        QMutexLocker lock(&m_mutex);
        // Posted before a reader of it was forgotten: its bundle may be gone.
        if (args.forgotten != m_forgotten)
            return;
        if (args.first != m_first || args.second != m_second) {
            // Overtaken by a newer request.
            m_pending = true;
            UpdateAbandon();
            return;
        }
        // A result that arrives after the worker was stopped is dropped, as Stop has emptied the
        // runs that belong to it.
        if (!m_workerActive || m_stop)
            return;
    }
    if (ZData::ISelectionBundle* bundle = args.second.GetOwningBundle()) {
        // InstallRuns takes m_mutex, hence the closed block above. It may map the indices of
        // args.second and args.first in place, so it runs before both are handed to the manager.
        InstallRuns(*bundle, args.second, args.second, false);
        InstallRuns(*bundle, args.first, args.second, true);
    }
    m_manager.UpdateOrAddSelection(args.second, !args.second.IsInternal(), true, args.result);
    m_manager.UpdateOrAddSelection(args.first, !args.first.IsInternal(), true, args.result);
}

void ZSelectionThread::InstallRuns(ZData::ISelectionBundle& bundle, ZSelection& selection,
                                   const ZSelection& second, bool firstColumn)
{
    ZData::ISelectionInput* input = bundle.FindInputForColumn(selection.GetToken());
    if (!input)
        return;
    const int32_t sourceType = input->GetSourceType();
    // Returns before the set is touched, so the selections already in it stay.
    if (firstColumn && (sourceType == kTimeSource || sourceType == kIndexSource))
        return;
    const ZDataToken column = input->GetColumnToken();
    ZSelectionSet* set = m_manager.FindSelectionSet(bundle.GetSelectionScopeID(), ZSelectionSetKey(column));
    if (!set)
        return;
    // Clears the set so that runs of an earlier scan do not pile up beside the new ones.
    set->ClearSelections();
    const ZDataToken runToken = RunToken(column, sourceType);
    const bool mapped = input->HasIndexMapping();
    // Held while m_runs is walked, so nothing called from here on may enter a method of this class
    // that locks m_mutex.
    QMutexLocker lock(&m_mutex);
    if (mapped)
        selection.MapIndices(*input);
    set->AddSelection(selection, false);
    for (const ZSelection& run : m_runs) {
        if (!mapped) {
            set->AddSelection(run, false);
            continue;
        }
        // A mapped column needs a selection of its own for each run: mapping changes the indices,
        // and the runs in m_runs must keep the scanned ones for the other column.
        ZSelection record(ZExperimentUIDManager::Instance().CreateUID(), runToken);
        record.SetActive(selection.IsActive());
        record.SetInternal(true);
        record.SetParentID(firstColumn ? selection.GetID() : second.GetID());
        record.SetIndexRange(run.GetBeginIndex(), run.GetEndIndex());
        record.SetExcludedPoint(run.HasExcludedPoint());
        // Comes after SetIndexRange, since it works on the range stored there.
        record.MapIndices(*input);
        set->AddSelection(record, false);
    }
}
