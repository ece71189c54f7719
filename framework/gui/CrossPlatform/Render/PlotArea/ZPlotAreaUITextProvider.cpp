/*
 * Maps numbers to the fixed English strings a plot area uses for undo steps and menus. Undo texts
 * are found by searching a numbered table, curve-fit names by indexing an array, and the offset
 * texts by a choice code that all four offset methods hand to one shared helper. Some strings come
 * back with %1 to %3 still in them, and the caller fills these with QString::arg. Nothing is
 * stored between calls, so the methods may be called in any order.
 */
#include "Render/PlotArea/ZPlotAreaUITextProvider.h"

#include <iterator>

namespace {

// Carries its number explicitly because the numbering has gaps (25 and 28 to 31 are absent), so a
// position in the table could not stand for the number.
struct NumberedText
{
    int number;
    const char* text;
};

// The numbers must stay equal to the Text enum in the header. Callers supply the arguments, so the
// placeholders are part of the contract: entry 2 takes two, entry 7 three.
constexpr NumberedText kTexts[] = {
    {1, "ZPA Create Dependent Axis with Data"},
    {2, "ZPA Change Independent Axis from '%1' to '%2'"},
    {3, "ZPA Change Independent Axis from '%1' to '%2'"},
    {4, "ZPA Linear Axis Creation"},
    {5, "ZPA Linear Axis Deletion"},
    {6, "ZPA Linear Axis Move"},
    {7, "ZPA Change Independent Axis Unit of Measure for '%1' from '%2' to '%3'"},
    {8, "ZPA Data Area Mousewheel Zoom"},
    {9, "ZPA Data Area Translate"},
    {10, "ZPA Hide Active Renderers"},
    {11, "ZPA Hide this user entered data set: %1"},
    {12, "ZPA Show this user entered data set: %1"},
    {13, "ZPA Lock this user entered data set: %1"},
    {14, "ZPA Unlock this user entered data set: %1"},
    {15, "ZPA Hide this run of data: %1"},
    {16, "ZPA Show this run of data: %1"},
    {17, "ZPA Lock this run of data: %1"},
    {18, "ZPA Unlock this run of data: %1"},
    {19, "ZPA Hide data stream: %1"},
    {20, "ZPA Show data stream: %1"},
    {21, "ZPA Lock data stream: %1"},
    {22, "ZPA Unlock data stream: %1"},
    {23, "ZPA Add Curve Fit: %1"},
    {24, "ZPA Remove Curve Fit: %1"},
    {26, "ZPA Show Curvefits for active data"},
    {27, "ZPA Hide Curvefits for active data"},
    {32, "ZPA Update Selected Statistics"},
    {33, "ZPA All Axes Scale Together"},
};

// Indexed by curve-fit type; 17 has no name.
constexpr const char* kCurveFitNames[] = {
    "ZPA CurvefitProportionalFit ",
    "ZPA CurvefitLinearFit ",
    "ZPA CurvefitQuadraticFit ",
    "ZPA CurvefitPolynomialFit ",
    "ZPA CurvefitPowerFit ",
    "ZPA CurvefitInverseFit ",
    "ZPA CurvefitInverseSquareFit ",
    "ZPA CurvefitInverseNth ",
    "ZPA CurvefitNaturalExponentialFit ",
    "ZPA CurvefitNaturalLogarithmicFit ",
    "ZPA CurvefitBase10ExponentialFit ",
    "ZPA CurvefitBase10LogarithmicFit ",
    "ZPA CurvefitInverseExponential ",
    "ZPA CurvefitSineFit ",
    "ZPA CurvefitSineSeries ",
    "ZPA CurvefitGaussian ",
    "ZPA CurvefitUserDefined ",
    "",
    "ZPA CubicFit ",
    "ZPA CurveFitNormalizedGaussian ",
    "ZPA CurveFitDampedSine ",
    "ZPA CurveFitWeightedLinear ",
    "ZPA CurveFitCosineSquared",
    "ZPA CurvefitInverseFitNoXOffset ",
    "ZPA CurvefitInverseSquareFitNoXOffset ",
};

// Choices 0, 1 and 2 select both, dependent and independent; any other value gives the caller's
// own fallback.
QString ByChoice(int choice, const char* both, const char* dependent, const char* independent,
                 const char* other)
{
    switch (choice) {
    case 0:
        return QString::fromLatin1(both);
    case 1:
        return QString::fromLatin1(dependent);
    case 2:
        return QString::fromLatin1(independent);
    default:
        return QString::fromLatin1(other);
    }
}

} // namespace

// A linear search by number, not by position: 26 finds the entry that follows 24, while 25 matches
// nothing and gives an empty string.
QString ZPlotAreaUITextProvider::GetUIText(int text) const
{
    for (const NumberedText& entry : kTexts) {
        if (entry.number == text)
            return QString::fromLatin1(entry.text);
    }
    return QString();
}

QString ZPlotAreaUITextProvider::GetCurveFitName(int type) const
{
    // The bound follows the table's size: with 25 names, 24 is the last valid type, and -1 or 25
    // gives an empty string.
    if (type < 0 || type >= int(std::size(kCurveFitNames)))
        return QString();
    return QString::fromLatin1(kCurveFitNames[type]);
}

QString ZPlotAreaUITextProvider::GetIncrementOffsetsText(int choice) const
{
    return ByChoice(choice, "ZPA Increment Both Dependent and Independent Offsets",
                    "ZPA Increment Dependent Offset", "ZPA Increment Independent Offset", "");
}

QString ZPlotAreaUITextProvider::GetRemoveOffsetsText(int choice) const
{
    // Unlike the other three offset texts, an unknown choice gives a visible message here instead
    // of an empty string.
    return ByChoice(choice, "ZPA Remove Both Dependent and Independent Offsets",
                    "ZPA Remove Dependent Offset", "ZPA Remove Independent Offset",
                    "ZPA Unexpected Axis for Offset");
}

QString ZPlotAreaUITextProvider::GetSetOffsetsText(int choice) const
{
    return ByChoice(choice, "ZPA Set Both Offsets to %1", "ZPA Set Dependent Offset to %1",
                    "ZPA Set Independent Offset to %1", "");
}

QString ZPlotAreaUITextProvider::GetIncrementOffsetsShortText(int choice) const
{
    return ByChoice(choice, "ZPA Increment Both Offsets", "ZPA Increment Dependent Offset",
                    "ZPA Increment Independent Offset", "");
}
