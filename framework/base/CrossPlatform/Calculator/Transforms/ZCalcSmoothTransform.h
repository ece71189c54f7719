#pragma once

// smooth(w, column): the column smoothed by the foundation's smoothing filter
// over an odd window of w rows around each row (shifted inwards at the ends of
// the data). The transform evaluates its argument at the rows of the window
// itself (also the row's own value, which the evaluator does not read for it)
// and keeps their values from row to row. Data shorter than the window passes
// unchanged.
//
// Over blocks of rows (TransformArgumentRows) the block brings the argument's
// values at its own rows; the transform evaluates only the rows the windows
// reach beyond the block (the next block's first rows, and rows before the
// block when it does not follow the last one) and keeps every value it holds
// until the windows have passed it, so that each row's argument is computed
// once, as the walk over one row at a time computes it.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"
#include "DataStore/DataSet/ZSmoothingWindow.h"
#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <vector>

class ZCalcSmoothTransform : public ZCalcFunctionTransform
{
public:
    explicit ZCalcSmoothTransform(int window);

    bool IsStateful() const override { return true; }
    bool NeedsEvaluator() const override { return true; }
    bool TakesArgumentRows() const override { return true; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;

    int TransformWithEvaluator(ZCalcEvaluator& evaluator, CalcNode* argument, ZCalcEvalContext& context,
                               const CalcPoint& input, CalcPoint& output) override;
    int TransformArgumentRows(ZCalcEvaluator& evaluator, CalcNode* argument, const ZCalcEvalContext& context,
                              int firstRow, int count, const CalcPointRows& input,
                              CalcPointRowsOutput& output) override;
    // Not used while the evaluator form is: row 0 empties the window; the point passes.
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;

protected:
    void Reset() { m_window.Clear(); }

private:
    const int m_requestedWindow;
    bool m_passThrough = false; // a window the filter cannot make
    ZSmoothingFilter m_filter;
    ZSmoothingWindow m_window;
    std::vector<double> m_samples;
    // The blocks' samples of the rows m_heldFirst .. m_heldFirst + held - 1,
    // held from m_heldStart of m_held on.
    std::vector<double> m_held;
    std::size_t m_heldStart = 0;
    int m_heldFirst = 0;
    int m_nextRow = -1; // the row after the last block's
};
