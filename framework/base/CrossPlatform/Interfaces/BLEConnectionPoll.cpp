/*
 * Moves a wireless interface one step forward at each rescan, working through the reports in
 * m_link, the accessory, a connection still to be completed, the battery and the sensors. The
 * order matters: a removal or an error may take the driver away, so the later steps run only after
 * those reports are dealt with and test the driver again. The lasting state is the owner's
 * m_driver and m_connected: a driver with m_connected false is a link that still needs
 * CompleteConnection.
 */
#include "Interfaces/BLEConnectionPoll.h"

#include "Firmware/IFirmwareRegistry.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "HardwareInterfaces/BatteryStatusChangedEventArgs.h"
#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "Interfaces/BLEAccessoryOutput.h"
#include "Interfaces/BLEConnector.h"
#include "Interfaces/BLEDeclination.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLESensorReconciler.h"
#include "Interfaces/BLEWireless.h"
#include "Platform/IKeyboardState.h"
#include "Transports/IBLEDevice.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDebug>

#include <memory>

using namespace BLEWireless;

void BLEConnectionPoll::Poll()
{
    // The firmware registry writes through the driver; a poll that runs
    // meanwhile (from the upgrade dialogs' event loops) waits for the next
    // one rather than let the driver go under the writer.
    if (IsDriverInUpgrade())
        return;
    if (!ActOnLinkReports())
        return;
    BLEAccessoryOutput(m_owner).Poll();
    // A connection that fails or that the user declines ends the poll here, before any battery or
    // sensor event is raised.
    if (!m_owner.m_connected && m_owner.m_driver && !CompleteConnection())
        return;
    if (!m_owner.m_driver)
        return;
    if (m_owner.m_connected) {
        const bool low = m_owner.m_link.IsBatteryLow();
        BLEInterface* owner = &m_owner;
        m_owner.RaiseOnManager([owner, low](Zuzer::IZuzer& manager) {
            Zuzer::BatteryStatusChangedEventArgs args(owner, low ? 1 : 0);
            manager.BatteryStatusChanged.Raise(manager, args);
        });
    }
    BLESensorReconciler(m_owner).UpdateSensors();
    if (m_owner.m_declinationPending)
        BLEDeclination(m_owner, m_owner.m_declinationModel).CheckPosition(m_owner.m_declinationPending);
}

bool BLEConnectionPoll::ActOnLinkReports()
{
    // The handlers capture this pointer and not the view, because a held event may run after the
    // view is gone.
    BLEInterface* owner = &m_owner;
    if (m_owner.m_link.TakeLinkDropped() && m_owner.m_driver) {
        if (IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled())
            firmware->RemoveDevice(nullptr, m_owner.m_driver.get());
    }
    if (m_owner.m_link.TakeRemoved()) {
        qDebug("BLEInterface OnInterfaceRemoved");
        m_owner.RaiseOnManager([owner](Zuzer::IZuzer& manager) {
            Zuzer::InterfaceEventArgs args(owner);
            manager.InterfaceDisconnected.Raise(manager, args);
        });
        // With sensors in use the interface stays and the poll goes on; otherwise its removal is
        // requested and nothing more is done with it.
        if (!m_owner.HasUserConfiguredSensors()) {
            m_owner.RaiseOnManager(
                [owner](Zuzer::IZuzer& manager) { manager.RemoveInterface(owner, true, false); });
            return false;
        }
    }
    if (const int code = m_owner.m_link.TakePendingError()) {
        m_owner.m_errorCode = code;
        m_owner.RaiseOnManager([code](Zuzer::IZuzer& manager) {
            Zuzer::ErrorEventArgs args{Zuzer::ZuzerError::Enum(code)};
            manager.HardwareError.Raise(manager, args);
        });
        // An overflow loses data but leaves the link usable, so the driver stays. Any other code
        // resets the interface, and in both cases the poll ends.
        if (code != Zuzer::ZuzerError::DataOverflowError) {
            qDebug("BLEInterface::PollForConnections deleting driver due to error");
            m_owner.m_keepOnRemoval = false;
            m_owner.ResetInterface();
        }
        return false;
    }
    return true;
}

bool BLEConnectionPoll::CompleteConnection()
{
    IBLEDevice* device = m_owner.m_driver->GetDevice();
    m_owner.m_connected = device && device->Connect(kConnectTimeoutMs);
    qDebug("NorvaBLEInterface: Connection %s", m_owner.m_connected ? "succeeded" : "failed");
    if (!m_owner.m_connected) {
        // Without a driver, later polls skip this method until a new connection is made.
        m_owner.m_link.SetAccessoryDetected(false);
        m_owner.DropDriver();
        return false;
    }
    bool logging = false;
    bool newData = false;
    int length = 0;
    // Holding Shift makes old records count as new. The length must still be above 0: with 120
    // records the question is asked, with none it is not.
    if (BLEConnector(m_owner).ReadLogStatus(logging, newData, length) && m_owner.m_keyboard &&
        m_owner.m_keyboard->IsShiftDown())
        newData = true;
    BLESensorReconciler(m_owner).UpdateSensors();
    if (m_owner.OverBluetooth() && (logging || (newData && length > 0))) {
        auto args = std::make_shared<Zuzer::ConnectAndHarvestDataQueryEventArgs>(&m_owner);
        if (INorvaInterfaceHost* host = m_owner.GetHost()) {
            // Raised directly and not through RaiseOnManager, which could hold the event until
            // after the answer is read below.
            Zuzer::IZuzer& manager = host->GetManager();
            manager.ConnectAndHarvestDataQuery.Raise(manager, *args);
        }
        if (!args->GetConnect()) {
            BLESensorReconciler(m_owner).Decline();
            return false;
        }
    }
    BLESensorReconciler(m_owner).Announce();
    if (m_owner.GetInterfaceType() == kPortType)
        BLESensorReconciler(m_owner).RequestSensorIds();
    return true;
}

bool BLEConnectionPoll::IsDriverInUpgrade() const
{
    // The upgrade is recognised by comparing driver pointers, so another sensor's upgrade does not
    // stop this interface's polls.
    const auto* firmware = dynamic_cast<const NorvaFirmware*>(IFirmwareRegistry::GetInstalled());
    const NorvaFirmwareDevice* inWork = firmware ? firmware->GetDeviceInWork() : nullptr;
    return m_owner.m_driver && inWork && inWork->bleDriver == m_owner.m_driver.get();
}
