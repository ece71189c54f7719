#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>
#include <QtGlobal>

namespace Zuzer {

class ICalibrationInfo;
class IDataStreamProvider;
class IMeasurement;
class ISensor;

// What the layers above the hardware may ask of one quantity a sensor
// delivers: its names and identity, units and display hints, timing, the
// constant it may hold, its flags, and its calibration. Used on the thread
// that polls the hardware (the GUI thread here).
class IMeasurementInfo
{
public:
    virtual QString GetName() const = 0;
    virtual QString GetShortName() const = 0;
    virtual QString GetSymbol() const = 0;
    // The label of the channel the measurement comes through; empty without a sensor.
    virtual QString GetChannelLabel() const = 0;
    virtual QString GetDescription() const = 0;
    // The user's name for it when there is one, else its name.
    virtual QString GetDisplayName() const = 0;
    virtual bool GetChannelFlag() const = 0;
    // Its id among its sensor's measurements.
    virtual int GetID() const = 0;
    // The generic measurement type; 1000 is a custom type named by GetMeasTypeName.
    virtual int GetMeasType() const = 0;
    virtual QString GetMeasTypeName() const = 0;
    virtual QUuid GetEUID() const = 0;
    virtual IDataStreamProvider* GetDataStreamProvider() = 0;
    // A new name raises the hardware manager's MeasurementNameChanged.
    virtual void SetName(const QString& name) = 0;
    virtual ISensor* GetSensor() const = 0;
    // Unit codes: group × 256 + index; 0x8000 a custom unit, -1 none.
    virtual int GetUnitType() const = 0;
    virtual int GetIndUnitType() const = 0;
    virtual int GetDefaultUnit() const = 0;
    // The units it may be shown in; true.
    virtual bool GetUnitList(QVector<int>& units) const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsAvailable() const = 0;
    // 6 for a measurement against the independent type 91, else 1.
    virtual int GetIndependentKind() const = 0;
    // Its values come one per sample period on the sample clock.
    virtual bool HasUniformTiming() const = 0;
    // Seconds between values; 0 when they do not come on a period.
    virtual double GetSamplePeriod() const = 0;
    virtual bool IsOnSampleGrid() const = 0;
    virtual double GetHundredthSamplePeriod() const = 0;
    virtual double GetMinimum() const = 0;
    virtual double GetMaximum() const = 0;
    virtual double GetTypicalMin() const = 0;
    virtual double GetTypicalMax() const = 0;
    virtual double GetEpsilon() const = 0;
    virtual double GetPrecision() const = 0;
    virtual double GetAccuracy() const = 0;
    virtual int GetOutputFormatMode() const = 0;
    // The value of a constant the measurement holds (a sensor constant); may
    // reach the sensor's own memory.
    virtual void SetValue(double value) = 0;
    virtual double GetValue() = 0;
    // The sensor constant it holds: 0 none, 1 speed of sound, 2 declination,
    // 3 RMS linear, 4 RMS resolution, 5 TDS constant.
    virtual int GetConstType() const = 0;
    virtual void ResetValueFromDatasheet() = 0;
    // The values (and their labels) the measurement offers to choose from;
    // true when there is at least one.
    virtual bool GetValues(QVector<double>& values, QStringList& labels, bool& hasCustom) const = 0;
    virtual bool IsUsable() const = 0;
    // A moving average over count values; below 2 none. False without a macro.
    virtual bool SetAveragingCount(int count) = 0;
    virtual void SetSwitchedOff(bool switchedOff) = 0;
    virtual bool IsSwitchedOn() const = 0;
    // Computed only as an input of other measurements: it raises no data.
    virtual bool IsInternal() const = 0;
    virtual bool IsISE() const = 0;
    virtual bool IsDefaultMeas() const = 0;
    virtual bool IsPreferredMeas() const = 0;
    virtual bool HasPreferredColor() const = 0;
    // As written in the datasheet; -1 for none.
    virtual qint32 GetPreferredColor() const = 0;
    virtual int GetMacroKind() const = 0;
    // While sampling the latest decoded value, otherwise a reading of the sensor.
    virtual double GetCurrentValue() = 0;
    virtual ICalibrationInfo* GetCalibrationInfo() = 0;
    // The measurement its value is computed from first; null when none.
    virtual IMeasurement* GetFirstInputMeasurement() const = 0;
    virtual ~IMeasurementInfo() = default;
};

} // namespace Zuzer
