/*
 * Gathers the ids of the data sources a score formula refers to and answers questions from that
 * set. The formula is walked once, in the constructor, so a formula changed afterwards needs a new
 * object. When any step towards the formula fails, the set stays empty and each question is
 * answered with false or null.
 */
#include "Game/KNScoreFormulaReads.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Game/KNProfile.h"

KNScoreFormulaReads::KNScoreFormulaReads(const QUuid& scoreId)
{
    ZCalcManager* manager = GetCalcManager();
    if (!manager || scoreId.isNull())
        return;
    ZCalcParserLib::ICalculationExpressionAccess* access = manager->GetDataSourceExpression(scoreId);
    auto* scoped = access ? dynamic_cast<ZCalcScopedExpression*>(access->GetExpression()) : nullptr;
    const ZCalcExpression* expression = scoped ? scoped->GetExpressionObject() : nullptr;
    if (!expression || !expression->GetRoot())
        return;
    // The references below the column functions' calls count as well: the
    // formula's target is read inside avg(abs(...)).
    CalcPointerList<CalcSymbol> symbols;
    CollectReferencedSymbols(expression->GetRoot(), symbols);
    for (const CalcSymbol* symbol : symbols) {
        // Symbols that name no data source, or whose id is null, are not references to a column
        // and are left out.
        if (symbol->dataSourceName != 0 && !symbol->euid.isNull())
            m_sources.insert(symbol->euid);
    }
}

// The order of the profiles decides, not the order in the formula, when several targets are read.
QUuid KNScoreFormulaReads::TargetAmong(const std::vector<KNProfile>& profiles) const
{
    for (const KNProfile& profile : profiles) {
        if (Reads(profile.UedId))
            return profile.UedId;
    }
    return QUuid();
}

QUuid KNScoreFormulaReads::FirstReadOf(const std::vector<QUuid>& ids) const
{
    for (const QUuid& id : ids) {
        if (Reads(id))
            return id;
    }
    return QUuid();
}
