/*
 * Picks one axis's reaction to a new data range from its two locks. With neither lock set, the
 * range is included first and then again with the renderer's margins.
 */
#include "Render/PlotArea/ZAxisFollowing.h"

void ZAxisFollowing::Follow(IAxis& axis, double minimum, double maximum, bool hasValues, const Widen& widen)
{
    const bool translationLocked = axis.IsTranslationLocked();
    const bool scalingLocked = axis.IsScalingLocked();
    if (translationLocked && scalingLocked)
        return;
    const double lo = axis.GetMinimum();
    const double hi = axis.GetMaximum();
    const bool outside = minimum < lo || maximum > hi;
    if (translationLocked) {
        if (!outside)
            return;
        const double below = minimum < lo ? lo - minimum : 0.0;
        const double above = maximum > hi ? maximum - hi : 0.0;
        // Only the end with the larger overshoot moves. For an axis of 0 to 10 and data of -3 to
        // 12, below is 3 and above is 2, so the target is [-3, 10]; a tie goes to the upper end.
        if (below > above)
            axis.ScaleTowards(minimum, hi, below);
        else
            axis.ScaleTowards(lo, maximum, above);
        return;
    }
    if (scalingLocked) {
        if (outside && hasValues)
            axis.AutoScaleToIncludeRange(minimum, maximum);
        return;
    }
    if (hasValues)
        axis.AutoScaleToIncludeRange(minimum, maximum);
    // The margins depend on the axis's scale, so they are worked out only after the first include
    // has settled it.
    double low = minimum;
    double high = maximum;
    if (widen)
        widen(low, high);
    if (hasValues)
        axis.AutoScaleToIncludeRange(low, high);
}
