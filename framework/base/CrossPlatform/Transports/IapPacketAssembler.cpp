/*
 * Gathers one packet at a time, taking its total size from the length field as soon as that is in.
 * The state survives between Feed calls, and the sink runs inside Feed with a pointer into
 * m_packet that later bytes overwrite.
 */
#include "Transports/IapPacketAssembler.h"

#include <QDebug>

#include <cstring>

void IapPacketAssembler::Reset()
{
    m_count = 0;
    m_expected = 0;
}

void IapPacketAssembler::Feed(const uchar* bytes, int count, const PacketSink& onPacket)
{
    for (int at = 0; at < count; ++at) {
        // Once the size is known, the body up to the packet's last byte is
        // copied at once; that byte goes the byte-wise way below.
        const bool sizeKnown = m_count >= 2 && (m_packet[1] != 0 || m_count >= 4);
        if (sizeKnown && m_expected - m_count > 1) {
            const int run = qMin(m_expected - m_count - 1, count - at);
            std::memcpy(m_packet + m_count, bytes + at, size_t(run));
            m_count += run;
            // The loop's own increment adds the last one.
            at += run - 1;
            continue;
        }
        const uchar b = bytes[at];
        if (m_count == 0) {
            if (b != IapPacket::kStart)
                continue;
            m_expected = 0;
        }
        m_packet[m_count++] = b;
        const bool longForm = m_count > 1 && m_packet[1] == 0;
        // The totals add start, length field and checksum to the counted bytes: 3 in the short
        // form, 5 in the long one, where length bytes 1 and 2 give 261 + 2 = 263.
        if (m_count == 2 && b != 0)
            m_expected = b + 3;
        else if (m_count == 3 && longForm)
            m_expected = b * 256 + 5;
        else if (m_count == 4 && longForm)
            m_expected += b;
        if (m_expected > IapPacket::kMaxPacket || m_count >= IapPacket::kMaxPacket) {
            qDebug("iAP Packet count too large: %d", m_count);
            Reset();
            continue;
        }
        if (m_count > 3 && m_count == m_expected) {
            const int size = m_count;
            Reset();
            onPacket(m_packet, size);
        }
    }
}
