#pragma once

#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataSources/Calculated/IImmediateCalculation.h"
#include "DataSources/SingleValues/ZSingleValueDataSource.h"

class ZImmediateCalculationValueChangedEventArgs;

namespace ZCalculationSupport {
class ICalculationExpression;
}

// An immediate calculation (type 101): one value that the calculator
// computes from its expression and pushes through the expression's
// value-changed event. The source stores each valid new value and announces
// it; nobody else can set it. Only the value and the symbol are saved: the
// expression comes back through the calculator. GUI thread.
class ZImmediateCalculation
    : public ZDataSourceWithInterface<ZData::IImmediateCalculation, ZSingleValueDataSource>
{
public:
    static constexpr int32_t Type = 101;
    static constexpr int32_t ImmediateCalculationGroup = 4;
    // The answer to a setter called from outside (DataError::DataIsReadOnly).
    static constexpr int ReadOnly = 3;

    explicit ZImmediateCalculation(const QUuid& euid = QUuid());
    ~ZImmediateCalculation() override;

    // Registers the creator of this kind with the data-source factory.
    static void Register();

    // ZDataSource
    int32_t GetDataSourceType() const override { return Type; }
    int32_t GetSourceClass() const override { return 0; }
    int32_t GetSourceState() const override { return 1; }
    bool IsEditable() const override { return false; }
    int32_t GetDataGroup() const override { return ImmediateCalculationGroup; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool IsCalculated() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return false; }

    // ZData::ISingleValueDataSource and ZData::IImmediateCalculation: the
    // setters change nothing.
    void SetValue(const ZDataValue&) override {}
    void SetValueInDefaultUnit(const ZDataValue&) override {}
    int SetValueInUnit(const ZDataValue&, ZData::UnitType) override { return ReadOnly; }
    int GetValue(ZDataValue& value) const override { return ZSingleValueDataSource::GetValue(value); }
    int GetValueInDefaultUnit(ZDataValue& value) const override
    {
        return ZSingleValueDataSource::GetValueInDefaultUnit(value);
    }
    int GetValueInUnit(ZDataValue& value, ZData::UnitType unit) const override
    {
        return ZSingleValueDataSource::GetValueInUnit(value, unit);
    }
    bool IsUserDefined() const override { return false; }
    int GetDefinitionId() const override { return 0; }
    void SetDefinitionId(int) override {}
    void RefreshValue() override {}
    void RaiseSingleValueChanged(ZData::ZSingleValueChangedEventArgs& args) override
    {
        Raise(SingleValueChanged, args);
    }
    void RaiseDataSymbolChanged(ZData::ZDataSymbolChangedEventArgs&) override {}

    // ZData::ICommonCalculationSource
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                       bool keep) override;
    ZCalculationSupport::ICalculationExpression* GetExpression() const override { return m_expression; }
    void TransferResult(const QUuid&, int32_t) override {}
    void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression) override;
    void RequestRecalculation() override {}
    void SetResultValid(bool) override {}
    void RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType) override;
    void RaiseCalculationUpdated() override;
    void SetCalculationFlag(bool flag) override { m_calculationFlag = flag; }
    bool GetCalculationFlag() const override { return m_calculationFlag; }

private:
    void OnImmediateValueChanged(ZCalculationSupport::ICalculationExpression& expression,
                                 ZImmediateCalculationValueChangedEventArgs& args);
    void SubscribeExpression(bool subscribe);

    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
    bool m_calculationFlag = false;
};
