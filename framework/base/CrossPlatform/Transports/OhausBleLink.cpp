/*
 * Joins a scanner's Bluetooth device to the interface the balance driver uses, passing calls down
 * to the device and its events up to the driver's sink. A finder looks the name up and wraps the
 * device in a link, which the driver then connects and gives a sink. Device and sink are atomic
 * pointers, because calls and events come on different threads; each method loads one into a local
 * and tests that. Once the device is lost, calls do nothing or return false.
 */
#include "Transports/OhausBleLink.h"

#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEScanner.h"

OhausBleLink::OhausBleLink(IBLEDevice* device) : m_device(device) {}

OhausBleLink::~OhausBleLink()
{
    // Empty after a lost connection, in which case the device may be gone and is not touched.
    if (IBLEDevice* device = m_device.exchange(nullptr)) {
        // The handler is cleared only if it is still this link, so one set by somebody else stays.
        if (device->GetEventHandler() == this)
            device->SetEventHandler(nullptr);
        device->SetInUse(false);
    }
}

std::unique_ptr<IBalanceBleDevice> OhausBleLink::Find(IBLEScanner* bridge, IBLEScanner* dongle,
                                                      const QString& name)
{
    IBLEDevice* device = bridge ? bridge->FindDevice(name) : nullptr;
    if (!device && dongle)
        device = dongle->FindDevice(name);
    if (!device)
        return nullptr;
    return std::make_unique<OhausBleLink>(device);
}

std::function<std::unique_ptr<IBalanceBleDevice>(const QString&)>
OhausBleLink::MakeFinder(ScannerSource bridge, ScannerSource dongle)
{
    // The sources are asked at each search, not when the finder is made, so a scanner that appears
    // later is still found.
    return [bridge = std::move(bridge), dongle = std::move(dongle)](const QString& name) {
        IBLEScanner* bridgeScanner = bridge ? bridge() : nullptr;
        // The dongle is asked only when the bridge has no such balance.
        if (std::unique_ptr<IBalanceBleDevice> link = Find(bridgeScanner, nullptr, name))
            return link;
        return Find(nullptr, dongle ? dongle() : nullptr, name);
    };
}

// HasInstance is tested at each search, so this finder may be made before the scanners are.
std::function<std::unique_ptr<IBalanceBleDevice>(const QString&)> OhausBleLink::ProcessFinder()
{
    // Only scanners the hardware manager has made: making one here would
    // start the bridge program or open the dongle just to find nothing.
    return MakeFinder(
        [] {
            return BLESocketScanner::HasInstance() ? static_cast<IBLEScanner*>(BLESocketScanner::Instance())
                                                   : nullptr;
        },
        [] {
            return BLEDScanner::HasInstance() ? static_cast<IBLEScanner*>(BLEDScanner::Instance()) : nullptr;
        });
}

// ---- IBalanceBleDevice ----------------------------------------------------------

bool OhausBleLink::Connect(int timeoutMs)
{
    IBLEDevice* device = m_device.load();
    return device && device->Connect(timeoutMs);
}

void OhausBleLink::Disconnect()
{
    if (IBLEDevice* device = m_device.load())
        device->Disconnect();
}

void OhausBleLink::SetEventSink(Events* sink)
{
    // Stored before the device gets its handler, so the first event already finds the sink. When
    // the sink is cleared, this order drops events that still arrive until the device lets go of
    // the handler.
    m_sink = sink;
    if (IBLEDevice* device = m_device.load())
        device->SetEventHandler(sink ? static_cast<IBLEDeviceEvents*>(this) : nullptr);
}

bool OhausBleLink::SetNotify(quint32 characteristic, bool on)
{
    IBLEDevice* device = m_device.load();
    return device && device->SetNotify(characteristic, on);
}

bool OhausBleLink::Write(quint32 characteristic, const QByteArray& bytes, bool withResponse)
{
    IBLEDevice* device = m_device.load();
    return device && device->SendData(characteristic, reinterpret_cast<const quint8*>(bytes.constData()),
                                      bytes.size(), withResponse);
}

void OhausBleLink::SetInUse(bool inUse)
{
    if (IBLEDevice* device = m_device.load())
        device->SetInUse(inUse);
}

// ---- IBLEDeviceEvents -----------------------------------------------------------

void OhausBleLink::OnRecvData(int characteristicId, const quint8* bytes, int length)
{
    // A sink cleared between the test and the call would otherwise be called through null, hence
    // the local copy.
    if (Events* sink = m_sink.load())
        sink->OnRecvData(quint32(characteristicId), reinterpret_cast<const char*>(bytes), length);
}

void OhausBleLink::OnRequestFailed(int code)
{
    if (Events* sink = m_sink.load())
        sink->OnRequestFailed(code);
}

void OhausBleLink::OnError(int a, int b)
{
    if (Events* sink = m_sink.load())
        sink->OnError(a, b);
}

void OhausBleLink::OnConnected()
{
    if (Events* sink = m_sink.load())
        sink->OnConnected();
}

void OhausBleLink::OnDisconnected(int code)
{
    // The scanner may delete the device once this returns.
    if (IBLEDevice* device = m_device.exchange(nullptr)) {
        if (device->GetEventHandler() == this)
            device->SetEventHandler(nullptr);
    }
    // The driver answers this event by clearing the sink; the local copy keeps the call under way
    // unaffected.
    if (Events* sink = m_sink.load())
        sink->OnDisconnected(code);
}
