#pragma once

#include <QUuid>
#include <cstdint>

namespace ZData {

// A block received from elsewhere, as a multi-measurement transport takes it
// in: which data set it belongs to, its bytes (owned by the caller, who keeps
// them alive until the block is written) and how to read them.
struct ZMeasurementTransportRecord
{
    QUuid sourceId;
    QUuid dataSetId;
    const char* data = nullptr;
    uint32_t length = 0;
    // IMeasurementDataTransport::DependentOnly or WithIndependent.
    int32_t kind = 0;
    double startValue = 0.0;
    // Handed to the data set's block reader (ZDataSet::BlockForce ...).
    int32_t flags = 0;
};

} // namespace ZData
