#pragma once

#include <cstdint>

namespace ZData {

// The interface type codes: which of the maker's devices (or which outside
// device) an interface object drives. Codes 1024 to 1279 are the wireless
// sensors, one per device model; the models not named here keep their
// numbers.
enum InterfaceType : int32_t
{
    None = 0,
    DigitalAdapter = 1,
    AnalogAdapter = 2,
    Tendril = 3,
    Dynamo = 4,
    Roamer = 5,
    Pelica = 6,
    FlintLink = 7,
    FlintVesk = 8,
    Granite = 9,
    Basalt = 10,
    DigitalFunctionGenerator = 11,
    OceanOptics = 12,
    Quartz = 13,
    Computer = 14,
    DigitalInterface = 15,
    FlintLinkAir = 16,
    Skytether2 = 17,
    OhausBalance = 18,
    ForceAccel = 19,
    NorvaSpectrometer = 20,
    Polarimeter = 21,
    Shale = 22,
    OnBoard = 23,
    WirelessHeartRate = 24,
    FlintVantage = 25,

    FirstWirelessSensor = 1024,
    Skytether3 = 1024,
    WirelessTemperature = 1025,
    WirelessPH = 1026,
    WirelessPressure = 1027,
    WirelessForceAccel = 1028,
    Rollerkit = 1029,
    WirelessLight = 1030,
    WirelessVoltage = 1031,
    WirelessCurrent = 1032,
    WirelessConductivity = 1033,
    WirelessCO2 = 1034,
    WirelessCurrentModule = 1035,
    WirelessWeather = 1036,
    WirelessLightSource = 1037,
    WirelessColorimeter = 1038,
    WirelessLoadCell = 1039,
    WirelessBloodPressure = 1040,
    WirelessRotaryMotion = 1041,
    WirelessMotion = 1042,
    WirelessDropCounter = 1043,
    WirelessMagField = 1044,
    WirelessFastRespTemp = 1046,
    LastWirelessSensor = 1279
};

// True for the codes of the wireless sensors, 1024 to 1279.
inline bool IsWirelessSensorType(int32_t type)
{
    return type >= FirstWirelessSensor && type <= LastWirelessSensor;
}

} // namespace ZData
