#pragma once

#include <functional>
#include <memory>

namespace ZData {
class IMultiMeasurementDataTransport;
class IRepository;
} // namespace ZData

// The creator of multi-measurement transports, registered by the module that
// implements them; the repository builds its run transports through it.
// GUI thread.
class ZDataTransportFactory
{
public:
    // unlimited: no block-size cap on packed blocks.
    using Creator = std::function<std::unique_ptr<ZData::IMultiMeasurementDataTransport>(
        bool unlimited, ZData::IRepository& repository)>;

    // Replaces the creator; an empty one unregisters.
    static void Register(Creator creator);
    static void Unregister();
    static bool IsRegistered();
    // Null when no creator is registered.
    static std::unique_ptr<ZData::IMultiMeasurementDataTransport> Create(bool unlimited,
                                                                         ZData::IRepository& repository);
};
