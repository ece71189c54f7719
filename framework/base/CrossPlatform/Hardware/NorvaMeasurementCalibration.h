#pragma once

#include "Hardware/Macros/PolynomialCalibrationSet.h"
#include "HardwareInterfaces/ICalibration.h"

class NorvaMacroSimpleCal;
class NorvaMeasurement;

// The calibration part of a measurement: its two-point points (the
// measurement's macro is a two-point calibration), its polynomial calibration
// set (held by the macro), the calibrations done inside the sensor (the Ysi
// kind) and the constant kind, with the 488-byte block in which a sensor
// keeps its calibrations. Changes of the polynomial corrections raise the
// hardware manager's PolynomialCalibrationChanged when heard. Embedded in its
// measurement; poll thread.
class NorvaMeasurementCalibration : public Zuzer::ICalibration
{
public:
    explicit NorvaMeasurementCalibration(NorvaMeasurement& measurement);
    NorvaMeasurementCalibration(const NorvaMeasurementCalibration&) = delete;
    NorvaMeasurementCalibration& operator=(const NorvaMeasurementCalibration&) = delete;
    ~NorvaMeasurementCalibration() = default;

    // ---- Zuzer::ICalibrationInfo ----
    int GetCalibrationType() const override;
    int GetCalibrationPointMode() const override;
    bool GetPoint1(double& x, double& y) const override;
    bool GetPoint2(double& x, double& y) const override;
    bool GetDefaultPoints(double& x1, double& y1, double& x2, double& y2) const override;
    bool CanSaveToSensor() const override;
    double GetCalibratedValue() override;
    Zuzer::IMeasurement* GetMeasurement() override;
    QString GetUnitName(bool ofFirstInput) const override;
    int GetActivePolynomialCalID() const override;
    bool GetUseRawValues() const override;
    int GetSensorSlotIDs(QVector<int>& ids) const override;
    int GetUserPolynomialCalIDs(QVector<int>& ids) const override;
    bool GetPolynomialCalName(int id, QString& name) const override;
    bool GetPolynomialCoefficients(int id, QVector<double>& coefficients) const override;
    bool GetPolynomialUnits(int id, int& independentUnit, int& dependentUnit) const override;
    bool GetPolynomialDateTime(int id, QDateTime& created) const override;

    // ---- Zuzer::ICalibration ----
    // A two-point calibration takes points whose raw values differ; a point
    // that would give the line no slope is refused.
    bool SetPoint1(double x, double y) override;
    bool SetPoint2(double x, double y) override;
    bool RestoreDefaultCalibration() override;
    bool SaveCalibrationToSensor() override;
    bool ClearCalibrationOnSensor() override;
    bool SetUseRawValuesOn() override;
    bool SetUseRawValuesOff() override;
    int AddPolynomialCal(const QString& name, const QVector<double>& coefficients, int independentUnit,
                         int dependentUnit, const QDateTime& created, bool makeActive,
                         int requestedId) override;
    bool SetActivePolynomialCal(int id) override;
    bool SetPolynomialCalName(int id, const QString& name) override;
    // False for a sensor slot, or when no correction has the id.
    bool RemovePolynomialCal(int id) override;
    bool AssignPolynomialCalToSensorSlot(int id, int slot) override;
    void SetMeasType(int type, const QString& customTypeName) override;
    void SetUnitType(int unitType) override;
    void SetCustomUnit(const QString& name) override;

    // ---- The sensor's block ----
    // Fills the sensor slots 0 to 3 from the sensor's block (and the points
    // of measurement 4 of a type-263 sensor); a block of another magic
    // changes nothing. False when it cannot be read, or is short.
    bool ReadPolynomialCalsFromSensor();
    // Writes slots 0 to 3 (and those points) into the sensor's block.
    bool WritePolynomialCalsToSensor();

    // The datasheet manager's unit conversion, for the set's Activate.
    PolynomialCalibrationSet::UnitConversion GetUnitConversion() const;

    // The sensor type whose block carries a two-point calibration's points,
    // and the measurement whose points they are.
    static constexpr int kPointsSensorType = 263;
    static constexpr int kPointsMeasurementId = 4;
    static constexpr int kUserCalibrationBlockSize = 488;

private:
    PolynomialCalibrationSet* GetSet() const;
    NorvaMacroSimpleCal* GetTwoPoint() const;
    // The sensor's interface is one whose sensors keep their calibrations.
    bool IsOnCalibratingInterface() const;
    // Ysi commands: one byte to the sensor's first channel.
    bool SendYsiCommand(char command);
    void RaiseChanged(int kind, int first, int second);

    NorvaMeasurement& m_measurement;
};
