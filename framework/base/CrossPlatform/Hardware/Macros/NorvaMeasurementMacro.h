#pragma once

#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/MacroSampleBuffer.h"

#include <QString>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

class INorvaMacroEquation;
class INorvaMacroOwner;
class INorvaTimerTest;
class PolynomialCalibrationSet;
class QDomElement;
struct LinearCalibration;

// The decoder of one measurement: each step turns the bytes of a sample
// record, the pairs of other macros of the same sensor, or a digital event
// into at most one (time, value) pair, applies the measurement's sign change,
// calibrations, averaging and limits to it, and leaves it in the sample buffer
// for the measurement. Concrete macros override CalcProc; the builder picks
// the class from the measurement's datasheet element. A step yields a pair
// only with finite numbers. Owned by its measurement; stepped by its sensor's
// NorvaMacroList on the poll thread.
class NorvaMeasurementMacro
{
public:
    // The kind a measurement reports of its macro.
    enum Kind
    {
        EquationKind = -1,
        DirectKind = 0,
        RawAnalogKind = 1,
        RawDigitalKind = 2,
        FactoryCalKind = 3,
        DerivedKind = 4,
        UserCalKind = 7,
        CombinationKind = 8
    };
    static constexpr int kParameterCount = 16;
    // The largest number of record bytes one macro may read.
    static constexpr int kMaxDataSize = 65536;

    NorvaMeasurementMacro();
    virtual ~NorvaMeasurementMacro();
    NorvaMeasurementMacro(const NorvaMeasurementMacro&) = delete;
    NorvaMeasurementMacro& operator=(const NorvaMeasurementMacro&) = delete;

    // Prepares for a new run: the equation and the timer test start over.
    virtual void ResetMacro();
    // Computes x, y and has value for one step; the base yields nothing.
    virtual void CalcProc(MacroDecodeContext& context);
    // false marks the pairs as not coming one per sample period.
    virtual void SetUniformTiming(bool uniform);
    // The pairs come one per sample period on the sample clock.
    virtual bool HasUniformTiming() const;
    // The pairs' times fall exactly on the sensor's sample times.
    virtual bool IsOnSampleGrid() const;

    // A new macro for the measurement's datasheet element ("Type" and the
    // attributes that type reads); never null. owner may be null.
    static std::unique_ptr<NorvaMeasurementMacro> BuildMacroFromDatasheet(const QDomElement& element,
                                                                          INorvaMacroOwner* owner);
    // Gives the macro the equation of the text; false, with a log line, when
    // it cannot be had (the macro then never has a value).
    bool BuildFromEquation(const QString& text);
    // Gives the macro the timer test of the letters; false, with a log line,
    // when it cannot be had.
    bool BuildFromTimerTest(const QString& text);
    // For a "Constant" element: y = its "Value"; false for any other type.
    bool UpdateConstantFromDatasheet(const QDomElement& element);
    void AttachEquation(std::unique_ptr<INorvaMacroEquation> equation);
    void AttachTimerTest(std::unique_ptr<INorvaTimerTest> timerTest);
    INorvaMacroEquation* GetEquation() const { return m_equation.get(); }
    INorvaTimerTest* GetTimerTest() const { return m_timerTest.get(); }

    // One step with the hooks every macro shares (see the .cpp).
    void ProcessStep(MacroDecodeContext& context);
    // The macro's steps over every record of the block the context describes
    // (the bytes at offset in each record are this macro's), after the macros
    // it reads have stepped over the whole block: their values of each record
    // wait in their columns and are theirs again for that record's step. Each
    // step sees exactly what it would see record by record. Macro classes on
    // the decode path override it to step without a virtual call a record.
    virtual void ProcessBlock(MacroDecodeContext& context, int offset);

    // A moving average over the last count pairs; below 2 none. The first
    // count - 1 steps after a change or reset yield nothing.
    void SetAveraging(int count);
    int GetAveraging() const { return static_cast<int>(m_averagingRing.size()); }
    void ResetAveraging();
    void ConfigureSampleBuffer(int capacity, bool batch);
    MacroSampleBuffer& GetSampleBuffer() { return m_sampleBuffer; }

    // The measurement at the bottom of this macro's chain of two-point,
    // linear and select macros, with the map from this macro's value to that
    // measurement's (bottom = gain × top + offset, written when asked for);
    // null when the chain holds any other kind of macro or cannot be inverted.
    INorvaMacroOwner* ComputeLinearTransform(double* gain, double* offset) const;

    INorvaMacroOwner* GetOwner() const { return m_owner; }
    void SetOwner(INorvaMacroOwner* owner);
    // Record bytes read per step.
    int GetDataSize() const { return m_dataSize; }
    bool HasRawData() const { return m_dataSize != 0; }
    int GetKind() const { return m_kind; }
    // The ids of the measurements the macro reads, in order.
    const std::vector<int>& GetInputIds() const { return m_inputIds; }
    // As the datasheet's "Inputs" gives them; bound at the next ordering.
    void SetInputIds(const std::vector<int>& ids);
    // Their macros, bound by NorvaMacroList::ResolveMacroInputs.
    const std::vector<NorvaMeasurementMacro*>& GetInputs() const { return m_inputs; }
    // The inputs the type reads; a list that binds fewer is refused.
    int GetRequiredInputCount() const { return m_requiredInputs; }
    // Out of range: 0, and setting does nothing.
    double GetParameter(int index) const
    {
        return index >= 0 && index < kParameterCount ? m_parameters[static_cast<size_t>(index)] : 0.0;
    }
    void SetParameter(int index, double value);

    bool HasValue() const { return m_hasValue; }
    void SetHasValue(bool hasValue) { m_hasValue = hasValue; }
    double GetX() const { return m_x; }
    void SetX(double x) { m_x = x; }
    double GetY() const { return m_y; }
    void SetY(double y) { m_y = y; }
    // While later macros read this one during a block, once it has stepped
    // over the block: its x, y and has value of every record. Only when it
    // keeps columns of at least records records.
    bool KeepsColumnFor(qint64 records) const
    {
        return m_keepsColumn && records >= 0 && m_columnX.size() >= static_cast<size_t>(records);
    }
    const double* GetColumnX() const { return m_columnX.data(); }
    const double* GetColumnY() const { return m_columnY.data(); }
    const char* GetColumnHasValue() const { return m_columnHasValue.data(); }
    bool IsRawPass() const { return m_rawPass; }
    void SetRawPass(bool rawPass) { m_rawPass = rawPass; }

    bool CanChangeSign() const { return m_canChangeSign; }
    void SetCanChangeSign(bool can) { m_canChangeSign = can; }
    bool GetChangeSign() const { return m_changeSign; }
    void SetChangeSign(bool change) { m_changeSign = change; }
    bool HasLimits() const { return m_limitsOn; }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    void SetLimits(double minimum, double maximum);
    void ClearLimits() { m_limitsOn = false; }

    // Null when the measurement has none.
    LinearCalibration* GetLinearCalibration() const { return m_linearCalibration.get(); }
    // Gain 1, offset 0, replacing any there was.
    void CreateLinearCalibration();
    PolynomialCalibrationSet* GetPolynomialCalibration() const { return m_polynomialCalibration.get(); }
    void SetPolynomialCalibration(std::unique_ptr<PolynomialCalibrationSet> set);

protected:
    explicit NorvaMeasurementMacro(int requiredInputs);

    // The loop of ProcessBlock around calc, which computes x, y and has value
    // for the record the context is at.
    template <class Calc> void RunBlock(MacroDecodeContext& context, int offset, Calc&& calc);
    // ProcessBlock of a macro whose step maps input 0's pair to (its x,
    // map(its y)) and has no value without it: straight from the input's
    // column to the sample buffer when the step reads nothing else.
    template <class Map> void MapInputBlock(MacroDecodeContext& context, Map&& map);
    // ProcessBlock of a macro whose step reads input 0's pair alone:
    // step(input has value, input x, input y, x, y) sets the pair (x comes
    // in as the record's time, y as it was) and answers whether it has a
    // value. False, and nothing done, when the block must go record by
    // record instead (hooks, or other columns the step reads).
    template <class Step> bool InputColumnBlock(MacroDecodeContext& context, Step&& step);
    // ProcessBlock of a reader of size bytes a record: read decodes them.
    template <class Read> void ReadBlock(MacroDecodeContext& context, int offset, int size, Read&& read);

    // Needs inputs 0 .. count - 1: has value = every one of them has a value;
    // without, x and y keep what they held.
    bool NeedInputs(int count)
    {
        m_hasValue = static_cast<int>(m_inputs.size()) >= count;
        for (int i = 0; i < count && m_hasValue; ++i)
            m_hasValue = m_inputs[static_cast<size_t>(i)]->m_hasValue;
        return m_hasValue;
    }
    // x and y = the input's pair.
    void CopyInput(int index);
    const NorvaMeasurementMacro& Input(int index) const { return *m_inputs[static_cast<size_t>(index)]; }
    // Every input answers true; an input that is this macro itself counts as true.
    bool AllInputsAnswer(bool (NorvaMeasurementMacro::*query)() const) const;

    bool m_hasValue = false;
    double m_x = 0.0;
    double m_y = 0.0;

private:
    friend class NorvaMacroList;

    // Steps 1-3 of a step: the value of the timer test, the equation or CalcProc.
    void ComputeValue(MacroDecodeContext& context);
    // Steps 4-8: sign, calibrations, averaging, limits; the pair goes to the
    // sample buffer when deliver.
    void FinishStep(bool rawPass, bool deliver);
    // Whether FinishStep has more to do than pass a finite pair on.
    bool HasStepHooks() const
    {
        return m_changeSign || m_linearCalibration || m_polynomialCalibration || m_averagingRing.size() > 1 ||
               m_limitsOn;
    }
    // Whether the block's pairs reach the measurement; sizes the column.
    bool BeginBlock(const MacroDecodeContext& context);
    // ProcessBlock of a macro whose equation computes the whole block at
    // once; false, with nothing done, when it steps record by record.
    bool EquationBlock(const MacroDecodeContext& context);
    // The steps of a block without hooks, with the pair held in locals rather
    // than in members the column stores could alias: step(k, x, y) sets
    // record k's pair (a step without a value may leave y as it was) and
    // answers whether it has a value. Ends with the last step's pair kept, as
    // EndBlockStep would have left it.
    template <class Step> void RunPlainBlock(qint64 records, bool deliver, Step&& step);
    // The end of a step of a block: hooks, delivery, the column.
    void EndBlockStep(size_t at, bool rawPass, bool hooks, bool deliver)
    {
        if (hooks) {
            FinishStep(rawPass, deliver);
        } else {
            // Without hooks a step only passes a finite pair on.
            m_hasValue = m_hasValue && std::isfinite(m_x) && std::isfinite(m_y);
            if (m_hasValue && deliver)
                m_sampleBuffer.Add(m_x, m_y);
        }
        if (m_keepsColumn) {
            m_columnX[at] = m_x;
            m_columnY[at] = m_y;
            m_columnHasValue[at] = m_hasValue ? 1 : 0;
        }
    }
    void ApplyAveraging();

    INorvaMacroOwner* m_owner = nullptr;
    int m_dataSize = 0;
    int m_kind = DerivedKind;
    int m_requiredInputs = 0;
    std::vector<int> m_inputIds;
    // How many of the input ids the datasheet's "Inputs" gave; those of an
    // equation's brackets follow.
    size_t m_datasheetInputCount = 0;
    std::vector<NorvaMeasurementMacro*> m_inputs;
    std::array<double, kParameterCount> m_parameters{};
    bool m_resolved = false;
    bool m_nonUniform = false;
    bool m_rawPass = false;
    std::unique_ptr<PolynomialCalibrationSet> m_polynomialCalibration;
    std::unique_ptr<LinearCalibration> m_linearCalibration;
    bool m_changeSign = false;
    bool m_canChangeSign = false;
    // The averaging ring (x, y), the next position and how many pairs it holds.
    std::vector<std::array<double, 2>> m_averagingRing;
    size_t m_averagingPosition = 0;
    size_t m_averagingFilled = 0;
    bool m_limitsOn = false;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    MacroSampleBuffer m_sampleBuffer;
    std::unique_ptr<INorvaMacroEquation> m_equation;
    std::unique_ptr<INorvaTimerTest> m_timerTest;
    // While later macros read this one: its x, y and has value of every
    // record of the block being decoded. They only grow.
    bool m_keepsColumn = false;
    std::vector<double> m_columnX;
    std::vector<double> m_columnY;
    std::vector<char> m_columnHasValue;
    // The macros whose columns this one reads: its inputs and the reference
    // of its polynomial calibration.
    std::vector<NorvaMeasurementMacro*> m_columnSources;
    // The equation's pairs of the block being decoded. They only grow.
    std::vector<double> m_equationX;
    std::vector<double> m_equationY;
    std::vector<char> m_equationHasValue;
};

template <class Calc>
void NorvaMeasurementMacro::RunBlock(MacroDecodeContext& context, int offset, Calc&& calc)
{
    const bool deliver = BeginBlock(context);
    const bool hooks = HasStepHooks();
    const qint64 records = context.blockRecords;
    for (qint64 k = 0; k < records; ++k) {
        const size_t at = static_cast<size_t>(k);
        context.samplePeriod = context.blockPeriod;
        context.currentTime = context.blockStart + double(k) * context.blockPeriod;
        context.record = context.blockBytes ? context.blockBytes + k * context.recordSize + offset : nullptr;
        context.recordEnd = context.record ? context.record + m_dataSize : nullptr;
        for (NorvaMeasurementMacro* source : m_columnSources) {
            source->m_hasValue = source->m_columnHasValue[at] != 0;
            // x and y together, as the steps that read them load them.
            const double x = source->m_columnX[at];
            const double y = source->m_columnY[at];
            source->m_x = x;
            source->m_y = y;
        }
        m_x = context.currentTime;
        calc();
        EndBlockStep(at, context.rawPass, hooks, deliver);
    }
    context.record = nullptr;
    context.recordEnd = nullptr;
}

template <class Step> void NorvaMeasurementMacro::RunPlainBlock(qint64 records, bool deliver, Step&& step)
{
    double x = m_x;
    double y = m_y;
    bool hasValue = m_hasValue;
    double* columnX = m_keepsColumn ? m_columnX.data() : nullptr;
    double* columnY = m_keepsColumn ? m_columnY.data() : nullptr;
    char* columnHasValue = m_keepsColumn ? m_columnHasValue.data() : nullptr;
    if (!deliver && columnX) {
        // An internal reading that later macros read: no branches to take.
        for (qint64 k = 0; k < records; ++k) {
            const bool stepped = step(k, x, y);
            hasValue = stepped & std::isfinite(x) & std::isfinite(y);
            columnX[k] = x;
            columnY[k] = y;
            columnHasValue[k] = char(hasValue);
        }
    } else {
        // Pairs go straight into the batch while it has room, through Add
        // (which hands over) at its edge.
        int room = 0;
        int written = 0;
        double* out = deliver ? m_sampleBuffer.BatchSpan(room) : nullptr;
        for (qint64 k = 0; k < records; ++k) {
            const bool stepped = step(k, x, y);
            hasValue = stepped & std::isfinite(x) & std::isfinite(y);
            if (hasValue && deliver) {
                if (written < room) {
                    out[2 * written] = x;
                    out[2 * written + 1] = y;
                    ++written;
                } else {
                    m_sampleBuffer.CommitBatch(written);
                    m_sampleBuffer.Add(x, y);
                    out = m_sampleBuffer.BatchSpan(room);
                    written = 0;
                }
            }
            if (columnX) {
                columnX[k] = x;
                columnY[k] = y;
                columnHasValue[k] = char(hasValue);
            }
        }
        if (deliver)
            m_sampleBuffer.CommitBatch(written);
    }
    m_x = x;
    m_y = y;
    m_hasValue = hasValue;
}

template <class Step> bool NorvaMeasurementMacro::InputColumnBlock(MacroDecodeContext& context, Step&& step)
{
    if (m_inputs.empty() || !m_inputs.front()->m_keepsColumn || m_columnSources.size() != 1 || HasStepHooks())
        return false;
    const bool deliver = BeginBlock(context);
    const qint64 records = context.blockRecords;
    const NorvaMeasurementMacro& input = *m_inputs.front();
    const char* inputHasValue = input.m_columnHasValue.data();
    const double* inputX = input.m_columnX.data();
    const double* inputY = input.m_columnY.data();
    const double start = context.blockStart;
    const double period = context.blockPeriod;
    RunPlainBlock(records, deliver,
                  [inputHasValue, inputX, inputY, start, period, &step](qint64 k, double& x, double& y) {
                      x = start + double(k) * period;
                      return step(inputHasValue[k] != 0, inputX[k], inputY[k], x, y);
                  });
    if (records > 0) {
        context.samplePeriod = context.blockPeriod;
        context.currentTime = context.blockStart + double(records - 1) * context.blockPeriod;
    }
    return true;
}

template <class Map> void NorvaMeasurementMacro::MapInputBlock(MacroDecodeContext& context, Map&& map)
{
    // Anything else a step reads (the reference of a polynomial calibration)
    // must be had record by record.
    if (m_inputs.empty() || !m_inputs.front()->m_keepsColumn || m_columnSources.size() != 1) {
        RunBlock(context, 0, [this, &map] {
            if (!NeedInputs(1))
                return;
            CopyInput(0);
            m_y = map(m_y);
        });
        return;
    }
    const bool deliver = BeginBlock(context);
    const bool hooks = HasStepHooks();
    const qint64 records = context.blockRecords;
    const NorvaMeasurementMacro& input = *m_inputs.front();
    if (!hooks) {
        const char* inputHasValue = input.m_columnHasValue.data();
        const double* inputX = input.m_columnX.data();
        const double* inputY = input.m_columnY.data();
        const double start = context.blockStart;
        const double period = context.blockPeriod;
        // Captured by value: the column's byte stores could alias a captured
        // reference and force it to be read again for every record.
        RunPlainBlock(records, deliver,
                      [inputHasValue, inputX, inputY, start, period, map](qint64 k, double& x, double& y) {
                          if (inputHasValue[k] == 0) {
                              x = start + double(k) * period;
                              return false;
                          }
                          x = inputX[k];
                          y = map(inputY[k]);
                          return true;
                      });
    }
    for (qint64 k = 0; k < records && hooks; ++k) {
        const size_t at = static_cast<size_t>(k);
        m_hasValue = input.m_columnHasValue[at] != 0;
        if (m_hasValue) {
            m_x = input.m_columnX[at];
            m_y = map(input.m_columnY[at]);
        } else {
            // As a step without a value leaves it: at the record's time, its
            // value kept.
            m_x = context.blockStart + double(k) * context.blockPeriod;
        }
        EndBlockStep(at, context.rawPass, hooks, deliver);
    }
    if (records > 0) {
        context.samplePeriod = context.blockPeriod;
        context.currentTime = context.blockStart + double(records - 1) * context.blockPeriod;
    }
}

template <class Read>
void NorvaMeasurementMacro::ReadBlock(MacroDecodeContext& context, int offset, int size, Read&& read)
{
    // Every record holds the bytes of every reader: offset + size never
    // passes its end. A list that lied about its sizes, or a reader that reads
    // another macro's values (a polynomial calibration's reference), goes
    // record by record.
    if (!context.blockBytes || offset < 0 || qint64(offset) + size > context.recordSize ||
        size != m_dataSize || !m_columnSources.empty()) {
        RunBlock(context, offset, [this, &context, size, &read] {
            m_x = context.currentTime;
            const uchar* bytes = context.Take(size);
            m_hasValue = bytes != nullptr;
            if (m_hasValue)
                m_y = read(bytes);
        });
        return;
    }
    const bool deliver = BeginBlock(context);
    const bool hooks = HasStepHooks();
    const qint64 records = context.blockRecords;
    const uchar* bytes = context.blockBytes + offset;
    if (!hooks) {
        const qint64 recordSize = context.recordSize;
        const double start = context.blockStart;
        const double period = context.blockPeriod;
        RunPlainBlock(records, deliver,
                      [bytes, recordSize, start, period, read](qint64 k, double& x, double& y) {
                          x = start + double(k) * period;
                          y = read(bytes + k * recordSize);
                          return true;
                      });
    }
    for (qint64 k = 0; k < records && hooks; ++k, bytes += context.recordSize) {
        m_hasValue = true;
        m_x = context.blockStart + double(k) * context.blockPeriod;
        m_y = read(bytes);
        EndBlockStep(static_cast<size_t>(k), context.rawPass, hooks, deliver);
    }
    if (records > 0) {
        context.samplePeriod = context.blockPeriod;
        context.currentTime = context.blockStart + double(records - 1) * context.blockPeriod;
    }
}
