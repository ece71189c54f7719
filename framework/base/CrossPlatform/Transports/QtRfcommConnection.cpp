/*
 * Gives callers on ordinary threads a blocking serial-port-profile connection over a
 * QBluetoothSocket that lives on its own thread. The socket's signals fill m_received and the
 * state flags under m_mutex and wake m_changed, on which Connect and Read wait. m_socketMutex
 * guards the socket and its thread, and is taken before m_mutex where both are needed. The signal
 * handlers take only m_mutex, so a blocking call into the socket's thread can finish while the
 * caller holds m_socketMutex.
 */
#include "Transports/QtRfcommConnection.h"

#include <QBluetoothAddress>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstring>

QtRfcommConnection::QtRfcommConnection() = default;

QtRfcommConnection::~QtRfcommConnection()
{
    Close();
}

bool QtRfcommConnection::Connect(const QString& address, int* error)
{
    Close();
    {
        QMutexLocker lock(&m_mutex);
        // Reset after Close, which marks the connection as ended when there was one.
        m_received.clear();
        m_connected = false;
        m_ended = false;
        m_error = 0;
    }
    QMutexLocker socketLock(&m_socketMutex);
    m_thread = std::make_unique<QThread>();
    m_thread->start();
    m_socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
    m_socket->moveToThread(m_thread.get());
    QBluetoothSocket* socket = m_socket;
    // The socket as context object makes the handlers run on its thread.
    QObject::connect(socket, &QBluetoothSocket::connected, socket, [this] {
        QMutexLocker lock(&m_mutex);
        m_connected = true;
        m_changed.wakeAll();
    });
    QObject::connect(socket, &QBluetoothSocket::readyRead, socket, [this, socket] {
        const QByteArray bytes = socket->readAll();
        QMutexLocker lock(&m_mutex);
        m_received.append(bytes);
        m_changed.wakeAll();
    });
    QObject::connect(socket, &QBluetoothSocket::disconnected, socket, [this] {
        QMutexLocker lock(&m_mutex);
        m_connected = false;
        m_ended = true;
        m_changed.wakeAll();
    });
    QObject::connect(socket, QOverload<QBluetoothSocket::SocketError>::of(&QBluetoothSocket::error), socket,
                     [this](QBluetoothSocket::SocketError code) {
                         QMutexLocker lock(&m_mutex);
                         m_error = int(code);
                         m_connected = false;
                         m_ended = true;
                         m_changed.wakeAll();
                     });
    const QBluetoothAddress target(address);
    // Queued to the socket's thread, where the socket has to be used. The handlers are connected
    // already, so no result is missed.
    QMetaObject::invokeMethod(socket, [socket, target] {
        socket->connectToService(target, QBluetoothUuid(QBluetoothUuid::SerialPort));
    });
    bool connected = false;
    {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(kConnectTimeoutMs);
        while (!m_connected && !m_ended && !deadline.hasExpired())
            m_changed.wait(&m_mutex, deadline);
        connected = m_connected;
        // After a plain timeout no error was reported and m_error is still 0, so the unknown-error
        // code stands in.
        if (!connected && error)
            *error = m_error != 0 ? m_error : int(QBluetoothSocket::UnknownSocketError);
    }
    // Close takes this mutex itself and it is not recursive, so holding on to it would deadlock.
    socketLock.unlock();
    if (!connected)
        Close();
    return connected;
}

void QtRfcommConnection::Close()
{
    QMutexLocker socketLock(&m_socketMutex);
    if (!m_thread)
        return;
    QBluetoothSocket* socket = m_socket;
    m_socket = nullptr;
    // The socket is deleted on its own thread, and the call waits for that before the thread is
    // told to quit. Calling Close from that thread would deadlock.
    QMetaObject::invokeMethod(
        socket,
        [socket] {
            // Cuts the signal connections first, so abort() runs none of the handlers above.
            socket->disconnect();
            socket->abort();
            delete socket;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    QMutexLocker lock(&m_mutex);
    m_connected = false;
    // Releases a Read that is waiting. Bytes already received stay readable until the next
    // Connect.
    m_ended = true;
    m_changed.wakeAll();
}

bool QtRfcommConnection::IsConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

// With 10 bytes held and a length of 4, three calls give 4, 4 and 2. A timeout returns true with 0
// received; false means the connection has ended and nothing is left. A negative timeout counts as
// 0.
bool QtRfcommConnection::Read(void* buffer, int length, int* received, int timeoutMs)
{
    if (received)
        *received = 0;
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    while (m_received.isEmpty() && !m_ended && !deadline.hasExpired())
        m_changed.wait(&m_mutex, deadline);
    const int n = std::min(length, int(m_received.size()));
    std::memcpy(buffer, m_received.constData(), size_t(n));
    m_received.remove(0, n);
    if (received)
        *received = n;
    // What came before the end is still handed out.
    return n > 0 || !m_ended;
}

bool QtRfcommConnection::Write(const void* data, int length)
{
    QMutexLocker socketLock(&m_socketMutex);
    QBluetoothSocket* socket = m_socket;
    if (!socket || !IsConnected())
        return false;
    const QByteArray bytes(static_cast<const char*>(data), length);
    qint64 written = -1;
    // Blocking, so the reference to written stays valid until the socket's thread has set it. A
    // partial write counts as failure.
    QMetaObject::invokeMethod(
        socket, [socket, bytes, &written] { written = socket->write(bytes); }, Qt::BlockingQueuedConnection);
    return written == length;
}
