#pragma once

// An expression as the calculator's own scopes, parser and data-source
// manager see it: its place in its scope, its texts, its assigned symbol and
// check outcome, its use count and tag. GUI thread.

#include "Calculator/Expressions/ZExpressionMorphedEventArgs.h"
#include "Calculator/Expressions/ZExpressionRemovedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QUuid>

struct CalcExpressionOptions;
struct CalcSymbol;

namespace ZCalculationSupport {
class ICalculationExpression;
}

namespace ZCalcParserLib {

class ICalculationExpressionAccess
{
public:
    virtual ~ICalculationExpressionAccess() = default;

    // The position among the scope's lines (-1 when none); scope := its number.
    virtual int GetIndex(int& scope) const = 0;
    virtual QString GetName(bool quoted) = 0;
    virtual QString GetText(int flags) = 0;
    virtual QString GetTextOptions(bool a, bool b, bool c, bool d) = 0;
    virtual QString GetMathML(int flags) = 0;
    virtual QString GetMathMLOptions(bool tableRow, bool withValue, bool documentRoot) = 0;
    virtual CalcSymbol* GetAssignedSymbol() const = 0;
    // Null without expression.
    virtual const CalcExpressionOptions* GetFlags() const = 0;
    virtual QUuid GetEUID() const = 0;
    virtual int GetResultCategory() const = 0;
    virtual int GetKind() const = 0;
    virtual int GetStatus() const = 0;
    virtual double GetValue() const = 0;
    virtual QChar GetStatusChar() const = 0;
    virtual QString GetStatusText() const = 0;
    virtual bool GetStatusCharCode(int& code) const = 0;
    virtual void AddUse() = 0;
    virtual void ReleaseUse() = 0;
    virtual int GetUseCount() const = 0;
    virtual bool NormalizeSmoothWindows() = 0;
    virtual bool AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames) = 0;
    virtual void SetTag(int tag) = 0;
    virtual int GetTag() const = 0;
    virtual ZCalculationSupport::ICalculationExpression* GetExpression() = 0;

    // The result column moved to another source (nothing subscribes yet).
    ZEvent<ICalculationExpressionAccess&, ZExpressionMorphedEventArgs&> ExpressionMorphed;
    // The expression left its line.
    ZEvent<ICalculationExpressionAccess&, ZExpressionRemovedEventArgs&> ExpressionRemoved;
};

} // namespace ZCalcParserLib
