/*
 * Forwards a data set's questions and reports to its container through two pointers to one object,
 * both fixed at construction. Most queries test the container pointer and fall back to a neutral
 * answer, while the streaming query and both reports go through the recording pointer. Only the
 * stop report changes the link's own state.
 */
#include "DataStore/DataSet/ZDataSetOwnerLink.h"

#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/IDataSetRecordingOwner.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZStringValue.h"

using ZData::DataError;

// The cast gives null for a null owner too, so testing m_recordingOwner alone is enough later.
ZDataSetOwnerLink::ZDataSetOwnerLink(IDataSetContainer* owner)
    : m_owner(owner), m_recordingOwner(dynamic_cast<IDataSetRecordingOwner*>(owner))
{
}

ZData::IDataMeasurement* ZDataSetOwnerLink::GetMeasurement() const
{
    return m_owner ? m_owner->GetContainerMeasurement() : nullptr;
}

ZDataToken& ZDataSetOwnerLink::GetDataToken(const QUuid& dataSetId, ZDataToken& token) const
{
    if (m_owner)
        token = m_owner->GetContainerToken();
    else
        token = ZDataToken::DefaultToken();
    // Set last, because the assignment above would overwrite it; the default token gets the id
    // too.
    token.SetDataSetID(dataSetId);
    return token;
}

bool ZDataSetOwnerLink::MatchesToken(const QUuid& dataSetId, const ZDataToken& token) const
{
    return m_owner && token.GetEUID() == m_owner->GetContainerEUID() && token.GetDataSetID() == dataSetId;
}

bool ZDataSetOwnerLink::GetOption() const
{
    return m_owner && m_owner->GetContainerSensorless();
}

double ZDataSetOwnerLink::GetValue(const QUuid& dataSetId) const
{
    return m_owner ? m_owner->GetContainerRunParameter(dataSetId) : 0.0;
}

bool ZDataSetOwnerLink::GetHardwareFlag(const QUuid& dataSetId) const
{
    return m_owner && m_owner->GetContainerHardwareFlag(dataSetId);
}

bool ZDataSetOwnerLink::GetState() const
{
    return m_owner && m_owner->GetContainerFlag();
}

bool ZDataSetOwnerLink::IsStreaming() const
{
    return m_recordingOwner && m_recordingOwner->IsStreaming();
}

bool ZDataSetOwnerLink::FormatNumber(const ZDataValue& number, ZStringValue& text) const
{
    if (!m_owner)
        return false;
    text = ZStringValue::FromValue(number, m_owner->GetContainerNumberFormatter());
    return true;
}

bool ZDataSetOwnerLink::GetPreferredColor(quint32& color) const
{
    // On false, color stays untouched and the caller picks its own.
    if (!m_owner || !m_owner->GetContainerUsePreferredColor())
        return false;
    color = m_owner->GetContainerColor();
    return true;
}

void ZDataSetOwnerLink::ReportStorageFailure(DataError error)
{
    // Other errors are ignored, so any result may be passed; each matching failure notifies again.
    if (m_recordingOwner &&
        (error == DataError::FileSystemError || error == DataError::StorageBufferOverflow))
        m_recordingOwner->NotifyStorageFailure();
}

void ZDataSetOwnerLink::ReportStopReached(bool reached)
{
    if (reached && m_recordingOwner && !m_stopNotified) {
        // Set before the call, so a nested report from inside it does not notify twice.
        m_stopNotified = true;
        m_recordingOwner->NotifyStopReached();
    }
}
