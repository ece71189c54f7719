/*
 * Pins the texts that the control's error codes and the hardware error codes turn into. Each test
 * walks a table whose index is the code, then tries numbers outside the table, which must give the
 * bad-value text.
 */
#include "ExperimentControl/ExperimentControlCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(ExperimentControlCodes, ErrorNamesAreTheLoggedOnes)
{
    // The position is the code, so names[13] is "HardwareError" and a name put in the middle
    // shifts those after it. The comparison is letter for letter, spelling included.
    const char* const names[] = {"Ok",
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
                                 "TriggerDoesNotExist"};
    // 20 is the last index of the 21 names; raising the bound without adding a name reads past the
    // array.
    for (int code = 0; code <= 20; ++code)
        EXPECT_EQ(QString::fromLatin1(names[code]), ExperimentControls::Error::GetName(code)) << code;
    // 21 is the first code past the table and -1 lies just below it, so both edges are tried.
    for (int code : {21, 22, -1, 1000})
        EXPECT_EQ(QStringLiteral("***Bad value***"), ExperimentControls::Error::GetName(code)) << code;
}

TEST(ExperimentControlCodes, HardwareErrorNames)
{
    const char* const names[] = {"Ok",
                                 "GeneralError",
                                 "DataReadError",
                                 "DataOverflowError",
                                 "BadParameterValue",
                                 "FailedToStartSampling"};
    // Six names, codes 0 to 5; bound and table must grow together.
    for (int code = 0; code <= 5; ++code)
        EXPECT_EQ(QString::fromLatin1(names[code]), ExperimentControls::GetHardwareErrorName(code)) << code;
    for (int code : {6, -1})
        EXPECT_EQ(QStringLiteral("***Bad value***"), ExperimentControls::GetHardwareErrorName(code)) << code;
}

} // namespace
