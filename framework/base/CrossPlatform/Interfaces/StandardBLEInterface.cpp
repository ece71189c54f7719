/*
 * Connects to a heart-rate strap and turns its irregular notifications into evenly spaced samples.
 * OnRecvData stores the newest rate, SampleLoop copies it into the queue once per period, and
 * PollForData or StopSampling passes the queue on to the sensor. Connection changes only raise
 * pending flags; PollForConnections later reports them to the host and also looks for a lost
 * device. PrepareSampling sets the period and empties the queue for an active sensor, so it has to
 * run before StartSampling starts the thread.
 */
#include "Interfaces/StandardBLEInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Interfaces/BleIfaceSampleThread.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEScanner.h"

#include <QDebug>
#include <QDomElement>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A heart-rate value as the sensor's 2-byte record: the low 16 bits of the
// truncated value, little-endian.
void HeartRateRecord(double value, uchar record[2])
{
    // 300 is 0x012C and becomes the bytes 2C 01.
    const auto truncated = static_cast<quint32>(static_cast<qint64>(value));
    record[0] = uchar(truncated & 0xFF);
    record[1] = uchar((truncated >> 8) & 0xFF);
}

} // namespace

StandardBLEInterface::StandardBLEInterface(int type, DatasheetManager* datasheets, INorvaInterfaceHost* host,
                                           const Scanners* scanners, const IMonotonicClock* clock)
    : NorvaInterface(datasheets, host), m_clock(clock ? clock : &ZMonotonicClock::Instance()),
      m_thread(std::make_unique<BleIfaceSampleThread>(*this))
{
    if (scanners) {
        // Copied, so the caller's struct need not outlive the constructor.
        m_scanners = *scanners;
    } else {
        m_scanners.bridge = [] { return static_cast<IBLEScanner*>(BLESocketScanner::Instance()); };
        m_scanners.dongle = [] { return static_cast<IBLEScanner*>(BLEDScanner::Instance()); };
    }
    m_waiter = [](QWaitCondition& wake, QMutex& mutex, int ms) {
        if (ms < 0)
            wake.wait(&mutex);
        else
            wake.wait(&mutex, static_cast<unsigned long>(ms));
    };
    SetInterfaceType(type);
    ReadInterfaceDatasheet(type);
    QDomElement datasheet;
    if (GetDatasheets() && GetDatasheets()->GetInterfaceDatasheet(type, datasheet)) {
        for (QDomElement channel = datasheet.firstChildElement(QStringLiteral("Channel")); !channel.isNull();
             channel = channel.nextSiblingElement(QStringLiteral("Channel"))) {
            // A channel without a readable id still takes an entry, 0, so that an index in
            // m_sensorIds stays the channel's number.
            qint32 sensorId = 0;
            if (!ReadIntAttribute(channel, QStringLiteral("SensorID"), sensorId))
                sensorId = 0;
            m_sensorIds.push_back(sensorId);
        }
    }
}

StandardBLEInterface::~StandardBLEInterface()
{
    qDebug().noquote() << QStringLiteral("StandardBLEInterface destroyed");
    m_keep = false;
    ResetInterface();
    EndSampleThread();
    // A device that reported its disconnection let go of this sink then and
    // may be gone; only the connected one is released here.
    if (IBLEDevice* device = m_device.exchange(nullptr))
        Release(device);
}

// The creator keeps the datasheets pointer, which must stay valid for as long as interfaces can be
// made. Interfaces made this way use the process-wide scanners and the system clock.
void StandardBLEInterface::RegisterCreator(DatasheetManager* datasheets)
{
    NorvaInterfaceFactory::Register(
        ZData::WirelessHeartRate,
        [datasheets](int type, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<StandardBLEInterface>(type, datasheets, host);
        });
}

void StandardBLEInterface::SetWaiter(Waiter waiter)
{
    if (waiter)
        m_waiter = std::move(waiter);
}

// A counter of 5,000,000 at 10,000,000 ticks per second gives 500 ms. A clock without a frequency
// reads as a constant 0.
double StandardBLEInterface::NowMs() const
{
    const qint64 frequency = m_clock->GetFrequency();
    return frequency > 0 ? double(m_clock->GetCounter()) * 1000.0 / double(frequency) : 0.0;
}

IBLEScanner* StandardBLEInterface::BridgeScanner() const
{
    return m_scanners.bridge ? m_scanners.bridge() : nullptr;
}

IBLEScanner* StandardBLEInterface::DongleScanner() const
{
    return m_scanners.dongle ? m_scanners.dongle() : nullptr;
}

// The sink goes first, so the device no longer points at this interface when it is marked free.
// The connection itself is not closed here.
void StandardBLEInterface::Release(IBLEDevice* device)
{
    if (!device)
        return;
    device->SetEventHandler(nullptr);
    device->SetInUse(false);
}

NorvaSensor* StandardBLEInterface::ChannelZeroSensor() const
{
    NorvaInterfaceChannel* channel = GetChannel(0);
    return channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
}

// An empty name is a request to disconnect: it clears m_wanted, which stops the poll from
// reconnecting, and answers false. Any other name first lets go of the current device, then looks
// for the new one, on the bridge before the dongle.
bool StandardBLEInterface::ConnectToHardware(const QString& deviceName)
{
    // Cancels the removal of a device that dropped earlier, since the scanners may be about to
    // hand out that same device again.
    m_deviceToRelease = nullptr;
    m_wanted = !deviceName.isEmpty();
    // The exchange gives the pointer to one side only: if OnDisconnected on the transport thread
    // took it first, this sees null and leaves the device alone.
    if (IBLEDevice* device = m_device.exchange(nullptr)) {
        Release(device);
        if (deviceName.isEmpty()) {
            device->Disconnect();
            // The next PollForConnections tells the host. Unlike a drop by the device, a requested
            // disconnection raises no read error.
            m_disconnectedPending = true;
        }
    }
    if (deviceName.isEmpty())
        return false;

    IBLEDevice* device = nullptr;
    if (IBLEScanner* bridge = BridgeScanner())
        device = bridge->FindDevice(deviceName);
    if (!device) {
        if (IBLEScanner* dongle = DongleScanner())
            device = dongle->FindDevice(deviceName);
    }
    if (!device) {
        qDebug().noquote() << QStringLiteral("StandardBLEInterface failed to find BLE device for ") +
                                  deviceName;
        return false;
    }
    if (!device->Connect(kConnectTimeoutMs)) {
        qDebug().noquote() << QStringLiteral("StandardBLEInterface failed to connect to BLE device ") +
                                  deviceName;
        // The scanner keeps it; the next attempt finds it again.
        device->SetInUse(false);
        return false;
    }
    // The sink is in place and the device stored before notifications are switched on, so that the
    // first rate already finds its receiver.
    device->SetEventHandler(this);
    m_device = device;
    device->SetNotify(kHeartRateCharacteristic, true);
    qDebug().noquote() << QStringLiteral("StandardBLEInterface successfully connected to ") + deviceName;
    // Stored only on success: the poll searches for the last name that connected, so a first
    // attempt that failed is not repeated there.
    m_deviceName = deviceName;
    m_connectedPending = true;
    return true;
}

bool StandardBLEInterface::IsConnected() const
{
    IBLEDevice* device = m_device.load();
    return device && device->IsConnected();
}

QString StandardBLEInterface::GetConnectionName() const
{
    IBLEDevice* device = m_device.load();
    return device ? device->GetName() : QString();
}

// The bytes 00 48 give 72; 01 2C 01 gives 44 + 256 * 1 = 300. Since 0 also stands for no rate,
// callers cannot tell the two apart.
int StandardBLEInterface::DecodeHeartRate(const quint8* bytes, int length)
{
    if (!bytes || length < 2)
        return 0;
    if ((bytes[0] & 0x01) == 0)
        return bytes[1];
    if (length < 3)
        return 0;
    return bytes[1] + 256 * bytes[2];
}

void StandardBLEInterface::OnRecvData(int, const quint8* bytes, int length)
{
    const int value = DecodeHeartRate(bytes, length);
    // A notification without a rate leaves the previous one in place, and the sample thread goes
    // on repeating it.
    if (value != 0)
        m_latestValue = double(value);
}

// Runs on the transport thread, so it only detaches the sink, parks the pointer and raises flags;
// the host and the scanners are told from the poll.
void StandardBLEInterface::OnDisconnected(int)
{
    IBLEDevice* device = m_device.exchange(nullptr);
    if (device)
        device->SetEventHandler(nullptr);
    if (device)
        m_deviceToRelease = device;
    // A connection not yet reported is withdrawn, leaving the host only the disconnection to hear
    // of.
    m_connectedPending = false;
    m_disconnectedPending = true;
    m_errorPending = true;
}

void StandardBLEInterface::PollForConnections()
{
    const double now = NowMs();
    if (m_wanted && now > m_reconnectDeadline) {
        // Moved on before the search, so a failed one also waits its turn: a search at 10000 ms
        // allows the next one after 12000 ms.
        m_reconnectDeadline = now + kReconnectIntervalMs;
        IBLEDevice* current = m_device.load();
        if ((!current || !current->IsConnected()) && !m_deviceName.isEmpty()) {
            IBLEDevice* found = nullptr;
            // This search only establishes that the device is around again; ConnectToHardware
            // repeats it in its own order, bridge first.
            if (IBLEScanner* dongle = DongleScanner())
                found = dongle->FindDevice(m_deviceName);
            if (!found) {
                if (IBLEScanner* bridge = BridgeScanner())
                    found = bridge->FindDevice(m_deviceName);
            }
            if (found) {
                // OnDisconnected does not touch the in-use mark, so it is taken off here before
                // the new attempt.
                found->SetInUse(false);
                ConnectToHardware(m_deviceName);
            }
        }
    }

    // Happens once, on the first poll, because the list is emptied afterwards. Ids beyond the
    // interface's channels are dropped.
    if (!m_sensorIds.empty()) {
        for (int i = 0; i < int(m_sensorIds.size()) && i < GetChannelCount(); ++i) {
            bool asked = false;
            OnAutoDetectSensorAdded(i, m_sensorIds[size_t(i)], asked, false);
        }
        m_sensorIds.clear();
    }

    INorvaInterfaceHost* host = GetHost();
    // Reading and clearing in one step means that a flag raised by the transport thread during the
    // reports below is kept for the next poll. The flag is cleared even without a host.
    if (m_connectedPending.exchange(false) && host) {
        host->ReportInterfaceEvent(&Zuzer::IZuzer::InterfaceConnected, this);
        for (INorvaSensor* sensor : GetSensors())
            host->ReportSensorEvent(&Zuzer::IZuzer::SensorConnected, sensor);
    }
    if (m_disconnectedPending.exchange(false)) {
        if (host) {
            host->ReportInterfaceEvent(&Zuzer::IZuzer::InterfaceDisconnected, this);
            for (INorvaSensor* sensor : GetSensors())
                host->ReportSensorEvent(&Zuzer::IZuzer::SensorDisconnected, sensor);
        }
        // The pointer does not tell which scanner it came from, so both are asked to remove it.
        // This happens after the reports, and without a host too.
        if (IBLEDevice* gone = m_deviceToRelease.exchange(nullptr)) {
            if (IBLEScanner* dongle = DongleScanner())
                dongle->RemoveDevice(gone);
            if (IBLEScanner* bridge = BridgeScanner())
                bridge->RemoveDevice(gone);
        }
    }
}

bool StandardBLEInterface::PrepareSampling()
{
    NorvaSensor* sensor = ChannelZeroSensor();
    if (!m_device.load() || GetChannelCount() == 0 || !sensor)
        return false;
    // An inactive sensor is no failure: with period 0 the sample thread sleeps until woken and
    // queues nothing.
    if (!sensor->IsActive()) {
        m_periodMs = 0;
        return true;
    }
    sensor->ResetMeasurements();
    // Seconds to whole milliseconds, truncated: 1.5 s becomes 1500.
    m_periodMs = static_cast<quint32>(sensor->GetSamplePeriod(true) * 1000.0);
    QMutexLocker lock(&m_queueMutex);
    m_queue.clear();
    return true;
}

bool StandardBLEInterface::StartSampling(int)
{
    if (!m_device.load() || GetChannelCount() == 0 || !ChannelZeroSensor())
        return false;
    // A thread left from a run that did not end in time is waited for once
    // more before the schedule is reset under it.
    if (m_thread->isRunning() && !EndSampleThread())
        return false;
    // A disconnection from before this run must not show up as a read error in it.
    m_errorPending = false;
    m_sampling = true;
    // Has to be cleared before the thread starts, or SampleLoop would return at once.
    m_stop = false;
    // The first tick is due immediately, so a run begins with a sample rather than with an empty
    // period.
    m_nextTick = NowMs();
    m_thread->start(QThread::InheritPriority);
    return true;
}

bool StandardBLEInterface::EndSampleThread()
{
    m_stop = true;
    {
        // SampleLoop tests m_stop under this same mutex before it sleeps. Taking it here keeps the
        // wake from falling between that test and the sleep, where it would be lost and the thread
        // could sleep on.
        QMutexLocker lock(&m_timingMutex);
        m_wake.wakeAll();
    }
    if (!m_thread->isRunning())
        return true;
    return m_thread->wait(kThreadEndWaitMs);
}

// The thread is ended first so that the queue no longer grows, then the rest, the newest value
// included, goes to the sensor, and only then does the base class finish the run. Without a device
// the values are not delivered.
bool StandardBLEInterface::StopSampling()
{
    const bool ended = EndSampleThread();
    m_sampling = false;
    if (!ended)
        qDebug().noquote() << QStringLiteral("StandardBLEInterface: the sample thread did not end in time");
    NorvaSensor* sensor = ChannelZeroSensor();
    if (sensor && m_device.load())
        DeliverQueued(*sensor, false);
    NorvaInterface::StopSampling();
    return true;
}

void StandardBLEInterface::SampleLoop()
{
    while (!m_stop.load()) {
        const double now = NowMs();
        const quint32 period = m_periodMs.load();
        const double wait = m_nextTick - now;
        // Advances from the planned tick, not from now, so delays do not add up. With a period of
        // 1000 and a tick due at 2000, waking at 2003 leaves 997 ms until 3000. A loop running
        // late gets a negative wait and queues without sleeping until it has caught up.
        m_nextTick += period;
        {
            QMutexLocker lock(&m_timingMutex);
            if (m_stop.load())
                break;
            if (!m_sampling.load() || period == 0)
                m_waiter(m_wake, m_timingMutex, -1);
            else if (wait >= 0.0)
                m_waiter(m_wake, m_timingMutex, int(std::min(wait, double(INT_MAX))));
        }
        // The wait may have been ended by EndSampleThread, in which case no further value may be
        // queued.
        if (m_stop.load())
            break;
        if (m_sampling.load() && period != 0)
            QueueHeldValue();
    }
}

void StandardBLEInterface::QueueHeldValue()
{
    QMutexLocker lock(&m_queueMutex);
    m_queue.push_back(m_latestValue.load());
}

void StandardBLEInterface::DeliverQueued(NorvaSensor& sensor, bool keepNewest)
{
    const size_t keep = keepNewest ? 1 : 0;
    // The lock covers the removal of a single value, not the sensor's processing, so the sample
    // thread can go on queuing meanwhile. With three values queued and keepNewest set, two are
    // delivered and the loop ends at size 1.
    for (;;) {
        double value = 0.0;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.size() <= keep)
                return;
            value = m_queue.front();
            m_queue.erase(m_queue.begin());
        }
        uchar record[2];
        HeartRateRecord(value, record);
        sensor.ProcessSampleData(record, 2, false);
    }
}

void StandardBLEInterface::PollForData(NorvaPollContext& poll)
{
    // Reported once per disconnection; this poll then delivers no samples.
    if (m_errorPending.exchange(false)) {
        poll.ReportError(Zuzer::ZuzerError::DataReadError);
        return;
    }
    NorvaSensor* sensor = ChannelZeroSensor();
    if (!m_device.load() || !sensor)
        return;
    // The newest value stays while sampling: the next one may still be the
    // same held rate. StopSampling hands it over.
    DeliverQueued(*sensor, true);
}

// Sends the held rate through the sensor's own processing, with the last argument true where
// queued samples pass false, and then reads the result from the measurement's macro. Without a
// device, or for a measurement whose sensor is not on this interface, the answer is 0.
double StandardBLEInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    auto* sensor = own ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    if (!m_device.load() || !sensor || PositionOf(FindChannelEntry(sensor)) < 0)
        return 0.0;
    uchar record[2];
    HeartRateRecord(m_latestValue.load(), record);
    sensor->ProcessSampleData(record, 2, true);
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

double StandardBLEInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool) const
{
    if (!sensor || PositionOf(FindChannelEntry(sensor)) < 0)
        return 0.0;
    // The added 0.001 makes up for floating-point error: a product of 2299999.9999999995 still
    // counts as 2300000 microseconds instead of losing one.
    const double rounded = std::floor(period * 1000000.0 + 0.001) / 1000000.0;
    return rounded < 1.0 ? 1.0 : rounded;
}

// Only logs; the connection, the queue and the schedule stay as they are.
void StandardBLEInterface::ResetInterface()
{
    qDebug().noquote() << QStringLiteral("StandardBLEInterface::ResetInterface");
}

int StandardBLEInterface::GetQueuedCount() const
{
    // The sample thread may be appending at this moment.
    QMutexLocker lock(&m_queueMutex);
    return int(m_queue.size());
}

bool StandardBLEInterface::IsSampleThreadRunning() const
{
    return m_thread->isRunning();
}
