#pragma once

#include "DataStore/Contracts/IMultiMeasurementDataTransport.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZMeasurementDataTransport;

namespace ZData {
class IRepository;
}

// The blocks of several measurements: packed per data set for sending, or
// received blocks waiting to be written. Owns its transports; must not
// outlive the repository it was made with. GUI thread.
class ZMultiMeasurementDataTransport : public ZData::IMultiMeasurementDataTransport
{
public:
    // Packed blocks hold at most this many samples unless unlimited.
    static constexpr uint32_t BlockSize = 512;

    ZMultiMeasurementDataTransport(bool unlimited, ZData::IRepository& repository);
    ZMultiMeasurementDataTransport(const ZMultiMeasurementDataTransport&) = delete;
    ZMultiMeasurementDataTransport& operator=(const ZMultiMeasurementDataTransport&) = delete;
    ~ZMultiMeasurementDataTransport() override;

    // Makes the repository build its transports as this kind.
    static void RegisterCreator();

    bool HasData() const override { return m_hasData; }
    int GetTransportCount() const override { return int(m_transports.size()); }
    ZData::IMeasurementDataTransport* GetTransport(int index) const override;
    void AddTransport(const ZData::ZMeasurementTransportRecord& record) override;
    // Kind 1 when the data set's independent values are evenly spaced, else 2.
    // A source that is no data source adds nothing and answers 0.
    uint32_t AddMeasurement(ZData::IDataMeasurement& source, ZData::IDataInfo& info, uint32_t start,
                            uint32_t extraLimit) override;

    // 0 when unlimited.
    uint32_t GetBlockSize() const { return m_blockSize; }

private:
    ZData::IRepository& m_repository;
    bool m_hasData = false;
    uint32_t m_blockSize = BlockSize;
    std::vector<std::unique_ptr<ZMeasurementDataTransport>> m_transports;
};
