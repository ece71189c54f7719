#pragma once

// Base of every event-argument class.
class ZEventArgs
{
public:
    virtual ~ZEventArgs() = default;
};

// The empty second type of a one-argument event: ZEvent<T, ZNullTypelist>.
struct ZNullTypelist
{
};
