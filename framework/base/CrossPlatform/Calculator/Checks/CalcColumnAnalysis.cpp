/*
 * Summarises which kinds of columns an expression reads and whether their runs may be combined.
 * One pass over the column references gathers source bits and counts columns with several runs, a
 * second pass adds the column functions bound to a data set, and the totals then decide the
 * mixed-run status. Each call starts from an empty summary. Run and series facts come from the
 * scopes object, and without one those questions are skipped.
 */
#include "Calculator/Checks/CalcColumnAnalysis.h"

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QSet>

using namespace CalcNodeType;

CalcColumnSummary CalcColumnAnalysis::Analyse(const CalcPointerList<CalcNode>& columns,
                                              const CalcPointerList<CalcNode>& boundTransforms) const
{
    CalcColumnSummary summary;
    bool currentRun = false;
    int several = 0;     // references to several-run columns of kinds 10 and 11
    int severalUser = 0; // of kind 10
    // Starts false for an empty list, so an expression without columns never reports that all its
    // references select a data group.
    bool allGrouped = !columns.IsEmpty();
    QSet<const CalcSymbol*> sources;
    for (const CalcNode* node : columns) {
        const CalcSymbol* symbol = node->left.symbol;
        // A name that belongs to a data source is judged by its twin, so both symbols count as one
        // entry in the set of sources.
        if (symbol->dataSourceName && symbol->twin)
            symbol = symbol->twin;
        sources.insert(symbol);
        const CalcNode* unit = node->right.node;
        const bool grouped = unit && unit->type == UnitSelector && unit->right.node;
        allGrouped = allGrouped && grouped;
        int runs = 0;
        bool mark = false;
        switch (symbol->kind) {
        case CalcSymbolKind::ModelRangeColumn: {
            summary.sourceFlags |= 0x09;
            bool continuous = false;
            bool unbounded = false;
            if (m_sources && m_sources->GetSeriesFlags(symbol, continuous, unbounded)) {
                if (continuous)
                    summary.flags |= CalcCheckFlags::ContinuousRange;
                if (unbounded)
                    summary.flags |= CalcCheckFlags::UnboundedRange;
            }
            break;
        }
        case CalcSymbolKind::SensorColumn:
            summary.sourceFlags |= 0x03;
            // A sensor column reads the current run unless the reference selects a data group.
            currentRun = currentRun || !grouped;
            break;
        case CalcSymbolKind::TimeColumn:
            summary.sourceFlags |= 0x05;
            break;
        case CalcSymbolKind::CalculatedColumn:
            summary.sourceFlags |= 0x21;
            if (m_sources && m_sources->GetRunInfo(symbol, runs, mark) && mark && !grouped)
                currentRun = true;
            break;
        case CalcSymbolKind::UserEnteredColumn:
        case CalcSymbolKind::OtherColumn: {
            const bool user = symbol->kind == CalcSymbolKind::UserEnteredColumn;
            summary.sourceFlags |= user ? 0x81 : 0x01;
            if (m_sources && m_sources->GetRunInfo(symbol, runs, mark)) {
                if (mark) {
                    currentRun = currentRun || !grouped;
                } else if (runs > 1 && !grouped) {
                    // Only columns outside the current run, with more than one run and no selected
                    // group, take part in the mixing test.
                    ++several;
                    if (user)
                        ++severalUser;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    for (const CalcNode* node : boundTransforms) {
        const ZCalcTransformCall* record = node->left.transform;
        summary.sourceFlags |= 0x21 | (record->GetSourceFlags() & 0xFF0000u);
        int runs = 0;
        bool mark = false;
        const CalcSymbol* source = record->GetSourceSymbol(m_sources);
        if (m_sources && source && m_sources->GetRunInfo(source, runs, mark) && mark)
            summary.flags |= CalcCheckFlags::CurrentRun;
    }
    if (sources.size() > 1 || (!boundTransforms.IsEmpty() && !columns.IsEmpty()))
        summary.sourceFlags |= 0x10;
    if (currentRun) {
        summary.flags |= CalcCheckFlags::CurrentRun;
        // With the current run in play, one several-run column that is not user-entered is already
        // a conflict; without it two are needed. For example, several = 2 with severalUser = 1
        // fails either way, while 2 and 2 passes.
        if (several >= 1 && severalUser != several)
            summary.status = CalcStatus::SeveralRunColumnsMixed;
    } else if (several >= 2 && severalUser != several) {
        summary.status = CalcStatus::SeveralRunColumnsMixed;
    }
    if (allGrouped)
        summary.flags |= CalcCheckFlags::AllDataGroupsSelected;
    return summary;
}
