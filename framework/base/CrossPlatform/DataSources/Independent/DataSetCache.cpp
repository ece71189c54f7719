#include "DataSources/Independent/DataSetCache.h"

#include "DataStore/DataSet/ZDataSet.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using ZData::DataError;

namespace {


// Equal within the absolute tolerance of independent values.
bool Same(double a, double b)
{
    return std::abs(a - b) < ZDataValue::Tolerance;
}

// ZDataValue::ToDouble and the test for a value that can be ordered, in
// line: the tail merge asks them of every value it passes.
inline double Stamp(const ZDataValue& value)
{
    return value.GetState() == ZDataValue::Imaginary ? std::numeric_limits<double>::quiet_NaN()
                                                     : value.GetRawValue();
}

inline bool OrderableStamp(const ZDataValue& value)
{
    const uint32_t state = value.GetState();
    return std::isfinite(value.GetRawValue()) && state != ZDataValue::Empty &&
           state != ZDataValue::Imaginary && (value.GetFlags() & ZDataValue::NonRealMask) == 0;
}

// The merge of new stamps into the window's run from old on when none of
// the rules for twins, provisional or unorderable stamps comes into play:
// every stamp of the merged run plain, finite and at least the tolerance
// above the one before it. Both runs then ascend too, since each keeps its
// order in the merged run. Answers the end of the merged run written to
// out, or nullptr when the general merge must decide.
ZDataValue* MergePlainRuns(const ZDataValue* old, const ZDataValue* oldEnd, const ZDataValue* fresh,
                           const ZDataValue* freshEnd, double tolerance, ZDataValue* out)
{
    // The checks gather without branches: the flags of every stamp taken
    // (or-ed and and-ed together, for its state and marks) and each gap.
    // Only the choice of the next stamp branches, and that follows the
    // steady pattern in which sensors' blocks interleave.
    uint32_t anyFlags = 0;
    uint32_t allFlags = ~0u;
    bool spaced = true;
    double previous = -std::numeric_limits<double>::infinity();
    const auto take = [&](const ZDataValue*& from, double stamp) {
        const uint32_t flags = from->GetFlags();
        anyFlags |= flags;
        allFlags &= flags;
        spaced &= stamp - previous >= tolerance;
        previous = stamp;
        *out++ = *from++;
    };
    // Each step uses up one value of one run, so as many steps as the
    // shorter run holds need no test for the end of either.
    for (;;) {
        size_t steps = size_t(std::min(oldEnd - old, freshEnd - fresh));
        if (steps == 0)
            break;
        for (; steps > 0; --steps) {
            const double a = old->GetRawValue();
            const double b = fresh->GetRawValue();
            // The same choice as the general merge makes.
            if (a - b < tolerance)
                take(old, a);
            else
                take(fresh, b);
        }
    }
    // One run is used up: the rest of the other follows.
    while (old != oldEnd)
        take(old, old->GetRawValue());
    while (fresh != freshEnd)
        take(fresh, fresh->GetRawValue());
    // Every state real and no non-real mark; a NaN fails the gaps, and an
    // infinite stamp can only be the last.
    const bool plain = (anyFlags & (ZDataValue::StateMask | ZDataValue::NonRealMask)) == ZDataValue::Real &&
                       (allFlags & ZDataValue::Real) != 0;
    return plain && spaced && previous <= std::numeric_limits<double>::max() ? out : nullptr;
}

// The general merge of ascending new values (from next, which can be
// ordered) into the window's run from old on: the ordered union, a stamp
// within the tolerance of the one before it kept once (a provisional new
// value replaces a kept one), new values that cannot be ordered left out.
// Answers the end of the merged run written to out, or nullptr when the new
// values descend.
ZDataValue* MergeRuns(const ZDataValue* old, const ZDataValue* oldEnd, const ZDataValue* next,
                      const ZDataValue* end, double tolerance, ZDataValue* out)
{
    ZDataValue* written = out;
    double last = 0.0;
    double previous = next->GetRawValue();
    while (old != oldEnd || next != end) {
        // Of two twins the buffered one comes first, so that the new one
        // meets it.
        const bool takeOld = next == end || (old != oldEnd && Stamp(*old) - next->GetRawValue() < tolerance);
        const ZDataValue& candidate = takeOld ? *old : *next;
        const double stamp = Stamp(candidate);
        if (written != out && std::abs(last - stamp) < tolerance) {
            if (!takeOld && candidate.HasAttributes(ZDataValue::ProvisionalBit) &&
                !written[-1].HasAttributes(ZDataValue::ProvisionalBit)) {
                written[-1] = candidate;
                last = stamp;
            }
        } else {
            *written++ = candidate;
            last = stamp;
        }
        if (takeOld) {
            ++old;
            continue;
        }
        while (++next != end && !OrderableStamp(*next)) {
        }
        if (next != end) {
            if (next->GetRawValue() < previous)
                return nullptr;
            previous = next->GetRawValue();
        }
    }
    return written;
}

// Whether two runs of values are the same bit for bit.
bool SameRecords(const ZDataValue* a, const ZDataValue* b, int count)
{
    return a == b || count == 0 || std::memcmp(a, b, size_t(count) * sizeof(ZDataValue)) == 0;
}

} // namespace

DataSetCache::DataSetCache(ZDataSet& dataSet) : m_dataSet(dataSet)
{
    Reset();
}

DataSetCache::~DataSetCache()
{
    Clear();
}

void DataSetCache::Empty()
{
    m_independent.resize(0);
    m_dependent.resize(0);
    m_mirrored = true;
    m_baseIndex = NoIndex;
    m_firstDirtyIndex = NoIndex;
    m_coveredCount = 0;
    m_dirty = false;
}

void DataSetCache::ReadCountAndLast()
{
    m_sampleCount = m_dataSet.GetFullDataCount();
    m_lastValue.Clear();
    if (m_sampleCount > 0)
        m_dataSet.GetFullIndependentAtIndex(m_sampleCount - 1, m_lastValue);
}

void DataSetCache::Reset()
{
    Clear();
    ReadCountAndLast();
}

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
        if (!m_mirrored)
            m_dependent.remove(0, drop);
        m_coveredCount -= std::min<uint32_t>(m_coveredCount, uint32_t(drop));
        m_baseIndex += uint32_t(drop);
    }
    const uint32_t buffered = uint32_t(m_independent.size());
    DataError error = DataError::NoError;
    if (buffered > 0 && m_baseIndex != NoIndex) {
        // The window replaces the samples it covered; what it gained is
        // inserted after them.
        const uint32_t overlap = std::min(m_coveredCount, buffered);
        if (overlap > 0) {
            const QVector<ZDataValue>& independent = Part(m_independent, m_independentPart, 0, int(overlap));
            error = m_dataSet.WriteBlock(
                m_baseIndex, independent,
                m_mirrored ? independent : Part(m_dependent, m_dependentPart, 0, int(overlap)), false, true);
        }
        if (!Failed(error) && buffered > overlap) {
            const uint32_t at = m_baseIndex + overlap;
            const int gained = int(buffered - overlap);
            const QVector<ZDataValue>& independent =
                Part(m_independent, m_independentPart, int(overlap), gained);
            const QVector<ZDataValue>& dependent =
                m_mirrored ? independent : Part(m_dependent, m_dependentPart, int(overlap), gained);
            error = at >= m_dataSet.GetFullDataCount()
                        ? m_dataSet.AppendBlock(independent, dependent, true)
                        : m_dataSet.InsertDataBlockAtIndex(at, independent, dependent, true);
            if (!Failed(error))
                m_coveredCount = buffered;
        }
    }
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
        if (!m_mirrored)
            m_dependent.remove(0, drop);
        m_baseIndex += uint32_t(drop);
    }
    m_coveredCount = uint32_t(keep);
    if (keep == 0)
        m_baseIndex = NoIndex;
    m_firstDirtyIndex = NoIndex;
    m_dirty = false;
    ReadCountAndLast();
    return DataError::NoError;
}

const QVector<ZDataValue>& DataSetCache::Part(const QVector<ZDataValue>& window, QVector<ZDataValue>& part,
                                              int first, int count)
{
    if (first == 0 && count == window.size())
        return window;
    part.resize(count);
    std::copy(window.cbegin() + first, window.cbegin() + first + count, part.begin());
    return part;
}

DataError DataSetCache::Load(uint32_t index)
{
    if (m_dirty) {
        const DataError error = Flush();
        if (Failed(error))
            return error;
    }
    Empty();
    uint32_t start = 0;
    if (m_sampleCount >= WindowSize && index >= HalfWindow)
        start = std::min(index - HalfWindow, m_sampleCount - WindowSize);
    const uint32_t available = m_dataSet.GetFullDataCount();
    if (start >= available)
        return DataError::NoError;
    uint32_t count = std::min(WindowSize, available - start);
    DataError error = m_dataSet.GetFullDataAtIndices(start, count, m_dependent);
    if (!Failed(error)) {
        uint32_t independentCount = count;
        error = m_dataSet.GetFullIndependentAtIndices(start, independentCount, m_independent);
        if (!Failed(error) && independentCount != count)
            error = DataError::StorageBufferError;
    }
    if (Failed(error)) {
        Clear();
        return error;
    }
    // Mostly the data set's two sides hold the same stamps: the window then
    // keeps one copy.
    m_mirrored = SameRecords(m_independent.constData(), m_dependent.constData(), int(count));
    if (m_mirrored)
        m_dependent = QVector<ZDataValue>();
    m_baseIndex = start;
    m_coveredCount = count;
    return DataError::NoError;
}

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
        out = (m_mirrored ? m_independent : m_dependent).at(int(index - m_baseIndex));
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

DataError DataSetCache::WriteBackIfLarge()
{
    return m_independent.size() > WriteBackThreshold ? Flush() : DataError::NoError;
}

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
        Empty();
    }
    if (m_independent.isEmpty())
        m_baseIndex = m_sampleCount;
    if (m_firstDirtyIndex == NoIndex)
        m_firstDirtyIndex = m_baseIndex + uint32_t(m_independent.size());
    if (m_mirrored && !SameRecords(independent.constData(), dependent.constData(), independent.size()))
        KeepDependentApart();
    m_independent += independent;
    if (!m_mirrored)
        m_dependent += dependent;
    m_sampleCount += uint32_t(independent.size());
    const ZDataValue& last = independent.constLast();
    if (last.IsRealNumber() && (!m_lastValue.IsRealNumber() || last.ToDouble() > m_lastValue.ToDouble()))
        m_lastValue = last;
    m_dirty = true;
    return WriteBackIfLarge();
}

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
    if (!m_mirrored)
        m_dependent.append(value);
    ++m_sampleCount;
    if (value.IsRealNumber() && (!m_lastValue.IsRealNumber() || value.ToDouble() > m_lastValue.ToDouble()))
        m_lastValue = value;
    m_dirty = true;
    return WriteBackIfLarge();
}

bool DataSetCache::MergeTail(const QVector<ZDataValue>& values, double tolerance, DataError& error)
{
    error = DataError::NoError;
    const int size = m_independent.size();
    if (size == 0 || m_baseIndex + uint32_t(size) != m_sampleCount)
        return false;
    const ZDataValue* next = values.constData();
    const ZDataValue* const end = next + values.size();
    while (next != end && !OrderableStamp(*next))
        ++next;
    if (next == end)
        return true;
    const double start = next->GetRawValue();
    const ZDataValue* const window = m_independent.constData();
    if (start < Stamp(window[0]) - tolerance)
        return false;
    // From the first buffered value not below the first new one. New values
    // mostly land among the newest, so the search steps back from the end
    // in doubling strides before it halves. The merged run is built aside,
    // so a value out of order found on the way leaves the window as it was.
    const double key = start - tolerance;
    const auto below = [key](const ZDataValue& a) { return Stamp(a) < key; };
    int high = size;
    int probe = size - 1;
    for (int stride = 1; probe >= 0 && !below(window[probe]); stride *= 2) {
        high = probe;
        probe -= stride;
    }
    const int from =
        int(std::partition_point(window + std::max(probe + 1, 0), window + high, below) - window);
    const size_t room = size_t(size - from) + size_t(end - next);
    if (m_merged.size() < room)
        m_merged.resize(room);
    ZDataValue* const out = m_merged.data();
    ZDataValue* outEnd = MergePlainRuns(window + from, window + size, next, end, tolerance, out);
    if (!outEnd) {
        outEnd = MergeRuns(window + from, window + size, next, end, tolerance, out);
        if (!outEnd)
            return false;
    }
    const int merged = int(outEnd - out);
    const int added = merged - (size - from);
    if (added == 0 && std::equal(out, outEnd, window + from, [](const ZDataValue& a, const ZDataValue& b) {
            return a.GetFlags() == b.GetFlags() && Stamp(a) == Stamp(b);
        }))
        return true;
    m_independent.resize(from + merged);
    std::copy(out, outEnd, m_independent.begin() + from);
    if (!m_mirrored) {
        m_dependent.resize(from + merged);
        std::copy(out, outEnd, m_dependent.begin() + from);
    }
    m_sampleCount += uint32_t(added);
    m_firstDirtyIndex = std::min(m_firstDirtyIndex, m_baseIndex + uint32_t(from));
    m_lastValue = m_independent.constLast();
    m_dirty = true;
    error = WriteBackIfLarge();
    return true;
}

void DataSetCache::KeepDependentApart()
{
    // Shared until either side changes.
    m_dependent = m_independent;
    m_mirrored = false;
}

void DataSetCache::Discard()
{
    Empty();
    ReadCountAndLast();
}

DataError DataSetCache::InsertAt(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent)
{
    if (index == NoIndex)
        return DataError::InvalidIndex;
    if (m_baseIndex == NoIndex || index < m_baseIndex ||
        index > m_baseIndex + uint32_t(m_independent.size())) {
        const DataError error = Load(index);
        if (Failed(error))
            return error;
        if (m_baseIndex == NoIndex)
            m_baseIndex = std::min(index, m_sampleCount);
    }
    if (index < m_baseIndex)
        return DataError::InvalidIndex;
    if (m_mirrored && !SameRecords(&independent, &dependent, 1))
        KeepDependentApart();
    while (m_baseIndex + uint32_t(m_independent.size()) < index) {
        m_independent.append(ZDataValue());
        if (!m_mirrored)
            m_dependent.append(ZDataValue());
        ++m_sampleCount;
    }
    const int at = int(index - m_baseIndex);
    m_independent.insert(at, independent);
    if (!m_mirrored)
        m_dependent.insert(at, dependent);
    m_firstDirtyIndex = std::min(m_firstDirtyIndex, index);
    ++m_sampleCount;
    if (index + 1 == m_sampleCount && independent.IsRealNumber())
        m_lastValue = independent;
    m_dirty = true;
    return WriteBackIfLarge();
}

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
    if (m_mirrored && !SameRecords(&independent, &dependent, 1))
        KeepDependentApart();
    m_independent[at] = independent;
    if (!m_mirrored)
        m_dependent[at] = dependent;
    m_firstDirtyIndex = std::min(m_firstDirtyIndex, index);
    if (index + 1 == m_sampleCount)
        m_lastValue = independent;
    m_dirty = true;
    return DataError::NoError;
}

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
            if (m_baseIndex == 0 || Failed(Load(m_baseIndex)) || m_baseIndex == before)
                break;
        } else if (x > last && !Same(x, last)) {
            const uint32_t end = m_baseIndex + uint32_t(m_independent.size());
            if (end >= m_sampleCount || Failed(Load(end)))
                break;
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
