#pragma once

#include "DataSources/Independent/ZIndependentMeasurement.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataSources/Independent/ZWavelengthMeasurement.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "TestKinds.h"
#include "fakes/FakeStreamMeasurement.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <vector>

// A source column for independent columns to follow: its data sets are made
// by the test (stored stamps, or an interval of a period), its value type is
// time and it reports hardware timing when asked to.
class StampSource : public TestMeasurementKind
{
public:
    explicit StampSource(bool hardwareTimed = true) : m_hardwareTimed(hardwareTimed) {}
    int32_t GetValueType() const override { return 1; }
    bool GetHardwareFlag(const QUuid&) const override { return m_hardwareTimed; }
    double GetResolution() const override { return resolution; }

    // A run data set of stored stamps.
    ZDataSet* AddStamps(const QUuid& runId, int run, const std::vector<double>& stamps)
    {
        std::vector<double> values(stamps.size(), 1.0);
        auto dataSet =
            std::make_unique<ZDataSet>(runId, uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                       datasettest::Numbers(stamps), datasettest::Numbers(values), this);
        ZDataSet* raw = dataSet.get();
        return AddDataSet(std::move(dataSet)) ? raw : nullptr;
    }
    // A run data set of count samples every period seconds from 0.
    ZDataSet* AddUniform(const QUuid& runId, int run, double period, int count)
    {
        auto dataSet = std::make_unique<ZDataSet>(runId, uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                                  ZDataStorageFactory::CreateIntervalCache(period),
                                                  ZDataStorageFactory::CreateIntervalCache(period), this);
        if (count > 0) {
            EXPECT_EQ(dataSet->ResetDataRange(ZDataValue(0.0), ZDataValue((count - 1) * period), false, true),
                      ZData::DataError::NoError);
        }
        ZDataSet* raw = dataSet.get();
        return AddDataSet(std::move(dataSet)) ? raw : nullptr;
    }

    double resolution = 0.0;

private:
    bool m_hardwareTimed;
};

// The process's repository with the sensor, time and wavelength kinds
// registered before it starts (so that its built-in columns are real ones),
// and the stores in a staging folder.
class SensorTimeTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZSensorMeasurement::Register();
        ZTimeMeasurement::Register();
        ZWavelengthMeasurement::Register();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        ZDataRepository::DestroyInstance();
        for (int32_t type : {1000, 1002, 1012})
            ZDataSourceFactory::Unregister(type);
        ZSensorMeasurement::SetUnitSystem(-1);
        StagingFolderTest::TearDown();
    }

    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }
    static ZTimeMeasurement* MasterTime()
    {
        return dynamic_cast<ZTimeMeasurement*>(Repository().GetMasterTimeMeasurement());
    }
    // Adds a source to the repository (which tells the primary columns of it).
    template <class Source> static Source* Add(std::unique_ptr<Source> source)
    {
        Source* raw = source.get();
        Repository().AddDataSource(std::move(source));
        return raw;
    }
    // A child time column of the primary one, kept by the test.
    static std::unique_ptr<ZTimeMeasurement> NewChild()
    {
        return std::make_unique<ZTimeMeasurement>(QUuid::createUuid(), false, MasterTime(), nullptr);
    }
    static std::vector<double> Stamps(const ZDataSet& dataSet)
    {
        return datasettest::IndependentValues(dataSet);
    }
    // A hardware measurement that outlives the repository (as the hardware
    // manager's do: the repository unbinds its columns first).
    template <class... Args> FakeStreamMeasurement& Hardware(Args&&... args)
    {
        m_hardware.push_back(std::make_unique<FakeStreamMeasurement>(std::forward<Args>(args)...));
        return *m_hardware.back();
    }

    ScopedTestMeasurementKinds kinds;

private:
    std::vector<std::unique_ptr<FakeStreamMeasurement>> m_hardware;
};

// The change notices of one data set: (first, last, kind).
class DataSetChangeLog : public ZEventHandlerHost
{
public:
    explicit DataSetChangeLog(ZDataSet& dataSet)
    {
        dataSet.DataSetChanged.AddHandler(MakeDelegate(this, &DataSetChangeLog::OnChanged));
    }
    struct Entry
    {
        uint32_t first;
        uint32_t last;
        ZData::DataChangeType kind;
    };
    std::vector<Entry> entries;

private:
    void OnChanged(ZDataSet&, ZData::ZDataChangedEventArgs& args)
    {
        entries.push_back({args.GetFirstIndex(), args.GetLastIndex(), args.GetChangeType()});
    }
};

// The token of the source's data set of that run.
inline ZDataToken RunToken(ZDataMeasurement& source, const QUuid& runId)
{
    return ZDataToken(source.GetEUID(), runId, source.GetDataSourceType(), -1);
}
