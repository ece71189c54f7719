/*
 * Keeps one table of creators by type code and builds data sources through it, with CreateSource
 * adding the EUID and a check of the built type around the plain Create.
 */
#include "DataStore/Repository/ZDataSourceFactory.h"

#include "DataStore/Contracts/IDataSource.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QDebug>
#include <QHash>

namespace {

// The table is made on first use, so a module may register during static initialization, whatever
// the order of the source files.
QHash<int32_t, ZDataSourceFactory::Creator>& SourceCreators()
{
    static QHash<int32_t, ZDataSourceFactory::Creator> creators;
    return creators;
}

} // namespace

void ZDataSourceFactory::Register(int32_t type, Creator creator)
{
    // An empty creator removes the entry, since calling an empty std::function in Create would
    // throw.
    if (creator)
        SourceCreators().insert(type, std::move(creator));
    else
        SourceCreators().remove(type);
}

void ZDataSourceFactory::Unregister(int32_t type)
{
    SourceCreators().remove(type);
}

bool ZDataSourceFactory::IsRegistered(int32_t type)
{
    return SourceCreators().contains(type);
}

std::unique_ptr<ZData::IDataSource> ZDataSourceFactory::Create(int32_t type, const Args& args)
{
    auto it = SourceCreators().constFind(type);
    if (it == SourceCreators().constEnd())
        return nullptr;
    return (*it)(args);
}

std::unique_ptr<ZData::IDataSource> ZDataSourceFactory::CreateSource(int32_t type, const QUuid& euid,
                                                                     const QVariantList& settings,
                                                                     bool forLoading)
{
    Args args;
    args.euid = euid;
    args.forLoading = forLoading;
    args.settings = settings;
    // When loading, a null EUID is left null.
    if (args.euid.isNull() && !args.forLoading)
        args.euid = ZExperimentUIDManager::Instance().CreateUID();
    std::unique_ptr<ZData::IDataSource> source = Create(type, args);
    // A source of the wrong type is destroyed on return, so callers never receive one whose type
    // differs from the code they asked for.
    if (source && source->GetDataSourceType() != type) {
        qWarning() << "A data source creator for type" << type << "built a source of type"
                   << source->GetDataSourceType();
        return nullptr;
    }
    return source;
}
