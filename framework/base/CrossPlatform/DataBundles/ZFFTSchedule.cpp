/*
 * Counts the rows pending between blocks and decides when the next block is due. TakeRows says
 * whether to transform, and FinishBlock must follow each due block, because it raises the required
 * size and clears the resync flag that OnSampleSizeChanged sets.
 */
#include "DataBundles/ZFFTSchedule.h"

#include "DataBundles/ZFFTSampleSize.h"

#include <algorithm>

bool ZFFTSchedule::TakeRows(unsigned last, unsigned n)
{
    if (m_lastPosition > last) {
        m_pending = 0;
        return false;
    }
    m_pending += last - m_lastPosition;
    const bool due =
        m_pending > n || m_pending > m_required || (m_resync && last > MinimumRequired) || m_updateMode == 3;
    if (!due)
        return false;
    // The block then covers the newest window again, not just the new rows: last = 300 with n =
    // 512 makes 300 pending.
    if ((m_resync && m_updateMode != 0) || m_updateMode == 3)
        m_pending = std::min(last, n);
    m_required = std::min(m_required, n);
    m_lastPosition = last;
    return true;
}

void ZFFTSchedule::FinishBlock(unsigned n)
{
    // With n = 64 and enough rows pending, the size goes 16, 32, 64, and the call after that
    // clears the count.
    if (m_pending >= m_required) {
        if (m_required < n) {
            m_required *= 2;
        } else {
            m_pending = 0;
            m_filling = false;
        }
    }
    m_resync = false;
}

void ZFFTSchedule::OnSampleSizeChanged(unsigned old, unsigned n)
{
    m_filling = true;
    m_resync = true;
    if (m_updateMode == 0 && n > old)
        m_pending = 0;
}

void ZFFTSchedule::PrepareRecompute(unsigned n)
{
    if (m_pending == 0)
        m_pending = m_required;
    if (n > m_pending)
        m_pending = m_lastPosition;
}

void ZFFTSchedule::Restart()
{
    m_pending = 0;
    m_required = MinimumRequired;
}

void ZFFTSchedule::Load(unsigned required, unsigned pending, unsigned lastPosition, unsigned n)
{
    m_required = std::min(n, ZFFTSampleSize::PowerOfTwoWithin(required, ZFFTSampleSize::Minimum,
                                                                   ZFFTSampleSize::Largest));
    m_pending = pending;
    m_lastPosition = lastPosition;
}
