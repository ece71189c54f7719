/*
 * Passes clocks to the driver while the link is ok and then pauses, even when nothing was sent.
 */
#include "Firmware/Jam/CJamCommon.h"

#include "Firmware/Jam/IJamDelays.h"
#include "Firmware/Jam/JamSteadyDelays.h"
#include "Transports/TrellisDriver.h"

void CJamCommon::Pause()
{
    (m_pauses ? *m_pauses : JamSteadyDelays::System()).SleepMilliseconds(1);
}

int CJamCommon::ClockTck(int tms, int tdi, int)
{
    int tdo = 0;
    if (m_ok && m_driver)
        m_ok = m_driver->JtagClock(tms != 0, tdi != 0, &tdo);
    Pause();
    return m_ok ? tdo : 0;
}

int CJamCommon::ShiftBits(int count, const unsigned char* tms, const unsigned char* tdi, unsigned char* tdo)
{
    if (m_ok && m_driver) {
        m_ok = m_driver->JtagShift(count, tms, tdi, tdo);
        // A zero count marks a new round of scans, so the report threshold starts again from 0.
        if (m_scanCount == 0)
            m_lastPercent = 0;
        ++m_scanCount;
        const std::int32_t percent =
            m_expectedScans > 0 ? std::int32_t(std::int64_t(m_scanCount) * 100 / m_expectedScans) : 0;
        // With 200 expected scans, the first report comes at scan 12 (6 %) and the next at scan 24
        // (12 %).
        if (percent > m_lastPercent + 5 || m_scanCount == 0) {
            if (m_report)
                m_report(percent);
            m_lastPercent = percent;
        }
    }
    Pause();
    return 0;
}
