/*
 * Turns a BcspPacket into one framed, escaped byte string and rebuilds packets from a received
 * byte stream. Encode runs header and payload through the CRC before escaping them, and Take
 * removes the escapes first, so both sides compute over the same plain bytes. Between calls the
 * receiver keeps the position, running CRC and header sum, while the caller's packet holds the
 * decoded fields and payload. The same packet object therefore has to be passed in until Take
 * returns true.
 */
#include "Firmware/BcspCodec.h"

#include <QDebug>
#include <QString>

namespace {

constexpr uchar kFrame = 0xC0;
constexpr uchar kEscape = 0xDB;
constexpr uchar kEscapedFrame = 0xDC;
constexpr uchar kEscapedEscape = 0xDD;

// Entry i is the reflected CRC of the single nibble i, so entry 8 is the polynomial 0x8408 itself.
constexpr quint16 kCrcTable[16] = {0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
                                   0x8408, 0x9489, 0xA50A, 0xB58B, 0xC60C, 0xD68D, 0xE70E, 0xF78F};

// Keeps 0xC0 out of the frame's contents, which lets the receiver take any 0xC0 as a boundary.
void AppendEscaped(QByteArray& out, uchar byte)
{
    if (byte == kFrame) {
        out.append(char(kEscape));
        out.append(char(kEscapedFrame));
    } else if (byte == kEscape) {
        out.append(char(kEscape));
        out.append(char(kEscapedEscape));
    } else {
        out.append(char(byte));
    }
}

} // namespace

quint32 BcspPacket::LeadingWord() const
{
    if (length < 4)
        return 0;
    // Each byte is widened before its shift; as a plain int, a fourth byte of 0x80 or more would
    // reach the sign bit.
    return quint32(payload[0]) | quint32(payload[1]) << 8 | quint32(payload[2]) << 16 |
           quint32(payload[3]) << 24;
}

bool BcspCodec::IsLinkMessage(const BcspPacket& packet)
{
    const quint32 word = packet.LeadingWord();
    return packet.length >= 4 &&
           (word == kSync || word == kSyncResponse || word == kConf || word == kConfResponse);
}

quint16 BcspCodec::UpdateCrc(quint16 crc, uchar byte)
{
    // The low nibble goes first because the CRC is reflected. From crc 0, byte 0x01 gives 0x1081
    // here and 0x1189 after the second step.
    crc = quint16((crc >> 4) ^ kCrcTable[(crc ^ byte) & 0x0F]);
    crc = quint16((crc >> 4) ^ kCrcTable[(crc ^ (byte >> 4)) & 0x0F]);
    return crc;
}

quint16 BcspCodec::Crc(const uchar* bytes, int count)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < count; ++i)
        crc = UpdateCrc(crc, bytes[i]);
    return crc;
}

quint16 BcspCodec::ReverseBits(quint16 value)
{
    quint16 reversed = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (value & (1u << bit))
            reversed = quint16(reversed | (0x8000u >> bit));
    return reversed;
}

void BcspCodec::EncodeHeader(const BcspPacket& packet, uchar header[4])
{
    header[0] = uchar((packet.reliable ? 0x80 : 0) | (packet.crcPresent ? 0x40 : 0) |
                      ((packet.acknowledge & 7) << 3) | (packet.sequence & 7));
    // Length 0x123 on channel 5 gives 0x35 here and 0x12 in the next byte. With a first byte of
    // 0xDD the sum is 0x124, so the check byte is 0xDB and the four add up to 0xFF in their low
    // byte.
    header[1] = uchar((packet.channel & 0x0F) | ((packet.length & 0x0F) << 4));
    header[2] = uchar(packet.length >> 4);
    header[3] = uchar(~(header[0] + header[1] + header[2]));
}

QByteArray BcspCodec::Encode(const BcspPacket& packet)
{
    if (packet.length < 0 || packet.length > BcspPacket::kMaxPayload)
        return QByteArray();
    uchar header[4];
    EncodeHeader(packet, header);
    QByteArray out;
    // Worst case: four header bytes, the payload and two CRC bytes all doubled by escaping, plus
    // the two frame bytes.
    out.reserve(2 * (packet.length + 6) + 2);
    out.append(char(kFrame));
    quint16 crc = 0xFFFF;
    for (uchar byte : header) {
        crc = UpdateCrc(crc, byte);
        AppendEscaped(out, byte);
    }
    for (int i = 0; i < packet.length; ++i) {
        crc = UpdateCrc(crc, packet.payload[i]);
        AppendEscaped(out, packet.payload[i]);
    }
    if (packet.crcPresent) {
        const quint16 sent = ReverseBits(crc);
        AppendEscaped(out, uchar(sent >> 8));
        AppendEscaped(out, uchar(sent));
    }
    out.append(char(kFrame));
    return out;
}

void BcspReceiver::Reset()
{
    m_index = 0;
    m_escape = false;
    m_inside = false;
}

bool BcspReceiver::Take(uchar byte, BcspPacket& packet)
{
    // A boundary restarts the frame whatever the state, so a truncated packet is discarded and the
    // closing 0xC0 of one packet can also open the next.
    if (byte == kFrame) {
        m_index = 0;
        m_escape = false;
        m_inside = true;
        m_crc = 0xFFFF;
        m_headerSum = 0;
        // The packet itself is left alone: the one just delivered stays
        // whole until the next header overwrites it.
        return false;
    }
    if (!m_inside) {
        ++m_dropped;
        return false;
    }
    if (byte == kEscape) {
        m_escape = true;
        return false;
    }
    if (m_escape) {
        m_escape = false;
        if (byte == kEscapedFrame)
            byte = kFrame;
        else if (byte == kEscapedEscape)
            byte = kEscape;
        else {
            m_inside = false; // an escape that stands for nothing spoils the frame
            return false;
        }
    }
    // Counts bytes after unescaping, so an escaped pair advances the position by one.
    const int index = m_index++;
    if (index < 4) {
        m_crc = BcspCodec::UpdateCrc(m_crc, byte);
        m_headerSum += byte;
        if (index == 0) {
            packet.reliable = byte & 0x80;
            packet.crcPresent = byte & 0x40;
            packet.acknowledge = (byte >> 3) & 7;
            packet.sequence = byte & 7;
        } else if (index == 1) {
            packet.channel = byte & 0x0F;
            packet.length = byte >> 4;
        } else if (index == 2) {
            packet.length |= int(byte) << 4;
        } else if ((m_headerSum & 0xFF) != 0xFF || packet.length > BcspPacket::kMaxPayload) {
            // Twelve length bits can express 4095, so the limit is enforced here, before any
            // payload byte is stored in the 2048-byte array.
            m_inside = false;
        } else if (packet.length == 0 && !packet.crcPresent) {
            m_inside = false; // never delivered without a CRC
        }
        return false;
    }
    const int at = index - 4;
    if (at < packet.length) {
        m_crc = BcspCodec::UpdateCrc(m_crc, byte);
        packet.payload[at] = byte;
        // Without a CRC the frame ends unreported, and bytes up to the next 0xC0 count as dropped.
        if (at + 1 == packet.length && !packet.crcPresent)
            m_inside = false;
        return false;
    }
    // An empty payload comes straight here after the header, with at and length both 0.
    if (at == packet.length) {
        m_receivedCrc = quint16(byte << 8);
        return false;
    }
    m_receivedCrc = quint16(m_receivedCrc | byte);
    m_inside = false;
    const quint16 computed = BcspCodec::ReverseBits(m_crc);
    // The packet already holds the damaged contents at this point; only the return value tells the
    // caller not to use them.
    if (computed != m_receivedCrc) {
        qDebug().noquote() << QStringLiteral("Pkt Failed CRC: %1/%2")
                                  .arg(m_receivedCrc, 4, 16, QLatin1Char('0'))
                                  .arg(computed, 4, 16, QLatin1Char('0'));
        return false;
    }
    return true;
}
