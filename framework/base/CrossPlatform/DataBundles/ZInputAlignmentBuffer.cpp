/*
 * Reads for a step of alignment are answered from a loaded block where possible, and otherwise
 * load a new block or fall back to the input's own window reads. Aligned rows collect in m_rows
 * and go to the input in batches, so the last partial batch needs a Flush by the caller.
 */
#include "DataBundles/ZInputAlignmentBuffer.h"

#include "DataBundles/ZDataInput.h"

#include <algorithm>
#include <limits>

using ZData::DataError;

// The sample count is fixed here, and blocks never reach past it. Queued values count as held rows
// from the start.
ZInputAlignmentBuffer::ZInputAlignmentBuffer(ZDataInput& input)
    : m_input(input), m_count(input.GetSourceCount()),
      // A window of the input's own answers its reads; without a chain there
      // is nothing to read in blocks.
      m_direct(input.IsWindowMode() || input.GetUpstreamAdapter() == nullptr),
      m_heldRows(input.GetAlignedCount() + uint32_t(input.GetWriteCacheCount()))
{
}

bool ZInputAlignmentBuffer::LoadBlock(Blocks& blocks, bool times, uint32_t index)
{
    if (m_direct || index >= m_count || index >= blocks.singleFrom)
        return false;
    // With 6000 samples, index 5000 loads from 4984 and the count is cut to 1016. Below BlockLead
    // the block starts at 0, which avoids wrapping.
    const uint32_t first = index >= BlockLead ? index - BlockLead : 0;
    uint32_t count = std::min(BlockSize, m_count - first);
    const ZDataAdapter* upstream = m_input.GetUpstreamAdapter();
    const DataError error = times
                                ? upstream->GetIndependentAtIndices(first, count, blocks.values)
                                : ZDataAdapter::ReadBlockThroughChain(upstream, first, count, blocks.values);
    blocks.first = first;
    blocks.size = error == DataError::NoError ? std::min<uint32_t>(count, uint32_t(blocks.values.size())) : 0;
    // The numbers are kept in step with the time block, since ReadTime checks only the block's
    // size before indexing them.
    if (times) {
        m_timeNumbers.resize(blocks.size);
        for (uint32_t i = 0; i < blocks.size; ++i)
            m_timeNumbers[i] = blocks.values.at(int(i)).ToDouble();
    }
    // If a block from 4984 returns just 10 values, index 5000 is outside it; singleFrom becomes
    // 4994 and later requests from there skip block loading.
    if (index - first < blocks.size)
        return true;
    // The chain read less than it counted: the rest sample by sample.
    blocks.singleFrom = first + blocks.size;
    return false;
}

DataError ZInputAlignmentBuffer::ReadOutside(Blocks& blocks, bool times, uint32_t index, ZDataValue& value)
{
    if (LoadBlock(blocks, times, index) && blocks.Find(index, value))
        return DataError::NoError;
    return times ? m_input.ReadWindowIndependent(index, value) : m_input.ReadWindowValue(index, value);
}

double ZInputAlignmentBuffer::GetLastTime()
{
    // Marked before reading, so a failed read is not repeated and NaN stays the answer.
    if (!m_lastTimeRead) {
        m_lastTimeRead = true;
        // Read alone: the block stays where the search is.
        ZDataValue last;
        m_lastTime = m_count != 0 && m_input.ReadWindowIndependent(m_count - 1, last) == DataError::NoError
                         ? last.ToDouble()
                         : std::numeric_limits<double>::quiet_NaN();
    }
    return m_lastTime;
}

void ZInputAlignmentBuffer::AppendRow(const ZDataValue& value, uint32_t sourceIndex)
{
    m_rows.append(ZDataInput::MakeAlignedRecord(value, sourceIndex));
    if (m_rows.size() >= ZDataInput::WriteCacheBatch)
        Flush();
}

void ZInputAlignmentBuffer::Flush()
{
    if (m_rows.isEmpty())
        return;
    // Moves the rows from one part of GetRowCount to the other, leaving its sum unchanged: 100
    // held and 50 pending become 150 and 0.
    m_heldRows += uint32_t(m_rows.size());
    m_input.AppendAlignedRecords(m_rows);
    m_rows.clear();
}
