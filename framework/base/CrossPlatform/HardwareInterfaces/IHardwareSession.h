#pragma once

#include "HardwareInterfaces/ZuzerInstance.h"

namespace Zuzer {

// What the program and its documents ask of the hardware manager beyond
// IZuzer, whose operations and their order are fixed: holding the rescan
// while a document opens, and the rescan that follows its load. Thread of the
// hardware manager.
class IHardwareSession
{
public:
    virtual ~IHardwareSession() = default;

    // The rescan does nothing while held (a document is being opened).
    virtual void SetRescanHold(bool hold) = 0;
    // After a document's load: lets the USB layer report its devices
    // devicePasses times, releases the hold and rescans once, asking before a
    // detected sensor replaces one the document configured.
    virtual void RescanAfterDocumentLoad(int devicePasses) = 0;
};

// The process-wide manager's session face, or null when there is no manager.
inline IHardwareSession* GetHardwareSession()
{
    return dynamic_cast<IHardwareSession*>(GetZuzer());
}

} // namespace Zuzer
