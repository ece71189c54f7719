#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

// The three texts of a Granite identify reply (36 bytes).
struct GraniteIdentity
{
    QString vendor;  // bytes 0-7
    QString product; // bytes 8-23
    QString version; // bytes 24-27
};

// The command channel of the maker's Granite interface: 6-byte command
// blocks in the manner of SCSI (a command byte and five parameter bytes) with
// optional data either way, and the sample stream. A serial line or USB
// carries them (GraniteSerialDriver, GraniteUSBDriver). The command blocks of
// the signal-generator output are built here, so both carriers send the same
// bytes.
class GraniteDriver
{
public:
    static constexpr int kBlockSize = 6;
    static constexpr int kIdentifyLength = 36;

    enum Command
    {
        kCommandStart = 0x02,
        kCommandStop = 0x05,
        kCommandStreamData = 0x08,
        kCommandConfigure = 0x0A,
        kCommandFrequency = 0x0D,
        kCommandAmplitude = 0x0E,
        kCommandWaveform = 0x0F,
        kCommandOutputOff = 0x10,
        kCommandDCLevel = 0x11,
        kCommandIdentify = 0x12,
    };

    virtual ~GraniteDriver() = default;
    GraniteDriver(const GraniteDriver&) = delete;
    GraniteDriver& operator=(const GraniteDriver&) = delete;

    // Sends one command block; with data, writes it (isWrite) or reads length
    // bytes into it (transferred receives the count).
    virtual bool SendGraniteRequest(const uchar command[kBlockSize], bool isWrite, void* data, int length,
                                    int* transferred, int timeoutMs) = 0;
    // Takes the sample bytes that have come, without waiting.
    virtual bool ReadStreamData(void* buffer, int length, int* transferred) = 0;
    virtual bool Open() = 0;

    bool IsStreaming() const { return m_streaming; }

    // ---- Signal-generator output: one block each, written without data.
    bool SetOutputOff();
    // Waveform codes 0 to 7.
    bool SetOutputWaveform(int waveform);
    bool SetOutputFrequency(double hertz);
    bool SetOutputAmplitude(double volts);
    bool SetOutputDCLevel(double volts);
    bool SendCommandBlock(const uchar command[kBlockSize]);
    bool ReadRequest(const uchar command[kBlockSize], void* data, int length, int* transferred,
                     int timeoutMs);
    bool WriteRequest(const uchar command[kBlockSize], const void* data, int length, int timeoutMs);

    // The blocks themselves. Frequency: the millihertz as an unsigned 32-bit
    // big-endian value, clamped to its range. Amplitude (0x0E): volts / 5 x
    // 4095 clamped to 0..4095, big-endian 16-bit. DC level (0x11): volts x
    // -32767 / 5 clamped to -32767..32767, big-endian 16-bit.
    static void FrequencyBlock(double hertz, uchar block[kBlockSize]);
    static void AmplitudeBlock(double volts, uchar block[kBlockSize]);
    static void DCLevelBlock(double volts, uchar block[kBlockSize]);
    // Reads the three texts (trimmed) of an identify reply; false unless the
    // reply is whole and its byte 24 is 'U' or 'D'.
    static bool ParseIdentity(const uchar* reply, int length, GraniteIdentity* identity);

protected:
    GraniteDriver() = default;

    std::atomic<bool> m_streaming{false};
};
