#pragma once

#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedMotionScript.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

class BasaltEmulator;
class EmulatedUsbDriverMgr;
class NorvaHardware;
class QuartzEmulator;
class TrellisEmulator;
class UsbDriver;
class WirelessSensorUsbEmulator;

// The emulated hardware of the test program: a USB manager whose one device
// is a power interface with a motion sensor on its first port (or, for the
// Quartz's product id, a Quartz whose first digital input echoes the motion
// sensor the game places there; for the USB-to-serial bridge's, a Basalt
// behind the bridge pinging and echoing for the motion sensor the game places
// on its digital channels; for the wireless motion sensor's, that sensor on
// its USB cable, streaming as over the air), plugged and unplugged on
// request; the managers of the wireless links over classic Bluetooth are
// the product's. The device's clock follows the wall clock from its
// plug (read whenever the program asks the device, as nothing ticks a real
// device on the program's threads), so its echoes arrive in step with the
// program's data timer, and they follow the script: the game's target plus
// an offset. GUI thread.
class EmulatedMotionRig : public QObject
{
    Q_OBJECT

public:
    // The device's product id and its sensor's datasheet id.
    EmulatedMotionRig(int productId, int sensorId);
    ~EmulatedMotionRig() override;

    // The USB managers for the program's start-up: the emulated one only.
    UsbDriverMgrCreators MakeCreators();

    // A new device (with its sensor) is plugged and the hardware manager
    // rescans (from the event loop when deferred); false when one is plugged
    // or the manager is not there yet.
    bool Plug();
    // The rescan after a plug runs once the caller has returned, so that a
    // question it raises (a firmware upgrade's) holds no command's answer.
    void SetDeferredRescan(bool deferred) { m_deferredRescan = deferred; }
    // The device stops answering and the next rescan reports it gone.
    bool Unplug();
    bool IsPlugged() const { return m_plugged != nullptr; }
    TrellisEmulator* GetDevice() const { return m_device; }
    EmulatedMotionScript& GetScript() { return m_script; }
    int GetSensorId() const { return m_sensorId; }

private:
    void Rescan(NorvaHardware& hardware);
    void PlugBasaltBridge(EmulatedUsbDriverMgr& manager);
    // The Basalt's run clock follows the wall clock from its start command.
    void AdvanceBasalt();

    int m_productId;
    int m_sensorId;
    std::atomic<EmulatedUsbDriverMgr*> m_manager{nullptr};
    TrellisEmulator* m_device = nullptr;
    QuartzEmulator* m_quartz = nullptr;
    WirelessSensorUsbEmulator* m_cable = nullptr;
    // Every Basalt plugged so far: an unplugged bridge the manager still
    // keeps may hand it the host's writes.
    std::vector<std::unique_ptr<BasaltEmulator>> m_basalts;
    BasaltEmulator* m_basalt = nullptr;
    QTimer m_basaltClock;
    QElapsedTimer m_basaltRun;
    double m_basaltAdvanced = -1.0;
    UsbDriver* m_plugged = nullptr;
    EmulatedMotionScript m_script;
    bool m_deferredRescan = false;
};
