#pragma once

#include "DataStore/Values/ZConstantDefinition.h"

#include <QVector>

class ZDataRepository;
class ZRepositorySourceList;

namespace ZData {
class IDataSource;
}

// The definitions of the predefined experimental constants (g, the speed of
// sound, ...) and the constants made from them among the repository's
// sources: every experiment holds one of each, and a document brings its own
// copies in their place. GUI thread.
class ZPredefinedConstants
{
public:
    ZPredefinedConstants(ZDataRepository& repository, const ZRepositorySourceList& sources);
    ZPredefinedConstants(const ZPredefinedConstants&) = delete;
    ZPredefinedConstants& operator=(const ZPredefinedConstants&) = delete;

    void AddDefinition(const ZData::ZConstantDefinition& definition);
    // Adds the constant of every definition that has none among the sources.
    void CreateMissing();
    // Purges every predefined constant from the sources.
    void Purge();
    // Names a constant loaded without names after its definition; nothing
    // for other sources.
    void RestoreNames(ZData::IDataSource& source) const;

private:
    void CreateFrom(const ZData::ZConstantDefinition& definition);

    ZDataRepository& m_repository;
    const ZRepositorySourceList& m_sources;
    QVector<ZData::ZConstantDefinition> m_definitions;
};
