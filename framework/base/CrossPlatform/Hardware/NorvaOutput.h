#pragma once

#include "HardwareInterfaces/IOutput.h"

#include <QMap>
#include <QString>
#include <QUuid>
#include <QVector>

class DatasheetManager;
class INorvaInterface;
class INorvaSensorHost;
class QDomElement;

// One output of an interface (a signal generator, a power or an accessory
// output): its settings, the ranges and waveforms its datasheet allows, and
// its saved "Output" element. It never talks to the device itself: while it
// is enabled, each setter asks the owning interface to apply that one
// setting. The interface creates and owns it. GUI thread; no lock.
class NorvaOutput : public Zuzer::IOutput
{
public:
    // The setting kinds, named as the output datasheet's child elements.
    enum SettingKind
    {
        Waveform = 0,
        Frequency = 1,
        DCVoltage = 2,
        Amplitude = 3,
        Percent = 4,
        Offset = 5,
        VoltageLimit = 6,
        CurrentLimit = 7,
        SweepType = 8,
        SweepInitFreq = 9,
        SweepFinalFreq = 10,
        SweepDuration = 11,
        SweepStepFreq = 12,
        Phase = 13,
        SettingKindCount = 14
    };
    // The waveform codes 1-14 ("Sine" ... "ModRampDown"); 9 is "DC".
    static constexpr int kSineWave = 1;
    static constexpr int kDCWave = 9;
    // Enable modes.
    static constexpr int kModeOff = 0;
    static constexpr int kModeOn = 1;
    static constexpr int kModeDuringRuns = 2;

    struct Range
    {
        double min = 0.0;
        double max = 0.0;
        double step = 0.0;
    };

    // Reads the output type's datasheet (null: the process-wide datasheet
    // set), takes a new identity and sets the datasheet's defaults. host:
    // what the output asks of the hardware manager and reports to it (null:
    // it reports to nobody); it must outlive the output.
    explicit NorvaOutput(int outputType, DatasheetManager* datasheets = nullptr,
                         INorvaSensorHost* host = nullptr);
    ~NorvaOutput() override;
    NorvaOutput(const NorvaOutput&) = delete;
    NorvaOutput& operator=(const NorvaOutput&) = delete;

    // ---- Zuzer::IOutput ----
    QUuid GetEUID() const override { return m_euid; }
    int GetOutputType() const override { return m_outputType; }
    QString GetName() const override { return m_name; }
    bool IsEnabled() const override { return m_enabled; }
    // Raises the manager's OutputNameChanged, even for the same name.
    void SetName(const QString& name) override;
    Zuzer::IInterface* GetInterface() const override;

    // ---- settings ----
    bool IsSettableType() const { return m_settableType; }
    int GetEnableMode() const { return m_enableMode; }
    double GetDCVoltage() const { return m_dcVoltage; }
    QVector<int> GetWaveforms() const { return m_waveforms; }
    bool IsSettingSupported(int kind) const { return m_ranges.contains(kind); }
    // Min and max of the kind's range, and the two fixed integers -3 and 5;
    // false for a kind the output does not have.
    bool GetSettingRange(int kind, double* min, double* max, int* first, int* second) const;
    // The field the kind reads; false with the value 1 for an unsupported kind.
    bool GetSettingValue(int kind, double* value) const;
    bool GetAuxiliaryInt(int index, int* value) const;
    bool GetAuxiliaryPair(int index, double* value, int* flag) const;
    // The interface's reading of the kind; false without an interface.
    bool GetReading(int kind, double* value) const;
    // Switches the output through its interface; false (and the output stays
    // as it was) without an interface, false and off when the device refused.
    bool SetEnabled(bool enabled);
    bool SetEnableMode(int mode);
    // The setters keep the value; while the output is enabled the interface
    // applies it, otherwise nothing is sent and the answer is true. False
    // without an interface. Wave type, voltage, offset and limit are clamped
    // to the voltage limit first.
    bool SetWaveType(int waveType);
    bool SetFrequency(double hertz);
    bool SetScale(double scale);
    bool SetPhase(double phase);
    bool SetDCVoltage(double volts);
    bool SetDCOffset(double volts);
    bool SetDCLimit(double volts);
    bool SetCurrentLimitType(int type);
    bool SetSweepType(int type);
    bool SetSweepInitFrequency(double hertz);
    bool SetSweepFinalFrequency(double hertz);
    bool SetSweepStepFrequency(double hertz);
    bool SetSweepDuration(double seconds);
    void SetZeroAtStart(bool zero) { m_zeroAtStart = zero; }
    bool GetZeroAtStart() const { return m_zeroAtStart; }

    int GetWaveType() const { return m_waveType; }
    double GetFrequency() const { return m_frequency; }
    double GetPhase() const { return m_phase; }
    double GetScale() const { return m_scale; }
    double GetDCOffset() const { return m_dcOffset; }
    double GetDCLimit() const { return m_dcLimit; }
    int GetCurrentLimitType() const { return m_currentLimitType; }
    int GetSweepType() const { return m_sweepType; }
    double GetSweepInitFrequency() const { return m_sweepInitFrequency; }
    double GetSweepFinalFrequency() const { return m_sweepFinalFrequency; }
    double GetSweepStepFrequency() const { return m_sweepStepFrequency; }
    double GetSweepDuration() const { return m_sweepDuration; }

    // ---- the owning interface ----
    void SetInterface(INorvaInterface* owner) { m_interface = owner; }
    INorvaInterface* GetOwner() const { return m_interface; }

    // ---- datasheet and document ----
    // False when the datasheet set has no "Output" element of the type; the
    // output then keeps its defaults.
    bool LoadDatasheet(int outputType);
    // Writes the "Output" element's attributes; true.
    bool Save(QDomElement& element) const;
    // Reads them back, keeping every voltage within the output's limit; only
    // outputs of type 5 come back enabled. Sends nothing to the device and
    // raises the manager's OutputStateChanged. True.
    bool Load(const QDomElement& element);
    // Keeps the voltage, and with a waveform the offset, within the limit;
    // does nothing when the output has no voltage limit.
    void ClampVoltageSettings();
    // Sets the DC voltage to 0 (at the start of a run).
    bool ZeroDCVoltage() { return SetDCVoltage(0.0); }

    // The waveform code of a datasheet keyword, 0 for none.
    static int WaveformCode(const QString& keyword);

private:
    // The interface's apply operation of a setter, while enabled.
    bool Apply(bool (INorvaInterface::*apply)(Zuzer::IOutput*));
    void RaiseStateChanged();

    INorvaInterface* m_interface = nullptr;
    DatasheetManager* m_datasheets;
    INorvaSensorHost* m_host;
    QString m_name;
    QUuid m_euid;
    const int m_outputType;
    QVector<int> m_waveforms;
    QMap<int, Range> m_ranges;
    bool m_zeroAtStart = false;
    bool m_settableType = false;
    bool m_enabled = false;
    int m_enableMode = kModeOff;
    int m_waveType = 0;
    double m_frequency = 1000.0;
    double m_phase = 0.0;
    double m_scale = 0.0;
    double m_dcVoltage = 0.0;
    double m_dcOffset = 0.0;
    double m_dcLimit = 0.0;
    int m_currentLimitType = 0;
    int m_sweepType = 0;
    double m_sweepInitFrequency = 10.0;
    double m_sweepFinalFrequency = 100.0;
    double m_sweepStepFrequency = 0.0;
    double m_sweepDuration = 5.0;
};
