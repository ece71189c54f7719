#include "DataBundles/ZBundleSourceEvents.h"
#include "BundleFixture.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"

#include <gtest/gtest.h>

namespace {

// The run an input reads; null when it reads none.
QUuid RunOfInput(const ZDataBundle& bundle, int input)
{
    ZData::IDataInfo* dataSet = bundle.GetDataInput(input)->GetDataSet();
    return dataSet ? dataSet->GetDataSetID() : QUuid();
}

} // namespace

// Which new data set of its column an input moves to, told straight to the
// bundle's handler of the column's events: the data group of the new data
// set, the bundle's two follow flags and the input's tracking mode decide.
TEST_F(BundleTest, ANewDataSetIsFollowedByItsGroupTheFollowFlagsAndTheTrackingMode)
{
    const struct
    {
        const char* name;
        int group;
        bool followNewRuns;
        bool followSpecial;
        int mode;
        bool readsARun;
        bool follows;
    } cases[] = {
        {"a run, following the latest", 1, true, false, 3, true, true},
        {"a run, following new data sets", 1, true, false, 1, true, true},
        {"a run, staying", 1, true, false, 0, true, false},
        {"a run, staying (mode 2)", 1, true, false, 2, true, false},
        {"a run, new runs not followed", 1, false, false, 3, true, false},
        {"a calibration, special data sets not followed", 0x600, true, false, 3, true, false},
        {"a calibration, special data sets followed", 0x600, false, true, 3, true, true},
        {"a run, only special data sets followed", 1, true, true, 3, true, false},
        {"group 2 onto an input that reads a run", 2, true, false, 3, true, false},
        {"group 3 onto an input that reads none yet", 3, true, false, 3, false, true},
        {"an unknown group", 7, true, false, 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMeasurementKind* sensor = AddMeasurement();
        const QUuid first = AddRun(sensor, 1);
        const QUuid added = AddRun(sensor, 2); // before any input listens
        TestBundle bundle(1);
        BundleEventLog events(bundle);
        bundle.SetFollowNewRuns(c.followNewRuns);
        bundle.SetFollowSpecialDataSets(c.followSpecial);
        bundle.SetInputTrackingMode(0, c.mode);
        bundle.SetInputSource(0, sensor, c.readsARun ? first : QUuid(), true, false, false, false);
        const QUuid before = RunOfInput(bundle, 0);
        ASSERT_EQ(c.readsARun, bundle.GetDataInput(0)->HasDataSetSource());

        ZBundleSourceEvents handler(bundle);
        ZData::ZDataSetAddedEventArgs args(added, c.group, 2, 0);
        handler.OnDataSetAdded(*bundle.GetDataInput(0), args);
        EXPECT_EQ(c.follows ? added : before, RunOfInput(bundle, 0));
        EXPECT_EQ(c.follows ? QStringList{QStringLiteral("followed 0")} : QStringList(), events.lines);
    }
}
