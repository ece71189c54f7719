/*
 * Collects (time, value) pairs and passes them to the owner in chunks. In batch mode the storage
 * fills from its start; otherwise it is a ring, which holds the newest pairs while a trigger is
 * awaited. AddToRing fires the trigger, ApplyTriggerWindow cuts the held pairs to the window
 * around it, and pairs added once times are shifted are stored relative to the trigger. The oldest
 * pair is found from m_write and m_count, so the two must change together.
 */
#include "Hardware/Macros/MacroSampleBuffer.h"

#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/NorvaTriggerState.h"

void MacroSampleBuffer::AddAtEdge(double x, double y)
{
    if (m_capacity == 0) {
        const double pair[2] = {x, y};
        HandOver(pair, 1);
        return;
    }
    if (!m_batchMode) {
        AddToRing(x, y);
        return;
    }
    double* slot = PairAt(m_write);
    slot[0] = x;
    slot[1] = y;
    ++m_write;
    ++m_count;
    if (m_write == m_capacity) {
        // The counters are cleared before the call, so the buffer already counts as empty while
        // the owner runs.
        const int count = m_count;
        m_write = 0;
        m_count = 0;
        HandOver(PairAt(0), count);
    }
}

void MacroSampleBuffer::AddToRing(double x, double y)
{
    double* slot = PairAt(m_write);
    slot[0] = x;
    slot[1] = y;
    if (m_trigger && m_trigger->IsTimeShifted()) {
        slot[0] = x - m_trigger->GetTriggerTime();
        if (slot[0] > m_trigger->GetPostTriggerTime()) {
            if (m_owner)
                m_owner->MarkFrameComplete();
            // The pair just written is not counted yet, so only the pairs before it go out.
            Flush(true);
            return;
        }
    }
    m_write = (m_write + 1) % m_capacity;
    if (m_count < m_capacity)
        ++m_count;

    // The trigger fires on the trigger measurement's own pairs, once the
    // pre-trigger window can be filled.
    NorvaTriggerState* trigger = m_trigger;
    if (trigger && m_owner && !trigger->IsInhibited() && !trigger->IsFired() &&
        trigger->GetTriggerMeasurement() == m_owner && !(x < trigger->GetPreTriggerTime()) && m_count > 1) {
        // m_write has already moved on, so the previous pair lies two back: with capacity 4 and
        // m_write 1, (1 - 2 + 8) % 4 = 3.
        const double previous = PairAt((m_write - 2 + 2 * m_capacity) % m_capacity)[1];
        const double level = trigger->GetLevel();
        // Kind 2 needs a rise through the level and kind 3 a fall; other kinds fire at once. A
        // previous value equal to the level still counts as not yet crossed.
        bool fired = true;
        if (trigger->GetEdgeKind() == 2)
            fired = previous <= level && y > level;
        else if (trigger->GetEdgeKind() == 3)
            fired = previous >= level && y < level;
        if (fired) {
            trigger->SetFired(true);
            trigger->SetTriggerTime(x);
        }
    }
    Flush(false);
}

void MacroSampleBuffer::Flush(bool force)
{
    if (m_count == 0)
        return;
    if (m_batchMode) {
        const int count = m_count;
        m_write = 0;
        m_count = 0;
        HandOver(PairAt(0), count);
        return;
    }
    // Even a forced flush keeps the pairs while the trigger is awaited.
    if ((m_count < m_capacity && !force) || IsWaitingForTrigger())
        return;
    // Oldest first: up to the end of the storage, then from its beginning.
    const int oldest = OldestIndex();
    // With capacity 8, 8 pairs and the oldest at 5, first is 3 and second is 5, handed over in two
    // calls.
    const int first = m_count < m_capacity - oldest ? m_count : m_capacity - oldest;
    const int second = m_count - first;
    m_write = 0;
    m_count = 0;
    HandOver(PairAt(oldest), first);
    if (second > 0)
        HandOver(PairAt(0), second);
}

void MacroSampleBuffer::ApplyTriggerWindow()
{
    if (m_trigger && m_count > 0) {
        const double triggerTime = m_trigger->GetTriggerTime();
        const double pre = m_trigger->GetPreTriggerTime();
        const double post = m_trigger->GetPostTriggerTime();
        // Kept pairs close up towards the oldest position.
        const int oldest = OldestIndex();
        // kept never exceeds i, so a move cannot overwrite a pair that is still to be read.
        int kept = 0;
        bool complete = false;
        for (int i = 0; i < m_count && !complete; ++i) {
            const double* pair = PairAt((oldest + i) % m_capacity);
            const double x = pair[0] - triggerTime;
            if (x < -pre)
                continue;
            double* target = PairAt((oldest + kept) % m_capacity);
            const double y = pair[1];
            target[0] = x;
            target[1] = y;
            ++kept;
            complete = x > post;
        }
        m_count = kept;
        // Restores the link between m_write and m_count that OldestIndex relies on in the flush
        // below.
        m_write = (oldest + kept) % m_capacity;
        if (complete && m_owner)
            m_owner->MarkFrameComplete();
    }
    Flush(true);
}

void MacroSampleBuffer::Reset()
{
    m_write = 0;
    m_count = 0;
}

void MacroSampleBuffer::Resize(int capacity)
{
    m_capacity = capacity > 0 ? capacity : 0;
    // Two doubles per pair; pairs still held are dropped, not handed over.
    m_storage.assign(2 * static_cast<size_t>(m_capacity), 0.0);
    Reset();
}

bool MacroSampleBuffer::IsWaitingForTrigger() const
{
    return m_trigger && m_trigger->GetTriggerMeasurement() && !m_trigger->IsTimeShifted();
}

int MacroSampleBuffer::OldestIndex() const
{
    // Needs a capacity above 0; adding it keeps the dividend from going negative when the pairs
    // wrap.
    return (m_write - m_count + m_capacity) % m_capacity;
}

void MacroSampleBuffer::HandOver(const double* pairs, int count)
{
    if (m_owner && count > 0)
        m_owner->RaiseNewData(pairs, count);
}
