/*
 * Describes a range by begin, end, increment and step count, and computes its values on demand.
 * The three creators settle those fields, including what to do when no usable increment exists.
 * Reads go through ValueAt, which takes inner points from the grid and the last one from
 * GetEndValue, while lookups divide by the increment to get back to an index. Load checks the
 * saved step count before taking it, so that an oversized range is left with one value.
 */
#include "DataStore/Storage/ZModelRangeCache.h"

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>
#include <cmath>

namespace {

// steps + 1 values must be countable in 32 bits.
constexpr double kLargestSteps = 4294967294.0;

const QString kBeginAttribute = QStringLiteral("ModelRangeCacheBegin");
const QString kEndAttribute = QStringLiteral("ModelRangeCacheEnd");
const QString kStepsAttribute = QStringLiteral("ModelRangeCacheSteps");
const QString kIncrementAttribute = QStringLiteral("ModelRangeCacheInc");

uint32_t ToSteps(double q)
{
    // Clamped before the cast, because converting a double outside the uint32_t range is
    // undefined.
    return static_cast<uint32_t>(std::trunc(std::clamp(q, 0.0, kLargestSteps)));
}

// The steps of a range being built, cut to what a range may hold.
uint32_t ToRangeSteps(double q)
{
    // A span of 1 with an increment of 1e-9 asks for about 1e9 steps and is cut to 9999999.
    return static_cast<uint32_t>(std::trunc(std::clamp(q, 0.0, double(ZModelRangeCache::MaxSteps))));
}

} // namespace

std::unique_ptr<ZModelRangeCache> ZModelRangeCache::CreateBySteps(double begin, double end, uint32_t steps)
{
    auto cache = std::make_unique<ZModelRangeCache>();
    cache->m_begin = begin;
    cache->m_end = end;
    cache->m_steps = std::min(steps, MaxSteps);
    cache->m_degenerate = steps == 0;
    // Divides by the steps asked for, not the cut number, so a cut range keeps the requested
    // spacing. From 0 to 10 in 5 steps gives 2. Zero steps would divide by zero and are given an
    // increment of 0.
    cache->m_increment = steps == 0 ? 0.0 : (end - begin) / steps;
    cache->m_epsilon = 1e-8;
    return cache;
}

std::unique_ptr<ZModelRangeCache> ZModelRangeCache::CreateByIncrement(double begin, double end,
                                                                      double increment)
{
    auto cache = std::make_unique<ZModelRangeCache>();
    cache->m_begin = begin;
    cache->m_end = end;
    const double span = end - begin;
    // The product is positive only when the increment points from begin to end: 10 to 0 by -2
    // passes and gives 5 steps.
    if (span * increment > 0 && !IsNotFinite(begin) && !IsNotFinite(end)) {
        cache->m_increment = increment;
        cache->m_steps = ToRangeSteps(span / increment);
        // One decimal place finer than the increment: a count of 2 decimals gives 10^-3.
        cache->m_epsilon = std::pow(10.0, -(CountSignificantDecimals(increment) + 1));
    } else if (span * increment > 0) {
        // The direction fits but a bound is not finite, so the steps cannot be counted: the range
        // is reduced to two positions and marked degenerate, which makes the last one m_end.
        cache->m_increment = increment;
        cache->m_steps = 1;
        cache->m_degenerate = true;
    } else {
        // A zero increment, one pointing away from the end, or a span of 0 leaves just begin and
        // end. The stored increment of 0 makes GetEndValue return m_end even when the range is not
        // marked degenerate.
        cache->m_steps = 1;
        cache->m_increment = 0.0;
        cache->m_degenerate = increment == 0.0;
    }
    return cache;
}

std::unique_ptr<ZModelRangeCache> ZModelRangeCache::CreateByRange(double begin, double end)
{
    auto cache = std::make_unique<ZModelRangeCache>();
    cache->m_begin = begin;
    cache->m_end = end;
    // One step means two values, begin and end, with no grid between them.
    cache->m_steps = 1;
    cache->m_degenerate = true;
    return cache;
}

IDataStorage* ZModelRangeCache::Clone()
{
    // A copy of every field: rebuilding from the steps would change the values of a
    // range built by increment.
    auto* clone = new ZModelRangeCache();
    clone->m_begin = m_begin;
    clone->m_end = m_end;
    clone->m_increment = m_increment;
    clone->m_steps = m_steps;
    clone->m_epsilon = m_epsilon;
    clone->m_degenerate = m_degenerate;
    clone->m_refused = m_refused;
    clone->m_exceptions = m_exceptions;
    return clone;
}

double ZModelRangeCache::GetEndValue() const
{
    // Without a usable increment the grid has no second point: the end is the end.
    if (m_degenerate || m_increment == 0.0)
        return m_end;
    // From 0 to 1 by 0.3 there are 3 steps and the last grid point is 0.9; the remaining 0.1
    // exceeds the epsilon of 0.01, so 0.9 is the last value. A difference within epsilon counts as
    // rounding, and the exact m_end is returned.
    const double lastGrid = m_begin + double(m_steps) * m_increment;
    return m_end - lastGrid > m_epsilon ? lastGrid : m_end;
}

double ZModelRangeCache::ValueAt(uint32_t index) const
{
    // There is no bounds check: an index past m_steps gives the end value too.
    return index < m_steps ? m_begin + double(index) * m_increment : GetEndValue();
}

void ZModelRangeCache::ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ZDataValue(ValueAt(first + i));
    AddExceptionBits(first, count, out);
}

uint32_t ZModelRangeCache::FindValueAnywhere(const ZDataValue& key)
{
    // Rounds to the nearest grid point, unlike FindIndex: with begin 0 and increment 0.5, the key
    // 1.3 gives 2.6 + 0.5 = 3.1, so index 3. The result may lie beyond m_steps.
    const double q = (key.ToDouble() - m_begin) / m_increment + 0.5;
    if (!ClassifyDouble(q) || q < 0.0 || q >= kLargestSteps + 1)
        return NoIndex;
    return static_cast<uint32_t>(std::trunc(q));
}

uint32_t ZModelRangeCache::FindValue(const ZDataValue& key)
{
    const double v = key.ToDouble();
    const double low = std::min(m_begin, m_end);
    const double high = std::max(m_begin, m_end);
    // Ordering the bounds first lets descending ranges work, and the negated test also turns away
    // NaN.
    if (!(v >= low && v <= high))
        return NoIndex;
    const uint32_t index = FindValueAnywhere(key);
    return index <= m_steps ? index : NoIndex;
}

uint32_t ZModelRangeCache::FindIndex(const ZDataValue& key, bool roundUp, bool mustExist)
{
    // The grid point at or below the key (nudged by epsilon), one further up when
    // rounding up and the key lies between grid points.
    const double d = key.ToDouble() - m_begin;
    const double q = (d + (d < 0 ? -m_epsilon : m_epsilon)) / m_increment;
    if (!ClassifyDouble(q) || CompareDoubles(q, 0.0, 1e-9) < 0 || q > kLargestSteps)
        return NoIndex;
    // With begin 0 and increment 0.5, the key 1.2 gives 2.4, so index 2, or 3 when rounding up.
    uint32_t index = ToSteps(q);
    if (roundUp && CompareDoubles(m_begin + double(index) * m_increment, key.ToDouble(), m_epsilon) != 0)
        ++index;
    // m_steps is itself a valid index, that of the last value, so only larger ones are missing.
    if (mustExist && index > m_steps)
        return NoIndex;
    return index;
}

void ZModelRangeCache::Save(QDomElement& element)
{
    WriteDoubleAttribute(element, kBeginAttribute, m_begin);
    WriteDoubleAttribute(element, kEndAttribute, m_end);
    element.setAttribute(kStepsAttribute, QString::number(m_steps));
    WriteDoubleAttribute(element, kIncrementAttribute, m_increment);
    WriteDoubleAttribute(element, ZExclusionStorageBase::EpsilonAttributeName(), m_epsilon);
    SaveExceptions(element);
}

void ZModelRangeCache::Load(const QDomElement& element)
{
    ReadDoubleAttribute(element, kBeginAttribute, m_begin);
    ReadDoubleAttribute(element, kEndAttribute, m_end);
    double steps = 0.0;
    // Reset here so that an earlier refusal does not outlive a new load.
    m_refused = false;
    if (ReadDoubleAttribute(element, kStepsAttribute, steps)) {
        // Read as a double and tested before narrowing, so a huge count cannot wrap into a small
        // one. The negated comparison also refuses NaN; a negative count passes and ToSteps makes
        // it 0.
        m_refused = !(steps <= double(MaxSteps));
        m_steps = m_refused ? 0 : ToSteps(steps);
    }
    ReadDoubleAttribute(element, kIncrementAttribute, m_increment);
    m_epsilon = 1e-8;
    ReadDoubleAttribute(element, ZExclusionStorageBase::EpsilonAttributeName(), m_epsilon);
    LoadExceptions(element);
    if (m_refused) {
        // The count is quoted from the element because m_steps has already been set to 0.
        qWarning().noquote() << QStringLiteral("Refusing a saved model range of %1 steps (at most %2): "
                                               "its values are left out")
                                    .arg(element.attribute(kStepsAttribute))
                                    .arg(MaxSteps);
        // The saved marks were loaded for the refused values, so they go as well.
        m_exceptions.Clear();
    }
}
