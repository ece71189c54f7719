/*
 * Tests how adapters form a chain ordered by rank, from a source at the top to an input at the
 * bottom. Adapters are added through the input and settle by rank; reads climb to the source, and
 * changes of the column come down to the input. Further tests cover unlinking, destruction of
 * linked adapters, saved ranks, and the descriptors that describe a change to a chain and its
 * inverse.
 */
#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/Values/AdapterTypeCodes.h"
#include "fakes/FakeDataBundle.h"
#include "support/MessageCapture.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// A transforming adapter of a rank and type.
class RankedAdapter : public ZDataAdapter
{
public:
    RankedAdapter(uint32_t rank, int type) : ZDataAdapter(rank), m_type(type) {}
    // The caller owns the copy, which carries the rank and type but no links.
    ZDataAdapter* Clone() const override { return new RankedAdapter(GetRank(), m_type); }
    int GetAdapterType() const override { return m_type; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override
    {
        // Starts from a default descriptor so that nothing the caller left in it survives.
        descriptor = ZDataAdapterDescriptor();
        descriptor.type = m_type;
        descriptor.rank = static_cast<int>(GetRank());
    }

private:
    int m_type;
};

// source (0) -> input (the largest rank), the source reading a column.
class AdapterChainTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        input.SetUpstreamAdapter(&source);
        source.Bind(column);
    }
    void TearDown() override
    {
        // Tests may already have unlinked an adapter, so only those that still have a neighbour
        // are removed. This runs before the members are destroyed.
        for (auto& adapter : adapters) {
            if (adapter->GetDownstreamAdapter() || adapter->GetUpstreamAdapter())
                adapter->RemoveFromChain();
        }
    }
    // Creates an adapter that the fixture owns and links it by rank. The returned pointer stays
    // valid when the vector grows, because the vector holds pointers to the adapters; it dies when
    // a test erases that entry.
    RankedAdapter* Add(uint32_t rank, int type)
    {
        adapters.push_back(std::make_unique<RankedAdapter>(rank, type));
        input.AddUpstreamAdapter(adapters.back().get());
        return adapters.back().get();
    }
    // Lists the type codes from the top of the chain to the bottom: it climbs to the upstream end,
    // then follows the downstream links. The cast is needed because the walk uses non-const
    // pointers; nothing is changed.
    QList<int> Types() const
    {
        QList<int> types;
        for (ZDataAdapter* a = const_cast<FakeBundleInput&>(input).FindChainEnd(true); a;
             a = a->GetDownstreamAdapter())
            types.append(a->GetAdapterType());
        return types;
    }

    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
    FakeBundleInput input;
    std::vector<std::unique_ptr<RankedAdapter>> adapters;
};

TEST_F(AdapterChainTest, AdaptersFindTheirPlaceByRank)
{
    // Added as 49, 300, 50 on purpose: the order below must come from the ranks and not from the
    // order of the calls. The outer codes 1000 and 1004 are the source and the input.
    Add(49, 1010);
    Add(300, 1007);
    Add(50, 1003);
    EXPECT_EQ((QList<int>{1000, 1010, 1003, 1007, 1004}), Types());
    // An equal rank lands just below the one already there; rank 0 just below the source.
    Add(50, 1);
    Add(0, 2);
    EXPECT_EQ((QList<int>{1000, 2, 1010, 1003, 1, 1007, 1004}), Types());
    // The flag gives the direction, true for upstream and false for downstream. The search
    // includes the adapter it starts from, as the next line shows.
    EXPECT_EQ(adapters[2].get(), input.FindAdapterOfType(1003, true));
    EXPECT_EQ(&input, input.FindAdapterOfType(1004, true));
    EXPECT_EQ(nullptr, input.FindAdapterOfType(1011, true));
    EXPECT_EQ(&input, source.FindAdapterOfType(1004, false));
    EXPECT_EQ(&source, adapters[0]->FindChainEnd(true));
}

TEST_F(AdapterChainTest, ARankThatDoesNotFitIsRefusedWithAMessage)
{
    MessageCapture messages;
    RankedAdapter* middle = Add(50, 1003);
    // Seen from the middle adapter, an upstream neighbour needs a rank below 50, so both 50 and 75
    // are refused. Adding through the input differs: there an equal rank finds a place below the
    // existing one.
    RankedAdapter same(50, 9);
    RankedAdapter below(75, 9);
    middle->AddUpstreamAdapter(&same);
    middle->AddUpstreamAdapter(&below);
    // A null adapter is ignored and the chain stays as it was.
    middle->AddUpstreamAdapter(nullptr);
    EXPECT_EQ((QList<int>{1000, 1003, 1004}), Types());
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("ERROR: ZDataAdapter::AddUpstreamAdapter: my pri = 50d, added pri = 75d")));
    EXPECT_EQ(nullptr, same.GetUpstreamAdapter());
}

TEST_F(AdapterChainTest, ChangesTravelDownAndRemovalRelinks)
{
    RankedAdapter* middle = Add(45, 1008);
    column->Append({{0.1, ZDataValue(1.0)}});
    EXPECT_EQ(1, input.changesSeen.size());
    // Removal clears both links of the adapter and joins its neighbours, so the next append must
    // still reach the input.
    middle->RemoveFromChain();
    EXPECT_EQ(nullptr, middle->GetUpstreamAdapter());
    EXPECT_EQ(nullptr, middle->GetDownstreamAdapter());
    EXPECT_EQ(&source, input.GetUpstreamAdapter());
    column->Append({{0.2, ZDataValue(2.0)}});
    EXPECT_EQ(2, input.changesSeen.size()) << "the input follows the source again";
    // Reads reach the source through the chain.
    ZDataValue value;
    EXPECT_EQ(ZData::DataError::NoError, input.GetDataAtIndex(1, value));
    EXPECT_DOUBLE_EQ(2.0, value.ToDouble());
    EXPECT_EQ(2u, input.GetDataCount());
}

TEST_F(AdapterChainTest, AnAdapterWithoutUpstreamAnswersNoDataConnection)
{
    RankedAdapter alone(50, 1003);
    ZDataValue value;
    EXPECT_EQ(0u, alone.GetDataCount());
    EXPECT_EQ(0xFFFFFFFFu, alone.FindIndependentIndex(ZDataValue(1.0), true, false));
    EXPECT_EQ(ZData::DataError::NoDataConnection, alone.GetDataAtIndex(0, value));
    EXPECT_EQ(nullptr, alone.GetDataInfo());
    // Both start at 7 to prove that the call writes zeros and does not just leave them alone.
    uint32_t count = 7;
    uint32_t accepted = 7;
    alone.GetDataCounts(count, accepted);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0u, accepted);
}

TEST_F(AdapterChainTest, RanksChangeOnlyUnlinkedAndPersistAsAttributes)
{
    RankedAdapter* linked = Add(50, 1003);
    // A linked adapter keeps its rank, because a new one could break the order of the chain.
    linked->SetRank(10);
    EXPECT_EQ(50u, linked->GetRank());
    RankedAdapter free(50, 1003);
    free.SetRank(300);
    EXPECT_EQ(300u, free.GetRank());

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataAdapter"));
    free.Save(element);
    EXPECT_EQ(QStringLiteral("300"), element.attribute(QStringLiteral("DataAdapterRank")));
    // Starts at 7, so both the 300 and the later 0 must come from loading.
    RankedAdapter loaded(7, 1003);
    loaded.Load(element);
    EXPECT_EQ(300u, loaded.GetRank());
    loaded.Load(document.createElement(QStringLiteral("DataAdapter")));
    EXPECT_EQ(0u, loaded.GetRank()) << "a missing rank reads as 0";
}

} // namespace

namespace {

TEST_F(AdapterChainTest, DestroyingALinkedAdapterJoinsItsNeighbours)
{
    Add(49, 1010);
    Add(50, 1003);
    Add(300, 1007);
    // Destroyed while linked: the chain closes over the gap.
    adapters.erase(adapters.begin() + 1);
    EXPECT_EQ((QList<int>{1000, 1010, 1007, 1004}), Types());
    column->Append({{0.0, ZDataValue(1.0)}});
    ZDataValue value;
    EXPECT_EQ(ZData::DataError::NoError, input.GetDataAtIndex(0, value));
    EXPECT_EQ(1, input.changesSeen.size());
    // Destroying the top transforming link and then the source leaves the input open.
    adapters.erase(adapters.begin());
    // Clears the last transforming adapter; the source is still alive, so the input ends up linked
    // straight to it.
    adapters.clear();
    EXPECT_EQ(&source, input.GetUpstreamAdapter());
}

TEST(AdapterChainEndsTest, DestroyingTheSourceLeavesTheChainWithoutData)
{
    FakeBundleInput input;
    RankedAdapter middle(50, 1003);
    {
        // The inner scope destroys the source while the adapters below it live on. The middle
        // adapter then becomes the top of the chain.
        FakeColumnAdapter source;
        input.SetUpstreamAdapter(&source);
        input.AddUpstreamAdapter(&middle);
    }
    EXPECT_EQ(nullptr, middle.GetUpstreamAdapter());
    EXPECT_EQ(0u, input.GetDataCount());
    ZDataValue value;
    EXPECT_EQ(ZData::DataError::NoDataConnection, input.GetDataAtIndex(0, value));
    // Removal must also work for an adapter that has a downstream neighbour but no upstream one.
    middle.RemoveFromChain();
}

TEST(AdapterDescriptorTest, TheInverseOfAChangeUndoesIt)
{
    ZDataAdapterDescriptor previous;
    previous.type = 1007;
    previous.rank = 300;
    previous.parameter1 = 1.5;
    const ZDataAdapterDescriptor none;
    // Each row gives an action, whether an adapter existed before it, and the action and type
    // expected to undo it. Action 2 on an existing adapter is undone by action 1 with the previous
    // values; with no previous adapter there is nothing to undo, and action and type are 0.
    struct Case
    {
        int action;
        bool existed;
        int expectedAction;
        int expectedType;
    } cases[] = {
        {1, true, 0, 0},  {1, false, 2, 1007}, {2, true, 1, 1007},  {2, false, 0, 0}, {3, true, 3, 1007},
        {3, false, 0, 0}, {4, true, 3, 1007},  {4, false, 2, 1007}, {0, true, 0, 0},  {9, false, 0, 0},
    };
    for (const Case& c : cases) {
        const ZDataAdapterDescriptor inverse =
            ZDataAdapterDescriptor::MakeInverseAdapterDescriptor(c.action, 1007, c.existed ? previous : none);
        EXPECT_EQ(c.expectedAction, inverse.action) << c.action << " " << c.existed;
        EXPECT_EQ(c.expectedType, inverse.type) << c.action << " " << c.existed;
        // Only inverses 1 and 3 bring back an earlier adapter, so only they must carry its
        // parameter of 1.5.
        if (c.expectedAction == 1 || c.expectedAction == 3) {
            EXPECT_DOUBLE_EQ(1.5, inverse.parameter1.toDouble());
        }
    }
    // With no previous adapter the inverse names just the type to act on, here 1010, and leaves
    // rank and parameters at their defaults.
    const ZDataAdapterDescriptor smoothing =
        ZDataAdapterDescriptor::MakeInverseAdapterDescriptor(4, 1010, none);
    EXPECT_EQ(2, smoothing.action);
    EXPECT_EQ(1010, smoothing.type);
    EXPECT_EQ(0, smoothing.rank);
    EXPECT_FALSE(smoothing.parameter3.isValid());
    EXPECT_EQ(4, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(2.0).action);
    EXPECT_EQ(49, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(5).rank);
}

TEST(AdapterDescriptorTest, OnlyTheFourPreviewCodesArePreviews)
{
    // Runs well past both ends of 1013 to 1016, so a range that is off by one is caught.
    for (int code = 990; code < 1030; ++code)
        EXPECT_EQ(code >= 1013 && code <= 1016, ZData::IsPreviewAdapterType(code)) << code;
}

} // namespace
