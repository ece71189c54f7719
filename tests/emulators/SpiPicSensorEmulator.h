#pragma once

#include <QByteArray>
#include <QMutex>
#include <QVector>

class TrellisEmulator;
struct EmulatedRequest;

// The PIC microcontroller of an SPI sensor on one channel of a
// TrellisEmulator, answering request 0xC6: 0xF2 its version (mode 'B' or
// 'F'), 0xF3 boot mode, and after 0xB7: 0x6E its main firmware's address,
// 0xA1 read, 0x75 write (the data in the next transfer), 0x38 erase, 0xF4
// reboot into its firmware. Flash words hold 14 bits; erased they read
// 0x3FFF. Commands other than the version and boot mode are taken only in
// boot mode.
class SpiPicSensorEmulator
{
public:
    static constexpr int kFlashWords = 0x2000;

    SpiPicSensorEmulator(TrellisEmulator& device, int channel, int start);
    ~SpiPicSensorEmulator();

    void SetMode(char mode);
    char GetMode() const;
    void SetWords(int address, const QVector<quint16>& words);
    QVector<quint16> GetWords(int address, int count) const;
    // Every command the sensor took: its first bytes (two after 0xB7).
    QVector<QByteArray> GetCommands() const;
    // Writes as (address, words) pairs, in order.
    QVector<QPair<int, QVector<quint16>>> GetWrites() const;
    int GetRebootCount() const;

    // ---- Faults
    // Erasing leaves this word as it was.
    void SetUnerasableWord(int address);
    // Boot mode is never entered.
    void RefuseBootMode();

private:
    bool Handle(const EmulatedRequest& request, bool* ok, QByteArray* answer);

    mutable QMutex m_mutex;
    TrellisEmulator& m_device;
    const int m_channel;
    const int m_start;
    char m_mode = 'F';
    QVector<quint16> m_flash;
    QByteArray m_answer;
    int m_pendingWrite = -1; // the word address the next data transfer goes to
    int m_pendingWords = 0;
    QVector<QByteArray> m_commands;
    QVector<QPair<int, QVector<quint16>>> m_writes;
    int m_reboots = 0;
    int m_unerasable = -1;
    bool m_refuseBoot = false;
};
