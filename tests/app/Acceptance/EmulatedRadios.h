#pragma once

#include "EmulatedWirelessMotion.h"

#include "emulators/BgapiDongleEmulator.h"
#include "emulators/EmulatedSysfsTree.h"
#include "emulators/IapLinkEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "emulators/WirelessSensorEmulator.h"

#include <QObject>
#include <QTimer>

#include <memory>

class EmulatedMotionScript;
class FakeBlueZBackend;

// The radios around the test program, both streaming the scripted cart:
// a Bluetooth LE dongle (a BGAPI emulator behind a serial port whose USB ids
// are the dongle's, in a sysfs tree of its own) beside which a wireless
// motion sensor advertises until it is connected, and the computer's
// classic Bluetooth (BlueZ as a fake backend) that knows a wireless link
// (the older Skytether2), paired, with the cart's position sensor on its
// first port, reached over RFCOMM. They reach the program through the process-wide scanners' seams
// (set here, cleared again on destruction), so the program's own scan,
// chooser and interfaces find them. Either device can be switched off, as a
// class does before it plays another. Made after the application object and
// before the program's start-up; goes after its shutdown. GUI thread.
class EmulatedRadios : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kDongleSensorName = "Motion 654-321";
    static constexpr const char* kLinkName = "Skytether A12345";

    explicit EmulatedRadios(EmulatedMotionScript& script);
    ~EmulatedRadios() override;

    // "dongle": the sensor behind the dongle is switched off (its
    // connection drops); "link": the wireless link is. False for anything
    // else.
    bool SwitchOff(const QString& device);

private:
    void Advertise();

    EmulatedSysfsTree m_sysfs;
    WirelessSensorEmulator m_dongleSensor;
    BgapiDongleEmulator m_dongle;
    EmulatedWirelessMotion m_dongleMotion;
    QTimer m_advertiser;
    std::shared_ptr<FakeBlueZBackend> m_blueZ;
    TrellisEmulator m_linkDevice;
    IapLinkEmulator m_link;
};
