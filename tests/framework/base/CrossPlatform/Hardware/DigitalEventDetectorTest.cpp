/*
 * Checks a detector that is set up by a short text of letter and argument pairs and then fed
 * digital events one by one. Each table row gives such a text, a series of events and the reports
 * expected from it. The detector answers true for the event that completes a measurement, and the
 * time and value of the report are then read from it. A separate test covers letters that are
 * unknown or lack an argument, which are logged and skipped without spoiling the rest of the text.
 */
#include "Hardware/Macros/Timer/DigitalEventDetector.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Kinds 1 and 2 are the two edges of a channel and kind 3 carries a value, which the edge rows
// leave at 0.
struct Event
{
    double time;
    int kind;
    // Index of the channel (its number is the index).
    int channel;
    int value = 0;
};

struct TimerCase
{
    // Becomes part of the generated test name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    const char* tests;
    std::vector<Event> events;
    // (time, value) of every event that completes a measurement.
    std::vector<std::pair<double, double>> reports;
};

// Blocked (kind 1) at t, unblocked (kind 2) 0.25 s later, on channel 1.
std::vector<Event> Cycles(int count)
{
    // Two cycles give blocked at 1.0 and 2.0 and unblocked at 1.25 and 2.25, so each blocked time
    // is 0.25.
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
        events.push_back({1.0 + i, 1, 1});
        events.push_back({1.25 + i, 2, 1});
    }
    return events;
}

class DigitalEventDetectorTest : public ::testing::TestWithParam<TimerCase>
{
protected:
    DigitalEventDetectorTest()
    {
        for (int i = 0; i < 3; ++i) {
            channels[size_t(i)] = std::make_unique<NorvaInterfaceChannel>(nullptr);
            channels[size_t(i)]->SetChannelId(i);
        }
    }
    // The fixture owns the channels because events hold plain pointers to them, which must stay
    // valid for the whole run.
    std::array<std::unique_ptr<NorvaInterfaceChannel>, 3> channels;
};

TEST_P(DigitalEventDetectorTest, ReportsWhatItsLettersAskFor)
{
    DigitalEventDetector detector;
    EXPECT_TRUE(detector.SetTests(QString::fromUtf8(GetParam().tests)));
    // As a macro's reset before a run does.
    detector.Restart();
    detector.BindChannels(true);
    std::vector<std::pair<double, double>> reports;
    for (const Event& e : GetParam().events) {
        NorvaDigitalEvent event;
        event.time = e.time;
        event.kind = quint8(e.kind);
        event.channel = channels[size_t(e.channel)].get();
        event.value = e.value;
        // The report is read at once, before the next event can replace it.
        if (detector.Test(event))
            reports.emplace_back(detector.ReportedTime(), detector.ReportedValue());
    }
    // Ends the test on a wrong count, as the loop below indexes both lists by the same position.
    ASSERT_EQ(reports.size(), GetParam().reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_NEAR(reports[i].first, GetParam().reports[i].first, 1e-12) << "report " << i;
        EXPECT_NEAR(reports[i].second, GetParam().reports[i].second, 1e-12) << "report " << i;
    }
}

// T moves the reported time: for edges at 1.0 and 1.25, T1 gives 1.0 and T2 the mean 1.125. K1
// lets the end of one interval start the next, so blocks at 1.0, 1.5 and 2.5 give 0.5 and 1.0. In
// WrongEdgeWaits the second block at 1.1 does not restart the interval: 1.4 - 1.0 = 0.4. With Y3
// the value is a count, which S2 ends after two and A2 starts again at 1. With G1 the interval is
// negative when the higher channel number comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, DigitalEventDetectorTest,
    ::testing::Values(
        TimerCase{"BlockedTime", "B1U1", Cycles(1), {{1.25, 0.25}}},
        TimerCase{"LowerCaseLetters", "b1u1", Cycles(1), {{1.25, 0.25}}},
        TimerCase{"AtTheStartTime", "B1U1T1", Cycles(1), {{1.0, 0.25}}},
        TimerCase{"AtTheMeanTime", "B1U1T2", Cycles(1), {{1.125, 0.25}}},
        TimerCase{"RunningCount", "B1U1Y3", Cycles(2), {{1.25, 1}, {2.25, 2}}},
        TimerCase{"EndAndStartTimes", "B1U1Y1", Cycles(1), {{1.25, 1.25}}},
        TimerCase{
            "WrongEdgeWaits", "B1U1", {{0.5, 2, 1}, {1.0, 1, 1}, {1.1, 1, 1}, {1.4, 2, 1}}, {{1.4, 0.4}}},
        TimerCase{"ChainedReportsEveryInterval",
                  "B1B1K1",
                  {{1.0, 1, 1}, {1.5, 1, 1}, {2.5, 1, 1}},
                  {{1.5, 0.5}, {2.5, 1.0}}},
        TimerCase{"ChainedKeepsItsOwnStartTime",
                  "B1B1K1T1",
                  {{1.0, 1, 1}, {1.5, 1, 1}, {2.5, 1, 1}},
                  {{1.0, 0.5}, {1.5, 1.0}}},
        TimerCase{"StopsAfterTwo", "B1U1S2Y3", Cycles(3), {{1.25, 1}, {2.25, 2}}},
        TimerCase{"RestartsAfterTwo", "B1U1A2Y3", Cycles(3), {{1.25, 1}, {2.25, 2}, {3.25, 1}}},
        TimerCase{"AlternateOneReportsEvenCounts", "B1U1I1Y3", Cycles(4), {{2.25, 2}, {4.25, 4}}},
        TimerCase{"AlternateTwoReportsOddCounts", "B1U1I2Y3", Cycles(4), {{1.25, 1}, {3.25, 3}}},
        TimerCase{"BoundInOrderWithSign", "B0B1Q1G1", {{1.0, 1, 2}, {1.5, 1, 1}}, {{1.5, -0.5}}},
        TimerCase{
            "BoundInOrderKeepsTheSignInNumberOrder", "B0B1Q1G1", {{1.0, 1, 1}, {1.5, 1, 2}}, {{1.5, 0.5}}},
        TimerCase{"ValueEvent", "C1", {{2.0, 3, 1, 42}}, {{2.0, 42}}},
        TimerCase{"EmptyTextNeverReports", "", Cycles(2), {}},
        TimerCase{"OneChainedEntryNeverReports", "B1K1", Cycles(2), {}},
        TimerCase{"AnyKind", "Z*Z*", {{1.0, 2, 0}, {1.75, 1, 2}}, {{1.75, 0.75}}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST(DigitalEventDetector, OddAndUnknownLettersAreLoggedAndSkipped)
{
    // Must exist before the text is set, since the messages are logged during that call.
    MessageCapture capture;
    DigitalEventDetector detector;
    // X is skipped together with its argument 1, so U1 after it is still read correctly. The last
    // T has no argument, and the call returns true all the same, leaving two entries.
    EXPECT_TRUE(detector.SetTests(QStringLiteral("B1X1U1T")));
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("SetTests: Unrecognized test 'X'")));
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("SetTests: test 'T' has no argument; ignored")));
    ASSERT_EQ(detector.GetEntries().size(), 2u);
    // These events have no channel and no channels were bound, yet the pair still matches by kind,
    // the last member.
    NorvaDigitalEvent blocked{1.0, 0, nullptr, 1};
    NorvaDigitalEvent unblocked{1.25, 0, nullptr, 2};
    EXPECT_FALSE(detector.Test(blocked));
    ASSERT_TRUE(detector.Test(unblocked));
    EXPECT_EQ(detector.ReportedTime(), 1.25) << "the dangling T changed nothing";
}

} // namespace
