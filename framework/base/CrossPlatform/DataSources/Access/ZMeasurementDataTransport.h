#pragma once

#include "DataStore/Contracts/IMeasurementDataTransport.h"

#include <QByteArray>
#include <QUuid>
#include <cstdint>

class ZDataSet;

namespace ZData {
class IRepository;
struct ZMeasurementTransportRecord;
} // namespace ZData

// One block of samples of one data set of one measurement. An outgoing
// transport packs its block from the data set when it is built; an incoming
// one holds received bytes (owned by the caller) until WriteToDataSet puts
// them into the data set. The measurement and its data set are looked up in
// the repository by their ids each time, so a transport must not outlive the
// repository it was made with. GUI thread.
class ZMeasurementDataTransport : public ZData::IMeasurementDataTransport
{
public:
    // Outgoing: packs from start. With an extra limit, the accepted samples
    // from start and at most extraLimit samples after them (when start lies
    // past the accepted ones, the newest extraLimit samples, and GetStart
    // tells where they begin); without one, at most countLimit samples (0:
    // all the rest) from start.
    ZMeasurementDataTransport(ZData::IRepository& repository, int32_t kind, const QUuid& sourceId,
                              const QUuid& dataSetId, uint32_t start, uint32_t extraLimit,
                              uint32_t countLimit);
    // Incoming: refers to the record's bytes without copying them.
    ZMeasurementDataTransport(ZData::IRepository& repository,
                              const ZData::ZMeasurementTransportRecord& record);
    ZMeasurementDataTransport(const ZMeasurementDataTransport&) = delete;
    ZMeasurementDataTransport& operator=(const ZMeasurementDataTransport&) = delete;
    ~ZMeasurementDataTransport() override = default;

    int32_t GetTransportKind() const override { return m_kind; }
    ZData::IDataMeasurement* GetMeasurement() const override;
    uint32_t GetStart() const override { return m_start; }
    uint32_t GetCount() const override { return m_count; }
    double GetStartValue() const override { return m_startValue; }
    QByteArray GetData() const override;
    int WriteToDataSet() override;

    QUuid GetSourceId() const { return m_sourceId; }
    QUuid GetDataSetId() const { return m_dataSetId; }
    uint32_t GetExtraLimit() const { return m_extraLimit; }
    bool IsIncoming() const { return m_incoming; }

private:
    ZDataSet* FindDataSet() const;
    void Fill();

    ZData::IRepository& m_repository;
    int32_t m_kind = WithIndependent;
    QUuid m_sourceId;
    QUuid m_dataSetId;
    uint32_t m_start = 0;
    uint32_t m_extraLimit = 0;
    uint32_t m_count = 0;
    double m_startValue = 0.0;
    QByteArray m_buffer;
    // Incoming only: the caller's bytes and the flags for the block reader.
    bool m_incoming = false;
    const char* m_received = nullptr;
    int32_t m_flags = 0;
};
