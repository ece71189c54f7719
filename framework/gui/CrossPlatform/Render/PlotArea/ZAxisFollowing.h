#pragma once

#include <functional>

// How a renderer keeps newly arrived data in view on one axis, honouring the
// axis's translation and scaling locks. The axis is seen through a small
// interface so the policy can be checked against a recording axis.
class ZAxisFollowing
{
public:
    // The operations of an axis that following uses.
    class IAxis
    {
    public:
        virtual ~IAxis() = default;
        virtual double GetMinimum() const = 0;
        virtual double GetMaximum() const = 0;
        virtual bool IsTranslationLocked() const = 0;
        virtual bool IsScalingLocked() const = 0;
        // Rescales the axis towards the range [low, high] by the amount.
        virtual void ScaleTowards(double low, double high, double amount) = 0;
        virtual bool AutoScaleToIncludeRange(double low, double high) = 0;
    };

    // Widens [low, high] by the renderer's pixel margins at the axis's current
    // scale; false, and nothing changed, when no margin applies.
    using Widen = std::function<bool(double& low, double& high)>;

    // Brings [minimum, maximum] into view. hasValues says whether any real
    // value of this axis's quantity was seen; without it only a
    // translation-locked axis may still rescale.
    static void Follow(IAxis& axis, double minimum, double maximum, bool hasValues, const Widen& widen);
};
