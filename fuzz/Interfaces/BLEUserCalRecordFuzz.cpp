// Decodes arbitrary bytes as a wireless sensor's user calibration record.
// Whatever the device kept: a record that decodes whole encodes back to the
// same bytes, the entries read never reach past the record, and none of them
// is a two-point calibration of one raw value.
#include "Interfaces/BLEUserCalRecord.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray record(reinterpret_cast<const char*>(data), int(size));
    QVector<BLEUserCalRecord::Entry> entries;
    const BLEUserCalRecord::Status status = BLEUserCalRecord::Decode(record, entries);
    int used = 0;
    for (const BLEUserCalRecord::Entry& entry : entries) {
        Check(entry.type == BLEUserCalRecord::kTwoPointType || entry.type == BLEUserCalRecord::kOffsetType);
        Check(entry.type != BLEUserCalRecord::kTwoPointType || entry.raw1 != entry.raw2);
        used += entry.type == BLEUserCalRecord::kTwoPointType ? BLEUserCalRecord::kTwoPointSize
                                                              : BLEUserCalRecord::kOffsetSize;
    }
    Check(used <= record.size() && used <= BLEUserCalRecord::kMaxRecordSize);
    if (status == BLEUserCalRecord::Status::Ok)
        Check(used == record.size() && BLEUserCalRecord::Encode(entries) == record);
    else
        Check(entries.size() < 7 || used < record.size());
    return 0;
}
