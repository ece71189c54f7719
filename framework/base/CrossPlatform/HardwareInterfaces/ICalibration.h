#pragma once

#include "HardwareInterfaces/ICalibrationInfo.h"

namespace Zuzer {

// A measurement's calibration with its setters: the two points, storing in
// the sensor, the polynomial corrections and the measurement's type and unit.
// Changes of the polynomial corrections raise the hardware manager's
// PolynomialCalibrationChanged. Not deleted through this interface.
class ICalibration : public ICalibrationInfo
{
public:
    virtual bool SetPoint1(double x, double y) = 0;
    virtual bool SetPoint2(double x, double y) = 0;
    virtual bool RestoreDefaultCalibration() = 0;
    virtual bool SaveCalibrationToSensor() = 0;
    virtual bool ClearCalibrationOnSensor() = 0;
    virtual bool SetUseRawValuesOn() = 0;
    virtual bool SetUseRawValuesOff() = 0;
    // The id the correction was stored under; 0 when it could not be.
    virtual int AddPolynomialCal(const QString& name, const QVector<double>& coefficients,
                                 int independentUnit, int dependentUnit, const QDateTime& created,
                                 bool makeActive, int requestedId) = 0;
    virtual bool SetActivePolynomialCal(int id) = 0;
    virtual bool SetPolynomialCalName(int id, const QString& name) = 0;
    virtual bool RemovePolynomialCal(int id) = 0;
    // A copy of the user's correction into sensor slot 0 to 3 (id -1 empties
    // the slot), written to the sensor.
    virtual bool AssignPolynomialCalToSensorSlot(int id, int slot) = 0;
    virtual void SetMeasType(int type, const QString& customTypeName) = 0;
    virtual void SetUnitType(int unitType) = 0;
    virtual void SetCustomUnit(const QString& name) = 0;

protected:
    ~ICalibration() = default;
};

} // namespace Zuzer
