/*
 * Runs each clock request through the CJamCommon link and then passes a link that is no longer ok
 * on to CJAM as a host failure.
 */
#include "Firmware/Jam/CJamTrellisPlayer.h"

int CJam::jam_clock_tck(int tms, int tdi, int read_tdo)
{
    const int tdo = ClockTck(tms, tdi, read_tdo);
    if (!IsOk())
        jam_host_failed();
    return tdo;
}

int CJam::jam_shift_block(int count, const unsigned char* tms_bits, const unsigned char* tdi_bits,
                          unsigned char* tdo_bits)
{
    const int result = ShiftBits(count, tms_bits, tdi_bits, tdo_bits);
    if (!IsOk())
        jam_host_failed();
    return result;
}
