#pragma once

#include <QString>
#include <cstdint>

namespace Zuzer {

// What the data store needs of a hardware interface: its kind, name and the
// start time of the data it logged on its own.
class IInterface
{
public:
    virtual ~IInterface() = default;

    virtual int GetInterfaceType() const = 0;
    virtual QString GetName() const = 0;
    virtual bool IsReady() const = 0;
    // Milliseconds since the epoch at which logged data began.
    virtual int64_t GetLoggedDataStartTime() const = 0;
};

} // namespace Zuzer
