#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// The system's Bluetooth LE stack as the bridge uses it: an advertisement
// watcher, and peripherals reached by their 64-bit address. Every operation
// that talks to the radio is asynchronous: it answers an operation id (0 when
// it could not start) and calls its completion once, on a backend thread or
// at once on the caller's. After CancelOperation(id) returns, that completion
// is neither running nor called again. Value and status handlers are called
// on backend threads; after ClearHandlers(address) returns neither is called
// again (one already running may still finish, so its owner guards itself).
// After SetAdvertisementHandler returns, the previous handler is not running.
// UUIDs are 16 bytes in RFC 4122 order (most significant byte first).
class IBleBackend
{
public:
    using OperationId = quint64;

    enum ConnectionStatus { Disconnected = 0, Connected = 1 };
    // GATT communication status of a write.
    enum WriteStatus { Success = 0, Unreachable = 1, ProtocolError = 2, AccessDenied = 3 };

    struct Advertisement
    {
        quint64 address = 0;
        QString localName;
        // The company id of the first manufacturer-data entry, when there is one.
        bool hasCompanyId = false;
        quint16 companyId = 0;
        qint16 rssi = 0;
    };

    // A peripheral as the stack knows it (found: it knows it at all).
    struct DeviceInfo
    {
        bool found = false;
        QString name;
        ConnectionStatus status = Disconnected;
    };

    struct Characteristic
    {
        QByteArray uuid;
        // The stack's own handle of the characteristic on that device.
        quint64 handle = 0;
    };

    using AdvertisementHandler = std::function<void(const Advertisement&)>;
    using DeviceDone = std::function<void(const DeviceInfo&)>;
    // ok false: the list could not be read.
    using ServicesDone = std::function<void(bool ok, const QVector<QByteArray>& serviceUuids)>;
    using CharacteristicsDone = std::function<void(bool ok, const QVector<Characteristic>& characteristics)>;
    using WriteDone = std::function<void(WriteStatus status)>;
    using ValueHandler = std::function<void(const Characteristic& characteristic, const QByteArray& value)>;
    using StatusHandler = std::function<void(ConnectionStatus status)>;

    virtual ~IBleBackend() = default;

    // Advertisements reach the handler while watching (active scanning).
    virtual void SetAdvertisementHandler(AdvertisementHandler handler) = 0;
    // False when no adapter can watch.
    virtual bool StartWatching() = 0;
    virtual void StopWatching() = 0;

    // Looks the peripheral up (and opens it, as far as the stack needs).
    virtual OperationId OpenDevice(quint64 address, DeviceDone done) = 0;
    // Forgets the peripheral: the connection is dropped, handlers stay.
    virtual void ReleaseDevice(quint64 address) = 0;
    virtual ConnectionStatus GetConnectionStatus(quint64 address) const = 0;
    virtual void SetHandlers(quint64 address, ValueHandler onValue, StatusHandler onStatus) = 0;
    virtual void ClearHandlers(quint64 address) = 0;

    // Connects when needed and discovers the services.
    virtual OperationId GetServices(quint64 address, ServicesDone done) = 0;
    virtual OperationId GetCharacteristics(quint64 address, const QByteArray& serviceUuid,
                                           CharacteristicsDone done) = 0;
    // Writes the client characteristic configuration: notify (1) or none (0).
    virtual OperationId WriteNotifyConfiguration(quint64 address, quint64 characteristic, bool notify,
                                                 WriteDone done) = 0;
    virtual OperationId WriteWithoutResponse(quint64 address, quint64 characteristic, const QByteArray& value,
                                             WriteDone done) = 0;

    virtual void CancelOperation(OperationId id) = 0;
};
