/*
 * Talks to a balance over a serial port or a Bluetooth LE device and turns its printed replies
 * into grams. A command goes out through SendCommand and WriteFrame; the answering bytes come in
 * on the receive thread, pass through the line assembler to DeliverReply and wake the command that
 * waits. The thread in run() uses the same path to queue weights, which TakeSamples collects. A
 * port that is set takes precedence over a device, so the port or the finder must be set before
 * Connect. m_stop ends the waits of commands and of the sampling thread, and Connect clears it.
 */
#include "Transports/OhausBalanceDriver.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/IOhausBalanceEvents.h"
#include "Transports/ISerialPort.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QLocale>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

const char kOhausFtdiDescription[] = "FTDIBUS\\COMPORT&VID_0403&PID_6001";
// The longest real-time wait of the sampling thread before it reads the
// clock again, so a clock that tests move by hand is followed.
constexpr double kOhausWaitSliceMs = 50.0;

// Grams in one unit. A unit that matches no entry keeps the factor 1.0, so grams pass through
// unchanged.
struct OhausUnitFactor
{
    const char* unit;
    double grams;
};

// Tested in this order: "ozt" before "oz".
constexpr OhausUnitFactor kOhausFactors[] = {
    {"ozt", 31.1034}, {"oz", 28.3495}, {"lb", 453.5923}, {"dwt", 1.55517384}, {"kg", 1000.0},
};

} // namespace

OhausBalanceDriver::OhausBalanceDriver(const IMonotonicClock* clock) : m_clock(clock) {}

OhausBalanceDriver::~OhausBalanceDriver()
{
    // This wait is limited to kStopWaitMs; the one below has no limit.
    StopSampling(kStopWaitMs);
    // The thread uses this object: it must end before the object goes.
    wait();
}

double OhausBalanceDriver::NowMs() const
{
    return m_clock.NowMs();
}

// ---- Connection -----------------------------------------------------------------

void OhausBalanceDriver::SetSerialPort(ISerialPort* port)
{
    m_port = port;
    if (port)
        m_name = port->GetPortName();
}

void OhausBalanceDriver::SetEventHandler(IOhausBalanceEvents* handler)
{
    m_handler = handler;
}

void OhausBalanceDriver::SetBleFinder(BleFinder finder)
{
    m_finder = std::move(finder);
}

QString OhausBalanceDriver::GetName() const
{
    return m_name;
}

bool OhausBalanceDriver::IsConnected() const
{
    return m_port || m_device.load();
}

bool OhausBalanceDriver::Connect(const QString& name)
{
    // Cleared before either thread starts, since run() leaves its loop and reply waits end as soon
    // as it is set.
    m_stop = false;
    return m_port ? ConnectSerial(name) : ConnectBle(name);
}

bool OhausBalanceDriver::ConnectSerial(const QString& name)
{
    // An empty name means the port name taken in SetSerialPort.
    const QString portName = name.isEmpty() ? m_name : name;
    if (!m_port->IsOpen() && !m_port->OpenPort(portName)) {
        qDebug("Ohaus balance failed to open COM port");
        Disconnect();
        return false;
    }
    // The port's description alone selects the protocol. It must be settled before start(),
    // because run() chooses its first command by it.
    m_oldProtocol = m_port->GetDescription() == QLatin1String(kOhausFtdiDescription);
    const bool set = m_oldProtocol ? m_port->SetParams(2400, 0, 7, 2) : m_port->SetParams(9600, 0, 8, 1);
    if (!set) {
        qDebug("Ohaus balance failed to set port params");
        Disconnect();
        return false;
    }
    // Receiving starts before sampling, so a reader is in place when run() sends its first
    // command.
    m_port->StartRecvThread(this);
    start(QThread::InheritPriority);
    return true;
}

bool OhausBalanceDriver::ConnectBle(const QString& name)
{
    m_name = name;
    // The old device is released before the finder runs. With a plain assignment it would be
    // deleted after the search, and its clean-up could clear the handler and in-use mark of the
    // same device just found.
    m_ownedDevice.reset();
    m_ownedDevice = m_finder ? m_finder(name) : nullptr;
    IBalanceBleDevice* device = m_ownedDevice.get();
    if (!device) {
        qDebug().noquote() << QStringLiteral("OhausBalanceDriver failed to find BLE device for ") + name;
        return false;
    }
    if (!device->Connect(kBleConnectTimeoutMs)) {
        // The finder handed the device over marked in use, so a failed connection has to take the
        // mark back before letting it go.
        device->SetEventSink(nullptr);
        device->SetInUse(false);
        m_ownedDevice.reset();
        qDebug().noquote() << QStringLiteral("OhausBalanceDriver failed to connect to ") + name;
        return false;
    }
    m_oldProtocol = false;
    // The sink is in place before notifications are switched on, so the first reply has somewhere
    // to go.
    device->SetEventSink(this);
    m_device = device;
    device->SetNotify(kCharacteristic, true);
    // A connected device is never pruned from its scanner's list.
    device->SetInUse(false);
    start(QThread::InheritPriority);
    return true;
}

bool OhausBalanceDriver::Disconnect()
{
    StopSampling(kStopWaitMs);
    if (isRunning())
        qDebug("Ohaus balance sampling thread does not stop");
    return true;
}

void OhausBalanceDriver::StopSampling(int waitMs)
{
    // Set before the wake-ups below, since the woken threads test it to decide whether to go on
    // waiting.
    m_stop = true;
    if (m_port) {
        m_port->StopRecvThread();
    } else if (IBalanceBleDevice* device = m_device.exchange(nullptr)) {
        device->Disconnect();
        device->SetEventSink(nullptr);
    }
    {
        // The mutex is taken just to wake: the waiting thread holds it from its test of m_stop
        // until it sleeps, so the wake cannot fall between the two and be lost. The reply mutex
        // below serves the same purpose.
        QMutexLocker lock(&m_autoPrintMutex);
        m_autoPrintCondition.wakeAll();
    }
    {
        QMutexLocker lock(&m_replyMutex);
        m_replyCondition.wakeAll();
    }
    wait(ulong(waitMs));
}

// ---- Commands -------------------------------------------------------------------

void OhausBalanceDriver::PauseMs(double ms)
{
    // Rounded up, so that a fraction of a millisecond does not shorten the pause. The sleeps last
    // at most 10 ms each, which is how soon a stop is noticed.
    QDeadlineTimer deadline(qint64(std::ceil(ms)));
    while (!m_stop && !deadline.hasExpired())
        SleepMilliseconds(int(std::min<qint64>(10, std::max<qint64>(1, deadline.remainingTime()))));
}

// The device pointer is loaded once into a local, because the transport's thread may clear
// m_device between the test and the call.
bool OhausBalanceDriver::WriteFrame(const QByteArray& frame)
{
    if (m_port)
        return m_port->WriteData(frame.constData(), frame.size());
    if (IBalanceBleDevice* device = m_device.load())
        return device->Write(kCharacteristic, frame, false);
    return false;
}

bool OhausBalanceDriver::SendCommand(const QString& command, QString* reply)
{
    // Held until the reply is in or has timed out, so a second caller waits and cannot take this
    // command's answer.
    QMutexLocker commandLock(&m_commandMutex);
    // If the last command left 150 ms ago, the pause is 50 ms. The time is noted after the write,
    // so a slow write does not eat into the spacing.
    const double since = NowMs() - m_lastCommandMs;
    if (since < kCommandSpacingMs)
        PauseMs(kCommandSpacingMs - since);
    const bool ble = !m_port;
    // Only the old protocol on a serial port ends a command with a bare "\r"; everything else gets
    // "\r\n".
    const QByteArray frame = command.toUtf8() + (m_oldProtocol && !ble ? "\r" : "\r\n");
    if (!reply) {
        const bool ok = WriteFrame(frame);
        m_lastCommandMs = NowMs();
        return ok;
    }
    // The reply text is registered before the command leaves, so a quick
    // answer cannot pass by unseen.
    QMutexLocker replyLock(&m_replyMutex);
    reply->clear();
    m_pendingReply = reply;
    m_replied = false;
    // Released during the write so that the receive thread can deliver an answer at once.
    // m_replied keeps an answer that arrives before the wait begins.
    replyLock.unlock();
    bool ok = WriteFrame(frame);
    m_lastCommandMs = NowMs();
    replyLock.relock();
    if (ok) {
        QDeadlineTimer deadline(kReplyTimeoutMs);
        // The loop tests m_replied again after each wake, since a condition may wake without cause
        // and StopSampling wakes it too.
        while (!m_replied && !m_stop && !deadline.hasExpired())
            m_replyCondition.wait(&m_replyMutex, deadline);
        if (!m_replied) {
            if (!m_stop)
                qDebug("Timed out waiting for Ohaus response");
            ok = false;
        }
    }
    // The pointer leads to the caller's string, so it is cleared under the lock before returning;
    // a line that comes later is dropped by DeliverReply.
    m_pendingReply = nullptr;
    return ok;
}

bool OhausBalanceDriver::ReadWeight(double* grams)
{
    QString reply;
    return SendCommand(QStringLiteral("P"), &reply) && ParseWeight(reply, grams);
}

bool OhausBalanceDriver::Tare()
{
    return SendCommand(QStringLiteral("T"), nullptr);
}

// After a timeout the text is set to an empty string and the result is false.
bool OhausBalanceDriver::GetVersion(QString* text)
{
    QString reply;
    const bool ok = SendCommand(m_oldProtocol ? QStringLiteral("V") : QStringLiteral("PV"), &reply);
    if (text)
        *text = reply;
    return ok;
}

// Mode 3 is sent as "3M".
bool OhausBalanceDriver::SetMode(int mode)
{
    return SendCommand(QString::number(mode) + QLatin1Char('M'), nullptr);
}

// Runs on the receive thread. The reply mutex keeps the waiting caller's string alive while it is
// written; without a waiting command the line is dropped.
void OhausBalanceDriver::DeliverReply(const QString& text)
{
    QMutexLocker lock(&m_replyMutex);
    if (m_pendingReply) {
        *m_pendingReply = text;
        m_replied = true;
    }
    m_replyCondition.wakeOne();
}

// ---- Weights --------------------------------------------------------------------

bool OhausBalanceDriver::ParseWeight(const QString& reply, double* grams)
{
    // "  -12.5 g" is trimmed, loses its sign, and splits at the blank into 12.5 and "g", giving
    // -12.5. "2 oz" gives 2 * 28.3495 = 56.699.
    QString text = reply.trimmed();
    bool negative = false;
    // The sign is taken off by hand because blanks may stand between it and the digits, as in "-
    // 12.5 g".
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1).trimmed();
    }
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank <= 0)
        return false;
    bool ok = false;
    // The C locale reads the point as the decimal sign whatever the user's settings are.
    double value = QLocale::c().toDouble(text.left(blank), &ok);
    if (!ok || !std::isfinite(value))
        return false;
    const QString unit = text.mid(blank + 1).trimmed().toLower();
    if (negative)
        value = -value;
    double factor = 1.0;
    for (const OhausUnitFactor& f : kOhausFactors) {
        if (unit.contains(QLatin1String(f.unit))) {
            factor = f.grams;
            break;
        }
    }
    if (grams)
        *grams = value * factor;
    return true;
}

int OhausBalanceDriver::ParseUnit(const QString& text)
{
    const QString unit = text.toLower();
    if (unit.contains(QLatin1Char('g')))
        return kUnitGrams;
    // Tested before "oz", which "ozt" also contains.
    if (unit.contains(QLatin1String("ozt")))
        return kUnitTroyOunces;
    if (unit.contains(QLatin1String("oz")))
        return kUnitOunces;
    if (unit.contains(QLatin1String("lb")))
        return kUnitPounds;
    if (unit.contains(QLatin1String("dwt")))
        return kUnitPennyweights;
    if (unit.contains(QLatin1String("pcs")))
        return kUnitPieces;
    return kUnitUnknown;
}

bool OhausBalanceDriver::StartAutoPrint(int seconds)
{
    QMutexLocker lock(&m_autoPrintMutex);
    m_autoPrint = true;
    m_interval = seconds;
    // Started at 1000 ms with 5 seconds, it prints at once and is next due at 6000 ms. An interval
    // of zero or less prints nothing.
    m_nextDueMs = NowMs() + seconds * 1000.0;
    m_printNow = true;
    m_autoPrintCondition.wakeAll();
    return true;
}

bool OhausBalanceDriver::StopAutoPrint()
{
    QMutexLocker lock(&m_autoPrintMutex);
    m_autoPrint = false;
    // Drops a first print not yet begun. One already under way still queues its weight.
    m_printNow = false;
    m_autoPrintCondition.wakeAll();
    return true;
}

void OhausBalanceDriver::TakeSamples(QVector<double>& list)
{
    // Copying and clearing under one lock means a weight appended meanwhile is neither lost nor
    // handed out twice.
    QMutexLocker lock(&m_samplesMutex);
    list += m_samples;
    m_samples.clear();
}

void OhausBalanceDriver::run()
{
    SendCommand(m_oldProtocol ? QStringLiteral("0A") : QStringLiteral("0P"), nullptr);
    while (!m_stop) {
        bool print = false;
        {
            QMutexLocker lock(&m_autoPrintMutex);
            while (!m_stop) {
                const bool printing = m_autoPrint && m_interval > 0;
                if (m_printNow) {
                    // Auto print just started: the first weight at once.
                    m_printNow = false;
                    print = printing;
                    break;
                }
                if (!printing) {
                    // No time limit: StartAutoPrint, StopAutoPrint and StopSampling each wake it.
                    m_autoPrintCondition.wait(&m_autoPrintMutex);
                    continue;
                }
                // A print that ran late is followed by the next at once.
                const double remaining = m_nextDueMs - NowMs();
                if (remaining <= 0.0) {
                    // Counted from the due time, not from now, so delays do not add up: a print
                    // due at 6000 ms but made at 6300 is still followed by one at 11000.
                    m_nextDueMs += m_interval * 1000.0;
                    print = true;
                    break;
                }
                // With 120 ms left the waits are about 50, 50 and 20 ms. Rounding up keeps a
                // remainder such as 0.4 ms from becoming a wait of zero that spins.
                m_autoPrintCondition.wait(&m_autoPrintMutex,
                                          ulong(std::ceil(std::min(remaining, kOhausWaitSliceMs))));
            }
        }
        if (!print || m_stop)
            continue;
        // A failed or unreadable print queues nothing: no weight is no 0 g.
        double grams = 0.0;
        // The auto-print mutex is free by now, so starting or stopping auto print need not wait
        // for the balance's answer.
        if (ReadWeight(&grams)) {
            QMutexLocker lock(&m_samplesMutex);
            m_samples.append(grams);
        }
    }
}

// ---- Received bytes and device events -------------------------------------------

void OhausBalanceDriver::OnRecvData(const char* bytes, int length)
{
    m_assembler.Feed(bytes, length, [this](const QString& line) { DeliverReply(line); });
}

void OhausBalanceDriver::OnPortError(int code)
{
    OnRequestFailed(code);
}

void OhausBalanceDriver::OnConnected() {}

void OhausBalanceDriver::OnDisconnected(int code)
{
    // The exchange lets either this or StopSampling take the device, not both. The sampling thread
    // runs on, but without a port or device its writes fail and queue nothing.
    if (IBalanceBleDevice* device = m_device.exchange(nullptr))
        device->SetEventSink(nullptr);
    if (IOhausBalanceEvents* handler = m_handler.load())
        handler->OnInterfaceDisconnected(code);
}

void OhausBalanceDriver::OnRecvData(quint32 characteristic, const char* bytes, int length)
{
    Q_UNUSED(characteristic);
    OnRecvData(bytes, length);
}

void OhausBalanceDriver::OnRequestFailed(int code)
{
    if (IOhausBalanceEvents* handler = m_handler.load())
        handler->OnError(code);
}

void OhausBalanceDriver::OnError(int a, int b)
{
    if (IOhausBalanceEvents* handler = m_handler.load())
        handler->OnDeviceError(a, b);
}
