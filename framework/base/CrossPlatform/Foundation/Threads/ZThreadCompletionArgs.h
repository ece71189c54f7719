#pragma once

// Base of the results that worker threads hand back through a
// ZThreadCompletionCallback.
class ZThreadCompletionArgs
{
public:
    virtual ~ZThreadCompletionArgs() = default;
};
