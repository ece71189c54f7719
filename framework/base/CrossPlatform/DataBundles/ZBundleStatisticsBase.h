#pragma once

#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>
#include <QUuid>

#include <cstdint>
#include <vector>

class ZBundleStatistics;
class ZDataStatsResult;

// What a bundle tells of its inputs' selections, ranges and statistics,
// and the switches of their statistics, answered by the bundle's
// ZBundleStatistics. A kind that computes its own columns overrides the
// virtual ones. GUI thread.
class ZBundleStatisticsBase
{
public:
    virtual ~ZBundleStatisticsBase() = default;

    // ---- ranges, selections and statistics (ZBundleStatistics) ----
    // Some input's column has a selection in the bundle's scope.
    bool HasSelections() const;
    // The user's value-range selection of the input's column in the bundle's
    // scope (a new one made in the column's set when it has none) set to
    // start..stop; not yet stored. Without id for a bad index or while the
    // bundle has no scope the manager knows.
    ZSelection GetInputValueRangeSelection(int input, const ZDataValue& start, const ZDataValue& stop) const;
    // The input's selection in the bundle's scope: as it is (the first user
    // selection of the column, the empty selection when there is none), as
    // the user's index-range selection set to rows first..last, or as the
    // user's value-range selection set to start..stop; the two last are made
    // in the column's set when missing and are not yet updated there.
    virtual ZSelection GetInputSelection(int input) const;
    virtual ZSelection GetInputSelection(int input, uint32_t first, uint32_t last) const;
    virtual ZSelection GetInputSelection(int input, const ZDataValue& start, const ZDataValue& stop) const;
    // The selections of the input's column in the bundle's scope, in their
    // set's order; none for a bad index.
    virtual std::vector<ZSelection> GetInputSelections(int input) const;
    // Removes the selection from its set; nothing for a bad index.
    virtual void RemoveSelection(int input, const QUuid& id);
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
    virtual ZData::DataError GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                               bool& noStatistics) const;
    // The input's statistics with its marks; false (result untouched) for a
    // bad index or an input without any.
    virtual bool GetInputStatisticsResult(int input, ZDataStatsResult& result) const;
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
    // The statistics switch of one input (made when missing) and the request
    // whose answer comes as InputStatisticsChanged.
    void SetInputStatisticsEnabled(int input, bool enabled);
    void RequestInputStatistics(int input);
    // Stops every input's statistics computation.
    void StopAllInputStatistics();

protected:
    ZBundleStatisticsBase() = default;
    ZBundleStatisticsBase(const ZBundleStatisticsBase&) = delete;
    ZBundleStatisticsBase& operator=(const ZBundleStatisticsBase&) = delete;

private:
    // The bundle's collaborator that answers.
    virtual ZBundleStatistics& GetStatistics() const = 0;
};
