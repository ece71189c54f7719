#pragma once

#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IMultiMeasurementDataTransport.h"
#include "DataStore/Repository/ZDataTransportFactory.h"
#include "DataStore/Repository/ZMeasurementTransportRecord.h"

#include <QStringList>
#include <QUuid>

// A multi-measurement transport that packs nothing: it records each block the
// repository asks for as "<source EUID> <data-set id> from <start> extra <limit>"
// and each received record's source id.
class FakeMultiMeasurementDataTransport : public ZData::IMultiMeasurementDataTransport
{
public:
    explicit FakeMultiMeasurementDataTransport(bool unlimited) : unlimited(unlimited) {}

    bool HasData() const override { return !packed.isEmpty(); }
    int GetTransportCount() const override { return packed.size() + received.size(); }
    ZData::IMeasurementDataTransport* GetTransport(int) const override { return nullptr; }
    void AddTransport(const ZData::ZMeasurementTransportRecord& record) override
    {
        received.append(record.sourceId);
    }
    uint32_t AddMeasurement(ZData::IDataMeasurement& source, ZData::IDataInfo& info, uint32_t start,
                            uint32_t extraLimit) override
    {
        const auto* dataSource = dynamic_cast<const ZData::IDataSource*>(&source);
        packed.append(QStringLiteral("%1 %2 from %3 extra %4")
                          .arg(dataSource ? dataSource->GetEUID().toString() : QString(),
                               info.GetDataSetID().toString())
                          .arg(start)
                          .arg(extraLimit));
        return 1;
    }

    bool unlimited;
    QStringList packed;
    QList<QUuid> received;
};

// Makes the repository build FakeMultiMeasurementDataTransport while it lives;
// `last` is the one built most recently (owned by whoever asked for it).
class ScopedFakeTransportKind
{
public:
    ScopedFakeTransportKind()
    {
        ZDataTransportFactory::Register([this](bool unlimited, ZData::IRepository&) {
            auto transport = std::make_unique<FakeMultiMeasurementDataTransport>(unlimited);
            last = transport.get();
            return std::unique_ptr<ZData::IMultiMeasurementDataTransport>(std::move(transport));
        });
    }
    ~ScopedFakeTransportKind() { ZDataTransportFactory::Unregister(); }
    ScopedFakeTransportKind(const ScopedFakeTransportKind&) = delete;
    ScopedFakeTransportKind& operator=(const ScopedFakeTransportKind&) = delete;

    FakeMultiMeasurementDataTransport* last = nullptr;
};
