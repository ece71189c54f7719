/*
 * Filters the backend's devices by name and keeps the result for callers on other threads.
 * StartScan launches run(), which starts discovery on the adapters and calls Refresh in passes
 * until m_stop is set, then stops discovery again. GetDeviceList copies the kept list, and
 * GetDevices narrows that copy to paired devices. Ports made here share the scanner's backend.
 */
#include "Transports/BlueZScanner.h"

#include "Transports/BTSocket.h"
#include "Transports/BlueZDBusBackend.h"
#include "Transports/IRfcommConnection.h"
#include "Transports/QtRfcommConnection.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>

namespace {

// The pause between passes is slept in slices this long, so a stop is noticed without sitting out
// the whole pause.
constexpr int kStopCheckMs = 20;

} // namespace

BlueZScanner::BlueZScanner()
    : BlueZScanner(std::make_shared<BlueZDBusBackend>(),
                   [] { return std::unique_ptr<IRfcommConnection>(std::make_unique<QtRfcommConnection>()); })
{
}

BlueZScanner::BlueZScanner(std::shared_ptr<IBlueZBackend> backend, ConnectionCreator connectionCreator)
    : m_backend(std::move(backend)), m_connectionCreator(std::move(connectionCreator))
{
}

BlueZScanner::~BlueZScanner()
{
    // The thread uses the members, so it must have ended before they are destroyed.
    m_stop = true;
    wait();
}

bool BlueZScanner::PassesNameTest(const QString& name)
{
    const int n = int(name.size());
    if (n < 10)
        return false;
    // "Probe-A12345" passes: its last six are "A12345", with 'A' first, '1' second and '5' sixth.
    // isDigit also accepts digits of other scripts, hence the tests against 128.
    const QString last = name.right(6);
    return !last[0].isDigit() && last[1].isDigit() && last[5].isDigit() && last[1].unicode() < 128 &&
           last[5].unicode() < 128;
}

bool BlueZScanner::FindListedDevice(IBlueZBackend& backend, const QString& name, BlueZDeviceEntry* device)
{
    for (const BlueZDeviceEntry& entry : backend.GetDevices()) {
        if (entry.name == name && PassesNameTest(entry.name)) {
            *device = entry;
            return true;
        }
    }
    return false;
}

void BlueZScanner::Refresh()
{
    // The backend is asked before the lock is taken, so a slow answer does not hold up callers
    // copying the list.
    QVector<BlueZDeviceEntry> listed;
    for (const BlueZDeviceEntry& entry : m_backend->GetDevices()) {
        if (PassesNameTest(entry.name))
            listed.append(entry);
    }
    QMutexLocker lock(&m_mutex);
    m_devices = std::move(listed);
}

bool BlueZScanner::StartScan()
{
    // The old run must end before m_stop is cleared; otherwise its loop could carry on, and
    // start() does nothing on a running thread.
    m_stop = true;
    wait();
    m_stop = false;
    start(QThread::InheritPriority);
    return true;
}

bool BlueZScanner::StopScan()
{
    // Does not wait: until run() has ended, GetDeviceList still returns the last list without
    // refreshing it.
    m_stop = true;
    return true;
}

QVector<BlueZDeviceEntry> BlueZScanner::GetDeviceList()
{
    if (!isRunning())
        Refresh();
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

void BlueZScanner::GetDevices(QVector<BTDeviceRecord>& devices)
{
    const QVector<BlueZDeviceEntry> listed = GetDeviceList();
    devices.clear();
    for (const BlueZDeviceEntry& entry : listed) {
        if (entry.paired)
            devices.append({entry.name, true, entry.connected});
    }
    std::sort(devices.begin(), devices.end(),
              [](const BTDeviceRecord& a, const BTDeviceRecord& b) { return a.name < b.name; });
}

ISerialPort* BlueZScanner::CreatePort()
{
    return new BTSocket(m_backend, m_connectionCreator);
}

void BlueZScanner::run()
{
    // Fetched once, so discovery is stopped on the same adapters it was started on.
    const QStringList adapters = m_backend->GetAdapters();
    for (const QString& adapter : adapters)
        m_backend->StartDiscovery(adapter);
    while (!m_stop) {
        Refresh();
        QDeadlineTimer pause(kPassPauseMs);
        while (!m_stop && !pause.hasExpired())
            QThread::msleep(kStopCheckMs);
    }
    for (const QString& adapter : adapters)
        m_backend->StopDiscovery(adapter);
}
