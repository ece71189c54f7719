#pragma once

#include "DataStore/Repository/ZDataRepository.h"
#include "fakes/FakeDataSource.h"

#include <gtest/gtest.h>

// A started repository (not the singleton) whose sources are fakes.
class RepositoryTest : public ::testing::Test
{
protected:
    RepositoryTest() { repository.Start(); }

    // Adds a fake source of the type with a new EUID and answers it.
    FakeDataSource* Add(int32_t type, const QString& name, const QUuid& euid = QUuid::createUuid())
    {
        ZDataSourceFactory::Args args;
        args.euid = euid;
        auto source = std::make_unique<FakeDataSource>(type, args, &kinds.log);
        source->m_name = name;
        FakeDataSource* raw = source.get();
        repository.AddDataSource(std::move(source));
        return raw;
    }

    // The repository's sources that are not built in.
    int UserSourceCount() const { return repository.GetSourceCount() - 5; }

    ScopedFakeSourceKinds kinds;
    ZDataRepository repository;
};
