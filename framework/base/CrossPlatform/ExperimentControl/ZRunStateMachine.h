#pragma once

#include "ExperimentControl/ExperimentControlCodes.h"

#include <vector>

// The experiment control's run state (stopped, waiting for the start
// condition, recording, playing back, monitoring) and the only way it
// changes. A change looks the pair (current state, requested state) up in a
// fixed table of transitions. Where the table has one, the host is told that
// the state is changing, carries the transition out (the transition sets the
// state it leads to) and is told the outcome; a transition that fails leaves
// the machine Stopped. A change requested while a transition is carried out
// is refused, but one requested while the host is told of a change coming
// runs in full, and the first request then starts from where it left the
// machine. Refusals and failures are reported to the host as error codes.
//
// GUI thread only.
class ZRunStateMachine
{
public:
    using RunState = ExperimentControls::RunState;
    using Result = ExperimentControls::Error::Enum;

    // Stopped to WaitingForStart keeps Stopped (waiting is entered only from
    // inside BeginRecording); WaitingForStart to Recording is StartTriggered;
    // every other running state to Stopped is EndRun.
    enum class Transition
    {
        None,
        KeepStopped,
        StartTriggered,
        EndRun,
        BeginRecording,
        BeginPlayback,
        BeginMonitoring
    };

    class IHost
    {
    public:
        // Before a transition; the host may change the state meanwhile.
        virtual void OnStateChanging(RunState oldState, RunState newState) = 0;
        // Carries out a transition that does more than move the state
        // (EndRun and the three Begin transitions), setting the state it
        // leads to.
        virtual Result RunTransition(Transition transition, RunState& state) = 0;
        // After a transition: it took place (Ok), or it failed and the
        // machine is Stopped.
        virtual void OnStateChanged(RunState oldState, RunState newState, Result result) = 0;
        // A refused request (InvalidParameterValue, StateTransitionIsInvalid)
        // or the result of a failed transition.
        virtual void OnStateError(Result error) = 0;

    protected:
        ~IHost() = default;
    };

    explicit ZRunStateMachine(IHost& host) : m_host(host) {}
    ZRunStateMachine(const ZRunStateMachine&) = delete;
    ZRunStateMachine& operator=(const ZRunStateMachine&) = delete;

    RunState GetState() const { return m_state; }
    // A transition is being carried out.
    bool IsChanging() const { return m_inTransition; }
    // The transition the table holds from one state to another (None: refused).
    static Transition GetTransition(RunState from, RunState to);
    // The states the table leads to from the current state, ascending.
    std::vector<int> GetReachableStates() const;
    // The table leads from the current state there, and no transition is in progress.
    bool CanChange(RunState newState) const;
    // False when the change was refused or its transition failed; a request
    // for the running state it is in is refused without a word.
    bool Change(RunState newState);
    // Stopped, with no transition and nothing told (a subsystem reset).
    void Reset() { m_state = ExperimentControls::Stopped; }

private:
    // KeepStopped and StartTriggered only move the state; the host carries
    // out the others.
    Result Carry(Transition transition);

    IHost& m_host;
    RunState m_state = ExperimentControls::Stopped;
    bool m_inTransition = false;
};
