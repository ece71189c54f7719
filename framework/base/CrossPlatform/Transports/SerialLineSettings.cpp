/*
 * Turns a baud rate, parity, data bits and stop bits into a termios record, without touching a
 * device. Fill builds the record, taking the speed code from the table through StandardRateCode.
 * It does not check ranges, so IsValid has to pass first.
 */
#include "Transports/SerialLineSettings.h"

namespace {

struct StandardRate
{
    int baud;
    speed_t code;
};
constexpr StandardRate kStandardRates[] = {
    {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

// 8 and every value outside 5 to 7 give CS8, so a bad count is not noticed here.
tcflag_t DataBitsFlag(int dataBits)
{
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

bool SerialLineSettings::IsValid(int baud, int dataBits, int stopBits)
{
    return baud > 0 && dataBits >= 5 && dataBits <= 8 && (stopBits == 1 || stopBits == 2);
}

bool SerialLineSettings::StandardRateCode(int baud, speed_t* code)
{
    for (const StandardRate& rate : kStandardRates) {
        if (rate.baud == baud) {
            *code = rate.code;
            return true;
        }
    }
    return false;
}

bool SerialLineSettings::Fill(termios* line, int baud, int parity, int dataBits, int stopBits)
{
    // Comes first because it sets an 8-bit frame without parity itself, which would undo the
    // choices made below.
    cfmakeraw(line);
    // HUPCL off: DTR stays up between opens.
    line->c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    line->c_cflag |= CLOCAL | CREAD | DataBitsFlag(dataBits);
    if (parity == 1)
        line->c_cflag |= PARENB;
    else if (parity == 2)
        line->c_cflag |= PARENB | PARODD;
    if (stopBits == 2)
        line->c_cflag |= CSTOPB;
    line->c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    line->c_cc[VMIN] = 0;
    line->c_cc[VTIME] = 0;
    speed_t code = B0;
    // By now all but the speed is filled in, so after false the record can still be applied; B0,
    // which means hang up, never gets into it.
    if (!StandardRateCode(baud, &code))
        return false;
    cfsetispeed(line, code);
    cfsetospeed(line, code);
    return true;
}
