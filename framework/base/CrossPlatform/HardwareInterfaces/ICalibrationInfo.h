#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

namespace Zuzer {

class IMeasurement;

// What may be asked of a measurement's calibration: its kind, the points of a
// two-point calibration, and the polynomial corrections of a calibration set
// (ids 0 to 3 are the four slots in the sensor's own memory, larger ids the
// user's). Not deleted through this interface. Used on the thread that polls
// the hardware.
class ICalibrationInfo
{
public:
    // The kinds GetCalibrationType answers.
    enum Kind
    {
        KindNone = 0,
        KindTwoPointUser = 1,
        KindTwoPointFactory = 8,
        KindPolynomialSet = 48,
        KindYsi = 128,
        KindConstant = 256
    };

    virtual int GetCalibrationType() const = 0;
    // How the user enters the points: 0 to 3.
    virtual int GetCalibrationPointMode() const = 0;
    virtual bool GetPoint1(double& x, double& y) const = 0;
    virtual bool GetPoint2(double& x, double& y) const = 0;
    virtual bool GetDefaultPoints(double& x1, double& y1, double& x2, double& y2) const = 0;
    virtual bool CanSaveToSensor() const = 0;
    virtual double GetCalibratedValue() = 0;
    virtual IMeasurement* GetMeasurement() = 0;
    // The name of the measurement's unit, or of its first input's.
    virtual QString GetUnitName(bool ofFirstInput) const = 0;
    virtual int GetActivePolynomialCalID() const = 0;
    virtual bool GetUseRawValues() const = 0;
    // The sensor's slots 0 to 3; their number, 0 without a calibration set.
    virtual int GetSensorSlotIDs(QVector<int>& ids) const = 0;
    // The ids above the sensor's slots, ascending; their number.
    virtual int GetUserPolynomialCalIDs(QVector<int>& ids) const = 0;
    virtual bool GetPolynomialCalName(int id, QString& name) const = 0;
    virtual bool GetPolynomialCoefficients(int id, QVector<double>& coefficients) const = 0;
    virtual bool GetPolynomialUnits(int id, int& independentUnit, int& dependentUnit) const = 0;
    virtual bool GetPolynomialDateTime(int id, QDateTime& created) const = 0;

protected:
    ~ICalibrationInfo() = default;
};

} // namespace Zuzer
