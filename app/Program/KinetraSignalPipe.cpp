/*
 * Turns SIGTERM and SIGINT into a Qt signal by way of a socket pair. The handler writes the signal
 * number as one byte to m_fds[0]; the notifier on m_fds[1] wakes the event loop, and ReadPipe
 * drains the bytes, records the newest and emits it. The handler is static, so it finds its end
 * through g_writeEnd, which also tells a second instance that the place is taken.
 */
#include "Program/KinetraSignalPipe.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the installed pipe, for the handler; -1 while none is.
volatile sig_atomic_t g_writeEnd = -1;

} // namespace

KinetraSignalPipe::KinetraSignalPipe(QObject* parent) : QObject(parent) {}

KinetraSignalPipe::~KinetraSignalPipe()
{
    // The old handlers return before the descriptors close, so a signal arriving meanwhile is not
    // written to a closed one.
    if (m_installed) {
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        g_writeEnd = -1;
    }
    delete m_notifier;
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool KinetraSignalPipe::Install()
{
    if (m_installed)
        return true;
    if (g_writeEnd >= 0) {
        qWarning() << "Another signal pipe is installed";
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        qWarning() << "Cannot make the signal pipe, errno" << errno;
        return false;
    }
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadPipe(); });

    // Set before the first sigaction, so that a signal arriving at once already finds its
    // descriptor.
    g_writeEnd = m_fds[0];
    struct sigaction action = {};
    action.sa_handler = &KinetraSignalPipe::Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &m_oldTerm) != 0) {
        g_writeEnd = -1;
        return false;
    }
    if (::sigaction(SIGINT, &action, &m_oldInt) != 0) {
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        g_writeEnd = -1;
        return false;
    }
    m_installed = true;
    return true;
}

void KinetraSignalPipe::Handler(int signalNumber)
{
    // The write may change errno while the interrupted code is about to read it.
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request to quit: nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void KinetraSignalPipe::ReadPipe()
{
    unsigned char bytes[16];
    int last = 0;
    // Several signals may share one wake-up, so this reads until the non-blocking socket is empty;
    // of the bytes 15 and 2, only 2 is reported.
    for (;;) {
        const ssize_t count = ::read(m_fds[1], bytes, sizeof bytes);
        if (count <= 0)
            break;
        last = bytes[count - 1];
    }
    if (last == 0)
        return;
    m_lastSignal = last;
    qDebug() << "Signal" << last << "received; ending the event loop";
    emit SignalReceived(last);
}
