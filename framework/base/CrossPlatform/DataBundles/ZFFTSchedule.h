#pragma once

// When a running spectrum transforms the next block of samples. Rows arrive
// as the measured column grows; the block is due once more rows are pending
// than the size now required (which starts at the minimum and doubles up to
// N, so that a first spectrum shows early), more than N, on the first rows
// after N changed, or at every change in update mode 3. Update modes 0..3
// are cycled by the user; at mode 0 a larger N starts the pending count
// again.
class ZFFTSchedule
{
public:
    static constexpr unsigned MinimumRequired = 16;

    // The row the next block ends at, the rows pending since the last
    // block, and the block size now required.
    unsigned GetLastPosition() const { return m_lastPosition; }
    unsigned GetPending() const { return m_pending; }
    unsigned GetRequired() const { return m_required; }
    // Until the required size has reached N once.
    bool IsFilling() const { return m_filling; }
    int GetUpdateMode() const { return m_updateMode; }
    void CycleUpdateMode() { m_updateMode = m_updateMode >= 0 && m_updateMode < 3 ? m_updateMode + 1 : 0; }

    // The rows went (a deletion, or a frame completed in frame collection):
    // the next rows count from row 0.
    void Rewind() { m_lastPosition = 0; }
    // Rows now reach last (for N = n). True when a block is due: the pending
    // rows and the position are then set for it, and FinishBlock follows once
    // it is transformed. Rows that went back past the position drop what was
    // pending.
    bool TakeRows(unsigned last, unsigned n);
    // After a due block: the required size doubles towards N (n), and once it
    // is N the pending count starts again and filling ends.
    void FinishBlock(unsigned n);
    // The position the next rows count from.
    void SetLastPosition(unsigned last) { m_lastPosition = last; }
    void DropPending() { m_pending = 0; }

    // N changed from old to n: filling starts again and the next rows are
    // due at once.
    void OnSampleSizeChanged(unsigned old, unsigned n);
    // Before a spectrum is computed again from what the column holds (for
    // N = n): nothing pending counts as the required size, and fewer than N
    // as every row up to the position.
    void PrepareRecompute(unsigned n);
    // Back to the first, smallest block.
    void Restart();
    // The state a saved file gives: the required size is brought within the
    // minimum and n.
    void Load(unsigned required, unsigned pending, unsigned lastPosition, unsigned n);

private:
    unsigned m_required = MinimumRequired;
    unsigned m_pending = 0;
    unsigned m_lastPosition = 0;
    bool m_filling = true;
    bool m_resync = false;
    int m_updateMode = 3;
};
