#pragma once

#include "Transports/IapPacket.h"

#include <QtGlobal>

#include <functional>

// Joins the bytes arriving from the wireless link into iAP packets: bytes
// before a start byte are skipped, a packet split over several reads is
// joined, and a packet whose length reaches the packet limit is dropped with
// a log line. The checksum is left to the caller. One thread at a time.
class IapPacketAssembler
{
public:
    using PacketSink = std::function<void(const uchar* packet, int size)>;

    void Feed(const uchar* bytes, int count, const PacketSink& onPacket);
    void Reset();
    // Bytes of an unfinished packet.
    int GetPendingCount() const { return m_count; }

private:
    uchar m_packet[IapPacket::kMaxPacket] = {};
    int m_count = 0;
    int m_expected = 0;
};
