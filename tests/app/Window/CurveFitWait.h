#pragma once

#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "support/WaitUntil.h"

// Waits until a fit shown by the display item has ended and, when it
// succeeded, its fitted values and results have reached the item: the item
// learns the fit's status before its values. Answers whether the fit ended
// in time.
inline bool WaitForFitToEnd(const ZCurveFitDisplayItem& fit, int timeoutMs = 10000)
{
    return WaitUntil(
        [&fit] {
            return fit.GetFitStatus() != ZCurveFitDisplayItem::FitRunningStatus &&
                   (fit.AreResultsValid() || !fit.IsFitSuccessful());
        },
        timeoutMs);
}
