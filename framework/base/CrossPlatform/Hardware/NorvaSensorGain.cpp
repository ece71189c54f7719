/*
 * Sets up gain switching on a sensor in two steps. BuildGainList decides from the interface,
 * channel and sensor group which gains can be chosen, and PointVoltageAtGain then makes the
 * voltage measurement read the raw measurement of the chosen gain. The steps share the gain index,
 * a position in the list 1, 10, 100, 1000. The raw and voltage measurements are found by text in
 * their names, so renaming them in a datasheet affects the match.
 */
#include "Hardware/NorvaSensorGain.h"

#include "Hardware/INorvaInterface.h"
#include "Hardware/Macros/NorvaMacroSimpleCal.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/InterfaceType.h"

#include <algorithm>
#include <vector>

void NorvaSensorGain::BuildGainList(NorvaSensor& sensor)
{
    // A place that fits none of the cases below ends with an empty list, its other gain fields
    // left as they were.
    sensor.m_gainList.clear();
    // A Basalt is decided by its channel alone: this branch returns in every case, so the group
    // rules further down never apply there.
    if (sensor.m_interface && sensor.m_interface->GetInterfaceType() == ZData::Basalt) {
        auto* channel = dynamic_cast<NorvaInterfaceChannel*>(sensor.m_interface->FindChannelEntry(&sensor));
        if (!channel)
            return;
        if (channel->GetChannelID() == 2) {
            sensor.m_supportsGain = true;
            sensor.m_maxGain = 1;
            sensor.m_gainList = {1};
            // The list has a single entry, so 0 is the only valid index.
            sensor.m_gainIndex = 0;
        } else if (channel->GetChannelType() == NorvaInterfaceChannel::ClassicAnalog) {
            sensor.m_supportsGain = true;
            sensor.m_maxGain = 10;
            sensor.m_gainList = {1, 10};
            // Keeps the index inside the two-entry list: a former index 2 (100x) becomes 1 (10x).
            sensor.m_gainIndex = std::min(sensor.m_gainIndex, 1);
        }
        return;
    }
    if (sensor.IsGroup6()) {
        sensor.m_supportsGain = true;
        sensor.m_maxGain = 100;
        sensor.m_gainList = {1, 10, 100};
        if (sensor.m_interface && sensor.m_interface->GetInterfaceType() == ZData::Quartz) {
            sensor.m_maxGain = 1000;
            // Lands at position 3, the index that IndexOfGain gives for 1000.
            sensor.m_gainList.append(1000);
        }
    } else if (sensor.IsGroup3() &&
               NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::TwoGainInputs)) {
        sensor.m_supportsGain = true;
        sensor.m_gainInputs = 2;
        sensor.m_maxGain = 100;
        sensor.m_gainList = {1, 10, 100};
    }
}

bool NorvaSensorGain::PointVoltageAtGain(NorvaSensor& sensor)
{
    // Each measurement is paired with its own macro: the macro list is in
    // evaluation order, which need not be the datasheet's.
    auto findByName = [&sensor](const QString& text, size_t from, bool needSimpleCal) -> NorvaMeasurement* {
        // The first match in list order wins. Measurements without a macro are passed over, so the
        // callers can use GetMacro without a test.
        for (size_t i = from; i < sensor.m_measurements.size(); ++i) {
            NorvaMeasurement* measurement = sensor.m_measurements[i].get();
            if (!measurement->GetName().contains(text) || !measurement->GetMacro())
                continue;
            if (needSimpleCal && !dynamic_cast<NorvaMacroSimpleCal*>(measurement->GetMacro()))
                continue;
            return measurement;
        }
        return nullptr;
    };
    auto pointAt = [](NorvaMeasurement* voltage, NorvaMeasurement* raw) {
        // A measurement must not become its own input, which could happen when one name matches
        // both searches.
        if (!voltage || !raw || voltage == raw)
            return;
        NorvaMeasurementMacro* macro = voltage->GetMacro();
        if (macro->GetInputIds().empty())
            return;
        std::vector<int> ids = macro->GetInputIds();
        // Only the first input is switched; further inputs keep their IDs. This changes the ID
        // alone, and the binding follows in ResolveMacroInputs below.
        ids[0] = raw->GetID();
        macro->SetInputIds(ids);
    };
    auto gainTag = [](int index) {
        return index == 1   ? QStringLiteral("10x")
               : index == 2 ? QStringLiteral("100x")
                            : QStringLiteral("1x");
    };
    bool changed = false;
    if (sensor.IsGroup6()) {
        // The closing X keeps the tags apart: "V1X" is not contained in "V10X" or "V100X".
        const QString tag = sensor.m_gainIndex == 1   ? QStringLiteral("V10X")
                            : sensor.m_gainIndex == 2 ? QStringLiteral("V100X")
                                               : QStringLiteral("V1X");
        NorvaMeasurement* voltage = findByName(QStringLiteral("Voltage"), 0, false);
        NorvaMeasurement* raw = findByName(tag, 0, false);
        if (voltage && raw) {
            pointAt(voltage, raw);
            changed = true;
        }
    } else if (sensor.IsGroup3() &&
               NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::TwoGainInputs)) {
        for (int input = 1; input <= 2; ++input) {
            // The input number is put before the gain, so input 2 at index 1 looks for "210x".
            // Each input has its own gain index.
            const QString tag =
                QString::number(input) + gainTag(input == 1 ? sensor.m_gainIndex : sensor.m_secondGainIndex);
            // The voltage search for input 2 starts halfway down the list: with 8 measurements, at
            // position 4. The raw search can start at 0 because its tag already names the input.
            const size_t from = size_t(input - 1) * (sensor.m_measurements.size() / 2);
            NorvaMeasurement* voltage = findByName(QStringLiteral("Voltage %1").arg(input), from, true);
            NorvaMeasurement* raw = findByName(tag, 0, false);
            if (voltage && raw) {
                pointAt(voltage, raw);
                changed = true;
            }
        }
    }
    if (changed) {
        // The inputs are bound again, by measurement, and the order follows.
        std::vector<NorvaMeasurementMacro*> macros;
        for (const auto& measurement : sensor.m_measurements) {
            if (measurement->GetMacro())
                macros.push_back(measurement->GetMacro());
        }
        // Takes all the sensor's macros, not just the changed ones. The record size is read
        // afterwards so that it matches the newly resolved set.
        sensor.m_macros.ResolveMacroInputs(macros);
        sensor.m_recordSize = sensor.m_macros.RecordSize();
    }
    return true;
}

int NorvaSensorGain::IndexOfGain(int gain)
{
    // The results are positions in the lists of BuildGainList, so the two must change together.
    switch (gain) {
    case 10:
        return 1;
    case 100:
        return 2;
    case 1000:
        return 3;
    default:
        return 0;
    }
}
