#pragma once

#include <QByteArray>

#include <cmath>

// Every time-out and watchdog of the tests is a safety net far above the
// normal case, never what decides a pass. On a slow or loaded machine they
// all stretch together by one setting: KINETRA_TEST_TIME_SCALE (a factor,
// 1 when unset; C-locale decimal point).
inline double TestTimeScale()
{
    static const double scale = [] {
        bool ok = false;
        const double factor = qgetenv("KINETRA_TEST_TIME_SCALE").toDouble(&ok);
        return ok && std::isfinite(factor) && factor >= 1.0 ? factor : 1.0;
    }();
    return scale;
}

// A time-out of `ms` milliseconds on this machine.
inline int ScaledMs(int ms)
{
    const double scaled = std::ceil(ms * TestTimeScale());
    return scaled > 2.0e9 ? 2000000000 : int(scaled);
}
