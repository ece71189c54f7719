#pragma once

#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/NorvaMeasurementCalibration.h"
#include "HardwareInterfaces/IDataStreamProvider.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <memory>

class DatasheetManager;
class INorvaMeasurementSensor;
class INorvaSensorDevice;
class NorvaMeasurementMacro;
class QDomElement;

// One quantity a sensor delivers (a position, a velocity, a temperature, a
// constant such as the speed of sound) as one "Measurement" element of the
// sensor's datasheet describes it: its names and identity, units and display
// hints, flags, and the macro that decodes its values. The last station of
// every sample: the macro's sample buffer hands the decoded pairs to
// RaiseNewData, which raises NewData on the measurement's data stream (during
// the manager's poll its NorvaPollContext holds the event until the
// manager's lock is released). Its
// calibration is a part of its own (GetCalibration).
//
// The sensor creates, owns and deletes its measurements; a measurement owns
// its macro from LoadDatasheet on. Everything runs on the thread that polls
// the hardware (the GUI thread here); no lock is taken, and the process-wide
// texts and new-data pause below belong to that thread too.
class NorvaMeasurement : public INorvaMacroOwner, public Zuzer::IDataStreamProvider
{
public:
    // The sensor constants a measurement may hold (GetConstType).
    enum ConstType
    {
        ConstNone = 0,
        ConstSpeedOfSound = 1,
        ConstDeclination = 2,
        ConstRMSLinear = 3,
        ConstRMSResolution = 4,
        ConstTDS = 5
    };
    static constexpr int kCustomMeasType = 1000;
    static constexpr int kCustomUnit = 0x8000;
    static constexpr int kNoUnit = -1;
    static constexpr qint32 kNoColor = -1;
    // The independent type of measurements against something other than time.
    static constexpr int kOtherIndependentType = 91;

    // The datasheet manager names the measurement's units, types and texts;
    // it must outlive the measurement.
    explicit NorvaMeasurement(DatasheetManager& datasheets);
    ~NorvaMeasurement() override;
    NorvaMeasurement(const NorvaMeasurement&) = delete;
    NorvaMeasurement& operator=(const NorvaMeasurement&) = delete;

    // ---- Zuzer::IMeasurementInfo ----
    QString GetName() const override { return m_name; }
    QString GetShortName() const override { return m_shortName; }
    QString GetSymbol() const override { return m_symbol; }
    QString GetChannelLabel() const override;
    QString GetDescription() const override { return m_description; }
    QString GetDisplayName() const override { return m_customName.isEmpty() ? m_name : m_customName; }
    bool GetChannelFlag() const override;
    int GetID() const override { return m_id; }
    int GetMeasType() const override { return m_measType; }
    QString GetMeasTypeName() const override;
    QUuid GetEUID() const override { return m_euid; }
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return this; }
    void SetName(const QString& name) override;
    Zuzer::ISensor* GetSensor() const override;
    int GetUnitType() const override { return m_unitType; }
    int GetIndUnitType() const override { return m_indUnitType; }
    int GetDefaultUnit() const override { return m_defaultUnit; }
    bool GetUnitList(QVector<int>& units) const override;
    bool IsVisible() const override { return m_visible; }
    bool IsAvailable() const override { return m_available; }
    int GetIndependentKind() const override { return m_indMeasType == kOtherIndependentType ? 6 : 1; }
    bool HasUniformTiming() const override;
    double GetSamplePeriod() const override;
    bool IsOnSampleGrid() const override;
    double GetHundredthSamplePeriod() const override;
    double GetMinimum() const override { return m_minimum; }
    double GetMaximum() const override { return m_maximum; }
    double GetTypicalMin() const override { return m_typicalMin; }
    double GetTypicalMax() const override { return m_typicalMax; }
    double GetEpsilon() const override { return m_epsilon; }
    double GetPrecision() const override { return m_precision; }
    double GetAccuracy() const override { return m_accuracy; }
    int GetOutputFormatMode() const override { return m_outputFormatMode; }
    void SetValue(double value) override;
    double GetValue() override;
    int GetConstType() const override { return m_constType; }
    void ResetValueFromDatasheet() override;
    bool GetValues(QVector<double>& values, QStringList& labels, bool& hasCustom) const override;
    bool IsUsable() const override;
    bool SetAveragingCount(int count) override;
    void SetSwitchedOff(bool switchedOff) override { m_switchedOff = switchedOff; }
    bool IsSwitchedOn() const override { return !m_switchedOff; }
    bool IsInternal() const override { return m_internal; }
    bool IsISE() const override { return m_isISE; }
    bool IsDefaultMeas() const override { return m_isDefaultMeas; }
    bool IsPreferredMeas() const override { return m_isPreferredMeas; }
    bool HasPreferredColor() const override { return m_hasPreferredColor; }
    qint32 GetPreferredColor() const override { return m_preferredColor; }
    int GetMacroKind() const override;
    double GetCurrentValue() override;
    Zuzer::ICalibrationInfo* GetCalibrationInfo() override { return &m_calibration; }
    Zuzer::IMeasurement* GetFirstInputMeasurement() const override;

    // ---- Zuzer::IMeasurement ----
    Zuzer::ICalibration* GetCalibration() override { return &m_calibration; }
    bool IsHidden() const { return m_hidden; }

    // ---- INorvaMeasurement, INorvaMacroOwner ----
    void ConfigureSampleBuffer(int capacity, bool batch) override;
    void ApplyTriggerWindow() override;
    // Raises NewData with the pairs only when the measurement is not internal,
    // available, switched on, not paused (CaptureNewDataPause) and heard;
    // otherwise the pairs are dropped.
    void RaiseNewData(const double* pairs, int count) override;
    void MarkFrameComplete() override;
    // Its sensor's host: what the measurement, its calibration and its macro
    // ask of the hardware manager and report to it; null without a sensor or
    // when the sensor has none.
    INorvaSensorHost* GetSensorHost() const override;

    // ---- Its sensor and datasheet ----
    // Set by the sensor right after construction; not owned.
    void SetSensor(INorvaMeasurementSensor* sensor) { m_sensor = sensor; }
    INorvaMeasurementSensor* GetSensorModel() const { return m_sensor; }
    DatasheetManager& GetDatasheetManager() const { return m_datasheets; }
    // Reads the measurement's element of the sensor datasheet and builds its
    // macro; true.
    bool LoadDatasheet(const QDomElement& element);
    // Null before LoadDatasheet.
    NorvaMeasurementMacro* GetMacro() const { return m_macro.get(); }

    // ---- The saved "Measurement" element ----
    // Writes the id, name, EUID, the state of an ISE measurement, the value
    // of a constant, the sign change and the polynomial calibrations; true.
    // (A constant's value may be read from the sensor.)
    bool Save(QDomElement element);
    // Reads back what Save wrote (the name only while stored names are read);
    // true.
    bool Load(const QDomElement& element);

    // ---- Flags the sensor sets ----
    void SetAvailable(bool available) { m_available = available; }
    void SetInternal(bool internal) { m_internal = internal; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetDefaultMeas(bool isDefault) { m_isDefaultMeas = isDefault; }
    void SetPreferredMeas(bool isPreferred) { m_isPreferredMeas = isPreferred; }

    // ---- Preferred colour: each raises PreferredColorChanged when heard ----
    void SetHasPreferredColor(bool hasColor);
    void SetPreferredColor(qint32 color);
    void SetPreferredColorState(bool hasColor, qint32 color);

    // ---- Ranges and digits ----
    // The position of the value among the offered values (exact equality);
    // -1 when the measurement is no range or the value is not offered.
    int GetRangeIndex();
    // When the range measurement is this measurement's range source: the
    // precision becomes the digit count at the index, and
    // NumFmtDigitsCountChanged is raised when heard.
    void ApplyRangeDigits(NorvaMeasurement* rangeMeasurement, int index, double value);
    const QVector<int>& GetRangeDigitCounts() const { return m_rangeDigitCounts; }
    int GetRangeSourceId() const { return m_rangeSourceId; }
    bool IsRange() const { return m_isRange; }

    // ---- Calibration fields ----
    // The offset of the linear calibration of an "OffsetZero" measurement; 0 otherwise.
    double GetOffsetValue() const;
    // Gain 1 and the offset, for an "OffsetZero" measurement.
    void SetOffsetValue(double offset);
    bool ReadPolynomialCalsFromSensor() { return m_calibration.ReadPolynomialCalsFromSensor(); }
    bool WritePolynomialCalsToSensor() { return m_calibration.WritePolynomialCalsToSensor(); }
    bool IsYsiCalibration() const { return m_ysiCalibration; }
    bool IsConstantCalibration() const { return m_constantCalibration; }
    int GetCalibrationSourceId() const { return m_calibrationSourceId; }
    bool IsOffsetZero() const { return m_offsetZero; }
    bool IsStoreValueOnSensor() const { return m_storeValueOnSensor; }
    bool IsPhotogateSpacing() const { return m_isPhotogateSpacing; }
    int GetOrdinal() const { return m_ordinal; }
    QString GetCustomUnitName() const { return m_customUnitName; }
    QString GetCustomTypeName() const { return m_customTypeName; }
    void SetMeasType(int type, const QString& customTypeName);
    void SetUnitType(int unitType);
    void SetCustomUnit(const QString& name);

    // The macro's pairs do (not) come one per sample period.
    void SetMacroUniformTiming(bool uniform);

    // ---- Process-wide ----
    // The unit name of a measurement without a unit.
    static void SetNoUnitText(const QString& text);
    static QString GetNoUnitText();
    // The name of an unnamed sensor calibration slot; "%1" is the slot id.
    static void SetSensorSlotNameTemplate(const QString& text);
    static QString GetSensorSlotNameTemplate();
    // Copies the new-data pause of the hardware manager behind host (none
    // when null), which takes effect from the next run on: while it is set no
    // measurement raises NewData.
    static void CaptureNewDataPause(const INorvaSensorHost* host);
    static bool IsNewDataPaused();

private:
    void RaisePreferredColorChanged(bool oldHasColor, qint32 oldColor);
    // The sensor's interface and first channel number, when it has both.
    INorvaSensorDevice* GetFirstChannel(int* channel) const;
    int GetSensorTypeId() const;

    DatasheetManager& m_datasheets;
    int m_id = 0;
    int m_measType = 0;
    int m_indMeasType = 1;
    QUuid m_euid;
    QString m_name;
    QString m_shortName;
    QString m_symbol;
    QString m_description;
    QString m_customTypeName;
    QString m_customName;
    INorvaMeasurementSensor* m_sensor = nullptr;
    std::unique_ptr<NorvaMeasurementMacro> m_macro;
    int m_ordinal = 0;
    bool m_available = true;
    bool m_isISE = false;
    bool m_isDefaultMeas = false;
    bool m_isPreferredMeas = false;
    bool m_internal = false;
    bool m_visible = false;
    bool m_offsetZero = false;
    bool m_switchedOff = false;
    bool m_ysiCalibration = false;
    bool m_constantCalibration = false;
    bool m_hidden = false;
    bool m_isPhotogateSpacing = false;
    bool m_storeValueOnSensor = false;
    double m_minimum = -10.0;
    double m_maximum = 10.0;
    double m_typicalMin = -10.0;
    double m_typicalMax = 10.0;
    bool m_isRange = false;
    int m_constType = ConstNone;
    QStringList m_valueLabels;
    QVector<double> m_values;
    QVector<int> m_rangeDigitCounts;
    int m_rangeSourceId = -1;
    bool m_hasCustom = false;
    int m_calibrationSourceId = 0;
    double m_epsilon = 1e-6;
    double m_accuracy = 1.0;
    int m_precision = 2;
    int m_outputFormatMode = 1;
    int m_unitType = kNoUnit;
    int m_indUnitType = kNoUnit;
    int m_defaultUnit = kNoUnit;
    QVector<int> m_unitList;
    QString m_customUnitName;
    bool m_hasPreferredColor = false;
    qint32 m_preferredColor = kNoColor;
    NorvaMeasurementCalibration m_calibration;
};
