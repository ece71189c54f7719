// An input whose data set or unit changed in a way that can be undone comes
// back as it was when the change is undone, through the bundle's listeners.
#include "DataBundles/ZRecoverableDataListener.h"
#include "BundleFixture.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"

#include <gtest/gtest.h>

namespace {

// The input events a recovery raises, as short lines.
class RecoveryLog : public ZEventHandlerHost
{
public:
    explicit RecoveryLog(ZData::IDataBundle& bundle)
    {
        bundle.InputDataSetDeleted.AddHandler(MakeDelegate(this, &RecoveryLog::OnDeleted));
        bundle.InputDataSetRestored.AddHandler(MakeDelegate(this, &RecoveryLog::OnRestored));
    }
    void OnDeleted(ZData::IDataBundle&, ZData::ZInputDataSetDeletedEventArgs& args)
    {
        lines.append(QStringLiteral("deleted %1 %2").arg(args.GetInputIndex()).arg(args.IsRecoverable()));
    }
    void OnRestored(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        lines.append(QStringLiteral("restored %1").arg(args.GetInputIndex()));
    }
    QStringList lines;
};

} // namespace

class RecoverableInputTest : public BundleTest
{
protected:
    ZDataBundlenD& MakeBundle(TestMeasurementKind* sensor, const QUuid& run)
    {
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        bundle->AddInput(repository->MakeToken(sensor->GetEUID(), run));
        return *bundle;
    }
    void TearDown() override
    {
        bundle.reset();
        BundleTest::TearDown();
    }
    std::unique_ptr<ZDataBundlenD> bundle;
};

TEST_F(RecoverableInputTest, AnUndoneDeletionRebindsTheInputAsItWasAndAFinalOneIsReported)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle(sensor, run);
    ZDataInput* input = bundle->GetDataInput(0);
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(7));
    ZNumberFormatter formatter = input->GetNumberFormatter();
    formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    formatter.SetFixedDecimals(5);
    input->SetNumberFormatter(formatter, false);
    RecoveryLog log(*bundle);

    sensor->DeleteDataSet(run, true);
    EXPECT_EQ(input->GetDataSet(), nullptr);
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 1);
    sensor->UndeleteDataSet(run);
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("deleted 0 1"), QStringLiteral("restored 0")}));
    ASSERT_NE(input->GetDataSet(), nullptr);
    EXPECT_EQ(input->GetDataSet()->GetDataSetID(), run);
    ASSERT_NE(input->GetUnitConverter(), nullptr);
    EXPECT_EQ(int(input->GetUnitConverter()->GetConverterUnit()), 7) << "with its adapters";
    EXPECT_EQ(input->GetNumberFormatter().GetFixedDecimals(), 5) << "and its number format";
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);

    // Deleted again, then for good: the final loss is told and the listener goes.
    log.lines.clear();
    sensor->DeleteDataSet(run, true);
    sensor->DeleteDataSet(run, false);
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("deleted 0 1"), QStringLiteral("deleted 0 0")}));
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
}

TEST_F(RecoverableInputTest, ADeletionThatCannotBeUndoneLeavesNoListener)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle(sensor, run);
    sensor->DeleteDataSet(run, false);
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
}

TEST_F(RecoverableInputTest, UndoneUnitChangesRestoreTheShownUnitsInReverseOrder)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle(sensor, run);
    const auto shown = [&] { return int(bundle->GetDataInput(0)->GetUnitConverter()->GetConverterUnit()); };
    const auto change = [&](int from, int to, int undo) {
        ZData::ZUnitChangedEventArgs args{ZData::UnitType(from), ZData::UnitType(to), undo};
        sensor->UnitChanged.Raise(*sensor, args);
    };
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(11));
    change(1, 2, 0);
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(12));
    change(2, 3, 0);
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(13));
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 2);

    change(3, 2, 1);
    EXPECT_EQ(shown(), 12);
    EXPECT_EQ(int(bundle->GetDataInput(0)->GetUnitConverter()->GetBaseUnit()), 2);
    change(2, 1, 1);
    EXPECT_EQ(shown(), 11);
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
}
