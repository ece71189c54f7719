#pragma once

// Turns a change of a run bundle's rows into the jobs a calculated column's
// worker is given. The expression decides how much more than the changed
// rows is evaluated: an expression over the whole index range, or one whose
// transform restarts, starts again from row 0 (and a restarting transform
// runs to the output's last row); a look-back window of w rows recomputes
// the w rows before the change, and after an overwrite the w rows after it.
// Holds no state of its own; GUI thread.

#include <QUuid>

#include <cstdint>
#include <vector>

namespace ZCalculationSupport {
class ICalculationExpression;
} // namespace ZCalculationSupport

namespace ZData {
class ZBundleDataChangedEventArgs;
} // namespace ZData

// One job to hand to the worker: rows first..last of a ZCalculationJobKind,
// queued in chunks (evaluated rows) or as one job (deletes and notices).
struct ZCalcRowJob
{
    int32_t kind = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    bool inChunks = true;

    bool operator==(const ZCalcRowJob& other) const
    {
        return kind == other.kind && first == other.first && last == other.last && inChunks == other.inChunks;
    }
};

class ZCalcRowJobs
{
public:
    explicit ZCalcRowJobs(ZCalculationSupport::ICalculationExpression* expression) : m_expression(expression)
    {
    }

    // The job kind a bundle change asks for; false for a change the worker
    // has nothing to do with.
    static bool JobKindOf(const ZData::ZBundleDataChangedEventArgs& args, int32_t& kind);

    // The first row to evaluate for a change of rows first..last of an
    // output data set of rowCount rows; last may move to the output's end.
    uint32_t GetEvaluationStart(const QUuid& dataSetId, uint32_t rowCount, uint32_t first,
                                uint32_t& last) const;
    // Rows first..last widened by the expression's look-back window, kept
    // inside rowCount; false when there is no window or nothing changed.
    bool WidenForLookBack(uint32_t first, uint32_t last, uint32_t rowCount, uint32_t& newFirst,
                          uint32_t& newLast) const;

    // The jobs, in order, for a change of kind over rows first..last of an
    // output data set of rowCount rows.
    std::vector<ZCalcRowJob> Plan(const QUuid& dataSetId, uint32_t rowCount, int32_t kind, uint32_t first,
                                  uint32_t last) const;

private:
    ZCalculationSupport::ICalculationExpression* m_expression;
};
