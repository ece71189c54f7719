#pragma once

// Life-cycle interface of the process-wide components: the application starts
// each one at start-up, stops it for a new document and shuts it down at exit.
class IMajorSubsystem
{
public:
    virtual void StartSubsystem() = 0;
    virtual void StopSubsystem() = 0;
    virtual void ShutdownSubsystem() = 0;
    virtual ~IMajorSubsystem() = default;
};
