#pragma once

namespace ZData {

// Something shown from repository data that can be brought up to date on request.
class IRefreshItem
{
public:
    virtual ~IRefreshItem() = default;

    virtual void Refresh() = 0;
};

} // namespace ZData
