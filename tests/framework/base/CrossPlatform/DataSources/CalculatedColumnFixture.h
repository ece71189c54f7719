#pragma once

// A calculated column beside a fresh repository, driven by a scripted
// expression; the worker's results are waited for with Settled(). The run
// bundles are the real many-input bundles, unless a suite scripts the
// bundle's notices itself (ScriptsBundleNotices).

#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "TestKinds.h"
#include "fakes/FakeDataBundlenD.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <initializer_list>
#include <memory>

// The data group of recorded runs.
constexpr int32_t RunGroup = 1;

class CalculatedColumnTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        ZDataRepository::CreateInstance();
        if (ScriptsBundleNotices()) {
            ZDataBundleFactory::Register(ZDataBundleFactory::BundlenD, [](ZData::IDataBundleOwner*) {
                return std::unique_ptr<ZData::IDataBundle>(new FakeDataBundlenD());
            });
        } else {
            ZDataBundlenD::Register();
        }
        column = std::make_unique<ZCalculationMeasurement>();
    }
    void TearDown() override
    {
        column.reset();
        ZDataRepository::DestroyInstance();
        ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
        queue.reset();
        StagingFolderTest::TearDown();
    }

    // A suite that raises notices no store change makes (single-row bursts,
    // notices to ignore, rows that are not there) runs over the fake bundle.
    virtual bool ScriptsBundleNotices() const { return false; }

    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }

    template <class Kind> Kind* Add(std::unique_ptr<Kind> source)
    {
        Kind* raw = source.get();
        Repository().AddDataSource(std::move(source));
        return raw;
    }
    // A sensor column in the repository.
    TestMeasurementKind* AddSensor()
    {
        return Add(std::make_unique<TestMeasurementKind>(QUuid::createUuid(), 1000));
    }
    // Binds the expression's inputs to the sources, in order, and gives it to the column.
    void Bind(std::initializer_list<const ZData::IDataSource*> inputs)
    {
        for (const ZData::IDataSource* input : inputs) {
            ZCalculationSupport::CalcInputBinding binding;
            binding.source = input->GetEUID();
            expression.bindings.append(binding);
        }
        column->SetExpression(&expression, true, false);
    }
    // Waits until no data set of the column has a calculation pending.
    bool Settled()
    {
        return WaitUntil([&] {
            for (const QUuid& id : column->ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
                if (column->GetDataSet(id)->IsCalculationPending())
                    return false;
            }
            return true;
        });
    }
    QList<QUuid> Outputs() const { return column->ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets); }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    ScriptedCalculationExpression expression;
    std::unique_ptr<ZCalculationMeasurement> column;
};
