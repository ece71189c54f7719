#pragma once

#include "Firmware/Jam/JamMemory.h"

#include <cstdint>
#include <string>
#include <vector>

class IJamTapPort;

// The TAP controller of the device as the player tracks it: the IEEE 1149.1
// states, the shortest walks between them (never through RESET unless it is
// the target), the IR and DR scans with their preamble and postamble bits,
// captures and waits. Clocks go through the host's port; with a workspace the
// scan and padding sizes are those the workspace holds, without one their
// buffers are charged to the run's memory budget.
class JamTap
{
public:
    enum State
    {
        kUnset = -1,
        kReset = 0,
        kIdle,
        kDrSelect,
        kDrCapture,
        kDrShift,
        kDrExit1,
        kDrPause,
        kDrExit2,
        kDrUpdate,
        kIrSelect,
        kIrCapture,
        kIrShift,
        kIrExit1,
        kIrPause,
        kIrExit2,
        kIrUpdate,
    };
    enum Padding
    {
        kDrPre = 0,
        kDrPost,
        kIrPre,
        kIrPost
    };
    // Bits as the scans take them: bit i of the vector's words.
    using Bits = std::vector<std::uint32_t>;

    JamTap(IJamTapPort& port, JamMemory& memory);
    ~JamTap();
    JamTap(const JamTap&) = delete;
    JamTap& operator=(const JamTap&) = delete;

    // 0 to 15 for a state name (upper case), else -1.
    static int StateCode(const std::string& name);
    // The state after one clock with the given TMS.
    static int NextState(int state, int tms);
    // Whether the next clock from state toward target has TMS 1.
    static int PathTms(int state, int target);

    int GetState() const { return m_state; }
    void SetStopState(bool ir, int state) { (ir ? m_irStop : m_drStop) = state; }

    // The end of a run: back to IDLE when the state is known.
    void Release();
    void Reset();
    int Goto(int state);
    int Cycles(std::int64_t count, int waitState);
    int WaitMicroseconds(std::int64_t microseconds, int waitState);
    // count bits of padding from source (bit first + i), or all ones.
    int SetPadding(int which, std::int64_t count, const Bits* source, std::int64_t first);
    // A scan of length bits from data (bit dataFirst + i); with capture, the
    // captured bits go to capture (bit captureFirst + i).
    int Scan(bool ir, std::int64_t length, const Bits& data, std::int64_t dataFirst, Bits* capture,
             std::int64_t captureFirst);

    // Every clock the walk has given (the statement budget counts them).
    std::int64_t GetClockCount() const { return m_clocks; }
    // WAIT cycles beyond this many clocks in all are refused (status 10).
    void SetClockBudget(std::int64_t clocks) { m_clockBudget = clocks; }

    // The time a run's WAIT statements may take in all. A WAIT is charged
    // its microseconds, each of its cycles as the millisecond the host
    // pauses after every clock, and never less than kWaitFloorUs (so that a
    // loop of tiny waits ends too); one that would pass the budget is
    // refused before it waits (status 10). No real program comes near it.
    static constexpr std::int64_t kDefaultWaitBudgetUs = std::int64_t(600) * 1000 * 1000;
    static constexpr std::int64_t kClockPauseUs = 1000;
    static constexpr std::int64_t kWaitFloorUs = 100;
    void SetWaitBudget(std::int64_t microseconds) { m_waitBudgetUs = microseconds; }
    std::int64_t GetWaitCharged() const { return m_waitChargedUs; }

private:
    void Clock(int tms);
    int MoveTo(int state);
    // False, with nothing charged, when the wait would pass the budget.
    bool ChargeWait(std::int64_t microseconds);

    IJamTapPort& m_port;
    JamMemory& m_memory;
    int m_state = kUnset;
    int m_drStop = kIdle;
    int m_irStop = kIdle;
    std::int64_t m_padCount[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> m_pad[4];
    std::int64_t m_charged = 0;
    std::int64_t m_clocks = 0;
    std::int64_t m_clockBudget = INT64_MAX;
    std::int64_t m_waitBudgetUs = kDefaultWaitBudgetUs;
    std::int64_t m_waitChargedUs = 0;
};
