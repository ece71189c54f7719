#include "DataStore/Repository/ZDataBundleFactory.h"

#include "DataStore/Contracts/IDataBundle.h"

#include <QHash>

namespace {

QHash<int, ZDataBundleFactory::Creator>& Creators()
{
    static QHash<int, ZDataBundleFactory::Creator> creators;
    return creators;
}

} // namespace

void ZDataBundleFactory::Register(Kind kind, Creator creator)
{
    if (creator)
        Creators().insert(kind, std::move(creator));
    else
        Creators().remove(kind);
}

void ZDataBundleFactory::Unregister(Kind kind)
{
    Creators().remove(kind);
}

std::unique_ptr<ZData::IDataBundle> ZDataBundleFactory::Create(Kind kind, ZData::IDataBundleOwner* owner)
{
    auto it = Creators().constFind(kind);
    if (it == Creators().constEnd())
        return nullptr;
    return (*it)(owner);
}
