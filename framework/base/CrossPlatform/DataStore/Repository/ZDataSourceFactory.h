#pragma once

#include <QUuid>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>

namespace ZData {
class IDataSource;
}

// Creators of the kinds of data source, registered by their type code by the
// module that implements them. The repository builds every source through it.
// The settings each kind receives, in order:
//   100 constant: user-defined (bool)                  200 video: none
//   1000 sensor: real-measurement EUID (virtual only)  101, 1004-1007: none
//   1001 user-entered: data type, storage kind, flag[, 1]
//   1002 time: date-and-time (bool), master (bool)[, owning bundle, EUID of the column it follows]
//   1012 wavelength, of a bundle: owning bundle, EUID of the column it follows
//   (an owning bundle travels as the void* of its ZData::IDataBundle)
//   1003 clock timer: two flags
//   1005 model range: begin, end, step count
//   1009 video analysis: kind, flag, two settings, setting
//   1010 snapshot: kind, five settings, flag            1011 configurable: ten settings, flag
// A source built for loading gets no settings and reads everything from its element.
// Used on the GUI thread.
class ZDataSourceFactory
{
public:
    struct Args
    {
        QUuid euid;
        bool forLoading = false;
        QVariantList settings;
    };
    using Creator = std::function<std::unique_ptr<ZData::IDataSource>(const Args&)>;

    // Replaces the creator of that type code.
    static void Register(int32_t type, Creator creator);
    static void Unregister(int32_t type);
    static bool IsRegistered(int32_t type);
    // Null when no creator is registered for the type or it built nothing.
    static std::unique_ptr<ZData::IDataSource> Create(int32_t type, const Args& args);
    // A new source of the type from its creator; a null EUID becomes a new
    // one unless the source is built for loading. Null when Create gives
    // none, and when the creator built a source of another type.
    static std::unique_ptr<ZData::IDataSource>
    CreateSource(int32_t type, const QUuid& euid, const QVariantList& settings = {}, bool forLoading = false);
};
