#pragma once

#include <cstdint>

namespace ZData {

class IDataInfo;
class IDataMeasurement;
class IMeasurementDataTransport;
struct ZMeasurementTransportRecord;

// A list of measurement data transports: the blocks of a run packed for
// sending, or received blocks waiting to be written. The repository builds
// them through ZDataTransportFactory. GUI thread.
class IMultiMeasurementDataTransport
{
public:
    virtual ~IMultiMeasurementDataTransport() = default;

    // Whether some packed block holds samples.
    virtual bool HasData() const = 0;
    virtual int GetTransportCount() const = 0;
    // Null for an index outside 0 to count - 1.
    virtual IMeasurementDataTransport* GetTransport(int index) const = 0;
    // Appends an incoming transport for the record when the repository knows
    // a data source with its source id; otherwise nothing.
    virtual void AddTransport(const ZMeasurementTransportRecord& record) = 0;
    // Packs a block of the measurement's data set from start (with at most
    // extraLimit samples past the accepted ones when extraLimit is not 0) and
    // appends it; answers the block's sample count.
    virtual uint32_t AddMeasurement(IDataMeasurement& source, IDataInfo& info, uint32_t start,
                                    uint32_t extraLimit) = 0;
};

} // namespace ZData
