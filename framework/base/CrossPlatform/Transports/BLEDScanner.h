#pragma once

#include "Transports/ZBLEScanner.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class BLEDDevice;
class ISerialPort;

// The Bluetooth LE scanner over a BGAPI USB dongle (a modem-class serial
// port). A receive thread reads packets off the port and runs the response
// handlers; an event thread runs the event handlers in arrival order, except
// that a finished attribute procedure jumps the queue (but not the events of
// its own connection's attribute procedures); an active-scan thread
// switches to active scanning for about 5 s while a heart-rate belt is
// listed. It keeps one BLEDDevice per advertising peripheral that names
// itself as one of the system's devices. Creating it installs its output as
// the BGAPI output hook; destroying it removes the hook.
//
// Lock rule: the command mutex lets one command wait for its response at a
// time; the scanner mutex guards the device list; sinks are called outside
// it, under the delivery lock (see ZBLEScanner). A sink must let its device
// go in OnDisconnected: the device may be deleted right after.
class BLEDScanner : public ZBLEScanner
{
public:
    struct Settings
    {
        // The dongle's port name (empty: no dongle); null: the system's search.
        std::function<QString()> findPort;
        // A closed port to open by name; null: a tty (SerialPort).
        std::function<std::unique_ptr<ISerialPort>()> makePort;
        const IMonotonicClock* clock = nullptr;
        int commandWaitMs = 5000;
        int connectStepMs = 3000;
        int portPollCount = 20;
        int portPollMs = 100;
        int advertisePauseMs = 200;
        int activeScanSeconds = 5;
        int activeScanTickMs = 1000;
    };

    static constexpr qint64 kStaleMs = 5000;
    static constexpr int kHeartRateCompany = 107;
    static constexpr int kPacketBuffer = 288;

    explicit BLEDScanner(const Settings& settings);
    ~BLEDScanner() override;

    static BLEDScanner* Instance();
    static void DestroyInstance();
    static bool HasInstance();
    static void SetInstanceSettings(const Settings& settings);

    // False when no dongle is found or its port does not open.
    bool StartScan() override;
    bool StopScan() override;
    // Advertises the name with 0 to 9 appended, 200 ms each; true.
    bool AdvertiseSyncName(const QString& name) override;
    void GetDevices(QVector<BLEDeviceRecord>& records) override;

    // The output hook: writes the command and waits for its response (up to
    // the command wait). Nothing is sent when the port is not open.
    void BgLibOutput(int fixedLength, const quint8* fixed, int arrayLength, const quint8* array);

    int GetConnectStepMs() const { return m_settings.connectStepMs; }
    QString GetPortName() const;
    // The threads run (between a started scan and a read failure or destruction).
    bool IsRunning() const { return m_eventRunning; }
    bool IsActiveScanRunning() const { return m_activeRunning; }
    BLEDDevice* FindByAddress(const QByteArray& address) const;

    // Puts a finished-procedure event into an event queue: ahead of what
    // waits there, but behind the attribute events of its own connection.
    static void QueueProcedureEnd(std::deque<QByteArray>& queue, const QByteArray& packet);

    // The packet handlers, by message (payload without the header). Public
    // for the fuzz target, which feeds them without a dongle.
    void HandleResponse(int messageClass, int id, const QByteArray& payload);
    void HandleEvent(int messageClass, int id, const QByteArray& payload);

private:
    void RunReceive();
    void RunEvents();
    void RunActiveScan();
    bool ReadExact(quint8* buffer, int length);
    void PortLost();
    // Deletes the lost devices whose connect has given up.
    void DeleteRetired(bool wait);
    void StopThreads();
    void WakeEventThread();
    void CompleteCommand();
    ISerialPort* GetPort() const { return m_port.load(); }
    bool IsPortOpen() const;

    void OnScanResponse(const QByteArray& payload);
    void OnConnectionStatus(const QByteArray& payload);
    void OnDisconnected(const QByteArray& payload);
    void OnAttributeEvent(int id, const QByteArray& payload);
    void OnRequestResult(const QByteArray& payload);
    // The device of a connection handle; caller holds the scanner mutex.
    BLEDDevice* FindByConnectionLocked(int connection) const;
    BLEDDevice* FindByAddressLocked(const QByteArray& address) const;

    const Settings m_settings;
    QMutex m_commandMutex;
    mutable QMutex m_portNameMutex;
    QString m_portName;

    std::thread m_receiveThread;
    QMutex m_responseMutex;
    QWaitCondition m_responseCondition;
    bool m_responsePending = false;

    std::thread m_eventThread;
    std::mutex m_queueMutex;
    std::condition_variable m_queueCondition;
    std::deque<QByteArray> m_queue;
    std::atomic<bool> m_eventRunning{false};

    std::thread m_activeThread;
    std::atomic<bool> m_activeRunning{false};
    std::atomic<int> m_activeCountdown{0};
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCondition;

    // Devices of a lost dongle that a connect still runs in (scanner mutex).
    std::vector<BLEDDevice*> m_retired;
    std::unique_ptr<ISerialPort> m_ownedPort;
    std::atomic<ISerialPort*> m_port{nullptr};
    std::atomic<bool> m_stop{false};
    quint8 m_packet[kPacketBuffer] = {};
    std::atomic<bool> m_beltSeen{false};
};
