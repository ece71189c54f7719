#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIntervalCache.h"

#include <QUuid>

#include <cstddef>
#include <memory>

// A sensor's column as the benchmarks make it: measured (source type 1000),
// its data sets following the runs, each run a time-variable data set on
// caches in memory.
class BenchSensorColumn : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>
{
public:
    BenchSensorColumn() : ZDataMeasurementWithInterface(QUuid::createUuid()) {}
    ~BenchSensorColumn() override { AnnounceDestruction(); }
    int32_t GetDataSourceType() const override { return 1000; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }
    // Like a sensor, it reports the kind of a run's independent values: time.
    int32_t GetDataSetValueType(const QUuid& id) const override
    {
        ZDataSet* dataSet = GetDataSet(id);
        return dataSet ? dataSet->GetIndependentVariableType() : 0;
    }

    // A sensor sampling on its interface's clock at a fixed period.
    bool GetHardwareFlag(const QUuid&) const override { return hardwareTimed; }

    ZDataSet* AddRun(const QUuid& id)
    {
        auto dataSet =
            std::make_unique<ZDataSet>(id, 1u, 1, false, ZDataSet::TimeVariable,
                                       std::make_unique<ZDataCache>(), std::make_unique<ZDataCache>(), this);
        ZDataSet* raw = dataSet.get();
        AddDataSet(std::move(dataSet));
        return raw;
    }

    bool hardwareTimed = false;
};

// The column with the run's one data set over the two stores, added to the
// repository; its token.
inline ZDataToken AddColumnOfOneRun(std::unique_ptr<BenchSensorColumn> column, const QUuid& run,
                                    std::unique_ptr<IDataStorage> times, std::unique_ptr<IDataStorage> samples)
{
    column->AddDataSet(std::make_unique<ZDataSet>(run, 1, 1, false, ZDataSet::TimeVariable, std::move(times),
                                                  std::move(samples), column.get()));
    const QUuid euid = column->GetEUID();
    ZDataRepository::Instance()->AddDataSource(std::move(column));
    return ZDataRepository::Instance()->MakeToken(euid, run);
}

// A column of the repository holding count values as one run, sample i at
// i / rate seconds, on file-backed stores; its token.
inline ZDataToken AddRunColumn(const QUuid& run, const double* values, std::size_t count, double rate)
{
    auto column = std::make_unique<BenchSensorColumn>();
    auto times = std::make_unique<ZDataCache>(true);
    auto samples = std::make_unique<ZDataCache>(true);
    times->Reserve(uint32_t(count));
    samples->Reserve(uint32_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        times->AppendValue(ZDataValue(double(i) / rate));
        samples->AppendValue(ZDataValue(values[i]));
    }
    return AddColumnOfOneRun(std::move(column), run, std::move(times), std::move(samples));
}

// A sensor's column holding one run as a recording at a fixed period leaves
// it: the values on a file-backed store, their times the period's interval
// (sample i at i * period seconds), the sensor timed by its interface. The
// repository's time column follows it; its token.
inline ZDataToken AddRecordedRunColumn(const QUuid& run, const double* values, std::size_t count, double period)
{
    auto column = std::make_unique<BenchSensorColumn>();
    column->hardwareTimed = true;
    auto times = std::make_unique<ZIntervalCache>(period);
    times->SetCount(uint32_t(count));
    auto samples = std::make_unique<ZDataCache>(true);
    samples->Reserve(uint32_t(count));
    for (std::size_t i = 0; i < count; ++i)
        samples->AppendValue(ZDataValue(values[i]));
    return AddColumnOfOneRun(std::move(column), run, std::move(times), std::move(samples));
}
