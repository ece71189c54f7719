#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

class ZDataInput;
class ZDataBundle;
class ZDataStatsResult;

// The statistics of a bundle input: the pass-throughs to its statistics
// object and the results the bundle reads.
class ZInputStatisticsLink
{
public:
    // Serves the input it is made for; the input owns it.
    explicit ZInputStatisticsLink(ZDataInput& input);
    ZInputStatisticsLink(const ZInputStatisticsLink&) = delete;
    ZInputStatisticsLink& operator=(const ZInputStatisticsLink&) = delete;

    // From the statistics (ZDataInputStatistics.cpp): their Min and Max when
    // both are valid numbers; ValueNotFound with the flag set otherwise.
    ZData::DataError GetDataRange(ZDataValue& minimum, ZDataValue& maximum, bool& noStatistics) const;
    // Makes the statistics object when missing and binds it to this input and
    // the partner column (the abscissae of the area; may be null). A frozen
    // input notes the request and makes the object when it thaws; so do the
    // next two.
    void StartStatistics(ZDataInput* partner);
    // The bundle whose selections and events the statistics follow; makes the
    // object when missing.
    void SetStatisticsBundle(ZDataBundle* bundle);
    void SetStatisticsDisabled(bool disabled);
    // The rest do nothing without a statistics object.
    void SetIncludePreviewValues(bool include);
    void CancelStatistics();
    void DeleteStatisticsWorker();
    // A full pass labelled with the source's name.
    void RecalculateStatistics();
    // Stops the worker and deletes the object; the input asks for none again.
    void DeleteStatistics();
    // The statistics with the input's marks: for a data set, a single-value
    // source, or the count of an index column; false (result untouched)
    // otherwise.
    bool GetStatsResult(ZDataStatsResult& result) const;
    // Hands the current result to the owner as a finished pass would; an
    // input without statistics starts them (unless frozen) and a full pass.
    void PublishStatistics();
    // Makes the statistics object a thawed input was asked for.
    void RestoreStatistics();

private:
    friend class ZDataInput;

    ZDataInput& m_input;
    // What the statistics object was asked for, kept while the input is
    // frozen and has none.
    bool m_statisticsWanted = false;
    ZDataInput* m_statisticsPartner = nullptr;
    ZDataBundle* m_statisticsBundle = nullptr;
    bool m_statisticsDisabled = false;
    bool m_statisticsIncludePreview = false;
};
