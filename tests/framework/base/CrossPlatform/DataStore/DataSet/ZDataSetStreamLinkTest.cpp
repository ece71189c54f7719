#include "DataStore/DataSet/ZDataSetStreamLink.h"
#include "fakes/FakeDataStreamProvider.h"
#include "fakes/FakeZuzer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What a link handed on, in order: 'd' data (with its record count), 'b'
// and 'e' frame begin and end, 'x' the stream lost.
struct StreamLinkLog
{
    std::vector<char> events;
    std::vector<int> recordCounts;
    ZDataSetStreamLink::Handlers Handlers()
    {
        ZDataSetStreamLink::Handlers handlers;
        handlers.data = [this](Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args) {
            events.push_back('d');
            recordCounts.push_back(args.GetRecordCount());
        };
        handlers.frame = [this](bool begins) { events.push_back(begins ? 'b' : 'e'); };
        handlers.lost = [this] { events.push_back('x'); };
        return handlers;
    }
};

class DataSetStreamLinkTest : public ::testing::Test
{
protected:
    StreamLinkLog m_log;
};

TEST_F(DataSetStreamLinkTest, HandsOnDataAndFramesOfTheStreamItFollows)
{
    FakeDataStreamProvider stream;
    ZDataSetStreamLink link(m_log.Handlers());
    link.Attach(nullptr);
    EXPECT_EQ(link.GetStream(), nullptr);
    link.Attach(&stream);
    EXPECT_EQ(link.GetStream(), &stream);
    EXPECT_EQ(stream.GetSubscriptionCount(), 4);

    const std::vector<double> block{0.0, 1.0, 0.1, 2.0};
    stream.Send(block);
    FakeZuzer manager;
    stream.BeginCollection(manager);
    stream.EndCollection(manager);
    EXPECT_EQ(m_log.events, (std::vector<char>{'d', 'b', 'e'}));
    EXPECT_EQ(m_log.recordCounts, (std::vector<int>{2}));

    link.Detach();
    EXPECT_EQ(stream.GetSubscriptionCount(), 0);
    stream.Send(block);
    EXPECT_EQ(m_log.events.size(), 3u);
}

TEST_F(DataSetStreamLinkTest, FollowsOneStreamAtATime)
{
    FakeDataStreamProvider first;
    FakeDataStreamProvider second;
    ZDataSetStreamLink link(m_log.Handlers());
    link.Attach(&first);
    link.Attach(&second);
    EXPECT_EQ(first.GetSubscriptionCount(), 0);
    EXPECT_EQ(second.GetSubscriptionCount(), 4);
    first.Send({0.0, 1.0});
    EXPECT_TRUE(m_log.events.empty());
}

// Either may go first: a stream destroyed first is let go and the loss
// told; a link destroyed first leaves no subscription behind.
TEST_F(DataSetStreamLinkTest, StreamAndLinkMayGoInEitherOrder)
{
    {
        auto stream = std::make_unique<FakeDataStreamProvider>();
        ZDataSetStreamLink link(m_log.Handlers());
        link.Attach(stream.get());
        stream.reset();
        EXPECT_EQ(link.GetStream(), nullptr);
        EXPECT_EQ(m_log.events, (std::vector<char>{'x'}));
    }
    FakeDataStreamProvider stream;
    {
        ZDataSetStreamLink link(m_log.Handlers());
        link.Attach(&stream);
    }
    EXPECT_EQ(stream.GetSubscriptionCount(), 0);
    stream.Send({0.0, 1.0});
    EXPECT_EQ(m_log.events, (std::vector<char>{'x'}));
}

TEST_F(DataSetStreamLinkTest, AnotherStreamsDestructionIsNotALoss)
{
    FakeDataStreamProvider followed;
    FakeDataStreamProvider other;
    ZDataSetStreamLink link(m_log.Handlers());
    link.Attach(&other);
    link.Attach(&followed);
    // A stray Destroying of a stream let go before is no loss of the one followed.
    other.Destroying.Raise(other);
    EXPECT_EQ(link.GetStream(), &followed);
    EXPECT_TRUE(m_log.events.empty());
}

} // namespace
