#pragma once

// Small rules about lines and symbols that the scope container and the
// classes that work on its lines share.

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "Calculator/Tree/CalcSymbol.h"

namespace CalcScopeRules {

inline bool IsAssignmentRoot(const CalcNode* root)
{
    return root && root->type == CalcNodeType::Assignment;
}

inline bool IsPendingRoot(const CalcNode* root)
{
    return root && root->type == CalcNodeType::BadAssignment;
}

inline bool IsAcceptable(int status)
{
    return CalcCheckResult::IsStatusAcceptable(status);
}

inline bool IsSourceSymbol(const CalcSymbol* symbol)
{
    return symbol && symbol->kind >= CalcSymbolKind::ColumnReference &&
           symbol->kind <= CalcSymbolKind::OtherColumn;
}

// Whether the symbol's own dependency chain names the other (itself too).
inline bool ChainNames(const CalcSymbol* symbol, const CalcSymbol* other)
{
    for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
        if (cell->symbol == other)
            return true;
    }
    return false;
}

inline CalcPointerList<CalcSymbol> SingleSymbol(CalcSymbol* symbol)
{
    CalcPointerList<CalcSymbol> list;
    list.Append(symbol);
    return list;
}

} // namespace CalcScopeRules
