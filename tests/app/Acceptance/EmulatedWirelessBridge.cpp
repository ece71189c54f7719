#include "EmulatedWirelessBridge.h"

#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedMotionScript.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int kSetPeriodCommand = 1;
constexpr int kStartCommand = 6;
constexpr int kStopCommand = 7;
// The sensor's channel of the motion records.
constexpr int kMotionChannel = 1;
// What one sample packet carries on the link's default 20-byte packets.
constexpr int kPacketPayload = 19;
// At most this many records go out at one tick.
constexpr int kMaxRecordsPerTick = 200;

} // namespace

EmulatedWirelessBridge::EmulatedWirelessBridge(const QString& name, int deviceType, quint16 commandPort,
                                               EmulatedMotionScript& script)
    : m_script(script), m_sensor(name, deviceType)
{
    FakeBridgeServer::Device listed;
    listed.record.name = name;
    listed.record.deviceTypeId = deviceType;
    listed.record.averageRssi = -55;
    for (quint32 channel = 0; channel <= 4; ++channel) {
        listed.characteristics.insert(0x4A000003 | channel << 8);
        listed.characteristics.insert(0x4A000004 | channel << 8);
    }
    m_bridge.AddDevice(listed);
    m_sensor.SetCommandHandler([this](int channel, const QByteArray& command, WirelessSensorEmulator::Reply*,
                                      QVector<QByteArray>*) {
        const int code = command.isEmpty() ? -1 : quint8(command[0]);
        if (code == kSetPeriodCommand && channel == kMotionChannel && command.size() >= 5)
            m_periodUs = qFromLittleEndian<quint32>(command.constData() + 1);
        if (code == kStartCommand && channel == 0) {
            ++m_runs;
            m_sampling = true;
        }
        if (code == kStopCommand && channel == 0)
            m_sampling = false;
        // The sensor's own answers follow.
        return false;
    });
    m_bridge.AttachSensor(name, &m_sensor);
    m_bridge.SetCommandPort(commandPort);
    connect(&m_timer, &QTimer::timeout, this, &EmulatedWirelessBridge::Stream);
    m_timer.start(20);
}

EmulatedWirelessBridge::~EmulatedWirelessBridge()
{
    m_timer.stop();
    m_sensor.SetCommandHandler(nullptr);
    m_bridge.AttachSensor(m_sensor.GetName(), nullptr);
}

void EmulatedWirelessBridge::Stream()
{
    if (!m_sampling) {
        if (m_next > 0) {
            qDebug("Emulated wireless sensor: run %d stopped after %lld records", m_streamedRun, m_next);
            m_next = 0;
        }
        return;
    }
    const int run = m_runs;
    if (run != m_streamedRun) {
        qDebug("Emulated wireless sensor: run %d started, period %u us", run, unsigned(m_periodUs));
        m_streamedRun = run;
        m_sinceStart.start();
        m_next = 0;
        m_previous = 0;
    }
    const quint32 periodUs = m_periodUs;
    if (periodUs == 0)
        return;
    const double period = double(periodUs) * 1e-6;
    const double now = double(m_sinceStart.nsecsElapsed()) * 1e-9;
    QVector<qint32> halves;
    for (int i = 0; i < kMaxRecordsPerTick && double(m_next) * period <= now; ++i, ++m_next) {
        const double echo = EmulatedMotionCart::EchoMicrosecondsOver(
            [this](double at) { return m_script.DistanceAtStream(at); }, double(m_next) * period);
        const auto whole = quint32(std::lround(echo));
        halves << qint32(whole & 0xFFFF) << qint32(whole >> 16);
    }
    if (halves.isEmpty())
        return;
    m_sensor.StreamPayloads(kMotionChannel, WirelessSensorEmulator::Compress(halves, m_previous, kPacketPayload, true));
    m_previous = halves.last();
    // Whatever the program's acknowledgements found missing goes again.
    m_sensor.ResendRequested();
}
