/*
 * Gives a bundle its selection and statistics calls by handing each one, with its arguments
 * unchanged, to the ZBundleStatistics object that GetStatistics() returns. No checks are made
 * here: bad indexes, a missing scope and disabled statistics are dealt with by that object, and
 * its results come back as they are. GetStatistics() is asked anew on each call, so it must be
 * able to deliver the object whenever one of these methods is used.
 */
#include "DataBundles/ZBundleStatisticsBase.h"

#include "DataBundles/ZBundleStatistics.h"

bool ZBundleStatisticsBase::HasSelections() const
{
    return GetStatistics().HasSelections();
}

ZSelection ZBundleStatisticsBase::GetInputValueRangeSelection(int input, const ZDataValue& start,
                                                              const ZDataValue& stop) const
{
    return GetStatistics().GetInputValueRangeSelection(input, start, stop);
}

ZSelection ZBundleStatisticsBase::GetInputSelection(int input) const
{
    // The overload without bounds only looks: it makes no selection, while the two with bounds may
    // add one to the column's set.
    return GetStatistics().GetInputSelection(input);
}

ZSelection ZBundleStatisticsBase::GetInputSelection(int input, uint32_t first, uint32_t last) const
{
    // Plain integers as bounds, as in GetInputSelection(0, 2, 5), choose this overload and mean
    // rows 2 to 5, because a built-in conversion ranks above a user-defined one to ZDataValue.
    // Values must be passed as ZDataValue to reach the next overload.
    return GetStatistics().GetInputIndexRangeSelection(input, first, last);
}

ZSelection ZBundleStatisticsBase::GetInputSelection(int input, const ZDataValue& start,
                                                    const ZDataValue& stop) const
{
    // Gives the same result as GetInputValueRangeSelection with these arguments.
    return GetStatistics().GetInputValueRangeSelection(input, start, stop);
}

std::vector<ZSelection> ZBundleStatisticsBase::GetInputSelections(int input) const
{
    return GetStatistics().GetInputSelections(input);
}

void ZBundleStatisticsBase::RemoveSelection(int input, const QUuid& id)
{
    GetStatistics().RemoveSelection(input, id);
}

int ZBundleStatisticsBase::GetInputSelectionCount(int input) const
{
    return GetStatistics().GetInputSelectionCount(input);
}

bool ZBundleStatisticsBase::HasActiveInputSelection(int input) const
{
    return GetStatistics().HasActiveInputSelection(input);
}

ZData::DataError ZBundleStatisticsBase::GetInputSourceRange(int input, ZDataValue& minimum,
                                                            ZDataValue& maximum) const
{
    // The returned code has to be tested before the bounds are used, since a bad index leaves both
    // unwritten.
    return GetStatistics().GetInputSourceRange(input, minimum, maximum);
}

ZData::DataError ZBundleStatisticsBase::GetInputMeasurementRange(int input, ZDataValue& minimum,
                                                                 ZDataValue& maximum) const
{
    return GetStatistics().GetInputMeasurementRange(input, minimum, maximum);
}

ZData::DataError ZBundleStatisticsBase::GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                                          bool& noStatistics) const
{
    return GetStatistics().GetInputDataRange(input, minimum, maximum, noStatistics);
}

bool ZBundleStatisticsBase::GetInputStatisticsResult(int input, ZDataStatsResult& result) const
{
    return GetStatistics().GetInputStatisticsResult(input, result);
}

bool ZBundleStatisticsBase::GetInputStatisticsRange(int input, QList<ZPhysicalQuantity>& list)
{
    return GetStatistics().GetInputStatisticsRange(input, list);
}

void ZBundleStatisticsBase::RecalculateInputStatistics(int input)
{
    GetStatistics().RecalculateInputStatistics(input);
}

void ZBundleStatisticsBase::PublishInputStatistics(int input)
{
    GetStatistics().PublishInputStatistics(input);
}

void ZBundleStatisticsBase::SetInputStatisticsDisabled(int input, bool disabled)
{
    GetStatistics().SetInputStatisticsDisabled(input, disabled);
}

void ZBundleStatisticsBase::DisableStatistics()
{
    // Affects all inputs and later start requests, whereas SetInputStatisticsDisabled switches a
    // single input.
    GetStatistics().DisableStatistics();
}

void ZBundleStatisticsBase::SetInputStatisticsEnabled(int input, bool enabled)
{
    GetStatistics().SetInputStatisticsEnabled(input, enabled);
}

void ZBundleStatisticsBase::RequestInputStatistics(int input)
{
    // Ends in the same publishing step as PublishInputStatistics, so the answer arrives as an
    // event and not as a return value.
    GetStatistics().RequestInputStatistics(input);
}

void ZBundleStatisticsBase::StopAllInputStatistics()
{
    GetStatistics().StopAllInputStatistics();
}
