/*
 * Checks the index measurement, a column whose values are row numbers counted from 1 and whose
 * length follows the data sets associated with it. The fixture starts a repository, puts columns
 * of a chosen length into it and hands out tokens; a test associates those tokens with the index
 * and reads counts, values and texts back. The repository is process-wide state, so tear-down
 * undoes the set-up in the opposite order.
 */
#include "DataSources/ZIndexMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "TestKinds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <limits>

using namespace datasettest;

// The process's repository with calculated columns of the real measurement
// base, each holding one data set, and an index column beside them.
class IndexMeasurementTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        // The source type is registered before the repository is created and unregistered after it
        // is destroyed, so the repository does not exist while the type is unknown.
        ZIndexMeasurement::Register();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        // Fixture members live until after TearDown, so without this reset the index would outlast
        // the repository it was used with.
        index.reset();
        ZDataRepository::DestroyInstance();
        ZDataSourceFactory::Unregister(ZIndexMeasurement::SourceType);
        StagingFolderTest::TearDown();
    }

    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }

    // A column in the repository with one data set of that many values; its token names the data set.
    ZDataToken AddColumn(int samples)
    {
        std::unique_ptr<ZData::IDataSource> created =
            Repository().CreateCalculation(QStringLiteral("Column"));
        auto* column = dynamic_cast<TestMeasurementKind*>(created.get());
        EXPECT_NE(column, nullptr);
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(column->AddDataSet(std::make_unique<ZDataSet>(id, 1u, 1, false, ZDataSet::TimeVariable,
                                                                  Numbers(Times(0, samples)),
                                                                  Numbers(Values(0, samples)), column)));
        // The token is filled while created still owns the column, before the move below gives the
        // object to the repository.
        ZDataToken token(column->GetEUID(), id, column->GetDataSourceType(), -1);
        Repository().AddDataSource(std::move(created));
        return token;
    }

    // Members are built in this order before SetUp runs, so the kinds come first and the index is
    // constructed before there is a repository.
    ScopedTestMeasurementKinds kinds;
    std::unique_ptr<ZIndexMeasurement> index = std::make_unique<ZIndexMeasurement>(QUuid::createUuid());
};

TEST_F(IndexMeasurementTest, IsAsLongAsTheLongestAssociatedDataSet)
{
    index->AddAssociation(AddColumn(5));
    index->AddAssociation(AddColumn(8));
    EXPECT_EQ(index->GetDataCount(), 8u);

    ZDataValue value;
    // Row 7 holds 8.0 because rows count from 0 and values from 1. Row 8 is one past the end, and
    // that failed read also clears the 8.0 left in value.
    EXPECT_EQ(index->GetDataAtIndex(7, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 8.0);
    EXPECT_EQ(index->GetDataAtIndex(8, value), DataError::InvalidIndex);
    EXPECT_TRUE(value.IsEmpty());

    // count goes in as the number wanted and comes back as the number delivered: 10 rows from row
    // 5 of 8 leave rows 5, 6 and 7.
    uint32_t count = 10;
    QVector<ZDataValue> values;
    EXPECT_EQ(index->GetDataAtIndices(5, count, values), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(values[0].GetRawValue(), 6.0);
    EXPECT_EQ(values[1].GetRawValue(), 7.0);
    EXPECT_EQ(values[2].GetRawValue(), 8.0);
    count = 1;
    EXPECT_EQ(index->GetDataAtIndices(8, count, values), DataError::InvalidIndex);

    EXPECT_EQ(index->GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 8.0);
}

TEST_F(IndexMeasurementTest, IsEmptyWithoutAssociationsAndOneRowBesideASingleValue)
{
    ZDataValue value;
    ZStringValue text;
    EXPECT_EQ(index->GetDataCount(), 0u);
    EXPECT_EQ(index->GetDataAtIndex(0, value), DataError::InvalidIndex);
    EXPECT_EQ(index->GetLastData(value), DataError::InvalidIndex);
    EXPECT_EQ(index->GetLastString(text), DataError::InvalidIndex);

    const ZDataToken constant(QUuid::createUuid(), QUuid(), 100, -1);
    // This token names no data set and its source was not added to the repository, yet it counts
    // as one row. Adding it twice makes one association, as a single removal brings the count back
    // to 0.
    index->AddAssociation(constant);
    index->AddAssociation(constant);
    EXPECT_EQ(index->GetDataCount(), 1u);
    EXPECT_EQ(index->GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 1.0);
    index->RemoveAssociation(constant);
    EXPECT_EQ(index->GetDataCount(), 0u);
}

TEST_F(IndexMeasurementTest, OneRowAndManyRowsReadAsTheSameText)
{
    index->AddAssociation(AddColumn(12));
    ZStringValue one;
    ASSERT_EQ(index->GetStringAtIndex(11, one), DataError::NoError);
    uint32_t count = 5;
    QVector<ZStringValue> many;
    ASSERT_EQ(index->GetStringsAtIndex(9, count, many), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(one.Text(), QStringLiteral("12"));
    EXPECT_EQ(many[2].Text(), one.Text());
    ZStringValue last;
    ASSERT_EQ(index->GetLastString(last), DataError::NoError);
    EXPECT_EQ(last.Text(), one.Text());
}

TEST_F(IndexMeasurementTest, FindsTheRowOfAValue)
{
    index->AddAssociation(AddColumn(4));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const uint32_t none = ZIndexMeasurement::NoIndex;
    struct Case
    {
        ZDataValue value;
        bool roundUp;
        bool mustExist;
        uint32_t expected;
    };
    // Fractions go down or up to a whole number, or fail when an exact match is demanded: 3.7
    // gives 3, 4 or none. The result equals the whole value itself, so 2.0 gives 2. An imaginary 9
    // counts as 0, while the negative, NaN, 1e12 and empty values find nothing.
    const Case cases[] = {
        {ZDataValue(3.7), false, false, 3u},
        {ZDataValue(3.7), true, false, 4u},
        {ZDataValue(3.7), true, true, none},
        {ZDataValue(2.0), false, true, 2u},
        {ZDataValue::MakeImaginary(9.0), false, false, 0u},
        {ZDataValue(-1.0), false, false, none},
        {ZDataValue(nan), false, false, none},
        {ZDataValue(1e12), false, false, none},
        {ZDataValue(), false, false, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index->FindIndependentIndex(c.value, c.roundUp, c.mustExist), c.expected)
            << c.value.GetRawValue() << " " << c.roundUp << c.mustExist;
}

TEST_F(IndexMeasurementTest, FollowsNewDataSetsAndForgetsDeletedSources)
{
    const ZDataToken first = AddColumn(3);
    index->AddAssociation(first);
    const ZDataToken second = AddColumn(6);
    // With a null data set id the association adds no length, so the count stays at 3 until
    // SetAssociationDataSet supplies the id and the six values count.
    index->AddAssociation(ZDataToken(second.GetEUID(), QUuid(), second.GetSourceType(), -1));
    EXPECT_EQ(index->GetDataCount(), 3u);
    index->SetAssociationDataSet(ZDataToken(second.GetEUID(), QUuid(), second.GetSourceType(), -1),
                                 second.GetDataSetID());
    EXPECT_EQ(index->GetDataCount(), 6u);

    // Deleting the source drops its association without a call on the index, and the length falls
    // back from 6 to the 3 of the first column.
    EXPECT_TRUE(Repository().DeleteDataSource(second.GetEUID(), false));
    EXPECT_EQ(index->GetAssociationCount(), 1);
    EXPECT_EQ(index->GetDataCount(), 3u);
    index->UnregisterColumn(first);
    EXPECT_EQ(index->GetAssociationCount(), 0);
}

TEST_F(IndexMeasurementTest, AnswersAsItsOwnSingleDataSet)
{
    const QUuid id = ZIndexMeasurement::DataSetId;
    EXPECT_EQ(index->GetDataRead(id), static_cast<ZData::IDataRead*>(index.get()));
    EXPECT_EQ(index->GetDataRead(QUuid::createUuid()), nullptr);
    EXPECT_NE(index->FindDataSetInfo(7, 1), nullptr);
    EXPECT_EQ(index->FindDataSetInfo(7, 0), nullptr);
    EXPECT_EQ(index->GetLatestDataSetID(7), id);
    EXPECT_TRUE(index->GetLatestDataSetID(1).isNull());
    QList<QUuid> ids;
    index->GetDataSetIDs(ids, 13);
    EXPECT_EQ(ids, QList<QUuid>{id});
    EXPECT_EQ(index->GetDataEdit(id), nullptr);
    ZDataValue value;
    uint32_t at = 0;
    EXPECT_EQ(index->GetDataAtValue(ZDataValue(1.0), at, value), DataError::UndefinedResult);
    EXPECT_EQ(index->GetRawIndependentAtIndex(0, value), DataError::InvalidOperation);

    // Hiding it also keeps it out of documents.
    index->SetHidden(true);
    EXPECT_FALSE(index->IsPersistent());
    EXPECT_FALSE(index->IsVisible());
}

TEST_F(IndexMeasurementTest, TheRepositoryKeepsAPrimaryIndexAndMakesHiddenOnesForBundles)
{
    Repository().Start();
    // The standing index is requested after Start and has one reference, while the one made for a
    // bundle keeps the kind passed in, here 3, and is neither primary nor visible.
    auto* standing = dynamic_cast<ZIndexMeasurement*>(Repository().GetIndexMeasurement());
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->GetEUID(), ZDataRepository::IndexMeasurementEUID);
    EXPECT_TRUE(standing->IsPrimary());
    EXPECT_EQ(standing->GetReferenceCount(), 1);

    auto* bundled = dynamic_cast<ZIndexMeasurement*>(Repository().CreateIndependentMeasurement(3, nullptr));
    ASSERT_NE(bundled, nullptr);
    EXPECT_FALSE(bundled->IsPrimary());
    EXPECT_FALSE(bundled->IsVisible());
    EXPECT_EQ(bundled->GetIndependentKind(), 3);
}
