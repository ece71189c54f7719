#pragma once

#include "Transports/IBTScanner.h"
#include "Transports/IBlueZBackend.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class IRfcommConnection;

// The classic-Bluetooth devices of every adapter of the computer (merged)
// whose names carry the maker's serial-number form, kept fresh by a
// background inquiry (this QThread: the adapters discover while it runs),
// and ports to them. Lock rule: the device list is replaced and copied under
// the list mutex only; callers may come from any thread.
class BlueZScanner : public QThread, public IBTScanner
{
public:
    using ConnectionCreator = std::function<std::unique_ptr<IRfcommConnection>()>;

    // BlueZ on the system bus, RFCOMM through Qt's Bluetooth sockets.
    BlueZScanner();
    BlueZScanner(std::shared_ptr<IBlueZBackend> backend, ConnectionCreator connectionCreator);
    // Ends the inquiry and waits for it.
    ~BlueZScanner() override;

    bool StartScan() override;
    bool StopScan() override;
    // Refreshes the list first when no inquiry runs.
    void GetDevices(QVector<BTDeviceRecord>& devices) override;
    // A BTSocket over this scanner's backend.
    ISerialPort* CreatePort() override;

    // The listed devices, paired or not, refreshed first when no inquiry runs.
    QVector<BlueZDeviceEntry> GetDeviceList();

    // At least 10 characters, and of the last six the second and the sixth
    // are decimal digits while the first is not.
    static bool PassesNameTest(const QString& name);
    // The first device the backend lists under the name that passes the test.
    static bool FindListedDevice(IBlueZBackend& backend, const QString& name, BlueZDeviceEntry* device);

    static constexpr int kPassPauseMs = 200;

protected:
    void run() override;

private:
    void Refresh();

    std::shared_ptr<IBlueZBackend> m_backend;
    ConnectionCreator m_connectionCreator;
    std::atomic<bool> m_stop{false};
    QMutex m_mutex;
    QVector<BlueZDeviceEntry> m_devices;
};
