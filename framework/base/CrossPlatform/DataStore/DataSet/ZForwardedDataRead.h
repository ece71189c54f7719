#pragma once

#include "DataStore/DataSet/IDataRead.h"

namespace ZData {

// The reads of a column that another reader answers: each read goes to the
// reader GetReadTarget() names at that moment. Without one the counts are 0,
// the searches answer NoTargetIndex, the data info is null and every read
// answers NoDataConnection (EvaluateAt clears the value). A class that
// answers some reads in its own way overrides just those. Thread: that of
// the target's reads (the forwarding adds no lock).
class ZForwardedDataRead : public IDataRead
{
public:
    // What the index searches answer without a target.
    static constexpr uint32_t NoTargetIndex = 0xFFFFFFFFu;

    IDataInfo* GetDataInfo() override;
    uint32_t GetDataCount() const override;
    uint32_t GetAcceptedDataCount() const override;
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override;
    DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                QVector<ZStringValue>& values) const override;
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override;
    DataError GetStringAtValue(const ZDataValue& x, uint32_t& index, ZStringValue& value) const override;
    DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    DataError GetLastString(ZStringValue& value) const override;
    DataError GetLastData(ZDataValue& value) const override;
    DataError GetLastHeldString(ZStringValue& value) const override;
    DataError GetLastHeldData(ZDataValue& value) const override;
    DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;
    uint32_t FindIndependentValue(const ZDataValue& x) const override;
    DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const override;

protected:
    // The reader the reads go to now; null when there is none.
    virtual IDataRead* GetReadTarget() const = 0;
};

} // namespace ZData
