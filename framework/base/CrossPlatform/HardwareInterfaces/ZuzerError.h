#pragma once

namespace Zuzer {

// The codes the hardware layer reports its faults with: the result of
// starting sampling, and the argument of the HardwareError event.
namespace ZuzerError {

enum Enum
{
    Ok = 0,
    GeneralError = 1,
    DataReadError = 2,
    DataOverflowError = 3,
    BadParameterValue = 4,
    FailedToStartSampling = 5
};

// "Ok", "GeneralError", ... for the named codes; empty for any other (the
// wireless sensor interface also reports 6, which has no name).
inline const char* GetName(int code)
{
    switch (code) {
    case Ok:
        return "Ok";
    case GeneralError:
        return "GeneralError";
    case DataReadError:
        return "DataReadError";
    case DataOverflowError:
        return "DataOverflowError";
    case BadParameterValue:
        return "BadParameterValue";
    case FailedToStartSampling:
        return "FailedToStartSampling";
    default:
        return "";
    }
}

} // namespace ZuzerError
} // namespace Zuzer
