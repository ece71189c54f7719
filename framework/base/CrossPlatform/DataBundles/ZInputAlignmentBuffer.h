#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>
#include <cstdint>

class ZDataInput;

// One input's part of a step of alignment by time: its times and values read
// through its adapter chain a block at a time, and the rows the step aligns,
// handed to the input's work cache together. A read through the chain takes
// the data set's lock and walks every link, so a block costs what one sample
// did. Each read answers as the input's window read of the same index
// (ReadWindowIndependent, ReadWindowValue); where the chain cannot read a
// block whole (an error, fewer values than counted) the samples from there
// on are read one by one. The column may only grow while the buffer lives;
// what it read stays as read. GUI thread, for the length of one step.
class ZInputAlignmentBuffer
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;
    // Samples per block read.
    static constexpr uint32_t BlockSize = 4096;
    // A block starts this many samples before the index that asked for it,
    // so that a search that steps back a little stays inside it.
    static constexpr uint32_t BlockLead = 16;

    explicit ZInputAlignmentBuffer(ZDataInput& input);
    ZInputAlignmentBuffer(const ZInputAlignmentBuffer&) = delete;
    ZInputAlignmentBuffer& operator=(const ZInputAlignmentBuffer&) = delete;

    ZDataInput& GetInput() const { return m_input; }
    // The samples of the column above the input when the buffer was made.
    uint32_t GetCount() const { return m_count; }
    ZData::DataError ReadTime(uint32_t index, ZDataValue& time);
    ZData::DataError ReadValue(uint32_t index, ZDataValue& value);
    // The time of the column's last sample, read once; NaN when there is
    // none or it cannot be read.
    double GetLastTime();

    // The rows the input holds (its work cache and its queued values) with
    // the rows appended here.
    uint32_t GetRowCount() const { return m_heldRows + uint32_t(m_rows.size()); }
    // A row as ZDataInput::AppendAlignedValue queues it.
    void AppendRow(const ZDataValue& value, uint32_t sourceIndex);
    // Hands the rows appended so far to the input's work cache; what the
    // cache cannot take stays queued on the input, as its own appends do.
    void Flush();

private:
    // One column of samples (times or values) read a block at a time.
    struct Blocks
    {
        QVector<ZDataValue> values;
        uint32_t first = NoIndex;
        // Samples from here on are read one by one.
        uint32_t singleFrom = NoIndex;
    };
    // The value at index from the blocks, loading the block around it when
    // needed; false when the chain must be asked for it alone.
    bool ReadBuffered(Blocks& blocks, bool times, uint32_t index, ZDataValue& value);

    ZDataInput& m_input;
    uint32_t m_count;
    bool m_direct;
    Blocks m_times;
    Blocks m_values;
    bool m_lastTimeRead = false;
    double m_lastTime = 0.0;
    uint32_t m_heldRows;
    QVector<ZDataValue> m_rows;
};
