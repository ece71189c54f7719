/*
 * Runs one wireless sensor interface around the driver it owns, from connection through sampling
 * runs to the removal of the device. Longer jobs go to small collaborators made for each call,
 * which work directly on this object's members and keep nothing themselves. The driver's events
 * only note what happened, in m_link or in the sensor id arrays, and PollForConnections and
 * PollForData act on it later, so the driver is not deleted from within its own callback. The
 * driver may be absent at any time, and code that uses it tests for that first.
 */
#include "Interfaces/BLEInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Firmware/IFirmwareRegistry.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceSubtypeChangedEventArgs.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "HardwareInterfaces/OutputQueryEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Interfaces/BLEAccessoryOutput.h"
#include "Interfaces/BLEConnectionPoll.h"
#include "Interfaces/BLEConnector.h"
#include "Interfaces/BLELoggedData.h"
#include "Interfaces/BLERunPreparation.h"
#include "Interfaces/BLESamplingPlan.h"
#include "Interfaces/BLESensorPort.h"
#include "Interfaces/BLESensorReconciler.h"
#include "Interfaces/BLEStoredCalibrations.h"
#include "Interfaces/BLEWireless.h"
#include "Interfaces/TrellisInterface.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/IBLEDevice.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace BLEWireless;

BLEInterface::BLEInterface(int type, int subtype, DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_sampleBuffer(kSampleBufferSize)
{
    SetInterfaceType(type);
    SetSubType(subtype);
    ReadInterfaceDatasheet(type);
    QVector<int> ids;
    QDomElement datasheet;
    if (GetDatasheets() && GetDatasheets()->GetInterfaceDatasheet(type, datasheet)) {
        // A missing attribute reads as 0, so logging must be switched on explicitly in the
        // datasheet.
        m_supportsLogging = datasheet.attribute(QStringLiteral("SupportsLogging")).toInt() != 0;
        for (QDomElement channel = datasheet.firstChildElement(QStringLiteral("Channel")); !channel.isNull();
             channel = channel.nextSiblingElement(QStringLiteral("Channel")))
            ids.append(channel.attribute(QStringLiteral("SensorID")).toInt());
    }
    // This is the number of channels in the datasheet and the bound of both arrays. The accessory
    // output can add a channel beyond it, so a position valid for GetChannel must still be checked
    // against this count.
    m_sensorIdCount = ids.size();
    // The elements are atomic because the driver's events write them while the GUI thread reads
    // and changes them. At least one is allocated, even when the datasheet names no channel.
    m_sensorIds = std::make_unique<std::atomic<int>[]>(size_t(std::max(m_sensorIdCount, 1)));
    m_sensorPresent = std::make_unique<std::atomic<int>[]>(size_t(std::max(m_sensorIdCount, 1)));
    for (int i = 0; i < m_sensorIdCount; ++i) {
        m_sensorIds[size_t(i)] = ids[i];
        // -1 means the device has not reported on this channel yet; OnRecvSensorID later sets 0
        // for empty or 1 for occupied.
        m_sensorPresent[size_t(i)] = -1;
    }
}

BLEInterface::~BLEInterface()
{
    qDebug("BLE Interface destroyed");
    m_keepOnRemoval = false;
    // Shutdown runs while the driver still exists; DropDriver then takes it out of the firmware
    // registry and deletes it.
    Shutdown();
    DropDriver();
}

void BLEInterface::RegisterCreator(DatasheetManager* datasheets, DriverFactory drivers)
{
    // The creator keeps the datasheets pointer as it is and a copy of the driver factory, so the
    // datasheet manager must outlive the registration.
    NorvaInterfaceFactory::RegisterRange(
        ZData::FirstWirelessSensor, ZData::LastWirelessSensor,
        [datasheets, drivers](int type, int subtype,
                              INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            auto created = std::make_unique<BLEInterface>(type, subtype, datasheets, host);
            created->SetDriverFactory(drivers);
            return created;
        });
}

// ---- small answers ----

bool BLEInterface::OverBluetooth() const
{
    // A sensor on a cable also speaks through this driver, but with a USB driver set, and so does
    // not count as Bluetooth here.
    return m_driver && m_driver->GetDevice() && !m_driver->GetUsbDriver();
}

NorvaSensor* BLEInterface::SensorOn(int position) const
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    return channel ? channel->GetNorvaSensor() : nullptr;
}

int BLEInterface::PositionOfChannelNumber(int number) const
{
    // The number printed on a channel and its position in the list are different things; the
    // arrays and the driver calls here use the position.
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (GetChannel(i)->GetChannelID() == number)
            return i;
    }
    return -1;
}

QVector<Zuzer::IOutput*> BLEInterface::GetOutputs() const
{
    QVector<Zuzer::IOutput*> outputs;
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (Zuzer::IOutput* output = GetChannel(i)->GetOutput())
            outputs.append(output);
    }
    return outputs;
}

bool BLEInterface::IsConnected() const
{
    // Having a driver is enough. Whether the connection poll has completed the connection is a
    // separate matter, kept in m_connected.
    return m_driver != nullptr;
}

UsbDriver* BLEInterface::GetUsbDriver() const
{
    return m_driver ? m_driver->GetUsbDriver() : nullptr;
}

QString BLEInterface::GetConnectionName() const
{
    IBLEDevice* device = m_driver ? m_driver->GetDevice() : nullptr;
    return device ? device->GetName() : QString();
}

QString BLEInterface::GetDiagnosticText() const
{
    BleConnectionInfo info;
    if (!m_driver || !m_driver->GetBleConnectionInfo(info))
        return QString();
    return QString::asprintf("tx/rx=%d/%d interval=%dms heap=%d", info.maxSendPacket, info.maxRecvPacket,
                             info.connectionIntervalMs, info.heap);
}

int BLEInterface::GetBatteryPercent(bool* charging, bool* full) const
{
    if (charging)
        qDebug("Charging has not been defined in the firmware yet.");
    if (full)
        qDebug("Full has not been defined in the firmware yet.");
    // The value comes from the latest battery report noted in m_link; the device is not asked.
    return m_link.GetBatteryPercent();
}

bool BLEInterface::SendDeviceSetup()
{
    if (!m_driver)
        return false;
    return m_driver->SendCommand(0, kCommandProbe, Bytes({0x00, 0xFF, 0x01, 0x87, 0, 0, 0, 0, 0, 0x78, 0}),
                                 0);
}

bool BLEInterface::ServiceDriver()
{
    // Nothing is sent before the connection poll has completed the connection, even though the
    // driver already exists.
    return m_driver && m_connected && m_driver->SendNoOp();
}

void BLEInterface::OnInterfaceRestored()
{
    qDebug("BLE Interface Restored");
    // Makes HasUserConfiguredSensors answer true, so a later removal report keeps the interface. A
    // driver error or attaching a cable clears it.
    m_keepOnRemoval = true;
}

bool BLEInterface::IsChannelReady(const Zuzer::IInterfaceChannel* channel) const
{
    return NorvaInterface::IsChannelReady(channel);
}

qint64 BLEInterface::NowMs() const
{
    const IMonotonicClock& clock = m_clock ? *m_clock : ZMonotonicClock::Instance();
    const qint64 frequency = std::max<qint64>(clock.GetFrequency(), 1);
    // Multiplying as a double avoids overflowing the 64-bit counter: 5,000,000 ticks at 10,000,000
    // per second give 500 ms. The lower limit of 1 above prevents a division by zero.
    return qint64(double(clock.GetCounter()) * 1000.0 / double(frequency));
}

void BLEInterface::RaiseOnManager(std::function<void(Zuzer::IZuzer&)> raise)
{
    INorvaInterfaceHost* host = GetHost();
    if (!host)
        return;
    Zuzer::IZuzer* manager = &host->GetManager();
    // The event may run after this call has returned, so raise is copied. Callers must not capture
    // references to their own locals or to a collaborator made for one call.
    NorvaPollContext::RaiseOrHold([manager, raise] { raise(*manager); });
}

// ---- the driver ----

std::unique_ptr<NorvaBLEDriver> BLEInterface::MakeDriver() const
{
    // Without a factory a plain driver is made. A factory may return null, which the callers test
    // for.
    return m_driverFactory ? m_driverFactory() : std::make_unique<NorvaBLEDriver>();
}

void BLEInterface::DropDriver()
{
    if (!m_driver)
        return;
    // Must come before the reset, because the registry finds the record by the driver's address.
    UnregisterFromFirmware();
    // Our own deletion of the driver is no removal of the device.
    m_driver->SetEventHandler(nullptr);
    m_driver.reset();
}

void BLEInterface::RegisterWithFirmware()
{
    IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled();
    if (firmware && m_driver)
        firmware->AddDevice(m_driver->GetUsbDriver(), m_driver.get());
}

void BLEInterface::UnregisterFromFirmware()
{
    // A dropped link noted for the old driver would otherwise make the next poll remove the record
    // of the new one.
    m_link.ForgetLinkDropped();
    IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled();
    // A record waiting for its device to restart keeps itself; any other
    // record of this driver goes, so nothing is left pointing at it.
    if (firmware && m_driver)
        firmware->RemoveDevice(nullptr, m_driver.get());
}

bool BLEInterface::MarkFirmwareForCheck()
{
    if (!m_driver)
        return false;
    // A second record of the same driver would outlive it: removing a
    // driver's records takes only the first. The sensor's record is asked
    // about again by its name, the way the registry looks records up by name.
    if (auto* registry = dynamic_cast<NorvaFirmware*>(IFirmwareRegistry::GetInstalled())) {
        if (const NorvaFirmwareDevice* record = registry->FindDeviceByBLEDriver(m_driver.get())) {
            // Records in these three states are left as they are and count as marked.
            if (record->state == NorvaFirmwareDevice::New ||
                record->state == NorvaFirmwareDevice::Reconnected ||
                record->state == NorvaFirmwareDevice::AwaitingReconnect)
                return true;
            const QString name = NorvaFirmware::NameOfConnectName(m_driver->GetConnectName());
            registry->MarkDeviceByName(name);
            if (registry->IsDeviceActiveByName(name))
                return true;
            // A name too short to look up: the record is made afresh.
            registry->RemoveDevice(nullptr, m_driver.get());
        }
    }
    // Reached when there is no record for this driver, or when the old one was just removed
    // because its name did not lead back to it.
    RegisterWithFirmware();
    return true;
}

QString BLEInterface::GetFirmwareVersionText() const
{
    if (!m_driver)
        return QString();
    // A record without a registry only describes the device.
    NorvaFirmwareDevice record(nullptr);
    record.BindUsbDriver(m_driver->GetUsbDriver());
    record.BindBLEDriver(m_driver.get());
    if (!record.ReadVersions())
        return QString();
    return record.GetVersionText();
}

void BLEInterface::ResetInterface()
{
    qDebug("BLEInterface::ResetInterface");
    m_connected = false;
    if (m_driver) {
        m_link.SetAccessoryDetected(false);
        DropDriver();
        // Sensors are unplugged only when a driver was actually dropped, so resetting an interface
        // that is already reset does not repeat it.
        for (int i = 0; i < GetChannelCount(); ++i)
            OnSensorUnplugged(i);
    }
}

bool BLEInterface::ConnectToHardware(const QString& deviceName)
{
    // True means the device answered. The interface counts as fully connected only after the next
    // connection poll has run CompleteConnection.
    return BLEConnector(*this).ConnectTo(deviceName);
}

bool BLEInterface::SetDriver(UsbDriver* driver)
{
    return BLEConnector(*this).AttachCable(driver);
}

// ---- the connection poll ----

bool BLEInterface::HasUserConfiguredSensors() const
{
    for (int i = 0; i < GetChannelCount(); ++i) {
        auto* sensor = dynamic_cast<NorvaSensor*>(GetChannel(i)->GetSensor());
        // A sensor that answers false to QueryUse is still needed, and one such sensor is enough
        // to keep the interface.
        if (sensor && !sensor->QueryUse())
            return true;
    }
    INorvaInterfaceHost* host = GetHost();
    if (host) {
        // An output somebody still uses keeps its interface too; the
        // question needs its answer now.
        Zuzer::IZuzer& manager = host->GetManager();
        for (Zuzer::IOutput* output : GetOutputs()) {
            Zuzer::OutputQueryEventArgs query(output, true);
            manager.OutputQuery.Raise(manager, query);
            if (!query.GetAnswer())
                return true;
        }
        if (host->IsRebindingInterface())
            return true;
    }
    return m_keepOnRemoval;
}

void BLEInterface::PollForConnections()
{
    BLEConnectionPoll(*this).Poll();
}

bool BLEInterface::AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool unused,
                             bool restoring)
{
    NorvaSensor* sensor = NorvaInterface::AddSensor(channels, sensorId, unused, restoring);
    // Notes the chosen id as though the device had reported it. While restoring, the ids already
    // noted are left alone.
    if (!restoring) {
        for (const Zuzer::IInterfaceChannel* channel : channels) {
            const int position = PositionOf(channel);
            if (position >= 0 && position < m_sensorIdCount)
                m_sensorIds[size_t(position)] = sensorId;
        }
    }
    return sensor != nullptr;
}

bool BLEInterface::RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                                Zuzer::IInterfaceChannel* clearedChannel)
{
    const int position = PositionOf(channel);
    // 0 is also what OnRecvSensorID stores for an empty channel, so a removal here and an
    // unplugged sensor look the same.
    if (position >= 0 && position < m_sensorIdCount)
        m_sensorIds[size_t(position)] = 0;
    return NorvaInterface::RemoveSensor(channel, keep, returnToList, clearedChannel);
}

// ---- ranges ----

int BLEInterface::ReadRange(int position) const
{
    NorvaSensor* sensor = SensorOn(position);
    NorvaMeasurement* range = sensor ? sensor->FindRangeMeasurement() : nullptr;
    if (!range)
        return -1;
    QVector<double> values;
    QStringList labels;
    bool custom = false;
    if (!range->GetValues(values, labels, custom))
        return -1;
    // The position of the current value among the choices: with choices 50 and 250 and a value of
    // 250 the answer is 1. A value that is not among them gives -1, the same as no range at all.
    return values.indexOf(range->GetValue());
}

bool BLEInterface::SetRange(int position, int range)
{
    NorvaSensor* sensor = SensorOn(position);
    if (!m_driver || range < 0 || !sensor || !sensor->FindRangeMeasurement())
        return false;
    // The sensor switches to the new range before the device is told, so it keeps the choice even
    // if the command then fails.
    sensor->SelectInput(range);
    // Device codes start at 1, so range 2 is sent as 3. The types listed in kRangeCodeTypes take
    // two codes instead: 3 for range 0 and 4 for any other.
    int code = range + 1;
    const int type = GetInterfaceType();
    if (std::find(std::begin(kRangeCodeTypes), std::end(kRangeCodeTypes), type) != std::end(kRangeCodeTypes))
        code = range == 0 ? 3 : 4;
    return m_driver->SetRange(position, code);
}

// ---- runs ----

double BLEInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const
{
    const auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    // 0 tells the caller that the sensor is not one of this interface's.
    if (!own || PositionOf(FindChannelEntry(own)) < 0)
        return 0.0;
    // Burst periods apply only to a trigger sensor on a cable. Taking the larger of the two
    // periods keeps the request from going faster than the sensor can sample.
    if (burst && own->SupportsTrigger() && GetUsbDriver())
        return BLESamplingPlan::TriggerPeriodFor(std::max(own->GetMaxRatePeriod(false, true), period));
    if (period == 0.0)
        return 0.0;
    if (period >= BLESamplingPlan::kLongPeriod) {
        // Whole 10 s steps, as the device samples them.
        return BLESamplingPlan::kLongPeriodStep *
               double(BLESamplingPlan::PeriodSettingFor(period).decimation);
    }
    // Rounds down to whole milliseconds, so 0.0257 gives 0.025, and never below 0.001. The small
    // addition keeps a product just under a whole number, such as 2.9999999 for 3, from losing a
    // full step.
    if (GetInterfaceType() == kPortType)
        return std::max(std::floor(period * 1000.0 + 0.001) / 1000.0, 0.001);
    // The same in steps of 0.0001 s: 0.00025 gives 0.0002, and 0.00004 is raised to 0.0001.
    return std::max(std::floor(period * 10000.0 + 0.001) / 10000.0, 0.0001);
}

bool BLEInterface::PrepareSampling()
{
    return BLERunPreparation(*this).Prepare();
}

bool BLEInterface::StartSampling(int startCode)
{
    // The first channel must hold a sensor, because the start time is taken from it below.
    if (!m_driver || GetChannelCount() == 0 || !SensorOn(0))
        return false;
    const int value =
        BLESamplingPlan::StartValueFor(startCode, OverBluetooth(), m_syncOffset, SensorOn(0)->GetStartTime());
    m_link.SetTimeSyncPending(false);
    // The keep-alive interval starts anew with the run, so the first data poll does not send one
    // at once.
    m_lastKeepAlive = NowMs();
    // With no channel to sample there is nothing to start on the device, which counts as success.
    if (!m_anyChannelSampling)
        return true;
    const quint16 word = quint16(value);
    return m_driver->StartSampling(&word, 1);
}

bool BLEInterface::StopSampling()
{
    if (!m_driver)
        return false;
    // The answer is kept for the caller, and the clean-up below runs even when the device refuses.
    const bool stopped = m_driver->StopSampling();
    if (m_accessoryChannel > 0)
        UpdateRunOutputs(m_accessoryChannel, m_accessoryChannel, false);
    NorvaInterface::StopSampling();
    return stopped;
}

void BLEInterface::PollForData(NorvaPollContext& poll)
{
    if (!m_driver)
        return;
    if (const int code = m_link.TakePendingError()) {
        m_errorCode = code;
        poll.ReportError(Zuzer::ZuzerError::Enum(code));
        // During a run a read error also leaves the driver in place, unlike in the connection
        // poll, where only an overflow does. Either way this poll delivers no samples.
        if (code != Zuzer::ZuzerError::DataReadError && code != Zuzer::ZuzerError::DataOverflowError) {
            qDebug("BLEInterface PollForData deleting driver due to error");
            ResetInterface();
        }
        return;
    }
    // Differences of the tick count survive its wrapping.
    const qint64 now = NowMs();
    if (now - m_lastKeepAlive >= kKeepAliveMs) {
        m_lastKeepAlive = now;
        m_driver->SendNoOp();
    }
    const NorvaTriggerState* trigger = poll.GetTriggerState();
    for (int i = 0; i < GetChannelCount(); ++i) {
        NorvaSensor* sensor = SensorOn(i);
        if (!sensor)
            continue;
        const int recordSize = sensor->GetRecordSize();
        if (recordSize <= 0)
            continue;
        // The buffer is shared by all channels, so what was read for one must be used up before
        // the next is read.
        const int received =
            m_driver->ReadSampleData(i, m_sampleBuffer.data(), kSampleBufferSize, recordSize);
        if (received <= 0)
            continue;
        const INorvaMeasurement* triggerMeasurement = trigger ? trigger->GetTriggerMeasurement() : nullptr;
        // While the run still waits for its trigger, samples of the triggering sensor go to
        // CaptureTrigger and not into its ordinary data. The other sensors carry on as usual.
        if (trigger && trigger->IsInhibited() && triggerMeasurement &&
            triggerMeasurement->GetSensor() == sensor) {
            BLESensorPort(*this).CaptureTrigger(i, sensor, received, poll);
            continue;
        }
        if (sensor->IsDigitalAdapterSensor()) {
            // Without an adapter in the poll, samples of an adapter sensor are read from the
            // driver but not processed.
            if (INorvaDigitalAdapter* adapter = poll.GetDigitalAdapter())
                adapter->ProcessAdapterData(sensor, m_sampleBuffer.data(), received, poll);
            continue;
        }
        sensor->ProcessSampleData(m_sampleBuffer.data(), received, false);
    }
}

// ---- single reads and the sensor port ----

bool BLEInterface::ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors)
{
    DatasheetManager* datasheets = GetDatasheets();
    if (GetInterfaceType() == kPortType && datasheets && channelId >= 0 && channelId < GetChannelCount()) {
        NorvaSensor* held = SensorOn(channelId);
        QVector<DatasheetManager::SensorListItem> items;
        // Group 6 is offered when the sensor now on the channel asks for it; an empty channel gets
        // group 1.
        datasheets->ListSensors(held && held->CheckGroup6Channel() ? 6 : 1, items);
        for (const auto& item : items)
            sensors.append(item);
    }
    // True even when nothing was added, so the caller must look at the list itself.
    return true;
}

bool BLEInterface::ApplyOutputEnabled(Zuzer::IOutput* output)
{
    // On, off and level share one command: a disabled output is sent level 0.
    return m_driver && ApplyOutputDCVoltage(output);
}

bool BLEInterface::ApplyOutputDCVoltage(Zuzer::IOutput* output)
{
    return BLEAccessoryOutput(*this).ApplyDCVoltage(output);
}

// ---- what the collaborators do ----

double BLEInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    return BLESensorPort(*this).ReadInstantValue(measurement);
}

int BLEInterface::GetSensorHardwareState(const Zuzer::ISensor* sensor)
{
    return BLESensorPort(*this).GetSensorHardwareState(sensor);
}

bool BLEInterface::SendSensorControlByte(int channel)
{
    return BLESensorPort(*this).SendSensorControlByte(channel);
}

bool BLEInterface::ReadSensorMemory(int channel, int length, QByteArray& data)
{
    return BLESensorPort(*this).ReadSensorMemory(channel, length, data);
}

bool BLEInterface::WriteSensorMemory(int channel, const QByteArray& data)
{
    return BLESensorPort(*this).WriteSensorMemory(channel, data);
}

bool BLEInterface::ReadSensorMemoryCommand(int channel, int length, void* buffer)
{
    return BLESensorPort(*this).ReadSensorMemoryCommand(channel, length, buffer);
}

bool BLEInterface::SendChannelCommand(int channel)
{
    return BLESensorPort(*this).SendChannelCommand(channel);
}

bool BLEInterface::WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count)
{
    return BLESensorPort(*this).WriteSensorRegister(sensor, value, count);
}

qint64 BLEInterface::LoggingCapacity(qint64 memory, const QVector<QPair<int, double>>& recordsAndPeriods)
{
    // Works from its arguments alone, so it can be asked without a connected device.
    return BLELoggedData::LoggingCapacity(memory, recordsAndPeriods);
}

qint64 BLEInterface::EstimateLoggingCapacity(const QVector<double>& periods) const
{
    // The collaborator takes a changeable interface, hence the cast. The estimate must leave the
    // members as they are, since callers hold a const interface.
    return BLELoggedData(const_cast<BLEInterface&>(*this)).EstimateLoggingCapacity(periods);
}

bool BLEInterface::StartDataLogging(const QVector<double>& periods, bool flag)
{
    return BLELoggedData(*this).StartDataLogging(periods, flag);
}

bool BLEInterface::StopDataLogging()
{
    return BLELoggedData(*this).StopDataLogging();
}

bool BLEInterface::ExportLoggedData(bool metaOnly)
{
    return BLELoggedData(*this).ExportLoggedData(metaOnly);
}

void BLEInterface::ReadStoredConstant()
{
    // The connector calls this for radio and cable alike, after the factory calibrations are read
    // and before the range is sent again.
    BLEStoredCalibrations(*this).ReadStoredConstant();
}

bool BLEInterface::UpdateStoredSensorProperties()
{
    return BLEStoredCalibrations(*this).UpdateStoredSensorProperties();
}

bool BLEInterface::ReadSensorFactoryCalData(int position, int count, QVector<double>& values)
{
    return BLEStoredCalibrations(*this).ReadSensorFactoryCalData(position, count, values);
}

bool BLEInterface::ReadRawUserCalDataFromSensor(int channel, int length, QByteArray& data)
{
    return BLEStoredCalibrations(*this).ReadRawUserCalDataFromSensor(channel, length, data);
}

bool BLEInterface::WriteRawUserCalDataToSensor(int channel, const QByteArray& data)
{
    return BLEStoredCalibrations(*this).WriteRawUserCalDataToSensor(channel, data);
}

bool BLEInterface::SaveUserCalForChannel(int channel)
{
    return BLEStoredCalibrations(*this).SaveUserCalForChannel(channel);
}

bool BLEInterface::RestoreUserCalForChannel(int channel)
{
    return BLEStoredCalibrations(*this).RestoreUserCalForChannel(channel);
}

bool BLEInterface::SaveUserCalsToDevice()
{
    return BLEStoredCalibrations(*this).SaveUserCalsToDevice();
}

bool BLEInterface::RestoreUserCalsFromDevice()
{
    return BLEStoredCalibrations(*this).RestoreUserCalsFromDevice();
}

bool BLEInterface::ReadStoredValue(double& value)
{
    return BLEStoredCalibrations(*this).ReadStoredValue(value);
}

bool BLEInterface::WriteStoredValue(int channel, double value)
{
    return BLEStoredCalibrations(*this).WriteStoredValue(channel, value);
}

bool BLEInterface::EraseStoredValue(int channel)
{
    return BLEStoredCalibrations(*this).EraseStoredValue(channel);
}

// ---- time synchronisation ----

void BLEInterface::StartTimeSync(qint64 nowMs)
{
    // Noted even without a driver. ConnectTo sets it far back again, so a new radio link does not
    // wait out the interval.
    m_lastTimeSync = nowMs;
    if (!m_driver)
        return;
    // Set before the command goes out, so that a quick OnTimeSync clears it and is not overwritten
    // afterwards.
    m_link.SetTimeSyncPending(true);
    m_driver->SyncEvents(200, 31000, 0);
}

// ---- the driver's events ----

void BLEInterface::OnBatteryInfo(int voltageMv, int percent, bool low, bool charging, bool full)
{
    Q_UNUSED(charging);
    Q_UNUSED(full);
    m_link.OnBatteryInfo(voltageMv, percent, low);
}

void BLEInterface::OnRecvSensorID(int channelIndex, int sensorId)
{
    // The index comes from the device and the arrays are sized by the datasheet, so a channel the
    // datasheet lacks is ignored.
    if (channelIndex < 0 || channelIndex >= m_sensorIdCount)
        return;
    m_sensorPresent[size_t(channelIndex)] = sensorId != 0 ? 1 : 0;
    m_sensorIds[size_t(channelIndex)] = sensorId;
    qDebug("Sensor ID: %d", sensorId);
}

void BLEInterface::OnTimeSync()
{
    // StartSampling clears the same flag, so a run does not go on waiting for this answer.
    m_link.SetTimeSyncPending(false);
}

void BLEInterface::OnInterfaceConnected()
{
    // Nothing else to do: the next connection poll completes the connection and raises the events.
    qDebug("BLE OnInterfaceConnected");
}

void BLEInterface::OnInterfaceDisconnected(int code)
{
    qDebug("BLE OnInterfaceDisconnected with code %d", code);
    // The driver stays until the GUI thread's poll has seen the report; it may not be deleted
    // here, inside its own event.
    m_link.OnDisconnected(code);
}

void BLEInterface::OnInterfaceRemoved()
{
    // Only noted; the connection poll tells the manager and decides whether the interface goes.
    m_link.OnRemoved();
}

void BLEInterface::OnAccessoryDetect(bool attached)
{
    // BLEAccessoryOutput::Poll compares this with the owner's channel and attaches or detaches the
    // output.
    m_link.SetAccessoryDetected(attached);
}

void BLEInterface::OnError(int code)
{
    qDebug("NorvaBLE Interface Error %d", code);
    // Whichever poll comes next, for data or for connections, takes the code and reports it.
    m_link.OnError(code);
}

void BLEInterface::OnDeviceError(int a, int b)
{
    Q_UNUSED(a);
    // Only the second number is passed on.
    m_link.OnDeviceError(b);
}
