#pragma once

#include "Firmware/Jam/CJAM.h"
#include "Firmware/Jam/CJamCommon.h"

// The JAM player on a Trellis interface: its TAP clocks are the driver's JTAG
// requests. The firmware upgrade builds one per upgrade, binds the device's
// driver and calls JAMmain with "-aPROGRAM" and then "-aVERIFY"; a run failed
// when the result is not 0 or IsOk() has turned false. A failed request stops
// the run at once (result 1).
class CJam : public CJAM, public CJamCommon
{
public:
    CJam() = default;
    ~CJam() = default;

    int jam_clock_tck(int tms, int tdi, int read_tdo) override;
    int jam_shift_block(int count, const unsigned char* tms_bits, const unsigned char* tdi_bits,
                        unsigned char* tdo_bits) override;
};
