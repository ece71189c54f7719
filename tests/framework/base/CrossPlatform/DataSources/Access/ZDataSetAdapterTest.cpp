/*
 * Checks how a data-set adapter, the top link of an adapter chain, carries reads, edits and change
 * notices between one data set and the links below it. Reads go through a view picked by
 * SetReadAccessKind: 0 for the live data, 1 for the completed buffer, 2 for the full replay. The
 * fixture builds five samples, readings 100 to 104 at times 0.0 to 0.4, with an adapter on them,
 * and tests that need a chain hang PassAdapter links below it. The last test needs no data set and
 * covers how a link keeps its rank.
 */
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/Access/ZCompletedBufferAccess.h"
#include "DataSources/Access/ZDataSetReadAccess.h"
#include "DataSources/Access/ZFullReplayDataAccess.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "fakes/FakeReplayControl.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>
#include <limits>

using namespace datasettest;

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// A link of a chain that only passes everything on, and counts the change
// notices that reach it with the adapter above as sender.
class PassAdapter : public ZDataAdapter
{
public:
    explicit PassAdapter(uint32_t rank, int type = 1003) : ZDataAdapter(rank), m_type(type)
    {
        DataChanged.AddHandler(MakeDelegate(this, &PassAdapter::OnOwnChange));
    }
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return m_type; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override { descriptor.type = m_type; }
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override
    {
        // Compares addresses, so a notice that still carries the data set itself as sender is not
        // counted. The base call runs whoever the sender is, because it is what passes the notice
        // on.
        if (&sender == GetUpstreamAdapter())
            ++changesFromAbove;
        ZDataAdapter::RaiseDataChanged(sender, args);
    }
    void RaiseDataCollectionStarted(ZData::IDataRead& sender) override
    {
        ++collectionsStarted;
        ZDataAdapter::RaiseDataCollectionStarted(sender);
    }
    void RaiseDataCollectionEnded(ZData::IDataRead& sender) override
    {
        ++collectionsEnded;
        ZDataAdapter::RaiseDataCollectionEnded(sender);
    }

    int changesFromAbove = 0;
    int ownChanges = 0;
    int collectionsStarted = 0;
    int collectionsEnded = 0;

private:
    void OnOwnChange(ZData::IDataRead&, ZData::ZDataChangedEventArgs&) { ++ownChanges; }
    int m_type;
};

// Reads times when independent is true, readings otherwise. A failed read fails the test but still
// adds a value, so the result keeps one entry per counted sample.
std::vector<double> Read(ZData::IDataRead& reader, bool independent)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < reader.GetDataCount(); ++i) {
        ZDataValue value;
        EXPECT_EQ(independent ? reader.GetIndependentAtIndex(i, value) : reader.GetDataAtIndex(i, value),
                  DataError::NoError);
        out.push_back(value.GetRawValue());
    }
    return out;
}

} // namespace

class DataSetAdapterTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        dataSet = MakeTimeColumn({5});
        adapter = std::make_unique<ZDataSetAdapter>(dataSet.get());
    }

    // Declared before the adapter and so destroyed after it: the adapter is built on a raw pointer
    // to this data set.
    std::unique_ptr<ZDataSet> dataSet;
    std::unique_ptr<ZDataSetAdapter> adapter;
};

TEST_F(DataSetAdapterTest, ANewAdapterReadsTheLiveDataAndDescribesItself)
{
    ASSERT_NE(adapter->GetReadAccess(), nullptr);
    EXPECT_EQ(adapter->GetReadAccess()->GetAccessKind(), 0);
    EXPECT_EQ(adapter->GetDataCount(), dataSet->GetDataCount());
    EXPECT_EQ(Read(*adapter, false), Values(0, 5));
    EXPECT_EQ(adapter->GetDataInfo(), static_cast<ZData::IDataInfo*>(dataSet.get()));
    EXPECT_EQ(adapter->GetAdapterType(), 1000);
    EXPECT_EQ(adapter->Clone(), nullptr);
    EXPECT_TRUE(adapter->IsRemovable());
    EXPECT_TRUE(adapter->PreservesSourceRange());
    EXPECT_EQ(adapter->GetParameterCount(), 0);
    ZDataAdapterDescriptor descriptor;
    // Preset to 4 so that the 0 expected below proves GetDescriptor writes this field instead of
    // leaving it as it was.
    descriptor.action = 4;
    adapter->GetDescriptor(descriptor);
    EXPECT_EQ(descriptor.action, 0);
    EXPECT_EQ(descriptor.type, 1000);
    EXPECT_EQ(descriptor.rank, 0);
    EXPECT_EQ(descriptor.parameter1.toDouble(), 0.0);
    EXPECT_FALSE(descriptor.parameter3.isValid());
}

TEST_F(DataSetAdapterTest, EachViewIsMadeOnceAndAnUnknownKindLeavesNone)
{
    // The views are compared by address: coming back to a kind must give the very object handed
    // out before, not an equal new one.
    const ZDataSetReadAccess* live = adapter->GetReadAccess();
    adapter->SetReadAccessKind(1);
    const ZDataSetReadAccess* completed = adapter->GetReadAccess();
    ASSERT_NE(completed, nullptr);
    EXPECT_NE(dynamic_cast<const ZCompletedBufferAccess*>(completed), nullptr);
    adapter->SetReadAccessKind(1);
    EXPECT_EQ(adapter->GetReadAccess(), completed);
    adapter->SetReadAccessKind(0);
    EXPECT_EQ(adapter->GetReadAccess(), live);
    adapter->SetReadAccessKind(1);
    EXPECT_EQ(adapter->GetReadAccess(), completed);

    // No view belongs to kind 7, so there is nothing to read from. Calls that return an error give
    // NoDataConnection, while the count falls to 0 and the search gives kNoIndex.
    adapter->SetReadAccessKind(7);
    EXPECT_EQ(adapter->GetReadAccess(), nullptr);
    ZDataValue value;
    uint32_t count = 3;
    QVector<ZDataValue> values;
    uint32_t index = 0;
    EXPECT_EQ(adapter->GetDataAtIndex(0, value), DataError::NoDataConnection);
    EXPECT_EQ(adapter->GetDataAtIndices(0, count, values), DataError::NoDataConnection);
    EXPECT_EQ(adapter->GetDataAtValue(ZDataValue(0.1), index, value), DataError::NoDataConnection);
    EXPECT_EQ(adapter->GetLastData(value), DataError::NoDataConnection);
    EXPECT_EQ(adapter->GetDataCount(), 0u);
    EXPECT_EQ(adapter->GetDataInfo(), nullptr);
    EXPECT_EQ(adapter->FindIndependentIndex(ZDataValue(0.1), false, false), kNoIndex);
    uint32_t all = 9;
    uint32_t accepted = 9;
    adapter->GetDataCounts(all, accepted);
    EXPECT_EQ(all, 9u);

    adapter->SetReadAccessKind(2);
    EXPECT_EQ(adapter->GetDataCount(), 5u);
}

TEST_F(DataSetAdapterTest, TheCompletedBufferIsEmptyDuringTheFirstCollection)
{
    adapter->SetReadAccessKind(1);
    // Starting a collection drops the five samples of the fixture, as the count of 3 below shows.
    // They are not kept as a completed set either, so this view stays empty until the collection
    // ends.
    dataSet->BeginDataCollection();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(dataSet->AppendData(ZDataValue(i * 0.1), ZDataValue(200.0 + i)), DataError::NoError);
    EXPECT_EQ(adapter->GetDataCount(), 0u);
    ZDataValue value;
    // An empty view is still a view, hence InvalidIndex here and not the NoDataConnection of a
    // missing one.
    EXPECT_EQ(adapter->GetDataAtIndex(0, value), DataError::InvalidIndex);
    uint32_t none = 0;
    QVector<ZDataValue> values{ZDataValue(1.0)};
    EXPECT_EQ(adapter->GetDataAtIndices(0, none, values), DataError::NoError);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(dataSet->GetDataCount(), 3u);

    dataSet->EndDataCollection();
    EXPECT_EQ(adapter->GetDataCount(), 3u);
    EXPECT_EQ(Read(*adapter, false), (std::vector<double>{200, 201, 202}));
    ASSERT_EQ(adapter->GetLastData(value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 202.0);
    uint32_t index = 0;
    // Nothing was sampled at 9.0, as the times run from 0.0 to 0.2. The index starts at 0, a valid
    // position, so the check proves that a failed lookup overwrites it.
    EXPECT_EQ(adapter->GetDataAtValue(ZDataValue(9.0), index, value), DataError::ValueNotFound);
    EXPECT_EQ(index, kNoIndex);
}

TEST_F(DataSetAdapterTest, DuringAReplayOnlyTheFullReplayViewSeesEverySample)
{
    FakeReplayControl replay;
    dataSet->BeginReplay(&replay);
    replay.MoveTo(0.2);
    EXPECT_EQ(adapter->GetDataCount(), 3u);
    adapter->SetReadAccessKind(2);
    EXPECT_EQ(adapter->GetDataCount(), 5u);
    EXPECT_EQ(Read(*adapter, true), Times(0, 5));
    ZDataValue last;
    ASSERT_EQ(adapter->GetLastData(last), DataError::NoError);
    EXPECT_EQ(last.GetRawValue(), 104.0);
    // The last sample, index 4, lies at 0.4. The live view below cannot find it, since the replay
    // stands at 0.2 and shows three samples.
    EXPECT_EQ(adapter->FindIndependentIndex(ZDataValue(0.4), false, true), 4u);
    EXPECT_EQ(adapter->FindIndependentValue(ZDataValue(0.4)), 4u);
    adapter->SetReadAccessKind(0);
    EXPECT_EQ(adapter->FindIndependentIndex(ZDataValue(0.4), true, true), kNoIndex);
    EXPECT_EQ(adapter->FindIndependentValue(ZDataValue(0.4)), kNoIndex);
    // The data set was given the address of the local replay control and outlives it, so the
    // replay ends while the control still exists.
    dataSet->EndReplay();
}

TEST_F(DataSetAdapterTest, NoticesOfTheDataSetTravelDownTheChainWithTheAdapterAsSender)
{
    PassAdapter below(50);
    below.SetUpstreamAdapter(adapter.get());
    // The new sample makes one notice. It starts at the data set but must reach the link with the
    // adapter as sender, otherwise changesFromAbove would stay 0. The link then raises its own
    // event once and reads six samples through the chain.
    ASSERT_EQ(dataSet->AppendData(ZDataValue(0.5), ZDataValue(105.0)), DataError::NoError);
    EXPECT_EQ(below.changesFromAbove, 1);
    EXPECT_EQ(below.ownChanges, 1);
    EXPECT_EQ(below.GetDataCount(), 6u);
    dataSet->ClearAllData();
    EXPECT_EQ(below.changesFromAbove, 2);
    dataSet->BeginDataCollection();
    dataSet->EndDataCollection();
    EXPECT_EQ(below.collectionsStarted, 1);
    EXPECT_EQ(below.collectionsEnded, 1);
    below.DetachUpstream();
}

TEST_F(DataSetAdapterTest, AfterTheDataSetIsDeletedEverythingAnswersNoDataConnection)
{
    PassAdapter below(50);
    below.SetUpstreamAdapter(adapter.get());
    // Kinds 1 and 2 are each picked once so that their views exist beside the live one when the
    // data set goes; all three must then answer without it.
    adapter->SetReadAccessKind(1);
    adapter->SetReadAccessKind(2);
    dataSet.reset();
    for (int kind : {0, 1, 2}) {
        adapter->SetReadAccessKind(kind);
        ZDataValue value;
        uint32_t count = 1;
        QVector<ZDataValue> values;
        EXPECT_EQ(adapter->GetDataCount(), 0u) << kind;
        EXPECT_EQ(adapter->GetAcceptedDataCount(), 0u) << kind;
        EXPECT_EQ(adapter->GetDataAtIndex(0, value), DataError::NoDataConnection) << kind;
        EXPECT_EQ(adapter->GetIndependentAtIndices(0, count, values), DataError::NoDataConnection) << kind;
        EXPECT_EQ(adapter->GetLastData(value), DataError::NoDataConnection) << kind;
        EXPECT_EQ(adapter->GetDataInfo(), nullptr) << kind;
        EXPECT_EQ(below.GetDataCount(), 0u) << kind;
    }
    EXPECT_EQ(adapter->AppendData(ZDataValue(1.0), ZDataValue(1.0)), DataError::NoDataConnection);
    EXPECT_EQ(adapter->ClearAllData(), DataError::NoDataConnection);

    // Another data set's changes do not reach the chain.
    auto other = MakeTimeColumn({2});
    ASSERT_EQ(other->AppendData(ZDataValue(0.5), ZDataValue(1.0)), DataError::NoError);
    // Still 0 also means that the deletion itself sent no change notice down from the adapter.
    EXPECT_EQ(below.changesFromAbove, 0);
    below.DetachUpstream();
}

TEST_F(DataSetAdapterTest, EditsReachTheDataSetWithTheirValuesInPlace)
{
    ASSERT_EQ(adapter->InsertDataBlockAtIndex(1, {ZDataValue(0.05), ZDataValue(0.06)},
                                              {ZDataValue(7.0), ZDataValue(8.0)}),
              DataError::NoError);
    EXPECT_EQ(Read(*dataSet, true), (std::vector<double>{0.0, 0.05, 0.06, 0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(Read(*dataSet, false), (std::vector<double>{100, 7, 8, 101, 102, 103, 104}));
    ASSERT_EQ(adapter->ReplaceDataAtIndex(0, ZDataValue(0.0), ZDataValue(99.0)), DataError::NoError);
    // The insert made seven samples of five, so index 6 is the last one, reading 104, and six
    // remain.
    ASSERT_EQ(adapter->DeleteDataAtIndex(6), DataError::NoError);
    EXPECT_EQ(Read(*adapter, false), (std::vector<double>{99, 7, 8, 101, 102, 103}));

    auto readOnly = MakeTimeColumn({2}, true);
    ZDataSetAdapter frozen(readOnly.get());
    EXPECT_EQ(frozen.InsertDataAtIndex(0, ZDataValue(0.0), ZDataValue(1.0)), DataError::DataIsReadOnly);
}

TEST_F(DataSetAdapterTest, NothingIsPlacedAboveTheDataSetAdapterAndTakingItOutLeavesTheChainOpen)
{
    // The highest possible rank keeps the input at the bottom. The others are added in the order
    // 49, 300, 50 to show that rank, not the order of adding, sets the place: going up from the
    // input the ranks fall 300, 50, 49, then comes the data-set adapter.
    PassAdapter input(std::numeric_limits<int32_t>::max(), 1004);
    PassAdapter offset(300, 1007);
    PassAdapter smoothing(49, 1010);
    PassAdapter converter(50);
    input.SetUpstreamAdapter(adapter.get());
    input.AddUpstreamAdapter(&smoothing);
    input.AddUpstreamAdapter(&offset);
    input.AddUpstreamAdapter(&converter);
    std::vector<int> order;
    for (ZDataAdapter* link = &input; link; link = link->GetUpstreamAdapter())
        order.push_back(link->GetAdapterType());
    EXPECT_EQ(order, (std::vector<int>{1004, 1007, 1003, 1010, 1000}));
    EXPECT_EQ(input.FindAdapterOfType(1010, true), &smoothing);
    EXPECT_EQ(input.FindChainEnd(true), adapter.get());

    // A link of rank 0 goes right below the source adapter; none above it.
    PassAdapter first(0, 1013);
    input.AddUpstreamAdapter(&first);
    EXPECT_EQ(first.GetUpstreamAdapter(), adapter.get());
    EXPECT_EQ(smoothing.GetUpstreamAdapter(), &first);
    PassAdapter stray(0, 1002);
    adapter->AddUpstreamAdapter(&stray);
    EXPECT_EQ(adapter->GetUpstreamAdapter(), nullptr);

    // Taken out, the data-set adapter leaves the link below without data.
    adapter->RemoveFromChain();
    // There is no neighbour above to join to, so the chain now ends at `first`, and a read from
    // the bottom runs up to it and finds no source.
    EXPECT_EQ(first.GetUpstreamAdapter(), nullptr);
    EXPECT_EQ(adapter->GetDownstreamAdapter(), nullptr);
    ZDataValue value;
    EXPECT_EQ(input.GetDataAtIndex(0, value), DataError::NoDataConnection);
    EXPECT_EQ(input.GetDataCount(), 0u);

    // The middle links come out joining their neighbours.
    converter.RemoveFromChain();
    EXPECT_EQ(offset.GetUpstreamAdapter(), &smoothing);
    EXPECT_EQ(converter.GetUpstreamAdapter(), nullptr);
    EXPECT_EQ(converter.GetDownstreamAdapter(), nullptr);
    // The links are locals, destroyed in reverse order, so `first` goes before `smoothing`, which
    // is linked to it. Cutting the three remaining links here leaves none pointing at a destroyed
    // one.
    for (PassAdapter* link : {&input, &offset, &smoothing})
        link->DetachUpstream();
}

TEST(DataAdapterTest, TheRankIsSavedAndFixedOnceLinked)
{
    PassAdapter link(300);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataAdapter"));
    link.Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("DataAdapterRank")), QStringLiteral("300"));
    PassAdapter loaded(5);
    loaded.Load(element);
    EXPECT_EQ(loaded.GetRank(), 300u);
    // An element without the rank attribute gives rank 0; the 300 loaded before is not kept.
    loaded.Load(document.createElement(QStringLiteral("DataAdapter")));
    EXPECT_EQ(loaded.GetRank(), 0u);

    PassAdapter above(10);
    link.SetUpstreamAdapter(&above);
    // A rank of 7 would belong above the link of rank 10. Places in the chain follow the rank, so
    // on a linked adapter SetRank changes nothing and 300 stays.
    link.SetRank(7);
    EXPECT_EQ(link.GetRank(), 300u);
    link.DetachUpstream();
}
