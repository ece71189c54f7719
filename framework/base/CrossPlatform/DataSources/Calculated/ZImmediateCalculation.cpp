/*
 * Keeps one value in step with the expression it is bound to. SetExpression takes over the
 * expression's current result and number format, then subscribes to its value event; from then on
 * OnImmediateValueChanged stores what arrives. Both paths name the base class's SetValue
 * explicitly, because this class's own override does nothing. The expression is a plain pointer
 * that is not deleted here, so it must stay alive until it is replaced or this object is gone.
 */
#include "DataSources/Calculated/ZImmediateCalculation.h"

#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZImmediateCalculationValueChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

ZImmediateCalculation::ZImmediateCalculation(const QUuid& euid) : ZDataSourceWithInterface(euid) {}

ZImmediateCalculation::~ZImmediateCalculation()
{
    // Unsubscribing goes through m_expression, so it must come before the reset. GetExpression
    // already returns null when the destruction is announced.
    SubscribeExpression(false);
    m_expression = nullptr;
    AnnounceDestruction();
}

void ZImmediateCalculation::Register()
{
    ZDataSourceFactory::Register(Type, [](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZImmediateCalculation>(args.euid));
    });
}

void ZImmediateCalculation::SubscribeExpression(bool subscribe)
{
    if (m_expression)
        SetSubscribed(m_expression->ImmediateCalculationValueChanged,
                      MakeDelegate(this, &ZImmediateCalculation::OnImmediateValueChanged), subscribe);
}

void ZImmediateCalculation::SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool, bool)
{
    // The old expression is left before the pointer changes; afterwards it could no longer be
    // reached to unsubscribe.
    SubscribeExpression(false);
    m_expression = expression;
    if (m_expression) {
        // The current result, when there is one; without one the value stays.
        bool valid = false;
        ZDataValue value;
        if (m_expression->GetConstantResult(valid, value) && valid)
            ZSingleValueDataSource::SetValue(value);
        ZNumberFormatter format;
        if (m_expression->GetNumberFormat(format))
            SetNumberFormatter(format);
        SubscribeExpression(true);
    }
    // Raised for a null expression too, which leaves the last value and format in place.
    if (ExpressionAssigned.GetHandlerCount() > 0)
        ExpressionAssigned.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
    if (ImmediateCalculationChanged.GetHandlerCount() > 0)
        ImmediateCalculationChanged.Raise(static_cast<ZData::IImmediateCalculation&>(*this));
}

void ZImmediateCalculation::NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression)
{
    // Null does not unbind, and the expression already bound is not applied again.
    if (expression && expression != m_expression)
        SetExpression(expression, true, true);
}

void ZImmediateCalculation::OnImmediateValueChanged(ZCalculationSupport::ICalculationExpression&,
                                                    ZImmediateCalculationValueChangedEventArgs& args)
{
    ZSingleValueDataSource::SetValue(args.GetNewValue());
}

void ZImmediateCalculation::RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType)
{
    RaiseTypeChangingOf(otherSourceId, newType);
}

void ZImmediateCalculation::RaiseCalculationUpdated()
{
    if (CalculationUpdated.GetHandlerCount() > 0)
        CalculationUpdated.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
}
