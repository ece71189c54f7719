#pragma once

// One numbered scope of calculator lines as the calculator's users see it:
// its lines by index, the names its table holds, its structural edits, and
// two events. Indices are zero-based line indices; an index outside the
// lines answers null, -1, true (IsExpressionEmpty) or the edit's failure
// result. GUI thread.

#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventArgs.h"

#include <QByteArray>
#include <QUuid>

struct CalcSymbol;
struct CalcExpressionOptions;

namespace ZCalculationSupport {
class ICalculationExpression;
}

// A name another line defines is assigned again: a receiver sets the answer
// to let the new line take the definition over.
class ZCalcDuplicateAssignmentQueryEventArgs : public ZEventArgs
{
public:
    explicit ZCalcDuplicateAssignmentQueryEventArgs(const QByteArray& name) : m_name(name) {}
    const QByteArray& GetName() const { return m_name; }
    bool GetAnswer() const { return m_answer; }
    void SetAnswer(bool answer) { m_answer = answer; }

private:
    QByteArray m_name;
    bool m_answer = false;
};

namespace ZCalcParserLib {

class ICalculationExpressionAccess;
class ICalculationTransactionInfo;

class ICalculationScopeContainer
{
public:
    virtual ~ICalculationScopeContainer() = default;

    virtual int GetScope() const = 0;
    virtual CalcSymbol* FindSymbol(const QByteArray& name) const = 0;
    virtual ZCalculationSupport::ICalculationExpression* GetExpression(int index) const = 0;
    virtual ICalculationExpressionAccess* GetExpressionAccess(int index) const = 0;
    virtual int GetSymbolCount() const = 0;
    virtual int GetExpressionCount() const = 0;
    virtual bool IsExpressionEmpty(int index) const = 0;
    // The first line with an expression object but no tree; -1 when none.
    virtual int FindFirstEmptyExpression() const = 0;
    virtual int InsertEmptyExpression(int index) = 0;
    // The line's new index, or -1.
    virtual int MoveExpression(int from, int to) = 0;
    virtual bool RemoveExpression(int index, bool release, ICalculationTransactionInfo* info) = 0;
    virtual int FindExpressionByEUID(const QUuid& euid) const = 0;
    virtual int FindDefiningExpression(const CalcSymbol* symbol, bool pendingToo,
                                       bool& isAssignment) const = 0;
    virtual bool ApplyParseSettings(int index, const CalcExpressionOptions& settings, int value,
                                    bool& changed) = 0;
    virtual int GetChangedCount() const = 0;
    virtual int GetChangedIndex(int position) const = 0;
    virtual void Clear(bool releaseSources) = 0;

    // Lines changed; receivers read the changed list while it runs.
    ZEvent<ICalculationScopeContainer*> Changed;
    ZEvent<ICalculationScopeContainer*, ZCalcDuplicateAssignmentQueryEventArgs*> DuplicateAssignmentQuery;
};

} // namespace ZCalcParserLib
