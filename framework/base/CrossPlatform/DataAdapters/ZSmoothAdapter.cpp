#include "DataAdapters/ZSmoothAdapter.h"

#include "DataAdapters/ZValueLanes.h"

#include "Foundation/Numerics/WideLoops.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>
#include <QMutexLocker>

#include <algorithm>

using ZData::DataError;

namespace {

const QString kCountAttribute = QStringLiteral("Count");

// The smoothed value of samples[centre] of a window of size samples weighted
// with weights: empty when a sample is not a real value (empty, imaginary or
// text), otherwise real with the centre's attribute bits. A NaN sample makes
// the sum NaN.
inline ZDataValue SmoothWindow(const ZDataValue* samples, int size, int centre, const double* weights)
{
    const uint32_t attributes = samples[centre].GetAttributes();
    double sum = 0.0;
    for (int k = 0; k < size; ++k) {
        if (samples[k].GetState() != ZDataValue::Real)
            return ZDataValue::FromRaw(attributes | ZDataValue::Empty, 0.0);
        sum += weights[k] * samples[k].GetRawValue();
    }
    return ZDataValue::FromRaw(attributes | ZDataValue::Real, sum);
}

// The weighted sums of count windows of size numbers, the window of sums[j]
// starting at numbers[j]: weights[0] * numbers[j] + weights[1] * numbers[j + 1]
// + ..., added in that order from 0, as SmoothWindow adds one window. 32
// windows at a time, their sums held in registers across the weights (enough
// independent sums to hide the latency of the additions).
KINETRA_WIDEST_LOOPS void WindowSums(const double* numbers, const double* weights, int size,
                                     double* __restrict sums, int count)
{
    constexpr int kLanes = 32;
    int j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        // Started as 0 + the first product (as the single sum starts), not by
        // clearing the array first, which would go through memory.
        double lanes[kLanes];
        for (int l = 0; l < kLanes; ++l)
            lanes[l] = 0.0 + weights[0] * numbers[j + l];
        for (int k = 1; k < size; ++k) {
            const double w = weights[k];
            const double* x = numbers + j + k;
            for (int l = 0; l < kLanes; ++l)
                lanes[l] += w * x[l];
        }
        for (int l = 0; l < kLanes; ++l)
            sums[j + l] = lanes[l];
    }
    for (; j < count; ++j) {
        double sum = 0.0;
        for (int k = 0; k < size; ++k)
            sum += weights[k] * numbers[j + k];
        sums[j] = sum;
    }
}

// Whether any of count flags words is not that of a real number.
KINETRA_WIDE_LOOPS bool AnyNotReal(const uint32_t* flags, int count)
{
    uint32_t odd = 0;
    for (int i = 0; i < count; ++i)
        odd |= (flags[i] & ZDataValue::StateMask) ^ ZDataValue::Real;
    return odd != 0;
}

// The flags words and numbers of count smoothed values inside the column:
// centres[j] is the flags word of the value at the centre of window j,
// sums[j] its weighted sum, turned into the smoothed number in place. The
// window is empty when it holds a value that is not a real number (notReal
// counts them before each value of the windows, window j spanning
// notReal[j] to notReal[j + size]); without such values (notReal null) no
// window is looked at.
KINETRA_WIDE_LOOPS void SmoothedLanes(const uint32_t* __restrict centres, double* __restrict sums,
                                      const int* __restrict notReal, int size, uint32_t* __restrict out,
                                      int count)
{
    if (!notReal) {
        for (int j = 0; j < count; ++j)
            out[j] = (centres[j] & ZDataValue::AttributeMask) | ZDataValue::Real;
        return;
    }
    for (int j = 0; j < count; ++j) {
        const bool empty = notReal[j + size] != notReal[j];
        const uint32_t attributes = centres[j] & ZDataValue::AttributeMask;
        out[j] = attributes | (empty ? uint32_t(ZDataValue::Empty) : uint32_t(ZDataValue::Real));
        sums[j] = empty ? 0.0 : sums[j];
    }
}

} // namespace

ZSmoothAdapter::ZSmoothAdapter(uint32_t rank) : ZDataAdapter(rank)
{
    m_window.Clear(int(m_length));
}

ZSmoothAdapter::ZSmoothAdapter(uint32_t rank, uint32_t count) : ZSmoothAdapter(rank)
{
    SetLengthLocked(count);
}

ZSmoothAdapter::~ZSmoothAdapter()
{
    // A reader on another thread finishes before the cache and filter go.
    m_mutex.lock();
    m_mutex.unlock();
}

uint32_t ZSmoothAdapter::GetLength() const
{
    QMutexLocker lock(&m_mutex);
    return m_length;
}

uint32_t ZSmoothAdapter::GetHalfWidth() const
{
    QMutexLocker lock(&m_mutex);
    return m_halfWidth;
}

void ZSmoothAdapter::SetLength(uint32_t count)
{
    QMutexLocker lock(&m_mutex);
    SetLengthLocked(count);
}

void ZSmoothAdapter::SetLengthLocked(uint32_t count)
{
    // The filter takes windows up to its maximum; a longer one (a negative
    // count read as unsigned) would leave the two disagreeing.
    if (count <= 1 || count > uint32_t(ZSmoothingFilter::GetMaximumLength()))
        return;
    m_length = count | 1u;
    m_halfWidth = count / 2;
    m_filter.SetLengthAndMode(int(m_length), 1);
    m_window.Clear(int(m_length));
}

void ZSmoothAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = GetLength();
    descriptor.parameter2 = 0.0;
    descriptor.parameter3 = QVariant();
}

void ZSmoothAdapter::SetParameter1(QVariant value)
{
    bool ok = false;
    const uint count = value.toUInt(&ok);
    if (ok)
        SetLength(count);
}

void ZSmoothAdapter::Save(QDomElement& element)
{
    ZDataAdapter::Save(element);
    element.setAttribute(kCountAttribute, QString::number(GetLength(), 10));
}

void ZSmoothAdapter::Load(const QDomElement& element)
{
    ZDataAdapter::Load(element);
    if (!element.hasAttribute(kCountAttribute))
        return;
    bool ok = false;
    const int count = element.attribute(kCountAttribute).toInt(&ok, 10);
    if (ok && count > 0)
        SetLength(uint32_t(count));
}

void ZSmoothAdapter::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    // Values that changed in place, were inserted or deleted move or alter
    // what the cache holds; an append only adds values past it.
    if (args.GetChangeType() != ZData::DataChangeType::Appended) {
        QMutexLocker lock(&m_mutex);
        m_window.Clear();
    }
    if (DataChanged.GetHandlerCount() == 0)
        return;
    const uint32_t count = GetDataCount();
    uint32_t first = args.GetFirstIndex();
    uint32_t last = args.GetLastIndex();
    if (count == 0 || first == NoIndex) {
        DataChanged.Raise(*this, args);
        return;
    }
    const uint32_t half = GetHalfWidth();
    first = first > half ? first - half : 0;
    last = (last == NoIndex || last >= count - 1 || count - 1 - last < half) ? count - 1 : last + half;
    if (last < first)
        last = first;
    ZData::ZDataChangedEventArgs widened = args.Relayed(first, last, args.GetChangeType());
    DataChanged.Raise(*this, widened);
}

DataError ZSmoothAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    const uint32_t count = GetDataCount();
    if (count < 3)
        return ZDataAdapter::GetDataAtIndex(index, value);
    QMutexLocker lock(&m_mutex);
    const DataError error = ZDataAdapter::GetDataAtIndex(index, value);
    if (error != DataError::NoError)
        return error;
    m_filter.FitToDataLength(int(count));
    int left = 0;
    int right = 0;
    if (index >= count || !m_filter.WindowBounds(int(index), int(count), left, right))
        return DataError::NoError;
    const int low = int(index) - left;
    const int high = int(index) + right;
    bool need = false;
    int firstMissing = low;
    if (!m_window.PrepareRange(low, high, need, firstMissing))
        return DataError::NoError;
    if (need) {
        uint32_t wanted = uint32_t(high - firstMissing + 1);
        const DataError read = ZDataAdapter::GetDataAtIndices(uint32_t(firstMissing), wanted, m_scratch);
        if (read != DataError::NoError || wanted != uint32_t(high - firstMissing + 1)) {
            m_window.Clear();
            return read != DataError::NoError ? read : DataError::InvalidIndex;
        }
        for (int k = 0; k < m_scratch.size(); ++k)
            m_window.AppendValue(firstMissing + k, m_scratch.at(k));
    }
    const int size = left + right + 1;
    m_scratch.resize(size);
    for (int k = 0; k < size; ++k)
        m_scratch[k] = m_window.ValueAt(low + k);
    value = SmoothWindow(m_scratch.constData(), size, left, m_filter.GetCoefficients(left, right));
    return DataError::NoError;
}

DataError ZSmoothAdapter::GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    const uint32_t total = GetDataCount();
    if (total < 3 || first >= total)
        return ZDataAdapter::GetDataAtIndices(first, count, values);
    QMutexLocker lock(&m_mutex);
    m_filter.FitToDataLength(int(total));
    const uint32_t wanted = std::min(count, total - first);
    const uint32_t lastIndex = first + wanted - 1;
    int left = 0;
    int right = 0;
    int lastLeft = 0;
    int lastRight = 0;
    if (wanted == 0 || !m_filter.WindowBounds(int(first), int(total), left, right) ||
        !m_filter.WindowBounds(int(lastIndex), int(total), lastLeft, lastRight))
        return ZDataAdapter::GetDataAtIndices(first, count, values);

    {
        const int half = m_filter.GetHalf();
        const int innerFirst = std::max(int(first), half);
        const int innerLast = std::min(int(lastIndex), int(total) - 1 - half);
        const int innerCount = std::max(0, innerLast - innerFirst + 1);
        const double* centred = m_filter.GetCoefficients(half, half);
        // Copied: the end windows' weights share the filter's scratch.
        const std::vector<double> interior(centred, centred + 2 * half + 1);
        DataError tiled = DataError::NoError;
        if (innerCount > 0 &&
            ReadSmoothedTiles(first, lastIndex, int(total), innerFirst, innerCount, interior.data(), values,
                              tiled)) {
            if (tiled == DataError::NoError)
                count = wanted;
            return tiled;
        }
    }

    // One block read covers every window of the range; it is read into the
    // caller's values and smoothed there.
    const uint32_t low = first - uint32_t(left);
    const uint32_t high = lastIndex + uint32_t(lastRight);
    uint32_t blockCount = high - low + 1;
    const DataError error = ZDataAdapter::GetDataAtIndices(low, blockCount, values);
    if (error != DataError::NoError || blockCount != high - low + 1 ||
        uint32_t(values.size()) != blockCount) {
        // Unsmoothed values are not handed on.
        values.clear();
        return error != DataError::NoError ? error : DataError::InvalidIndex;
    }

    ZDataValue* data = values.data();
    const int half = m_filter.GetHalf();
    const int size = 2 * half + 1;
    const int n = int(total);
    const double* centred = m_filter.GetCoefficients(half, half);
    // Copied: the end windows' weights share the filter's scratch.
    const std::vector<double> interior(centred, centred + size);
    const double* weights = interior.data();
    // The windows that lie inside the column read plain numbers, a tile of
    // them at a time split into lanes; the few at the column's ends keep
    // their width and slide inwards, with weights of their own.
    const int innerFirst = std::max(int(first), half);
    const int innerLast = std::min(int(lastIndex), n - 1 - half);
    const int innerCount = std::max(0, innerLast - innerFirst + 1);
    // The end windows first, aside: the inner values overwrite theirs.
    m_edges.clear();
    for (uint32_t i = first; i <= lastIndex; ++i) {
        if (int(i) == innerFirst && innerCount > 0)
            i += uint32_t(innerCount);
        if (i > lastIndex)
            break;
        m_filter.WindowBounds(int(i), n, left, right);
        m_edges.push_back(SmoothWindow(data + (i - low) - uint32_t(left), left + right + 1, left,
                                       m_filter.GetCoefficients(left, right)));
    }
    const int frontCount = std::max(0, std::min(innerFirst, int(lastIndex) + 1) - int(first));
    if (innerCount > 0) {
        // Each inner value is written at or after the first value of its own
        // window, so that the tiles run last first with the values the tile
        // below still needs kept aside from the one above it (carry).
        constexpr int kTile = 1024;
        const int carry = size - 1;
        const size_t span = size_t(kTile + carry);
        m_numbers.resize(span);
        m_flags.resize(span);
        m_notRealBefore.resize(span + 1);
        m_sums.resize(size_t(kTile));
        m_outFlags.resize(size_t(kTile));
        m_carryNumbers.resize(size_t(carry));
        m_carryFlags.resize(size_t(carry));
        const int start = innerFirst - int(low) - half;
        ZDataValue* inner = data + (innerFirst - int(first));
        const int tiles = (innerCount + kTile - 1) / kTile;
        for (int t = tiles - 1; t >= 0; --t) {
            const int done = t * kTile;
            const int tileCount = std::min(kTile, innerCount - done);
            const int inputs = tileCount + carry;
            if (t == tiles - 1) {
                ZValueLanes::Split(data + start + done, m_numbers.data(), m_flags.data(), inputs);
            } else {
                ZValueLanes::Split(data + start + done, m_numbers.data(), m_flags.data(), tileCount);
                std::copy(m_carryNumbers.begin(), m_carryNumbers.end(), m_numbers.begin() + tileCount);
                std::copy(m_carryFlags.begin(), m_carryFlags.end(), m_flags.begin() + tileCount);
            }
            std::copy(m_numbers.begin(), m_numbers.begin() + carry, m_carryNumbers.begin());
            std::copy(m_flags.begin(), m_flags.begin() + carry, m_carryFlags.begin());
            SmoothTile(tileCount, weights, size, inner + done);
        }
    }
    std::copy(m_edges.begin(), m_edges.begin() + frontCount, data);
    std::copy(m_edges.begin() + frontCount, m_edges.end(), data + frontCount + innerCount);
    values.resize(int(wanted));
    count = wanted;
    return DataError::NoError;
}

void ZSmoothAdapter::SmoothTile(int tileCount, const double* weights, int size, ZDataValue* out) const
{
    const int inputs = tileCount + size - 1;
    const int* notReal = nullptr;
    if (AnyNotReal(m_flags.data(), inputs)) {
        m_notRealBefore[0] = 0;
        for (int k = 0; k < inputs; ++k)
            m_notRealBefore[size_t(k) + 1] =
                m_notRealBefore[size_t(k)] +
                ((m_flags[size_t(k)] & ZDataValue::StateMask) != ZDataValue::Real);
        notReal = m_notRealBefore.data();
    }
    WindowSums(m_numbers.data(), weights, size, m_sums.data(), tileCount);
    SmoothedLanes(m_flags.data() + size / 2, m_sums.data(), notReal, size, m_outFlags.data(), tileCount);
    ZValueLanes::Join(m_sums.data(), m_outFlags.data(), out, tileCount);
}

bool ZSmoothAdapter::ReadSmoothedTiles(uint32_t first, uint32_t last, int total, int innerFirst,
                                       int innerCount, const double* weights, QVector<ZDataValue>& values,
                                       DataError& error) const
{
    const ZDataAdapter* upstream = GetUpstreamAdapter();
    if (!upstream)
        return false;
    const int half = m_filter.GetHalf();
    const int size = 2 * half + 1;
    constexpr int kTile = 1024;
    const size_t span = size_t(kTile + size - 1);
    m_numbers.resize(span);
    m_flags.resize(span);
    m_notRealBefore.resize(span + 1);
    m_sums.resize(size_t(kTile));
    m_outFlags.resize(size_t(kTile));
    const uint32_t wanted = last - first + 1;
    const auto fail = [&](DataError cause) {
        // Unsmoothed values are not handed on.
        values.clear();
        error = cause != DataError::NoError ? cause : DataError::InvalidIndex;
        return true;
    };
    // The inner windows: each tile's values read where they lie, so the
    // tiles need nothing of one another.
    ZDataValue* inner = nullptr;
    for (int done = 0; done < innerCount; done += kTile) {
        const int tileCount = std::min(kTile, innerCount - done);
        const uint32_t inputs = uint32_t(tileCount + size - 1);
        uint32_t read = inputs;
        DataError readError = DataError::NoError;
        if (!upstream->ReadLanes(uint32_t(innerFirst - half + done), read, m_numbers.data(), m_flags.data(),
                                 readError)) {
            if (done == 0)
                return false;
            return fail(DataError::InvalidIndex);
        }
        if (readError != DataError::NoError || read != inputs)
            return fail(readError);
        if (done == 0) {
            values.resize(int(wanted));
            inner = values.data() + (innerFirst - int(first));
        }
        SmoothTile(tileCount, weights, size, inner + done);
    }
    // The end windows keep their width and slide inwards, with weights of
    // their own: one small block read for those at each end of the range.
    const auto smoothEnds = [&](int from, int to) {
        if (from > to)
            return true;
        int left = 0;
        int right = 0;
        m_filter.WindowBounds(from, total, left, right);
        const int low = from - left;
        m_filter.WindowBounds(to, total, left, right);
        const uint32_t wantedEnds = uint32_t(to + right - low + 1);
        uint32_t blockCount = wantedEnds;
        const DataError read = ZDataAdapter::GetDataAtIndices(uint32_t(low), blockCount, m_scratch);
        if (read != DataError::NoError || blockCount != wantedEnds ||
            uint32_t(m_scratch.size()) != wantedEnds) {
            fail(read);
            return false;
        }
        for (int i = from; i <= to; ++i) {
            m_filter.WindowBounds(i, total, left, right);
            values[i - int(first)] = SmoothWindow(m_scratch.constData() + (i - low - left), left + right + 1,
                                                  left, m_filter.GetCoefficients(left, right));
        }
        return true;
    };
    if (!smoothEnds(int(first), innerFirst - 1) || !smoothEnds(innerFirst + innerCount, int(last)))
        return true;
    error = DataError::NoError;
    return true;
}

DataError ZSmoothAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetDataAtValue(x, index, value);
    return error != DataError::NoError ? error : GetDataAtIndex(index, value);
}

DataError ZSmoothAdapter::GetLastData(ZDataValue& value) const
{
    if (!GetUpstreamAdapter())
        return ZDataAdapter::GetLastData(value);
    const uint32_t count = GetDataCount();
    if (count == 0)
        return DataError::UndefinedResult;
    return GetDataAtIndex(count - 1, value);
}
