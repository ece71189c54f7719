#pragma once

#include "Transports/IRfcommConnection.h"

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

class QBluetoothSocket;
class QThread;

// An RFCOMM connection through Qt's Bluetooth socket to the Serial Port
// Profile service (00001101-0000-1000-8000-00805F9B34FB). The socket lives on
// a thread of its own with an event loop; what arrives is buffered, so a
// read on any thread waits on the buffer with its time-out.
class QtRfcommConnection : public IRfcommConnection
{
public:
    static constexpr int kConnectTimeoutMs = 20000;

    QtRfcommConnection();
    ~QtRfcommConnection() override;

    bool Connect(const QString& address, int* error) override;
    void Close() override;
    bool IsConnected() const override;
    bool Read(void* buffer, int length, int* received, int timeoutMs) override;
    bool Write(const void* data, int length) override;

private:
    // Guards the socket's life against a write under way.
    QMutex m_socketMutex;
    std::unique_ptr<QThread> m_thread;
    QBluetoothSocket* m_socket = nullptr; // lives on m_thread
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QByteArray m_received;
    bool m_connected = false;
    bool m_ended = false;
    int m_error = 0;
};
