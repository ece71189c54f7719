#pragma once

namespace ZData {

// The owner a bundle is built for (a display or a condition).
class IDataBundleOwner
{
public:
    virtual ~IDataBundleOwner() = default;
};

} // namespace ZData
