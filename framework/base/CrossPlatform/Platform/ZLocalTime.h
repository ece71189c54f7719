#pragma once

#include "Platform/ILocalTime.h"

// Local time through the C library (localtime_r) and the zone named
// by TZ or /etc/localtime, read again at every call. Safe on any thread.
class ZLocalTime : public ILocalTime
{
public:
    bool ToLocal(qint64 secondsSinceEpoch, ZLocalDateTime& local) const override;

    // The process-wide instance; it lives until the process ends.
    static ZLocalTime& Instance();
};
