/*
 * Carries one value change to the event handlers: the group, parameter and set it concerns, with
 * the value before and after. The values are held as members, so a handler can compare old and new
 * without asking the store. Only the run number can be altered after construction.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>
#include <QVariant>

namespace ZData {

// A value of one parameter set changed; the run number is 0 until the
// run-parameter manager fills it in.
class ZDataParameterValueChangedEventArgs : public ZEventArgs
{
public:
    ZDataParameterValueChangedEventArgs(qint32 groupId, const QUuid& parameterId, const QUuid& setId,
                                        quint32 runNumber, const QVariant& oldValue, const QVariant& newValue)
        : m_groupId(groupId), m_parameterId(parameterId), m_setId(setId), m_runNumber(runNumber),
          m_oldValue(oldValue), m_newValue(newValue)
    {
    }

    qint32 GetGroupId() const { return m_groupId; }
    QUuid GetParameterId() const { return m_parameterId; }
    QUuid GetSetId() const { return m_setId; }
    quint32 GetRunNumber() const { return m_runNumber; }
    // Has to be called before the event is raised, or handlers read the number given at
    // construction.
    void SetRunNumber(quint32 runNumber) { m_runNumber = runNumber; }
    QVariant GetOldValue() const { return m_oldValue; }
    QVariant GetNewValue() const { return m_newValue; }

private:
    qint32 m_groupId;
    QUuid m_parameterId;
    QUuid m_setId;
    quint32 m_runNumber;
    QVariant m_oldValue;
    QVariant m_newValue;
};

} // namespace ZData
