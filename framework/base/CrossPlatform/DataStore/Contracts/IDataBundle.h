#pragma once

#include <QUuid>

namespace ZData {

// A bundle of columns that feeds a display or a condition, as the repository
// sees it: it registers bundles by EUID, tells them of replaced sources and
// retires them before their deferred deletion.
class IDataBundle
{
public:
    virtual ~IDataBundle() = default;

    virtual QUuid GetEUID() const = 0;
    virtual void Retire() = 0;
    virtual void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) = 0;
    // Set when every source is removed from the repository under the bundle.
    virtual void SetDetached(bool detached) = 0;
};

} // namespace ZData
