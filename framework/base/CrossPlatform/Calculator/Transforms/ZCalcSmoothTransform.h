#pragma once

// smooth(w, column): the column smoothed by the foundation's smoothing filter
// over an odd window of w rows around each row (shifted inwards at the ends of
// the data). The transform evaluates its argument at the rows of the window
// itself (also the row's own value, which the evaluator does not read for it)
// and keeps their values from row to row. Data shorter than the window passes
// unchanged.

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
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;

    int TransformWithEvaluator(ZCalcEvaluator& evaluator, CalcNode* argument, ZCalcEvalContext& context,
                               const CalcPoint& input, CalcPoint& output) override;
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
};
