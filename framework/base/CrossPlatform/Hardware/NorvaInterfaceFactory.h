#pragma once

#include <functional>
#include <memory>

class INorvaDigitalInterface;
class INorvaInterface;
class INorvaInterfaceHost;

// The creators of the interface objects, keyed by interface type and
// registered by the interface family that implements them, so that the
// hardware manager can build interfaces without depending on their classes.
// The creator of type 1 builds the digital adapter (an INorvaDigitalAdapter).
// GUI thread.
class NorvaInterfaceFactory
{
public:
    // The interface object for a ZData::InterfaceType code and subtype, or
    // null when the creator cannot build it. host: what the interface reports
    // to and asks of its manager (null: none).
    using Creator =
        std::function<std::unique_ptr<INorvaInterface>(int type, int subtype, INorvaInterfaceHost* host)>;
    using DigitalEventCreator =
        std::function<std::unique_ptr<INorvaDigitalInterface>(INorvaInterfaceHost* host)>;
    // Creators of objects that need no host (stand-ins in tests).
    using HostlessCreator = std::function<std::unique_ptr<INorvaInterface>(int type, int subtype)>;
    using HostlessDigitalEventCreator = std::function<std::unique_ptr<INorvaDigitalInterface>()>;

    // Registers the creator for one type, or for every type from first to
    // last (the wireless sensors share one class). A later registration
    // covering a type wins over an earlier one; an empty creator unregisters
    // that range.
    static void Register(int type, Creator creator);
    static void RegisterRange(int firstType, int lastType, Creator creator);
    static void RegisterDigitalEvents(DigitalEventCreator creator);
    static void Register(int type, HostlessCreator creator);
    static void RegisterRange(int firstType, int lastType, HostlessCreator creator);
    static void RegisterDigitalEvents(HostlessDigitalEventCreator creator);
    // Forgets every creator.
    static void Unregister();

    // Null when no creator covers the type or it builds nothing.
    static std::unique_ptr<INorvaInterface> Create(int type, int subtype,
                                                   INorvaInterfaceHost* host = nullptr);
    static std::unique_ptr<INorvaDigitalInterface> CreateDigitalEvents(INorvaInterfaceHost* host = nullptr);
};
