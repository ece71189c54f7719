#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QVector>
#include <cstdint>

class ZDataSet;

namespace ZData {
class IDataInfo;
}

// One view of a data set for a data-set adapter: the ordinary reads, which
// during a replay stop at the replay position. Each read is the data set's
// read of the same name; without a data set (none given, or forgotten after
// its deletion) the reads answer NoDataConnection, the counts 0 and the
// searches "no index". The subclasses read the completed buffer or every
// sample whatever the replay. No lock of its own: the data set's reads take
// its read lock.
class ZDataSetReadAccess
{
public:
    static constexpr int Kind = 0;
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    explicit ZDataSetReadAccess(ZDataSet* dataSet) : m_dataSet(dataSet) {}
    ZDataSetReadAccess(const ZDataSetReadAccess&) = delete;
    ZDataSetReadAccess& operator=(const ZDataSetReadAccess&) = delete;
    virtual ~ZDataSetReadAccess() = default;

    virtual ZData::IDataInfo* GetDataInfo() const;
    virtual uint32_t GetDataCount() const;
    virtual uint32_t GetAcceptedDataCount() const;
    virtual void GetDataCounts(uint32_t& count, uint32_t& accepted) const;
    virtual ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const;
    virtual ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const;
    virtual ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                               QVector<ZStringValue>& values) const;
    virtual ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                              QVector<ZDataValue>& values) const;
    virtual ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                              ZStringValue& value) const;
    virtual ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const;
    virtual ZData::DataError GetLastString(ZStringValue& value) const;
    virtual ZData::DataError GetLastData(ZDataValue& value) const;
    virtual ZData::DataError GetLastHeldString(ZStringValue& value) const;
    virtual ZData::DataError GetLastHeldData(ZDataValue& value) const;
    virtual ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const;
    virtual ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                     QVector<ZDataValue>& values) const;
    virtual uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const;
    virtual uint32_t FindIndependentValue(const ZDataValue& x) const;
    virtual ZData::DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const;
    virtual int GetAccessKind() const { return Kind; }

    ZDataSet* GetDataSet() const { return m_dataSet; }
    // The data set is gone: every read answers as without one.
    void ForgetDataSet() { m_dataSet = nullptr; }

private:
    ZDataSet* m_dataSet;
};
