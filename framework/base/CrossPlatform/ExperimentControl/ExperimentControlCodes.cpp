#include "ExperimentControl/ExperimentControlCodes.h"

#include "Hardware/Zuzer/ZuzerError.h"

namespace ExperimentControls {

namespace {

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

} // namespace

QString Error::GetName(int code)
{
    constexpr int count = static_cast<int>(sizeof(kErrorNames) / sizeof(kErrorNames[0]));
    if (code < 0 || code >= count)
        return kBadValue;
    return QString::fromLatin1(kErrorNames[code]);
}

QString GetHardwareErrorName(int code)
{
    const char* name = Zuzer::ZuzerError::GetName(code);
    return *name ? QString::fromLatin1(name) : kBadValue;
}

} // namespace ExperimentControls
