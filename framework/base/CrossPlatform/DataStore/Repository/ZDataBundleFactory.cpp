/*
 * Keeps one table from bundle kind to creator function and builds bundles by looking the kind up.
 */
#include "DataStore/Repository/ZDataBundleFactory.h"

#include "DataStore/Contracts/IDataBundle.h"

#include <QHash>

namespace {

QHash<int, ZDataBundleFactory::Creator>& BundleCreators()
{
    // Built on first use, so a module may register while its own statics are still being
    // initialised.
    static QHash<int, ZDataBundleFactory::Creator> creators;
    return creators;
}

} // namespace

void ZDataBundleFactory::Register(Kind kind, Creator creator)
{
    // An empty creator clears the entry, so Create does not find one it cannot call.
    if (creator)
        BundleCreators().insert(kind, std::move(creator));
    else
        BundleCreators().remove(kind);
}

void ZDataBundleFactory::Unregister(Kind kind)
{
    BundleCreators().remove(kind);
}

std::unique_ptr<ZData::IDataBundle> ZDataBundleFactory::Create(Kind kind, ZData::IDataBundleOwner* owner)
{
    auto it = BundleCreators().constFind(kind);
    if (it == BundleCreators().constEnd())
        return nullptr;
    return (*it)(owner);
}
