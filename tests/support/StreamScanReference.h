#pragma once

#include "DataStore/DataSet/ZStreamBlockScanner.h"

#include <cmath>
#include <cstdint>

// The records of a live stream block that are to be appended, read one by one
// with no shortcut: the reference the scanner's branch-free checks must agree
// with. times holds count record times (stride apart); see
// ZStreamBlockScanner::Scan for the rules.
inline ZStreamBlockScanner::Run ReadStreamBlockOneByOne(const double* times, int32_t count, int stride,
                                                        double offset, double newest, double stop)
{
    const double tolerance = ZStreamBlockScanner::Tolerance;
    ZStreamBlockScanner::Run run;
    run.newest = newest;
    for (int32_t i = 0; i < count; ++i) {
        const double time = offset + times[i * stride];
        const bool follows = !std::isnan(time) && (std::isnan(run.newest) ||
                                                   (time > run.newest && !(time - run.newest < tolerance)));
        if (!follows) {
            if (run.counted == 0) {
                run.begin = i + 1;
                continue;
            }
            break;
        }
        const bool atStop = time == stop || std::fabs(stop - time) < tolerance;
        if (!atStop && !(time < stop))
            break;
        ++run.counted;
        run.newest = time;
        if (atStop) {
            run.stopReached = true;
            break;
        }
    }
    return run;
}
