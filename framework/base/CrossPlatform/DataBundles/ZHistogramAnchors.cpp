/*
 * Holds a snapshot of a histogram's bars so that a search on another thread can read them while
 * the histogram changes. Take replaces the whole snapshot, and each reader locks the same mutex
 * and copies out what it needs. Consistency holds within one call; a Take between two calls can
 * change the number of bins.
 */
#include "DataBundles/ZHistogramAnchors.h"

#include "DataBundles/IDataBundleHistogram.h"

#include <QMutexLocker>

#include <algorithm>

using ZData::DataError;

void ZHistogramAnchors::Take(const ZData::IDataBundleHistogram& histogram, bool showBarTops)
{
    QVector<ZDataValue> middleX, middleY, topX, topY, counts;
    const int bins = histogram.GetPointCount();
    if (bins > 0) {
        int count = bins;
        // A failed read empties just this pair of lists. The counts are still filled, so
        // GetAlignedCount may exceed the anchors there are to read.
        if (histogram.ReadAnchorPoints(0, count, middleX, middleY, false) != DataError::NoError) {
            middleX.clear();
            middleY.clear();
        }
        count = bins;
        if (histogram.ReadAnchorPoints(0, count, topX, topY, true) != DataError::NoError) {
            topX.clear();
            topY.clear();
        }
        for (int bin = 0; bin < bins; ++bin) {
            ZDataValue raw;
            histogram.GetBinCount(bin, raw);
            // Appended whatever GetBinCount answered, so that list positions stay equal to bin
            // numbers.
            counts.append(raw);
        }
    }
    // The histogram's lists are read before locking, so a waiting reader is held up for little
    // more than the assignments.
    QMutexLocker lock(&m_mutex);
    m_middleX = middleX;
    m_middleY = middleY;
    m_topX = topX;
    m_topY = topY;
    m_counts = counts;
    m_binMode = histogram.GetBinMode();
    m_showBarTops = showBarTops;
}

int ZHistogramAnchors::GetAlignedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_counts.size();
}

DataError ZHistogramAnchors::ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                            QVector<ZDataValue>& y) const
{
    if (start < 0) {
        count = 0;
        return DataError::InvalidIndex;
    }
    // The lock is left to ReadAnchorPoints: m_mutex is not recursive, and taking it here as well
    // would deadlock.
    return ReadAnchorPoints(uint32_t(start), count, x, y, false);
}

DataError ZHistogramAnchors::ReadAnchorPoints(uint32_t start, int& count, QVector<ZDataValue>& x,
                                              QVector<ZDataValue>& y, bool tops) const
{
    QMutexLocker lock(&m_mutex);
    const QVector<ZDataValue>& xs = tops ? m_topX : m_middleX;
    const QVector<ZDataValue>& ys = tops ? m_topY : m_middleY;
    x.clear();
    y.clear();
    if (count < 0 || int64_t(start) >= xs.size()) {
        count = 0;
        return DataError::InvalidIndex;
    }
    // Near the end the request is shortened: start 7 and count 5 over 10 bins return 3. The 64-bit
    // arithmetic keeps a large unsigned start from turning negative.
    count = int(std::min<int64_t>(count, xs.size() - int64_t(start)));
    x = xs.mid(int(start), count);
    y = ys.mid(int(start), count);
    return DataError::NoError;
}

DataError ZHistogramAnchors::GetBinCount(int index, ZDataValue& count) const
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_counts.size())
        return DataError::InvalidIndex;
    count = m_counts[index];
    return DataError::NoError;
}

int ZHistogramAnchors::GetBinMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_binMode;
}

bool ZHistogramAnchors::GetShowBarTops() const
{
    QMutexLocker lock(&m_mutex);
    return m_showBarTops;
}
