#pragma once

// The curve-fit bundle as its fit engine tells it about a fit. Owner's
// (GUI) thread.
class ICurveFitOwner
{
public:
    virtual ~ICurveFitOwner() = default;
    // The minimiser's evaluations of a fit that ran (0 for a closed-form line).
    virtual void OnFitProgress(int evaluations) = 0;
    // Every Start that began collecting ends with this, fitted or not.
    virtual void OnFitFinished() = 0;
};
