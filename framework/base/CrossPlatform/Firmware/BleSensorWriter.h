#pragma once

#include <QByteArray>
#include <QtGlobal>

class NorvaBLEDriver;
class TrellisProgrammer;

// The programmer's writers that go through a wireless sensor's driver: the
// sensor's own Bluetooth LE module (a 16-byte header and the image through
// burst memory into flash location 1), a fan-cart accessory's boot loader
// (17-byte frames behind the accessory command), a Winsen CO2 probe (YModem
// over the probe line) and the AS7262 spectral chip (its 512 KB flash,
// location 5, while the chip is held off). The last error is set as the
// programmer's codes say (2 no driver, 3 bad size, 4 the chip could not be
// held off, 7 an erase failed); after a failed Bluetooth LE transfer the
// driver's event handler is cleared, so the caller must set it again.
class BleSensorWriter
{
public:
    static constexpr quint32 kModuleMagic = 0xA965E24D;
    static constexpr int kEraseBlock = 4096;
    static constexpr int kCartImageSize = 4096;
    static constexpr int kAs7262ImageSize = 0x80000;
    static constexpr int kAs7262Page = 256;

    explicit BleSensorWriter(TrellisProgrammer& programmer);

    bool WriteFirmwareToBleModule();
    bool WriteFirmwareToFanCart();
    bool WriteFirmwareToWinsenProbe();
    bool WriteYModemBlock(int block, const quint8* data, int length);
    bool WaitForYModemReceiver();
    bool WriteFirmwareToAS7262();
    bool DoesAS7262HaveFirmware();

    // The module image: the data padded to a multiple of 4 bytes after its
    // header (magic, 0, padded length, complement of the sum of its words).
    static QByteArray MakeModuleImage(const QByteArray& data);
    // The YModem CRC-16 (0x1021 from 0).
    static quint16 YModemCrc(const quint8* bytes, int length);

private:
    bool Fail(int code, const QString& line);
    bool FailTransfer(const QString& line);
    // One 17-byte accessory exchange; the answer replaces the frame.
    bool CartExchange(QByteArray& frame);
    bool CartCommand(QByteArray frame, const char* failure, QByteArray* answer = nullptr);
    bool CartSetAddress(quint32 address, const char* failure);
    bool CartPass();

    TrellisProgrammer& m_programmer;
    NorvaBLEDriver* m_ble;
};
