#pragma once

class ZLinearScaleValues;

// Fits the divisions of a linear axis's scale values to a grid another axis
// shows: count major divisions starting at division firstIndex. It searches
// the division sizes (stepping the table's index and exponent) until that
// window shows the last commanded range, then keeps the size it found with
// the grid's count, first division and minor count; the range itself stays.
// Also the two classifications the search and its callers share. Made for
// one call on the scale values it works on. GUI thread only.
//
// Every search loop is bounded by a multiple of the table's size.
class ZLinearScaleValuesAlignment
{
public:
    explicit ZLinearScaleValuesAlignment(ZLinearScaleValues& values) : m_values(values) {}

    // 1 when aligned; 0, changing nothing, for a reference zero class outside
    // 0-3, a count or first index that is not finite, an empty table, a range
    // entirely on the other side of zero from the reference, or a search that
    // lost the range.
    int Align(double count, double minorCount, double firstIndex, int referenceZeroClass);

    // Zero class of a range: 3 straddling zero with hi >= |lo|, 2 straddling
    // otherwise, 1 entirely negative, 0 entirely positive.
    static int ZeroClass(double low, double high);
    // How [cmin, cmax] relates to the window [first, last]: 0 inside, 1 above,
    // 5 below, 2/4 one end inside, 3 the window inside the range or otherwise.
    // The fraction is the share of the range's span the window shows.
    static int ViewClass(double cmin, double cmax, double first, double last, double* fraction = nullptr);

private:
    double SizeAt(int index, double exponent) const;

    // The search over the division sizes for one reference zero class.
    struct Search;

    ZLinearScaleValues& m_values;
};
