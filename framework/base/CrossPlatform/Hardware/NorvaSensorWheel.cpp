/*
 * Keeps the wheel settings of rotary motion sensors and passes them to the macros as conversion
 * factors. The sensor's traits decide which settings it has and where the distance goes; a sensor
 * lacking the trait is left unchanged.
 */
#include "Hardware/NorvaSensorWheel.h"

#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"

void NorvaSensorWheel::InitOptions(NorvaSensor& sensor)
{
    if (NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::EncoderResolution)) {
        sensor.m_supportsResolution = true;
        sensor.m_resolution = 360;
    }
    sensor.SetDistanceForFullRotation(0.15);
    if (NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::DistancePresets)) {
        sensor.m_hasDistancePresets = true;
        // Pairs of preset index and metres a turn. Index 5 is also the answer of PresetIndexOf for
        // a distance that matches no preset.
        sensor.m_distancePresets = {{0, 0.0789}, {1, 0.03}, {2, 0.09}, {3, 0.15}, {4, 0.175}, {5, 0.0}};
    }
}

void NorvaSensorWheel::SetResolution(NorvaSensor& sensor, int counts)
{
    if (!NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::EncoderResolution))
        return;
    sensor.m_resolution = counts;
    NorvaMeasurementMacro* macro = sensor.m_macros.FindMacroByMeasurementId(11);
    // The factor is degrees per count: 1440 counts a turn give 0.25. A count of 0 or less never
    // reaches the division.
    if (macro && counts > 0)
        macro->SetParameter(0, 360.0 / counts);
}

void NorvaSensorWheel::SetDistanceForFullRotation(NorvaSensor& sensor, double metres)
{
    const std::uint32_t traits = NorvaSensorProfiles::TraitsOf(sensor.m_typeId);
    if (!(traits & NorvaSensorProfiles::RotaryMotion))
        return;
    sensor.m_distanceForFullRotation = metres;
    if (traits & NorvaSensorProfiles::DistanceAsConstant) {
        if (NorvaMeasurement* constant = sensor.FindMeasurementByKey(NorvaMeasurement::ConstRMSLinear))
            constant->SetValue(metres);
        return;
    }
    // The macro takes metres a turn or metres a degree, depending on the trait: 0.15 m a turn is
    // passed as 0.15 or as about 0.000417.
    if (NorvaMeasurementMacro* macro = sensor.m_macros.FindMacroByMeasurementId(7))
        macro->SetParameter(0, (traits & NorvaSensorProfiles::DistancePerTurn) ? metres : metres / 360.0);
}

int NorvaSensorWheel::PresetIndexOf(const NorvaSensor& sensor)
{
    for (const auto& preset : sensor.m_distancePresets) {
        // The comparison is exact, so 0.15 gives 3 but 0.151 gives 5.
        if (preset.second == sensor.m_distanceForFullRotation)
            return preset.first;
    }
    return 5;
}
