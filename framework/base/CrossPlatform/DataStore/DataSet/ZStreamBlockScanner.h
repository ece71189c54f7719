#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Checks the order of one block of a live stream: records of two doubles, a
// time and a value, one after the other. The times are compared moved by the
// stream offset, against the newest time already stored and the stop value.
// Pure: it reads the records only, so it needs no data set and no store.
class ZStreamBlockScanner
{
public:
    // Two times closer than this are the same time.
    static constexpr double Tolerance = 1e-9;

    // A run of records of a block that are to be appended: counted records
    // from begin on, the newest time among them, and whether the last one
    // reached the stop value. The block goes on at next (the record that broke
    // the run) or is over (next is the block's length).
    struct Run
    {
        int32_t begin = 0;
        uint32_t counted = 0;
        double newest = std::numeric_limits<double>::quiet_NaN();
        bool stopReached = false;
        int32_t next = 0;
    };

    // newest is NaN before any record is stored.
    ZStreamBlockScanner(double offset, double newest, double stop)
        : m_offset(offset), m_newest(newest), m_stop(stop)
    {
    }

    // -1, 0 or 1 as a lies below b, within the tolerance of it, or above it.
    static int CompareTimes(double a, double b)
    {
        if (a == b || std::fabs(b - a) < Tolerance)
            return 0;
        return a < b ? -1 : 1;
    }

    // The usual block: its first record follows the newest time stored and
    // its last one lies below the stop value. total must be at least 1.
    bool FollowsAndEndsBeforeStop(const double* records, int32_t total) const;
    // True when every time lies at least the tolerance above the one before.
    // Branch-free; with SSE2 two gaps a step. total must be at least 1.
    bool RisesThroughout(const double* records, int32_t total) const;
    // Every record of a block known to follow in order (total at least 1).
    Run TakeAll(const double* records, int32_t total) const;
    // The first run of records to append. Records out of order (a time not
    // above the newest one stored or taken, or not a number) are skipped:
    // leading ones are repeats of an earlier block, later ones bad records,
    // which end the run (next points at them; the rest of the block is
    // scanned again after the run, see ScanFrom). A record past the stop
    // value ends the block; a record at the stop value is taken and ends it.
    Run Scan(const double* records, int32_t total) const;
    // The run that follows another one of the same block: records from
    // previous.next on, against the newest time previous took.
    Run ScanFrom(const double* records, int32_t total, const Run& previous) const;

private:
    double m_offset;
    double m_newest;
    double m_stop;
};
