/*
 * Evaluates each waiting constant subtree once through the ordinary evaluator, whose storing of
 * constants does the actual work, as soon as a row has passed all branch sides on its path.
 */
#include "Calculator/Evaluation/ZCalcBranchConstants.h"

#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"

bool ZCalcBranchConstants::StoreTaken(ZCalcEvaluator& evaluator, const quint8* taken, int rowsPerBranch,
                                      int count)
{
    bool stored = false;
    for (Pending& pending : m_pending) {
        if (pending.stored)
            continue;
        for (int i = 0; i < count && !pending.stored; ++i) {
            bool reached = true;
            // Branches lie one after another in taken: with 100 rows per branch, row 5 of branch 2
            // is entry 205. One differing side rules the row out.
            for (const auto& step : pending.path)
                reached =
                    reached && taken[std::size_t(step.first) * std::size_t(rowsPerBranch) + std::size_t(i)] ==
                                   step.second;
            if (reached) {
                // Evaluated as the first row taking this way evaluates it,
                // storing what it stores.
                ZCalcEvalContext context;
                evaluator.EvaluateCalcNode(pending.node, context);
                pending.stored = true;
                stored = true;
            }
        }
    }
    return stored;
}
