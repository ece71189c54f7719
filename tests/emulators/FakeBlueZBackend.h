/*
 * Gives tests two separate Bluetooth fakes: a service that lists and pairs scripted devices, and a
 * connection whose state sits in a shared Far object. The test keeps one reference to Far and
 * passes another to the connection; Send and Hangup wake a waiting Read, and what the host writes
 * piles up in fromHost. Each fake guards its state with one mutex, so the test and the code under
 * test may run on different threads.
 */
#pragma once

#include "Transports/IBlueZBackend.h"
#include "Transports/IRfcommConnection.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cstring>

// The system's Bluetooth service as a test sets it up: adapters, the devices
// they know, and pairing that succeeds only with the device's PIN. Records
// discovery and pairing calls. Safe on any thread.
class FakeBlueZBackend : public IBlueZBackend
{
public:
    void AddAdapter(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_adapters.append(path);
    }
    // The device and its PIN go in under one lock so that both lists keep the same index. The
    // adapter may be added later; until then GetDevices leaves the device out.
    void AddDevice(const BlueZDeviceEntry& device, const QString& pin = QStringLiteral("7046"))
    {
        QMutexLocker lock(&m_mutex);
        m_devices.append(device);
        m_pins.append(pin);
    }
    QStringList GetPairAttempts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_pairAttempts;
    }
    QStringList GetDiscoveryCalls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_discovery;
    }
    int GetDeviceReads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_deviceReads;
    }

    QStringList GetAdapters() override
    {
        QMutexLocker lock(&m_mutex);
        return m_adapters;
    }
    QVector<BlueZDeviceEntry> GetDevices() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_deviceReads;
        // Devices are known only through an adapter.
        QVector<BlueZDeviceEntry> known;
        for (const BlueZDeviceEntry& d : m_devices) {
            if (m_adapters.contains(d.adapterPath))
                known.append(d);
        }
        return known;
    }
    // The call is recorded before the adapter is checked, so a start on an unknown adapter shows
    // in GetDiscoveryCalls though it returns false.
    bool StartDiscovery(const QString& adapterPath) override
    {
        QMutexLocker lock(&m_mutex);
        m_discovery.append("start " + adapterPath);
        return m_adapters.contains(adapterPath);
    }
    bool StopDiscovery(const QString& adapterPath) override
    {
        QMutexLocker lock(&m_mutex);
        m_discovery.append("stop " + adapterPath);
        return m_adapters.contains(adapterPath);
    }
    // Looks for an entry that matches both path and PIN and marks the stored one, so the next
    // GetDevices reports it as paired. An unknown path and a wrong PIN end in the same error; on
    // success error is left untouched.
    bool Pair(const QString& devicePath, const QString& pin, QString* error) override
    {
        QMutexLocker lock(&m_mutex);
        m_pairAttempts.append(devicePath + " " + pin);
        for (int i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i].path == devicePath && m_pins[i] == pin) {
                m_devices[i].paired = true;
                return true;
            }
        }
        if (error)
            *error = QStringLiteral("org.bluez.Error.AuthenticationFailed");
        return false;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_adapters;
    QVector<BlueZDeviceEntry> m_devices;
    QStringList m_pins;
    QStringList m_pairAttempts;
    QStringList m_discovery;
    int m_deviceReads = 0;
};

// An RFCOMM connection whose far end the test plays: it accepts or refuses
// the connection and feeds bytes; a read waits for them up to its time-out.
class FakeRfcommConnection : public IRfcommConnection
{
public:
    struct Far
    {
        // Guards the connection's m_connected too, so Read can check both ends under one lock.
        QMutex mutex;
        QWaitCondition changed;
        bool refuse = false;
        QString connectedTo;
        QByteArray toHost;
        QByteArray fromHost;
        bool ended = false;
        void Send(const QByteArray& bytes)
        {
            QMutexLocker lock(&mutex);
            toHost.append(bytes);
            changed.wakeAll();
        }
        // Bytes sent before the hang-up stay in toHost and can still be read.
        void Hangup()
        {
            QMutexLocker lock(&mutex);
            ended = true;
            changed.wakeAll();
        }
    };

    explicit FakeRfcommConnection(std::shared_ptr<Far> far) : m_far(std::move(far)) {}

    bool Connect(const QString& address, int* error) override
    {
        QMutexLocker lock(&m_far->mutex);
        if (m_far->refuse) {
            if (error)
                *error = 0x2740; // connection refused
            return false;
        }
        m_far->connectedTo = address;
        m_connected = true;
        return true;
    }
    void Close() override
    {
        QMutexLocker lock(&m_far->mutex);
        m_connected = false;
        // Frees a Read waiting on another thread, which then returns false instead of sitting out
        // its time-out.
        m_far->changed.wakeAll();
    }
    bool IsConnected() const override
    {
        QMutexLocker lock(&m_far->mutex);
        return m_connected && !m_far->ended;
    }
    bool Read(void* buffer, int length, int* received, int timeoutMs) override
    {
        QMutexLocker lock(&m_far->mutex);
        if (received)
            *received = 0;
        // A negative time-out counts as zero, since QDeadlineTimer takes -1 as no limit. The
        // deadline is fixed once, so repeated wake-ups do not lengthen the wait.
        QDeadlineTimer deadline(std::max(0, timeoutMs));
        while (m_connected && m_far->toHost.isEmpty() && !m_far->ended && !deadline.hasExpired())
            m_far->changed.wait(&m_far->mutex, deadline);
        // Takes at most length bytes and leaves the rest: with 6 bytes waiting and length 4, one
        // read gets 4 and the next 2.
        const int n = std::min(length, int(m_far->toHost.size()));
        std::memcpy(buffer, m_far->toHost.constData(), size_t(n));
        m_far->toHost.remove(0, n);
        if (received)
            *received = n;
        // A time-out is a success with 0 bytes. After a hang-up reads succeed until toHost is
        // empty, then fail.
        return m_connected && (n > 0 || !m_far->ended);
    }
    bool Write(const void* data, int length) override
    {
        QMutexLocker lock(&m_far->mutex);
        if (!m_connected || m_far->ended)
            return false;
        m_far->fromHost.append(static_cast<const char*>(data), length);
        return true;
    }

private:
    std::shared_ptr<Far> m_far;
    bool m_connected = false;
};
