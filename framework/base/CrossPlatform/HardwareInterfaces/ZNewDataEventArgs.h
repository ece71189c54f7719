#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

// One block of new samples from a hardware stream: count records of two
// doubles each, the sample's time first and its value second. The records
// belong to the raiser and are valid only while the event runs.
class ZNewDataEventArgs : public ZEventArgs
{
public:
    ZNewDataEventArgs(const double* records, int32_t count) : m_records(records), m_count(count) {}

    const double* GetRecords() const { return m_records; }
    int32_t GetRecordCount() const { return m_count; }

private:
    const double* m_records;
    int32_t m_count;
};

} // namespace Zuzer
