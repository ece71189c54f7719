/*
 * Finds which records of a block can be appended to a stream, trying a cheap whole-block check
 * before a record-by-record walk. Scan uses FollowsAndEndsBeforeStop and RisesThroughout as gates;
 * when both pass, TakeAll answers without looking further. Otherwise ScanFrom returns one run,
 * which can be passed back in to continue from its next. The scanner itself does not change
 * between calls, so the newest time travels in the Run.
 */
#include "DataStore/DataSet/ZStreamBlockScanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool ZStreamBlockScanner::FollowsAndEndsBeforeStop(const double* records, int32_t total) const
{
    const double firstTime = m_offset + records[0];
    const double lastTime = m_offset + records[2 * (total - 1)];
    // A NaN first or last time fails these checks, which sends the block to ScanFrom; a NaN
    // m_newest only means there is nothing to follow yet.
    const bool follows = std::isnan(m_newest) ? !std::isnan(firstTime) : firstTime - m_newest >= Tolerance;
    return follows && m_stop - lastTime >= Tolerance;
}

bool ZStreamBlockScanner::RisesThroughout(const double* records, int32_t total) const
{
    int rising = 1;
    int32_t i = 1;
#if defined(__SSE2__)
    if (total > 2) {
        const __m128d shift = _mm_set1_pd(m_offset);
        const __m128d tolerance = _mm_set1_pd(Tolerance);
        __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
        // The times i - 1 and i, moved.
        __m128d before = _mm_add_pd(_mm_loadh_pd(_mm_load_sd(records), records + 2), shift);
        for (; i + 2 < total; i += 2) {
            const __m128d next =
                _mm_add_pd(_mm_loadh_pd(_mm_load_sd(records + 2 * (i + 1)), records + 2 * (i + 2)), shift);
            // For times 0, 1, 2, 3 the first step compares (1, 2) with (0, 1); i becomes 3 and the
            // gap from 2 to 3 is left for the next step or the scalar loop.
            const __m128d after = _mm_shuffle_pd(before, next, 1); // the times i and i + 1
            all = _mm_and_pd(all, _mm_cmpge_pd(_mm_sub_pd(after, before), tolerance));
            before = next;
        }
        rising = int(_mm_movemask_pd(all) == 3);
    }
#endif
    double previous = m_offset + records[2 * (i - 1)];
    for (; i < total; ++i) {
        const double time = m_offset + records[2 * i];
        rising &= int(time - previous >= Tolerance);
        previous = time;
    }
    return rising != 0;
}

ZStreamBlockScanner::Run ZStreamBlockScanner::TakeAll(const double* records, int32_t total) const
{
    Run run;
    run.counted = uint32_t(total);
    run.newest = m_offset + records[2 * (total - 1)];
    run.next = total;
    return run;
}

ZStreamBlockScanner::Run ZStreamBlockScanner::Scan(const double* records, int32_t total) const
{
    Run start;
    start.newest = m_newest;
    if (total <= 0)
        return start;
    // The usual block follows the one before, rises throughout and stays
    // below the stop value: checked without branches per record.
    if (FollowsAndEndsBeforeStop(records, total) && RisesThroughout(records, total))
        return TakeAll(records, total);
    return ScanFrom(records, total, start);
}

ZStreamBlockScanner::Run ZStreamBlockScanner::ScanFrom(const double* records, int32_t total,
                                                       const Run& previous) const
{
    Run run;
    run.newest = previous.newest;
    run.begin = previous.next;
    run.next = total;
    for (int32_t i = previous.next; i < total; ++i) {
        const double v = m_offset + records[2 * i];
        const bool outOfOrder =
            std::isnan(v) || (!std::isnan(run.newest) && CompareTimes(v, run.newest) <= 0);
        if (outOfOrder) {
            // Leading bad records move begin on, later ones end the run: with 5 stored, times 4,
            // 6, 7, 6.5, 8 give begin 1, counted 2, next 3.
            if (run.counted == 0) {
                run.begin = i + 1;
                continue;
            }
            run.next = i;
            break;
        }
        const int toStop = CompareTimes(v, m_stop);
        // next keeps total here, so the rest of the block is not scanned.
        if (toStop > 0)
            break;
        ++run.counted;
        run.newest = v;
        if (toStop == 0) {
            run.stopReached = true;
            break;
        }
    }
    return run;
}
