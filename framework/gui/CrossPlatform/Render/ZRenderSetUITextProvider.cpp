/*
 * Turns a text number into its fixed string by searching one constant table from the top. The
 * strings come back as they stand, with their placeholders still open for the caller to fill.
 */
#include "Render/ZRenderSetUITextProvider.h"

#include <iterator>

namespace {

struct NumberedText
{
    int number;
    const char* text;
};

// The numbers are what callers pass, so an entry must keep its number. %1 to %3 are QString::arg
// places, and the L in %L2 asks for a localized number: text 21 takes a name and then a count.
constexpr NumberedText kTexts[] = {
    {1, "ZRS Unknown Dependent Axis"},
    {2, "ZRS Unknown Independent Axis"},
    {3, "ZRS Error: Dependent Axis Not Available"},
    {4, "ZRS Error: Independent Axis Not Available"},
    {5, "ZRS Error: Plot Area Not Available"},
    {6, "ZRS UICommandToAdjustScalesToFitData"},
    {7, "ZRS Unknown Data Source"},
    {8, "ZRS Render Set Creation"},
    {9, "ZRS Render Set Deletion"},
    {10, "ZRS Change Dependent Axis from '%1' to '%2'"},
    {11, "ZRS Change Dependent QuickCalc from '%1' to '%2'"},
    {12, "ZRS Add '%1' QuickCalc:'%2'"},
    {13, "ZRS Remove '%1' QuickCalc:'%2'"},
    {14, "ZRS Change Dependent Axis from '%1' (Showing %L2 Data Sets) to '%3'"},
    {15, "ZRS Change Independent Axis from '%1' to '%2'"},
    {16, "ZRS Change Independent Axis from '%1' (Showing %L2 Data Sets) to '%3'"},
    {17, "ZRS Change Graph Mode: DoNotAddNewDataSetsAutomatically"},
    {18, "ZRS Change Graph Mode: Show Latest Data Set Only"},
    {19, "ZRS Change Graph Mode: Show ALL Data Sets"},
    {20, "ZRS Render Set Adding %1, Data Set %2 ONLY"},
    {21, "ZRS Render Set Adding Data For %1, %L2 Data Sets"},
    {22, "ZRS Render Set Adding %1"},
    {23, "ZRS Render Set Removing %1, Data Set %2 ONLY"},
    {24, "ZRS Render Set Removing Data For %1, %L2 Data Sets"},
    {25, "ZRS Render Set Removing %1"},
    {26, "ZRS Change Dependent Axis Unit of Measure for '%1' from '%2' to '%3'"},
    {27, "ZRS Unknown Data Source"},
    {28, ""},
};

} // namespace

QString ZRenderSetUITextProvider::GetUIText(int text) const
{
    for (const NumberedText& entry : kTexts) {
        // The first entry with the number wins, so numbers must stay unique.
        if (entry.number == text)
            return QString::fromLatin1(entry.text);
    }
    // A number outside the table, such as 0 or 29, gives a null string.
    return QString();
}
