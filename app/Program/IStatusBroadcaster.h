#pragma once

// Tells other programs of the maker that the game runs (1) or has ended (0).
// Nothing waits for an answer. GUI thread.
class IStatusBroadcaster
{
public:
    virtual ~IStatusBroadcaster() = default;
    virtual void Broadcast(int status) = 0;
};
