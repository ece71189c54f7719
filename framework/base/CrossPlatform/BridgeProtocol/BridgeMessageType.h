#pragma once

#include <QtGlobal>

// The message types of the local bridge protocol: the 16-bit code that
// follows a frame's byte count. "To bridge" messages go from the main program
// to the bridge program, "to main" ones the other way.
enum class BridgeMessageType : quint16
{
    StartScan = 1,           // to bridge
    StopScan = 2,            // to bridge
    Reply = 3,               // to main: bool result
    DeviceRecord = 4,        // to main
    Connect = 5,             // to bridge: name
    Disconnect = 6,          // to bridge: name
    DisconnectedEvent = 7,   // to main: name, code
    SetNotify = 8,           // to bridge: name, characteristic id, on
    SendData = 9,            // to bridge: name, characteristic id, data, length, reply wanted
    DataEvent = 10,          // to main: name, characteristic id, data, length
    ErrorEvent = 11,         // to main: name, a, b
    RequestFailedEvent = 12, // to main: name, code
    SetResources = 13,       // to bridge: resource folder, language abbreviation
};

// The Qt data stream version both ends read and write fields with.
constexpr int kBridgeStreamVersion = 17;

// The most bytes either end keeps for a peer that does not read them (about
// 128 frames of the largest size); past it the connection is dropped.
constexpr qint64 kBridgeMaxUnsentBytes = 8 * 1024 * 1024;
