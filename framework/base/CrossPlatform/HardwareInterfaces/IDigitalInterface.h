#pragma once

namespace Zuzer {

// The place where the digital edge events of all interfaces meet and where
// the user's custom timers live. The hardware manager creates one on first
// use and owns it; its operations on timers and digital channels are the
// digital event interface's own.
class IDigitalInterface
{
public:
    virtual ~IDigitalInterface() = default;
};

} // namespace Zuzer
