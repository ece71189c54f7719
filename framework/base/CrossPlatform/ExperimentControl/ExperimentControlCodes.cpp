/*
 * Translates between numeric codes and their names through constant tables in which a name's
 * position is its code. Two templates do the work, one searching a table for a name and one
 * reading it at a bounds-checked index; the public functions pick the table and, for tool modes,
 * shift the index by one. Reordering a table therefore changes what its codes mean.
 */
#include "ExperimentControl/ExperimentControlCodes.h"

#include "HardwareInterfaces/ZuzerError.h"

#include <cstddef>

namespace ExperimentControls {

namespace {

// Given out for a code without a name; it is in none of the tables, so FromName does not accept it
// back.
const QString kBadValue = QStringLiteral("***Bad value***");

// Indexed by code; 21 has no name of its own.
const char* const kErrorNames[] = {
    "Ok",
    "NotImplemented",
    "NotSupported",
    "InvalidParameterValue",
    "ItemDoesNotExist",
    "Ignored",
    "ValidInManualRecordingModeOnly",
    "InvalidCondition",
    "InvalidInCurrentMode",
    "StateTransitionIsInvalid",
    "CanChangeModeWhenIdleOnly",
    "CannotSwitchRunWhileRecording",
    "HasDisconnectedSensors",
    "HardwareError",
    "NoRunsExits",
    "NoCurrentRun",
    "SettingsIdAlreadyExists",
    "SettingsIdDoenNotExist",
    "BadStartCondition",
    "BadStopCondition",
    "TriggerDoesNotExist",
};

const char* const kRecordingModeNames[] = {"None", "Continuous", "Manual", "FastMonitor", "PreStart"};
// From -1 ("Undefined") on.
const char* const kToolModeNames[] = {"Undefined", "Record", "Playback", "Calibrate", "DataLogging"};

const char* const kBehaviorNames[] = {"None",    "Immediate", "PositiveEdge", "NegativeEdge",
                                      "IsAbove", "IsBelow",   "Equals"};

// The table's length comes from its type, so the loop follows when names are added. The comparison
// is case-sensitive, and index keeps its old value when nothing matches.
template <std::size_t N> bool IndexOf(const char* const (&names)[N], const QString& name, int& index)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

template <std::size_t N> QString NameAt(const char* const (&names)[N], int index)
{
    if (index < 0 || index >= static_cast<int>(N))
        return kBadValue;
    return QString::fromLatin1(names[index]);
}

} // namespace

QString RecordingMode::GetName(int mode)
{
    return NameAt(kRecordingModeNames, mode);
}

bool RecordingMode::FromName(const QString& name, int& mode)
{
    return IndexOf(kRecordingModeNames, name, mode);
}

bool ToolMode::FromName(const QString& name, int& mode)
{
    // A local index, so that mode stays untouched when the name is unknown.
    int index = 0;
    if (!IndexOf(kToolModeNames, name, index))
        return false;
    // "Undefined" at position 0 becomes -1 and "Record" at position 1 becomes 0.
    mode = index - 1;
    return true;
}

QString ToolMode::GetName(int mode)
{
    // Widened first, so that the lowest int cannot wrap round to a valid index.
    const long long index = static_cast<long long>(mode) + 1;
    // The 4 is the last position of kToolModeNames and must grow with the table. Mode 3 gives
    // position 4, "DataLogging"; mode 4 gives the bad value text.
    return index > 4 || index < 0 ? kBadValue : NameAt(kToolModeNames, static_cast<int>(index));
}

QString Error::GetName(int code)
{
    return NameAt(kErrorNames, code);
}

QString GetHardwareErrorName(int code)
{
    const char* name = Zuzer::ZuzerError::GetName(code);
    // The first character is read straight away, so the lookup has to return a string for any
    // code; one without characters counts as no name.
    return *name ? QString::fromLatin1(name) : kBadValue;
}

} // namespace ExperimentControls

namespace Conditions {

QString ConditionBehavior::GetName(int behavior)
{
    // The table and templates sit in an unnamed namespace inside ExperimentControls, which can be
    // reached by that name only within the same source file.
    return ExperimentControls::NameAt(ExperimentControls::kBehaviorNames, behavior);
}

bool ConditionBehavior::FromName(const QString& name, int& behavior)
{
    return ExperimentControls::IndexOf(ExperimentControls::kBehaviorNames, name, behavior);
}

} // namespace Conditions
