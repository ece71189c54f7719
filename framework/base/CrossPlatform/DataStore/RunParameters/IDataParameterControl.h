#pragma once

#include "DataStore/RunParameters/ZDataGroupParameterEventArgs.h"
#include "DataStore/RunParameters/ZDataParameterValueChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVector>
#include <cstdint>

namespace ZData {

// The run parameters of the experiment, reached by run number: names, values
// and the runs that exist. Used on the GUI thread; its events are raised there.
class IDataParameterControl
{
public:
    virtual ~IDataParameterControl() = default;

    virtual void SetParameterName(const QUuid& parameterId, const QString& name) = 0;
    virtual QString GetParameterName(const QUuid& parameterId) const = 0;
    virtual qint32 AddParameterDefinition(const QUuid& id, const QString& name, qint32 attributes) = 0;
    // Refuses protected and undefined parameters (4): this form cannot force.
    virtual qint32 SetRunParameterValue(uint32_t runNumber, const QUuid& parameterId,
                                        const QVariant& value) = 0;
    virtual qint32 GetRunParameterValue(QVariant& value, uint32_t runNumber,
                                        const QUuid& parameterId) const = 0;
    virtual QUuid GetParameterSetId(uint32_t runNumber) const = 0;
    virtual uint32_t GetRunNumber(const QUuid& setId) const = 0;
    virtual int GetParameterSetCount() const = 0;
    virtual bool RunNumberExists(uint32_t runNumber) const = 0;
    virtual QVector<uint32_t> GetRunNumbers() const = 0;
    // Run numbers whose sets match every (parameter id, value) pair.
    virtual QList<uint32_t> FindRuns(const QList<QPair<QUuid, QVariant>>& criteria) const = 0;

    ZEvent<IDataParameterControl&, ZDataParameterValueChangedEventArgs&> ParameterValueChanged;
    ZEvent<IDataParameterControl&, ZDataGroupParameterEventArgs&> GroupParameterAdded;
};

} // namespace ZData
