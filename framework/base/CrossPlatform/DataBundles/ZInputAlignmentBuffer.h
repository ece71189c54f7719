#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>
#include <cstdint>
#include <vector>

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
    // As ZDataInput::ReadWindowIndependent and ReadWindowValue of the index.
    ZData::DataError ReadTime(uint32_t index, ZDataValue& time)
    {
        return m_times.Find(index, time) ? ZData::DataError::NoError
                                         : ReadOutside(m_times, true, index, time);
    }
    ZData::DataError ReadValue(uint32_t index, ZDataValue& value)
    {
        return m_values.Find(index, value) ? ZData::DataError::NoError
                                           : ReadOutside(m_values, false, index, value);
    }
    // The time as a number (ZDataValue::ToDouble), as the searches compare it.
    ZData::DataError ReadTime(uint32_t index, double& time)
    {
        const uint32_t offset = index - m_times.first;
        if (offset < m_times.size) {
            time = m_timeNumbers[offset];
            return ZData::DataError::NoError;
        }
        ZDataValue value;
        const ZData::DataError error = ReadOutside(m_times, true, index, value);
        time = value.ToDouble();
        return error;
    }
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
        // The block's first index and size.
        uint32_t first = 0;
        uint32_t size = 0;
        // Samples from here on are read one by one.
        uint32_t singleFrom = NoIndex;

        // The sample when the block holds it.
        bool Find(uint32_t index, ZDataValue& value) const
        {
            const uint32_t offset = index - first;
            if (offset >= size)
                return false;
            value = values.at(int(offset));
            return true;
        }
    };
    // The read of a sample outside the block: the block around it is
    // loaded, or the chain asked for it alone.
    ZData::DataError ReadOutside(Blocks& blocks, bool times, uint32_t index, ZDataValue& value);
    bool LoadBlock(Blocks& blocks, bool times, uint32_t index);

    ZDataInput& m_input;
    uint32_t m_count;
    bool m_direct;
    Blocks m_times;
    std::vector<double> m_timeNumbers;
    Blocks m_values;
    bool m_lastTimeRead = false;
    double m_lastTime = 0.0;
    uint32_t m_heldRows;
    QVector<ZDataValue> m_rows;
};
