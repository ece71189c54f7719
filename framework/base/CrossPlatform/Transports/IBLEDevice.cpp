/*
 * Base behaviour of a BLE device: a name, a staleness test, and signal strength averaged over a
 * sliding window. AddRssiSample fills the window, from which the average, the statistics and the
 * relative distance are computed. The name and the window each have their own mutex. The connect,
 * notify and data operations here do nothing but return false, and the failure and error handlers
 * are empty.
 */
#include "Transports/IBLEDevice.h"

#include "Platform/IMonotonicClock.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/IBLEDeviceEvents.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

IBLEDevice::IBLEDevice(const QString& name, int deviceTypeId, const IMonotonicClock* clock)
    : m_name(name), m_deviceTypeId(deviceTypeId), m_clock(clock ? clock : &ZMonotonicClock::Instance())
{
    // Counts creation as a sighting, so a new device does not start out with an arbitrary age. It
    // needs m_clock, which the initializer list has set.
    m_lastSeen = NowMs();
}

IBLEDevice::~IBLEDevice() = default;

qint64 IBLEDevice::NowMs() const
{
    const qint64 frequency = m_clock->GetFrequency();
    const qint64 counter = m_clock->GetCounter();
    // With whole ticks per millisecond, integer division suffices: at 10000000 Hz, 25000000 ticks
    // / 10000 = 2500 ms. Otherwise long double keeps counter * 1000 from overflowing 64 bits.
    if (frequency % 1000 == 0)
        return counter / (frequency / 1000);
    return qint64(static_cast<long double>(counter) * 1000 / frequency);
}

QString IBLEDevice::GetName() const
{
    QMutexLocker lock(&m_nameMutex);
    return m_name;
}

void IBLEDevice::SetName(const QString& name)
{
    QMutexLocker lock(&m_nameMutex);
    m_name = name;
}

bool IBLEDevice::Connect(int)
{
    return false;
}

bool IBLEDevice::Disconnect()
{
    Touch();
    // The flags are cleared even though the result is false, so false does not mean that nothing
    // changed.
    m_discovered = false;
    m_connected = false;
    m_inUse = false;
    return false;
}

bool IBLEDevice::IsConnected() const
{
    return false;
}

bool IBLEDevice::IsStale(qint64 nowMs) const
{
    if (m_connected)
        return false;
    // An age equal to the time-out is still fresh; a connected device never gets this far.
    return nowMs - m_lastSeen > m_staleTimeout;
}

bool IBLEDevice::SetNotify(quint32, bool)
{
    return false;
}

// The caller must hold m_rssiMutex. Column 0 is the measured RSSI, column 1 the reference.
int IBLEDevice::AverageLocked(int column, int emptyValue) const
{
    if (m_rssiCount == 0)
        return emptyValue;
    qint64 sum = 0;
    for (int i = 0; i < m_rssiCount; ++i)
        sum += m_rssi[i][column];
    // Division truncates toward zero: -70 and -71 average to -70.
    return int(sum / m_rssiCount);
}

int IBLEDevice::GetRssi() const
{
    QMutexLocker lock(&m_rssiMutex);
    return AverageLocked(0, kEmptyRssi);
}

double IBLEDevice::GetRelativeDistance() const
{
    int rssi = 0;
    int reference = 0;
    {
        // Both averages are taken under one lock, so they describe the same samples.
        QMutexLocker lock(&m_rssiMutex);
        rssi = AverageLocked(0, kEmptyRssi);
        reference = AverageLocked(1, -1);
    }
    // A reference of -59 and an RSSI of -79 give 10^(20/20) = 10; equal values give 1.
    return std::pow(10.0, double(reference - rssi) / 20.0);
}

void IBLEDevice::AddRssiSample(int rssi, int reference)
{
    // The not-available code is no measurement and would distort the averages.
    if (rssi == kRssiNotAvailable)
        return;
    QMutexLocker lock(&m_rssiMutex);
    // While the window fills, count and position are equal. Once it is full, the position points
    // at the oldest sample, which is overwritten.
    if (m_rssiCount < kRssiWindow) {
        m_rssi[m_rssiCount][0] = rssi;
        m_rssi[m_rssiCount][1] = reference;
        ++m_rssiCount;
    } else {
        m_rssi[m_rssiPosition][0] = rssi;
        m_rssi[m_rssiPosition][1] = reference;
    }
    m_rssiPosition = (m_rssiPosition + 1) % kRssiWindow;
}

IBLEDevice::RssiStats IBLEDevice::GetRssiStats() const
{
    RssiStats stats;
    QMutexLocker lock(&m_rssiMutex);
    if (m_rssiCount == 0) {
        stats.average = stats.minimum = stats.maximum = kEmptyRssi;
        return stats;
    }
    stats.count = m_rssiCount;
    stats.average = AverageLocked(0, kEmptyRssi);
    // Starting at the opposite ends of the signed 8-bit range lets the first sample within it
    // replace both.
    stats.minimum = 127;
    stats.maximum = -128;
    for (int i = 0; i < m_rssiCount; ++i) {
        stats.minimum = std::min(stats.minimum, m_rssi[i][0]);
        stats.maximum = std::max(stats.maximum, m_rssi[i][0]);
    }
    return stats;
}

void IBLEDevice::ResetRssi()
{
    int newest[2] = {0, 0};
    {
        QMutexLocker lock(&m_rssiMutex);
        if (m_rssiCount == 0)
            return;
        // The position is the next slot to write, so the newest sample lies one before it; from 0
        // that wraps to the last slot.
        const int index = m_rssiPosition == 0 ? kRssiWindow - 1 : m_rssiPosition - 1;
        newest[0] = m_rssi[index][0];
        newest[1] = m_rssi[index][1];
        m_rssiCount = 0;
        m_rssiPosition = 0;
    }
    // Called after the scope has released the mutex, because AddRssiSample locks it again and a
    // plain QMutex would deadlock. The newest sample thus seeds the emptied window.
    AddRssiSample(newest[0], newest[1]);
}

bool IBLEDevice::SendData(quint32, const quint8*, int, bool)
{
    return false;
}

bool IBLEDevice::RecvData(quint32, int)
{
    return false;
}

bool IBLEDevice::DeliverData(quint32, const quint8*, int, int)
{
    return false;
}

void IBLEDevice::DeliverFailure(int) {}

void IBLEDevice::DeliverError(int, int) {}
