#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

// The BGAPI messages the program exchanges with a Bluetooth LE USB dongle:
// the commands it sends (by their index in BGAPI's message table, where the
// 105 commands come in class order) with their parameter layouts, and the
// per-class counts of responses and events that decide which received
// messages the program knows. A packet is a 4-byte header (byte 0 bit 7 set
// for an event, byte 1 the payload length, byte 2 the class, byte 3 the id)
// and a little-endian payload; a byte array is a one-byte count and the
// bytes. Pure functions; safe on any thread.
class BgapiMessages
{
public:
    // A command parameter: a number, or bytes (an address or the array).
    struct Arg
    {
        Arg(int number) : value(number) {}
        Arg(const QByteArray& data) : bytes(data), isBytes(true) {}
        qint64 value = 0;
        QByteArray bytes;
        bool isBytes = false;
    };

    // A command split as the output hook takes it: header and fixed
    // parameters (the array's count byte included), then the array's bytes.
    struct Command
    {
        QByteArray fixed;
        QByteArray array;
    };

    enum : int
    {
        kConnectionDisconnect = 33,
        kReadByGroupType = 43,
        kFindInformation = 45,
        kReadByHandle = 46,
        kAttributeWrite = 48,
        kGapSetMode = 63,
        kGapDiscover = 64,
        kGapConnectDirect = 65,
        kGapEndProcedure = 66,
        kGapSetScanParameters = 69,
        kGapSetAdvParameters = 70,
        kGapSetAdvData = 71,
    };

    static constexpr int kClassCount = 10;
    static constexpr int kCommandCount = 105;
    static constexpr int kEventCount = 35;
    static constexpr int kHeaderSize = 4;

    BgapiMessages() = delete;

    // The command at that table index with its parameters in layout order;
    // false for an index the program does not send or parameters that do not
    // fit its layout.
    static bool Encode(int index, std::initializer_list<Arg> args, Command& command);
    // The table index of a command (class order), -1 when there is none.
    static int CommandIndex(int messageClass, int id);
    static int ResponseCount(int messageClass);
    static int EventCount(int messageClass);
    static bool IsKnownResponse(int messageClass, int id);
    static bool IsKnownEvent(int messageClass, int id);
};
