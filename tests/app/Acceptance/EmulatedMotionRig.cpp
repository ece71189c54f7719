#include "EmulatedMotionRig.h"

#include "EmulatedLoopProbe.h"

#include "Hardware/NorvaHardware.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/TrellisEmulator.h"

namespace {

// How often the device's clock catches up with the wall clock.
constexpr int kClockMs = 5;
constexpr int kChannels = 2;

} // namespace

EmulatedMotionRig::EmulatedMotionRig(int productId, int sensorId)
    : m_productId(productId), m_sensorId(sensorId)
{
    m_clock.setTimerType(Qt::PreciseTimer);
    m_clock.setInterval(kClockMs);
    connect(&m_clock, &QTimer::timeout, this, &EmulatedMotionRig::Tick);
}

void EmulatedMotionRig::Start()
{
    m_wallClock.start();
    m_lastTick = 0;
    m_clock.start();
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

void EmulatedMotionRig::Tick()
{
    const qint64 cpuStart = EmulatedLoopProbe::ThreadCpuNs();
    const qint64 now = m_wallClock.elapsed();
    if (m_device)
        m_device->AdvanceTime(double(now - m_lastTick) / 1000.0);
    m_lastTick = now;
    m_tickCpuNs += EmulatedLoopProbe::ThreadCpuNs() - cpuStart;
}
