#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Timers/ZClockTimerBase.h"
#include "DataStore/Contracts/IClockTimerMeasurement.h"

// The user-visible clock column (type 1003). It either follows the runs of
// the experiment (a new data set per recording, filled by the clock) or
// stands alone and holds data sets its owner adds by name, optionally
// pre-filled to a fixed length that they keep when the period changes (the
// game's target graphs: period 0.05 s, "Set #%1" of 10 s). GUI thread.
class ZClockTimerMeasurement
    : public ZDataMeasurementWithInterface<ZData::IClockTimerMeasurement, ZClockTimerBase>
{
    using Joined = ZDataMeasurementWithInterface<ZData::IClockTimerMeasurement, ZClockTimerBase>;

public:
    static constexpr int32_t TypeCode = 1003;

    // For loading: both flags false, next group number 0.
    ZClockTimerMeasurement();
    // A new clock of period 0.1 s in the natural-independent data group.
    ZClockTimerMeasurement(const QUuid& euid, bool tracksRuns, bool useFixedLengthDataSets);
    ~ZClockTimerMeasurement() override;

    // Registers the creator of type 1003 with the data-source factory: for a
    // new source the settings are the two flags (follows runs, fixed length).
    static void Register();

    bool GetTracksRuns() const { return m_tracksRuns; }
    bool GetUseFixedLengthDataSets() const { return m_useFixedLengthDataSets; }
    int32_t GetNextGroupNumber() const { return m_nextGroupNumber; }

    // ZData::IDataSource
    int32_t GetDataSourceType() const override { return TypeCode; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool GetDataSetsTrackRuns() const override { return m_tracksRuns; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool IsCalculated() const override { return false; }
    double GetPrecision() const override;

    // ZDataMeasurement
    int32_t GetValueType() const override { return 1; }
    // Its runs count over time as its values do: the independent-variable
    // type of a data set it holds (time), 0 for an id it does not hold.
    int32_t GetDataSetValueType(const QUuid& dataSetId) const override;
    bool IsHardwareReady() const override { return true; }
    bool IsSensorless() const override { return true; }
    double GetRunParameterValue(const QUuid&) const override { return GetPeriod(); }
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    // A clock timer measurement never continues an earlier run.
    void SetRecordingDataSet(const QUuid&, int32_t) override {}
    void SetRecordingState(double start, double preSpan, int32_t recordingState, double stopValue) override;
    void ClearRecordingState(double stopValue) override;
    bool IsContainerRecording() const override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ZData::IClockTimerMeasurement
    // A new period rebuilds every data set's last segment at the new
    // spacing: fixed-length data sets keep their length, others lose the
    // samples of that segment.
    bool SetPeriod(double seconds) override;
    double GetPeriod() const override { return ZClockTimerBase::GetPeriod(); }
    void AddTimerDataSet(QUuid& id, const QString& nameFormat, double length) override;
    void AddTimerDataSet(QUuid& id, const QString& nameFormat) override
    {
        AddTimerDataSet(id, nameFormat, 0.0);
    }

private:
    bool m_tracksRuns = false;
    bool m_useFixedLengthDataSets = false;
    int32_t m_nextGroupNumber = 0;
};
