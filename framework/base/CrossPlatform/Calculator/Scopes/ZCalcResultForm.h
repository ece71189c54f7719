#pragma once

// What the check result of a line's expression tells the calculated sources
// about the form of its result: a constant (and whether it is valid), a
// model range (its bounds and steps, continuous or unbounded), a series, the
// widest smoothing window, the index range filters and even derivatives
// need, whether the result is made over whole data sets, whether it is
// defined, and the number format a constant or a range's bounds give.
// Reads the expression (may be null: an empty line answers false/neutral)
// and keeps nothing.

class ZCalcExpression;
class ZDataValue;
class ZNumberFormatter;

class ZCalcResultForm
{
public:
    explicit ZCalcResultForm(const ZCalcExpression* expression) : m_expression(expression) {}

    // A result that reads no column, model range or transform: its value
    // (empty unless the check folded it) and whether its status is acceptable.
    bool GetConstantResult(bool& valid, ZDataValue& value) const;
    // A model range: whether it is continuous (f10) or unbounded (f20).
    bool GetCheckFlags(bool& f10, bool& f20) const;
    bool GetSeriesFlags(bool& f10, bool& f20) const;
    bool IsDefined() const;
    // The widest smoothing window; false without one.
    bool GetCheckValue(int& window) const;
    // Filters (single) and even derivatives need whole index ranges; first
    // and second are the look-back and look-ahead.
    bool GetIndexRange(bool& single, int& first, int& second) const;
    bool GetIndexFlags(bool& f4000, bool& f2000) const;
    // The model range's bounds with its step (byStep) or its count of steps.
    bool GetModelRange(bool& byStep, double& start, double& end, double& step, int& count) const;
    // The format of the significant digits a constant or a model range is written with.
    bool GetNumberFormat(ZNumberFormatter& format) const;

private:
    const ZCalcExpression* m_expression;
};
