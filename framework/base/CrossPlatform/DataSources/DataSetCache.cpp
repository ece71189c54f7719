/*
 * Keeps one contiguous window of a data set's samples in memory, independent and dependent values
 * side by side, so that neighbouring reads and edits need no storage access each. Load moves the
 * window; edits change it, note the first changed index and leave the writing to Flush, which runs
 * when the window grows large, must move or is cleared. The sample count and last value include
 * edits not yet written. Both vectors must keep equal lengths, since position i in them stands for
 * sample m_baseIndex + i.
 */
#include "DataSources/DataSetCache.h"

#include "DataStore/DataSet/ZDataSet.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using ZData::DataError;

namespace {

bool Failed(DataError error)
{
    return error != DataError::NoError;
}

// Equal within the absolute tolerance of independent values.
bool Same(double a, double b)
{
    return std::abs(a - b) < ZDataValue::Tolerance;
}

} // namespace

DataSetCache::DataSetCache(ZDataSet& dataSet) : m_dataSet(dataSet)
{
    Reset();
}

DataSetCache::~DataSetCache()
{
    // Changes still in the window are written back here, so the data set must outlive its cache.
    Clear();
}

// Forgets the window without writing it back; the sample count and last value stay, so callers
// that may have changes must call Flush first.
void DataSetCache::Empty()
{
    m_independent.resize(0);
    m_dependent.resize(0);
    m_baseIndex = NoIndex;
    m_firstDirtyIndex = NoIndex;
    m_coveredCount = 0;
    m_dirty = false;
}

void DataSetCache::ReadCountAndLast()
{
    m_sampleCount = m_dataSet.GetFullDataCount();
    // Cleared first, so that an empty data set leaves no last value from before.
    m_lastValue.Clear();
    if (m_sampleCount > 0)
        m_dataSet.GetFullIndependentAtIndex(m_sampleCount - 1, m_lastValue);
}

void DataSetCache::Reset()
{
    // Clear comes first: it may add samples to the data set, and it zeroes the count that is then
    // read again.
    Clear();
    ReadCountAndLast();
}

// A failed write-back is only logged here: the window is emptied all the same and its changes are
// gone. Callers that must keep them call Flush themselves and look at its error.
void DataSetCache::Clear()
{
    if (m_dirty) {
        const DataError error = Flush();
        if (Failed(error))
            qWarning().noquote() << QStringLiteral(
                                        "DataSetCache::Clear: %1 values of data set %2 could not be "
                                        "written back, error = %3")
                                        .arg(m_independent.size())
                                        .arg(m_dataSet.GetDataSetID().toString())
                                        .arg(ZData::DataErrorToString(error));
    }
    Empty();
    m_sampleCount = 0;
    m_lastValue.Clear();
}

// Writes the window from the first changed value on. Example: base 100, 50 samples covered, 60
// buffered, first change at 140. The first 40 are dropped, which leaves base 140, 10 covered and
// 20 buffered; 10 values then overwrite samples 140 to 149 and the other 10 go in at 150. An
// insertion in the middle works the same way, since the values it shifted are rewritten and the
// surplus lands behind them.
DataError DataSetCache::Flush()
{
    if (!m_dirty)
        return DataError::NoError;
    // Only what changed is written: the values before the first change are
    // dropped from the window (and from what it covers).
    if (m_firstDirtyIndex != NoIndex && m_baseIndex != NoIndex && m_firstDirtyIndex > m_baseIndex) {
        const int drop =
            int(std::min<uint32_t>(m_firstDirtyIndex - m_baseIndex, uint32_t(m_independent.size())));
        m_independent.remove(0, drop);
        m_dependent.remove(0, drop);
        // The dropped values come off the covered samples first; the min keeps the unsigned count
        // from wrapping when more is dropped than was covered.
        m_coveredCount -= std::min<uint32_t>(m_coveredCount, uint32_t(drop));
        m_baseIndex += uint32_t(drop);
    }
    const uint32_t buffered = uint32_t(m_independent.size());
    DataError error = DataError::NoError;
    if (buffered > 0 && m_baseIndex != NoIndex) {
        // The window replaces the samples it covered; what it gained is
        // inserted after them.
        const uint32_t overlap = std::min(m_coveredCount, buffered);
        if (overlap > 0)
            error = m_dataSet.WriteBlock(m_baseIndex, m_independent.mid(0, int(overlap)),
                                         m_dependent.mid(0, int(overlap)), false, true);
        if (!Failed(error) && buffered > overlap) {
            const uint32_t at = m_baseIndex + overlap;
            const QVector<ZDataValue> independent = overlap ? m_independent.mid(int(overlap)) : m_independent;
            const QVector<ZDataValue> dependent = overlap ? m_dependent.mid(int(overlap)) : m_dependent;
            // At or past the stored end the surplus is appended; otherwise samples beyond the
            // window follow, and it must be inserted before them.
            error = at >= m_dataSet.GetFullDataCount()
                        ? m_dataSet.AppendBlock(independent, dependent, true)
                        : m_dataSet.InsertDataBlockAtIndex(at, independent, dependent, true);
            if (!Failed(error))
                m_coveredCount = buffered;
        }
    }
    // The dirty flag and first changed index stay set, so a later call tries again. If only the
    // second write failed, the covered part is simply written once more.
    if (Failed(error)) {
        // Kept for the next write-back: nothing recorded is lost here.
        m_coveredCount = std::min(m_coveredCount, buffered);
        return error;
    }
    // What was written stays as a clean window (its newest values, at most a
    // window's worth): the next merge mostly lands in it without a read.
    const int keep = std::min(m_independent.size(), int(WindowSize));
    const int drop = m_independent.size() - keep;
    if (drop > 0) {
        m_independent.remove(0, drop);
        m_dependent.remove(0, drop);
        m_baseIndex += uint32_t(drop);
    }
    m_coveredCount = uint32_t(keep);
    if (keep == 0)
        m_baseIndex = NoIndex;
    m_firstDirtyIndex = NoIndex;
    m_dirty = false;
    // From here on the count and last value come from the data set itself again, not from the
    // running totals of the edits.
    ReadCountAndLast();
    return DataError::NoError;
}

// Replaces the window with stored samples around index. Success does not promise that index is now
// held: past the stored samples the window may be empty or end before it, so callers check again.
DataError DataSetCache::Load(uint32_t index)
{
    if (m_dirty) {
        const DataError error = Flush();
        if (Failed(error))
            return error;
    }
    Empty();
    uint32_t start = 0;
    // Centres the window on index but stops it at the last sample. With an assumed window of 100,
    // half of 50 and 1000 samples, index 400 starts at 350, while index 990 starts at min(940,
    // 900) = 900.
    if (m_sampleCount >= WindowSize && index >= HalfWindow)
        start = std::min(index - HalfWindow, m_sampleCount - WindowSize);
    const uint32_t available = m_dataSet.GetFullDataCount();
    if (start >= available)
        return DataError::NoError;
    uint32_t count = std::min(WindowSize, available - start);
    DataError error = m_dataSet.GetFullDataAtIndices(start, count, m_dependent);
    if (!Failed(error)) {
        // Passed in as the wanted number and compared afterwards: a shorter answer would leave the
        // two vectors out of step, so it counts as an error.
        uint32_t independentCount = count;
        error = m_dataSet.GetFullIndependentAtIndices(start, independentCount, m_independent);
        if (!Failed(error) && independentCount != count)
            error = DataError::StorageBufferError;
    }
    if (Failed(error)) {
        // The window is clean by now, so Clear writes nothing; it drops whatever was half read,
        // and zeroes the sample count too.
        Clear();
        return error;
    }
    m_baseIndex = start;
    m_coveredCount = count;
    return DataError::NoError;
}

// Answers the dependent value, loading a window around index if needed. Only a failed load clears
// out; when the index is invalid, out keeps what the caller had in it.
DataError DataSetCache::GetDataAtIndex(uint32_t index, ZDataValue& out)
{
    if (index == NoIndex)
        return DataError::InvalidIndex;
    if (!Holds(index)) {
        const DataError error = Load(index);
        if (Failed(error)) {
            out.Clear();
            return error;
        }
    }
    if (Holds(index)) {
        out = m_dependent.at(int(index - m_baseIndex));
        return DataError::NoError;
    }
    qDebug().noquote() << QStringLiteral(
                              "DataSetCache::GetDataAtIndex: Index is not in cache, index = %1, base "
                              "index = %2, end index = %3, cache size = %4")
                              .arg(index)
                              .arg(m_baseIndex)
                              .arg(qint64(m_baseIndex) + m_independent.size() - 1)
                              .arg(m_independent.size());
    return DataError::InvalidIndex;
}

// Lets edits gather in memory until the window exceeds the threshold, so an error answered by an
// edit may come from writing earlier ones.
DataError DataSetCache::WriteBackIfLarge()
{
    return m_independent.size() > WriteBackThreshold ? Flush() : DataError::NoError;
}

// Adds pairs behind the last sample, in memory at first. Two empty blocks are accepted and change
// nothing; blocks of different lengths are refused.
DataError DataSetCache::AppendBlock(const QVector<ZDataValue>& independent,
                                    const QVector<ZDataValue>& dependent)
{
    if (independent.isEmpty() || independent.size() != dependent.size())
        return independent.size() == dependent.size() ? DataError::NoError : DataError::InvalidValue;
    // Appending belongs after the data set's last sample: a window elsewhere
    // is written back first.
    if (!m_independent.isEmpty() && m_baseIndex + uint32_t(m_independent.size()) != m_sampleCount) {
        const DataError error = Flush();
        if (Failed(error))
            return error;
        // Flush leaves a clean window behind, which still does not have to end at the last sample,
        // so it is dropped and a new one starts there.
        Empty();
    }
    if (m_independent.isEmpty())
        m_baseIndex = m_sampleCount;
    // Set only when nothing is dirty yet: an earlier change lies further forward and must stay the
    // start of what is written.
    if (m_firstDirtyIndex == NoIndex)
        m_firstDirtyIndex = m_baseIndex + uint32_t(m_independent.size());
    m_independent += independent;
    m_dependent += dependent;
    m_sampleCount += uint32_t(independent.size());
    const ZDataValue& last = independent.constLast();
    // Only a larger stamp moves the last value, so a block that ends earlier than the data set
    // leaves it alone.
    if (last.IsRealNumber() && (!m_lastValue.IsRealNumber() || last.ToDouble() > m_lastValue.ToDouble()))
        m_lastValue = last;
    m_dirty = true;
    return WriteBackIfLarge();
}

// One value serves as both the independent and the dependent side of the new sample.
DataError DataSetCache::AppendValue(const ZDataValue& value)
{
    if (!m_independent.isEmpty() && m_baseIndex + uint32_t(m_independent.size()) != m_sampleCount) {
        const DataError error = Flush();
        if (Failed(error))
            return error;
        Empty();
    }
    if (m_independent.isEmpty())
        m_baseIndex = m_sampleCount;
    if (m_firstDirtyIndex == NoIndex)
        m_firstDirtyIndex = m_baseIndex + uint32_t(m_independent.size());
    m_independent.append(value);
    m_dependent.append(value);
    ++m_sampleCount;
    if (value.IsRealNumber() && (!m_lastValue.IsRealNumber() || value.ToDouble() > m_lastValue.ToDouble()))
        m_lastValue = value;
    m_dirty = true;
    return WriteBackIfLarge();
}

// Merges ascending stamps into the end of the window, on both sides alike. False means the merge
// cannot be done here and nothing was changed: the window is empty or not at the end, the values
// descend, or they begin before it. True means it was handled, though error may still report a
// failed write-back.
bool DataSetCache::MergeTail(const QVector<ZDataValue>& values, double tolerance, DataError& error)
{
    error = DataError::NoError;
    const int size = m_independent.size();
    if (size == 0 || m_baseIndex + uint32_t(size) != m_sampleCount)
        return false;
    // This pass only checks, so that a descending value is found before the window is touched.
    // Values that are not real or finite are passed over.
    const ZDataValue* first = nullptr;
    double previous = 0.0;
    for (const ZDataValue& v : values) {
        if (!v.IsRealNumber() || !std::isfinite(v.ToDouble()))
            continue;
        if (first && v.ToDouble() < previous)
            return false;
        if (!first)
            first = &v;
        previous = v.ToDouble();
    }
    if (!first)
        return true;
    const double start = first->ToDouble();
    if (start < m_independent.constFirst().ToDouble() - tolerance)
        return false;
    // From the first buffered value not below the first new one.
    const auto begin = std::lower_bound(m_independent.cbegin(), m_independent.cend(), start - tolerance,
                                        [](const ZDataValue& a, double x) { return a.ToDouble() < x; });
    const int from = int(begin - m_independent.cbegin());
    // Example with tolerance 0.1: the window 1, 2, 3 and new values 2, 2.5 give from = 1. The
    // merged tail becomes 2, 2.5, 3, as the new 2 meets its twin, and added is 3 - 2 = 1.
    QVector<ZDataValue> merged;
    merged.reserve(size - from + values.size());
    int i = from;
    auto next = values.cbegin();
    const auto end = values.cend();
    auto skipUnordered = [&] {
        while (next != end && (!next->IsRealNumber() || !std::isfinite(next->ToDouble())))
            ++next;
    };
    skipUnordered();
    while (i < size || next != end) {
        // On a near tie the buffered value goes first, so that the new one is then recognised as
        // its duplicate.
        const bool takeOld =
            next == end || (i < size && m_independent.at(i).ToDouble() <= next->ToDouble() + tolerance);
        const ZDataValue& candidate = takeOld ? m_independent.at(i) : *next;
        if (!merged.isEmpty() && std::abs(merged.constLast().ToDouble() - candidate.ToDouble()) < tolerance) {
            // Already there: a provisional new value replaces a kept one.
            if (!takeOld && candidate.HasAttributes(ZDataValue::ProvisionalBit) &&
                !merged.constLast().HasAttributes(ZDataValue::ProvisionalBit))
                merged.last() = candidate;
        } else {
            merged.append(candidate);
        }
        if (takeOld) {
            ++i;
        } else {
            ++next;
            skipUnordered();
        }
    }
    const int added = merged.size() - (size - from);
    // A merge that changed neither values nor flags leaves the window clean, which saves a
    // needless write.
    if (added == 0 && std::equal(merged.cbegin(), merged.cend(), m_independent.cbegin() + from,
                                 [](const ZDataValue& a, const ZDataValue& b) {
                                     return a.GetFlags() == b.GetFlags() && a.ToDouble() == b.ToDouble();
                                 }))
        return true;
    m_independent.resize(from);
    m_independent += merged;
    m_dependent.resize(from);
    m_dependent += merged;
    m_sampleCount += uint32_t(added);
    // An older change further forward keeps its place. On a clean window the min needs NoIndex to
    // compare above the real indices.
    m_firstDirtyIndex = std::min(m_firstDirtyIndex, m_baseIndex + uint32_t(from));
    m_lastValue = m_independent.constLast();
    m_dirty = true;
    error = WriteBackIfLarge();
    return true;
}

// Unlike Reset, this drops unwritten changes on purpose and returns to what the data set holds.
void DataSetCache::Discard()
{
    Empty();
    ReadCountAndLast();
}

// Inserts one sample before index; the window's end counts as inside, so inserting there appends
// without a load.
DataError DataSetCache::InsertAt(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent)
{
    if (index == NoIndex)
        return DataError::InvalidIndex;
    if (m_baseIndex == NoIndex || index < m_baseIndex ||
        index > m_baseIndex + uint32_t(m_independent.size())) {
        const DataError error = Load(index);
        if (Failed(error))
            return error;
        // The load found no samples to start from, as with an empty data set, so the window begins
        // at index or at the sample count, whichever is lower.
        if (m_baseIndex == NoIndex)
            m_baseIndex = std::min(index, m_sampleCount);
    }
    if (index < m_baseIndex)
        return DataError::InvalidIndex;
    while (m_baseIndex + uint32_t(m_independent.size()) < index) {
        m_independent.append(ZDataValue());
        m_dependent.append(ZDataValue());
        ++m_sampleCount;
    }
    const int at = int(index - m_baseIndex);
    m_independent.insert(at, independent);
    m_dependent.insert(at, dependent);
    m_firstDirtyIndex = std::min(m_firstDirtyIndex, index);
    ++m_sampleCount;
    if (index + 1 == m_sampleCount && independent.IsRealNumber())
        m_lastValue = independent;
    m_dirty = true;
    return WriteBackIfLarge();
}

// Overwrites an existing sample only; an index that is still not held after loading is refused.
DataError DataSetCache::SetAt(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent)
{
    if (index == NoIndex)
        return DataError::InvalidIndex;
    if (!Holds(index)) {
        const DataError error = Load(index);
        if (Failed(error))
            return error;
    }
    if (!Holds(index))
        return DataError::InvalidIndex;
    const int at = int(index - m_baseIndex);
    m_independent[at] = independent;
    m_dependent[at] = dependent;
    m_firstDirtyIndex = std::min(m_firstDirtyIndex, index);
    if (index + 1 == m_sampleCount)
        m_lastValue = independent;
    m_dirty = true;
    // The window did not grow, so there is no size check: the change waits for a later write-back.
    return DataError::NoError;
}

// Answers the inclusive index range of the window where the search for v ended, not the position
// of v. A value beyond the last sample gets the last window. Both stay NoIndex when v is not real,
// there are no samples or the window ends up empty.
void DataSetCache::FindRange(const ZDataValue& v, uint32_t& low, uint32_t& high)
{
    low = high = NoIndex;
    if (!v.IsRealNumber() || m_sampleCount == 0)
        return;
    const double x = v.ToDouble();
    // New values mostly belong near the end: the walk starts there.
    if (m_independent.isEmpty() && Failed(Load(m_sampleCount - 1)))
        return;
    // Each step moves the window towards x; a step that cannot move it ends the walk.
    for (;;) {
        if (m_independent.isEmpty())
            return;
        const double first = m_independent.constFirst().ToDouble();
        const double last = m_independent.constLast().ToDouble();
        const uint32_t before = m_baseIndex;
        if (x < first && !Same(x, first)) {
            // Loading around the window's own first index moves it back by about half a window, so
            // neighbouring windows overlap. At base 0 there is nothing earlier to look at.
            if (m_baseIndex == 0 || Failed(Load(m_baseIndex)) || m_baseIndex == before)
                break;
        } else if (x > last && !Same(x, last)) {
            const uint32_t end = m_baseIndex + uint32_t(m_independent.size());
            if (end >= m_sampleCount || Failed(Load(end)))
                break;
            // The data set may hold more samples than were counted, so the count is raised before
            // the next step tests against it.
            m_sampleCount = std::max(m_sampleCount, m_dataSet.GetFullDataCount());
            if (m_baseIndex == before)
                break;
        } else {
            break;
        }
    }
    if (!m_independent.isEmpty()) {
        low = m_baseIndex;
        high = m_baseIndex + uint32_t(m_independent.size()) - 1;
    }
}
