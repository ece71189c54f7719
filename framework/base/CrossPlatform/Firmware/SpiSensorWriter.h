#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class TrellisProgrammer;

// The programmer's writer for the PIC microcontroller of an SPI sensor,
// reached through the SPI link of a USB interface (TrellisProgrammer's
// SpiWrite and SpiRead). The sensor's commands: 0xF2 version (mode 'B' boot
// loader or 'F' firmware, major, minor), 0xF3 boot mode, and after 0xB7:
// 0x6E the main firmware's word address, 0xA1 read, 0x75 write, 0x38 erase
// (word count, then the address low byte first), 0xF4 reboot. Flash words
// are 14 bits, stored in the image as 16-bit little-endian words; an erased
// word reads 0x3FFF. Failures set the programmer's last error: 16 for a
// command, 6 for a rejected or differing image, 5 for flash not blank.
class SpiSensorWriter
{
public:
    static constexpr int kWordsPerTransfer = 128;
    static constexpr int kEraseWords = 32;
    static constexpr quint16 kBlankWord = 0x3FFF;

    explicit SpiSensorWriter(TrellisProgrammer& programmer);

    bool ReadSpiSensorVersion(int channel, char* mode, int* major, int* minor);
    bool RequestBootMode(int channel);
    // The word address, or -1.
    int GetSpiSensorFWStartAddr(int channel);
    bool ReadSpiSensorFlash(int channel, int address, int words, quint16* out);
    bool WriteSpiSensorFlash(int channel, int address, int words, const quint16* data);
    bool EraseSpiSensorFlash(int channel, int address, int words);
    bool RebootSpiSensor(int channel);

    bool WriteFirmwareToSpiPicDevice(int channel);

private:
    bool Command(int channel, const QByteArray& bytes, const char* failure);
    bool Fail(int code, const QString& line);
    // Words [from, to) of the sensor's flash, kWordsPerTransfer at a time.
    bool ReadRange(int channel, int from, int to, QVector<quint16>* words, const char* failure);

    TrellisProgrammer& m_programmer;
};
