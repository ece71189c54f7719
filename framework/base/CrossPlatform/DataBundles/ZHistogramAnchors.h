#pragma once

#include "Analysis/INearestPointHistogramSource.h"

#include <QMutex>
#include <QVector>

namespace ZData {
class IDataBundleHistogram;
}

// The bars of a histogram as its nearest-point worker reads them: a copy of
// the anchors (middles and tops), the raw counts, the bin mode and whether
// tops are shown, taken on the GUI thread before each search and read on the
// worker's thread under its own lock, so that a rebinning never changes what
// a scan reads.
class ZHistogramAnchors : public INearestPointHistogramSource
{
public:
    ZHistogramAnchors() = default;
    ZHistogramAnchors(const ZHistogramAnchors&) = delete;
    ZHistogramAnchors& operator=(const ZHistogramAnchors&) = delete;

    // Copies the histogram's bars as they are now (GUI thread).
    void Take(const ZData::IDataBundleHistogram& histogram, bool showBarTops);

    // INearestPointHistogramSource (any thread). GetAlignedCount answers
    // the number of bins; ReadPointRange the middles.
    int GetAlignedCount() const override;
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;
    ZData::DataError ReadAnchorPoints(uint32_t start, int& count, QVector<ZDataValue>& x,
                                      QVector<ZDataValue>& y, bool tops) const override;
    ZData::DataError GetBinCount(int index, ZDataValue& count) const override;
    int GetBinMode() const override;
    bool GetShowBarTops() const override;

private:
    mutable QMutex m_mutex;
    QVector<ZDataValue> m_middleX;
    QVector<ZDataValue> m_middleY;
    QVector<ZDataValue> m_topX;
    QVector<ZDataValue> m_topY;
    QVector<ZDataValue> m_counts;
    int m_binMode = 1;
    bool m_showBarTops = false;
};
