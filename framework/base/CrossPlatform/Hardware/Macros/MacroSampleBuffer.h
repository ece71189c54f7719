#pragma once

#include <vector>

class INorvaMacroOwner;
class NorvaTriggerState;

// Where a macro's step leaves each (time, value) pair for its measurement. In
// batch mode it collects pairs and hands them over whenever the storage is
// full and at every flush. In ring mode, while a software trigger is armed, it
// keeps the newest pairs until the trigger fires (detecting the crossing
// itself on the trigger measurement's own pairs), then hands over only the
// pairs inside the pre- and post-trigger window, in trigger-relative time, and
// marks the frame complete once a pair lies past the window. Without storage
// every pair goes over at once. One per macro, configured before each run.
//
// Invariant: 0 <= count <= capacity; the waiting pairs are the count pairs
// before the write position, wrapping at the end of the storage. Poll thread
// only; not locked.
class MacroSampleBuffer
{
public:
    MacroSampleBuffer() = default;
    MacroSampleBuffer(const MacroSampleBuffer&) = delete;
    MacroSampleBuffer& operator=(const MacroSampleBuffer&) = delete;

    // The measurement that receives the pairs; null drops them.
    void SetOwner(INorvaMacroOwner* owner) { m_owner = owner; }
    INorvaMacroOwner* GetOwner() const { return m_owner; }
    // The hardware manager's trigger state; null: no trigger.
    void SetTriggerState(NorvaTriggerState* trigger) { m_trigger = trigger; }
    NorvaTriggerState* GetTriggerState() const { return m_trigger; }

    void Add(double x, double y)
    {
        // The common case inline: a batch with room after this pair.
        if (m_batchMode && m_write + 1 < m_capacity) {
            double* slot = PairAt(m_write);
            slot[0] = x;
            slot[1] = y;
            ++m_write;
            ++m_count;
            return;
        }
        AddAtEdge(x, y);
    }
    // For a caller that writes pairs straight into the batch: where the next
    // pair goes and how many pairs Add would take there without handing
    // over (none outside batch mode). Commit counts the pairs written.
    double* BatchSpan(int& room)
    {
        room = m_batchMode && m_write + 1 < m_capacity ? m_capacity - m_write - 1 : 0;
        return room > 0 ? PairAt(m_write) : nullptr;
    }
    void CommitBatch(int pairs)
    {
        m_write += pairs;
        m_count += pairs;
    }
    // Hands the waiting pairs over: in batch mode all of them; in ring mode
    // only when the ring is full or force is set, and never while an armed
    // trigger has not moved the run to trigger time.
    void Flush(bool force);
    // The trigger fired and the run moved to trigger time: the waiting pairs
    // move too, those before the pre-trigger window are dropped, those after
    // the first one past the post-trigger window as well (which completes the
    // frame), and the rest are handed over.
    void ApplyTriggerWindow();
    // Empties the buffer.
    void Reset();
    // New storage of capacity pairs (0 or less: none), empty.
    void Resize(int capacity);
    void SetBatchMode(bool batch) { m_batchMode = batch; }
    bool IsBatchMode() const { return m_batchMode; }
    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return m_count; }

private:
    // Add without storage, in ring mode, or with the batch's last free slot.
    void AddAtEdge(double x, double y);
    void AddToRing(double x, double y);
    bool IsWaitingForTrigger() const;
    int OldestIndex() const;
    double* PairAt(int index) { return m_storage.data() + 2 * static_cast<size_t>(index); }
    void HandOver(const double* pairs, int count);

    INorvaMacroOwner* m_owner = nullptr;
    NorvaTriggerState* m_trigger = nullptr;
    bool m_batchMode = false;
    // Two doubles per pair, the time first.
    std::vector<double> m_storage;
    int m_capacity = 0;
    int m_write = 0;
    int m_count = 0;
};
