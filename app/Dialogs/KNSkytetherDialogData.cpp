/*
 * Holds the device list behind the chooser's rows. UpdateDeviceList rebuilds it from the link, and
 * the name lookup and the connection index that same list, so a row number holds only until the
 * next update.
 */
#include "Dialogs/KNSkytetherDialogData.h"

#include "Dialogs/IKNWirelessLink.h"
#include "Dialogs/KNDialogResources.h"

#include <algorithm>

namespace {

// Each instance copies this pointer when it is constructed, so resetting it does not affect
// instances already made.
IKNWirelessLink* s_linkForNewInstances = nullptr;

bool IsWirelessSensor(int type)
{
    return type == 1024 || type == 1029 || type == 1042;
}

bool IsWirelessInterface(int type)
{
    return type == 16 || type == 17 || type == 22;
}

} // namespace

KNSkytetherDialogData::KNSkytetherDialogData(QObject* parent) : QObject(parent), m_link(s_linkForNewInstances)
{
}

void KNSkytetherDialogData::SetLinkForNewInstances(IKNWirelessLink* link)
{
    s_linkForNewInstances = link;
}

QString KNSkytetherDialogData::GetDevicePortName(int index) const
{
    return index >= 0 && index < m_devices.size() ? m_devices[index].name : QString();
}

bool KNSkytetherDialogData::ConnectToSkytether(int index)
{
    if (index < 0 || index >= m_devices.size())
        return false;
    // The choice is stored before connecting, so it names the last device tried even if the
    // connection fails. An index outside the list keeps the earlier choice.
    m_chosenType = m_devices[index].interfaceType;
    m_chosenName = m_devices[index].name;
    return m_link && m_link->Connect(m_chosenType, m_chosenName);
}

QString KNSkytetherDialogData::GetTitleString() const
{
    return KNDialogResources::Text(10034);
}

QString KNSkytetherDialogData::GetConnetButtonString() const
{
    return KNDialogResources::Text(10035);
}

void KNSkytetherDialogData::UpdateDeviceList()
{
    m_devices.clear();
    if (!m_link)
        return;
    const QVector<Zuzer::DeviceEntry> found = m_link->GetDevicesFound();
    for (const Zuzer::DeviceEntry& device : found) {
        if (IsWirelessSensor(device.interfaceType))
            m_devices.append(device);
    }
    // Only sensors are in the list yet, so the interfaces appended below stay last whatever their
    // signal. An average of -50 sorts before -70, and equal averages keep the link's order.
    std::stable_sort(m_devices.begin(), m_devices.end(),
                     [](const Zuzer::DeviceEntry& a, const Zuzer::DeviceEntry& b) {
                         return a.averageRssi > b.averageRssi;
                     });
    for (const Zuzer::DeviceEntry& device : found) {
        if (IsWirelessInterface(device.interfaceType))
            m_devices.append(device);
    }
}
