/*
 * Runs a serial-style link over a Bluetooth connection picked by device name. OpenPort looks the
 * name up through the backend, pairs if needed, connects a new connection and only then stores it
 * in m_connection. ReadData and WriteData copy that shared pointer under m_mutex and transfer
 * outside the lock, so a transfer under way keeps its connection object alive while ClosePort
 * takes it away.
 */
#include "Transports/BTSocket.h"

#include "Transports/BlueZScanner.h"
#include "Transports/IBlueZBackend.h"
#include "Transports/IRfcommConnection.h"

#include <QDebug>
#include <QMutexLocker>

BTSocket::BTSocket(std::shared_ptr<IBlueZBackend> backend, ConnectionCreator connectionCreator)
    : m_backend(std::move(backend)), m_connectionCreator(std::move(connectionCreator))
{
}

BTSocket::~BTSocket()
{
    ClosePort();
}

bool BTSocket::OpenPort(const QString& name)
{
    // The old link goes first, so any failure below leaves the port closed with an empty name.
    ClosePort();
    if (!m_backend)
        return false;
    BlueZDeviceEntry device;
    if (!BlueZScanner::FindListedDevice(*m_backend, name, &device)) {
        qDebug().noquote() << QStringLiteral("BTSocket::OpenPort: Could not find device ") + name;
        return false;
    }
    if (!device.paired) {
        QString error;
        const bool paired = m_backend->Pair(device.path, QString::fromLatin1(kPin), &error);
        qDebug().noquote() << QStringLiteral("Authenticating Bluetooth device: ") + name +
                                  QStringLiteral(" (err=") + (paired ? QStringLiteral("0") : error) +
                                  QStringLiteral(")");
        if (!paired)
            return false;
    }
    std::shared_ptr<IRfcommConnection> connection = m_connectionCreator ? m_connectionCreator() : nullptr;
    if (!connection) {
        qDebug("Error 0x%08x creating bluetooth socket", 0u);
        return false;
    }
    int error = 0;
    // A connection that fails here never reaches m_connection, where ClosePort would find it, so
    // it is closed on the spot.
    if (!connection->Connect(device.address, &error)) {
        qDebug("Error 0x%08x connecting to bluetooth socket", unsigned(error));
        connection->Close();
        return false;
    }
    // Locked only for the swap: pairing and connecting may block, and IsOpen and GetPortName must
    // not wait for them.
    QMutexLocker lock(&m_mutex);
    m_connection = std::move(connection);
    m_portName = name;
    return true;
}

bool BTSocket::IsOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_connection && m_connection->IsConnected();
}

void BTSocket::ClosePort()
{
    std::shared_ptr<IRfcommConnection> connection;
    {
        QMutexLocker lock(&m_mutex);
        // The move leaves m_connection null, so closing twice, or destroying a closed port, does
        // nothing more.
        connection = std::move(m_connection);
        m_portName.clear();
    }
    if (connection)
        connection->Close();
}

QString BTSocket::GetPortName() const
{
    QMutexLocker lock(&m_mutex);
    return m_portName;
}

bool BTSocket::ReadData(void* buffer, int length, int* received, int timeoutMs)
{
    if (received)
        *received = 0;
    std::shared_ptr<IRfcommConnection> connection;
    {
        QMutexLocker lock(&m_mutex);
        connection = m_connection;
    }
    if (!connection || !buffer || length < 0)
        return false;
    return connection->Read(buffer, length, received, timeoutMs);
}

bool BTSocket::WriteData(const void* buffer, int length)
{
    std::shared_ptr<IRfcommConnection> connection;
    {
        QMutexLocker lock(&m_mutex);
        connection = m_connection;
    }
    // A null buffer is accepted only with length 0; ReadData refuses null at any length.
    if (!connection || (!buffer && length > 0) || length < 0)
        return false;
    return connection->Write(buffer, length);
}
