/*
 * Fits one axis's divisions to another axis's grid by trial. Align checks its input and hands the
 * live state to a Search, whose Run picks a way of searching by the reference zero class and steps
 * the tick index and exponent through the scale values' own larger and smaller steps. The
 * candidate window is worked out afresh from that index and exponent whenever it is compared with
 * the last commanded range. Align then puts back the state it remembered and writes in the size
 * found together with the grid's count, first division and minor count.
 */
#include "Plot/ZLinearScaleValuesAlignment.h"

#include "Plot/ZLinearScaleValues.h"

#include <algorithm>
#include <cmath>

// An end lying on zero counts as straddling: 0 to 5 gives 3 and -5 to 0 gives 2, just as -2 to 5
// gives 3 and -5 to 2 gives 2.
int ZLinearScaleValuesAlignment::ZeroClass(double low, double high)
{
    if (low <= 0.0 && 0.0 <= high)
        return high >= std::fabs(low) ? 3 : 2;
    if (high < 0.0)
        return 1;
    return 0;
}

// Without overlap the fraction stays 0. For a range inside the window it exceeds 1 when the window
// is wider: 2 to 8 seen in 0 to 10 gives 10 / 6, about 1.67.
int ZLinearScaleValuesAlignment::ViewClass(double cmin, double cmax, double first, double last, double* fraction)
{
    const double span = cmax - cmin;
    const bool minInside = first <= cmin && cmin <= last;
    const bool maxInside = first <= cmax && cmax <= last;
    int viewClass = 3;
    double inView = 0.0;
    if (cmin > last) {
        viewClass = 1;
    } else if (cmax < first) {
        viewClass = 5;
    } else if (minInside && maxInside) {
        viewClass = 0;
        inView = (last - first) / span;
    } else if (cmin <= first && last <= cmax) {
        viewClass = 3;
        inView = (last - first) / span;
    } else if (minInside) {
        viewClass = 2;
        inView = (last - cmin) / span;
    } else if (maxInside) {
        viewClass = 4;
        inView = (cmax - first) / span;
    } else {
        inView = (last - first) / span;
    }
    if (fraction)
        *fraction = inView;
    return viewClass;
}

double ZLinearScaleValuesAlignment::SizeAt(int index, double exponent) const
{
    return m_values.SizeAt(index, exponent);
}

// Moves the tick index and exponent of the scale values until a window of
// count divisions starting at division firstIndex shows the commanded range.
struct ZLinearScaleValuesAlignment::Search
{
    const ZLinearScaleValuesAlignment& outer;
    // Bound to the scale values' own state, the one Larger and Smaller step, so Size, First and
    // Last follow each step at once.
    ZScaleState& state;
    double count;
    double firstIndex;
    double cmin;
    double cmax;
    int tableSize;

    // The candidate window of the current index and exponent.
    double Size() const { return outer.SizeAt(state.tickSettingsIndex, state.exponent); }
    double First() const { return Size() * firstIndex; }
    double Last() const { return First() + Size() * count; }
    int Class(double* fraction = nullptr) const { return ViewClass(cmin, cmax, First(), Last(), fraction); }
    void Larger() { outer.m_values.StepToLargerDivision(); }
    void Smaller() { outer.m_values.StepToSmallerDivision(); }

    // Steps one way for as long as the window shows no less of the range than before, and stops
    // early once the range is wholly inside or the window has reached the side named by stopClass.
    void Grow(int stopClass, bool larger)
    {
        const ZScaleState remembered = state;
        double fraction = 0.0;
        int viewClass = Class(&fraction);
        if (fraction >= 0.0) {
            for (int budget = tableSize * 5; budget > 0; --budget) {
                larger ? Larger() : Smaller();
                double next = 0.0;
                viewClass = Class(&next);
                if (viewClass == 0 || viewClass == stopClass || next < fraction)
                    break;
                fraction = next;
            }
        }
        // Reaching stopClass undoes the whole walk. Otherwise, unless the range is inside, the
        // last step was one too many and is taken back.
        if (viewClass == stopClass && stopClass != 0)
            state = remembered;
        else if (viewClass != 0)
            larger ? Smaller() : Larger();
    }

    // False when the value passed to the far side of the window.
    bool SearchValue(double v)
    {
        auto where = [&] { return v > Last() ? 1 : (v < First() ? 5 : 0); };
        int budget = tableSize * 50;
        const int start = where();
        // Ends on the smallest window still holding the value: with firstIndex 0, count 5 and v 8,
        // size 2 shows 0 to 10 and size 1 only 0 to 5, so one step back restores size 2.
        if (start == 0) {
            while (budget-- > 0 && where() == 0)
                Smaller();
            Larger();
            return true;
        }
        if (start == 1) {
            while (budget-- > 0 && where() == 1)
                Larger();
            return where() != 5;
        }
        // Growing divisions push the lower end of a window around zero further down, while a
        // window wholly above zero comes down only when they shrink.
        const bool grow = First() <= 0.0 && Last() >= 0.0;
        while (budget-- > 0 && where() == 5)
            grow ? Larger() : Smaller();
        return where() != 1;
    }

    // The mode is the reference's zero class. Only SearchValue can make this fail; the other
    // branches return true even when their step budget runs out.
    bool Run(int mode)
    {
        const int budget15 = tableSize * 15;
        if (mode == 0) {
            // The window starts at zero for every size, so only the upper end of the range needs
            // fitting.
            if (firstIndex == 0.0)
                return SearchValue(cmax);
            // Shrinks until the window lies below the range, then grows into it. With firstIndex
            // 2, count 4 and a range of 30 to 50, size 5 ends at 30; the next size, 10, shows 20
            // to 60 and holds the range.
            if (cmin > 0.0) {
                for (int b = budget15; b > 0 && cmin < Last(); --b)
                    Smaller();
                Grow(5, true);
            } else {
                for (int b = budget15; b > 0 && cmax > First(); --b)
                    Larger();
                Grow(1, false);
            }
            return true;
        }
        if (mode == 1) {
            // The window ends at zero here; this branch mirrors mode 0 with the two ends
            // exchanged.
            if (firstIndex + count == 0.0)
                return SearchValue(cmin);
            if (cmax < 0.0) {
                for (int b = budget15; b > 0 && cmax > First(); --b)
                    Smaller();
                Grow(1, true);
            } else {
                for (int b = budget15; b > 0 && cmin < Last(); --b)
                    Larger();
                Grow(5, false);
            }
            return true;
        }
        const int viewClass = Class();
        if (viewClass == 0) {
            for (int b = budget15; b > 0 && Class() == 0; --b)
                Smaller();
            Larger();
        } else if ((viewClass == 3 || viewClass == 4 || viewClass == 5) && firstIndex == 0.0 && cmin < 0.0) {
            // A window starting at zero can't reach a negative minimum at any size, so waiting for
            // class 0 would only use up the budget; the maximum alone is fitted.
            if (cmax < Last()) {
                for (int b = budget15; b > 0 && cmax < Last(); --b)
                    Smaller();
                Larger();
            } else {
                for (int b = budget15; b > 0 && cmax > Last(); --b)
                    Larger();
            }
        } else {
            for (int b = budget15; b > 0 && Class() != 0; --b)
                Larger();
        }
        return true;
    }
};

int ZLinearScaleValuesAlignment::Align(double count, double minorCount, double firstIndex, int referenceZeroClass)
{
    ZScaleState& state = m_values.m_state;
    if (referenceZeroClass < 0 || referenceZeroClass > 3 || m_values.m_tickSettings.isEmpty())
        return 0;
    if (!std::isfinite(count) || !std::isfinite(firstIndex))
        return 0;
    const double cmin = state.lastCommandedMinimum;
    const double cmax = state.lastCommandedMaximum;
    const int own = ZeroClass(cmin, cmax);
    if ((referenceZeroClass == 0 && own == 1) || (referenceZeroClass == 1 && own == 0))
        return 0;

    // Serves both outcomes: a failed search is undone with it, and a successful one starts its
    // final state from it.
    const ZScaleState before = state;
    Search search{*this, state, count, firstIndex, cmin, cmax, int(m_values.m_tickSettings.size())};
    if (!search.Run(referenceZeroClass)) {
        state = before;
        return 0;
    }
    const int index = state.tickSettingsIndex;
    const double exponent = state.exponent;
    // The search stepped the counts and sizes; only its index and exponent are
    // kept, the rest comes from the pattern.
    state = before;
    state.tickSettingsIndex = index;
    state.exponent = exponent;
    state.divisionSize = SizeAt(index, exponent);
    state.firstMajorValue = state.divisionSize * firstIndex;
    state.majorCount = std::clamp(count, 0.0, ZLinearScaleValues::kMajorCountLimit);
    state.minorCount = minorCount;
    return 1;
}
