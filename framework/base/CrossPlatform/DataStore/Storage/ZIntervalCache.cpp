/*
 * Keeps a run of evenly spaced values as a start, an interval and a count, and computes each value
 * when it is read. The first value appended to an empty run becomes the start; inserts and
 * replacements elsewhere must match the grid value of their index. Lookups go the other way, from
 * value to index, through IndexForValue. Attribute marks are held by index in the exception list,
 * so code that adds or removes indexes has to keep that list in step with m_count.
 */
#include "DataStore/Storage/ZIntervalCache.h"

#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// ToDataCache converts this many values at a time, so its temporary vector stays small however
// long the run is.
constexpr uint32_t kBlock = 100000;

const QString kStartAttribute = QStringLiteral("IntervalCacheStartValue");
const QString kIntervalAttribute = QStringLiteral("IntervalCacheInterval");
const QString kDecimalsAttribute = QStringLiteral("CacheNumSigDigits");

// Room for n more values after count, within the 32-bit index space.
bool HasRoom(uint32_t count, uint64_t n)
{
    // The sum is made in 64 bits: in 32 bits, 4294967295 + 1 would wrap to 0 and seem to fit.
    return uint64_t(count) + n <= IDataStorage::kLargestIndex;
}

} // namespace

ZIntervalCache::ZIntervalCache(double interval)
    : m_interval(interval), m_decimalPlaces(CountSignificantDecimals(interval)), m_epsilon(1e-8 / 10)
{
}

double ZIntervalCache::StartDouble() const
{
    // Until a start is taken the grid counts from 0.
    return m_start.IsEmpty() ? 0.0 : m_start.ToDouble();
}

void ZIntervalCache::TakeStart(const ZDataValue& value)
{
    // Takes only the state and the raw number; callers record the value's attribute marks in the
    // exception list themselves.
    m_start = ZDataValue::FromRaw(value.GetState(), value.GetRawValue());
}

bool ZIntervalCache::HasUsablePeriod() const
{
    // A negative interval passes: it places values apart too, only downwards.
    return m_interval != 0.0 && std::isfinite(m_interval);
}

bool ZIntervalCache::IsStrictlyIncreasing()
{
    // NaN already fails the first comparison; the second test is there for an infinite interval.
    return m_interval > 0.0 && !IsNotFinite(m_interval);
}

uint32_t ZIntervalCache::IndexForValue(const ZDataValue& v) const
{
    const double d = v.ToDouble() - StartDouble();
    // The nudge points away from the start, so rounding errors do not drop a grid value to the
    // index before. With start 10 and interval -0.5, the value 9 gives -1.000000001 / -0.5 =
    // 2.000000002, hence index 2; a positive nudge would give 1.999999998 and index 1.
    const double e = d < 0 ? -m_epsilon : m_epsilon;
    const double q = (d + e) / m_interval;
    if (!ClassifyDouble(q) || CompareDoubles(q, 0.0, 1e-9) < 0 || CompareDoubles(q, double(IDataStorage::kLargestIndex), 1e-9) > 0)
        return NoIndex;
    // The tolerant comparisons above can let q lie a hair outside the range, and converting an
    // out-of-range double to uint32_t is undefined, hence the clamp. Truncation gives an off-grid
    // value the index before it: 3.4 becomes 3, and callers that need an exact match compare with
    // GridValue.
    return static_cast<uint32_t>(std::trunc(std::clamp(q, 0.0, double(IDataStorage::kLargestIndex))));
}

bool ZIntervalCache::IsOnGrid(const ZDataValue& v) const
{
    // With no start the grid has no anchor yet, so no value can be off it.
    if (m_start.IsEmpty())
        return true;
    const uint32_t index = IndexForValue(v);
    // A value without an index passes here; both callers then ask IndexForValue again and return
    // its NoIndex.
    return index == NoIndex || CompareDoubles(GridValue(index), v.ToDouble(), m_epsilon) == 0;
}

bool ZIntervalCache::FitsGrid(uint64_t index, const ZDataValue& v, double start) const
{
    // The start is a parameter because SetValues tests values against a start it has not stored
    // yet.
    return !v.IsEmpty() && CompareDoubles(start + double(index) * m_interval, v.ToDouble(), m_epsilon) == 0;
}

void ZIntervalCache::AcceptProvisionalValues(uint32_t& first, uint32_t& last)
{
    // Only the marks go; m_count is untouched, so the values stay in the run as accepted ones.
    m_exceptions.ClearPreviewRun(first, last);
}

void ZIntervalCache::DiscardProvisionalValues(uint32_t& first, uint32_t& last)
{
    // The bounds come from the exception list, and NoIndex in first means there is no run to
    // delete.
    m_exceptions.ClearPreviewRun(first, last);
    if (first != NoIndex)
        DeleteRange(first, last);
}

IDataStorage* ZIntervalCache::Clone()
{
    // The constructor derives decimal places and epsilon from the interval, but Load or SetEpsilon
    // may have changed them since, so both are copied over afterwards. The caller receives a raw
    // pointer it must own.
    auto* clone = new ZIntervalCache(m_interval);
    clone->m_start = m_start;
    clone->m_count = m_count;
    clone->m_exceptions = m_exceptions;
    clone->m_decimalPlaces = m_decimalPlaces;
    clone->m_epsilon = m_epsilon;
    return clone;
}

void ZIntervalCache::Clear()
{
    // Interval, decimal places and epsilon survive, so the next appended value starts a new run
    // with the same spacing.
    m_count = 0;
    m_start.Clear();
    m_exceptions.Clear();
}

uint32_t ZIntervalCache::GetAcceptedCount()
{
    // The minimum keeps the unsigned subtraction from wrapping: 3 values with 5 preview marks give
    // 0.
    return m_count - std::min(m_count, m_exceptions.GetPreviewCount());
}

void ZIntervalCache::ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const
{
    const double start = StartDouble();
    // Each value is computed from the start rather than by adding to the one before, so rounding
    // errors do not pile up over a long run. The marks are added last because this loop overwrites
    // out.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ZDataValue(start + double(uint64_t(first) + i) * m_interval);
    AddExceptionBits(first, count, out);
}

ZIntervalCache::DataError ZIntervalCache::ReadSplitInto(uint32_t first, uint32_t& count, double* values,
                                                       uint32_t* flags, bool& plain)
{
    if (!GetExceptions().IsEmpty())
        return IDataStorage::ReadSplitInto(first, count, values, flags, plain);
    // Stays false on the early return, so a caller cannot take unfilled arrays for plain values.
    plain = false;
    if (!ClipReadRange(first, count, m_count))
        return DataError::InvalidIndex;
    // The same arithmetic as ComputeValues, so the numbers agree bit for bit.
    const double start = StartDouble();
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = start + double(uint64_t(first) + i) * m_interval;
        flags[i] = ZDataValue::Real;
    }
    plain = true;
    return DataError::NoError;
}

uint32_t ZIntervalCache::FindValue(const ZDataValue& key)
{
    // With start 0, interval 2 and 5 values, 6 is found at index 3. The value 5 has index 2, whose
    // grid value is 4, so it is off the grid. The value 12 has index 6, past the count, and only
    // FindValueAnywhere returns that.
    if (!IsOnGrid(key))
        return NoIndex;
    const uint32_t index = IndexForValue(key);
    return index < m_count ? index : NoIndex;
}

uint32_t ZIntervalCache::FindValueAnywhere(const ZDataValue& key)
{
    return IsOnGrid(key) ? IndexForValue(key) : NoIndex;
}

uint32_t ZIntervalCache::FindIndex(const ZDataValue& key, bool roundUp, bool mustExist)
{
    uint32_t index = IndexForValue(key);
    // With start 0 and interval 2, the key 5 gives index 2, or 3 when rounding up; the key 4 lies
    // on the grid and stays at 2 either way. The existence test follows, because rounding up can
    // step past the last value.
    if (index != NoIndex && roundUp && CompareDoubles(GridValue(index), key.ToDouble(), m_epsilon) != 0)
        ++index;
    if (mustExist && index != NoIndex && index >= m_count)
        return NoIndex;
    return index;
}

uint32_t ZIntervalCache::FindInsertIndex(const ZDataValue& key, bool& found)
{
    const double k = key.ToDouble();
    const double nearest = std::round(k / m_interval) * m_interval;
    if (CompareDoubles(k, nearest, m_epsilon) != 0)
        return NoIndex;
    // The empty case must be settled first: m_count - 1 further down would wrap at 0.
    if (m_count == 0 || CompareDoubles(k, StartDouble(), m_epsilon) < 0) {
        found = false;
        return 0;
    }
    if (CompareDoubles(k, GridValue(m_count - 1), m_epsilon) <= 0) {
        found = true;
        return IndexForValue(key);
    }
    found = false;
    return m_count;
}

ZIntervalCache::DataError ZIntervalCache::AppendValue(const ZDataValue& value)
{
    // Checked before anything is stored, so a refused append leaves the store as it was.
    if (!HasRoom(m_count, 1))
        return DataError::StorageBufferOverflow;
    // Only the first number is kept. Later values take the next grid point whatever their number,
    // so callers must append in step: with start 10 and interval 2, the second value reads 12.
    if (m_count == 0)
        TakeStart(value);
    // The old count is the index of the new value, so its marks are set before the count goes up.
    m_exceptions.SetAttributesAtIndex(m_count, value);
    ++m_count;
    return DataError::NoError;
}

ZIntervalCache::DataError ZIntervalCache::AppendValues(const QVector<ZDataValue>& values)
{
    // Must come before front(), which is not allowed on an empty vector.
    if (values.isEmpty())
        return DataError::NoError;
    if (!HasRoom(m_count, uint64_t(values.size())))
        return DataError::StorageBufferOverflow;
    if (m_count == 0)
        TakeStart(values.front());
    m_exceptions.UpdateFromValues(m_count, values);
    m_count += uint32_t(values.size());
    return DataError::NoError;
}

ZIntervalCache::DataError ZIntervalCache::AppendDoubles(const double* first, const double* last,
                                                        uint32_t count, int stride, uint32_t attributes)
{
    if (stride < 1)
        return DataError::InvalidValue;
    if (count == 0)
        return DataError::NoError;
    if (!HasRoom(m_count, count))
        return DataError::StorageBufferOverflow;
    // Only the first double is ever read, to anchor the grid. A null or empty source leaves the
    // start alone, yet the count still grows below.
    if (m_count == 0 && first != nullptr && first < last)
        m_start = ZDataValue(*first);
    // The range is inclusive; count - 1 cannot wrap because a count of 0 has already returned.
    if (attributes & ZDataValue::AttributeMask)
        m_exceptions.SetAttributesInRange(m_count, m_count + count - 1, attributes);
    m_count += count;
    return DataError::NoError;
}

ZIntervalCache::DataError ZIntervalCache::InsertValue(uint32_t index, const ZDataValue& value)
{
    // An index past the end stretches the run over the gap: index 8 in a run of 5 gives 9 values,
    // with 5 to 7 computed. An index inside adds one.
    const uint64_t newCount = uint64_t(std::max(index, m_count)) + 1;
    if (newCount > IDataStorage::kLargestIndex)
        return DataError::StorageBufferOverflow;
    // Inserting in the middle moves no numbers: 14 at index 2 of 10, 12, 14, 16 is accepted
    // because it is the grid value there, and the run gains 18 at its end. What moves up are the
    // marks.
    if (m_count == 0 || index == 0)
        TakeStart(value);
    else if (!FitsGrid(index, value, StartDouble()))
        return DataError::InvalidOperation;
    m_count = uint32_t(newCount);
    // The shift must come before the new marks are set, or they would be moved on to the next
    // index.
    if (!m_exceptions.IsEmpty())
        m_exceptions.ShiftIndexes(index, 1);
    m_exceptions.SetAttributesAtIndex(index, value);
    return DataError::NoError;
}

ZIntervalCache::DataError ZIntervalCache::ExtendToValue(const ZDataValue& last, bool provisional)
{
    if (!m_start.IsRealNumber())
        m_start = ZDataValue(0.0);
    const double start = m_start.GetRawValue();
    const double target = last.ToDouble();
    if (CompareDoubles(target, start, m_epsilon) < 0)
        return DataError::InvalidValue;
    // Adding 0.5 before truncation picks the nearest grid point. From start 0 with interval 2, a
    // target of 6.8 gives 3.9, so index 3 and 4 values; 7 gives 4.0, so 5 values. The range test
    // comes before the cast, which could not hold a larger q.
    const double q = (target - start) / m_interval + 0.5;
    if (!ClassifyDouble(q) || q < 0.0 || q >= double(IDataStorage::kLargestIndex))
        return DataError::InvalidValue;
    const uint32_t newCount = static_cast<uint32_t>(std::trunc(q)) + 1;
    // Needs the old m_count: growing from 3 to 5 marks indexes 3 and 4 as provisional, and
    // shrinking drops the marks of the lost tail. A target short of the present end does shorten
    // the run.
    if (provisional) {
        if (newCount < m_count)
            m_exceptions.DeleteRange(newCount, m_count - 1);
        else if (newCount > m_count)
            m_exceptions.SetAttributesInRange(m_count, newCount - 1, ZDataValue::ProvisionalBit);
    }
    m_count = newCount;
    return DataError::NoError;
}

ZIntervalCache::DataError ZIntervalCache::SetValue(uint32_t index, const ZDataValue& value)
{
    if (index >= m_count)
        return DataError::InvalidIndex;
    // Replacing the first value moves the whole run: with interval 2, setting 20 at index 0 of 10,
    // 12, 14 gives 20, 22, 24.
    if (index == 0)
        TakeStart(value);
    else if (!FitsGrid(index, value, StartDouble()))
        return DataError::InvalidOperation;
    m_exceptions.SetAttributesAtIndex(index, value);
    return DataError::NoError;
}

ZIntervalCache::DataError ZIntervalCache::SetValues(uint32_t index, const QVector<ZDataValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    const uint64_t end = uint64_t(index) + values.size();
    if (end > IDataStorage::kLargestIndex)
        return DataError::StorageBufferOverflow;
    // The start that will hold after this write. All values are tested against it before anything
    // is stored, so a refusal changes nothing. With interval 2, writing 5, 7, 9 at index 0 passes
    // whatever the old start was, while 5, 8 is refused.
    const double start =
        index == 0 ? (values.front().IsEmpty() ? 0.0 : values.front().ToDouble()) : StartDouble();
    for (int k = 0; k < values.size(); ++k)
        if (index + uint64_t(k) > 0 && !FitsGrid(index + uint64_t(k), values[k], start))
            return DataError::InvalidOperation;
    if (index == 0)
        TakeStart(values.front());
    // Writing may run past the end: 3 values at index 6 of a run of 4 give a count of 9, with 4
    // and 5 computed.
    m_count = uint32_t(std::max<uint64_t>(m_count, end));
    m_exceptions.UpdateFromValues(index, values);
    return DataError::NoError;
}

void ZIntervalCache::SetOffset(double offset)
{
    // All values are computed from the start, so moving it moves them all; the marks stay at their
    // indexes.
    if (m_count > 0)
        m_start += offset;
}

double ZIntervalCache::GetOffset() const
{
    return m_start.IsRealNumber() ? m_start.GetRawValue() : 0.0;
}

ZIntervalCache::DataError ZIntervalCache::DeleteValue(uint32_t index)
{
    if (index >= m_count)
        return DataError::InvalidIndex;
    return DeleteRange(index, index);
}

ZIntervalCache::DataError ZIntervalCache::DeleteRange(uint32_t first, uint32_t last)
{
    if (first > last || first >= m_count)
        return DataError::InvalidIndex;
    // A last beyond the end is allowed and cut to the final value.
    const uint32_t clipped = std::min(last, m_count - 1);
    // Computed values cannot close a gap: only the ends of the run can go.
    if (first != 0 && clipped != m_count - 1)
        return DataError::InvalidOperation;
    const uint32_t n = clipped - first + 1;
    // Read before the count and start change. Deleting 0 to 1 from 10, 12, 14, 16, 18 gives a new
    // start of 10 + 2 × 2 = 14 and 3 values; deleting at the tail leaves the start alone.
    const double start = StartDouble();
    m_count -= n;
    if (m_count == 0)
        m_start.Clear();
    else if (first == 0)
        m_start = ZDataValue(start + double(n) * m_interval);
    m_exceptions.DeleteRange(first, last);
    return DataError::NoError;
}

void ZIntervalCache::ResetWithInterval(double interval)
{
    Clear();
    m_interval = interval;
}

ZDataCache* ZIntervalCache::ToDataCache()
{
    // Held by a unique_ptr so that the early null return below frees the partly filled cache.
    auto cache = std::make_unique<ZDataCache>(false);
    cache->Reserve(uint32_t(std::min<uint64_t>(uint64_t(m_count) + 10, ZStorageCacheBase::MaxReserveCount)));
    cache->SetEpsilon(m_epsilon);
    QVector<ZDataValue> block;
    // The step is cut to what is left, so first lands exactly on m_count and cannot wrap: 250000
    // values are read from 0, 100000 and 200000, and the last step is 50000.
    for (uint32_t first = 0; first < m_count; first += std::min(kBlock, m_count - first)) {
        uint32_t n = kBlock;
        GetValues(first, n, block);
        if (cache->AppendValues(block) != DataError::NoError)
            return nullptr;
    }
    return cache.release();
}

void ZIntervalCache::Save(QDomElement& element)
{
    element.setAttribute(ZComputedStorageBase::CountAttributeName(), QString::number(m_count));
    // An imaginary start is written as not a number, since its raw number would come back from
    // Load as a real start.
    WriteDoubleAttribute(element, kStartAttribute,
                         m_start.IsImaginary() ? std::numeric_limits<double>::quiet_NaN()
                                               : m_start.GetRawValue());
    WriteDoubleAttribute(element, kIntervalAttribute, m_interval);
    WriteIntAttribute(element, kDecimalsAttribute, m_decimalPlaces);
    WriteDoubleAttribute(element, ZExclusionStorageBase::EpsilonAttributeName(), m_epsilon);
    SaveExceptions(element);
}

void ZIntervalCache::Load(const QDomElement& element)
{
    ReadDoubleAttribute(element, kIntervalAttribute, m_interval);
    bool ok = false;
    // Missing or malformed text makes toUInt report failure, and the store is then treated as
    // having no values.
    m_count = element.attribute(ZComputedStorageBase::CountAttributeName()).toUInt(&ok);
    if (!ok || m_count > IDataStorage::kLargestIndex)
        m_count = 0;
    double start = 0.0;
    ReadDoubleAttribute(element, kStartAttribute, start);
    m_start = ZDataValue(start);
    ReadIntAttribute(element, kDecimalsAttribute, m_decimalPlaces);
    m_epsilon = 1e-8 / 10;
    ReadDoubleAttribute(element, ZExclusionStorageBase::EpsilonAttributeName(), m_epsilon);
    LoadExceptions(element);
    // Without a period, or with values but no start, every time would be the
    // same or not a number: the store is refused and stays empty.
    if (!HasUsablePeriod() || (m_count > 0 && !std::isfinite(start))) {
        // Logged before Clear sets the count to 0. Clear keeps the interval, so after a refused
        // period HasUsablePeriod still answers false.
        qWarning().noquote() << QStringLiteral(
                                    "Refusing a saved interval store with period %1 and start %2: its "
                                    "%3 times are left out")
                                    .arg(DoubleToStoredText(m_interval), DoubleToStoredText(start))
                                    .arg(m_count);
        Clear();
    }
}
