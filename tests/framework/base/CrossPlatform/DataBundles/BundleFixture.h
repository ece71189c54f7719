#pragma once

#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"

#include <QStringList>

#include <memory>
#include <vector>

// A bundle kind of any number of inputs, made for the tests of the common
// part: its public interface is its own, it aligns nothing itself.
class TestBundle : public ZDataBundle, public ZData::IDataBundle
{
public:
    explicit TestBundle(int inputs, ZData::IDataBundleOwner* owner = nullptr) : ZDataBundle(owner)
    {
        for (int i = 0; i < inputs; ++i)
            CreateInput();
    }
    ~TestBundle() override
    {
        Teardown();
        ClearInputs();
    }
    int GetBundleKind() const override { return 2; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override
    {
        ReplaceInputSources(oldEuid, newEuid, flag);
    }
    void SetDetached(bool) override {}
    using ZDataBundle::FlushPendingChanges;
    using ZDataBundle::SetLoading;
};

// The process's repository with measurements the tests add; runs of n
// samples (time i / 10, value 100 + i) in a staging folder.
class BundleTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZDataRepository::CreateInstance();
        repository = ZDataRepository::Instance();
    }
    void TearDown() override
    {
        ZDataRepository::DestroyInstance();
        StagingFolderTest::TearDown();
    }
    // A measurement of the type, owned by the repository. A sensor (1000)
    // reports that its runs count over time, as the runs made here do.
    TestMeasurementKind* AddMeasurement(int32_t type = 1000)
    {
        auto measurement = std::make_unique<TestMeasurementKind>(QUuid::createUuid(), type);
        if (type == 1000)
            measurement->dataSetIndependentKind = 1;
        TestMeasurementKind* raw = measurement.get();
        repository->AddDataSource(std::move(measurement));
        EXPECT_EQ(raw, repository->FindDataSource(raw->GetEUID()));
        return raw;
    }
    // A data set of the group with n samples; its id.
    QUuid AddRun(TestMeasurementKind* measurement, int run, int n = 10, int32_t group = 1)
    {
        const QUuid id = QUuid::createUuid();
        auto dataSet =
            std::make_unique<ZDataSet>(id, uint32_t(run), group, false, ZDataSet::TimeVariable,
                                       datasettest::Numbers(datasettest::Times(0, n)),
                                       datasettest::Numbers(datasettest::Values(0, n)), measurement);
        EXPECT_TRUE(measurement->AddDataSet(std::move(dataSet)));
        return id;
    }
    // A run of the sensor with the given times and values; its id.
    QUuid AddSeries(TestMeasurementKind* sensor, int run, const std::vector<double>& times,
                    const std::vector<double>& values)
    {
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor->AddDataSet(
            std::make_unique<ZDataSet>(id, uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                       datasettest::Numbers(times), datasettest::Numbers(values), sensor)));
        return id;
    }
    static QUuid BoundDataSet(const ZDataBundle& bundle, int input)
    {
        ZData::IDataInfo* dataSet = bundle.GetDataInput(input)->GetDataSet();
        return dataSet ? dataSet->GetDataSetID() : QUuid();
    }

    ZDataRepository* repository = nullptr;
};

// A bundle of one input bound to a run of ten samples (values 100 + i),
// for the tests of what an input does with its column.
class BoundInputTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        sensor = AddMeasurement();
        bundle = std::make_unique<TestBundle>(1);
        bundle->SetInputSource(0, sensor, AddRun(sensor, 1, 10), true, false, false, false);
    }
    void TearDown() override
    {
        bundle.reset();
        BundleTest::TearDown();
    }
    ZDataInput& Input() { return *bundle->GetDataInput(0); }

    TestMeasurementKind* sensor = nullptr;
    std::unique_ptr<TestBundle> bundle;
};

// Writes each bundle event it hears as a short line.
class BundleEventLog : public ZEventHandlerHost
{
public:
    explicit BundleEventLog(ZData::IDataBundle& bundle)
    {
        bundle.BundleDataChanged.AddHandler(MakeDelegate(this, &BundleEventLog::OnData));
        bundle.InputDataSetFollowed.AddHandler(MakeDelegate(this, &BundleEventLog::OnFollowed));
        bundle.InputDataSetDeleted.AddHandler(MakeDelegate(this, &BundleEventLog::OnDataSetDeleted));
        bundle.InputDataSourceSet.AddHandler(MakeDelegate(this, &BundleEventLog::OnSourceSet));
        bundle.InputDataSourceCleared.AddHandler(MakeDelegate(this, &BundleEventLog::OnSourceCleared));
        bundle.InputUnitChanged.AddHandler(MakeDelegate(this, &BundleEventLog::OnUnit));
        bundle.BundleDeleted.AddHandler(MakeDelegate(this, &BundleEventLog::OnDeleted));
    }
    void OnData(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
    {
        lines.append(QStringLiteral("data %1-%2 kind %3 count %4")
                         .arg(args.GetFirstRow())
                         .arg(args.GetLastRow())
                         .arg(args.GetChangeKind())
                         .arg(args.GetAlignedCount()));
    }
    void OnFollowed(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        lines.append(QStringLiteral("followed %1").arg(args.GetInputIndex()));
    }
    void OnDataSetDeleted(ZData::IDataBundle&, ZData::ZInputDataSetDeletedEventArgs& args)
    {
        lines.append(QStringLiteral("data set deleted %1").arg(args.GetInputIndex()));
    }
    void OnSourceSet(ZData::IDataBundle&, ZData::ZInputDataSourceChangedEventArgs& args)
    {
        lines.append(QStringLiteral("source set %1").arg(args.GetInputIndex()));
    }
    void OnSourceCleared(ZData::IDataBundle&, ZData::ZInputDataSourceChangedEventArgs& args)
    {
        lines.append(QStringLiteral("source cleared %1").arg(args.GetInputIndex()));
    }
    void OnUnit(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs& args)
    {
        lines.append(QStringLiteral("unit %1 %2").arg(args.GetOldUnit()).arg(args.GetNewUnit()));
    }
    void OnDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
    {
        lines.append(QStringLiteral("deleted"));
    }

    QStringList lines;
};
