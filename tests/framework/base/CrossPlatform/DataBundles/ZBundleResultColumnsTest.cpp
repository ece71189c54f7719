/*
 * Stores the x and y values of a two-input bundle as a pair of snapshot columns related to an
 * analysed source, then reads them back through those relationships. Each test fills the bundle
 * first, calls the store, and looks the columns up from the source rather than from the bundle.
 * The id that the store hands back names the data set in both columns. Covered are the reuse of
 * existing columns, separate columns for another snapshot kind, refused input and empty input.
 */
#include "BundleFixture.h"
#include "DataSources/Bases/ZDataSource.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/DataSet/IDataRead.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ZData::DataError;

class ResultColumnsTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        ZSnapshotMeasurement::Register();
        analysed = AddMeasurement();
    }
    void TearDown() override
    {
        // The bundle is a member of this class and would otherwise outlive the base fixture's
        // teardown, so it is released first.
        bundle.reset();
        BundleTest::TearDown();
    }
    // Input 0 holds the x values, input 1 the y values.
    void Fill(const std::vector<double>& xs, const std::vector<double>& ys)
    {
        // A new bundle on each call, so a second Fill in the same test starts without the rows of
        // the first.
        bundle = std::make_unique<TestBundle>(2);
        for (int input = 0; input < 2; ++input) {
            ZDataInput* in = bundle->GetDataInput(input);
            // The inputs are not bound to a source. Their values are put in through the write
            // cache and must be flushed before a store reads them.
            in->CreateAlignedCaches(false);
            for (double v : input == 0 ? xs : ys)
                ASSERT_EQ(DataError::NoError, in->AppendToWriteCache(ZDataValue(v)));
            ASSERT_EQ(DataError::NoError, in->FlushWriteCache());
        }
    }
    // The y input is passed before the x input, the reverse of their indexes. The 3 only fills the
    // %1 of the name, giving "Counts 3"; it stays 3 even when the inputs are empty.
    DataError Store(QUuid& id, int kind, double shift)
    {
        return bundle->StoreResultColumns(id, kind, 3, QStringLiteral("Counts %1"), analysed, shift,
                                          bundle->GetDataInput(1), bundle->GetDataInput(0), nullptr, nullptr);
    }
    // The column related to the analysed source (0 x, 1 y); null when none.
    ZSnapshotMeasurement* Column(int which) const
    {
        // Exactly one related column is required. After a second snapshot kind has been stored
        // there are two ids, and this returns null, so such a test must look at the id list
        // itself.
        const QList<QUuid> ids = analysed->GetRelationshipIDs(0, which);
        return ids.size() == 1 ? dynamic_cast<ZSnapshotMeasurement*>(repository->FindDataSource(ids.front()))
                               : nullptr;
    }
    static std::vector<double> Values(ZSnapshotMeasurement* column, const QUuid& id)
    {
        std::vector<double> out;
        auto* read = dynamic_cast<ZData::IDataRead*>(column->GetDataSetInfo(id));
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value. The loop tests the pointer again, so a failed cast ends in an empty result.
        EXPECT_NE(nullptr, read);
        for (uint32_t i = 0; read && i < read->GetDataCount(); ++i) {
            ZDataValue value;
            EXPECT_EQ(DataError::NoError, read->GetDataAtIndex(i, value));
            out.push_back(value.ToDouble());
        }
        return out;
    }

    TestMeasurementKind* analysed = nullptr;
    std::unique_ptr<TestBundle> bundle;
};

TEST_F(ResultColumnsTest, AFirstStoreMakesTwoRelatedColumnsALaterOneReusesThem)
{
    Fill({0, 1, 2}, {4, 5, 6});
    QUuid first;
    ASSERT_EQ(DataError::NoError, Store(first, ZSnapshotMeasurement::HistogramSnapshot, 0.5));
    ASSERT_FALSE(first.isNull());
    ZSnapshotMeasurement* bins = Column(0);
    ZSnapshotMeasurement* counts = Column(1);
    ASSERT_NE(nullptr, bins);
    ASSERT_NE(nullptr, counts);
    EXPECT_EQ(ZSnapshotMeasurement::HistogramSnapshot, bins->GetSnapshotKind());
    // The shift is added to x alone: 0, 1, 2 with 0.5 become 0.5, 1.5, 2.5, while the counts stay
    // 4, 5, 6.
    EXPECT_EQ((std::vector<double>{0.5, 1.5, 2.5}), Values(bins, first)) << "bin centres";
    EXPECT_EQ((std::vector<double>{4, 5, 6}), Values(counts, first));
    EXPECT_EQ(QStringLiteral("Counts 3"), bins->GetDataSetInfo(first)->GetName());
    // The two columns also point at each other, under relationship 2, apart from relationship 0
    // that ties them to the source.
    EXPECT_EQ((QList<QUuid>{counts->GetEUID()}), bins->GetRelationshipIDs(2, 1));
    EXPECT_EQ((QList<QUuid>{bins->GetEUID()}), counts->GetRelationshipIDs(2, 0));

    QUuid second;
    ASSERT_EQ(DataError::NoError, Store(second, ZSnapshotMeasurement::HistogramSnapshot, 0.0));
    EXPECT_NE(first, second);
    EXPECT_EQ(bins, Column(0)) << "the columns are found again";
    EXPECT_EQ(counts, Column(1));
    EXPECT_EQ((std::vector<double>{0, 1, 2}), Values(bins, second));

    // A spectrum of the same source has columns of its own.
    QUuid spectrum;
    ASSERT_EQ(DataError::NoError, Store(spectrum, ZSnapshotMeasurement::FFTSnapshot, 0.0));
    // Counted directly because Column(0) gives null once two x columns are related to the source.
    EXPECT_EQ(2, analysed->GetRelationshipIDs(0, 0).size());
}

TEST_F(ResultColumnsTest, RefusedStoresMakeNothing)
{
    struct Case
    {
        const char* name;
        std::vector<double> xs;
        int kind;
        DataError error;
    } cases[] = {
        {"no such kind", {0, 1, 2}, 0, DataError::InvalidValue},
        {"x shorter than y", {0, 1}, 1, DataError::InvalidValue},
    };
    for (const Case& c : cases) {
        Fill(c.xs, {4, 5, 6});
        // Starts as a valid id, so the null check proves that the refused store cleared it.
        QUuid id = QUuid::createUuid();
        EXPECT_EQ(c.error, Store(id, c.kind, 0.0)) << c.name;
        EXPECT_TRUE(id.isNull()) << c.name;
        // A refusal must come before any column is related to the source, so the list is still
        // empty in the second pass too.
        EXPECT_TRUE(analysed->GetRelationshipIDs(0, 0).isEmpty()) << c.name;
    }
    // One value on each side keeps the lengths equal, which leaves the null source as the only
    // reason to refuse.
    Fill({0}, {1});
    QUuid id;
    EXPECT_EQ(DataError::NoDataConnection,
              bundle->StoreResultColumns(id, 1, 1, QStringLiteral("x"), nullptr, 0.0, bundle->GetDataInput(1),
                                         bundle->GetDataInput(0), nullptr, nullptr));
}

TEST_F(ResultColumnsTest, NoValuesStoreTwoEmptyDataSets)
{
    // No rows is not an error: both columns are still made and each gets a data set without
    // values.
    Fill({}, {});
    QUuid id;
    ASSERT_EQ(DataError::NoError, Store(id, ZSnapshotMeasurement::FFTSnapshot, 0.0));
    ASSERT_NE(nullptr, Column(0));
    EXPECT_TRUE(Values(Column(0), id).empty());
    EXPECT_TRUE(Values(Column(1), id).empty());
}

} // namespace
