/*
 * Stores one number in the base unit and converts only at the edges: the setters all end in
 * SetValue, and the getters all start from ReadableValue. An accepted value is stored, the display
 * defaults follow it, and the change is then announced through a hook that the concrete class ties
 * to its own event. The symbol is kept apart from the value, with a flag that tells whether one
 * has been set, loaded or drawn.
 */
#include "DataSources/SingleValues/ZSingleValueDataSource.h"

#include "DataAdapters/ZConstantDataAdapter.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZSingleValueChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSymbolChangedEventArgs.h"
#include "DataStore/Values/ZUnitConversion.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <cmath>
#include <limits>

namespace {

const QString kValueAttribute = QStringLiteral("Value");
const QString kSymbolElement = QStringLiteral("DataSymbol");

// A converter from one unit to another; false when the two do not convert.
bool MakeConversion(ZData::UnitType from, ZData::UnitType to, ZUnitConversion& conversion)
{
    // Both units have to be in place before Recompute, which decides whether they convert.
    conversion.SetSourceUnit(from);
    conversion.SetTargetUnit(to);
    return conversion.Recompute() == ZUnitConversion::Ready;
}

} // namespace

ZSingleValueDataSource::ZSingleValueDataSource(const QUuid& euid)
{
    SetEUID(euid);
}

ZDataValue ZSingleValueDataSource::ReadableValue() const
{
    // Only the imaginary state is replaced; an empty value is passed on as it is.
    if (m_value.GetState() == ZDataValue::Imaginary)
        return ZDataValue(std::numeric_limits<double>::quiet_NaN());
    return m_value;
}

void ZSingleValueDataSource::ResetDisplayDefaults()
{
    // Anything but a real value makes both display limits NaN. A value of 9.8 gives the limits 9.8
    // and 9.8.
    const double number = m_value.GetState() == ZDataValue::Real ? m_value.GetRawValue()
                                                                 : std::numeric_limits<double>::quiet_NaN();
    SetDefaultMinimumDisplayValue(number);
    SetDefaultMaximumDisplayValue(number);
    StoreDefaultAccuracy(0.0);
}

void ZSingleValueDataSource::SetValue(const ZDataValue& value)
{
    if (value.GetState() != ZDataValue::Real || std::isnan(value.GetRawValue()) ||
        (value.GetFlags() & ZDataValue::NonRealMask) != 0)
        return;
    // NaN compares unequal to every number, so an imaginary current value never blocks a new one.
    const double current = m_value.GetState() == ZDataValue::Imaginary
                               ? std::numeric_limits<double>::quiet_NaN()
                               : m_value.GetRawValue();
    // An empty value is exempt from the comparison, because its raw number could happen to equal
    // the new one. The comparison is exact, without tolerance.
    if (m_value.GetState() != ZDataValue::Empty && value.GetRawValue() == current)
        return;
    // Built before the assignment, while m_value still holds the old value. The event goes out
    // last, so handlers find the new value and display range in place.
    ZData::ZSingleValueChangedEventArgs args(m_value, value);
    m_value = value;
    ResetDisplayDefaults();
    RaiseSingleValueChanged(args);
}

void ZSingleValueDataSource::SetValueInDefaultUnit(const ZDataValue& value)
{
    if (GetDefaultUnit() == GetBaseUnit()) {
        SetValue(value);
        return;
    }
    SetValueInUnit(value, GetDefaultUnit());
}

int ZSingleValueDataSource::SetValueInUnit(const ZDataValue& value, ZData::UnitType unit)
{
    // A result of 0 says that the unit converts, not that SetValue accepted the number.
    if (unit == GetBaseUnit()) {
        SetValue(value);
        return 0;
    }
    ZUnitConversion conversion;
    if (!MakeConversion(unit, GetBaseUnit(), conversion))
        return NotConvertible;
    // Convert works in place, so it gets a copy of the caller's constant value.
    ZDataValue converted = value;
    conversion.Convert(converted);
    SetValue(converted);
    return 0;
}

int ZSingleValueDataSource::GetValue(ZDataValue& value) const
{
    value = ReadableValue();
    return 0;
}

int ZSingleValueDataSource::GetValueInDefaultUnit(ZDataValue& value) const
{
    // Written before the units are checked: after NotConvertible, value holds the number in the
    // base unit, so callers must look at the result first.
    value = ReadableValue();
    if (GetDefaultUnit() == GetBaseUnit())
        return 0;
    ZUnitConversion conversion;
    if (!MakeConversion(GetBaseUnit(), GetDefaultUnit(), conversion))
        return NotConvertible;
    conversion.Convert(value);
    return 0;
}

int ZSingleValueDataSource::GetValueInUnit(ZDataValue& value, ZData::UnitType unit) const
{
    value = ReadableValue();
    if (unit == GetBaseUnit())
        return 0;
    ZUnitConversion conversion;
    if (!MakeConversion(GetBaseUnit(), unit, conversion))
        return NotConvertible;
    conversion.Convert(value);
    return 0;
}

void ZSingleValueDataSource::SetDataSymbol(const ZDataSymbol& symbol)
{
    // The flag lets the first symbol through even if it equals the default-built m_symbol.
    if (m_hasSymbol && symbol == m_symbol)
        return;
    m_hasSymbol = true;
    m_symbol = symbol;
    ZData::ZDataSymbolChangedEventArgs args(m_symbol);
    RaiseDataSymbolChanged(args);
}

ZDataSymbol ZSingleValueDataSource::GetDataSymbol()
{
    // Drawing the default symbol changes the source, which is why this getter is not const. It
    // raises no event.
    if (!m_hasSymbol) {
        m_hasSymbol = true;
        m_symbol = ZDataSymbol::NextDefaultSymbol();
    }
    return m_symbol;
}

void ZSingleValueDataSource::Save(QDomElement& element)
{
    ZDataSource::Save(element);
    const double number = m_value.GetState() == ZDataValue::Imaginary
                              ? std::numeric_limits<double>::quiet_NaN()
                              : m_value.GetRawValue();
    WriteDoubleAttribute(element, kValueAttribute, number);
    QDomElement symbol = CreateChildElement(element, kSymbolElement);
    m_symbol.Save(symbol);
}

void ZSingleValueDataSource::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    double number = 0.0;
    if (!ReadDoubleAttribute(element, kValueAttribute, number))
        number = 0.0;
    // Assigned directly and not through SetValue, so loading raises no event and leaves the
    // display defaults alone.
    m_value = ZDataValue(number);
    const QDomElement symbol = element.firstChildElement(kSymbolElement);
    if (!symbol.isNull()) {
        m_symbol.Load(symbol);
        m_hasSymbol = true;
    }
}

std::unique_ptr<ZDataAdapter> ZSingleValueDataSource::CreateDataAdapter()
{
    // The interface comes in with the concrete class, as in ZExperimentalConstant, so the cast
    // crosses over to it at run time and gives null for a class without it.
    return std::make_unique<ZConstantDataAdapter>(dynamic_cast<ZData::ISingleValueDataSource*>(this));
}
