#pragma once

#include <QList>
#include <QString>
#include <QUuid>

class QObject;

namespace Zuzer {
class IMeasurement;
}

namespace ZData {

// The sensor side of a sensor column: its sensor's name, the two qualifiers
// that make its display name distinguishable, and its hardware binding.
class ISensorMeasurement
{
public:
    virtual ~ISensorMeasurement() = default;

    virtual QString GetSensorName() const = 0;
    virtual bool HasSensorQualifier() const = 0;
    virtual void SetSensorQualifier(bool on) = 0;
    virtual bool HasSymbolQualifier() const = 0;
    virtual void SetSymbolQualifier(bool on) = 0;

    // The EUID of the real measurement a virtual column follows; null for a
    // real one.
    virtual QUuid GetRealMeasurementEUID() const = 0;
    // The EUID of the hardware sensor the column is bound to; null when none.
    virtual QUuid GetSensorEUID() const = 0;
    // The hardware measurement the column follows: bound when the hardware
    // announces or restores it, unbound when it goes. A failed bind answers false.
    virtual bool AttachHardwareMeasurement(Zuzer::IMeasurement* measurement) = 0;
    virtual void DetachHardwareMeasurement() = 0;
    virtual Zuzer::IMeasurement* GetHardwareMeasurement() const = 0;
    // Tells the column's followers that its hardware changed.
    virtual void RaiseSensorMeasurementEvent() = 0;
    virtual void SetSensorName(const QString& name) = 0;
    // Binds this column to the hardware measurement of another column; false
    // when it is bound already or the other has none.
    virtual bool AttachHardwareOf(ISensorMeasurement& real) = 0;
    // Appends the run ids of the column's data sets.
    virtual void CollectRunIds(QList<QUuid>& runIds) const = 0;
    // Registers (true) or unregisters (false) an object that follows the
    // column; the repository hands every live sensor column the same one.
    virtual void RegisterObject(QObject* object, bool registered) = 0;
};

} // namespace ZData
