/*
 * Carries an expression pointer, a QUuid and an int to the receivers of the event. All three are
 * set at construction and only read afterwards; the pointer is neither checked for null nor
 * deleted here, so ownership stays elsewhere.
 */
#pragma once

// A scope gave back an expression while an edit was undone or redone.

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

namespace ZCalcParserLib {
class ICalculationExpressionAccess;
}

class ZExpressionRestoredEventArgs : public ZEventArgs
{
public:
    ZExpressionRestoredEventArgs(ZCalcParserLib::ICalculationExpressionAccess* expression, const QUuid& euid,
                                 int value)
        : m_expression(expression), m_euid(euid), m_value(value)
    {
    }
    ZCalcParserLib::ICalculationExpressionAccess* GetExpression() const { return m_expression; }
    QUuid GetEUID() const { return m_euid; }
    int GetValue() const { return m_value; }

private:
    ZCalcParserLib::ICalculationExpressionAccess* m_expression;
    QUuid m_euid;
    int m_value;
};
