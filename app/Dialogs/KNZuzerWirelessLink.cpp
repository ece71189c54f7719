#include "Dialogs/KNZuzerWirelessLink.h"

#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IInterfaceAccess.h"
#include "HardwareInterfaces/IZuzer.h"

bool KNZuzerWirelessLink::StartScan()
{
    Zuzer::IZuzer* zuzer = Zuzer::IZuzer::GetCurrent();
    return zuzer && zuzer->StartWirelessScan();
}

bool KNZuzerWirelessLink::StopScan()
{
    Zuzer::IZuzer* zuzer = Zuzer::IZuzer::GetCurrent();
    return zuzer && zuzer->StopWirelessScan();
}

QVector<Zuzer::DeviceEntry> KNZuzerWirelessLink::GetDevicesFound() const
{
    QVector<Zuzer::DeviceEntry> devices;
    if (Zuzer::IZuzer* zuzer = Zuzer::IZuzer::GetCurrent())
        zuzer->GetAvailableDevices(nullptr, devices);
    return devices;
}

bool KNZuzerWirelessLink::Connect(int interfaceType, const QString& deviceName)
{
    Zuzer::IZuzer* zuzer = Zuzer::IZuzer::GetCurrent();
    if (!zuzer)
        return false;
    // The manager's interfaces connect to their device as they are made;
    // the link holds when the interface reports itself connected.
    Zuzer::IInterface* hardwareInterface = zuzer->GetOrCreateInterface(interfaceType, 0, deviceName);
    return hardwareInterface && hardwareInterface->IsConnected();
}

void KNZuzerWirelessLink::DropLink(const QString& deviceName)
{
    Zuzer::IZuzer* zuzer = Zuzer::IZuzer::GetCurrent();
    if (!zuzer)
        return;
    // An interface is connected under its device's name (its own name is
    // the datasheet's); removing the interface (keeping its sensors) lets the
    // device go.
    const QVector<Zuzer::IInterface*> interfaces = zuzer->GetInterfaces();
    for (Zuzer::IInterface* hardwareInterface : interfaces) {
        if (!hardwareInterface)
            continue;
        const auto* access = dynamic_cast<const Zuzer::IInterfaceAccess*>(hardwareInterface);
        const QString connectedAs = access ? access->GetConnectionName() : hardwareInterface->GetName();
        if (connectedAs == deviceName)
            zuzer->RemoveInterface(hardwareInterface, true, true);
    }
}
