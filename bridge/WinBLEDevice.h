#pragma once

#include "BleWait.h"
#include "IBleBackend.h"
#include "Transports/IBLEDevice.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QVector>

#include <memory>

// One Bluetooth LE peripheral as the bridge reaches it through the backend:
// Connect opens it by address and lists every characteristic of its
// services (but generic access, generic attribute and device information)
// under its short id; SetNotify switches a characteristic's notifications,
// SendData writes one without response, Disconnect drops the connection.
// Notifications and system drops reach the event sink on backend threads.
//
// Commands run on one thread (the bridge's server thread) and each backend
// wait ends after the wait time-out, cancelling the operation. Locks: the
// scanner's delivery lock (when given) is taken before the callback gate,
// which serialises notifications and drops and which the destructor closes,
// so no callback reaches a deleted device; the state lock guards the
// characteristic list and is never held across a wait or a sink call.
class WinBLEDevice : public IBLEDevice
{
public:
    static constexpr int kDefaultWaitMs = 5000;

    struct Options
    {
        const IMonotonicClock* clock = nullptr;
        // The scanner's delivery lock, taken around every sink call (null: none).
        QRecursiveMutex* deliveryMutex = nullptr;
        int waitMs = kDefaultWaitMs;
    };

    WinBLEDevice(quint64 address, const QString& name, int deviceTypeId, IBleBackend& backend,
                 const Options& options);
    // Detaches the sink first: deleting a connected device sends no event.
    ~WinBLEDevice() override;

    // The time-out argument is not used: every wait has the wait time-out.
    bool Connect(int timeoutMs) override;
    // Always true; a connected device tells its sink OnDisconnected(0).
    bool Disconnect() override;
    bool IsConnected() const override;
    // True for an id the device does not list, else whether the
    // configuration write succeeded. One registration per characteristic.
    bool SetNotify(quint32 characteristicId, bool on) override;
    // Every write goes without response; true only for Success, other
    // statuses also reach the sink as OnRequestFailed(status).
    bool SendData(quint32 characteristicId, const quint8* bytes, int length, bool responseWanted) override;

    quint64 GetAddress() const { return m_address; }
    int GetWaitMs() const { return m_waitMs; }
    // The short ids of the listed characteristics, in discovery order.
    QVector<quint32> GetCharacteristicIds() const;

    // Backend callbacks (backend threads).
    void OnCharacteristicValueChanged(const IBleBackend::Characteristic& characteristic, const QByteArray& value);
    void OnConnectionStatusChanged(IBleBackend::ConnectionStatus status);

private:
    struct Entry
    {
        quint32 shortId = 0;
        quint64 handle = 0;
        bool notifying = false;
    };
    struct CallbackGate
    {
        QMutex mutex;
        WinBLEDevice* device = nullptr;
    };

    // The first entry with that id, copied; false when there is none.
    bool FindCharacteristic(quint32 characteristicId, Entry& entry) const;
    void SetNotifying(quint32 characteristicId, bool on);
    // Waits for a started operation; a time-out cancels it. False when it
    // did not start or did not complete in time.
    bool Await(IBleBackend::OperationId id, BleWait& wait, const char* what);
    // Clears the connected flag and the list and lets the device go; true
    // when it was connected.
    bool TearDown();
    void RegisterHandlers();

    IBleBackend& m_backend;
    const quint64 m_address;
    const int m_waitMs;
    QRecursiveMutex* m_deliveryMutex;
    std::shared_ptr<CallbackGate> m_gate;

    mutable QMutex m_stateMutex;
    QVector<Entry> m_characteristics;
    bool m_hasDeviceObject = false;
    bool m_handlersRegistered = false;

    QMutex m_sendMutex;
};
