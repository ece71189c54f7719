#pragma once

#include "Interfaces/TrellisDigitalInterface.h"

class NorvaPollContext;

// Turns a digital adapter's stream into what its port's channels deliver:
// the two-input adapters' 7-byte records (or, for a motion sensor behind a
// 1129, that sensor's own 4-byte records), the photogate timer 266's slot
// records and the 2055's 3-byte edge records become edge events for the
// digital event interface and, on counter channels, counter samples for the
// sensors on them. Owned by the digital adapter interface, whose ports it
// decodes into; runs on the thread that drives the hardware manager.
class TrellisAdapterStream
{
public:
    explicit TrellisAdapterStream(TrellisDigitalInterface& owner);
    TrellisAdapterStream(const TrellisAdapterStream&) = delete;
    TrellisAdapterStream& operator=(const TrellisAdapterStream&) = delete;

    // Decodes count bytes of the port's stream as the adapter of the id
    // sends it; bytes past the last whole record are left alone. The poll
    // takes the edges and a hardware fault (null: a single read outside a
    // poll, reported through the interface's host).
    void Decode(int adapterId, TrellisDigitalInterface::Port& port, const uchar* bytes, int count,
                bool rawPass, NorvaPollContext* poll);

private:
    using Port = TrellisDigitalInterface::Port;
    using ChannelRecord = TrellisDigitalInterface::ChannelRecord;

    void DecodeTwoInput(Port& port, const uchar* bytes, int count, bool rawPass);
    void DecodeDeftGate(Port& port, const uchar* bytes, int count);
    void DecodeDeftGate2055(Port& port, const uchar* bytes, int count);
    // Hands the event to the digital event interface.
    void AddEvent(const Port& port, int position, double time, int value, int edge);
    // Hands the channel's counter sum to its sensor as one sample.
    void FlushCounter(const Port& port, ChannelRecord& record, int position);
    // The timer's hardware overflowed: the run stops and the fault is told.
    void ReportOverflow();

    TrellisDigitalInterface& m_owner;
    // The poll being decoded for, or null.
    NorvaPollContext* m_poll = nullptr;
};
