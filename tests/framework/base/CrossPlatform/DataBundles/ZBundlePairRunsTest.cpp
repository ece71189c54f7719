// The runs behind a bundle's X and Y columns, asked of any bundle with those
// two inputs: snapshot names, and what it refuses without runs to copy or
// delete.
#include "DataBundles/ZBundlePairRuns.h"
#include "BundleFixture.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

TEST(BundlePairRunsNameTest, FillNameReplacesEachMarkerOnceInOnePass)
{
    struct Case
    {
        const char* format;
        const char* run;
        int number;
        const char* name;
    } cases[] = {
        {"%1 (%2)", "Run 1", 3, "Run 1 (3)"},
        {"%2-%2", "Run", 12, "12-12"},
        // a run name holding a marker is not expanded again
        {"%1 copy %2", "Run %2", 4, "Run %2 copy 4"},
        {"copy", "Run", 1, "copy"},
        // other markers and a lone percent sign stay as written
        {"%3 %1%", "A", 1, "%3 A%"},
        {"100%%1", "B", 2, "100%B"},
        {"", "Run", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.name),
                  ZBundlePairRuns::FillName(QString::fromUtf8(c.format), QString::fromUtf8(c.run), c.number))
            << c.format;
}

class BundlePairRunsTest : public BundleTest
{
};

TEST_F(BundlePairRunsTest, WithoutRunsNothingIsCopiedDeletedOrMade)
{
    TestBundle noColumns(0);
    ZBundlePairRuns none(noColumns);
    QUuid id = QUuid::createUuid();
    EXPECT_EQ(DataError::InvalidOperation, none.CreateSnapshot(id, QStringLiteral("%1")));
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(DataError::NoDataConnection, none.DeleteCurrentDataSet());

    TestBundle unbound(2);
    ZBundlePairRuns runs(unbound);
    id = QUuid::createUuid();
    EXPECT_EQ(DataError::NoDataConnection, runs.CreateSnapshot(id, QStringLiteral("%1")));
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(DataError::NoDataConnection, runs.DeleteCurrentDataSet());
    runs.NewDataSetPair(true);
    EXPECT_TRUE(BoundDataSet(unbound, ZBundlePairRuns::YInput).isNull());
    runs.RestoreDeletedDataSet();
    EXPECT_EQ(0, runs.GetDeletedDataSetCount());
}

TEST_F(BundlePairRunsTest, ARunOutsideADataTableIsNotDeleted)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid times = AddRun(sensor, 1, 5);
    const QUuid values = AddRun(sensor, 2, 5);
    TestBundle bundle(2);
    bundle.SetInputToken(ZBundlePairRuns::XInput, repository->MakeToken(sensor->GetEUID(), times));
    bundle.SetInputToken(ZBundlePairRuns::YInput, repository->MakeToken(sensor->GetEUID(), values));
    ZBundlePairRuns runs(bundle);
    EXPECT_EQ(DataError::InvalidOperation, runs.DeleteCurrentDataSet());
    EXPECT_EQ(0, runs.GetDeletedDataSetCount());
    EXPECT_EQ(values, BoundDataSet(bundle, ZBundlePairRuns::YInput));
}

} // namespace
