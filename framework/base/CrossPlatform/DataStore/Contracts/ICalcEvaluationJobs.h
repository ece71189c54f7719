#pragma once

// The jobs that evaluate an expression away from the GUI thread (the
// calculation threads of the calculated column that shows the expression). An
// evaluation reads the expression's tree, symbols and bindings, so the
// expression stops these jobs before it changes any of them and lets them go
// on when it is done.
//
// The calculated column implements it and registers it with the expression it
// shows (ZCalculationSupport::ICalculationExpression::AddEvaluationJobs) while
// it holds the expression. Both operations are called on the GUI thread, in
// pairs, never nested for one expression.
class ICalcEvaluationJobs
{
public:
    virtual ~ICalcEvaluationJobs() = default;

    // Stops every job that evaluates the expression and returns only when none
    // runs any more: a job that is cut off must not still be reading the tree
    // when the change begins.
    virtual void StopEvaluationJobs() = 0;
    // The change is done; the jobs may run again.
    virtual void ResumeEvaluationJobs() = 0;
};
