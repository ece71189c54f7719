#pragma once

#include "DataStore/Values/ZDataCodes.h"

#include <QUuid>

class IDataSetContainer;
class IDataSetRecordingOwner;
class ZDataToken;
class ZDataValue;
class ZStringValue;

namespace ZData {
class IDataMeasurement;
} // namespace ZData

// What a data set asks of the container that holds it (its column's token,
// number format, options and state) and what it reports to the container's
// recording side (a store that could not grow, the stop value reached). A
// data set without container gets null, no match, false and 0.0, and its
// reports go nowhere. The questions may come from any thread the container
// answers on; the reports are made on the thread that changed the samples.
class ZDataSetOwnerLink
{
public:
    explicit ZDataSetOwnerLink(IDataSetContainer* owner);
    ZDataSetOwnerLink(const ZDataSetOwnerLink&) = delete;
    ZDataSetOwnerLink& operator=(const ZDataSetOwnerLink&) = delete;

    IDataSetContainer* GetOwner() const { return m_owner; }

    ZData::IDataMeasurement* GetMeasurement() const;
    // The container's column token with the data set's id; without container
    // the default token, which names no source.
    ZDataToken& GetDataToken(const QUuid& dataSetId, ZDataToken& token) const;
    // Whether the token names the container's source and the data set.
    bool MatchesToken(const QUuid& dataSetId, const ZDataToken& token) const;
    bool GetOption() const;
    double GetValue(const QUuid& dataSetId) const;
    bool GetHardwareFlag(const QUuid& dataSetId) const;
    // The container's state flag that goes with announced changes.
    bool GetState() const;
    bool IsStreaming() const;
    // The text of a number in the container's number format; false without
    // container.
    bool FormatNumber(const ZDataValue& number, ZStringValue& text) const;
    // The colour the container prefers for new symbols; false when it has
    // none (or there is no container).
    bool GetPreferredColor(quint32& color) const;

    // A failed write of a file-backed or full store goes to the recording side.
    void ReportStorageFailure(ZData::DataError error);
    // The first time the stop value is reached, the recording side is told;
    // later reaches are not told again.
    void ReportStopReached(bool reached);

private:
    IDataSetContainer* m_owner = nullptr;
    // The container's recording side, when it has one.
    IDataSetRecordingOwner* m_recordingOwner = nullptr;
    bool m_stopNotified = false;
};
