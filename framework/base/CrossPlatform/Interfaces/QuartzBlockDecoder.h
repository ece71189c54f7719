#pragma once

#include "HardwareInterfaces/ZuzerError.h"

#include <QtGlobal>

#include <vector>

class IMonotonicClock;
class IQuartzDevice;
class NorvaInterface;
class NorvaPollContext;
class NorvaSensor;
struct QuartzRunState;

// The block stream of the maker's universal interface, decoded into sensor
// records and digital events. Each block is a 32-bit little-endian header
// (byte 0 is 0xC3, byte 1 the block type, bits 16-31 the payload length)
// followed by the payload padded to a multiple of 4 bytes. A poll takes
// whole blocks while they are buffered and yields after 100 ms, leaving the
// rest for the next poll. Analog blocks are turned into volts with the run
// state's scan list, offsets and gains; port blocks go to the port's sensor
// in whole records (or to the digital adapter); digital event words become
// values, edges and minute marks. The decoder owns nothing but its buffers;
// the interface owns it and its run state. Runs on the thread that polls.
class QuartzBlockDecoder
{
public:
    static constexpr quint8 kHeaderMark = 0xC3;
    static constexpr int kBlockBufferSize = 65536;
    static constexpr int kPollBudgetMs = 100;

    QuartzBlockDecoder(NorvaInterface& owner, QuartzRunState& state);
    QuartzBlockDecoder(const QuartzBlockDecoder&) = delete;
    QuartzBlockDecoder& operator=(const QuartzBlockDecoder&) = delete;

    // One poll. Ok when the poll ended normally; otherwise the error with
    // which the interface must stop sampling and report (a bad header or a
    // device overflow: DataOverflowError; a sensor unplugged or a read
    // error: DataReadError).
    Zuzer::ZuzerError::Enum Poll(IQuartzDevice& device, NorvaPollContext& poll, IMonotonicClock& clock);
    // Forgets a header read before its payload (a start or a bad header).
    void ClearPendingHeader() { m_pendingHeader = 0; }
    quint32 GetPendingHeader() const { return m_pendingHeader; }

private:
    Zuzer::ZuzerError::Enum HandleBlock(IQuartzDevice& device, NorvaPollContext& poll, int type, int length);
    void HandlePortBlock(IQuartzDevice& device, NorvaPollContext& poll, int port, int length);
    void DecodeAnalog(const uchar* samples, int length, int bytesPerSample, double divisor);
    void DecodeDigitalEvents(NorvaPollContext& poll, int length);
    void HandleTriggerIndex(NorvaPollContext& poll, int length);
    void HandleTriggerComplete(NorvaPollContext& poll);
    void HandleScaledValues(int length);
    void HandleDifferenceValues(int length);
    // The sensor-side trigger fired on the port: reads the frame around it.
    void ReadTriggerFrame(IQuartzDevice& device, NorvaPollContext& poll, int port, NorvaSensor* sensor,
                          int length);
    // The volts of converter channel c after the gain of its input.
    double GainScaled(int channel, double volts) const;
    // The sensor on converter channel c, else on its alias.
    NorvaSensor* ConverterSensor(int channel) const;
    NorvaSensor* SensorAt(int channel) const;
    void Feed(NorvaSensor* sensor, const void* bytes, int length);

    NorvaInterface& m_owner;
    QuartzRunState& m_state;
    quint32 m_pendingHeader = 0;
    std::vector<uchar> m_block;
    std::vector<double> m_scratch;
    std::vector<uchar> m_frame;
};
