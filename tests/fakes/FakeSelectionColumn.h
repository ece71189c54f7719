#pragma once

#include "DataStore/Selections/ISelectionColumnReader.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <vector>

// An in-memory column for the selection thread. A read can be made to fail,
// to pause before every block (so that a test can act during a scan), and the
// reads it served are counted.
class FakeSelectionColumn : public ZData::ISelectionColumnReader
{
public:
    FakeSelectionColumn(const ZDataToken& token, int32_t sourceType = 0)
        : m_token(token), m_sourceType(sourceType)
    {
    }

    void SetValues(const std::vector<ZDataValue>& values) { m_values = values; }
    void SetDoubles(const std::vector<double>& values)
    {
        m_values.clear();
        for (double v : values)
            m_values.emplace_back(v);
    }
    std::vector<ZDataValue>& Values() { return m_values; }
    void SetFailingReads(bool fail) { m_fail = fail; }
    void SetBlockDelayMs(int ms) { m_delayMs = ms; }
    int GetBlockReads() const { return m_blockReads.load(); }
    // Set while a block read runs; a reader that has been forgotten must
    // never be read again.
    bool IsForgotten() const { return m_forgotten.load(); }
    void MarkForgotten() { m_forgotten = true; }
    int GetReadsAfterForgotten() const { return m_readsAfterForgotten.load(); }

    uint32_t GetDataCount() const override { return static_cast<uint32_t>(m_values.size()); }
    int GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override
    {
        if (m_forgotten)
            ++m_readsAfterForgotten;
        ++m_blockReads;
        if (m_delayMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_delayMs));
        if (m_fail)
            return 4;
        if (first >= m_values.size()) {
            count = 0;
            values.clear();
            return 2;
        }
        count = std::min<uint32_t>(count, static_cast<uint32_t>(m_values.size()) - first);
        values.resize(static_cast<int>(count));
        std::copy(m_values.begin() + first, m_values.begin() + first + count, values.begin());
        return 0;
    }
    int GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        if (m_forgotten)
            ++m_readsAfterForgotten;
        if (index >= m_values.size())
            return 2;
        value = m_values[index];
        return 0;
    }
    ZDataToken GetColumnToken() const override { return m_token; }
    int32_t GetSourceType() const override { return m_sourceType; }

private:
    ZDataToken m_token;
    int32_t m_sourceType;
    std::vector<ZDataValue> m_values;
    std::atomic<bool> m_fail{false};
    std::atomic<int> m_delayMs{0};
    std::atomic<bool> m_forgotten{false};
    mutable std::atomic<int> m_blockReads{0};
    mutable std::atomic<int> m_readsAfterForgotten{0};
};
