#pragma once

// The repository the bundle fuzz targets bind their inputs to: a sensor-like
// column with two runs (EUID {00000000-0000-0000-0000-00000000000a}, runs
// ...0a1 of 20 values and ...0a2 of 5) and an error column (...0b, run
// ...0b1 of 20), over the process's scratch staging folder.
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "support/StagedInput.h"

#include <QUuid>

#include <memory>

namespace FuzzSupport {

inline QUuid ColumnId(int n)
{
    return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 16, QLatin1Char('0')));
}

// A sensor-like column whose runs the fuzzer's documents can name.
class RunColumn : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>
{
public:
    RunColumn(const QUuid& euid, int32_t type) : ZDataMeasurementWithInterface(euid), m_type(type) {}
    ~RunColumn() override { AnnounceDestruction(); }
    int32_t GetDataSourceType() const override { return m_type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }

    void AddRun(const QUuid& id, int run, int n)
    {
        auto times = std::make_unique<ZDataCache>();
        auto values = std::make_unique<ZDataCache>();
        for (int i = 0; i < n; ++i) {
            times->AppendValue(ZDataValue(i * 0.1));
            values->AppendValue(ZDataValue(run * 10.0 + i));
        }
        AddDataSet(std::make_unique<ZDataSet>(id, uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                              std::move(times), std::move(values), this));
    }

private:
    int32_t m_type;
};

// The process's repository with the two columns, made on first use.
inline ZDataRepository& BundleRepository()
{
    static ZDataRepository* repository = [] {
        FuzzSupport::ProcessStaging();
        ZDataRepository::CreateInstance();
        ZDataRepository* made = ZDataRepository::Instance();
        auto sensor = std::make_unique<RunColumn>(ColumnId(10), 1000);
        sensor->AddRun(ColumnId(0xa1), 1, 20);
        sensor->AddRun(ColumnId(0xa2), 2, 5);
        auto errors = std::make_unique<RunColumn>(ColumnId(11), 1000);
        errors->AddRun(ColumnId(0xb1), 1, 20);
        made->AddDataSource(std::move(sensor));
        made->AddDataSource(std::move(errors));
        return made;
    }();
    return *repository;
}

} // namespace FuzzSupport
