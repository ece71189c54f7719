#pragma once

// The jobs that evaluate an expression away from the GUI thread (the
// calculation thread of the calculated column that shows the expression). An
// evaluation writes stored values into the tree, values into symbols and state
// into transforms, and reads the bindings, so the expression stops these jobs
// before it changes any of them (a re-check, new options, a cleared or marked
// tree, new bindings, other symbols) and lets them go on when it is done.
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
    // runs any more, however long that takes: a job that is cut off must not
    // still be reading the tree when the change begins.
    virtual void StopEvaluationJobs() = 0;
    // The change is done; the jobs may run again.
    virtual void ResumeEvaluationJobs() = 0;
};
