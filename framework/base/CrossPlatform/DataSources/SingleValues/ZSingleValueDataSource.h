#pragma once

#include "DataSources/Bases/ZDataSource.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <memory>

class ZDataAdapter;

namespace ZData {
class ZDataSymbolChangedEventArgs;
class ZSingleValueChangedEventArgs;
} // namespace ZData

// The implementation base of the sources that hold one value instead of runs
// of samples (experimental constants, immediate calculations): the value in
// the base unit, its data symbol, and the conversion of the value to and from
// the other units of its group. A value of state 3 (imaginary) counts as no
// value and reads as NaN. Setting a value collapses the display range onto
// it. GUI thread; no lock.
class ZSingleValueDataSource : public ZDataSource
{
public:
    // The answer for a unit that does not convert (DataError::InvalidOperation).
    static constexpr int NotConvertible = 10;

    explicit ZSingleValueDataSource(const QUuid& euid);

    // ZDataSource
    void ResetDisplayDefaults() override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // Refuses (silently) NaN, values that are not real and values with any of
    // the four top flag bits; a number equal to the current one changes nothing.
    virtual void SetValue(const ZDataValue& value);
    virtual void SetValueInDefaultUnit(const ZDataValue& value);
    virtual int SetValueInUnit(const ZDataValue& value, ZData::UnitType unit);
    virtual int GetValue(ZDataValue& value) const;
    virtual int GetValueInDefaultUnit(ZDataValue& value) const;
    virtual int GetValueInUnit(ZDataValue& value, ZData::UnitType unit) const;
    virtual void RaiseSingleValueChanged(ZData::ZSingleValueChangedEventArgs& args) = 0;
    virtual void RaiseDataSymbolChanged(ZData::ZDataSymbolChangedEventArgs& args) = 0;

    // The head of a bundle input's chain over this source: a constant
    // adapter presenting the value as a column of one point.
    virtual std::unique_ptr<ZDataAdapter> CreateDataAdapter();

    virtual void SetDataSymbol(const ZDataSymbol& symbol);
    virtual ZDataSymbol GetDataSymbol();
    bool HasDataSymbol() const { return m_hasSymbol; }

private:
    // The value as readers see it: NaN for a value of state 3.
    ZDataValue ReadableValue() const;

    ZDataValue m_value;
    ZDataSymbol m_symbol;
    bool m_hasSymbol = false;
};
