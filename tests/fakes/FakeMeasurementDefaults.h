/*
 * Gives fakes a fixed answer for each measurement query, so that they implement only what a test
 * looks at. The template derives from the interface it is given, and each function overrides one
 * of that interface, so Base has to declare all of them. Functions that Base adds beyond these
 * stay for the derived fake, as FakeMacroOwner does with RaiseNewData. Setters drop their argument
 * and nothing is stored, so a getter answers the same after a set.
 */
#pragma once

#include "HardwareInterfaces/IMeasurement.h"

// Neutral answers to every query of a hardware measurement, for fakes that
// care about a few: derive from FakeMeasurementDefaults<the interface> and
// override what the test needs. No names, units or colour, not calibrated,
// switched on and usable.
template <class Base> class FakeMeasurementDefaults : public Base
{
public:
    QString GetName() const override { return QString(); }
    QString GetShortName() const override { return QString(); }
    QString GetSymbol() const override { return QString(); }
    QString GetChannelLabel() const override { return QString(); }
    QString GetDescription() const override { return QString(); }
    // Goes through the virtual GetName, so a fake that overrides only the name gets a matching
    // display name: FakeMacroOwner with id 3 answers "Measurement 3" to both.
    QString GetDisplayName() const override { return this->GetName(); }
    bool GetChannelFlag() const override { return false; }
    int GetID() const override { return 0; }
    int GetMeasType() const override { return 0; }
    QString GetMeasTypeName() const override { return QString(); }
    QUuid GetEUID() const override { return QUuid(); }
    // Null here, so a fake whose user needs a stream has to override it, as FakeMacroOwner does.
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return nullptr; }
    void SetName(const QString&) override {}
    Zuzer::ISensor* GetSensor() const override { return nullptr; }
    int GetUnitType() const override { return -1; }
    int GetIndUnitType() const override { return -1; }
    int GetDefaultUnit() const override { return -1; }
    bool GetUnitList(QVector<int>& units) const override
    {
        // Clearing first keeps units from an earlier call out of the result; the answer is a
        // successful but empty list.
        units.clear();
        return true;
    }
    bool IsVisible() const override { return true; }
    bool IsAvailable() const override { return true; }
    int GetIndependentKind() const override { return 1; }
    bool HasUniformTiming() const override { return true; }
    // Zero although the timing counts as uniform; a fake whose times are worked out from the
    // period must supply its own.
    double GetSamplePeriod() const override { return 0.0; }
    bool IsOnSampleGrid() const override { return true; }
    double GetHundredthSamplePeriod() const override { return 0.0; }
    double GetMinimum() const override { return 0.0; }
    double GetMaximum() const override { return 0.0; }
    double GetTypicalMin() const override { return 0.0; }
    double GetTypicalMax() const override { return 0.0; }
    double GetEpsilon() const override { return 1e-6; }
    double GetPrecision() const override { return 2.0; }
    double GetAccuracy() const override { return 1.0; }
    int GetOutputFormatMode() const override { return 1; }
    void SetValue(double) override {}
    double GetValue() override { return 0.0; }
    int GetConstType() const override { return 0; }
    void ResetValueFromDatasheet() override {}
    // Returns false and leaves all three output arguments as the caller had them.
    bool GetValues(QVector<double>&, QStringList&, bool&) const override { return false; }
    bool IsUsable() const override { return true; }
    bool SetAveragingCount(int) override { return false; }
    // Ignored: IsSwitchedOn keeps answering true after SetSwitchedOff(true).
    void SetSwitchedOff(bool) override {}
    bool IsSwitchedOn() const override { return true; }
    bool IsInternal() const override { return false; }
    bool IsISE() const override { return false; }
    bool IsDefaultMeas() const override { return false; }
    bool IsPreferredMeas() const override { return false; }
    bool HasPreferredColor() const override { return false; }
    qint32 GetPreferredColor() const override { return -1; }
    int GetMacroKind() const override { return -1; }
    double GetCurrentValue() override { return 0.0; }
    Zuzer::ICalibrationInfo* GetCalibrationInfo() override { return nullptr; }
    Zuzer::IMeasurement* GetFirstInputMeasurement() const override { return nullptr; }
    Zuzer::ICalibration* GetCalibration() override { return nullptr; }
};
