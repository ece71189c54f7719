#pragma once

#include "DataStore/IDataStreamProvider.h"

#include <vector>

// A hardware stream that raises the blocks a test hands it: pairs of
// (time, value), flattened.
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
    int GetListenerCount() const { return NewData.GetHandlerCount(); }
};
