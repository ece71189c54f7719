#pragma once

#include "Export/IExportRunSource.h"

namespace ZData {
class IRepository;
}

// The runs of the data repository: a column's run data sets (listing
// selector 13) and their values read through a one-input data bundle that
// the repository lends for the reading and takes back. GUI thread.
class ZRepositoryRunSource : public IExportRunSource
{
public:
    // The repository is not owned; null reads nothing.
    explicit ZRepositoryRunSource(ZData::IRepository* repository);

    bool ListRuns(const QUuid& measurement, std::vector<Run>& runs) override;
    bool ReadValues(const QUuid& measurement, const QUuid& dataSetId, const ValueSink& sink) override;

private:
    ZData::IRepository* m_repository;
};
