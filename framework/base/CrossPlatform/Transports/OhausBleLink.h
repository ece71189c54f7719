#pragma once

#include "Transports/IBLEDeviceEvents.h"
#include "Transports/IBalanceBleDevice.h"

#include <atomic>
#include <functional>
#include <memory>

class IBLEDevice;
class IBLEScanner;

// A balance found by a Bluetooth LE scanner, as the balance driver uses it:
// the scanner's device behind the driver's small device face. The link is
// the driver's; the device stays its scanner's, and the link lets it go
// (sink and in-use mark cleared) when it is deleted, and forgets it the
// moment the device reports a lost connection (the scanner may delete it
// right after).
//
// Threads: made and deleted on the driver's caller's thread; the device's
// notifications arrive on the transport's thread and are passed on there.
class OhausBleLink : public IBalanceBleDevice, private IBLEDeviceEvents
{
public:
    using ScannerSource = std::function<IBLEScanner*()>;

    // Borrows a device that its scanner marked in use.
    explicit OhausBleLink(IBLEDevice* device);
    ~OhausBleLink() override;
    OhausBleLink(const OhausBleLink&) = delete;
    OhausBleLink& operator=(const OhausBleLink&) = delete;

    // The device of that name on the bridge scanner, else on the dongle
    // scanner, in a link; null when neither has it (or either is null).
    static std::unique_ptr<IBalanceBleDevice> Find(IBLEScanner* bridge, IBLEScanner* dongle,
                                                   const QString& name);
    // A finder over the scanners the sources give when asked (a source may
    // be empty or give null).
    static std::function<std::unique_ptr<IBalanceBleDevice>(const QString&)> MakeFinder(ScannerSource bridge,
                                                                                        ScannerSource dongle);
    // The program's own scanners, once made: the bridge program's, then the
    // dongle's.
    static std::function<std::unique_ptr<IBalanceBleDevice>(const QString&)> ProcessFinder();

    // ---- IBalanceBleDevice
    bool Connect(int timeoutMs) override;
    void Disconnect() override;
    void SetEventSink(Events* sink) override;
    bool SetNotify(quint32 characteristic, bool on) override;
    bool Write(quint32 characteristic, const QByteArray& bytes, bool withResponse) override;
    void SetInUse(bool inUse) override;

    // The scanner's device, null once it reported its connection lost.
    IBLEDevice* GetDevice() const { return m_device.load(); }

private:
    // ---- IBLEDeviceEvents (the transport's thread)
    void OnRecvData(int characteristicId, const quint8* bytes, int length) override;
    void OnRequestFailed(int code) override;
    void OnError(int a, int b) override;
    void OnConnected() override;
    void OnDisconnected(int code) override;

    std::atomic<IBLEDevice*> m_device;
    std::atomic<Events*> m_sink{nullptr};
};
