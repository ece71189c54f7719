/*
 * Turns the accessory report kept in the owner's link into an output channel and the manager's
 * events. A poll takes at most one step: attach, announce again or detach. The state lives in the
 * owner, as m_accessoryChannel (negative while there is none) and m_accessoryConnected, because
 * this object lasts for one call. Levels go to the device through the same driver, independently
 * of the polling.
 */
#include "Interfaces/BLEAccessoryOutput.h"

#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/OutputQueryEventArgs.h"
#include "Interfaces/BLEInterface.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// The accessory commands: what is attached, and the level to run at.
constexpr quint8 kAccessoryQuery = 0xA5;
constexpr quint8 kAccessoryLevel = 0xA6;
// The query's answer for a fan.
constexpr quint8 kFanAttached = 1;
constexpr int kMostLevel = 100;

} // namespace

int BLEAccessoryOutput::LevelFor(bool enabled, double value)
{
    if (!enabled || !std::isfinite(value))
        return 0;
    // Cuts towards zero before limiting: 42.9 gives 42, -250 gives -100.
    return int(std::clamp(std::trunc(value), double(-kMostLevel), double(kMostLevel)));
}

bool BLEAccessoryOutput::ApplyDCVoltage(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    if (!m_owner.m_driver || !own)
        return false;
    // The signed level travels as a two's complement byte: -100 is sent as 0x9C.
    quint8 command[2] = {kAccessoryLevel, quint8(qint8(LevelFor(own->IsEnabled(), own->GetDCVoltage())))};
    return m_owner.m_driver->XferAccessoryCmd(command, 2);
}

void BLEAccessoryOutput::Poll()
{
    if (!m_owner.m_link.IsAccessoryDetected()) {
        if (m_owner.m_accessoryChannel >= 0)
            Detach();
        return;
    }
    if (m_owner.m_accessoryChannel < 0) {
        Attach();
        return;
    }
    NorvaInterfaceChannel* channel = m_owner.GetChannel(m_owner.m_accessoryChannel);
    NorvaOutput* output = channel ? channel->GetNorvaOutput() : nullptr;
    if (output && !m_owner.m_accessoryConnected) {
        m_owner.m_accessoryConnected = true;
        m_owner.RaiseOnManager([&owner = m_owner, output](Zuzer::IZuzer& manager) {
            Zuzer::OutputChangedEventArgs args(&owner, true);
            manager.OutputConnected.Raise(*output, args);
        });
    }
}

void BLEAccessoryOutput::Attach()
{
    if (!m_owner.m_driver)
        return;
    quint8 reply[4] = {kAccessoryQuery, 0, 0, 0};
    // The answer overwrites the command in the same buffer. When the query fails,
    // m_accessoryChannel stays negative, so the next poll asks again.
    if (!m_owner.m_driver->XferAccessoryCmd(reply, 4) || reply[1] != kFanAttached)
        return;
    NorvaInterfaceChannel* last = m_owner.GetChannel(m_owner.GetChannelCount() - 1);
    // A last channel that still has an output is one Detach had to leave behind; it is reused, and
    // OutputAttached is not raised a second time.
    const bool made = !last || !last->GetNorvaOutput();
    if (made) {
        m_owner.AddOutputChannel(kOutputType);
        last = m_owner.GetChannel(m_owner.GetChannelCount() - 1);
        if (INorvaInterfaceHost* host = m_owner.GetHost())
            last->GetNorvaOutput()->SetName(host->GetInterfaceString(QStringLiteral("DeftFanAccessory")));
    }
    NorvaOutput* output = last->GetNorvaOutput();
    m_owner.m_accessoryChannel = m_owner.GetChannelCount() - 1;
    m_owner.m_accessoryConnected = true;
    m_owner.RaiseOnManager([&owner = m_owner, output, made](Zuzer::IZuzer& manager) {
        Zuzer::OutputChangedEventArgs args(&owner, true);
        if (made)
            manager.OutputAttached.Raise(*output, args);
        manager.OutputConnected.Raise(*output, args);
    });
}

void BLEAccessoryOutput::Detach()
{
    const int position = m_owner.m_accessoryChannel;
    // Forgotten before the early returns below, so that a later poll does not detach the same
    // channel again.
    m_owner.m_accessoryChannel = -1;
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    NorvaOutput* output = channel ? channel->GetNorvaOutput() : nullptr;
    INorvaInterfaceHost* host = m_owner.GetHost();
    if (!output || !host)
        return;
    Zuzer::IZuzer& manager = host->GetManager();
    if (m_owner.m_accessoryConnected) {
        m_owner.m_accessoryConnected = false;
        Zuzer::OutputChangedEventArgs args(&m_owner, false);
        manager.OutputDisconnected.Raise(*output, args);
    }
    // The question needs its answer now; the output and its channel go only
    // when nobody holds them.
    Zuzer::OutputQueryEventArgs query(output, true);
    manager.OutputQuery.Raise(manager, query);
    if (!query.GetAnswer())
        return;
    // OutputDetached goes out while the output still exists; deleting the channel first would hand
    // the handlers a dead object.
    Zuzer::OutputChangedEventArgs args(&m_owner, false);
    manager.OutputDetached.Raise(*output, args);
    m_owner.DeleteOutputChannel(position);
}
