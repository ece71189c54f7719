#pragma once

#include <memory>

class IMonotonicClock;
struct UsbDriverMgrCreators;

// The program's hardware manager, made and ended here so that nothing else in
// the application needs to know the class that implements it: the layers
// above reach it as Zuzer::GetZuzer() and Zuzer::GetHardwareSession().
// GUI thread.
class KinetraHardwareManager
{
public:
    // Makes the manager in timer mode (the program's). clock: its time base
    // (null: the system's monotonic clock). creators: its USB managers (null:
    // the product's managers in the process-wide set); the set made from them
    // lives until Destroy.
    static void Create(const IMonotonicClock* clock, std::shared_ptr<const UsbDriverMgrCreators> creators);
    // Makes the manager in timer mode with no USB managers: it finds no
    // device (the tools that build documents).
    static void CreateWithoutDevices();
    // Ends the manager (and the USB set Create made); nothing when none.
    static void Destroy();
};
