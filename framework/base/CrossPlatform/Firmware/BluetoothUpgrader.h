#pragma once

#include "Firmware/BcspCodec.h"
#include "Foundation/Events/ZEvent.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TrellisDriver;

// Replaces the firmware of the iWRAP Bluetooth module behind a wireless
// interface's USB controller with a ".dfu" file. The module's UART is reached
// only through the TrellisDriver's module-serial requests: "BOOT 0001" puts
// the module into its boot mode, the BCSP link is established over the
// tunnelled UART, and USB DFU class requests travel on BCSP channel 12 to
// download the file block by block (1023 bytes), followed by a fixed wait
// while the module stores it. Upgrade states: 0 enter boot mode, 1 link
// establishment (until 10 s after the start), 2 download, 3 finish, 4 done.
// The file must end in a valid DFU suffix, which is not sent; a file that
// does not is refused before the module is touched.
// Everything runs on the caller's thread; each DFU request waits at most
// 2000 ms for its answer.
class BluetoothUpgrader
{
public:
    using Packet = BcspPacket;
    // Milliseconds of a monotonic clock, and a blocking wait; tests put in a
    // virtual clock that the wait moves.
    using ClockFunction = std::function<qint64()>;
    using SleepFunction = std::function<void(int milliseconds)>;

    static constexpr int kBlockSize = 1023;
    static constexpr int kDfuChannel = 12;
    static constexpr int kRequestTimeoutMs = 2000;
    static constexpr int kInitTimeoutMs = 10000;
    static constexpr int kSerialReadSize = 2048;

    // DFU states of the module.
    enum DfuState
    {
        kAppIdle = 0,
        kAppDetach = 1,
        kDfuIdle = 2,
        kDownloadIdle = 5,
        kDfuError = 10,
    };

    struct DfuStatus
    {
        int status = 0;
        int pollTimeout = 0;
        int state = 0;
        int stringIndex = 0;
    };

    BluetoothUpgrader();
    ~BluetoothUpgrader();
    BluetoothUpgrader(const BluetoothUpgrader&) = delete;
    BluetoothUpgrader& operator=(const BluetoothUpgrader&) = delete;

    ZEvent<int> Progress;

    // Clears every field, keeps the driver (not owned) and flushes the UART.
    void Init(TrellisDriver* driver);
    // Null restores the steady clock and the blocking sleep.
    void SetClock(ClockFunction clock, SleepFunction sleep);
    // A module's firmware takes a megabyte or two.
    static constexpr qint64 kMaxDfuFileSize = qint64(16) << 20;

    // Reads the whole file; false when it cannot be read, is larger than
    // kMaxDfuFileSize or does not end in a valid DFU suffix.
    bool OpenFile(const QString& path);
    bool DoUpgrade();

    int GetState() const { return m_state; }
    qint64 GetFileSize() const { return m_fileSize; }

    // ---- The steps, open to tests ----------------------------------------------------------
    int ReadSerialChar();
    bool WriteSerialBuf(const void* bytes, int count);
    void FlushSerial();
    bool ReadPacket(Packet& packet);
    bool SendPacket(const Packet& packet);
    bool DfuUsbReq(bool in, bool classRequest, int request, int value, int index, uchar* buffer, int length,
                   int* received);
    bool DfuDetach();
    bool DfuDownload(int block, const uchar* data, int length);
    bool DfuGetStatus(DfuStatus* status);
    bool DfuClearStatus();
    bool DfuAbort();
    bool DfuReset();
    bool DfuDoDetach();
    bool ProcessPackets();

private:
    qint64 Now() const;
    void Sleep(int milliseconds);
    // Acknowledges and sorts one received packet; true when it answers the
    // request under way (answered set), false when it was only handled.
    bool TakeIncoming(const Packet& packet, bool requestSent, bool in, uchar* buffer, int length,
                      int* received);
    bool ProcessDownload();
    bool ProcessFinish();

    TrellisDriver* m_driver = nullptr;
    ClockFunction m_clock;
    SleepFunction m_sleep;

    std::unique_ptr<uchar[]> m_receiveBuffer;
    int m_receiveCount = 0;
    int m_receivePosition = 0;
    BcspReceiver m_receiver;
    std::unique_ptr<Packet> m_incoming;

    int m_transmitSequence = 0;
    int m_acknowledge = 0;
    int m_lastReceivedSequence = 7;
    int m_state = 0;
    int m_block = 0;
    QByteArray m_file; // the file without its suffix
    bool m_fileOpen = false;
    qint64 m_fileSize = 0;
    qint64 m_filePosition = 0;
    int m_lastProgress = -1;
};
