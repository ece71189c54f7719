/*
 * Orders a sensor's macros so that each runs after those it reads, then drives them over record
 * blocks, digital events and the drain at the end of a run. ResolveMacroInputs has to come first,
 * because it binds the inputs and fills m_macros, from which the other methods work. A decode call
 * sets up m_context, runs the macros in list order and flushes their sample buffers. The record
 * layout follows the same order, since a macro's bytes start where those of the macros before it
 * end.
 */
#include "Hardware/Macros/NorvaMacroList.h"

#include "Hardware/Macros/INorvaMacroEquation.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/Macros/LinearCalibration.h"
#include "Hardware/Macros/NorvaMacroDerivative.h"
#include "Hardware/Macros/NorvaMacroRotaryPos.h"
#include "Hardware/Macros/NorvaMacroUSoundPos.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/Macros/PolynomialCalibrationSet.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

NorvaMeasurementMacro* FindIn(const std::vector<NorvaMeasurementMacro*>& macros, int id)
{
    // A macro without an owner has no id and is passed over; of several with the same id the first
    // wins.
    for (NorvaMeasurementMacro* macro : macros) {
        const INorvaMacroOwner* owner = macro->GetOwner();
        if (owner && owner->GetID() == id)
            return macro;
    }
    return nullptr;
}

int MeasurementIdOf(const NorvaMeasurementMacro& macro)
{
    return macro.GetOwner() ? macro.GetOwner()->GetID() : -1;
}

} // namespace

int NorvaMacroList::ProcessSampleBuffer(const uchar* bytes, qint64 length, double period, double startTime,
                                        bool rawPass)
{
    const qint64 recordSize = RecordSize();
    qint64 records = 0;
    if (bytes && length > 0) {
        // Record size 0 must not reach the division. With 6-byte records, 20 bytes make 3 records
        // and 2 bytes are dropped.
        records = recordSize > 0 ? length / recordSize : 1;
        if (recordSize > 0 && length % recordSize != 0)
            qDebug("Dropped %lld bytes of a partial %lld-byte sample record",
                   static_cast<long long>(length % recordSize), static_cast<long long>(recordSize));
    }
    m_context.samplePeriod = period;
    m_context.currentTime = startTime;
    m_context.rawPass = rawPass;
    m_context.equationPeriod = period;
    m_context.blockBytes = records > 0 ? bytes : nullptr;
    m_context.recordSize = recordSize;
    m_context.blockRecords = records;
    m_context.blockStart = startTime;
    m_context.blockPeriod = period;
    if (rawPass)
        SetRawPass(true);
    // Record k is decoded at start + k periods. The macros go one after
    // another over the whole block, each after the macros it reads, each
    // reading its own bytes of every record within that record's bounds.
    if (records > 0) {
        // Data sizes 2, 0 and 4 give offsets 0, 2 and 2: a macro that reads no bytes moves
        // nothing.
        int offset = 0;
        for (NorvaMeasurementMacro* macro : m_macros) {
            macro->ProcessBlock(m_context, offset);
            offset += macro->GetDataSize();
        }
    }
    // The bytes belong to the caller, so the context must not keep a pointer to them after this
    // call.
    m_context.blockBytes = nullptr;
    m_context.blockRecords = 0;
    FlushAll();
    // Cleared after FlushAll, so the flush still runs with the macros in raw mode.
    if (rawPass)
        SetRawPass(false);
    m_context.rawPass = false;
    return GetCount();
}

int NorvaMacroList::ProcessDigitalEvent(const NorvaDigitalEvent& event, double period)
{
    m_context.samplePeriod = period;
    m_context.equationPeriod = period;
    m_context.digitalEvent = &event;
    // List order lets a macro read what its inputs made of this same event.
    for (NorvaMeasurementMacro* macro : m_macros)
        macro->ProcessStep(m_context);
    // Offered once: a record pass after it must not count the edge again.
    m_context.digitalEvent = nullptr;
    FlushAll();
    return GetCount();
}

bool NorvaMacroList::ResolveMacroInputs(const std::vector<NorvaMeasurementMacro*>& measurementMacros)
{
    m_macros.clear();
    std::vector<NorvaMeasurementMacro*> macros;
    for (NorvaMeasurementMacro* macro : measurementMacros) {
        if (macro)
            macros.push_back(macro);
    }
    // Searches the local vector, since m_macros stays empty until the ordering below.
    const auto lookup = [&macros](int id) { return FindIn(macros, id); };

    // Equations read the measurements they name in brackets: the ids are
    // those the equation itself asks for as it binds its names, so that the
    // ordering and the kept columns below follow what it really reads, even
    // where its text is malformed.
    for (NorvaMeasurementMacro* macro : macros) {
        // Cuts off the ids an equation added at an earlier resolve, which would otherwise pile up;
        // the datasheet's ids stay in front.
        macro->m_inputIds.resize(macro->m_datasheetInputCount);
        if (INorvaMacroEquation* equation = macro->GetEquation()) {
            equation->ResolveInputs([&](int id) {
                // Recorded even when the lookup finds nothing, so the binding loop below meets the
                // unknown id and fails the resolve.
                macro->m_inputIds.push_back(id);
                return lookup(id);
            });
        }
    }

    bool bound = true;
    for (NorvaMeasurementMacro* macro : macros) {
        macro->m_inputs.clear();
        for (const int id : macro->m_inputIds) {
            NorvaMeasurementMacro* input = FindIn(macros, id);
            if (!input) {
                qDebug("Measurement %d reads measurement %d, which its sensor does not have",
                       MeasurementIdOf(*macro), id);
                bound = false;
                // One failure ends the binding for the whole list; Unbind then clears the macros
                // already bound.
                break;
            }
            macro->m_inputs.push_back(input);
        }
        // A three-input macro that names two ids is refused here; more ids than required are
        // accepted.
        if (bound && int(macro->m_inputs.size()) < macro->GetRequiredInputCount()) {
            qDebug("Measurement %d names %d inputs where its type reads %d", MeasurementIdOf(*macro),
                   int(macro->m_inputs.size()), macro->GetRequiredInputCount());
            bound = false;
        }
        if (!bound)
            break;
        // Unlike a missing input, a reference that is not found does not fail the resolve; the
        // ordering below then has nothing to wait for.
        if (PolynomialCalibrationSet* calibration = macro->GetPolynomialCalibration())
            calibration->SetReferenceMacro(FindIn(macros, calibration->GetReferenceMeasurementId()));
    }
    if (!bound) {
        Unbind(macros);
        return false;
    }
    // While a block is decoded, the macros a macro reads keep their values of
    // every record for it.
    for (NorvaMeasurementMacro* macro : macros)
        macro->m_keepsColumn = false;
    // The flags were cleared in a loop of their own because a macro here marks other macros;
    // clearing in this loop would wipe marks already made.
    for (NorvaMeasurementMacro* macro : macros) {
        macro->m_columnSources = macro->m_inputs;
        const PolynomialCalibrationSet* calibration = macro->GetPolynomialCalibration();
        if (NorvaMeasurementMacro* reference = calibration ? calibration->GetReferenceMacro() : nullptr)
            macro->m_columnSources.push_back(reference);
        for (NorvaMeasurementMacro* source : macro->m_columnSources)
            source->m_keepsColumn = true;
    }

    // First the macros that read nothing, then pass by pass every macro whose
    // inputs are all placed; a pass that places none leaves a cycle.
    std::vector<NorvaMeasurementMacro*> pending;
    for (NorvaMeasurementMacro* macro : macros) {
        // A macro with a polynomial calibration waits for the passes below even without inputs, as
        // its reference may not be placed yet. Every macro's flag is set afresh here, so none is
        // left over from an earlier resolve.
        macro->m_resolved = macro->m_inputs.empty() && !macro->GetPolynomialCalibration();
        if (macro->m_resolved)
            m_macros.push_back(macro);
        else
            pending.push_back(macro);
    }
    while (!pending.empty()) {
        const size_t before = pending.size();
        // A macro placed in this pass counts at once for those after it. If A reads B, B reads C
        // and C is already placed, pending A, B takes two passes: B in the first, A in the second.
        for (auto it = pending.begin(); it != pending.end();) {
            NorvaMeasurementMacro* macro = *it;
            const PolynomialCalibrationSet* calibration = macro->GetPolynomialCalibration();
            const NorvaMeasurementMacro* reference = calibration ? calibration->GetReferenceMacro() : nullptr;
            const bool ready =
                (!reference || reference->m_resolved) &&
                std::all_of(macro->m_inputs.begin(), macro->m_inputs.end(),
                            [](const NorvaMeasurementMacro* input) { return input->m_resolved; });
            if (ready) {
                macro->m_resolved = true;
                m_macros.push_back(macro);
                // erase returns the element after the removed one, so the iterator advances only
                // in the other branch.
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        // Without progress the loop would never end. A macro that reads itself, or is its own
        // calibration reference, also ends here.
        if (pending.size() == before) {
            qDebug("The inputs of %d measurements of the sensor form a cycle", int(pending.size()));
            Unbind(macros);
            return false;
        }
    }
    return true;
}

// Goes over the caller's macros rather than m_macros, which holds only those placed before a cycle
// was found. The input ids stay, so a later resolve can bind again.
void NorvaMacroList::Unbind(const std::vector<NorvaMeasurementMacro*>& macros)
{
    m_macros.clear();
    for (NorvaMeasurementMacro* macro : macros) {
        macro->m_inputs.clear();
        macro->m_columnSources.clear();
        macro->m_keepsColumn = false;
        if (PolynomialCalibrationSet* calibration = macro->GetPolynomialCalibration())
            calibration->SetReferenceMacro(nullptr);
    }
}

void NorvaMacroList::ResetMacros()
{
    for (NorvaMeasurementMacro* macro : m_macros) {
        macro->ResetAveraging();
        macro->ResetMacro();
    }
    // Comes after the resets, so the speed of sound is the last value written to parameter 0. The
    // cast also yields null when there is no measurement 1, so position is not used then.
    NorvaMeasurementMacro* position = FindMacroByMeasurementId(1);
    const NorvaMeasurementMacro* speedOfSound = FindMacroByMeasurementId(100);
    if (speedOfSound && dynamic_cast<NorvaMacroUSoundPos*>(position))
        position->SetParameter(0, speedOfSound->GetY());
}

void NorvaMacroList::DrainDerivatives()
{
    std::vector<NorvaMacroDerivative*> derivatives;
    for (NorvaMeasurementMacro* macro : m_macros) {
        if (auto* derivative = dynamic_cast<NorvaMacroDerivative*>(macro))
            derivatives.push_back(derivative);
    }
    m_context.rawPass = false;
    // The drain steps have no record behind them, so pointers from an earlier block must not
    // remain.
    m_context.record = nullptr;
    m_context.recordEnd = nullptr;
    bool produced = !derivatives.empty();
    while (produced) {
        produced = false;
        // Clearing all values first means an input has one only if it was drained in this same
        // round. A velocity thus feeds the acceleration that reads it, and once the velocity
        // yields nothing, the acceleration empties its own engine. The round in which no
        // derivative yields a value is the last.
        for (NorvaMeasurementMacro* macro : m_macros)
            macro->SetHasValue(false);
        for (NorvaMacroDerivative* derivative : derivatives) {
            // Set around the single step only, so an ordinary step without input does not take
            // values out of the engine.
            derivative->SetDraining(true);
            derivative->ProcessStep(m_context);
            derivative->SetDraining(false);
            produced = produced || derivative->HasValue();
        }
    }
    FlushAll();
}

NorvaMeasurementMacro* NorvaMacroList::FindMacroByMeasurementId(int id) const
{
    return FindIn(m_macros, id);
}

int NorvaMacroList::RecordSize() const
{
    // Summed in 64 bits and capped at the largest int, so the narrowing cannot overflow.
    qint64 size = 0;
    for (const NorvaMeasurementMacro* macro : m_macros)
        size += macro->GetDataSize();
    return int(std::min<qint64>(size, std::numeric_limits<int>::max()));
}

bool NorvaMacroList::MarkMissing(quint32 mask, std::vector<INorvaMacroOwner*>& measurements)
{
    // Every macro starts with a value, so marks from an earlier report do not linger.
    for (NorvaMeasurementMacro* macro : m_macros)
        macro->SetHasValue(true);
    int bit = 0;
    // Only macros that read bytes use up a bit: with data sizes 2, 0 and 4, mask 2 marks the third
    // macro.
    for (NorvaMeasurementMacro* macro : m_macros) {
        if (macro->GetDataSize() <= 0)
            continue;
        // Beyond the mask's 32 bits nothing is reported missing.
        const bool missing = bit < 32 && (mask >> bit) & 1u;
        ++bit;
        if (missing) {
            macro->SetHasValue(false);
            measurements.push_back(macro->GetOwner());
        }
    }
    // Inputs come earlier in the list, so one pass carries a loss down a whole chain: a macro that
    // loses its value here makes its own readers lose theirs.
    for (NorvaMeasurementMacro* macro : m_macros) {
        const std::vector<NorvaMeasurementMacro*>& inputs = macro->GetInputs();
        if (std::any_of(inputs.begin(), inputs.end(),
                        [](const NorvaMeasurementMacro* input) { return !input->HasValue(); })) {
            macro->SetHasValue(false);
            measurements.push_back(macro->GetOwner());
        }
    }
    return true;
}

void NorvaMacroList::SetRotaryZeroOnReset(bool zero)
{
    for (NorvaMeasurementMacro* macro : m_macros) {
        if (auto* rotary = dynamic_cast<NorvaMacroRotaryPos*>(macro))
            rotary->SetZeroOnReset(zero);
    }
}

// SetRotaryZeroOnReset gives all rotary positions the same flag, so the first can answer for the
// rest.
bool NorvaMacroList::GetRotaryZeroOnReset() const
{
    for (const NorvaMeasurementMacro* macro : m_macros) {
        if (const auto* rotary = dynamic_cast<const NorvaMacroRotaryPos*>(macro))
            return rotary->GetZeroOnReset();
    }
    return false;
}

void NorvaMacroList::TareLinearCalibrations()
{
    for (NorvaMeasurementMacro* macro : m_macros) {
        LinearCalibration* calibration = macro->GetLinearCalibration();
        if (!calibration)
            continue;
        // The value before calibration cannot be had through a gain of 0.
        if (calibration->gain == 0.0) {
            qDebug("Measurement %d: a calibration with gain 0 cannot be tared", MeasurementIdOf(*macro));
            continue;
        }
        // Undoes the calibration to get the value before it, then makes that the new zero. With
        // gain 2, offset 1 and a value of 7 the value before is 3, so the offset becomes -3 and
        // the gain 1. The offset must be worked out before the gain is overwritten.
        calibration->offset = -((macro->GetY() - calibration->offset) / calibration->gain);
        calibration->gain = 1.0;
    }
}

void NorvaMacroList::ClearLinearCalibrations()
{
    for (NorvaMeasurementMacro* macro : m_macros) {
        if (LinearCalibration* calibration = macro->GetLinearCalibration()) {
            calibration->gain = 1.0;
            calibration->offset = 0.0;
        }
    }
}

// Changes the macros' own flags but not the context's, which ProcessSampleBuffer sets itself.
void NorvaMacroList::SetRawPass(bool rawPass)
{
    for (NorvaMeasurementMacro* macro : m_macros)
        macro->SetRawPass(rawPass);
}

void NorvaMacroList::FlushAll()
{
    // Forced, so that a partly filled ring is handed over too.
    for (NorvaMeasurementMacro* macro : m_macros)
        macro->GetSampleBuffer().Flush(true);
}
