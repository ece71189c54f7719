#pragma once

#include <functional>
#include <memory>

namespace ZData {
class IDataBundle;
class IDataBundleOwner;
} // namespace ZData

// Creators of the kinds of data bundle, registered by the module that
// implements them; the repository builds its bundles through it. Used on the
// GUI thread.
class ZDataBundleFactory
{
public:
    enum Kind
    {
        Bundle1D = 1,
        Bundle2D = 2,
        BundlenD = 3,
        BundleFFT = 4,
        BundleHistogram = 5,
        BundleCurveFit = 6,
    };
    using Creator = std::function<std::unique_ptr<ZData::IDataBundle>(ZData::IDataBundleOwner*)>;

    static void Register(Kind kind, Creator creator);
    static void Unregister(Kind kind);
    // Null when no creator is registered for the kind.
    static std::unique_ptr<ZData::IDataBundle> Create(Kind kind, ZData::IDataBundleOwner* owner);
};
