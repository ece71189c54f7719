#pragma once

#include "Hardware/Macros/MacroDecodeContext.h"

#include <QtGlobal>

#include <vector>

class INorvaMacroOwner;
class NorvaMeasurementMacro;
struct NorvaDigitalEvent;

// A sensor's measurement macros in evaluation order (every macro after the
// macros it reads), and the decode loop that runs them over blocks of sample
// records and over digital events. The sensor owns the list and the list its
// decode context; the macros belong to their measurements, which outlive the
// list's use of them. Poll thread only; not locked.
class NorvaMacroList
{
public:
    NorvaMacroList() = default;
    NorvaMacroList(const NorvaMacroList&) = delete;
    NorvaMacroList& operator=(const NorvaMacroList&) = delete;

    // Decodes every whole record of the block: record k at start + k ×
    // period, each macro stepping once per record, then flushes every sample
    // buffer. Bytes of a trailing partial record are dropped with a log line.
    // A list that reads no bytes decodes a non-empty block in one step. A raw
    // pass only primes the macros. Returns the number of macros.
    int ProcessSampleBuffer(const uchar* bytes, qint64 length, double period, double startTime, bool rawPass);
    // Offers the event to every macro's step once, then flushes every sample
    // buffer. The period is the sensor's: macros that correct for the time
    // between samples (the ultrasonic position) read it where no block set
    // one. Returns the number of macros.
    int ProcessDigitalEvent(const NorvaDigitalEvent& event, double period);
    // Rebuilds the list from the macros of the sensor's measurements (in the
    // measurements' order): binds each macro's inputs, and its polynomial
    // calibration's reference, to the macros of the measurements they name,
    // then orders them. False, with a log line, when a named measurement is
    // missing, a macro names fewer inputs than its type reads, or the inputs
    // form a cycle; the list is then empty and no macro keeps an input, so a
    // sensor refused for it can decode nothing.
    bool ResolveMacroInputs(const std::vector<NorvaMeasurementMacro*>& macros);
    // Before a run: averages and per-run state start over; a motion sensor's
    // position takes its speed of sound from its constant (measurement 100).
    void ResetMacros();
    // At the end of a run: steps the derivatives until they hold no value.
    void DrainDerivatives();
    // The first macro of the measurement with the id, or null.
    NorvaMeasurementMacro* FindMacroByMeasurementId(int id) const;
    // The bytes of one record: the sum of the macros' data sizes.
    int RecordSize() const;
    // The interface reports which raw measurements are missing: bit i of the
    // mask stands for the i-th macro that reads bytes. Those macros, and every
    // macro that reads one without a value, lose their value; their
    // measurements are appended to measurements once each. True.
    bool MarkMissing(quint32 mask, std::vector<INorvaMacroOwner*>& measurements);
    void SetRotaryZeroOnReset(bool zero);
    // The flag of the first rotary position; false without one.
    bool GetRotaryZeroOnReset() const;
    // Every linear calibration shifts so that the current value reads 0.
    void TareLinearCalibrations();
    // Every linear calibration back to gain 1, offset 0.
    void ClearLinearCalibrations();
    void SetRawPass(bool rawPass);

    const std::vector<NorvaMeasurementMacro*>& GetMacros() const { return m_macros; }
    int GetCount() const { return static_cast<int>(m_macros.size()); }
    const MacroDecodeContext& GetContext() const { return m_context; }

private:
    void FlushAll();
    // The list's macros with their inputs dropped after a failed resolve.
    void Unbind(const std::vector<NorvaMeasurementMacro*>& macros);

    std::vector<NorvaMeasurementMacro*> m_macros;
    MacroDecodeContext m_context;
};
