#pragma once

#include <functional>
#include <memory>

class INorvaSensor;
class INorvaSensorHost;

// The creator of sensor objects, registered by the sensor model, so that the
// hardware manager can make sensors from their datasheets without depending
// on the sensor class. A created sensor is empty until it reads its
// datasheet. A sensor is made with the host it is to report to (null: to
// nobody). GUI thread.
class NorvaSensorFactory
{
public:
    using Creator = std::function<std::unique_ptr<INorvaSensor>(INorvaSensorHost* host)>;

    // Replaces the creator; an empty one unregisters.
    static void Register(Creator creator);
    static void Unregister();
    // A new sensor reporting to host, or null when no creator is registered.
    static std::unique_ptr<INorvaSensor> Create(INorvaSensorHost* host = nullptr);
};
