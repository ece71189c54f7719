#pragma once

#include "DataStore/Contracts/ICalculationExpression.h"

class ZCalculationMeasurement;
class ZExpressionChangedEventArgs;

// Ties a calculated column to its expression: takes a new expression up
// (following its changes and giving it the column's evaluation jobs, setting
// the column's data group and form: a model range over one input, a model
// form, or runs), follows what the expression says of itself afterwards (a
// lost input, a replaced or rescoped tree, changed options), and stops and
// resumes the column's workers while the expression changes under them.
// GUI thread.
class ZCalcExpressionBinding
{
public:
    explicit ZCalcExpressionBinding(ZCalculationMeasurement& column) : m_column(column) {}

    // The column's expression becomes expression (or none); with rebuild
    // the outputs are computed anew, with keep stored and edited outputs
    // stay.
    void Assign(ZCalculationSupport::ICalculationExpression* expression, bool rebuild, bool keep);
    // The held expression changed as args tells.
    void FollowChange(ZExpressionChangedEventArgs& args);
    // The calculator's notice of a changed expression: a new one is taken
    // up, the held one read again, keeping edited and stored outputs.
    void FollowNotice(ZCalculationSupport::ICalculationExpression* expression);
    // Without a valid result the column stops computing and shows no data sets.
    void SetResultValid(bool valid);
    // The expression is about to change what the workers read: they stop.
    void StopJobs();
    // The change is done: what was stopped is computed again in full.
    void ResumeJobs();

private:
    void FollowOptionsChange(bool recalculate);

    ZCalculationMeasurement& m_column;
};
