#pragma once

#include <cstdint>

// What the JTAG layer needs of its host: single clocks, blocks of clocks and
// microsecond waits. Failed() says that the host can no longer reach the
// device, so the walk stops at once.
class IJamTapPort
{
public:
    virtual ~IJamTapPort() = default;
    // One TCK cycle; the TDO level sampled in it.
    virtual int ClockTck(int tms, int tdi, int readTdo) = 0;
    // count cycles, bit i of each string in cycle i (bit i % 8 of byte i / 8);
    // TDO into tdo when it is not null.
    virtual void ShiftBlock(int count, const std::uint8_t* tms, const std::uint8_t* tdi,
                            std::uint8_t* tdo) = 0;
    virtual void WaitMicroseconds(std::int64_t microseconds) = 0;
    virtual bool Failed() const = 0;
};
