/*
 * Builds one of four emulated USB devices by product id, hands it to the emulated manager and
 * keeps plain pointers to it; a Basalt behind the bridge stays owned by the rig. The local creator
 * from MakeCreators has to run first, since it sets the manager Plug needs. Plug wires the device
 * to the shared motion script before handing it over and then asks for a rescan; Unplug silences
 * the device, takes it from the manager and rescans. The script's distance becomes echoes through
 * a stream source, a timer-driven run clock or a sensor object, depending on the device.
 */
#include "EmulatedMotionRig.h"

#include "EmulatedWirelessMotion.h"

#include "Hardware/NorvaHardware.h"
#include "emulators/BasaltEmulator.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/QuartzEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "emulators/WirelessSensorUsbEmulator.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

constexpr int kChannels = 2;
constexpr int kQuartzProduct = 12;
// The Quartz's first digital input, where the game places its motion sensor.
constexpr int kQuartzMotionChannel = 23;
constexpr int kQuartzEchoLatencyUs = 329;
constexpr int kQuartzMaxEchoesPerRead = 1000;
// The maker's USB-to-serial bridge, with a Basalt behind it.
constexpr int kSerialBridgeProduct = 256;
constexpr int kBridgeBaud = 125000;
constexpr int kBasaltClockMs = 10;
// The wireless motion sensor on its USB cable.
constexpr int kWirelessMotionProduct = 1042;

// A wireless motion sensor on its cable, streaming the scripted cart for as
// long as the device lives.
class StreamingCableSensor : public WirelessSensorUsbEmulator
{
public:
    // The base is constructed before m_motion, so Sensor() is ready to be passed on here, and it
    // outlives m_motion on destruction.
    StreamingCableSensor(int productId, EmulatedMotionScript& script)
        : WirelessSensorUsbEmulator(productId), m_motion(Sensor(), script)
    {
    }

private:
    EmulatedWirelessMotion m_motion;
};

QByteArray QuartzEventBlock(const QByteArray& words)
{
    // The payload's size in bytes takes the header's upper 16 bits. With at most 1000 echoes of 4
    // bytes per read it stays at 4000, well within that range.
    uchar header[4];
    qToLittleEndian<quint32>(quint32(0xC3 | (5 << 8) | (words.size() << 16)), header);
    return QByteArray(reinterpret_cast<const char*>(header), 4) + words;
}

} // namespace

EmulatedMotionRig::EmulatedMotionRig(int productId, int sensorId)
    : m_productId(productId), m_sensorId(sensorId)
{
}

// Defined here because destroying m_basalts needs the complete BasaltEmulator, which the header
// only declares.
EmulatedMotionRig::~EmulatedMotionRig() = default;

void EmulatedMotionRig::PlugBasaltBridge(EmulatedUsbDriverMgr& manager)
{
    auto bridge = std::make_unique<UsbSerialBridgeEmulator>();
    // The callbacks below keep this plain pointer, as ownership of the bridge moves to the manager
    // in the last step. All wiring is done before that.
    UsbSerialBridgeEmulator* port = bridge.get();
    m_basalts.push_back(std::make_unique<BasaltEmulator>());
    BasaltEmulator* basalt = m_basalts.back().get();
    // Past its boot program already: the maker's patch is not shipped.
    basalt->SetStage(BasaltEmulator::Stage::Ram, kBridgeBaud);
    basalt->SetBaudSource([port] { return port->GetBaudRate(); });
    basalt->SetSerialSink([port](const QByteArray& bytes) { port->SendToHost(bytes); });
    basalt->SetEchoSource([this](double ping) {
        return EmulatedMotionCart::EchoMicrosecondsOver(
            [this](double at) { return m_script.DistanceAtStream(at); }, ping);
    });
    bridge->SetPeer([basalt](const QByteArray& written) { basalt->ReceiveSerial(written); });
    m_basalt = basalt;
    m_basaltAdvanced = -1.0;
    // The timer is left running after an unplug, so a later plug finds it active and needs no
    // second connection.
    if (!m_basaltClock.isActive()) {
        connect(&m_basaltClock, &QTimer::timeout, this, &EmulatedMotionRig::AdvanceBasalt,
                Qt::UniqueConnection);
        m_basaltClock.start(kBasaltClockMs);
    }
    m_plugged = port;
    manager.Plug(std::move(bridge));
}

void EmulatedMotionRig::AdvanceBasalt()
{
    // Going back to -1 whenever sampling is off makes the next run start again from time zero.
    if (!m_basalt || !m_basalt->IsSampling()) {
        m_basaltAdvanced = -1.0;
        return;
    }
    if (m_basaltAdvanced < 0.0) {
        m_basaltRun.start();
        m_basaltAdvanced = 0.0;
    }
    const double now = double(m_basaltRun.nsecsElapsed()) / 1e9;
    // Advances by the wall time really passed, not by the timer's interval, so a late tick catches
    // up: from 0.010 s to 0.035 s the Basalt moves on by 0.025 s.
    if (now > m_basaltAdvanced) {
        m_basalt->Advance(now - m_basaltAdvanced);
        m_basaltAdvanced = now;
    }
}

UsbDriverMgrCreators EmulatedMotionRig::MakeCreators()
{
    UsbDriverMgrCreators creators;
    // The links over the computer's classic Bluetooth, as the product makes them.
    creators.wirelessLink = UsbDriverMgrSet::GetDefaultCreators().wirelessLink;
    creators.local = [this] {
        auto manager = std::make_unique<EmulatedUsbDriverMgr>();
        // A new document lets the devices go: the plugged one is found again.
        manager->SetKeepsReleasedDevices(true);
        m_manager = manager.get();
        // Devices plugged so far belong to an earlier manager, so the rig forgets them and Plug
        // can succeed again with the new one.
        m_device = nullptr;
        m_quartz = nullptr;
        m_basalt = nullptr;
        m_cable = nullptr;
        m_plugged = nullptr;
        return manager;
    };
    return creators;
}

bool EmulatedMotionRig::Plug()
{
    EmulatedUsbDriverMgr* manager = m_manager;
    NorvaHardware* hardware = NorvaHardware::Instance();
    // The manager is null until the local creator has run, and only one device may be plugged at a
    // time.
    if (m_plugged || !manager || !hardware)
        return false;
    if (m_productId == kSerialBridgeProduct) {
        PlugBasaltBridge(*manager);
        Rescan(*hardware);
        return true;
    }
    if (m_productId == kWirelessMotionProduct) {
        auto cable = std::make_unique<StreamingCableSensor>(m_productId, m_script);
        m_cable = cable.get();
        m_plugged = m_cable;
        manager->Plug(std::move(cable));
        Rescan(*hardware);
        return true;
    }
    if (m_productId == kQuartzProduct) {
        auto quartz = std::make_unique<QuartzEmulator>();
        // The device's echo times of the motion sensor on its first digital
        // input, one each period the interface set, as digital event words.
        auto next = std::make_shared<qint64>(0);
        // Shared pointers let every copy of the source work on the same echo count and last time.
        auto last = std::make_shared<double>(-1.0);
        QuartzEmulator::StreamSource source = [this, next,
                                               last](double seconds,
                                                     const std::function<quint32(int, int)>& reg) {
            // A time earlier than the last call's means that a new run has begun, so its echoes
            // count from zero again.
            if (seconds < *last)
                *next = 0;
            *last = seconds;
            const quint32 ns = reg(kQuartzMotionChannel, 4);
            const quint32 ms = reg(kQuartzMotionChannel, 3);
            // The nanosecond register wins when it is set; otherwise 50 in the millisecond
            // register gives 0.05 s. Without a period, or in another mode, no echo is produced.
            const double period = ns != 0 ? ns * 1e-9 : ms * 1e-3;
            if (!(period > 0.0) || reg(kQuartzMotionChannel, 201) != 10)
                return QByteArray();
            const double latency = kQuartzEchoLatencyUs + double(reg(kQuartzMotionChannel, 206));
            QByteArray words;
            // Gives every echo due by now and remembers the next: with a 0.05 s period and a first
            // read at 0.12 s, those at 0, 0.05 and 0.10 s go out and *next becomes 3. What exceeds
            // the cap waits for the next read.
            for (int i = 0; i < kQuartzMaxEchoesPerRead && double(*next) * period <= seconds; ++i, ++*next) {
                const double t = double(*next) * period;
                const double echo = EmulatedMotionCart::EchoMicrosecondsOver(
                    [this](double at) { return m_script.DistanceAtStream(at); }, t);
                uchar word[4];
                // The top two bits are set and the low 26 hold the rounded time: an echo of 5800.3
                // with a latency of 329 is sent as 6129.
                qToLittleEndian<quint32>((3u << 30) | (quint32(echo + latency + 0.5) & 0x03FFFFFF), word);
                words.append(reinterpret_cast<const char*>(word), 4);
            }
            return words.isEmpty() ? QByteArray() : QuartzEventBlock(words);
        };
        auto sincePlug = std::make_shared<QElapsedTimer>();
        sincePlug->start();
        quartz->SetStreamSource(std::move(source),
                                [sincePlug] { return double(sincePlug->nsecsElapsed()) / 1e9; });
        m_quartz = quartz.get();
        m_plugged = m_quartz;
        manager->Plug(std::move(quartz));
        Rescan(*hardware);
        return true;
    }
    auto device = std::make_unique<TrellisEmulator>(m_productId, kChannels);
    device->AttachSensor(0, EmulatedMotionCart::SensorOver(
                                m_sensorId, [this](double t) { return m_script.DistanceAtStream(t); }));
    QElapsedTimer sincePlug;
    sincePlug.start();
    // The lambda copies the timer already started, so the device's time counts from this plug.
    device->FollowClock([sincePlug] { return double(sincePlug.nsecsElapsed()) / 1e9; });
    m_device = device.get();
    m_plugged = m_device;
    manager->Plug(std::move(device));
    Rescan(*hardware);
    return true;
}

void EmulatedMotionRig::Rescan(NorvaHardware& hardware)
{
    if (!m_deferredRescan) {
        hardware.Rescan();
        return;
    }
    // With the rig as context the call is dropped if the rig goes first. The hardware is looked up
    // again because it may be gone or replaced by the time the event loop gets here.
    QTimer::singleShot(0, this, [] {
        if (NorvaHardware* current = NorvaHardware::Instance())
            current->Rescan();
    });
}

bool EmulatedMotionRig::Unplug()
{
    EmulatedUsbDriverMgr* manager = m_manager;
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!m_plugged || !manager || !hardware)
        return false;
    if (m_device)
        m_device->Unplug();
    if (m_quartz)
        m_quartz->Unplug();
    if (m_cable)
        m_cable->Unplug();
    if (m_basalt) {
        // The Basalt is silenced before its bridge goes. The cast holds because m_basalt is set
        // only together with a bridge in m_plugged, and the object itself stays in m_basalts.
        m_basalt->SetSilent(true);
        static_cast<UsbSerialBridgeEmulator*>(m_plugged)->Unplug();
        m_basalt = nullptr;
    }
    manager->Unplug(m_plugged);
    m_device = nullptr;
    m_quartz = nullptr;
    m_cable = nullptr;
    m_plugged = nullptr;
    // This rescan runs at once even when deferred rescans are set; that setting concerns plugging
    // only.
    hardware->Rescan();
    return true;
}
