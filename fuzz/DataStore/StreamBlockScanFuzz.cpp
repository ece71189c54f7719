// Feeds arbitrary doubles to the live stream block scanner: the first three
// are the stream offset, the newest time stored and the stop value, the rest
// (time, value) records. The runs the scan takes must agree with reading the
// records one by one, and the records taken must follow each other in order.
#include "DataStore/DataSet/ZStreamBlockScanner.h"
#include "support/StreamScanReference.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool SameTime(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t doubles = size / sizeof(double);
    if (doubles < 3)
        return 0;
    std::vector<double> values(doubles);
    std::memcpy(values.data(), data, doubles * sizeof(double));
    const double offset = values[0];
    const double newest = values[1];
    const double stop = values[2];
    const double* records = values.data() + 3;
    const int32_t total = int32_t((doubles - 3) / 2);

    const ZStreamBlockScanner scanner(offset, newest, stop);
    const StreamBlockTaking taking = TakeStreamBlockByRuns(scanner, records, total, newest);
    const StreamBlockTaking expected = ReadStreamBlockOneByOne(records, total, 2, offset, newest, stop);
    Check(taking.taken == expected.taken && taking.stopReached == expected.stopReached &&
          SameTime(taking.newest, expected.newest));
    double previous = newest;
    int32_t before = -1;
    for (int32_t at : taking.taken) {
        Check(at > before && at < total);
        before = at;
        const double time = offset + records[2 * at];
        Check(!std::isnan(time));
        Check(std::isnan(previous) || time - previous >= ZStreamBlockScanner::Tolerance);
        Check(ZStreamBlockScanner::CompareTimes(time, stop) <= 0);
        previous = time;
    }
    if (total > 0) {
        // A block the shortcut takes whole is one the careful reading takes whole.
        const bool usual =
            scanner.FollowsAndEndsBeforeStop(records, total) && scanner.RisesThroughout(records, total);
        Check(!usual || taking.taken.size() == size_t(total));
    }
    return 0;
}
