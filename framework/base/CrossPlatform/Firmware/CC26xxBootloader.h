#pragma once

#include <QtGlobal>

#include <memory>

class CC26xxSerialLink;
class ISerialPort;
class UsbDriver;

// Builds and checks the packets of the CC26xx ROM serial bootloader and
// exchanges them with the chip. A packet is: byte 0 its whole size, byte 1
// the low 8 bits of the sum of bytes 2 onwards, byte 2 the command, then the
// arguments with multi-byte values most significant byte first; the
// auto-baud packet 0x55 0x55 has neither size nor checksum.
//
// The packets reach the chip one of two ways: through the sensor's USB-side
// controller, which relays them to the chip's UART on vendor request 0xFB
// (wIndex 0x3200, straight on the UsbDriver), or over a serial line wired to
// the chip's UART, where the bootloader's acknowledgements are read here.
// One object serves one programming run on the caller's thread.
class CC26xxBootloader
{
public:
    static constexpr int kBufferSize = 256;
    static constexpr int kMaxDataSize = 252;
    static constexpr int kStatusSuccess = 0x40;
    static constexpr int kRelayIndex = 0x3200;

    CC26xxBootloader();
    ~CC26xxBootloader();
    CC26xxBootloader(const CC26xxBootloader&) = delete;
    CC26xxBootloader& operator=(const CC26xxBootloader&) = delete;

    // The sensor's USB connection, not owned; it replaces a serial line.
    void SetDriver(UsbDriver* driver);
    // A serial line to the chip's UART, not owned; it replaces the USB relay.
    // An acknowledgement or an answer must begin within answerTimeoutMs.
    void SetSerialPort(ISerialPort* port, int answerTimeoutMs = 1000);

    bool AutoBaud();
    bool Ping();
    bool Download(quint32 address, quint32 byteCount);
    // At most 252 bytes; more is refused before anything is sent.
    bool SendData(const void* bytes, int count);
    bool BankErase();
    // The status byte of the last command, -1 when it could not be had.
    int GetStatus();
    // At most 252 bytes at an address into the buffer.
    bool MemoryRead(quint32 address, void* buffer, int count);

    // Sends the first length bytes of the buffer (setting the checksum of a
    // packet longer than 2 bytes) and, when wanted, reads the answer into it.
    bool DoCmd(int length, bool answerWanted);

    int GetReceivedLength() const { return m_received; }
    const uchar* GetBuffer() const { return m_buffer.get(); }
    // The low 8 bits of the sum of count bytes.
    static uchar Checksum(const uchar* bytes, int count);

private:
    int Build(int command, const uchar* arguments, int argumentCount);
    bool SendAndReceive(int length, bool answerWanted);

    qint32 m_received = 0;
    std::unique_ptr<uchar[]> m_buffer;
    UsbDriver* m_driver = nullptr;
    std::unique_ptr<CC26xxSerialLink> m_serial;
};
