#include "Interfaces/BLEInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Firmware/IFirmwareRegistry.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "HardwareInterfaces/BatteryStatusChangedEventArgs.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/InterfaceSubtypeChangedEventArgs.h"
#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Interfaces/BLEAccessoryOutput.h"
#include "Interfaces/BLEDeclination.h"
#include "Interfaces/BLELoggedData.h"
#include "Interfaces/BLERunPreparation.h"
#include "Interfaces/BLESamplingPlan.h"
#include "Interfaces/BLESensorReconciler.h"
#include "Interfaces/BLESensorPort.h"
#include "Interfaces/BLEStoredCalibrations.h"
#include "Interfaces/BLEWireless.h"
#include "Interfaces/TrellisInterface.h"
#include "Platform/IKeyboardState.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/IBLEDevice.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QDomElement>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace BLEWireless;

namespace {

} // namespace

BLEInterface::BLEInterface(int type, int subtype, DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_sampleBuffer(kSampleBufferSize)
{
    SetInterfaceType(type);
    SetSubType(subtype);
    ReadInterfaceDatasheet(type);
    QVector<int> ids;
    QDomElement datasheet;
    if (GetDatasheets() && GetDatasheets()->GetInterfaceDatasheet(type, datasheet)) {
        m_supportsLogging = datasheet.attribute(QStringLiteral("SupportsLogging")).toInt() != 0;
        for (QDomElement channel = datasheet.firstChildElement(QStringLiteral("Channel")); !channel.isNull();
             channel = channel.nextSiblingElement(QStringLiteral("Channel")))
            ids.append(channel.attribute(QStringLiteral("SensorID")).toInt());
    }
    m_sensorIdCount = ids.size();
    m_sensorIds = std::make_unique<std::atomic<int>[]>(size_t(std::max(m_sensorIdCount, 1)));
    for (int i = 0; i < m_sensorIdCount; ++i)
        m_sensorIds[size_t(i)] = ids[i];
}

BLEInterface::~BLEInterface()
{
    qDebug("BLE Interface destroyed");
    m_keepOnRemoval = false;
    Shutdown();
    DropDriver();
}

void BLEInterface::RegisterCreator(DatasheetManager* datasheets, DriverFactory drivers)
{
    NorvaInterfaceFactory::RegisterRange(
        ZData::FirstWirelessSensor, ZData::LastWirelessSensor,
        [datasheets, drivers](int type, int subtype, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            auto created = std::make_unique<BLEInterface>(type, subtype, datasheets, host);
            created->SetDriverFactory(drivers);
            return created;
        });
}

// ---- small answers ----

bool BLEInterface::OverBluetooth() const
{
    return m_driver && m_driver->GetDevice() && !m_driver->GetUsbDriver();
}

NorvaSensor* BLEInterface::SensorOn(int position) const
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    return channel ? channel->GetNorvaSensor() : nullptr;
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
    return m_link.GetBatteryPercent();
}

bool BLEInterface::SendDeviceSetup()
{
    if (!m_driver)
        return false;
    return m_driver->SendCommand(0, kCommandProbe, Bytes({0x00, 0xFF, 0x01, 0x87, 0, 0, 0, 0, 0, 0x78, 0}), 0);
}

bool BLEInterface::ServiceDriver()
{
    return m_driver && m_connected && m_driver->SendNoOp();
}

void BLEInterface::OnInterfaceRestored()
{
    qDebug("BLE Interface Restored");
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
    return qint64(double(clock.GetCounter()) * 1000.0 / double(frequency));
}

void BLEInterface::RaiseOnManager(std::function<void(Zuzer::IZuzer&)> raise)
{
    INorvaInterfaceHost* host = GetHost();
    if (!host)
        return;
    Zuzer::IZuzer* manager = &host->GetManager();
    NorvaPollContext::RaiseOrHold([manager, raise] { raise(*manager); });
}

// ---- the driver ----

std::unique_ptr<NorvaBLEDriver> BLEInterface::MakeDriver() const
{
    return m_driverFactory ? m_driverFactory() : std::make_unique<NorvaBLEDriver>();
}

void BLEInterface::DropDriver()
{
    if (!m_driver)
        return;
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
    // driver's records takes only the first.
    if (auto* registry = dynamic_cast<NorvaFirmware*>(IFirmwareRegistry::GetInstalled())) {
        if (const NorvaFirmwareDevice* record = registry->FindDeviceByBLEDriver(m_driver.get())) {
            if (record->state == NorvaFirmwareDevice::New ||
                record->state == NorvaFirmwareDevice::Reconnected ||
                record->state == NorvaFirmwareDevice::AwaitingReconnect)
                return true;
            registry->RemoveDevice(nullptr, m_driver.get());
        }
    }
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
        for (int i = 0; i < GetChannelCount(); ++i)
            OnSensorUnplugged(i);
    }
}

bool BLEInterface::ConnectToHardware(const QString& deviceName)
{
    if (m_driver) {
        m_keepOnRemoval = false;
        qDebug("BLEInterface disconnecting via ConnectTo Hardware");
        if (IBLEDevice* device = m_driver->GetDevice())
            device->Disconnect();
        ResetInterface();
    }
    if (deviceName.isEmpty()) {
        m_link.SetAccessoryDetected(false);
        m_keepOnRemoval = false;
        return false;
    }
    std::unique_ptr<NorvaBLEDriver> driver = MakeDriver();
    if (!driver) {
        m_link.SetAccessoryDetected(false);
        m_keepOnRemoval = false;
        return false;
    }
    driver->SetEventHandler(this);
    if (!driver->Connect(deviceName)) {
        driver->SetEventHandler(nullptr);
        m_link.SetAccessoryDetected(false);
        m_keepOnRemoval = false;
        return false;
    }
    m_driver = std::move(driver);
    m_connected = false;
    m_link.StartLink();
    m_syncOffset = -1;
    m_driver->SendCommand(0, kCommandSetup, QByteArray(), kWaitMs);
    m_driver->GetDeviceName(0);
    bool logging = false;
    bool newData = false;
    int length = 0;
    // A sensor that logs, or keeps records it has not handed over, is not
    // offered an upgrade that would lose them (one that keeps no log, and
    // so has no status to tell, is).
    ReadLogStatus(logging, newData, length);
    if (OverBluetooth() && !m_holdingLoggedData)
        RegisterWithFirmware();
    for (int i = 0; i < GetChannelCount(); ++i)
        UpdateFactoryCalData(i);
    BLESensorReconciler(*this).CheckSubtype();
    ReadStoredConstant();
    if (GetInterfaceType() == kAccessoryType)
        BLESensorReconciler(*this).ReadAccessoryPort();
    if (GetInterfaceType() != kPortType)
        ResendRange(0);
    if (GetInterfaceType() == kDeclinationType)
        m_declinationPending = true;
    qDebug().noquote() << QStringLiteral("BLEInterface successfully connected to ") + deviceName;
    // Long enough ago that the manager's next scan synchronises the clock.
    m_lastTimeSync = std::numeric_limits<qint64>::min() / 2;
    m_deviceName = m_driver ? m_driver->GetDeviceName(1) : QString();
    return true;
}

bool BLEInterface::SetDriver(UsbDriver* driver)
{
    if (m_driver) {
        m_keepOnRemoval = false;
        // The sensor's tunnel is switched off before its driver goes.
        if (m_driver->GetUsbDriver())
            m_driver->SetUsbDriver(nullptr);
        DropDriver();
    }
    m_link.SetAccessoryDetected(false);
    if (!driver)
        return true;
    m_keepOnRemoval = false;
    std::unique_ptr<NorvaBLEDriver> made = MakeDriver();
    if (!made)
        return false;
    // The protocol runs over the cable's tunnel; the next poll completes the
    // connection as for a radio link.
    made->SetUsbDriver(driver);
    made->SetEventHandler(this);
    m_driver = std::move(made);
    m_connected = false;
    m_link.StartLink();
    m_syncOffset = -1;
    int major = 0;
    int minor = 0;
    QString version;
    m_driver->GetFirmwareVersion(major, minor, version);
    m_driver->SendCommand(0, kCommandSetup, QByteArray(), kWaitMs);
    // A record of this cable (a sensor back from a restart in its upgrade)
    // speaks through the new driver from now on.
    if (auto* firmware = dynamic_cast<NorvaFirmware*>(IFirmwareRegistry::GetInstalled())) {
        if (NorvaFirmwareDevice* record = firmware->FindDeviceByUsbDriver(driver))
            record->BindBLEDriver(m_driver.get());
    }
    BLESensorReconciler(*this).CheckSubtype();
    if (GetInterfaceType() == kAccessoryType)
        BLESensorReconciler(*this).ReadAccessoryPort();
    for (int i = 0; i < GetChannelCount(); ++i)
        UpdateFactoryCalData(i);
    ReadStoredConstant();
    if (GetInterfaceType() != kPortType)
        ResendRange(0);
    m_deviceName = m_driver ? m_driver->GetDeviceName(1) : QString();
    return true;
}

bool BLEInterface::ReadLogStatus(bool& logging, bool& newData, int& length)
{
    m_holdingLoggedData = false;
    if (!OverBluetooth())
        return false;
    NorvaBLEDriver::LogStatus status;
    if (!m_driver->GetLogStatus(status))
        return false;
    logging = status.logging;
    newData = status.offerDownload;
    length = status.count;
    m_logMemorySize = status.memory;
    m_holdingLoggedData = logging || (newData && length > 0);
    return true;
}

// ---- the connection poll ----

bool BLEInterface::HasUserConfiguredSensors() const
{
    for (int i = 0; i < GetChannelCount(); ++i) {
        auto* sensor = dynamic_cast<NorvaSensor*>(GetChannel(i)->GetSensor());
        if (sensor && !sensor->QueryUse())
            return true;
    }
    return m_keepOnRemoval;
}

bool BLEInterface::IsDriverInUpgrade() const
{
    const auto* firmware = dynamic_cast<const NorvaFirmware*>(IFirmwareRegistry::GetInstalled());
    const NorvaFirmwareDevice* inWork = firmware ? firmware->GetDeviceInWork() : nullptr;
    return m_driver && inWork && inWork->bleDriver == m_driver.get();
}

void BLEInterface::PollForConnections()
{
    // The firmware registry writes through the driver; a poll that runs
    // meanwhile (from the upgrade dialogs' event loops) waits for the next
    // one rather than let the driver go under the writer.
    if (IsDriverInUpgrade())
        return;
    if (m_link.TakeLinkDropped() && m_driver) {
        if (IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled())
            firmware->RemoveDevice(nullptr, m_driver.get());
    }
    if (m_link.TakeRemoved()) {
        qDebug("BLEInterface OnInterfaceRemoved");
        RaiseOnManager([this](Zuzer::IZuzer& manager) {
            Zuzer::InterfaceEventArgs args(this);
            manager.InterfaceDisconnected.Raise(manager, args);
        });
        if (!HasUserConfiguredSensors()) {
            RaiseOnManager([this](Zuzer::IZuzer& manager) { manager.RemoveInterface(this, true, false); });
            return;
        }
    }
    if (const int code = m_link.TakePendingError()) {
        m_errorCode = code;
        RaiseOnManager([code](Zuzer::IZuzer& manager) {
            Zuzer::ErrorEventArgs args{Zuzer::ZuzerError::Enum(code)};
            manager.HardwareError.Raise(manager, args);
        });
        if (code != Zuzer::ZuzerError::DataOverflowError) {
            qDebug("BLEInterface::PollForConnections deleting driver due to error");
            m_keepOnRemoval = false;
            ResetInterface();
        }
        return;
    }
    BLEAccessoryOutput(*this).Poll();
    if (!m_connected && m_driver) {
        IBLEDevice* device = m_driver->GetDevice();
        m_connected = device && device->Connect(kConnectTimeoutMs);
        qDebug("NorvaBLEInterface: Connection %s", m_connected ? "succeeded" : "failed");
        if (!m_connected) {
            m_link.SetAccessoryDetected(false);
            DropDriver();
            return;
        }
        bool logging = false;
        bool newData = false;
        int length = 0;
        if (ReadLogStatus(logging, newData, length) && m_keyboard && m_keyboard->IsShiftDown())
            newData = true;
        if (OverBluetooth() && (logging || (newData && length > 0))) {
            BLESensorReconciler(*this).UpdateSensors();
            auto args = std::make_shared<Zuzer::ConnectAndHarvestDataQueryEventArgs>(this);
            if (INorvaInterfaceHost* host = GetHost()) {
                Zuzer::IZuzer& manager = host->GetManager();
                manager.ConnectAndHarvestDataQuery.Raise(manager, *args);
            }
            if (args->GetConnect()) {
                BLESensorReconciler(*this).Announce();
            } else {
                BLESensorReconciler(*this).Decline();
                return;
            }
        } else {
            BLESensorReconciler(*this).UpdateSensors();
            BLESensorReconciler(*this).Announce();
        }
        if (GetInterfaceType() == kPortType)
            BLESensorReconciler(*this).RequestSensorIds();
    }
    if (!m_driver)
        return;
    if (m_connected) {
        const bool low = m_link.IsBatteryLow();
        RaiseOnManager([this, low](Zuzer::IZuzer& manager) {
            Zuzer::BatteryStatusChangedEventArgs args(this, low ? 1 : 0);
            manager.BatteryStatusChanged.Raise(manager, args);
        });
    }
    BLESensorReconciler(*this).UpdateSensors();
    if (m_declinationPending)
        BLEDeclination(*this, m_declinationModel).CheckPosition(m_declinationPending);
}

bool BLEInterface::AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool unused,
                             bool restoring)
{
    NorvaSensor* sensor = NorvaInterface::AddSensor(channels, sensorId, unused, restoring);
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
    return values.indexOf(range->GetValue());
}

bool BLEInterface::SetRange(int position, int range)
{
    NorvaSensor* sensor = SensorOn(position);
    if (!m_driver || range < 0 || !sensor || !sensor->FindRangeMeasurement())
        return false;
    sensor->SelectInput(range);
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
    if (!own || PositionOf(FindChannelEntry(own)) < 0)
        return 0.0;
    if (burst && own->SupportsTrigger() && GetUsbDriver())
        return BLESamplingPlan::TriggerPeriodFor(std::max(own->GetMaxRatePeriod(false, true), period));
    if (period == 0.0)
        return 0.0;
    if (period >= BLESamplingPlan::kLongPeriod) {
        // Whole 10 s steps, as the device samples them.
        return BLESamplingPlan::kLongPeriodStep * double(BLESamplingPlan::PeriodSettingFor(period).decimation);
    }
    if (GetInterfaceType() == kPortType)
        return std::max(std::floor(period * 1000.0 + 0.001) / 1000.0, 0.001);
    return std::max(std::floor(period * 10000.0 + 0.001) / 10000.0, 0.0001);
}

bool BLEInterface::PrepareSampling()
{
    return BLERunPreparation(*this).Prepare();
}

bool BLEInterface::StartSampling(int startCode)
{
    if (!m_driver || GetChannelCount() == 0 || !SensorOn(0))
        return false;
    const int value =
        BLESamplingPlan::StartValueFor(startCode, OverBluetooth(), m_syncOffset, SensorOn(0)->GetStartTime());
    m_link.SetTimeSyncPending(false);
    m_lastKeepAlive = NowMs();
    if (!m_anyChannelSampling)
        return true;
    const quint16 word = quint16(value);
    return m_driver->StartSampling(&word, 1);
}

bool BLEInterface::StopSampling()
{
    if (!m_driver)
        return false;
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
        const int received = m_driver->ReadSampleData(i, m_sampleBuffer.data(), kSampleBufferSize, recordSize);
        if (received <= 0)
            continue;
        const INorvaMeasurement* triggerMeasurement = trigger ? trigger->GetTriggerMeasurement() : nullptr;
        if (trigger && trigger->IsInhibited() && triggerMeasurement && triggerMeasurement->GetSensor() == sensor) {
            BLESensorPort(*this).CaptureTrigger(i, sensor, received, poll);
            continue;
        }
        if (sensor->IsDigitalAdapterSensor()) {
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
        datasheets->ListSensors(held && held->CheckGroup6Channel() ? 6 : 1, items);
        for (const auto& item : items)
            sensors.append(item);
    }
    return true;
}

bool BLEInterface::ApplyOutputEnabled(Zuzer::IOutput* output)
{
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
    return BLELoggedData::LoggingCapacity(memory, recordsAndPeriods);
}

qint64 BLEInterface::EstimateLoggingCapacity(const QVector<double>& periods) const
{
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
    m_lastTimeSync = nowMs;
    if (!m_driver)
        return;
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
    if (channelIndex < 0 || channelIndex >= m_sensorIdCount)
        return;
    m_sensorIds[size_t(channelIndex)] = sensorId;
    qDebug("Sensor ID: %d", sensorId);
}

void BLEInterface::OnTimeSync()
{
    m_link.SetTimeSyncPending(false);
}

void BLEInterface::OnInterfaceConnected()
{
    qDebug("BLE OnInterfaceConnected");
}

void BLEInterface::OnInterfaceDisconnected(int code)
{
    qDebug("BLE OnInterfaceDisconnected with code %d", code);
    m_link.OnDisconnected(code);
}

void BLEInterface::OnInterfaceRemoved()
{
    m_link.OnRemoved();
}

void BLEInterface::OnAccessoryDetect(bool attached)
{
    m_link.SetAccessoryDetected(attached);
}

void BLEInterface::OnError(int code)
{
    qDebug("NorvaBLE Interface Error %d", code);
    m_link.OnError(code);
}

void BLEInterface::OnDeviceError(int a, int b)
{
    Q_UNUSED(a);
    m_link.OnDeviceError(b);
}
