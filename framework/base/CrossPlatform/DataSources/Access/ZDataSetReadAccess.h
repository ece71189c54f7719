#pragma once

#include "DataStore/DataSet/ZForwardedDataRead.h"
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
// read of the same name (ZForwardedDataRead); without a data set (none given, or forgotten after
// its deletion) the reads answer NoDataConnection, the counts 0 and the
// searches "no index". The subclasses read the completed buffer or every
// sample whatever the replay. No lock of its own: the data set's reads take
// its read lock.
class ZDataSetReadAccess : public ZData::ZForwardedDataRead
{
public:
    static constexpr int Kind = 0;
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    explicit ZDataSetReadAccess(ZDataSet* dataSet) : m_dataSet(dataSet) {}
    ZDataSetReadAccess(const ZDataSetReadAccess&) = delete;
    ZDataSetReadAccess& operator=(const ZDataSetReadAccess&) = delete;
    ~ZDataSetReadAccess() override = default;

    virtual int GetAccessKind() const { return Kind; }

    ZDataSet* GetDataSet() const { return m_dataSet; }
    // The data set is gone: every read answers as without one.
    void ForgetDataSet() { m_dataSet = nullptr; }

protected:
    // The data set; null once forgotten.
    ZData::IDataRead* GetReadTarget() const override;

private:
    ZDataSet* m_dataSet;
};
