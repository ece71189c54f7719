/*
 * Answers questions about a called function by reading through a symbol pointer it doesn't own,
 * with a fixed answer for each when that pointer is null.
 */
#include "Calculator/ZCalcTransformCall.h"

#include "Calculator/CalcSymbol.h"

ZCalcTransformCall::ZCalcTransformCall(CalcSymbol* functionSymbol) : m_functionSymbol(functionSymbol) {}

ZCalcTransformCall::~ZCalcTransformCall() = default;

qint32 ZCalcTransformCall::GetFunctionId() const
{
    return m_functionSymbol ? m_functionSymbol->functionId : -2;
}

QByteArray ZCalcTransformCall::GetFunctionName() const
{
    return m_functionSymbol ? m_functionSymbol->name : QByteArray();
}

quint16 ZCalcTransformCall::GetLanguageId() const
{
    return m_functionSymbol ? m_functionSymbol->languageId : 0;
}
