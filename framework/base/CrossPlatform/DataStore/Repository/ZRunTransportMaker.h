#pragma once

#include <QHash>
#include <QUuid>
#include <cstdint>
#include <memory>

class ZRepositorySourceList;

namespace ZData {
class IMultiMeasurementDataTransport;
class IRepository;
} // namespace ZData

// Makes the repository's multi-measurement transports through the transport
// factory: empty ones, and run transports that pack the data sets of a run
// from every live sensor column. Null when no transport kind is registered.
// GUI thread.
class ZRunTransportMaker
{
public:
    ZRunTransportMaker(ZData::IRepository& repository, const ZRepositorySourceList& sources);

    // The run's data sets from index 0, each with the extra limit.
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> MakeRunTransport(int runNumber, bool unlimited,
                                                                            uint32_t extraLimit) const;
    // Only the run's data sets holding samples, each from the index given for
    // its column (0 when none is).
    std::unique_ptr<ZData::IMultiMeasurementDataTransport>
    MakeRunTransportWithData(int runNumber, bool unlimited, const QHash<QUuid, uint32_t>& startIndexes) const;
    // A transport with no measurements, its blocks capped.
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> MakeEmptyTransport() const;

private:
    std::unique_ptr<ZData::IMultiMeasurementDataTransport>
    MakeRun(int runNumber, bool unlimited, uint32_t extraLimit,
            const QHash<QUuid, uint32_t>* startIndexes) const;

    ZData::IRepository& m_repository;
    const ZRepositorySourceList& m_sources;
};
