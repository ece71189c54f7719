/*
 * Keeps a list of owned Bluetooth LE devices and the state of the scan that fills it. The
 * destructor, RemoveDevice and DetachEventHandler take the delivery lock first and the scanner
 * mutex second; keeping that one order stops them from deadlocking against each other. StartScan
 * and PruneStaleDevices both take their time from NowMs, so last-seen stamps and the staleness
 * test share one clock. Sleep and Resume wrap StopScan and StartScan and carry the running state
 * across in a flag.
 */
#include "Transports/ZBLEScanner.h"

#include "Platform/IMonotonicClock.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/IBLEDevice.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

ZBLEScanner::ZBLEScanner(const IMonotonicClock* clock) : m_clock(clock ? clock : &ZMonotonicClock::Instance())
{
}

ZBLEScanner::~ZBLEScanner()
{
    QMutexLocker delivery(&m_deliveryMutex);
    QMutexLocker lock(&m_mutex);
    while (!m_devices.empty()) {
        delete m_devices.back();
        m_devices.pop_back();
    }
}

qint64 ZBLEScanner::NowMs() const
{
    const qint64 frequency = m_clock->GetFrequency();
    const qint64 counter = m_clock->GetCounter();
    // Dividing the frequency first avoids multiplying a large counter by 1000, which could
    // overflow. At 10,000,000 ticks per second a counter of 25,000,000 gives 25,000,000 / 10,000 =
    // 2500 ms.
    if (frequency % 1000 == 0)
        return counter / (frequency / 1000);
    return qint64(static_cast<long double>(counter) * 1000 / frequency);
}

bool ZBLEScanner::StartScan()
{
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = NowMs();
        for (IBLEDevice* device : m_devices) {
            // Without a fresh stamp, the time spent not scanning would count against devices kept
            // from an earlier scan.
            device->SetLastSeen(now);
            device->ResetRssi();
        }
    }
    m_scanning = true;
    return true;
}

bool ZBLEScanner::StopScan()
{
    m_scanning = false;
    // A caller inside a list walk finishes it before this returns.
    QMutexLocker lock(&m_mutex);
    return true;
}

IBLEDevice* ZBLEScanner::FindDevice(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    for (IBLEDevice* device : m_devices) {
        if (device->GetName() == name) {
            // Marked while the mutex is still held, so pruning, which spares devices in use,
            // cannot delete the device between the search and the return.
            device->SetInUse(true);
            return device;
        }
    }
    return nullptr;
}

void ZBLEScanner::DetachConnectedDevices()
{
    QMutexLocker lock(&m_mutex);
    for (IBLEDevice* device : m_devices) {
        if (device->IsConnected())
            device->SetEventHandler(nullptr);
    }
}

void ZBLEScanner::Sleep()
{
    qDebug("NorvaBLE ZBLEScanner::Sleep");
    // An idle scanner leaves the flag unset, so a later Resume does not start a scan nobody had
    // running.
    if (m_scanning) {
        m_sleeping = true;
        StopScan();
    }
}

void ZBLEScanner::Resume()
{
    qDebug("NorvaBLE ZBLEScanner::Resume");
    if (m_sleeping) {
        m_sleeping = false;
        StartScan();
    }
}

void ZBLEScanner::RemoveDevice(IBLEDevice* device)
{
    QMutexLocker delivery(&m_deliveryMutex);
    QMutexLocker lock(&m_mutex);
    if (!device) {
        // Null means every device.
        while (!m_devices.empty()) {
            delete m_devices.back();
            m_devices.pop_back();
        }
        return;
    }
    for (auto it = m_devices.rbegin(); it != m_devices.rend(); ++it) {
        if (*it == device) {
            delete device;
            // A reverse iterator's base() is one element further on, so the step with next is what
            // makes erase hit the device itself.
            m_devices.erase(std::next(it).base());
            return;
        }
    }
}

void ZBLEScanner::DetachEventHandler(const IBLEDeviceEvents* sink)
{
    QMutexLocker delivery(&m_deliveryMutex);
    QMutexLocker lock(&m_mutex);
    for (IBLEDevice* device : m_devices) {
        if (device->GetEventHandler() == sink)
            device->SetEventHandler(nullptr);
    }
}

int ZBLEScanner::GetDeviceCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_devices.size());
}

void ZBLEScanner::PruneStaleDevices()
{
    const qint64 now = NowMs();
    // Going from the back, an erase shifts only entries already visited, so the index stays right.
    for (int i = int(m_devices.size()) - 1; i >= 0; --i) {
        IBLEDevice* device = m_devices[size_t(i)];
        if (device->IsStale(now) && !device->IsInUse()) {
            delete device;
            m_devices.erase(m_devices.begin() + i);
        } else if (device->IsConnected()) {
            device->SetLastSeen(now);
        }
    }
}

void ZBLEScanner::SortByName(QVector<BLEDeviceRecord>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const BLEDeviceRecord& a, const BLEDeviceRecord& b) { return a.name < b.name; });
}
