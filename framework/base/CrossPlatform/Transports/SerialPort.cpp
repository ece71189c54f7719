/*
 * Opens a tty by name, sets up its line and moves bytes through it, with an optional thread that
 * pushes arriving bytes to a sink. OpenPort puts the tty in raw mode at the speed it had;
 * SetParams, called on an open port, then sets frame and speed through ApplyLine. The port mutex
 * is not recursive: public calls take it, while ReadLocked and CloseLocked expect it held. The
 * descriptor is atomic, with -1 for closed, so IsOpen needs no lock. A failed read on the receive
 * thread closes the port, tells the sink and ends the thread.
 */
#include "Transports/SerialPort.h"

#include "Transports/ISerialPortEvents.h"
#include "Transports/SerialLineSettings.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kernel's termios with free input and output rates (its "termios2"),
// spelt out here because its header clashes with the C library's termios.
struct KernelTermios
{
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
// The request number encodes the size of the struct, so a changed field in KernelTermios would
// give a call the kernel does not know.
constexpr unsigned long kGetKernelTermios = _IOR('T', 0x2A, KernelTermios);
constexpr unsigned long kSetKernelTermios = _IOW('T', 0x2B, KernelTermios);
constexpr tcflag_t kKernelBaudMask = 0010017;
constexpr tcflag_t kKernelFreeBaud = 0010000;

// The line settings in raw mode, then the free rate when the rate has no
// standard code, read back: a line that refuses the speed fails.
bool ApplyLine(int fd, int baud, int parity, int dataBits, int stopBits)
{
    termios line{};
    if (tcgetattr(fd, &line) != 0)
        return false;
    const bool standard = SerialLineSettings::Fill(&line, baud, parity, dataBits, stopBits);
    if (tcsetattr(fd, TCSANOW, &line) != 0)
        return false;
    // The frame is already on the line by now; this second step reads the kernel's record back and
    // changes the speed alone, so it has to follow tcsetattr.
    if (!standard) {
        KernelTermios freeRate{};
        if (ioctl(fd, kGetKernelTermios, &freeRate) != 0)
            return false;
        // The old rate code has to be cleared first, as its bits would otherwise mix with the
        // free-rate mark; for 250000 baud the mark goes in and both speed fields hold 250000.
        freeRate.c_cflag &= ~kKernelBaudMask;
        freeRate.c_cflag |= kKernelFreeBaud;
        freeRate.c_ispeed = speed_t(baud);
        freeRate.c_ospeed = speed_t(baud);
        if (ioctl(fd, kSetKernelTermios, &freeRate) != 0)
            return false;
    }
    // tcsetattr succeeds when any one change was made: the speed must have.
    termios check{};
    if (tcgetattr(fd, &check) != 0)
        return false;
    if (standard && cfgetospeed(&check) != cfgetospeed(&line))
        return false;
    if (!standard) {
        KernelTermios freeRate{};
        if (ioctl(fd, kGetKernelTermios, &freeRate) != 0 || freeRate.c_ospeed != speed_t(baud))
            return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    // Lines a pseudo terminal or a three-wire adapter lacks are not a fault.
    ioctl(fd, TIOCMBIS, &lines);
    return true;
}

} // namespace

SerialPort::SerialPort() = default;

SerialPort::SerialPort(const QString& description, const QString& portName)
    : m_description(description), m_portName(portName)
{
}

SerialPort::~SerialPort()
{
    // Runs before closing, so that the thread does not take the closed descriptor for a failed
    // read and report it to the sink.
    StopRecvThread();
    ClosePort();
}

QString SerialPort::DevicePath(const QString& name)
{
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

bool SerialPort::Open()
{
    // Works on a copy of the name, because OpenPort closes the port first and that clears
    // m_portName.
    const QString name = GetPortName();
    return !name.isEmpty() && OpenPort(name);
}

bool SerialPort::OpenPort(const QString& name)
{
    // ClosePort takes the mutex itself, so it has to run before the lock below or the call would
    // deadlock.
    ClosePort();
    QMutexLocker lock(&m_portMutex);
    const QByteArray path = DevicePath(name).toUtf8();
    // O_NONBLOCK keeps the open from waiting for a carrier and makes later reads and writes return
    // EAGAIN, which ReadLocked and WriteData handle with poll. O_NOCTTY keeps the tty from
    // becoming the controlling terminal, and O_CLOEXEC keeps it out of programs the process
    // starts.
    int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        // Exclusive: no second open of the tty, and no other program holding
        // its advisory lock (the way serial programs agree on a port).
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            // The failure then takes the same path as a failed open: m_fd becomes -1 and the name
            // empty.
            fd = -1;
        } else if (isatty(fd)) {
            ioctl(fd, TIOCEXCL);
            // Bytes pass untouched from the start: no echo, no line editing,
            // no translation; the rate stays until SetParams.
            termios line{};
            if (tcgetattr(fd, &line) == 0) {
                const speed_t speed = cfgetospeed(&line);
                cfmakeraw(&line);
                line.c_cflag |= CLOCAL | CREAD;
                line.c_cc[VMIN] = 0;
                line.c_cc[VTIME] = 0;
                cfsetispeed(&line, speed);
                cfsetospeed(&line, speed);
                tcsetattr(fd, TCSANOW, &line);
            }
        }
    }
    m_fd = fd;
    m_portName = fd >= 0 ? name : QString();
    return fd >= 0;
}

bool SerialPort::IsOpen() const
{
    return m_fd.load() >= 0;
}

bool SerialPort::SetParams(int baud, int parity, int dataBits, int stopBits)
{
    QMutexLocker lock(&m_portMutex);
    const int fd = m_fd;
    if (fd < 0)
        return false;
    if (!SerialLineSettings::IsValid(baud, dataBits, stopBits) ||
        !ApplyLine(fd, baud, parity, dataBits, stopBits)) {
        qDebug().noquote() << QStringLiteral("Serial port %1 refused baud=%2 parity=%3 data=%4 stop=%5")
                                  .arg(m_portName)
                                  .arg(baud)
                                  .arg(parity)
                                  .arg(dataBits)
                                  .arg(stopBits);
        // Calls the locked form, as the mutex is held; it also clears m_portName, so the message
        // above has to come first.
        CloseLocked();
        return false;
    }
    return true;
}

void SerialPort::ClosePort()
{
    QMutexLocker lock(&m_portMutex);
    CloseLocked();
}

void SerialPort::CloseLocked()
{
    // The exchange makes the port count as closed before the descriptor goes away, and a second
    // close finds -1 and does nothing.
    const int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    m_portName.clear();
    // Drops unsent bytes, so that closing does not have to wait for them to drain.
    if (isatty(fd))
        tcflush(fd, TCIOFLUSH);
    ::close(fd);
}

QString SerialPort::GetPortName() const
{
    QMutexLocker lock(&m_portMutex);
    return m_portName;
}

QString SerialPort::GetDescription() const
{
    return m_description;
}

// Blocks until the written bytes have left, with the mutex held, so reads, writes and closing wait
// as long.
void SerialPort::Flush()
{
    QMutexLocker lock(&m_portMutex);
    if (m_fd >= 0)
        tcdrain(m_fd);
}

void SerialPort::PurgeRx()
{
    QMutexLocker lock(&m_portMutex);
    if (m_fd >= 0)
        tcflush(m_fd, TCIFLUSH);
}

void SerialPort::PurgeTx()
{
    QMutexLocker lock(&m_portMutex);
    if (m_fd >= 0)
        tcflush(m_fd, TCOFLUSH);
}

bool SerialPort::ReadData(void* buffer, int length, int* received, int timeoutMs)
{
    QMutexLocker lock(&m_portMutex);
    return ReadLocked(buffer, length, received, timeoutMs);
}

// Does one poll and at most one read, so it returns with the first bytes that come rather than
// waiting for length of them. True with a count of 0 means the time-out passed; false means the
// port is closed, an argument is bad or the line failed, with the cause in m_lastError.
bool SerialPort::ReadLocked(void* buffer, int length, int* received, int timeoutMs)
{
    int count = 0;
    bool ok = false;
    const int fd = m_fd;
    if (fd >= 0 && buffer && length >= 0) {
        pollfd wait{fd, POLLIN, 0};
        int ready = 0;
        do {
            // A negative time-out would make poll wait forever, so it counts as 0. A signal
            // restarts the wait with the full time-out.
            ready = poll(&wait, 1, timeoutMs > 0 ? timeoutMs : 0);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            ok = true;
        } else if (ready > 0 && (wait.revents & POLLIN)) {
            const ssize_t got = ::read(fd, buffer, size_t(length));
            if (got > 0) {
                count = int(got);
                ok = true;
            } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                // The bytes were gone again or a signal came in between; the caller sees it as
                // nothing received yet.
                ok = true;
            } else {
                // Nothing to read although the line said so: it hung up.
                m_lastError = got < 0 ? errno : EIO;
            }
        } else {
            m_lastError = ready < 0 ? errno : EIO;
        }
    } else {
        m_lastError = EBADF;
    }
    // Paces callers that poll with time-out 0.
    if (count == 0 && ok)
        QThread::msleep(1);
    if (received)
        *received = count;
    return ok;
}

// Writes until all bytes are handed to the kernel, under one deadline for the whole call. The
// mutex is held throughout, so a stalled line also holds up reads and closing. On false, part of
// the data may already have gone out.
bool SerialPort::WriteData(const void* buffer, int length)
{
    QMutexLocker lock(&m_portMutex);
    const int fd = m_fd;
    if (fd < 0 || (!buffer && length > 0) || length < 0)
        return false;
    const char* bytes = static_cast<const char*>(buffer);
    int written = 0;
    QDeadlineTimer deadline(kWriteTimeoutMs);
    while (written < length) {
        const ssize_t put = ::write(fd, bytes + written, size_t(length - written));
        if (put > 0) {
            // The line may take a part: if 120 of 300 bytes go, the next write starts at byte 120
            // with 180 left.
            written += int(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Reached when the line took nothing; poll then waits for room only as long as the
        // deadline still allows.
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd wait{fd, POLLOUT, 0};
        if (poll(&wait, 1, int(left)) < 0 && errno != EINTR)
            return false;
        if (wait.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

// Sink and stop flag are set before the start, because run looks at them at once. If the thread
// already runs, start does nothing and just the sink changes. The sink is not owned and has to
// outlive its use by the thread.
bool SerialPort::StartRecvThread(ISerialPortEvents* sink)
{
    m_sink = sink;
    m_stop = false;
    start(QThread::InheritPriority);
    return true;
}

bool SerialPort::StopRecvThread()
{
    // The loop sees the flag after its current read, of at most 100 ms, and any sink call in
    // progress; the 2000 ms wait leaves room for both.
    m_stop = true;
    if (isRunning())
        wait(2000);
    m_sink = nullptr;
    return true;
}

// Reads in chunks of up to 100 bytes until told to stop or until a read fails. The sink gets a
// pointer to the local buffer, valid only during the call, and is called without the port mutex,
// so it may use the port. A port closed elsewhere while the thread runs also ends here, as a
// failed read with EBADF.
void SerialPort::run()
{
    char buffer[kReceiveChunk];
    qDebug().noquote() << QStringLiteral("Start Recv Thread on ") + GetPortName();
    while (!m_stop) {
        int received = 0;
        if (!ReadData(buffer, kReceiveChunk, &received, kReceiveTimeoutMs)) {
            qDebug().noquote() << QStringLiteral("Serial thread recv failed: err=") +
                                      QString::number(m_lastError);
            // Closed before the sink is told, so the sink already finds the port shut and may open
            // it again.
            ClosePort();
            if (ISerialPortEvents* sink = m_sink)
                sink->OnPortError(ISerialPortEvents::kReceiveFailed);
            return;
        }
        if (received > 0) {
            if (ISerialPortEvents* sink = m_sink)
                sink->OnRecvData(buffer, received);
        }
    }
}
