/*
 * Checks a measurement column that stores no values of its own: each row reads as its one-based
 * number, and the row count is that of the longest data set associated with it. The first fixture
 * sets up a repository of test columns and the index beside it; tests add columns, associate their
 * tokens and read values, texts and positions directly. The second fixture reads the same index
 * through an adapter made by it and a bundle input linked below. Set-up and tear-down order
 * matters throughout, because the index refers to repository columns and the adapter refers to the
 * index.
 */
#include "DataSources/Independent/ZIndexMeasurement.h"
#include "DataSources/Independent/ZIndexDataSetAdapter.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "fakes/FakeDataBundle.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

#include <limits>

using namespace datasettest;

// The process's repository with calculated columns of the real measurement
// base, each holding one data set, and an index column beside them.
class IndexMeasurementTest : public StagingFolderTest
{
protected:
    // The index type is registered before the repository is created and unregistered after it is
    // destroyed, so the factory knows the type for the repository's whole life.
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZIndexMeasurement::Register();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        // The index goes first because its associations name columns held by the repository; it
        // must not outlive them into the repository's destruction.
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
        // The token is read through the raw column pointer while this function still owns the
        // column. The next statement moves ownership to the repository, which is why tests keep
        // tokens and not pointers.
        ZDataToken token(column->GetEUID(), id, column->GetDataSourceType(), -1);
        Repository().AddDataSource(std::move(created));
        return token;
    }

    ScopedTestMeasurementKinds kinds;
    // Built with the fixture object, so it exists before SetUp creates the repository. Members are
    // destroyed after TearDown returns, when the repository is already gone, hence the explicit
    // reset there.
    std::unique_ptr<ZIndexMeasurement> index = std::make_unique<ZIndexMeasurement>(QUuid::createUuid());
};

TEST_F(IndexMeasurementTest, IsAsLongAsTheLongestAssociatedDataSet)
{
    index->AddAssociation(AddColumn(5));
    index->AddAssociation(AddColumn(8));
    // The count is the maximum of 5 and 8, not their sum of 13.
    EXPECT_EQ(index->GetDataCount(), 8u);

    ZDataValue value;
    // Positions are zero-based while values start at one, so position 7 is the last row and reads
    // 8.
    EXPECT_EQ(index->GetDataAtIndex(7, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 8.0);
    // Position 8 is the first one past the end. The failed read also empties the output, so the 8
    // from the previous read cannot be mistaken for a result.
    EXPECT_EQ(index->GetDataAtIndex(8, value), DataError::InvalidIndex);
    EXPECT_TRUE(value.IsEmpty());

    // The count is both request and answer: ten rows are asked for from position 5, but only 8 - 5
    // = 3 remain, so it comes back as 3 and the call still succeeds.
    uint32_t count = 10;
    QVector<ZDataValue> values;
    EXPECT_EQ(index->GetDataAtIndices(5, count, values), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(values[0].GetRawValue(), 6.0);
    EXPECT_EQ(values[1].GetRawValue(), 7.0);
    EXPECT_EQ(values[2].GetRawValue(), 8.0);
    count = 1;
    // A start at the end of the column is an error, not a successful read of zero rows.
    EXPECT_EQ(index->GetDataAtIndices(8, count, values), DataError::InvalidIndex);

    EXPECT_EQ(index->GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 8.0);
}

TEST_F(IndexMeasurementTest, IsEmptyWithoutAssociationsAndOneRowBesideASingleValue)
{
    ZDataValue value;
    ZStringValue text;
    // With no association there is no row at all, so even position 0 and the "last" reads report
    // an invalid index.
    EXPECT_EQ(index->GetDataCount(), 0u);
    EXPECT_EQ(index->GetDataAtIndex(0, value), DataError::InvalidIndex);
    EXPECT_EQ(index->GetLastData(value), DataError::InvalidIndex);
    EXPECT_EQ(index->GetLastString(text), DataError::InvalidIndex);

    // This token has a null data set ID and an EUID that no column in the repository was given.
    // Such an association still contributes one row, as a single value would.
    const ZDataToken constant(QUuid::createUuid(), QUuid(), 100, -1);
    index->AddAssociation(constant);
    // Adding the same token twice must not stack: the single removal below takes the count back to
    // zero, which it could not do if two entries were held.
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
    // Position 11 is the last of twelve rows and reads "12".
    ASSERT_EQ(index->GetStringAtIndex(11, one), DataError::NoError);
    uint32_t count = 5;
    QVector<ZStringValue> many;
    // Five texts are asked for from position 9, and 12 - 9 = 3 are left. The third of them is
    // position 11 again, so the block read and the single read can be compared.
    ASSERT_EQ(index->GetStringsAtIndex(9, count, many), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(one.Text(), QStringLiteral("12"));
    EXPECT_EQ(many[2].Text(), one.Text());
    ZStringValue last;
    ASSERT_EQ(index->GetLastString(last), DataError::NoError);
    EXPECT_EQ(last.Text(), one.Text());
}

// The value is taken as a position, not matched against the row numbers: 2.0 gives 2, although the
// row at position 2 reads 3.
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
    // With four rows the valid positions are 0 to 3. Rounding 3.7 down gives 3; rounding up gives
    // 4, which is accepted as one past the end unless the row must exist. An imaginary 9 counts as
    // 0. Negative, NaN and empty values give no index even when the row need not exist, and so
    // does 1e12, which is too large for a 32-bit position.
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
    // This association names the column but no data set, so its six values are not counted yet and
    // the length stays at 3.
    index->AddAssociation(ZDataToken(second.GetEUID(), QUuid(), second.GetSourceType(), -1));
    EXPECT_EQ(index->GetDataCount(), 3u);
    // The token with the null data set ID identifies the association to change; once it is given
    // the real ID, the length becomes the larger of 3 and 6.
    index->SetAssociationDataSet(ZDataToken(second.GetEUID(), QUuid(), second.GetSourceType(), -1),
                                 second.GetDataSetID());
    EXPECT_EQ(index->GetDataCount(), 6u);

    // The index was not added to the repository and is not told of the deletion here, yet it must
    // drop the association by itself and fall back to three rows.
    EXPECT_TRUE(Repository().DeleteDataSource(second.GetEUID(), false));
    EXPECT_EQ(index->GetAssociationCount(), 1);
    EXPECT_EQ(index->GetDataCount(), 3u);
    // Here the column still exists in the repository; unregistering it removes just the
    // association.
    index->UnregisterColumn(first);
    EXPECT_EQ(index->GetAssociationCount(), 0);
}

TEST_F(IndexMeasurementTest, AnswersAsItsOwnSingleDataSet)
{
    const QUuid id = ZIndexMeasurement::DataSetId;
    // The cast picks the same interface base that the call returns, so the comparison shows that
    // the index itself is the reader and no separate object is made.
    EXPECT_EQ(index->GetDataRead(id), static_cast<ZData::IDataRead*>(index.get()));
    EXPECT_EQ(index->GetDataRead(QUuid::createUuid()), nullptr);
    EXPECT_NE(index->FindDataSetInfo(7, 1), nullptr);
    EXPECT_EQ(index->FindDataSetInfo(7, 0), nullptr);
    EXPECT_EQ(index->GetLatestDataSetID(7), id);
    EXPECT_TRUE(index->GetLatestDataSetID(1).isNull());
    QList<QUuid> ids;
    index->GetDataSetIDs(ids, 13);
    EXPECT_EQ(ids, QList<QUuid>{id});
    // A null edit interface marks the data set as read-only, while the read interface for the same
    // ID is available.
    EXPECT_EQ(index->GetDataEdit(id), nullptr);
    ZDataValue value;
    uint32_t at = 0;
    // Nothing is associated in this test, so these two refusals do not depend on rows. They also
    // use different codes: a search by value has no defined result, while raw independent data is
    // an invalid operation.
    EXPECT_EQ(index->GetDataAtValue(ZDataValue(1.0), at, value), DataError::UndefinedResult);
    EXPECT_EQ(index->GetRawIndependentAtIndex(0, value), DataError::InvalidOperation);

    // Hiding it also keeps it out of documents.
    index->SetHidden(true);
    EXPECT_FALSE(index->IsPersistent());
    EXPECT_FALSE(index->IsVisible());
}

TEST_F(IndexMeasurementTest, TheRepositoryKeepsAPrimaryIndexAndMakesHiddenOnesForBundles)
{
    // The standing index is looked up after Start and must carry the fixed EUID, so that it can be
    // found again by that ID.
    Repository().Start();
    auto* standing = dynamic_cast<ZIndexMeasurement*>(Repository().GetIndexMeasurement());
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->GetEUID(), ZDataRepository::IndexMeasurementEUID);
    EXPECT_TRUE(standing->IsPrimary());
    EXPECT_EQ(standing->GetReferenceCount(), 1);

    // The requested kind, 3, must come back from the new index, which is separate from the primary
    // one and hidden from the moment it is made.
    auto* bundled = dynamic_cast<ZIndexMeasurement*>(Repository().CreateIndependentMeasurement(3, nullptr));
    ASSERT_NE(bundled, nullptr);
    EXPECT_FALSE(bundled->IsPrimary());
    EXPECT_FALSE(bundled->IsVisible());
    EXPECT_EQ(bundled->GetIndependentKind(), 3);
}

// ---- reading the index through an adapter chain ----

// The index's own adapter heads a chain whose bottom is a bundle input.
class IndexAdapterChainTest : public IndexMeasurementTest
{
protected:
    void SetUp() override
    {
        IndexMeasurementTest::SetUp();
        // The index hands over a raw pointer, and the fixture takes ownership of it. The base
        // set-up has to run first because it prepares the repository behind the index.
        head.reset(index->CreateDataSetAdapter(ZIndexMeasurement::DataSetId));
        ASSERT_NE(head, nullptr);
        input.SetUpstreamAdapter(head.get());
    }
    void TearDown() override
    {
        // Taken down from the bottom up: the input lets go of the head before the head is deleted,
        // and the head goes before the base class deletes the index it reads.
        input.DetachUpstream();
        head.reset();
        IndexMeasurementTest::TearDown();
    }

    std::unique_ptr<ZDataAdapter> head;
    FakeBundleInput input;
};

TEST_F(IndexAdapterChainTest, ReadsTheRowNumbersOfTheLongestAssociatedColumn)
{
    index->AddAssociation(AddColumn(5));
    index->AddAssociation(AddColumn(8));
    EXPECT_EQ(head->GetAdapterType(), 1000);
    EXPECT_EQ(input.GetDataCount(), 8u);
    // The accepted count equals the full count because no row of the index is excluded; the
    // combined call below has to agree with both single ones.
    EXPECT_EQ(input.GetAcceptedDataCount(), 8u);
    uint32_t count = 0, accepted = 0;
    input.GetDataCounts(count, accepted);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(accepted, 8u);
    EXPECT_EQ(input.GetDataInfo(), static_cast<ZData::IDataInfo*>(index.get()));

    ZDataValue value;
    for (uint32_t row = 0; row < 8; ++row) {
        ASSERT_EQ(input.GetDataAtIndex(row, value), DataError::NoError);
        EXPECT_EQ(value.GetRawValue(), double(row + 1));
    }
    EXPECT_EQ(input.GetDataAtIndex(8, value), DataError::InvalidIndex);

    QVector<ZDataValue> values;
    // The shortened count must survive the trip through the chain: ten asked from position 5 comes
    // back as three, just as when the index is read directly.
    count = 10;
    ASSERT_EQ(input.GetDataAtIndices(5, count, values), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(values[0].GetRawValue(), 6.0);
    EXPECT_EQ(values[2].GetRawValue(), 8.0);

    QVector<ZStringValue> texts;
    count = 2;
    ASSERT_EQ(input.GetStringsAtIndex(6, count, texts), DataError::NoError);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(texts[1].Text(), QStringLiteral("8"));

    ASSERT_EQ(input.GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 8.0);
    uint32_t at = 0;
    EXPECT_EQ(input.GetDataAtValue(ZDataValue(2.0), at, value), DataError::UndefinedResult);
}

TEST_F(IndexAdapterChainTest, FindsRowsThroughTheChain)
{
    index->AddAssociation(AddColumn(4));
    const uint32_t none = ZIndexDataSetAdapter::NoIndex;
    struct Case
    {
        double value;
        bool roundUp;
        bool mustExist;
        uint32_t expected;
    };
    // The same rules as for a direct search with four rows, which shows that the chain passes both
    // flags on unchanged. Zero is a valid position even when the row must exist.
    const Case cases[] = {
        {3.7, false, false, 3u}, {3.7, true, false, 4u},     {3.7, true, true, none},
        {0.0, false, true, 0u},  {-2.0, false, false, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input.FindIndependentIndex(ZDataValue(c.value), c.roundUp, c.mustExist), c.expected)
            << c.value << " " << c.roundUp << c.mustExist;
}

TEST_F(IndexAdapterChainTest, RefusesEveryEdit)
{
    index->AddAssociation(AddColumn(3));
    QUuid block;
    const QVector<ZDataValue> one{ZDataValue(1.0)};
    // With the index still alive, edits are refused as invalid operations; the missing-connection
    // code is kept for an index that is gone. The count at the end shows that the refused clear
    // and delete changed nothing.
    EXPECT_EQ(input.AppendData(ZDataValue(4.0), ZDataValue(4.0)), DataError::InvalidOperation);
    EXPECT_EQ(input.SetDataAtIndex(0, ZDataValue(0.0), ZDataValue(9.0)), DataError::InvalidOperation);
    EXPECT_EQ(input.AppendDataBlock(one, one), DataError::InvalidOperation);
    EXPECT_EQ(input.ClearAllData(), DataError::InvalidOperation);
    EXPECT_EQ(input.DeleteDataRangeAtIndex(block, 0, 1, true), DataError::InvalidOperation);
    EXPECT_EQ(input.ExcludeDataRangeAtIndex(block, 0, 1), DataError::InvalidOperation);
    EXPECT_EQ(input.GetDataCount(), 3u);
}

TEST_F(IndexAdapterChainTest, IsMadeOnlyForTheIndexDataSetAndDescribesItselfAsADataSetAdapter)
{
    EXPECT_EQ(index->CreateDataSetAdapter(QUuid::createUuid()), nullptr);
    ZDataAdapterDescriptor descriptor;
    // A value that the adapter would not report itself, so the 0 read below proves that the
    // descriptor was filled in and not left as it was.
    descriptor.rank = 99;
    head->GetDescriptor(descriptor);
    EXPECT_EQ(descriptor.action, 0);
    EXPECT_EQ(descriptor.type, 1000);
    EXPECT_EQ(descriptor.rank, 0);
    EXPECT_EQ(descriptor.parameter1.toDouble(), 0.0);
    EXPECT_EQ(descriptor.parameter2.toDouble(), 0.0);
    EXPECT_FALSE(descriptor.parameter3.isValid());

    // Nothing goes above the head; taking it out leaves the input unlinked.
    FakeBundleInput other;
    head->AddUpstreamAdapter(&other);
    EXPECT_EQ(head->GetUpstreamAdapter(), nullptr);
    // Removal clears the link on both sides. TearDown detaches the input once more afterwards, so
    // detaching must also work on an input that is already unlinked.
    head->RemoveFromChain();
    EXPECT_EQ(input.GetUpstreamAdapter(), nullptr);
    EXPECT_EQ(head->GetDownstreamAdapter(), nullptr);
    EXPECT_EQ(input.GetDataCount(), 0u);
}

TEST_F(IndexAdapterChainTest, SavesItsRankAndReadsItBack)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Adapter"));
    head->Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("DataAdapterRank")), QStringLiteral("0"));

    ZIndexDataSetAdapter loaded(index.get());
    // The saved rank is 0, so it is replaced by 3 to show that loading really reads the attribute.
    // The clone then has to carry the loaded rank along.
    element.setAttribute(QStringLiteral("DataAdapterRank"), QStringLiteral("3"));
    loaded.Load(element);
    EXPECT_EQ(loaded.GetRank(), 3u);
    std::unique_ptr<ZDataAdapter> copy(loaded.Clone());
    EXPECT_EQ(copy->GetRank(), 3u);
    EXPECT_EQ(copy->GetAdapterType(), 1000);
}

TEST_F(IndexAdapterChainTest, AnswersAsAChainWithoutDataOnceTheIndexIsGone)
{
    index->AddAssociation(AddColumn(3));
    ASSERT_EQ(input.GetDataCount(), 3u);
    // The index is deleted while the head and the input are still linked, so the head must notice
    // this and not follow a stale pointer. TearDown's own reset of the index then has nothing left
    // to do.
    index.reset();
    ZDataValue value;
    uint32_t count = 0, accepted = 0;
    input.GetDataCounts(count, accepted);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(input.GetDataCount(), 0u);
    EXPECT_EQ(input.GetDataInfo(), nullptr);
    EXPECT_EQ(input.GetDataAtIndex(0, value), DataError::NoDataConnection);
    EXPECT_EQ(input.GetLastData(value), DataError::NoDataConnection);
    // The search returns a position and has no error code to give, so a lost index shows as
    // NoIndex.
    EXPECT_EQ(input.FindIndependentIndex(ZDataValue(1.0), false, false), ZIndexDataSetAdapter::NoIndex);
    // The connection is checked before the edit is refused: the call that gave an invalid
    // operation with a live index now reports the missing connection.
    EXPECT_EQ(input.AppendData(ZDataValue(1.0), ZDataValue(1.0)), DataError::NoDataConnection);
}
