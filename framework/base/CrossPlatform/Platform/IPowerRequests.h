#pragma once

// Keeps the computer (and optionally the display) awake while data are
// recorded. Implementations: the desktop's session services, or a fake.
// Called on the GUI thread.
class IPowerRequests
{
public:
    virtual ~IPowerRequests() = default;
    // Replaces the request in force: keep the system from sleeping and/or the
    // display from blanking; both false releases every request. True when the
    // platform granted everything that was asked for.
    virtual bool SetRequest(bool keepSystemAwake, bool keepDisplayAwake) = 0;
    // Counts as user activity once (resets idle timers) without holding a request.
    virtual void SignalActivity(bool display) = 0;
};
