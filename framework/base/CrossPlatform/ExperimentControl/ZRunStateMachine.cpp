/*
 * Takes a requested run state change through a range check, an announcement to the host, a table
 * lookup, the transition itself and a report. The lookup follows the announcement because the host
 * may move the state while it hears of the change. Larger transitions get the state member by
 * reference, so what the host writes there is the state that Change reports on success.
 */
#include "ExperimentControl/ZRunStateMachine.h"

using namespace ExperimentControls;

namespace {

using Transition = ZRunStateMachine::Transition;

bool IsRunState(int state)
{
    return state >= 0 && state < RunStateCount;
}

// Rows: the current state; columns: the requested state.
constexpr Transition kTransitions[RunStateCount][RunStateCount] = {
    {Transition::None, Transition::KeepStopped, Transition::BeginRecording, Transition::BeginPlayback,
     Transition::BeginMonitoring},
    {Transition::EndRun, Transition::None, Transition::StartTriggered, Transition::None, Transition::None},
    {Transition::EndRun, Transition::None, Transition::None, Transition::None, Transition::None},
    {Transition::EndRun, Transition::None, Transition::None, Transition::None, Transition::None},
    {Transition::EndRun, Transition::None, Transition::None, Transition::None, Transition::None},
};

} // namespace

ZRunStateMachine::Transition ZRunStateMachine::GetTransition(RunState from, RunState to)
{
    // A cast can give a RunState outside the table, so both indexes are checked before the array
    // is read.
    if (!IsRunState(from) || !IsRunState(to))
        return Transition::None;
    return kTransitions[from][to];
}

std::vector<int> ZRunStateMachine::GetReachableStates() const
{
    std::vector<int> states;
    for (int state = 0; state < RunStateCount; ++state) {
        if (GetTransition(m_state, RunState(state)) != Transition::None)
            states.push_back(state);
    }
    return states;
}

bool ZRunStateMachine::CanChange(RunState newState) const
{
    return !m_inTransition && GetTransition(m_state, newState) != Transition::None;
}

ZRunStateMachine::Result ZRunStateMachine::Carry(Transition transition)
{
    switch (transition) {
    case Transition::KeepStopped:
        m_state = Stopped;
        return Error::Ok;
    case Transition::StartTriggered:
        m_state = Recording;
        return Error::Ok;
    default:
        return m_host.RunTransition(transition, m_state);
    }
}

bool ZRunStateMachine::Change(RunState newState)
{
    if (!IsRunState(newState)) {
        m_host.OnStateError(Error::InvalidParameterValue);
        return false;
    }
    // A change made from inside a transition (by a subscriber of an event the
    // transition raises) would run a second transition over the first one's state.
    if (m_inTransition) {
        m_host.OnStateError(Error::StateTransitionIsInvalid);
        return false;
    }
    RunState oldState = m_state;
    // Asking for Stopped while stopped passes this test: it is announced and, unless the host
    // moves the state meanwhile, refused by the table's None entry.
    if (newState == oldState && oldState != Stopped)
        return false;

    m_host.OnStateChanging(oldState, newState);
    if (m_state != oldState) {
        // The host changed the state meanwhile: the request now starts from
        // where that left the machine.
        if (m_state == newState)
            return true;
        // If PlayingBack is requested during Recording and the host stops the run in the
        // announcement, the lookup starts from Stopped and finds BeginPlayback instead of None.
        oldState = m_state;
    }

    const Transition transition = GetTransition(oldState, newState);
    if (transition == Transition::None) {
        m_host.OnStateError(Error::StateTransitionIsInvalid);
        return false;
    }

    m_inTransition = true;
    const Result result = Carry(transition);
    // Cleared before the host hears the outcome, so its error and changed handlers can request a
    // further change.
    m_inTransition = false;

    if (result != Error::Ok) {
        m_host.OnStateError(result);
        m_state = Stopped;
        m_host.OnStateChanged(oldState, Stopped, result);
        return false;
    }
    // Reports the state reached, which can differ from the one requested: KeepStopped succeeds
    // with the machine still Stopped.
    m_host.OnStateChanged(oldState, m_state, result);
    return true;
}
