#pragma once

#include "Transports/GraniteDriver.h"

class ISerialPort;

// A Granite interface on a serial line (19200 baud, 8N1): each block goes
// out as its six bytes (identify as the single byte 0x01), written data is
// answered by a status byte, read data comes back as it is. Runs entirely on
// the caller's thread.
class GraniteSerialDriver : public GraniteDriver
{
public:
    static constexpr int kIdentifyTimeoutMs = 500;
    static constexpr int kRequestPauseMs = 5;

    // The port is borrowed; null leaves every request failing.
    explicit GraniteSerialDriver(ISerialPort* port);

    // Sets the line and identifies the device.
    bool Open() override;
    bool SendGraniteRequest(const uchar command[kBlockSize], bool isWrite, void* data, int length,
                            int* transferred, int timeoutMs) override;
    // What the port has now; true when the read worked and the stream runs.
    bool ReadStreamData(void* buffer, int length, int* transferred) override;

    ISerialPort* GetPort() const { return m_port; }
    GraniteIdentity GetIdentity() const { return m_identity; }

private:
    ISerialPort* m_port;
    GraniteIdentity m_identity;
};
