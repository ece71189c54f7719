#include "Game/KNScoreFormulaReads.h"

#include "Calculator/CalcNodeWalks.h"
#include "Calculator/CalcPointerList.h"
#include "Calculator/CalcSymbol.h"
#include "Calculator/ZCalcScopedExpression.h"
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"

QList<QUuid> KNScoreFormulaReads::Columns(const QUuid& scoreSourceId)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source =
        repository && !scoreSourceId.isNull() ? repository->FindDataSource(scoreSourceId) : nullptr;
    const auto* calculated = dynamic_cast<const ZData::ICommonCalculationSource*>(source);
    // The source is handed the line of the calculator that computes it.
    const auto* line =
        dynamic_cast<const ZCalcScopedExpression*>(calculated ? calculated->GetExpression() : nullptr);
    const CalcNode* root = line ? line->GetRoot() : nullptr;
    if (!root)
        return {};
    CalcPointerList<CalcSymbol> symbols;
    CollectReferencedSymbols(root, symbols);
    QList<QUuid> columns;
    for (const CalcSymbol* symbol : symbols) {
        if (!symbol->euid.isNull() && !columns.contains(symbol->euid))
            columns.append(symbol->euid);
    }
    return columns;
}

QUuid KNScoreFormulaReads::FirstRead(const QUuid& scoreSourceId, const QList<QUuid>& candidates)
{
    const QList<QUuid> columns = Columns(scoreSourceId);
    for (const QUuid& candidate : candidates) {
        if (!candidate.isNull() && columns.contains(candidate))
            return candidate;
    }
    return QUuid();
}
