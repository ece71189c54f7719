/*
 * Answers reads by row or by independent value from one block of consecutive rows held in memory,
 * as long as window mode is on; otherwise calls pass straight to ZDataAdapter. On a miss,
 * LoadWindow replaces the block with one near the wanted row and the read is then answered from
 * it. The values and independents share m_windowFirst as their first row, and the three are
 * replaced together under the input's m_lock.
 */
#include "DataBundles/ZInputWindow.h"

#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputStatistics.h"

#include "DataAdapters/ZConstantDataAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/IInputOwner.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataBundles/ZFrameAdapter.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/Access/ZDataSetReadAccess.h"
#include "DataSources/SingleValues/ZSingleValueDataSource.h"
#include "DataSources/UserColumns/IUserEnteredDataColumn.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZErrorChangedEventArgs.h"
#include "DataStore/Contracts/ZIndependentVariableTypeChangedEventArgs.h"
#include "DataStore/Contracts/ZNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Storage/ZReferenceCache.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

using ZData::DataError;

ZInputWindow::ZInputWindow(ZDataInput& input) : m_input(input) {}

void ZInputWindow::SetWindowMode(bool on)
{
    // One write lock covers both steps, so no reader holding m_lock meets the new mode with caches
    // filled under the old one.
    QWriteLocker lock(&m_input.m_lock);
    m_windowMode = on;
    m_input.m_alignedCaches->ResetCachesLocked();
}

DataError ZInputWindow::LoadWindow(uint32_t index)
{
    // Starting before the wanted row lets short steps backwards hit the block too. An index
    // smaller than the lead starts at itself, since the unsigned subtraction would wrap: with a
    // lead of 100, index 250 would start at 150 and index 40 at 40.
    const uint32_t start = index >= uint32_t(ZDataInput::WindowLead) ? index - ZDataInput::WindowLead : index;
    uint32_t count = ZDataInput::WindowSize;
    QVector<ZDataValue> values;
    // The qualified call skips virtual dispatch, so an override in ZDataInput cannot lead back
    // into the window. Reading into local vectors before taking the lock keeps other readers going
    // meanwhile.
    DataError error = m_input.ZDataAdapter::GetDataAtIndices(start, count, values);
    QVector<ZDataValue> independents;
    if (error == DataError::NoError) {
        uint32_t independentCount = ZDataInput::WindowSize;
        error = m_input.ZDataAdapter::GetIndependentAtIndices(start, independentCount, independents);
    }
    QWriteLocker lock(&m_input.m_lock);
    // If either read fails, neither vector is installed, so values and independents never come
    // from different loads.
    if (error != DataError::NoError) {
        m_input.m_alignedCaches->ResetCachesLocked();
        return error;
    }
    m_windowValues = std::move(values);
    m_windowIndependents = std::move(independents);
    m_windowFirst = start;
    return DataError::NoError;
}

DataError ZInputWindow::ReadWindowValue(uint32_t index, ZDataValue& value)
{
    return ReadWindow(index, value, false);
}

DataError ZInputWindow::ReadWindowIndependent(uint32_t index, ZDataValue& value)
{
    return ReadWindow(index, value, true);
}

DataError ZInputWindow::ReadWindow(uint32_t index, ZDataValue& value, bool independent)
{
    if (!m_windowMode) {
        return independent ? m_input.ZDataAdapter::GetIndependentAtIndex(index, value)
                           : m_input.ZDataAdapter::GetDataAtIndex(index, value);
    }
    // Only the reference is taken here; the vector's contents are read under the lock below.
    const QVector<ZDataValue>& window = independent ? m_windowIndependents : m_windowValues;
    {
        QReadLocker lock(&m_input.m_lock);
        // With a block of 500 rows starting at 1000, index 1200 is a hit at position 200. The
        // lower bound is tested first so that the subtraction cannot wrap.
        if (m_windowFirst != ZDataInput::NoIndex && index >= m_windowFirst &&
            index - m_windowFirst < uint32_t(window.size())) {
            value = window.at(int(index - m_windowFirst));
            return DataError::NoError;
        }
    }
    // The read lock has been released by now: LoadWindow takes the same lock for writing, and
    // QReadWriteLock cannot upgrade a read lock, so holding it would deadlock.
    const DataError error = LoadWindow(index);
    if (error != DataError::NoError)
        return error;
    QReadLocker lock(&m_input.m_lock);
    // The block may be shorter than requested, or another thread may have replaced it between the
    // two locks. If it now starts after index, the unsigned difference wraps to a huge number and
    // fails this test as well.
    if (index - m_windowFirst >= uint32_t(window.size()))
        return DataError::InvalidIndex;
    value = window.at(int(index - m_windowFirst));
    return DataError::NoError;
}

DataError ZInputWindow::FindWindowValue(const ZDataValue& x, uint32_t& index, ZDataValue& value)
{
    if (!m_windowMode)
        return m_input.ZDataAdapter::GetDataAtValue(x, index, value);
    bool inside = false;
    {
        QReadLocker lock(&m_input.m_lock);
        // Comparing only the first and last entries relies on the independents being in ascending
        // order, as does the binary search below.
        inside = !m_windowIndependents.isEmpty() && !(x < m_windowIndependents.first()) &&
                 !(m_windowIndependents.last() < x);
    }
    if (!inside) {
        // The adapter's search is used only to find the row; the value is read again from the
        // block loaded around it.
        uint32_t found = ZDataInput::NoIndex;
        ZDataValue ignored;
        const DataError error = m_input.ZDataAdapter::GetDataAtValue(x, found, ignored);
        if (error != DataError::NoError)
            return error;
        const DataError loaded = LoadWindow(found);
        if (loaded != DataError::NoError)
            return loaded;
    }
    QReadLocker lock(&m_input.m_lock);
    // Finds the first independent that is not less than x, which need not be an exact match: with
    // 0, 10, 20 and x = 12 it stops at 20, position 2, and a block starting at row 1000 gives
    // index 1002.
    const auto it = std::lower_bound(m_windowIndependents.cbegin(), m_windowIndependents.cend(), x,
                                     [](const ZDataValue& a, const ZDataValue& b) { return a < b; });
    if (it == m_windowIndependents.cend())
        return DataError::ValueNotFound;
    const int position = int(it - m_windowIndependents.cbegin());
    // The two vectors come from separate reads and may differ in length, so a position valid in
    // one is checked against the other.
    if (position >= m_windowValues.size())
        return DataError::ValueNotFound;
    index = m_windowFirst + uint32_t(position);
    value = m_windowValues.at(position);
    return DataError::NoError;
}
