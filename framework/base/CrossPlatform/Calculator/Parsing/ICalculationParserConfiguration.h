#pragma once

// The parse options of the calculator's parser: degrees mode, decimal comma, the
// third option saved with every expression, and the option handed to the checks.

#include "Calculator/Expressions/ZCalcExpression.h"

namespace ZCalcParserLib {

class ICalculationParserConfiguration
{
public:
    virtual ~ICalculationParserConfiguration() = default;

    virtual bool GetDecimalComma() const = 0;
    virtual void SetDecimalComma(bool decimalComma) = 0;
    virtual bool GetUsesDeg() const = 0;
    virtual void SetUsesDeg(bool usesDeg) = 0;
    virtual bool GetUsesTM() const = 0;
    virtual void SetUsesTM(bool usesTM) = 0;
    virtual void GetOptions(CalcExpressionOptions& options) const = 0;
    virtual void SetFourthOption(bool option) = 0;
    virtual bool GetFourthOption() const = 0;
};

} // namespace ZCalcParserLib
