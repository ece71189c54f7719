#pragma once

#include "DataStore/DataSet/ZStreamBlockScanner.h"

#include <cmath>
#include <cstdint>
#include <vector>

// What a live stream block adds: the positions of the records appended, the
// newest time among them (or the one before the block) and whether the last
// one reached the stop value.
struct StreamBlockTaking
{
    std::vector<int32_t> taken;
    double newest = 0.0;
    bool stopReached = false;
};

// The records of a live stream block that are to be appended, read one by one
// with no shortcut: the reference the scanner's runs and branch-free checks
// must agree with. times holds count record times (stride apart); see
// ZStreamBlockScanner::Scan for the rules.
inline StreamBlockTaking ReadStreamBlockOneByOne(const double* times, int32_t count, int stride,
                                                 double offset, double newest, double stop)
{
    const double tolerance = ZStreamBlockScanner::Tolerance;
    StreamBlockTaking taking;
    taking.newest = newest;
    for (int32_t i = 0; i < count; ++i) {
        const double time = offset + times[i * stride];
        const bool follows =
            !std::isnan(time) &&
            (std::isnan(taking.newest) || (time > taking.newest && !(time - taking.newest < tolerance)));
        if (!follows)
            continue;
        const bool atStop = time == stop || std::fabs(stop - time) < tolerance;
        if (!atStop && !(time < stop))
            break;
        taking.taken.push_back(i);
        taking.newest = time;
        if (atStop) {
            taking.stopReached = true;
            break;
        }
    }
    return taking;
}

// The same block taken run by run, as the live stream writer does.
inline StreamBlockTaking TakeStreamBlockByRuns(const ZStreamBlockScanner& scanner, const double* records,
                                               int32_t total, double newest)
{
    StreamBlockTaking taking;
    taking.newest = newest;
    ZStreamBlockScanner::Run run = scanner.Scan(records, total);
    // Every run moves on by at least one record.
    for (int32_t runs = 0; runs <= total; ++runs) {
        for (uint32_t i = 0; i < run.counted; ++i)
            taking.taken.push_back(run.begin + int32_t(i));
        if (run.counted > 0)
            taking.newest = run.newest;
        taking.stopReached = run.stopReached;
        if (run.next >= total)
            break;
        run = scanner.ScanFrom(records, total, run);
    }
    return taking;
}
