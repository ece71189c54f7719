#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Calculated/IModelRangeMeasurement.h"
#include "DataStore/Storage/ZModelRangeCache.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>

class IDataStorage;
class ZExpressionChangedEventArgs;

namespace ZCalculationSupport {
class ICalculationExpression;
}

// A model range (type 1005): the independent column of model curves. It
// keeps exactly one data set, the model data set, whose dependent values
// are the range's x values (a ZModelRangeCache) over an index store of as
// many positions; nothing is ever recorded into it. The range is set
// directly or read from the bound expression; only the model data set's
// attributes are saved, the range comes back with the expression. GUI
// thread.
class ZModelRangeMeasurement : public ZDataMeasurementWithInterface<ZData::IModelRangeMeasurement>
{
public:
    static constexpr int32_t Type = 1005;
    static constexpr int32_t NaturalIndependentGroup = 7;
    // The most positions a range may have (what its store holds); a longer
    // one is cut to this.
    static constexpr uint32_t MaxPositions = ZModelRangeCache::MaxPositions;

    explicit ZModelRangeMeasurement(const QUuid& euid = QUuid::createUuid());
    ~ZModelRangeMeasurement() override;

    // Registers the creator of this kind with the data-source factory.
    static void Register();
    // The name of a new model data set ("!Range!" until the application
    // gives its own).
    static void SetDefaultRangeName(const QString& name);
    static QString GetDefaultRangeName();

    // ZDataSource / ZDataMeasurement
    int32_t GetDataSourceType() const override { return Type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool IsCalculated() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return 2; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 2; }
    int32_t GetGroupValueType(int32_t) const override { return 2; }
    bool IsHardwareReady() const override { return true; }
    bool GetHardwareFlag(const QUuid&) const override { return true; }
    double GetHardwareRate() const override { return 1.0; }
    // Nothing is recorded, previewed or created from outside.
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    int32_t BeginRecording(const QUuid&, int32_t, int32_t, int32_t, double, bool, double, bool) override
    {
        return 0;
    }
    void ClearRecordingState(double) override {}
    void SetRecordingDataSet(const QUuid&, int32_t) override {}
    void BeginPreview(const QUuid&, ZData::IDataReplayControl*) override {}
    void EndPreview() override {}
    void CreateDataSetStorage(int32_t, std::unique_ptr<IDataStorage>&, std::unique_ptr<IDataStorage>&, double,
                              bool) override
    {
    }
    // The model data set goes for good: it is rebuilt from the range.
    void DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t reason = 0) override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ZData::IDataSource
    bool IsValid() const override;
    bool GetNameSource(bool& useStoredNames) const override
    {
        useStoredNames = false;
        return false;
    }
    bool IsVariable() const override { return true; }
    bool IsSelectable() const override { return false; }
    double GetPrecision() const override { return 1e-8; }

    // ZData::IModelRangeMeasurement
    bool SetRangeBySteps(double begin, double end, int32_t steps) override;
    bool SetRangeByIncrement(double begin, double end, double increment) override;
    bool SetRangeEndpoints(double begin, double end) override;
    void RefreshRange() override {}
    void UpdateRangeFromExpression() override;

    // ZData::ICommonCalculationSource
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                       bool keep) override;
    ZCalculationSupport::ICalculationExpression* GetExpression() const override { return m_expression; }
    void TransferResult(const QUuid&, int32_t) override {}
    void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression) override;
    void RequestRecalculation() override { UpdateRangeFromExpression(); }
    void SetResultValid(bool) override {}
    void RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType) override;
    void RaiseCalculationUpdated() override;
    void SetCalculationFlag(bool flag) override { m_calculationFlag = flag; }
    bool GetCalculationFlag() const override { return m_calculationFlag; }

    // Queries of the state.
    QUuid GetModelDataSetId() const { return m_modelDataSetId; }
    int32_t GetRunNumber() const { return m_runNumber; }
    bool IsRangeByIncrement() const { return m_rangeByIncrement; }

private:
    void OnExpressionChanged(ZCalculationSupport::ICalculationExpression& expression,
                             ZExpressionChangedEventArgs& args);
    // The model data set takes the two stores, or is made of them.
    void ApplyRangeStorage(std::unique_ptr<IDataStorage> index, std::unique_ptr<IDataStorage> range);
    // An index store of as many positions as the range store has values.
    static std::unique_ptr<IDataStorage> IndexStorageFor(const IDataStorage& range);
    void SubscribeExpression(bool subscribe);

    bool m_rangeByIncrement = false;
    bool m_calculationFlag = false;
    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
    QUuid m_modelDataSetId;
    int32_t m_runNumber = 1;
};
