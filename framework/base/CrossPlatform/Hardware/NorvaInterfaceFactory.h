#pragma once

#include <functional>
#include <memory>

class INorvaDigitalInterface;
class INorvaInterface;

// The creators of the interface objects, registered by the interface family
// that implements them, so that the hardware manager can build interfaces
// without depending on their classes. GUI thread.
class NorvaInterfaceFactory
{
public:
    // The interface object for a ZData::InterfaceType code and subtype, or
    // null for a code that has no interface class.
    using Creator = std::function<std::unique_ptr<INorvaInterface>(int type, int subtype)>;
    using DigitalEventCreator = std::function<std::unique_ptr<INorvaDigitalInterface>()>;

    // Replace the creators; an empty one unregisters.
    static void Register(Creator creator);
    static void RegisterDigitalEvents(DigitalEventCreator creator);
    static void Unregister();

    // Null when nothing is registered or the code has no class.
    static std::unique_ptr<INorvaInterface> Create(int type, int subtype);
    static std::unique_ptr<INorvaDigitalInterface> CreateDigitalEvents();
};
