/*
 * Turns the sensor's commands into a timed stream of echo records. The command handler only notes
 * period, run number and sampling state in atomics; Stream, called by the timer, compares them
 * with what it last saw and sends the records that have come due. The constructor installs the
 * handler before starting the timer, and the destructor takes both away before the members go.
 */
#include "EmulatedWirelessMotion.h"

#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedMotionScript.h"
#include "emulators/WirelessSensorEmulator.h"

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
constexpr int kStreamTickMs = 20;

} // namespace

EmulatedWirelessMotion::EmulatedWirelessMotion(WirelessSensorEmulator& sensor, EmulatedMotionScript& script)
    : m_sensor(sensor), m_script(script)
{
    m_sensor.SetCommandHandler(
        [this](int channel, const QByteArray& command, WirelessSensorEmulator::Reply*, QVector<QByteArray>*) {
            const int code = command.isEmpty() ? -1 : quint8(command[0]);
            // Five bytes are the code and a little-endian period in microseconds: 01 20 4E 00 00
            // sets 20000 us.
            if (code == kSetPeriodCommand && channel == kMotionChannel && command.size() >= 5)
                m_periodUs = qFromLittleEndian<quint32>(command.constData() + 1);
            if (code == kStartCommand && channel == 0) {
                // Counted before m_sampling is set, so a tick that sees sampling on also sees the
                // new run, even if a stop and a start fell between two ticks.
                ++m_runs;
                m_sampling = true;
            }
            if (code == kStopCommand && channel == 0)
                m_sampling = false;
            // The sensor's own answers follow.
            return false;
        });
    connect(&m_timer, &QTimer::timeout, this, &EmulatedWirelessMotion::Stream);
    m_timer.start(kStreamTickMs);
}

EmulatedWirelessMotion::~EmulatedWirelessMotion()
{
    m_timer.stop();
    m_sensor.SetCommandHandler(nullptr);
}

void EmulatedWirelessMotion::Stream()
{
    if (!m_sampling) {
        if (m_next > 0) {
            qDebug("Emulated wireless sensor %s: run %d stopped after %lld records",
                   qPrintable(m_sensor.GetName()), m_streamedRun, m_next);
            m_next = 0;
        }
        return;
    }
    const int run = m_runs;
    if (run != m_streamedRun) {
        qDebug("Emulated wireless sensor %s: run %d started, period %u us", qPrintable(m_sensor.GetName()),
               run, unsigned(m_periodUs));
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
    // Each record's time comes from its index, so ticks that come late add no drift. Records over
    // the limit stay due and go out at later ticks.
    for (int i = 0; i < kMaxRecordsPerTick && double(m_next) * period <= now; ++i, ++m_next) {
        const double echo = EmulatedMotionCart::EchoMicrosecondsOver(
            [this](double at) { return m_script.DistanceAtStream(at); }, double(m_next) * period);
        const auto whole = quint32(std::lround(echo));
        // Low half first: an echo of 70000 us goes as 4464 and 1.
        halves << qint32(whole & 0xFFFF) << qint32(whole >> 16);
    }
    if (halves.isEmpty())
        return;
    m_sensor.StreamPayloads(kMotionChannel,
                            WirelessSensorEmulator::Compress(halves, m_previous, kPacketPayload, true));
    // The next tick's compression continues from this value.
    m_previous = halves.last();
    // Whatever the program's acknowledgements found missing goes again.
    m_sensor.ResendRequested();
}
