#pragma once

#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>
#include <QUuid>

#include <vector>

class ZDataBundle;
class ZDataInput;
class ZDataStatsResult;
class ZSelection;

namespace ZData {
class ZDataStatsEventArgs;
} // namespace ZData

// The bundle's ranges, selection queries and the statistics of its inputs.
class ZBundleStatistics
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleStatistics(ZDataBundle& bundle);
    ZBundleStatistics(const ZBundleStatistics&) = delete;
    ZBundleStatistics& operator=(const ZBundleStatistics&) = delete;

    // Some input's column has a selection in the bundle's scope.
    bool HasSelections() const;
    // The user's value-range selection of the input's column in the bundle's
    // scope (a new one made in the column's set when it has none) set to
    // start..stop; not yet stored. Without id for a bad index or while the
    // bundle has no scope the manager knows.
    ZSelection GetInputValueRangeSelection(int input, const ZDataValue& start, const ZDataValue& stop) const;
    // The same for the user's index-range selection, set to rows first..last.
    ZSelection GetInputIndexRangeSelection(int input, uint32_t first, uint32_t last) const;
    // The user's selection of the input's column in the bundle's scope: the
    // first of its set that is not internal; the empty selection when there
    // is none (nothing is made), for a bad index or without a scope.
    ZSelection GetInputSelection(int input) const;
    // The selections of the input's column in the bundle's scope, in their
    // set's order; none for a bad index.
    std::vector<ZSelection> GetInputSelections(int input) const;
    // Removes the selection from its set; nothing for a bad index.
    void RemoveSelection(int input, const QUuid& id);
    // The number of non-internal selections of the input's column; 0 for a
    // bad index.
    int GetInputSelectionCount(int input) const;
    // Some selection of the input's column is active.
    bool HasActiveInputSelection(int input) const;
    // The input's source range, measurement range and statistics range
    // (ZDataInput's GetSourceRange, GetMeasurementRange, GetDataRange);
    // InputIndexInvalid for a bad index.
    ZData::DataError GetInputSourceRange(int input, ZDataValue& minimum, ZDataValue& maximum) const;
    ZData::DataError GetInputMeasurementRange(int input, ZDataValue& minimum, ZDataValue& maximum) const;
    ZData::DataError GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                       bool& noStatistics) const;
    // The input's statistics with its marks; false (result untouched) for a
    // bad index or an input without any.
    bool GetInputStatisticsResult(int input, ZDataStatsResult& result) const;
    // Min and Max over every value of the input, then its whole list; false
    // without a statistics object.
    bool GetInputStatisticsRange(int input, QList<ZPhysicalQuantity>& list);
    void RecalculateInputStatistics(int input);
    // The input's current result raised again as InputStatisticsChanged (an
    // input without statistics starts them and a full pass). Nothing once
    // statistics are disabled.
    void PublishInputStatistics(int input);
    // Turns one input's statistics off or on again; nothing once the
    // bundle's statistics are disabled.
    void SetInputStatisticsDisabled(int input, bool disabled);
    // Deletes every input's statistics object; inputs made later get none.
    void DisableStatistics();
    // Gives the input a statistics object reporting to the bundle when it
    // has none, and switches its statistics on or off; nothing once the
    // bundle's statistics are disabled.
    void SetInputStatisticsEnabled(int input, bool enabled);
    // Asks the input for its statistics: the answer comes as
    // InputStatisticsChanged (at once from a current result, else after the
    // pass this starts).
    void RequestInputStatistics(int input);
    // Stops every input's statistics computation.
    void StopAllInputStatistics();
    // Results are raised as InputStatisticsChanged.
    void OnStatisticsCalculated(ZDataInput& input, ZData::ZDataStatsEventArgs& args);
    // Gives the input statistics that follow this bundle, with the partner
    // input as the abscissae of the area (-1: none); nothing while
    // statistics are disabled.
    void StartInputStatistics(int input, int partner, bool includePreview);

private:
    // The column's first user selection of the type in the bundle's scope,
    // made in its set when it has none; a selection without id for a bad
    // index or while the bundle has no scope the manager knows (the callers
    // still give it their range: a kind may keep it as its working one).
    ZSelection UserSelectionOfType(int input, int type) const;

    friend class ZDataBundle;

    ZDataBundle& m_bundle;
    bool m_statisticsDisabled = false;
};
