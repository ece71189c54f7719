#pragma once

#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/IZuzer.h"

#include <vector>

// A hardware stream that raises the blocks a test hands it: pairs of
// (time, value), flattened; and the collection frames a test begins and ends
// on behalf of a hardware manager.
class FakeDataStreamProvider : public Zuzer::IDataStreamProvider
{
public:
    void Send(const std::vector<double>& records)
    {
        SendRecords(records.data(), int32_t(records.size() / 2));
    }
    void SendRecords(const double* records, int32_t count)
    {
        Zuzer::ZNewDataEventArgs args(records, count);
        NewData.Raise(*this, args);
    }
    void BeginCollection(Zuzer::IZuzer& manager, Zuzer::IMeasurement* measurement = nullptr)
    {
        Zuzer::MeasurementEventArgs args(measurement);
        DataBlockStarting.Raise(manager, args);
    }
    void EndCollection(Zuzer::IZuzer& manager, Zuzer::IMeasurement* measurement = nullptr)
    {
        Zuzer::MeasurementEventArgs args(measurement);
        DataBlockFinished.Raise(manager, args);
    }
    int GetListenerCount() const { return NewData.GetHandlerCount(); }
    // Subscribers of all four events together.
    int GetSubscriptionCount() const
    {
        return NewData.GetHandlerCount() + DataBlockStarting.GetHandlerCount() +
               DataBlockFinished.GetHandlerCount() + Destroying.GetHandlerCount();
    }
};
