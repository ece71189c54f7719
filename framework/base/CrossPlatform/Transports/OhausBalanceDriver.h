#pragma once

#include "Foundation/Timers/ZStopwatch.h"
#include "Transports/IBalanceBleDevice.h"
#include "Transports/ISerialPortEvents.h"
#include "Transports/OhausLineAssembler.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class IMonotonicClock;
class IOhausBalanceEvents;
class ISerialPort;

// An Ohaus laboratory balance on a serial line (its FTDI cable at 2400 7E2 in
// the old protocol, any other port at 9600 8N1) or over Bluetooth LE: text
// commands, reply lines, printed weights converted to grams, and while
// sampling a weight asked for every interval on this object's own thread and
// queued for the balance interface's poll.
//
// Threads: the caller's (GUI) thread, the sampling thread (this QThread) and
// the receive thread of the port or the Bluetooth transport. The command
// mutex makes each command and its reply one exchange; the reply mutex with
// its condition hands a line from the receive thread to the waiting command;
// the samples mutex guards the queue; the auto-print mutex guards the
// sampling thread's wait. No event is raised under a lock.
class OhausBalanceDriver : public QThread, public ISerialPortEvents, public IBalanceBleDevice::Events
{
public:
    // The balance's characteristic (short id) for commands and replies.
    static constexpr quint32 kCharacteristic = 0x6EC399CD;
    static constexpr int kLineCapacity = OhausLineAssembler::kCapacity;
    static constexpr int kCommandSpacingMs = 200;
    static constexpr int kReplyTimeoutMs = 2000;
    static constexpr int kBleConnectTimeoutMs = 10000;
    static constexpr int kStopWaitMs = 2000;

    enum Unit
    {
        kUnitGrams = 0,
        kUnitOunces = 1,
        kUnitTroyOunces = 2,
        kUnitPennyweights = 3,
        kUnitPieces = 4,
        kUnitPounds = 5,
        kUnitUnknown = 999,
    };

    // Finds a balance by its advertised name, marked in use by its scanner
    // (the bridge scanner first, then the dongle scanner); null when none is
    // found. The driver keeps what it answers until it connects again or is
    // deleted.
    using BleFinder = std::function<std::unique_ptr<IBalanceBleDevice>(const QString& name)>;

    // The clock times the commands and the auto print (null: the system's).
    explicit OhausBalanceDriver(const IMonotonicClock* clock = nullptr);
    // Stops the port's receive thread or disconnects the device, and waits
    // for the sampling thread.
    ~OhausBalanceDriver() override;

    // Serial: opens and sets the port, starts its receive thread and the
    // sampling thread. Without a port: finds, connects and subscribes to the
    // Bluetooth device of the name.
    bool Connect(const QString& name);
    // Stops the receive side and the sampling thread (at most kStopWaitMs).
    bool Disconnect();
    bool IsConnected() const;
    QString GetName() const;
    // The port is borrowed; the driver takes its port name.
    void SetSerialPort(ISerialPort* port);
    void SetEventHandler(IOhausBalanceEvents* handler);
    void SetBleFinder(BleFinder finder);
    bool IsOldProtocol() const { return m_oldProtocol; }

    // Sends the command framed for the link; with reply, waits up to
    // kReplyTimeoutMs for a line. Commands are at least 200 ms apart.
    bool SendCommand(const QString& command, QString* reply);
    // "P": the printed weight in grams; false when no weight came back.
    bool ReadWeight(double* grams);
    bool Tare();
    bool GetVersion(QString* text);
    bool SetMode(int mode);
    // Asks for a weight at once and then every interval (whole seconds).
    bool StartAutoPrint(int seconds);
    bool StopAutoPrint();
    // Moves the queued weights (grams) to the end of the list.
    void TakeSamples(QVector<double>& list);

    // Grams of a printed weight ("  -12.5 g"); false, and grams untouched,
    // when the reply holds no value and unit.
    static bool ParseWeight(const QString& reply, double* grams);
    static int ParseUnit(const QString& text);
    // Hands a reply line to the command waiting for one, if any.
    void DeliverReply(const QString& text);

    // ---- ISerialPortEvents (the port's receive thread)
    void OnRecvData(const char* bytes, int length) override;
    void OnPortError(int code) override;
    // ---- IBalanceBleDevice::Events (the Bluetooth transport's thread)
    void OnConnected() override;
    void OnDisconnected(int code) override;
    void OnRecvData(quint32 characteristic, const char* bytes, int length) override;
    void OnRequestFailed(int code) override;
    void OnError(int a, int b) override;

protected:
    void run() override;

private:
    bool ConnectSerial(const QString& name);
    bool ConnectBle(const QString& name);
    void StopSampling(int waitMs);
    bool WriteFrame(const QByteArray& frame);
    double NowMs() const;
    // Sleeps up to ms, ending early when the driver stops.
    void PauseMs(double ms);

    ZStopwatch m_clock;
    std::atomic<bool> m_oldProtocol{true};
    std::atomic<IOhausBalanceEvents*> m_handler{nullptr};
    QString m_name;
    BleFinder m_finder;
    ISerialPort* m_port = nullptr;
    std::atomic<IBalanceBleDevice*> m_device{nullptr};
    // The device the finder gave; m_device is cleared when it goes away, but
    // the object lives on until the driver connects again or is deleted (its
    // own notification may still be running).
    std::unique_ptr<IBalanceBleDevice> m_ownedDevice;

    // Fed only by the receive thread of the port or the Bluetooth transport.
    OhausLineAssembler m_assembler;

    QMutex m_autoPrintMutex;
    QWaitCondition m_autoPrintCondition;
    bool m_autoPrint = false;
    int m_interval = 0;
    double m_nextDueMs = 0.0;
    bool m_printNow = false;

    QMutex m_samplesMutex;
    QVector<double> m_samples;

    QMutex m_commandMutex;
    std::atomic<bool> m_stop{false};
    double m_lastCommandMs = -1.0e12;

    QMutex m_replyMutex;
    QWaitCondition m_replyCondition;
    QString* m_pendingReply = nullptr;
    bool m_replied = false;
};
