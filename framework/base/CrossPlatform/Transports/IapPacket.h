#pragma once

#include <QByteArray>
#include <QtGlobal>

// The wireless link's iAP packets, as pure functions over bytes: a vendor
// request packed for the link, and the parts of a packet the link sends back
// (a reply to a request, or a request of the device's own such as a stream
// block). Multi-byte iAP fields are big-endian, the maker's header fields
// little-endian.
class IapPacket
{
public:
    IapPacket() = delete;

    static constexpr uchar kStart = 0x55;
    static constexpr uchar kCommandToLink = 0x43;
    static constexpr uchar kCommandFromLink = 0x42;
    static constexpr uchar kCommandIgnored = 0x38;
    // The largest packet the receiver assembles is one byte short of this.
    static constexpr int kMaxPacket = 8192;
    // The most data one OUT request carries.
    static constexpr int kMaxOutData = 8192;
    // The most data one reply can carry: a reply mirrors the request header
    // (10 iAP bytes, the 12-byte maker's header) and ends in two checksums,
    // all within a packet the receiver takes.
    static constexpr int kMaxInData = kMaxPacket - 1 - 24;
    // The header flags.
    static constexpr uchar kFlagTwoSetupWords = 0x02;
    static constexpr uchar kFlagFromDevice = 0x40;
    static constexpr uchar kFlagIn = 0x80;
    static constexpr uchar kToggleBit = 0x10;

    // The packet of one vendor request: an IN request carries no data.
    static QByteArray BuildRequest(bool in, int request, int value, int index, const void* data, int length,
                                   quint16 transaction, uchar toggle);

    // A complete packet as the receiver assembled it.
    struct Message
    {
        bool checksumOk = false;
        int command = -1; // -1: too short to hold one
        const uchar* payload = nullptr;
        int payloadLength = 0; // up to the iAP checksum
    };
    static Message ParseMessage(const uchar* packet, int size);

    // The maker's header inside a 0x42 payload.
    struct NorvaHeader
    {
        bool valid = false; // signature present and the header complete
        uchar flags = 0;
        int request = 0;
        int dataLength = 0; // what the header says
        const uchar* data = nullptr;
        int dataAvailable = 0; // what the packet holds of it
    };
    static NorvaHeader ParseNorvaHeader(const uchar* payload, int length);
};
