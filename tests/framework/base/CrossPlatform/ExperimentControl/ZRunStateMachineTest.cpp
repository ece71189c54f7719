/*
 * Exercises the run state machine against a scripted host and compares the calls the host
 * receives, as lines of text, with the expected sequence. A request goes in through Change; the
 * host is told of the intended change, carries out a transition if the table has one, and is then
 * told the outcome. The lines print states as numbers, Stopped 0 through Monitoring 4, so their
 * order is as much a part of the checks as the return value. The tests build a new host and
 * machine for each scenario, with the host first because the machine is constructed on it.
 */
#include "ExperimentControl/ZRunStateMachine.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <map>

using namespace ExperimentControls;
using Transition = ZRunStateMachine::Transition;

namespace {

// None falls into the default as well, so a machine that asked the host to run it would leave the
// line "unexpected" and fail the comparison.
const char* TransitionName(Transition transition)
{
    switch (transition) {
    case Transition::EndRun:
        return "EndRun";
    case Transition::BeginRecording:
        return "BeginRecording";
    case Transition::BeginPlayback:
        return "BeginPlayback";
    case Transition::BeginMonitoring:
        return "BeginMonitoring";
    default:
        return "unexpected";
    }
}

// A host that writes down what it is told, one line a call. Each transition it
// carries out leads where the script says (by default the obvious state) and
// answers the scripted result; hooks let a test call back into the machine.
class ScriptedStateHost : public ZRunStateMachine::IHost
{
public:
    void OnStateChanging(RunState oldState, RunState newState) override
    {
        lines << QStringLiteral("changing %1>%2").arg(oldState).arg(newState);
        if (onChanging) {
            // The hook is taken out of the member before it runs, because the Change it makes
            // comes back through this method and must not start the hook a second time.
            auto hook = std::move(onChanging);
            hook();
        }
    }
    // The state is written even when the scripted result is a failure. That lets a test show that
    // the machine does not adopt the state of a failed transition. The line is logged before the
    // hook runs, so whatever a nested call logs comes after it.
    Error::Enum RunTransition(Transition transition, RunState& state) override
    {
        lines << QLatin1String(TransitionName(transition));
        if (onTransition)
            onTransition();
        // Looking up with find keeps an unscripted transition out of the map; operator[] would
        // insert a zero state, which is Stopped, and hide the obvious one.
        const auto led = leadsTo.find(transition);
        state = led != leadsTo.end() ? led->second : Obvious(transition);
        return result;
    }
    void OnStateChanged(RunState oldState, RunState newState, Error::Enum outcome) override
    {
        lines << QStringLiteral("changed %1>%2 result %3").arg(oldState).arg(newState).arg(outcome);
    }
    void OnStateError(Error::Enum error) override { lines << QStringLiteral("error %1").arg(error); }

    static RunState Obvious(Transition transition)
    {
        switch (transition) {
        case Transition::BeginRecording:
            return Recording;
        case Transition::BeginPlayback:
            return PlayingBack;
        case Transition::BeginMonitoring:
            return Monitoring;
        default:
            return Stopped;
        }
    }

    QStringList lines;
    std::map<Transition, RunState> leadsTo;
    Error::Enum result = Error::Ok;
    std::function<void()> onChanging;
    std::function<void()> onTransition;
};

// Brings the machine from Stopped to the state through the host.
void Reach(ZRunStateMachine& machine, ScriptedStateHost& host, RunState state)
{
    // Asking for WaitingForStart directly leaves the machine in Stopped, as the second row of the
    // table below shows. The way there is a Recording request whose transition the host ends in
    // WaitingForStart. The script is cleared afterwards so that a later BeginRecording leads to
    // Recording again.
    if (state == WaitingForStart) {
        host.leadsTo[Transition::BeginRecording] = WaitingForStart;
        machine.Change(Recording);
        host.leadsTo.clear();
    } else if (state != Stopped) {
        machine.Change(state);
    }
    // The lines written on the way are dropped, so a test compares just those of its own request.
    host.lines.clear();
}

} // namespace

// Covers three kinds of refusal and success: a pair the table lacks logs "changing" and then an
// error, a repeated WaitingForStart or Monitoring logs nothing, and an accepted request ends with
// a "changed" line.
TEST(RunStateMachineTest, TableDecidesWhichChangesRunAndWhatTheyDo)
{
    const QString refused = QStringLiteral("error %1").arg(Error::StateTransitionIsInvalid);
    const struct
    {
        RunState from;
        RunState to;
        QStringList lines; // empty: refused without a word
        RunState after;
    } cases[] = {
        {Stopped, Stopped, {"changing 0>0", refused}, Stopped},
        {Stopped, WaitingForStart, {"changing 0>1", "changed 0>0 result 0"}, Stopped},
        {Stopped, Recording, {"changing 0>2", "BeginRecording", "changed 0>2 result 0"}, Recording},
        {Stopped, PlayingBack, {"changing 0>3", "BeginPlayback", "changed 0>3 result 0"}, PlayingBack},
        {Stopped, Monitoring, {"changing 0>4", "BeginMonitoring", "changed 0>4 result 0"}, Monitoring},
        {WaitingForStart, Recording, {"changing 1>2", "changed 1>2 result 0"}, Recording},
        {WaitingForStart, Stopped, {"changing 1>0", "EndRun", "changed 1>0 result 0"}, Stopped},
        {WaitingForStart, Monitoring, {"changing 1>4", refused}, WaitingForStart},
        {WaitingForStart, WaitingForStart, {}, WaitingForStart},
        {Recording, Stopped, {"changing 2>0", "EndRun", "changed 2>0 result 0"}, Stopped},
        {Recording, PlayingBack, {"changing 2>3", refused}, Recording},
        {PlayingBack, Stopped, {"changing 3>0", "EndRun", "changed 3>0 result 0"}, Stopped},
        {PlayingBack, Recording, {"changing 3>2", refused}, PlayingBack},
        {Monitoring, Stopped, {"changing 4>0", "EndRun", "changed 4>0 result 0"}, Stopped},
        {Monitoring, Monitoring, {}, Monitoring},
    };
    for (const auto& c : cases) {
        ScriptedStateHost host;
        ZRunStateMachine machine(host);
        Reach(machine, host, c.from);
        ASSERT_EQ(machine.GetState(), c.from);
        // Success is derived from the expected lines. Stopped to WaitingForStart has two lines
        // ending in "changed 0>0 result 0", so Change must return true although the state stays 0;
        // Stopped to Stopped ends in the refusal, so false. The size test comes first because
        // last() must not be called on an empty list.
        const bool expected = c.lines.size() > 1 && c.lines.last() != refused;
        // Asked before Change, since both answers depend on the state the machine is in now.
        EXPECT_EQ(machine.CanChange(c.to), ZRunStateMachine::GetTransition(c.from, c.to) != Transition::None);
        EXPECT_EQ(machine.Change(c.to), expected) << c.from << ">" << c.to;
        EXPECT_EQ(host.lines, c.lines) << c.from << ">" << c.to;
        EXPECT_EQ(machine.GetState(), c.after) << c.from << ">" << c.to;
    }
}

// The states come as ascending numbers without the current one. Stopped lists 1 although a request
// for it leaves the machine stopped, so reachable means that the table has an entry, not that the
// state will be entered.
TEST(RunStateMachineTest, ReachableStatesFollowTheTable)
{
    const struct
    {
        RunState from;
        std::vector<int> reachable;
    } cases[] = {
        {Stopped, {1, 2, 3, 4}}, {WaitingForStart, {0, 2}}, {Recording, {0}},
        {PlayingBack, {0}},      {Monitoring, {0}},
    };
    for (const auto& c : cases) {
        ScriptedStateHost host;
        ZRunStateMachine machine(host);
        Reach(machine, host, c.from);
        EXPECT_EQ(machine.GetReachableStates(), c.reachable) << c.from;
    }
}

// The valid states are 0 to 4, so 5 and -1 lie just outside. Such a request is rejected before the
// host hears of any change, and CanChange reports no error: the two Change calls account for both
// lines.
TEST(RunStateMachineTest, RequestForNoStateIsRefused)
{
    ScriptedStateHost host;
    ZRunStateMachine machine(host);
    EXPECT_FALSE(machine.Change(RunState(5)));
    EXPECT_FALSE(machine.Change(RunState(-1)));
    EXPECT_FALSE(machine.CanChange(RunState(5)));
    const QString invalid = QStringLiteral("error %1").arg(Error::InvalidParameterValue);
    EXPECT_EQ(host.lines, (QStringList{invalid, invalid}));
}

// The host writes Recording and then answers HardwareError. The machine must ignore that state,
// report the error first and then close the announced change with 0>0, so that a listener waiting
// for the end still gets it.
TEST(RunStateMachineTest, FailedTransitionLeavesTheMachineStopped)
{
    ScriptedStateHost host;
    ZRunStateMachine machine(host);
    host.result = Error::HardwareError;
    EXPECT_FALSE(machine.Change(Recording));
    EXPECT_EQ(machine.GetState(), Stopped);
    EXPECT_EQ(host.lines, (QStringList{"changing 0>2", "BeginRecording",
                                       QStringLiteral("error %1").arg(Error::HardwareError),
                                       QStringLiteral("changed 0>0 result %1").arg(Error::HardwareError)}));
}

TEST(RunStateMachineTest, ChangeFromInsideATransitionIsRefused)
{
    ScriptedStateHost host;
    ZRunStateMachine machine(host);
    // Both flags start at the value the test rejects, so it also fails if the hook is never
    // called.
    bool changing = false;
    bool nested = true;
    host.onTransition = [&] {
        changing = machine.IsChanging();
        nested = machine.Change(Stopped);
    };
    EXPECT_TRUE(machine.Change(Recording));
    EXPECT_TRUE(changing);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(machine.IsChanging());
    EXPECT_EQ(machine.GetState(), Recording);
    EXPECT_TRUE(host.lines.contains(QStringLiteral("error %1").arg(Error::StateTransitionIsInvalid)));
}

TEST(RunStateMachineTest, ChangeMadeWhileTheHostIsToldStartsTheRequestAgainFromThere)
{
    // The same change made first: the request is done, its transition runs once.
    {
        ScriptedStateHost host;
        ZRunStateMachine machine(host);
        // The inner request completes while the outer one is still being announced. The outer one
        // then finds the machine already in Recording and returns true without a second
        // BeginRecording.
        host.onChanging = [&] { machine.Change(Recording); };
        EXPECT_TRUE(machine.Change(Recording));
        EXPECT_EQ(host.lines.filter(QStringLiteral("BeginRecording")).size(), 1);
        EXPECT_EQ(machine.GetState(), Recording);
    }
    // Another change made first: the request now starts from that state.
    {
        ScriptedStateHost host;
        ZRunStateMachine machine(host);
        // The table has no way from Monitoring to Recording, so the outer request, valid when it
        // was made from Stopped, is now refused and the inner change stands.
        host.onChanging = [&] { machine.Change(Monitoring); };
        EXPECT_FALSE(machine.Change(Recording));
        EXPECT_EQ(machine.GetState(), Monitoring);
        EXPECT_EQ(host.lines.last(), QStringLiteral("error %1").arg(Error::StateTransitionIsInvalid));
    }
}
