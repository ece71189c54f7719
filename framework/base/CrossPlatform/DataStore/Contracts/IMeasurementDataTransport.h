#pragma once

#include <QByteArray>
#include <cstdint>

namespace ZData {

class IDataMeasurement;

// One block of samples of one data set of one measurement, carried as the
// data set's serialised bytes: either packed from the data set (outgoing) or
// received from elsewhere to be written back into it (incoming).
// GUI thread.
class IMeasurementDataTransport
{
public:
    // Transport kinds: only the dependent values travel (the data set's
    // independent values are evenly spaced), or both travel.
    static constexpr int32_t DependentOnly = 1;
    static constexpr int32_t WithIndependent = 2;

    virtual ~IMeasurementDataTransport() = default;

    virtual int32_t GetTransportKind() const = 0;
    // The measurement named by the source id, looked up in the repository;
    // null when it has gone.
    virtual IDataMeasurement* GetMeasurement() const = 0;
    // Outgoing: the first sample index of the block; incoming: 0.
    virtual uint32_t GetStart() const = 0;
    // Outgoing: the samples in the block; incoming: the length of the bytes.
    virtual uint32_t GetCount() const = 0;
    // The first independent value of an evenly spaced data set sent from
    // index 0; 0 otherwise.
    virtual double GetStartValue() const = 0;
    // The block's bytes (outgoing: one byte holding 0 when nothing was packed).
    virtual QByteArray GetData() const = 0;
    // Incoming: writes the bytes into the data set. A ZData::DataError code:
    // NoDataConnection when the measurement or its data set is missing, the
    // block reader's error when the bytes are refused. Outgoing: nothing, 0.
    virtual int WriteToDataSet() = 0;
};

} // namespace ZData
