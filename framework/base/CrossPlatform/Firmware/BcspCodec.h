#pragma once

#include <QByteArray>
#include <QtGlobal>

// One packet of the BlueCore Serial Protocol.
struct BcspPacket
{
    static constexpr int kMaxPayload = 2048;

    uchar payload[kMaxPayload] = {};
    int length = 0;  // 0 to 2048
    int channel = 0; // 0 to 15
    int sequence = 0;
    int acknowledge = 0;
    bool reliable = false;
    bool crcPresent = false;

    // The first four payload bytes as a little-endian number (0 when shorter).
    quint32 LeadingWord() const;
};

// The BCSP framing as pure functions over bytes: a packet is a 4-byte header
// (flags with acknowledge and sequence, channel and length bits 0-3, length
// bits 4-11, a check byte making the four sum to 0xFF), the payload and,
// when flagged, a CRC high byte first, all escaped as in RFC 1055 (0xC0 as
// 0xDB 0xDC, 0xDB as 0xDB 0xDD) between two 0xC0 bytes.
class BcspCodec
{
public:
    BcspCodec() = delete;

    // Link-establishment messages.
    static constexpr quint32 kSync = 0xEDEDDCDA;
    static constexpr quint32 kSyncResponse = 0xEEEFAFAC;
    static constexpr quint32 kConf = 0xEDACEFAD;
    static constexpr quint32 kConfResponse = 0xD0D0ADDE;
    static bool IsLinkMessage(const BcspPacket& packet);

    // The reflected CCITT CRC (0x8408, initial 0xFFFF) a nibble at a time.
    static quint16 UpdateCrc(quint16 crc, uchar byte);
    static quint16 Crc(const uchar* bytes, int count);
    static quint16 ReverseBits(quint16 value);

    // The framed, escaped packet; empty for a payload past 2048 bytes.
    static QByteArray Encode(const BcspPacket& packet);
    // The header's four bytes before escaping.
    static void EncodeHeader(const BcspPacket& packet, uchar header[4]);
};

// Consumes received bytes one at a time and completes packets. Bytes
// outside a frame, a header that does not sum to 0xFF, a length past 2048
// and a packet without a CRC are dropped; a wrong CRC is dropped with the
// line "Pkt Failed CRC: %04x/%04x" (received, computed) in the log.
class BcspReceiver
{
public:
    // True when the byte completed a packet, which is then in packet.
    bool Take(uchar byte, BcspPacket& packet);
    void Reset();
    // Bytes dropped outside a frame so far.
    int GetDroppedBytes() const { return m_dropped; }

private:
    int m_index = 0;
    bool m_escape = false;
    bool m_inside = false;
    quint16 m_crc = 0xFFFF;
    uint m_headerSum = 0;
    quint16 m_receivedCrc = 0;
    int m_dropped = 0;
};
