#pragma once

#include <QByteArray>

#include <functional>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>
#include <vector>

class TrellisEmulator;
struct EmulatedRequest;

// The CC26xx ROM serial bootloader of a Bluetooth LE sensor, with its 128 KB
// flash, reached two ways at once: through the sensor's USB-side controller
// (a TrellisEmulator whose 0xFB requests it answers: 0x21 resets the chip
// into the bootloader, 0x12 restarts it, 0x32 relays one packet and its
// answer) and over a pseudo-terminal speaking the bootloader's own UART
// protocol (auto-baud 0x55 0x55, acknowledgement 0x00 0xCC, refusal
// 0x00 0x33, answers the host acknowledges). Commands: ping 0x20, download
// 0x21, get status 0x23, send data 0x24, memory read 0x2A, bank erase 0x2C;
// status 0x40 success, 0x41 unknown command, 0x42 invalid command, 0x43
// invalid address, 0x44 flash fault. A restart runs the firmware, unless the
// flash is blank, which leaves the chip in its bootloader.
//
// Other 0xFB sub-commands, and the reset of the sensor itself (0x21 with
// value 0), go to the handler the device had before, when it had one.
//
// The relay's handler runs under the TrellisEmulator's lock, the terminal's
// thread without it; the chip's state has a lock of its own.
class CC26xxRomEmulator
{
public:
    static constexpr int kFlashSize = 128 * 1024;

    // Installs the 0xFB handler on the device, which must outlive this.
    explicit CC26xxRomEmulator(TrellisEmulator& device);
    ~CC26xxRomEmulator();
    CC26xxRomEmulator(const CC26xxRomEmulator&) = delete;
    CC26xxRomEmulator& operator=(const CC26xxRomEmulator&) = delete;

    // Opens the pseudo-terminal and serves it on a thread; the path of its
    // terminal side, empty when none could be had.
    QString OpenTerminal();

    bool IsInBootloader() const;
    bool IsRunningFirmware() const;
    QByteArray ReadFlash(quint32 address, int count) const;
    void FillFlash(char byte);
    // The packets taken (after the auto-baud), in order.
    QVector<QByteArray> GetPackets() const;
    int GetRestartCount() const;

    // ---- Faults
    // The next count auto-bauds get no acknowledgement.
    void FailAutoBaud(int count);
    // The index-th data packet (0 the first) of each download is refused
    // with status 0x44 and leaves the flash as it was.
    void RejectDataPacket(int index);
    // The flash keeps the top bit of the byte at this address set, whatever is
    // written there.
    void SetStuckBit(quint32 address);
    // The next relayed answer is these bytes instead of the chip's.
    void ReplaceNextAnswer(const QByteArray& answer);

private:
    bool HandleRequest(const EmulatedRequest& request, bool* ok, QByteArray* answer);
    // One packet; false refuses it. The answer is set for commands with one.
    bool TakePacketLocked(const QByteArray& packet, QByteArray* answer);
    QByteArray FeedUartLocked(const QByteArray& bytes);
    void ResetLocked(bool bootloader);
    static QByteArray MakeAnswer(const QByteArray& data);
    void ServeTerminal();

    mutable QMutex m_mutex;
    TrellisEmulator& m_device;
    std::function<bool(const EmulatedRequest&, bool*, QByteArray*)> m_previous;
    std::vector<uchar> m_flash;
    bool m_bootloader = false;
    bool m_running = false;
    bool m_baudLocked = false;
    int m_status = 0x40;
    quint32 m_downloadAddress = 0;
    quint32 m_downloadLeft = 0;
    int m_dataPackets = 0;
    QByteArray m_relayAnswer;
    bool m_relayAnswerSet = false;
    QVector<QByteArray> m_packets;
    int m_restarts = 0;

    int m_autoBaudFailures = 0;
    int m_rejectedPacket = -1;
    qint64 m_stuckBit = -1;
    QByteArray m_replacement;
    bool m_replace = false;

    QByteArray m_uartIn;
    bool m_awaitHostAck = false;
    int m_master = -1;
    int m_terminal = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
