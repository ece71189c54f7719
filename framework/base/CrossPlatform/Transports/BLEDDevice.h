#pragma once

#include "Transports/IBLEDevice.h"

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

class BLEDScanner;

// A Bluetooth LE peripheral reached through the BGAPI dongle: it connects,
// discovers the services and characteristics the system knows (the maker's,
// the balance's and the standard heart-rate ones) and reads, writes and
// subscribes by characteristic short id. The dongle's events reach it on the
// scanner's event thread; the procedure mutex guards the procedure-done flag
// and the attribute mutex the service and characteristic lists.
class BLEDDevice : public IBLEDevice
{
public:
    struct Service
    {
        quint32 id = 0;
        int firstHandle = 0;
        int lastHandle = 0;
    };
    struct Characteristic
    {
        quint32 id = 0;
        int handle = 0;
    };

    // address: 6 bytes, least significant first, as the scan response gives it.
    BLEDDevice(BLEDScanner* scanner, const QByteArray& address, bool publicAddress, const QString& name,
               int deviceTypeId, const IMonotonicClock* clock = nullptr);
    // A connected device is disconnected first.
    ~BLEDDevice() override;

    // Connects (each step waits the scanner's step time) and, the first
    // time, discovers; the time-out argument is not used.
    bool Connect(int timeoutMs) override;
    // Asks the dongle to disconnect; the handle goes with the disconnection event.
    bool Disconnect() override;
    bool IsConnected() const override;
    // Writes 01 00 to the characteristic's configuration descriptor.
    bool SetNotify(quint32 characteristicId, bool on) override;
    bool SendData(quint32 characteristicId, const quint8* bytes, int length, bool responseWanted) override;
    bool RecvData(quint32 characteristicId, int length) override;

    QByteArray GetAddress() const { return m_address; }
    bool IsPublicAddress() const { return m_publicAddress; }
    int GetConnectionHandle() const { return m_connection; }
    void SetConnectionHandle(int connection) { m_connection = connection; }
    int FindAttrHandle(quint32 shortId) const;
    quint32 FindCharID(int attributeHandle) const;
    QVector<Service> GetServices() const;
    QVector<Characteristic> GetCharacteristics() const;

    // The dongle is gone: a connect under way gives up at once.
    void MarkLost();
    // A connect is under way on some thread.
    bool IsConnecting() const { return m_connecting > 0; }

    // The dongle's events (scanner's event thread).
    void OnConnectionStatus(int connection, int flags);
    void OnProcedureCompleted();
    // uuid in the order BGAPI gives it (least significant first).
    void OnGroupFound(int firstHandle, int lastHandle, const QByteArray& uuid);
    void OnInformationFound(int handle, const QByteArray& uuid);

private:
    // Waits for procedure-done; false after the step time.
    bool WaitForProcedure();
    void ClearProcedure();

    BLEDScanner* const m_scanner;
    const QByteArray m_address;
    const bool m_publicAddress;
    std::atomic<int> m_connection{-1};

    mutable QMutex m_attributeMutex;
    QVector<Service> m_services;
    QVector<Characteristic> m_characteristics;

    QMutex m_procedureMutex;
    QWaitCondition m_procedureCondition;
    bool m_procedureDone = false;
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_connecting{0};
};
