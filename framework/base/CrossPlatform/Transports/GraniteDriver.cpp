/*
 * Builds the command blocks for the generator output and passes them to the carrier through the
 * virtual SendGraniteRequest. The frequency, amplitude and DC-level setters let a static builder
 * scale, clamp and truncate the value before it is sent. ReadRequest and WriteRequest take the
 * same route with data attached, differing in the direction flag. ParseIdentity works on a reply
 * already received and needs no carrier.
 */
#include "Transports/GraniteDriver.h"

#include <cmath>
#include <cstring>

namespace {

// A value truncated toward zero and clamped to [low, high]; NaN gives low.
double GraniteClamped(double value, double low, double high)
{
    // Written as a negation because every comparison with NaN is false; NaN thus leaves here and
    // never reaches an integer conversion, where it would be undefined.
    if (!(value >= low))
        return low;
    if (value > high)
        return high;
    return std::trunc(value);
}

void GraniteWord16(int value, uchar block[GraniteDriver::kBlockSize])
{
    block[1] = uchar((value >> 8) & 0xFF);
    block[2] = uchar(value & 0xFF);
}

QString GraniteText(const uchar* bytes, int length)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes), length).trimmed();
}

} // namespace

void GraniteDriver::FrequencyBlock(double hertz, uchar block[kBlockSize])
{
    std::memset(block, 0, kBlockSize);
    block[0] = kCommandFrequency;
    // 1000 Hz becomes 1000000 = 0x000F4240, sent as 00 0F 42 40. Byte 5 stays zero.
    const quint32 v = quint32(GraniteClamped(hertz * 1000.0, 0.0, 4294967295.0));
    block[1] = uchar(v >> 24);
    block[2] = uchar(v >> 16);
    block[3] = uchar(v >> 8);
    block[4] = uchar(v);
}

void GraniteDriver::AmplitudeBlock(double volts, uchar block[kBlockSize])
{
    std::memset(block, 0, kBlockSize);
    block[0] = kCommandAmplitude;
    // 2.5 V gives 2047.5, truncated to 2047 = 0x07FF, so bytes 1 and 2 are 07 FF. Negative volts
    // give 0.
    GraniteWord16(int(GraniteClamped(volts / 5.0 * 4095.0, 0.0, 4095.0)), block);
}

void GraniteDriver::DCLevelBlock(double volts, uchar block[kBlockSize])
{
    std::memset(block, 0, kBlockSize);
    block[0] = kCommandDCLevel;
    // NaN is caught first, since the clamp would turn it into -32767, the code for +5 V. The sign
    // is inverted: 5 V gives -32767, which the mask below turns into 0x8001, and -5 V gives
    // 0x7FFF.
    const double v = std::isnan(volts) ? 0.0 : GraniteClamped(volts * -32767.0 / 5.0, -32767.0, 32767.0);
    GraniteWord16(int(v) & 0xFFFF, block);
}

bool GraniteDriver::ParseIdentity(const uchar* reply, int length, GraniteIdentity* identity)
{
    // The length is tested before byte 24 is read, so a short reply is rejected without reading
    // past it.
    if (!reply || length < kIdentifyLength || (reply[24] != 'U' && reply[24] != 'D'))
        return false;
    if (identity) {
        identity->vendor = GraniteText(reply, 8);
        identity->product = GraniteText(reply + 8, 16);
        identity->version = GraniteText(reply + 24, 4);
    }
    return true;
}

bool GraniteDriver::SendCommandBlock(const uchar command[kBlockSize])
{
    // No data follows the block, so there is no count to report and the time-out is zero.
    return SendGraniteRequest(command, true, nullptr, 0, nullptr, 0);
}

bool GraniteDriver::SetOutputOff()
{
    const uchar block[kBlockSize] = {kCommandOutputOff, 0, 0, 0, 0, 0};
    return SendCommandBlock(block);
}

bool GraniteDriver::SetOutputWaveform(int waveform)
{
    const uchar block[kBlockSize] = {kCommandWaveform, uchar(waveform), 0, 0, 0, 0};
    return SendCommandBlock(block);
}

bool GraniteDriver::SetOutputFrequency(double hertz)
{
    uchar block[kBlockSize];
    FrequencyBlock(hertz, block);
    return SendCommandBlock(block);
}

bool GraniteDriver::SetOutputAmplitude(double volts)
{
    uchar block[kBlockSize];
    AmplitudeBlock(volts, block);
    return SendCommandBlock(block);
}

bool GraniteDriver::SetOutputDCLevel(double volts)
{
    uchar block[kBlockSize];
    DCLevelBlock(volts, block);
    return SendCommandBlock(block);
}

bool GraniteDriver::ReadRequest(const uchar command[kBlockSize], void* data, int length, int* transferred,
                                int timeoutMs)
{
    return SendGraniteRequest(command, false, data, length, transferred, timeoutMs);
}

bool GraniteDriver::WriteRequest(const uchar command[kBlockSize], const void* data, int length, int timeoutMs)
{
    // The virtual call has one pointer for both directions; isWrite = true marks this one as a
    // source.
    return SendGraniteRequest(command, true, const_cast<void*>(data), length, nullptr, timeoutMs);
}
