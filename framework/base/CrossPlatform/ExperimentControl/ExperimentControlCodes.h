#pragma once

#include "DataStore/Values/ZUnitType.h"

#include <QString>
#include <cstdint>
#include <limits>

// The codes of the experiment control: its result codes, the run states and
// the recording and tool modes that the experiment settings hold.
namespace ExperimentControls {

namespace Error {

// The result of an experiment-control operation. 21 is also returned (by a
// recording without hardware that the run-parameter store does not know) but
// has no name.
enum Enum : int32_t
{
    Ok = 0,
    NotImplemented = 1,
    NotSupported = 2,
    InvalidParameterValue = 3,
    ItemDoesNotExist = 4,
    Ignored = 5,
    ValidInManualRecordingModeOnly = 6,
    InvalidCondition = 7,
    InvalidInCurrentMode = 8,
    StateTransitionIsInvalid = 9,
    CanChangeModeWhenIdleOnly = 10,
    CannotSwitchRunWhileRecording = 11,
    HasDisconnectedSensors = 12,
    HardwareError = 13,
    NoRunsExits = 14,
    NoCurrentRun = 15,
    SettingsIdAlreadyExists = 16,
    SettingsIdDoenNotExist = 17,
    BadStartCondition = 18,
    BadStopCondition = 19,
    TriggerDoesNotExist = 20,
    MissingRunParameters = 21
};

// "Ok", "NotImplemented", ... as written in the log; "***Bad value***" for a
// code without a name (21 included).
QString GetName(int code);

} // namespace Error

// The run states. A change between two states other than Stopped goes through
// Stopped, except WaitingForStart to Recording.
enum RunState : int32_t
{
    Stopped = 0,
    // Recording is armed and sampling; the start condition has not fired yet.
    WaitingForStart = 1,
    Recording = 2,
    PlayingBack = 3,
    // Sampling into the monitor run without recording a run.
    Monitoring = 4
};

constexpr int RunStateCount = 5;

// The unit of times and sampling periods.
constexpr ZData::UnitType SecondsUnit = 256;
// The playback position of a run that has none.
constexpr double NoPlaybackPosition = std::numeric_limits<double>::infinity();

// How the next run is taken (the experiment settings hold it).
namespace RecordingMode {
enum Enum : int32_t
{
    None = 0,
    Continuous = 1,
    Manual = 2,
    FastMonitor = 3,
    PreStart = 4
};
// "None", "Continuous", "Manual", "FastMonitor", "PreStart"; else "***Bad value***".
QString GetName(int mode);
// The mode of a name of the table (exact, case-sensitive); false for any other text.
bool FromName(const QString& name, int& mode);
} // namespace RecordingMode

// What the user is doing with the experiment (the experiment settings hold it).
namespace ToolMode {
enum Enum : int32_t
{
    Undefined = -1,
    Record = 0,
    Playback = 1,
    Calibrate = 2,
    DataLogging = 3
};
// "Undefined", "Record", "Playback", "Calibrate", "DataLogging"; else "***Bad value***".
QString GetName(int mode);
bool FromName(const QString& name, int& mode);
} // namespace ToolMode

// The name the log gives a hardware error code: "Ok", "GeneralError",
// "DataReadError", "DataOverflowError", "BadParameterValue",
// "FailedToStartSampling", else "***Bad value***".
QString GetHardwareErrorName(int code);

} // namespace ExperimentControls

namespace Conditions {

// Which test a condition runs on each new sample against its threshold.
namespace ConditionBehavior {
enum Enum : int32_t
{
    None = 0,
    // Builds no tester: such a condition never fires on a sample.
    Immediate = 1,
    PositiveEdge = 2,
    NegativeEdge = 3,
    IsAbove = 4,
    IsBelow = 5,
    Equals = 6
};
// "None", "Immediate", "PositiveEdge", "NegativeEdge", "IsAbove", "IsBelow",
// "Equals"; else "***Bad value***".
QString GetName(int behavior);
// The code of a name of the table (exact, case-sensitive); false for any other text.
bool FromName(const QString& name, int& behavior);
} // namespace ConditionBehavior

} // namespace Conditions
