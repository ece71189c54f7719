#include "Interfaces/BLEConnector.h"

#include "Firmware/IFirmwareRegistry.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLESensorReconciler.h"
#include "Interfaces/BLEWireless.h"
#include "Transports/IBLEDevice.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDebug>

#include <limits>

using namespace BLEWireless;

bool BLEConnector::ConnectTo(const QString& deviceName)
{
    if (m_owner.m_driver) {
        m_owner.m_keepOnRemoval = false;
        qDebug("BLEInterface disconnecting via ConnectTo Hardware");
        if (IBLEDevice* device = m_owner.m_driver->GetDevice())
            device->Disconnect();
        m_owner.ResetInterface();
    }
    std::unique_ptr<NorvaBLEDriver> driver = deviceName.isEmpty() ? nullptr : m_owner.MakeDriver();
    if (driver)
        driver->SetEventHandler(&m_owner);
    if (!driver || !driver->Connect(deviceName)) {
        if (driver)
            driver->SetEventHandler(nullptr);
        m_owner.m_link.SetAccessoryDetected(false);
        m_owner.m_keepOnRemoval = false;
        return false;
    }
    m_owner.m_driver = std::move(driver);
    m_owner.m_connected = false;
    m_owner.m_link.StartLink();
    m_owner.m_syncOffset = -1;
    const bool setUp = m_owner.m_driver->SendCommand(0, kCommandSetup, QByteArray(), kWaitMs) ||
                       m_owner.m_driver->GetResponseError() >= 0;
    m_owner.m_driver->GetDeviceName(0);
    // A device that answers neither (some other device under a name of the
    // kind) is no sensor: the connection fails and lets it go.
    if (!setUp && m_owner.m_driver->GetResponseError() < 0) {
        qDebug().noquote() << QStringLiteral("BLEInterface: ") + deviceName +
                                  QStringLiteral(" answers no command of a wireless sensor");
        m_owner.m_driver->SetEventHandler(nullptr);
        if (IBLEDevice* device = m_owner.m_driver->GetDevice())
            device->Disconnect();
        m_owner.DropDriver();
        m_owner.m_link.SetAccessoryDetected(false);
        m_owner.m_keepOnRemoval = false;
        return false;
    }
    bool logging = false;
    bool newData = false;
    int length = 0;
    // A sensor that logs, or keeps records it has not handed over, is not
    // offered an upgrade that would lose them (one that keeps no log, and
    // so has no status to tell, is).
    ReadLogStatus(logging, newData, length);
    if (m_owner.OverBluetooth() && !m_owner.m_holdingLoggedData)
        m_owner.RegisterWithFirmware();
    for (int i = 0; i < m_owner.GetChannelCount(); ++i)
        m_owner.UpdateFactoryCalData(i);
    BLESensorReconciler(m_owner).CheckSubtype();
    m_owner.ReadStoredConstant();
    if (m_owner.GetInterfaceType() == kAccessoryType)
        BLESensorReconciler(m_owner).ReadAccessoryPort();
    if (m_owner.GetInterfaceType() != kPortType)
        m_owner.ResendRange(0);
    if (m_owner.GetInterfaceType() == kDeclinationType)
        m_owner.m_declinationPending = true;
    qDebug().noquote() << QStringLiteral("BLEInterface successfully connected to ") + deviceName;
    // Long enough ago that the manager's next scan synchronises the clock.
    m_owner.m_lastTimeSync = std::numeric_limits<qint64>::min() / 2;
    m_owner.m_deviceName = m_owner.m_driver ? m_owner.m_driver->GetDeviceName(1) : QString();
    return true;
}

bool BLEConnector::AttachCable(UsbDriver* driver)
{
    if (m_owner.m_driver) {
        m_owner.m_keepOnRemoval = false;
        // The sensor's tunnel is switched off before its driver goes.
        if (m_owner.m_driver->GetUsbDriver())
            m_owner.m_driver->SetUsbDriver(nullptr);
        m_owner.DropDriver();
    }
    m_owner.m_link.SetAccessoryDetected(false);
    if (!driver)
        return true;
    m_owner.m_keepOnRemoval = false;
    std::unique_ptr<NorvaBLEDriver> made = m_owner.MakeDriver();
    if (!made)
        return false;
    // The protocol runs over the cable's tunnel; the next poll completes the
    // connection as for a radio link.
    made->SetUsbDriver(driver);
    made->SetEventHandler(&m_owner);
    m_owner.m_driver = std::move(made);
    m_owner.m_connected = false;
    m_owner.m_link.StartLink();
    m_owner.m_syncOffset = -1;
    int major = 0;
    int minor = 0;
    QString version;
    m_owner.m_driver->GetFirmwareVersion(major, minor, version);
    m_owner.m_driver->SendCommand(0, kCommandSetup, QByteArray(), kWaitMs);
    // A record of this cable (a sensor back from a restart in its upgrade)
    // speaks through the new driver from now on.
    if (auto* firmware = dynamic_cast<NorvaFirmware*>(IFirmwareRegistry::GetInstalled())) {
        if (NorvaFirmwareDevice* record = firmware->FindDeviceByUsbDriver(driver))
            record->BindBLEDriver(m_owner.m_driver.get());
    }
    BLESensorReconciler(m_owner).CheckSubtype();
    if (m_owner.GetInterfaceType() == kAccessoryType)
        BLESensorReconciler(m_owner).ReadAccessoryPort();
    for (int i = 0; i < m_owner.GetChannelCount(); ++i)
        m_owner.UpdateFactoryCalData(i);
    m_owner.ReadStoredConstant();
    if (m_owner.GetInterfaceType() != kPortType)
        m_owner.ResendRange(0);
    m_owner.m_deviceName = m_owner.m_driver ? m_owner.m_driver->GetDeviceName(1) : QString();
    return true;
}

bool BLEConnector::ReadLogStatus(bool& logging, bool& newData, int& length)
{
    m_owner.m_holdingLoggedData = false;
    if (!m_owner.OverBluetooth())
        return false;
    NorvaBLEDriver::LogStatus status;
    if (!m_owner.m_driver->GetLogStatus(status))
        return false;
    logging = status.logging;
    newData = status.offerDownload;
    length = status.count;
    m_owner.m_logMemorySize = status.memory;
    m_owner.m_holdingLoggedData = logging || (newData && length > 0);
    return true;
}
