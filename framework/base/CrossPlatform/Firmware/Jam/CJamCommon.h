#pragma once

#include <cstdint>
#include <functional>

class IJamDelays;
class TrellisDriver;

// The player's link to the device being upgraded: its Trellis driver, whose
// JTAG requests carry the clocks, and the progress of the scans toward the
// count that means 100 %. Once a request fails, ok stays false (until the
// owner sets it again) and nothing more is sent.
class CJamCommon
{
public:
    CJamCommon() = default;

    // Not owned; null sends nothing.
    void SetDriver(TrellisDriver* driver) { m_driver = driver; }
    TrellisDriver* GetDriver() const { return m_driver; }
    // Receives each new percentage (the firmware device's progress report).
    void SetProgressReport(std::function<void(int percent)> report) { m_report = std::move(report); }
    void SetExpectedScans(std::int32_t scans) { m_expectedScans = scans; }
    void SetScanCount(std::int32_t scans) { m_scanCount = scans; }
    std::int32_t GetScanCount() const { return m_scanCount; }
    bool IsOk() const { return m_ok; }
    void SetOk(bool ok) { m_ok = ok; }
    // The 1 ms pause after every request goes through these delays.
    void SetPauses(IJamDelays* delays) { m_pauses = delays; }

    // One clock; the TDO level (0 when nothing was sent).
    int ClockTck(int tms, int tdi, int readTdo);
    // A block of clocks; counts the scan and reports progress in steps over 5 %.
    int ShiftBits(int count, const unsigned char* tms, const unsigned char* tdi, unsigned char* tdo);

private:
    void Pause();

    TrellisDriver* m_driver = nullptr;
    std::function<void(int)> m_report;
    IJamDelays* m_pauses = nullptr;
    std::int32_t m_scanCount = 0;
    std::int32_t m_expectedScans = 0;
    std::int32_t m_lastPercent = 0;
    bool m_ok = true;
};
