#pragma once

#include <QString>

#include <functional>

// What a Bluetooth LE advertised name says about the device behind it: a
// heart-rate belt ("Polar", type 24), a balance ("OHBT_", type 18), or one of
// the maker's wireless sensors, named "<title> ddd-ddd><symbols>": the first
// symbol gives the interface type (1024 + its value), the second the
// qualifier flags and, for the sensor cart (1029), the red or blue qualifier
// text inserted after "Cart" in the display name. ParseAdvertisedName fills
// it; pure functions over text, safe on any thread.
struct BLEAdvertisedName
{
    // Key of an interface text -> the localised text.
    using InterfaceString = std::function<QString(const QString&)>;

    static constexpr int kHeartRateBelt = 24;
    static constexpr int kBalance = 18;
    static constexpr int kSensorCart = 1029;

    QString displayName;
    int deviceTypeId = 0;
    // 0 none, 1 red, 2 blue.
    int colour = 0;
    bool flagA = false;
    bool flagB = false;
};

// False when the name is none of the system's devices. result's flags are
// left as given when the name carries a single symbol. The qualifier texts
// come from interfaceString, or from the hardware resource information when
// it is empty.
bool ParseAdvertisedName(const QString& name, BLEAdvertisedName& result,
                         const BLEAdvertisedName::InterfaceString& interfaceString = {});
// '0'-'9' 0-9, 'A'-'Z' and 'a'-'z' 0-25, '*' 62, '#' 63, anything else -1.
int DecodeNameSymbol(QChar c);
