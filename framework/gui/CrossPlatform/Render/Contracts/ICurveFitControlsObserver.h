#pragma once

// Whoever presents a curve fit (a label, a panel) and wants to hear of it.
// GUI thread only.
class ICurveFitControlsObserver
{
public:
    virtual ~ICurveFitControlsObserver() = default;
    // The fit's values or texts changed.
    virtual void OnCurveFitChanged() = 0;
    // The controls are being destroyed; forget them.
    virtual void OnCurveFitControlsDestroyed() = 0;
    // The independent symbol and so the equation changed.
    virtual void OnCurveFitSymbolsChanged() = 0;
    virtual bool IsCurveFitQueryTrue(int query) = 0;
};
