/*
 * Builds and picks apart the wireless link's packets without keeping any state. A request nests
 * the maker's header inside an iAP packet; for an incoming packet, ParseMessage finds the payload
 * in which ParseNorvaHeader looks for that header. Both parsers return pointers into the caller's
 * buffer, so the buffer must outlive the results.
 */
#include "Transports/IapPacket.h"

#include <algorithm>

namespace {

constexpr uchar kSignature[3] = {0xAF, 0x78, 0xE6};
constexpr int kLongHeader = 10; // start, 0, length (2), lingo, command, transaction (2), channel (2)
constexpr int kShortHeader = 8; // start, length, lingo, command, transaction (2), channel (2)

} // namespace

QByteArray IapPacket::BuildRequest(bool in, int request, int value, int index, const void* data, int length,
                                   quint16 transaction, uchar toggle)
{
    const int dataLength = in ? 0 : length;
    // The iAP length counts the 6 bytes from lingo to channel, the 12-byte maker's header, the
    // data and its checksum; start, zero byte, length field and final checksum add the other 5.
    // Four bytes of OUT data give n = 23 and a 28-byte packet.
    const int n = 19 + dataLength;
    QByteArray packet(n + 5, '\0');
    auto* p = reinterpret_cast<uchar*>(packet.data());
    p[0] = kStart;
    p[1] = 0x00;
    p[2] = uchar(n >> 8);
    p[3] = uchar(n & 0xFF);
    p[4] = 0x00;
    p[5] = kCommandToLink;
    p[6] = uchar(transaction >> 8);
    p[7] = uchar(transaction & 0xFF);
    p[8] = 0x00;
    p[9] = 0x01;
    p[10] = kSignature[0];
    p[11] = kSignature[1];
    p[12] = kSignature[2];
    p[13] = uchar(0x40 | kFlagTwoSetupWords | (toggle & kToggleBit) | (in ? kFlagIn : 0));
    p[14] = uchar(request);
    // For an IN request this is the size wanted back, though no data follows.
    p[15] = uchar(length & 0xFF);
    p[16] = uchar((length >> 8) & 0xFF);
    p[17] = uchar(value & 0xFF);
    p[18] = uchar((value >> 8) & 0xFF);
    p[19] = uchar(index & 0xFF);
    p[20] = uchar((index >> 8) & 0xFF);
    uchar headerSum = 0;
    for (int i = 13; i <= 20; ++i)
        headerSum = uchar(headerSum + p[i]);
    p[21] = headerSum;
    uchar dataSum = 0;
    const auto* bytes = static_cast<const uchar*>(data);
    for (int i = 0; i < dataLength; ++i) {
        p[22 + i] = bytes[i];
        dataSum = uchar(dataSum + bytes[i]);
    }
    p[22 + dataLength] = dataSum;
    uchar sum = 0;
    for (int i = 1; i <= n + 3; ++i)
        sum = uchar(sum + p[i]);
    // Makes bytes 1 to the end add up to 0 modulo 256, which ParseMessage checks.
    p[n + 4] = uchar(-sum);
    return packet;
}

IapPacket::Message IapPacket::ParseMessage(const uchar* packet, int size)
{
    Message message;
    if (!packet || size < 2)
        return message;
    uchar sum = 0;
    for (int i = 1; i < size; ++i)
        sum = uchar(sum + packet[i]);
    message.checksumOk = sum == 0;
    const bool longForm = packet[1] == 0;
    const int commandAt = longForm ? 5 : 3;
    const int payloadAt = longForm ? kLongHeader : kShortHeader;
    // The last byte is the iAP checksum.
    if (size - 1 > commandAt)
        message.command = packet[commandAt];
    if (size - 1 > payloadAt) {
        message.payload = packet + payloadAt;
        message.payloadLength = size - 1 - payloadAt;
    }
    return message;
}

IapPacket::NorvaHeader IapPacket::ParseNorvaHeader(const uchar* payload, int length)
{
    NorvaHeader header;
    if (!payload || length < 7 || !std::equal(kSignature, kSignature + 3, payload))
        return header;
    header.flags = payload[3];
    header.request = payload[4];
    header.dataLength = payload[5] | (payload[6] << 8);
    // The low three flag bits count the 16-bit setup words: two put the data at 8 + 4 = 12.
    const int dataAt = 8 + 2 * (header.flags & 7);
    header.valid = true;
    if (dataAt <= length) {
        header.data = payload + dataAt;
        header.dataAvailable = std::min(header.dataLength, length - dataAt);
    }
    return header;
}
