#pragma once

namespace ZData {

class IRefreshItem;

// An indexed list of refreshable items, as IRepository::RefreshItems walks it.
class IRefreshItemList
{
public:
    virtual ~IRefreshItemList() = default;

    virtual int GetItemCount() const = 0;
    // Null for an index outside the list.
    virtual IRefreshItem* GetItem(int index) const = 0;
};

} // namespace ZData
