/*
 * Feeds a nearest-point search from two in-memory vectors while a test steers and watches it. The
 * test sets points, hook and failures, the search calls GetAlignedCount and ReadPointRange, and
 * one mutex guards what they share. The reported count is kept apart from the stored points, so a
 * test can make the two disagree.
 */
#pragma once

#include "Analysis/INearestPointSource.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Points for the nearest-point search from two vectors, guarded for reads on
// the search's worker. Records every block read; a hook runs before each
// read (on the worker) and a number of reads can be made to fail.
class FakeNearestPointSource : public INearestPointSource
{
public:
    // y needs at least as many entries as x, since ReadPointRange bounds both copies by the size
    // of x.
    void SetPoints(const QVector<ZDataValue>& x, const QVector<ZDataValue>& y)
    {
        QMutexLocker lock(&m_mutex);
        m_x = x;
        m_y = y;
        m_count = x.size();
    }
    void SetPlainPoints(const std::vector<std::pair<double, double>>& points)
    {
        QVector<ZDataValue> x, y;
        for (const auto& [px, py] : points) {
            x.append(ZDataValue(px));
            y.append(ZDataValue(py));
        }
        SetPoints(x, y);
    }
    void AppendPoint(double x, double y)
    {
        QMutexLocker lock(&m_mutex);
        m_x.append(ZDataValue(x));
        m_y.append(ZDataValue(y));
        m_count = m_x.size();
    }
    // Changes only the reported count: with 5 points and SetCount(8), a read from 5 still gives
    // InvalidIndex.
    void SetCount(int count)
    {
        QMutexLocker lock(&m_mutex);
        m_count = count;
    }
    void FailReads(int reads)
    {
        QMutexLocker lock(&m_mutex);
        m_failures = reads;
    }
    void SetBeforeRead(std::function<void(int start)> hook)
    {
        QMutexLocker lock(&m_mutex);
        m_beforeRead = std::move(hook);
    }
    std::vector<std::pair<int, int>> Reads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }

    int GetAlignedCount() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override
    {
        // The hook is copied under the lock but called without it, because QMutex is not recursive
        // by default and a hook that calls AppendPoint or SetCount would otherwise deadlock.
        std::function<void(int)> hook;
        {
            QMutexLocker lock(&m_mutex);
            hook = m_beforeRead;
        }
        if (hook)
            hook(start);
        QMutexLocker lock(&m_mutex);
        // Logged before the checks, so failed reads appear too, with the count asked for and not
        // the clipped one.
        m_reads.emplace_back(start, count);
        if (m_failures > 0) {
            --m_failures;
            return ZData::DataError::StorageBufferError;
        }
        if (start < 0 || start >= m_x.size())
            return ZData::DataError::InvalidIndex;
        // With 10 points, start 8 and count 5, the caller gets count 2.
        count = std::min(count, m_x.size() - start);
        // Into the caller's vectors, reusing their storage as a bundle's
        // block read does.
        x.resize(count);
        y.resize(count);
        std::copy(m_x.constBegin() + start, m_x.constBegin() + start + count, x.begin());
        std::copy(m_y.constBegin() + start, m_y.constBegin() + start + count, y.begin());
        return ZData::DataError::NoError;
    }

private:
    mutable QMutex m_mutex;
    QVector<ZDataValue> m_x;
    QVector<ZDataValue> m_y;
    int m_count = 0;
    mutable int m_failures = 0;
    std::function<void(int)> m_beforeRead;
    mutable std::vector<std::pair<int, int>> m_reads;
};
