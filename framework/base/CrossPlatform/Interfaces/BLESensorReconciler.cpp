/*
 * Brings the sensors on a wireless interface's channels into line with what the device reports,
 * and announces or drops the device as a whole. UpdateSensors works from the ids and plug states
 * kept in the interface, compares them with the sensors now on the channels and passes each
 * difference to the interface's own plug and unplug methods. Nothing is stored here: results go to
 * the interface, its link or the manager's events. CheckSubtype and Announce test for a driver
 * themselves, while ReadAccessoryPort and RequestSensorIds need one to be in place already.
 */
#include "Interfaces/BLESensorReconciler.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/InterfaceSubtypeChangedEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLEWireless.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDebug>

#include <algorithm>

using namespace BLEWireless;

void BLESensorReconciler::CheckSubtype()
{
    if (!m_owner.m_driver || m_owner.GetInterfaceType() != kAccessoryType)
        return;
    quint8 byte = 0;
    int got = 0;
    if (!m_owner.m_driver->ReadNVR(kSubtypeTag, &byte, 1, got) || got < 1 || byte == 0)
        return;
    // A stored 1 gives subtype 1 and any other non-zero byte gives 2, so 7 also reads as 2. A zero
    // or a failed read has already left the subtype alone.
    const int subtype = byte == 1 ? 1 : 2;
    const int old = m_owner.GetSubType();
    if (subtype == old)
        return;
    m_owner.SetSubType(subtype);
    m_owner.SetDisplayName(QStringLiteral("?"));
    // The lambda captures the interface itself, not this view, which lives for one call only. The
    // new subtype is set before the event, so handlers find it in place and get the old one from
    // the arguments.
    m_owner.RaiseOnManager([&owner = m_owner, old, subtype](Zuzer::IZuzer& manager) {
        if (manager.InterfaceSubtypeChanged.GetHandlerCount() == 0)
            return;
        Zuzer::InterfaceSubtypeChangedEventArgs args(&owner, old, subtype);
        manager.InterfaceSubtypeChanged.Raise(manager, args);
    });
}

void BLESensorReconciler::ReadAccessoryPort()
{
    QByteArray reply;
    int result = 0;
    if (m_owner.m_driver->SendCommand(0, kCommandAccessoryPort, Bytes({0}), kWaitMs, &reply))
        result = reply.isEmpty() ? 0 : quint8(reply[0]);
    else if (m_owner.m_driver->GetResponseError() > 0)
        result = -1;
    // Bit 7 set means no accessory: 0x80 gives false, 0x00 gives true. The -1 of a response error
    // has all its bits set and so also gives false, while an empty reply counts as 0.
    m_owner.m_link.SetAccessoryDetected((result & 0x80) == 0);
}

void BLESensorReconciler::Announce()
{
    m_owner.RaiseOnManager([&owner = m_owner](Zuzer::IZuzer& manager) {
        Zuzer::InterfaceEventArgs args(&owner);
        manager.InterfaceConnected.Raise(manager, args);
    });
    if (INorvaInterfaceHost* host = m_owner.GetHost()) {
        for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
            if (NorvaSensor* sensor = m_owner.SensorOn(i))
                host->ReportSensorEvent(&Zuzer::IZuzer::SensorConnected, sensor);
        }
    }
    // The tag is filled only when nothing can be read from it, and before the restore below, which
    // uses the stored id to choose the measurement to show.
    if (m_owner.GetInterfaceType() == kStoredMeasurementType && m_owner.SensorOn(0) && m_owner.m_driver) {
        quint8 id = 0;
        int got = 0;
        if (!m_owner.m_driver->ReadNVR(kStoredMeasurementTag, &id, 1, got) || got < 1)
            m_owner.UpdateStoredSensorProperties();
    }
    m_owner.RestoreUserCalsFromDevice();
}

void BLESensorReconciler::Decline()
{
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaInterfaceChannel* channel = m_owner.GetChannel(i);
        NorvaSensor* sensor = channel->GetNorvaSensor();
        // The qualified call runs NorvaInterface's own removal, past any override in a derived
        // class. Sensors that refuse in QueryUse stay on their channel.
        if (sensor && sensor->QueryUse())
            m_owner.NorvaInterface::RemoveSensor(channel, false, false, nullptr);
    }
    m_owner.ConnectToHardware(QString());
}

void BLESensorReconciler::RequestSensorIds()
{
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        // The first refusal ends the round, so later channels are not asked.
        if (!m_owner.m_driver->RequestSensorID(i)) {
            qDebug(" BLEInterface could not request sensor IDs!");
            return;
        }
    }
}

void BLESensorReconciler::UpdateSensors()
{
    DatasheetManager* datasheets = m_owner.GetDatasheets();
    bool added = false;
    const int count = std::min(m_owner.GetChannelCount(), m_owner.m_sensorIdCount);
    for (int i = 0; i < count; ++i) {
        // What the device last said of the channel's plug.
        const int present = m_owner.m_sensorPresent[size_t(i)];
        // A negative state means that nothing is known of the plug, and the channel's manual
        // choice stays as it is.
        if (present >= 0)
            m_owner.GetChannel(i)->SetManualChoice(present != 0);
        NorvaSensor* sensor = m_owner.SensorOn(i);
        const int current = sensor ? sensor->GetSensorId() : 0;
        int wanted = m_owner.m_sensorIds[size_t(i)];
        // The group id is satisfied by any group 4 sensor already there, so it is replaced by the
        // current id and the sensor is not swapped. On an empty channel the group id itself goes
        // on to OnAutoDetectSensorAdded.
        if (wanted == BLEInterface::kAnyGroup4Sensor && current != 0 && datasheets &&
            datasheets->IsSensorInGroup(current, 4))
            wanted = current;
        bool asked = false;
        if (wanted == current) {
            if (sensor && wanted != 0 && sensor->IsDetached()) {
                sensor->SetDetached(false);
                m_owner.OnAutoDetectSensorAdded(i, wanted, asked, false);
                m_owner.ResendRange(0);
            }
        } else {
            // Unplugs an attached sensor when nothing or something else is wanted. One already
            // detached is skipped, so repeated passes with id 0 do not unplug it again. The sensor
            // is looked up anew afterwards because OnSensorUnplugged may have removed it.
            if ((wanted == 0 || current != 0) && sensor && !sensor->IsDetached()) {
                m_owner.OnSensorUnplugged(i);
                if (NorvaSensor* stayed = m_owner.SensorOn(i))
                    stayed->SetDetached(true);
            }
            if (wanted != 0) {
                if (NorvaSensor* stayed = m_owner.SensorOn(i))
                    stayed->SetDetached(false);
                m_owner.OnAutoDetectSensorAdded(i, wanted, asked, m_owner.GetInterfaceType() != kPortType);
                if (NorvaSensor* placed = m_owner.SensorOn(i)) {
                    added = true;
                    if (placed->IsDigitalAdapterSensor())
                        placed->SetSamplePeriod(placed->GetSamplePeriod(true));
                    m_owner.ResendRange(0);
                    m_owner.RestoreUserCalsFromDevice();
                    m_owner.ReadStoredConstant();
                } else {
                    // Nothing could be placed, so the id is cleared: the next pass sees 0 against
                    // 0 and does not try again until a new id is set.
                    m_owner.m_sensorIds[size_t(i)] = 0;
                }
            }
        }
        // Only a sensor that kept its place through this pass is refreshed. The comparison comes
        // before the call because the pointer from the top of the loop may no longer be on the
        // channel.
        if (m_owner.GetInterfaceType() == kPortType && sensor && sensor == m_owner.SensorOn(i) && wanted != 0)
            sensor->RefreshMeasurementSet();
    }
    // Leaves just the first channel's sensor on. Tied to a new sensor, so that passes that add
    // none do not undo a later choice by the user.
    if (added && m_owner.IsMutuallyExclusive()) {
        for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
            if (NorvaSensor* sensor = m_owner.SensorOn(i))
                sensor->SetUserTurnedOn(i == 0);
        }
    }
}
