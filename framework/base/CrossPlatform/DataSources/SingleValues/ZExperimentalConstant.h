#pragma once

#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataSources/SingleValues/IExperimentalConstant.h"
#include "DataSources/SingleValues/ZSingleValueDataSource.h"

// An experimental constant (data-source type 100): a built-in physical
// constant that the repository makes from its definitions (its constant
// type is the definition id; not editable), or one the user defines
// (editable, type 0). Its accuracy settings raise no events. GUI thread.
class ZExperimentalConstant
    : public ZDataSourceWithInterface<ZData::IExperimentalConstant, ZSingleValueDataSource>
{
public:
    static constexpr int32_t SourceType = 100;
    static constexpr int32_t ExperimentalConstantsGroup = 5;

    // A constant built for loading: null EUID, not user-defined.
    ZExperimentalConstant();
    ZExperimentalConstant(const QUuid& euid, bool userDefined);
    ~ZExperimentalConstant() override;

    // Registers the creator of this kind with the data-source factory.
    static void Register();

    // ZDataSource
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 0; }
    int32_t GetSourceState() const override { return 1; }
    bool IsEditable() const override { return m_isUserDefined; }
    int32_t GetDataGroup() const override { return ExperimentalConstantsGroup; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool IsCalculated() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return false; }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ZData::IDataSource
    bool IsVariable() const override { return false; }
    bool IsSelectable() const override { return false; }

    // ZData::ISingleValueDataSource and ZData::IExperimentalConstant
    void SetValue(const ZDataValue& value) override { ZSingleValueDataSource::SetValue(value); }
    void SetValueInDefaultUnit(const ZDataValue& value) override
    {
        ZSingleValueDataSource::SetValueInDefaultUnit(value);
    }
    int SetValueInUnit(const ZDataValue& value, ZData::UnitType unit) override
    {
        return ZSingleValueDataSource::SetValueInUnit(value, unit);
    }
    int GetValue(ZDataValue& value) const override { return ZSingleValueDataSource::GetValue(value); }
    int GetValueInDefaultUnit(ZDataValue& value) const override
    {
        return ZSingleValueDataSource::GetValueInDefaultUnit(value);
    }
    int GetValueInUnit(ZDataValue& value, ZData::UnitType unit) const override
    {
        return ZSingleValueDataSource::GetValueInUnit(value, unit);
    }
    void SetDataSymbol(const ZDataSymbol& symbol) override { ZSingleValueDataSource::SetDataSymbol(symbol); }
    ZDataSymbol GetDataSymbol() override { return ZSingleValueDataSource::GetDataSymbol(); }
    bool IsUserDefined() const override { return m_isUserDefined; }
    int32_t GetConstantType() const override { return m_constantType; }
    int GetDefinitionId() const override { return m_constantType; }
    void SetDefinitionId(int id) override { m_constantType = id; }

    void RaiseSingleValueChanged(ZData::ZSingleValueChangedEventArgs& args) override
    {
        Raise(SingleValueChanged, args);
    }
    void RaiseDataSymbolChanged(ZData::ZDataSymbolChangedEventArgs& args) override
    {
        Raise(DataSymbolChanged, args);
    }

private:
    bool m_isUserDefined = false;
    int32_t m_constantType = 0;
};
