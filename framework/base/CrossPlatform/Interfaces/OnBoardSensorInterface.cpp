/*
 * Moves records from the platform sources in m_sources to the sensors on the channels with the
 * same index, and raises sound data as a whole frame when a trigger measurement is set. A run goes
 * through PrepareSampling, which readies the sensors, then StartSampling, which hands each usable
 * source its period, then repeated PollForData calls, and ends with StopSampling. ReadInstantValue
 * is the path for a single value and shares the flag in m_sharedBuffer with the producer of the
 * sound data. A channel without a source or sensor is skipped, so an interface with no sources at
 * all still answers its calls.
 */
#include "Interfaces/OnBoardSensorInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Interfaces/OnBoardSensorSource.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// A row's position in the table below is its channel number, so the rows must stay in step with
// kSoundChannel and kPositionChannel. The sound row's recordSize is also a divisor in
// RaiseSoundFrame and must not be zero.
struct OnBoardChannel
{
    int sensorId;
    int recordSize;
};

// Channel by channel: the built-in sensor and the bytes of its records.
constexpr OnBoardChannel kOnBoardChannels[OnBoardSensorInterface::kChannelCount] = {
    {2012, 24}, {2014, 16}, {2015, 8}, {2013, 8}, {2017, 32}};

// The caller must guarantee eight readable bytes. They are assembled as an integer first, so the
// result does not depend on the host's byte order, and memcpy then reinterprets the bits without
// breaking the aliasing rules.
double LittleEndianDouble(const char* bytes)
{
    const quint64 bits = qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(bytes));
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Only the turned-off event is subscribed here; turning on arrives through the OnSensorTurnedOn
// override. Without a host there is nothing to subscribe to.
OnBoardSensorInterface::OnBoardSensorInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host)
{
    SetInterfaceType(ZData::OnBoard);
    SetNameTag(QStringLiteral("OnBoardSensors"));
    ReadInterfaceDatasheet(ZData::OnBoard);
    if (host)
        host->SensorTurnedOffEvent().AddHandler(
            MakeDelegate(this, &OnBoardSensorInterface::OnSensorTurnedOff));
}

// The sources go before the shared buffer, because the sound producer may still write to the
// buffer until its source is disconnected. The handler is removed so that the host cannot call
// into a destroyed object.
OnBoardSensorInterface::~OnBoardSensorInterface()
{
    for (int channel = 0; channel < kChannelCount; ++channel)
        ReleaseSource(m_sources[size_t(channel)], channel == kSoundChannel);
    m_sharedBuffer.reset();
    if (INorvaInterfaceHost* host = GetHost())
        host->SensorTurnedOffEvent().RemoveHandler(
            MakeDelegate(this, &OnBoardSensorInterface::OnSensorTurnedOff));
}

void OnBoardSensorInterface::RegisterCreator(DatasheetManager* datasheets)
{
    NorvaInterfaceFactory::Register(
        ZData::OnBoard,
        [datasheets](int, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<OnBoardSensorInterface>(datasheets, host);
        });
}

// The 0 for a channel out of range is what ListSelectableSensors takes to mean that there is no
// sensor to look up.
int OnBoardSensorInterface::SensorIdOfChannel(int channel)
{
    return channel >= 0 && channel < kChannelCount ? kOnBoardChannels[channel].sensorId : 0;
}

int OnBoardSensorInterface::RecordSizeOfChannel(int channel)
{
    return channel >= 0 && channel < kChannelCount ? kOnBoardChannels[channel].recordSize : 0;
}

// The sound source is let go by Disconnect, the others by Release; either way it happens before
// the deletion, and the caller's pointer ends up null.
void OnBoardSensorInterface::ReleaseSource(std::unique_ptr<OnBoardSensorSource>& source, bool sound)
{
    if (!source)
        return;
    if (sound)
        source->Disconnect();
    else
        source->Release();
    source.reset();
}

// The old source is let go before the new one takes its place, so the two never share a channel.
// With an index outside the range the channels stay as they are and the source passed in is
// deleted with the parameter.
void OnBoardSensorInterface::SetSource(int channel, std::unique_ptr<OnBoardSensorSource> source)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    ReleaseSource(m_sources[size_t(channel)], channel == kSoundChannel);
    m_sources[size_t(channel)] = std::move(source);
}

OnBoardSensorSource* OnBoardSensorInterface::GetSource(int channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_sources[size_t(channel)].get() : nullptr;
}

void OnBoardSensorInterface::SetSharedBuffer(std::unique_ptr<SharedBuffer> buffer)
{
    m_sharedBuffer = std::move(buffer);
}

void OnBoardSensorInterface::SetOnBoardParameters(double a, double b, int c, double d)
{
    OnBoardSensorSource* sound = GetSource(kSoundChannel);
    if (!sound)
        return;
    sound->SetFirstSetting(a);
    sound->SetSecondSetting(b, a);
    sound->SetThirdSetting(c, d);
}

// Brings the second counter level with the first, so 7 and 3 become 7 and 7, and clears the flag
// that makes ReadInstantValue stop the sound source. Both happen under one lock, so the producer
// cannot see half of the change.
void OnBoardSensorInterface::ResetSampleState()
{
    if (!m_sharedBuffer)
        return;
    QMutexLocker lock(&m_sharedBuffer->mutex);
    m_sharedBuffer->counters[1] = m_sharedBuffer->counters[0];
    m_sharedBuffer->flag = false;
}

// Null stands for a missing channel, an empty one and a sensor of another class alike, so callers
// test only this pointer.
NorvaSensor* OnBoardSensorInterface::SensorOn(int channel) const
{
    NorvaInterfaceChannel* entry = GetChannel(channel);
    return entry ? dynamic_cast<NorvaSensor*>(entry->GetSensor()) : nullptr;
}

// An active sensor is enough on every channel but the position channel, which must also be ready.
// StartSampling and PollForData share this test, so a sensor that fails it gets neither a period
// nor a read.
bool OnBoardSensorInterface::PassesReadTest(int channel, const NorvaSensor& sensor) const
{
    if (!sensor.IsActive())
        return false;
    return channel != kPositionChannel || sensor.IsReady();
}

bool OnBoardSensorInterface::PrepareSampling()
{
    for (int channel = 0; channel < GetChannelCount(); ++channel) {
        NorvaInterfaceChannel* entry = GetChannel(channel);
        NorvaSensor* sensor = SensorOn(channel);
        // A sensor found here implies a channel, so entry is not null when IsEnabled is asked.
        if (!sensor || !entry->IsEnabled())
            continue;
        // This step does not ask whether the sensor is active; only the reset of its measurements
        // does.
        if (sensor->GetZeroOnStart())
            sensor->PrepareStart();
        if (sensor->IsActive())
            sensor->ResetMeasurements();
    }
    return true;
}

bool OnBoardSensorInterface::StartSampling(int)
{
    for (int channel = 0; channel < kChannelCount; ++channel) {
        OnBoardSensorSource* source = GetSource(channel);
        NorvaSensor* sensor = SensorOn(channel);
        if (source && sensor && PassesReadTest(channel, *sensor))
            source->SetSamplePeriod(sensor->GetSamplePeriod(true));
    }
    return true;
}

// Stops every source, even one whose sensor no longer passes the read test, since it may have been
// started while it did.
bool OnBoardSensorInterface::StopSampling()
{
    for (auto& source : m_sources) {
        if (source)
            source->Stop();
    }
    NorvaInterface::StopSampling();
    return true;
}

void OnBoardSensorInterface::PollForData(NorvaPollContext& poll)
{
    bool positionRead = false;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        OnBoardSensorSource* source = GetSource(channel);
        NorvaSensor* sensor = SensorOn(channel);
        if (!source || !sensor || !PassesReadTest(channel, *sensor))
            continue;
        // Set before the read, so an empty or failed read of a ready position sensor does not
        // count as the error reported at the end.
        if (channel == kPositionChannel)
            positionRead = true;
        QByteArray records;
        if (!source->ReadPending(records) || records.isEmpty())
            continue;
        NorvaTriggerState* trigger = poll.GetTriggerState();
        if (channel == kSoundChannel && trigger && trigger->GetTriggerMeasurement())
            RaiseSoundFrame(poll, *sensor, records);
        else
            sensor->ProcessSampleData(reinterpret_cast<const uchar*>(records.constData()), records.size(),
                                      false);
    }
    // The position sensor that cannot deliver is a read error while its
    // channel is connected.
    if (positionRead || GetChannelCount() <= kPositionChannel)
        return;
    // Reached only when the position sensor was not read and the channel exists. A sensor that is
    // ready but inactive, or has no source, raises no error; one that is not ready on an enabled
    // channel does.
    NorvaInterfaceChannel* entry = GetChannel(kPositionChannel);
    NorvaSensor* position = SensorOn(kPositionChannel);
    if (position && !position->IsReady() && entry->IsEnabled())
        poll.ReportError(Zuzer::ZuzerError::DataReadError);
}

// Times restart at zero in each frame: three records at a period of 0.5 become times 0, 0.5 and
// 1.0. With records of 16 bytes, 40 bytes hold two records and the last 8 are ignored.
void OnBoardSensorInterface::RaiseSoundFrame(NorvaPollContext& poll, NorvaSensor& sensor,
                                             const QByteArray& records)
{
    const int size = RecordSizeOfChannel(kSoundChannel);
    const int count = records.size() / size;
    const double period = sensor.GetSamplePeriod(true);
    Zuzer::IZuzer* manager = poll.GetManager();
    bool first = true;
    for (Zuzer::IMeasurement* measurement : sensor.GetMeasurements()) {
        auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
        if (!own)
            continue;
        // The first measurement takes each record's second double, the
        // others its first.
        const int offset = first ? 8 : 0;
        // Cleared only after the cast succeeded, so a measurement of another class does not use up
        // the first place.
        first = false;
        if (manager) {
            // The arguments are built inside the callable, which holds just two copied pointers
            // and depends on no local of this loop.
            poll.Raise([manager, own] {
                Zuzer::MeasurementEventArgs args(own);
                own->DataBlockStarting.Raise(*manager, args);
            });
        }
        std::vector<double> pairs;
        pairs.reserve(size_t(count) * 2);
        for (int j = 0; j < count; ++j) {
            pairs.push_back(j * period);
            pairs.push_back(LittleEndianDouble(records.constData() + j * size + offset));
        }
        // RaiseNewData gets the number of pairs, half the number of doubles in the array. The
        // starting and finished events around it are raised even when there are no pairs.
        if (count > 0)
            own->RaiseNewData(pairs.data(), count);
        if (manager) {
            poll.Raise([manager, own] {
                Zuzer::MeasurementEventArgs args(own);
                own->DataBlockFinished.Raise(*manager, args);
            });
        }
    }
}

// Finds the channel whose sensor owns the measurement, feeds that sensor one record and takes the
// value its macro then holds. A result of 0.0 also covers an unknown measurement, an inactive
// sensor, a missing macro and a failed read.
double OnBoardSensorInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    const Zuzer::ISensor* wanted = own ? own->GetSensor() : nullptr;
    if (!wanted)
        return 0.0;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        OnBoardSensorSource* source = GetSource(channel);
        NorvaSensor* sensor = SensorOn(channel);
        if (!source || sensor != wanted)
            continue;
        if (!sensor->IsActive())
            return 0.0;
        if (channel == kSoundChannel) {
            bool held = false;
            if (m_sharedBuffer) {
                // The lock covers only the copy of the flag, so the producer is not kept waiting
                // on the mutex while the source is being stopped.
                QMutexLocker lock(&m_sharedBuffer->mutex);
                held = m_sharedBuffer->flag;
            }
            if (held) {
                source->Stop();
                // Nothing new is read while the flag is set; the answer is the value the macro
                // already holds.
                return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
            }
            source->SetSamplePeriod(sensor->GetSamplePeriod(true));
        }
        QByteArray records;
        const int size = RecordSizeOfChannel(channel);
        if (!source->ReadPending(records) || records.size() < size)
            return 0.0;
        // Just the first record is decoded, whatever else the read delivered; the check above
        // ensures that it is whole.
        sensor->ProcessSampleData(reinterpret_cast<const uchar*>(records.constData()), size, true);
        return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
    }
    return 0.0;
}

// The channel type is used as a channel index. A match is appended, so entries already in the list
// stay.
bool OnBoardSensorInterface::ListSelectableSensors(int channelType, QVector<QPair<QString, int>>& sensors)
{
    const int sensorId = SensorIdOfChannel(channelType);
    const SensorSummaryEntry* entry =
        sensorId != 0 && GetDatasheets() ? GetDatasheets()->FindSensorEntry(sensorId) : nullptr;
    if (!entry)
        return false;
    sensors.append(qMakePair(entry->name, entry->id));
    return true;
}

// A position channel without a source counts as ready, as do all the other channels.
bool OnBoardSensorInterface::IsChannelReady(const Zuzer::IInterfaceChannel* channel) const
{
    if (PositionOf(channel) == kPositionChannel) {
        if (OnBoardSensorSource* source = GetSource(kPositionChannel))
            return source->IsAvailable();
    }
    return true;
}

// The base class handles every sensor first; what follows concerns the sound sensor alone.
void OnBoardSensorInterface::OnSensorTurnedOn(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args)
{
    NorvaInterface::OnSensorTurnedOn(hardware, args);
    OnBoardSensorSource* sound = GetSource(kSoundChannel);
    if (!args.GetSensor() || args.GetSensor()->GetSensorId() != kSoundSensorId || !sound ||
        !sound->IsSourceConnected())
        return;
    qDebug().noquote() << QStringLiteral(
        "OnBoardSensorInterface:: OnSensorTurnedOn(): reconnect to sound sensor");
    sound->Connect();
}

// The source keeps its place in m_sources, so OnSensorTurnedOn finds the same object later.
void OnBoardSensorInterface::OnSensorTurnedOff(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    OnBoardSensorSource* sound = GetSource(kSoundChannel);
    if (!args.GetSensor() || args.GetSensor()->GetSensorId() != kSoundSensorId || !sound)
        return;
    qDebug().noquote() << QStringLiteral(
        "OnBoardSensorInterface:: OnSensorTurnedOff(): reconnect to sound sensor");
    sound->Disconnect();
}
