/*
 * Finds the fastest usable sensor among the repository's sensor columns and reports the time of
 * the last record in each block its stream delivers. FollowFastestSensor chooses the sensor and
 * hands one of its streams to Follow, after which OnNewData passes times to the time handler. At
 * most one stream is followed at a time, and m_stream is non-null exactly while the handlers are
 * attached. If the stream is destroyed, following ends and the lost handler is told.
 */
#include "DataSources/Timers/ZSensorTimeFollower.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sensors of this datasheet group give way to any other.
constexpr int kYieldingSensorGroup = 22;
// The independent kind of a time-based measurement.
constexpr int kTimeBased = 1;

// The hardware measurement a sensor column follows, when it is one.
Zuzer::IMeasurement* FollowedHardware(ZData::IDataSource* source)
{
    auto* sensorColumn = dynamic_cast<ZData::ISensorMeasurement*>(source);
    return sensorColumn ? sensorColumn->GetHardwareMeasurement() : nullptr;
}

bool HasSwitchedOnMeasurement(const Zuzer::ISensor& sensor)
{
    for (Zuzer::IMeasurement* measurement : sensor.GetMeasurements()) {
        if (measurement && measurement->IsSwitchedOn())
            return true;
    }
    return false;
}

} // namespace

ZSensorTimeFollower::ZSensorTimeFollower(TimeHandler onTime, LostHandler onLost)
    : m_onTime(std::move(onTime)), m_onLost(std::move(onLost))
{
}

ZSensorTimeFollower::~ZSensorTimeFollower()
{
    // Detaches the delegates that point to this object before it goes.
    Release();
}

// Returns the chosen sensor's sample period, or nullopt when nothing could be followed. Release is
// reached only through Follow, so a nullopt result leaves a stream followed earlier in place.
std::optional<double> ZSensorTimeFollower::FollowFastestSensor()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return std::nullopt;
    // The sensors of the sensor columns, in the order of their first column,
    // each with its columns' hardware measurements.
    struct Entry
    {
        Zuzer::ISensor* sensor;
        std::vector<Zuzer::IMeasurement*> measurements;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < repository->GetSourceCount(); ++i) {
        ZData::IDataSource* source = repository->GetSourceAt(i);
        Zuzer::IMeasurement* hardware = source ? FollowedHardware(source) : nullptr;
        Zuzer::ISensor* sensor = hardware ? hardware->GetSensor() : nullptr;
        if (!sensor)
            continue;
        // Several columns may share a sensor: two columns on one sensor give a single entry with
        // two measurements, so the sensor is compared once.
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.sensor == sensor; });
        if (it == entries.end())
            entries.push_back(Entry{sensor, {hardware}});
        else
            it->measurements.push_back(hardware);
    }
    // Points into entries, which must not grow from here on, since reallocation would leave the
    // pointer dangling.
    const Entry* best = nullptr;
    for (const Entry& entry : entries) {
        Zuzer::ISensor& sensor = *entry.sensor;
        if (!sensor.IsReady() || !sensor.IsActive() || sensor.IsPhotogateTimer())
            continue;
        if (best) {
            const bool yields = ZDatasheetLookup::IsSensorInGroup(sensor.GetSensorId(), kYieldingSensorGroup);
            const bool bestYields =
                ZDatasheetLookup::IsSensorInGroup(best->sensor->GetSensorId(), kYieldingSensorGroup);
            const bool wins =
                (!yields && bestYields) || sensor.GetSamplePeriod(true) < best->sensor->GetSamplePeriod(true);
            if (!wins)
                continue;
        }
        // Tested last, so a sensor that would win but has nothing switched on leaves the earlier
        // choice standing. This looks at all the sensor's measurements, not just those with a
        // column.
        if (HasSwitchedOnMeasurement(sensor))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    // Only the columns' own measurements are tried, in column order, and the first with a stream
    // is taken. If none qualifies, the result is nullopt; the next fastest sensor is not tried.
    for (Zuzer::IMeasurement* measurement : best->measurements) {
        if (!measurement->IsSwitchedOn() || measurement->GetIndependentKind() != kTimeBased)
            continue;
        Zuzer::IDataStreamProvider* stream = measurement->GetDataStreamProvider();
        if (!stream)
            continue;
        Follow(*stream);
        return best->sensor->GetSamplePeriod(true);
    }
    return std::nullopt;
}

void ZSensorTimeFollower::Follow(Zuzer::IDataStreamProvider& stream)
{
    // Drops the previous stream first, because overwriting m_stream would leave its handlers
    // attached with no pointer left to remove them by.
    Release();
    m_stream = &stream;
    stream.NewData.AddHandler(MakeDelegate(this, &ZSensorTimeFollower::OnNewData));
    stream.Destroying.AddHandler(MakeDelegate(this, &ZSensorTimeFollower::OnStreamDestroying));
}

void ZSensorTimeFollower::Release()
{
    if (!m_stream)
        return;
    m_stream->NewData.RemoveHandler(MakeDelegate(this, &ZSensorTimeFollower::OnNewData));
    m_stream->Destroying.RemoveHandler(MakeDelegate(this, &ZSensorTimeFollower::OnStreamDestroying));
    m_stream = nullptr;
}

void ZSensorTimeFollower::OnStreamDestroying(Zuzer::IDataStreamProvider& sender)
{
    if (&sender != m_stream)
        return;
    // Releasing before the callback means the lost handler already finds no stream bound, and a
    // stream it starts to follow is not dropped afterwards.
    Release();
    if (m_onLost)
        m_onLost();
}

void ZSensorTimeFollower::OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
{
    const double* records = args.GetRecords();
    const int32_t count = args.GetRecordCount();
    // Also keeps the index below from going negative. With 3 records the array holds 6 numbers and
    // index 2 * (3 - 1) = 4 is the third record's time.
    if (!records || count <= 0)
        return;
    // Records are (time, value) pairs.
    const double time = records[2 * (count - 1)];
    // A NaN or infinite time is dropped, so the handler receives finite times only.
    if (std::isfinite(time) && m_onTime)
        m_onTime(time);
}
