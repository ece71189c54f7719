#pragma once

#include <QByteArray>
#include <QMutex>
#include <QVector>

#include <vector>

class WirelessSensorEmulator;

// What a wireless sensor offers its firmware writers, answering the
// commands of a WirelessSensorEmulator so the real NorvaBLEDriver runs: the
// burst memory (1024 bytes) filled and read by burst transfers (commands 9,
// 10 and 11), flash erased (13) and written from or read into burst memory
// (14) at location 1 (the sensor's own flash) and 5 (its AS7262 chip's 512 KB
// flash, reached only while the chip is held off with control 10, command
// 55), a restart (16), a fan-cart accessory's boot loader behind command 42
// (flash 0xF000-0xFFFF in 512-byte erase blocks) and a YModem receiver behind
// the probe line (command 53) that asks with 'C' after the probe is switched
// on and acknowledges good blocks.
class BleSensorFlashEmulator
{
public:
    static constexpr int kBurstSize = 1024;
    static constexpr int kModuleFlashSize = 256 * 1024;
    static constexpr int kChipFlashSize = 512 * 1024;

    struct Transfer
    {
        bool read = false;
        int location = 0;
        quint32 address = 0;
        int count = 0;
    };
    struct Erase
    {
        quint32 address = 0;
        int count = 0;
        int selector = 0;
    };

    // Installs its command handler on the sensor, which must outlive this.
    explicit BleSensorFlashEmulator(WirelessSensorEmulator& sensor);
    ~BleSensorFlashEmulator();

    QByteArray ReadModuleFlash(quint32 address, int count) const;
    QByteArray ReadChipFlash(quint32 address, int count) const;
    void WriteChipFlash(quint32 address, const QByteArray& bytes);
    QVector<int> GetBurstWriteSizes() const;
    QVector<Transfer> GetTransfers() const;
    QVector<Erase> GetErases() const;
    int GetRestartCount() const;
    bool IsChipHeldOff() const;

    // ---- Fan cart
    QByteArray ReadCartFlash(quint32 address, int count) const; // address 0xF000 on
    // Addresses the cart was told to write, in order (16 bytes each).
    QVector<quint32> GetCartWrites() const;
    bool IsCartInProgramMode() const;
    bool IsCartRunning() const;
    // The cart keeps this address's byte as it was on the next count passes.
    void SetCartStuckByte(quint32 address, int passes);

    // ---- YModem receiver
    QByteArray GetReceivedFile() const; // the blocks after block 0
    QByteArray GetHeaderBlock() const;
    QVector<int> GetBlockAttempts() const; // block numbers as they came
    int GetProbeReads() const;
    // Every read answers NAK for the first attempt of this block.
    void NakFirstAttempt(int block);
    // Every read answers noise instead of acknowledging.
    void AnswerGarbage(bool garbage);

    // ---- Faults
    // The burst packet of this index is lost once in each write.
    void DropBurstPacket(int index);
    // The next count flash copies fail (answer code 3).
    void FailFlashCopies(int count);
    // The next count erases fail (answer code 3).
    void FailErases(int count);

private:
    bool Handle(int channel, const QByteArray& command, void* reply, QVector<QByteArray>* after);
    QByteArray CartAnswerLocked(const QByteArray& frame);
    QByteArray ProbeLocked(const QByteArray& command);
    void TakeYModemLocked();

    mutable QMutex m_mutex;
    WirelessSensorEmulator& m_sensor;
    std::vector<uchar> m_module;
    std::vector<uchar> m_chip;
    QByteArray m_burst;

    // Burst write under way.
    QByteArray m_pending;
    quint32 m_received = 0;
    int m_total = 0;
    int m_payload = 16;
    int m_drop = -1;
    bool m_dropped = false;
    QVector<int> m_burstWrites;

    QVector<Transfer> m_transfers;
    QVector<Erase> m_erases;
    int m_restarts = 0;
    bool m_chipOff = false;
    int m_failCopies = 0;
    int m_failErases = 0;

    std::vector<uchar> m_cart;
    quint32 m_cartAddress = 0;
    bool m_cartProgram = false;
    bool m_cartRunning = true;
    QVector<quint32> m_cartWrites;
    qint64 m_stuckAddress = -1;
    int m_stuckPasses = 0;

    bool m_probeOn = false;
    bool m_receiving = false;
    QByteArray m_probeIn;
    QByteArray m_probeOut;
    QByteArray m_file;
    QByteArray m_header;
    // The sender ended the transfer; a probe switched on before that starts
    // its boot loader's receiver afresh.
    bool m_endOfTransfer = false;
    QVector<int> m_attempts;
    int m_probeReads = 0;
    int m_nakBlock = -1;
    bool m_nakNow = false;
    bool m_garbage = false;
};
