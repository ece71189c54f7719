/*
 * Plays a balance that host code talks to over an in-memory line, a pseudo terminal or either of
 * two Bluetooth LE device classes. The three routes feed ProcessLocked, which joins incoming bytes
 * in one shared buffer, logs each finished command and returns the reply text. State shared
 * between threads sits behind m_mutex, and replies go out after it is released, because a receiver
 * may send its next command from inside the callback and the mutex is not recursive. The nested
 * devices hold a reference to the emulator, so it must outlive them.
 */
#include "emulators/BalanceEmulator.h"

#include "emulators/DetachedCopy.h"

#include <QMutexLocker>
#include <QThread>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The balance's Bluetooth LE device: commands written to its characteristic
// are answered through the driver's sink, on the writer's thread.
class BalanceEmulator::BleDevice : public IBalanceBleDevice
{
public:
    explicit BleDevice(BalanceEmulator& balance) : m_balance(balance) {}
    ~BleDevice() override
    {
        // The emulator keeps a bare pointer to the driver's sink, so it is cleared here before the
        // driver's side can go away.
        QMutexLocker lock(&m_balance.m_mutex);
        m_balance.m_bleSink = nullptr;
    }

    bool Connect(int) override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        return !m_balance.m_refuseBle;
    }
    void Disconnect() override {}
    void SetEventSink(Events* sink) override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        m_balance.m_bleSink = sink;
    }
    bool SetNotify(quint32 characteristic, bool on) override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        // Switching on is logged, repeats included; switching off removes nothing, so the list is
        // a history and not the current state.
        if (on)
            m_balance.m_notified.append(characteristic);
        return true;
    }
    bool Write(quint32 characteristic, const QByteArray& bytes, bool) override
    {
        QByteArray reply;
        {
            QMutexLocker lock(&m_balance.m_mutex);
            if (characteristic != 0x6EC399CD)
                return false;
            // Bluetooth has no rate or stop bits to get wrong, so the line counts as right.
            reply = m_balance.ProcessLocked(bytes, true);
        }
        // The sink runs inside this call, before Write returns, and after the inner scope has
        // released the lock that DeliverToBle takes again.
        if (!reply.isEmpty())
            m_balance.DeliverToBle(reply);
        return true;
    }
    void SetInUse(bool inUse) override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        m_balance.m_bleInUse = inUse;
    }

private:
    BalanceEmulator& m_balance;
};

// The same balance as a scanner's device: what a Bluetooth LE scanner holds
// and the balance driver reaches through its link.
class BalanceEmulator::ScannerDevice : public IBLEDevice
{
public:
    ScannerDevice(BalanceEmulator& balance, const QString& name) : IBLEDevice(name, 18), m_balance(balance) {}
    ~ScannerDevice() override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        // A newer device may have taken the place already; an older one that dies later must leave
        // that registration alone.
        if (m_balance.m_scannerDevice == this)
            m_balance.m_scannerDevice = nullptr;
    }

    bool Connect(int) override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        m_connected = !m_balance.m_refuseBle;
        SetConnectedMark(m_connected);
        return m_connected;
    }
    bool Disconnect() override
    {
        m_connected = false;
        SetConnectedMark(false);
        return true;
    }
    bool IsConnected() const override { return m_connected; }
    bool SetNotify(quint32 characteristic, bool on) override
    {
        QMutexLocker lock(&m_balance.m_mutex);
        if (on)
            m_balance.m_notified.append(characteristic);
        return true;
    }
    bool SendData(quint32 characteristic, const quint8* bytes, int length, bool) override
    {
        QByteArray reply;
        {
            QMutexLocker lock(&m_balance.m_mutex);
            // Unlike BleDevice, this face refuses data until a Connect has succeeded.
            if (characteristic != 0x6EC399CD || !m_connected)
                return false;
            reply = m_balance.ProcessLocked(QByteArray(reinterpret_cast<const char*>(bytes), length), true);
        }
        if (!reply.isEmpty())
            m_balance.DeliverToBle(reply);
        return true;
    }

private:
    BalanceEmulator& m_balance;
    // Atomic because IsConnected and Disconnect use it without taking the emulator's mutex.
    std::atomic<bool> m_connected{false};
};

BalanceEmulator::BalanceEmulator(bool oldProtocol) : m_oldProtocol(oldProtocol)
{
    m_timer.start();
}

BalanceEmulator::~BalanceEmulator()
{
    // The order matters: the thread uses both descriptors, so it is told to stop and joined before
    // they are closed. Its poll waits 5 ms at most, which keeps the join short.
    m_stopPty = true;
    if (m_ptyThread.joinable())
        m_ptyThread.join();
    if (m_ptyMaster >= 0)
        ::close(m_ptyMaster);
    if (m_ptySlave >= 0)
        ::close(m_ptySlave);
}

void BalanceEmulator::SetSerialSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}

void BalanceEmulator::SetLineCheck(LineCheck check)
{
    QMutexLocker lock(&m_mutex);
    m_lineCheck = std::move(check);
}

void BalanceEmulator::ReceiveSerial(const QByteArray& written)
{
    Sink sink;
    QByteArray reply;
    {
        QMutexLocker lock(&m_mutex);
        // The check runs with the mutex held, so it must not call back into the emulator. With no
        // check set, the line counts as right.
        const bool lineOk = !m_lineCheck || m_lineCheck();
        reply = ProcessLocked(written, lineOk);
        sink = m_sink;
    }
    if (sink && !reply.isEmpty())
        sink(reply);
}

// The caller holds m_mutex. Bytes without a "\r" stay in m_pending, so a command may arrive split
// over several writes. For "P\r\nT", "P" is logged and answered, the leftover "\n" is dropped and
// "T" waits for its "\r".
QByteArray BalanceEmulator::ProcessLocked(const QByteArray& bytes, bool lineOk)
{
    QByteArray reply;
    m_pending.append(bytes);
    for (int end = m_pending.indexOf('\r'); end >= 0; end = m_pending.indexOf('\r')) {
        const QString text = QString::fromUtf8(m_pending.left(end)).remove(QLatin1Char('\n'));
        m_pending.remove(0, end + 1);
        Command command;
        command.text = text;
        command.realMs = m_timer.elapsed();
        command.clockMs = m_clock ? m_clock() : 0.0;
        command.lineOk = lineOk;
        m_commands.append(command);
        // A command that is lost or met with silence is still in the log, but it gets no reply and
        // a "T" does not count as a tare.
        if (!lineOk || m_silent)
            continue;
        if (text == QLatin1String("P")) {
            // A queued line is used up by one "P"; once the queue is empty the weight line
            // repeats. The line end is added here, so stored lines go without one.
            reply += (m_printLines.isEmpty() ? m_weight : m_printLines.takeFirst()) + "\r\n";
        } else if (text == QLatin1String("V") || text == QLatin1String("PV")) {
            reply += m_version + "\r\n";
        } else if (text == QLatin1String("T")) {
            ++m_tares;
        }
    }
    // A "\n" after the last "\r" belongs to that command.
    if (m_pending.startsWith('\n'))
        m_pending.remove(0, 1);
    return reply;
}

// Both sinks receive the bytes if both are set, whichever device the command came through.
void BalanceEmulator::DeliverToBle(const QByteArray& bytes)
{
    // The sink is used outside the lock; the driver detaches only from its
    // own thread or on disconnection, as a real device's transport allows.
    IBalanceBleDevice::Events* sink = nullptr;
    IBLEDeviceEvents* scannerSink = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        sink = m_bleSink;
        scannerSink = m_scannerDevice ? m_scannerDevice->GetEventHandler() : nullptr;
    }
    if (sink)
        sink->OnRecvData(0x6EC399CD, bytes.constData(), bytes.size());
    if (scannerSink)
        scannerSink->OnRecvData(0x6EC399CD, reinterpret_cast<const quint8*>(bytes.constData()), bytes.size());
}

std::unique_ptr<IBLEDevice> BalanceEmulator::CreateScannerDevice(const QString& name)
{
    auto device = std::make_unique<ScannerDevice>(*this, name);
    QMutexLocker lock(&m_mutex);
    // The caller owns the device; this pointer is just for finding its event handler, and the
    // device's destructor clears it.
    m_scannerDevice = device.get();
    return device;
}

std::unique_ptr<IBalanceBleDevice> BalanceEmulator::CreateBleDevice()
{
    return std::make_unique<BleDevice>(*this);
}

void BalanceEmulator::SetRefuseBleConnect(bool refuse)
{
    QMutexLocker lock(&m_mutex);
    m_refuseBle = refuse;
}

void BalanceEmulator::DropBleConnection(int code)
{
    IBalanceBleDevice::Events* sink = nullptr;
    IBLEDeviceEvents* scannerSink = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        sink = m_bleSink;
        scannerSink = m_scannerDevice ? m_scannerDevice->GetEventHandler() : nullptr;
    }
    if (sink)
        sink->OnDisconnected(code);
    if (scannerSink)
        scannerSink->OnDisconnected(code);
}

QVector<quint32> BalanceEmulator::GetNotifiedCharacteristics() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_notified);
}

bool BalanceEmulator::IsBleInUse() const
{
    QMutexLocker lock(&m_mutex);
    return m_bleInUse;
}

void BalanceEmulator::SetWeightLine(const QByteArray& line)
{
    QMutexLocker lock(&m_mutex);
    m_weight = line;
}

void BalanceEmulator::QueuePrintLines(const QVector<QByteArray>& lines)
{
    QMutexLocker lock(&m_mutex);
    m_printLines += lines;
}

void BalanceEmulator::SetVersionLine(const QByteArray& line)
{
    QMutexLocker lock(&m_mutex);
    m_version = line;
}

void BalanceEmulator::SetSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

void BalanceEmulator::SetClockSource(std::function<double()> clockMs)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clockMs);
}

QVector<BalanceEmulator::Command> BalanceEmulator::GetCommands() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_commands);
}

// Matches the whole command text, without its "\r" and "\n", and keeps the order of arrival.
QVector<BalanceEmulator::Command> BalanceEmulator::GetCommands(const QString& text) const
{
    QMutexLocker lock(&m_mutex);
    QVector<Command> chosen;
    for (const Command& command : m_commands)
        if (command.text == text)
            chosen.append(command);
    return chosen;
}

int BalanceEmulator::GetTareCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_tares;
}

QString BalanceEmulator::ServeOnPty()
{
    // Non-blocking, so that a read or write in ServePty cannot hold the thread past a stop
    // request. On a failure below, the descriptor stays in the member and the destructor closes
    // it.
    m_ptyMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_ptyMaster < 0 || grantpt(m_ptyMaster) != 0 || unlockpt(m_ptyMaster) != 0)
        return QString();
    const char* name = ptsname(m_ptyMaster);
    if (!name)
        return QString();
    // A slave handle of our own reads back the line the host set.
    m_ptySlave = ::open(name, O_RDWR | O_NOCTTY);
    // Started last, since the thread reads both descriptors without a lock. Serve once per
    // emulator: assigning over a thread that is still joinable terminates the program.
    m_ptyThread = std::thread([this] { ServePty(); });
    return QString::fromLocal8Bit(name);
}

bool BalanceEmulator::PtyLineOk() const
{
    termios line{};
    // Settings that cannot be read count as a wrong line, so commands are logged but not answered.
    if (m_ptySlave < 0 || tcgetattr(m_ptySlave, &line) != 0)
        return false;
    const speed_t wanted = m_oldProtocol ? B2400 : B9600;
    const bool twoStops = (line.c_cflag & CSTOPB) != 0;
    // Two stop bits must go with the old protocol and one with the new: 9600 with CSTOPB set has
    // the right rate for the new protocol, yet fails.
    return cfgetospeed(&line) == wanted && twoStops == m_oldProtocol;
}

void BalanceEmulator::ServePty()
{
    while (!m_stopPty) {
        pollfd wait{m_ptyMaster, POLLIN, 0};
        poll(&wait, 1, 5);
        char chunk[256];
        const ssize_t n = ::read(m_ptyMaster, chunk, sizeof chunk);
        // No data and a read error are treated alike: the loop goes round and looks at the stop
        // flag again.
        if (n <= 0)
            continue;
        QByteArray reply;
        {
            // Taken as the bytes are read, so the host's settings at that moment decide, not those
            // at the time the reply is written.
            const bool lineOk = PtyLineOk();
            QMutexLocker lock(&m_mutex);
            reply = ProcessLocked(QByteArray(chunk, int(n)), lineOk);
        }
        // The terminal may take part of a reply. If 10 of the 14 bytes of the default weight line
        // go out, the next write starts at byte 10 with 4 left. The stop flag ends the wait for a
        // host that never reads.
        for (int at = 0; at < reply.size() && !m_stopPty;) {
            const ssize_t put = ::write(m_ptyMaster, reply.constData() + at, size_t(reply.size() - at));
            if (put > 0)
                at += int(put);
            else
                QThread::msleep(1);
        }
    }
}
