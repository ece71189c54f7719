#include "EmulatedMotionRig.h"

#include "Hardware/NorvaHardware.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/TrellisEmulator.h"

#include <QElapsedTimer>

namespace {

constexpr int kChannels = 2;

} // namespace

EmulatedMotionRig::EmulatedMotionRig(int productId, int sensorId)
    : m_productId(productId), m_sensorId(sensorId)
{
}

EmulatedMotionRig::~EmulatedMotionRig() = default;

UsbDriverMgrCreators EmulatedMotionRig::MakeCreators()
{
    UsbDriverMgrCreators creators;
    creators.local = [this] {
        auto manager = std::make_unique<EmulatedUsbDriverMgr>();
        // A new document lets the devices go: the plugged one is found again.
        manager->SetKeepsReleasedDevices(true);
        m_manager = manager.get();
        m_device = nullptr;
        return manager;
    };
    return creators;
}

bool EmulatedMotionRig::Plug()
{
    EmulatedUsbDriverMgr* manager = m_manager;
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (m_device || !manager || !hardware)
        return false;
    auto device = std::make_unique<TrellisEmulator>(m_productId, kChannels);
    device->AttachSensor(0, EmulatedMotionCart::SensorOver(
                                m_sensorId, [this](double t) { return m_script.DistanceAtStream(t); }));
    QElapsedTimer sincePlug;
    sincePlug.start();
    device->FollowClock([sincePlug] { return double(sincePlug.nsecsElapsed()) / 1e9; });
    m_device = device.get();
    manager->Plug(std::move(device));
    hardware->Rescan();
    return true;
}

bool EmulatedMotionRig::Unplug()
{
    EmulatedUsbDriverMgr* manager = m_manager;
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!m_device || !manager || !hardware)
        return false;
    m_device->Unplug();
    manager->Unplug(m_device);
    m_device = nullptr;
    hardware->Rescan();
    return true;
}
