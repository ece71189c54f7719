/*
 * Cuts a digital adapter's raw byte stream into fixed-size records and turns them into edge events
 * or counter sums. Decode picks the record layout from the adapter id and keeps the poll for the
 * length of the call. The decoders carry their progress in the port (last input state, time base,
 * channel sums), so a run can arrive as several blocks of whole records. Edges leave through
 * AddEvent and sums through FlushCounter. The port has to be reset and its counter channels and
 * record size set before the first block of a run.
 */
#include "Interfaces/TrellisAdapterStream.h"

#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/ZuzerError.h"

#include <QByteArray>
#include <QDebug>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int kStreamDeftGate = 266;
constexpr int kStreamDeftGate2055 = 2055;
constexpr int kStreamTwoInputAdapter = 1128;
// Four bytes of time, one byte of input bits and one count byte for each of the two inputs.
constexpr int kStreamTwoInputRecordSize = 7;
constexpr int kStreamDeftGateSlots = 5;

// Sensors behind a 1129 that decode the adapter's records themselves.
bool StreamReadsAdapterRecords(int id)
{
    return NorvaSensorProfiles::Has(id, NorvaSensorProfiles::ReadsAdapterRecords);
}

} // namespace

TrellisAdapterStream::TrellisAdapterStream(TrellisDigitalInterface& owner) : m_owner(owner) {}

void TrellisAdapterStream::Decode(int adapterId, Port& port, const uchar* bytes, int count, bool rawPass,
                                  NorvaPollContext* poll)
{
    // The former poll is put back at the end, so a Decode entered from within another leaves the
    // outer call's poll in place.
    NorvaPollContext* outer = m_poll;
    m_poll = poll;
    if (adapterId == INorvaDigitalAdapter::kMotionAdapter || adapterId == kStreamTwoInputAdapter)
        DecodeTwoInput(port, bytes, count, rawPass);
    else if (adapterId == kStreamDeftGate)
        DecodeDeftGate(port, bytes, count);
    else if (adapterId == kStreamDeftGate2055)
        DecodeDeftGate2055(port, bytes, count);
    m_poll = outer;
}

void TrellisAdapterStream::ReportOverflow()
{
    qDebug("Deft Gate hardware overflow error");
    m_owner.StopSampling();
    // The fault goes to the poll when there is one and to the host otherwise, not to both.
    if (m_poll) {
        m_poll->ReportError(Zuzer::ZuzerError::DataOverflowError);
    } else if (INorvaInterfaceHost* hardware = m_owner.GetHost()) {
        hardware->ReportError(Zuzer::ZuzerError::DataOverflowError);
    }
}

void TrellisAdapterStream::AddEvent(const Port& port, int position, double time, int value, int edge)
{
    INorvaDigitalInterface* events = nullptr;
    if (m_poll) {
        events = m_poll->GetDigitalEvents();
    } else if (INorvaInterfaceHost* hardware = m_owner.GetHost()) {
        // A single read outside a poll.
        events = dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface());
    }
    if (!events)
        return;
    NorvaDigitalEvent event;
    // The port's offset shifts the time of the record, so one offset applies to all channels of
    // the port.
    event.time = time + port.timeOffset;
    event.value = value;
    event.channel = m_owner.GetChannel(port.firstChannel + position);
    event.kind = quint8(edge);
    events->AddEvent(event);
}

void TrellisAdapterStream::FlushCounter(const Port& port, ChannelRecord& record, int position)
{
    // The channel is used without a null check: the caller must have made sure that the port's
    // channels exist, as ProcessData does with PortInList.
    if (NorvaSensor* sensor = m_owner.GetChannel(port.firstChannel + position)->GetNorvaSensor()) {
        uchar sample[2];
        // The sample is the low 16 bits of the sum, so a sum of 65537 goes out as 1.
        qToLittleEndian(quint16(record.sum & 0xFFFF), sample);
        sensor->ProcessSampleData(sample, 2, false);
    }
    // Cleared even when no sensor takes the sample, so that the next one starts from zero.
    record.sum = 0;
    record.records = 0;
}

void TrellisAdapterStream::DecodeTwoInput(Port& port, const uchar* bytes, int count, bool rawPass)
{
    // Integer division drops a partial record at the end: 20 bytes are 2 records, and the last 6
    // bytes are ignored.
    const int records = count / kStreamTwoInputRecordSize;
    if (records == 0)
        return;
    // A state of -1 marks the start of a run. The first record's own bits become the baseline, so
    // that record yields no edge.
    if (port.state == -1)
        port.state = bytes[4] & 0x03;
    NorvaSensor* first = m_owner.GetChannel(port.firstChannel)->GetNorvaSensor();
    if (first && StreamReadsAdapterRecords(first->GetSensorId())) {
        // The sensor's own 4-byte records, in order, as one block.
        QByteArray own(records * 4, Qt::Uninitialized);
        // Keeps the first 4 of every 7 bytes: two records become an 8-byte block taken from
        // offsets 0 and 7.
        for (int k = 0; k < records; ++k)
            memcpy(own.data() + 4 * k, bytes + k * kStreamTwoInputRecordSize, 4);
        first->ProcessSampleData(reinterpret_cast<const uchar*>(own.constData()), own.size(), rawPass);
        return;
    }
    for (int k = 0; k < records; ++k) {
        const uchar* record = bytes + k * kStreamTwoInputRecordSize;
        // The time counts 500000 ticks a second, so 250000 is 0.5 s.
        const double time = qFromLittleEndian<quint32>(record) / 500000.0;
        const int state = record[4];
        for (int j = 0; j < 2; ++j) {
            ChannelRecord& channel = port.channels[size_t(j)];
            // The count bytes lie in reverse order: input 0 in byte 6, input 1 in byte 5.
            const int countByte = j == 0 ? record[6] : record[5];
            if (channel.counter) {
                channel.sum += quint32(countByte);
                ++channel.records;
                // A ratio of 0 means no flush by record count, and the sum just goes on growing.
                if (channel.ratio > 0 && channel.records >= channel.ratio)
                    FlushCounter(port, channel, j);
            } else if (((port.state ^ state) >> j) & 1) {
                // The XOR leaves the changed inputs: from 01 to 11 it is 10, so input 1 alone
                // gives an event. A bit now set is kind 2 here, while the photogate decoders below
                // give kind 1 for a set bit.
                AddEvent(port, j, time, countByte, ((state >> j) & 1) ? 2 : 1);
            }
        }
        port.state = state;
    }
}

void TrellisAdapterStream::DecodeDeftGate(Port& port, const uchar* bytes, int count)
{
    // An event's position comes from two bits, 0 to 3, and indexes the channels directly, so there
    // must be four.
    if (port.channels.size() != 4)
        return;
    // A record holds the input bits, a count byte per counter channel and
    // the event slots: a shorter record size (a port not yet given its mode)
    // would read past the block.
    int counters = 0;
    for (const ChannelRecord& channel : port.channels)
        counters += channel.counter ? 1 : 0;
    // With two counter channels the least size is 1 + 2 + 15 = 18 bytes.
    if (port.recordSize < 1 + counters + 3 * kStreamDeftGateSlots)
        return;
    if (port.state == -1 && count >= port.recordSize)
        port.state = bytes[0] & 0x0F;
    for (int offset = 0; count - offset >= port.recordSize; offset += port.recordSize) {
        const uchar* at = bytes + offset + 1;
        for (int j = 0; j < 4; ++j) {
            ChannelRecord& channel = port.channels[size_t(j)];
            if (!channel.counter)
                continue;
            // Count bytes exist just for counter channels, in channel order. The pointer moves on
            // for those alone; a counter flag that differs from the mode sent to the adapter would
            // shift all slots behind it.
            channel.sum += *at++;
            ++channel.records;
            if (channel.ratio > 0 && channel.records >= channel.ratio)
                FlushCounter(port, channel, j);
        }
        for (int slot = 0; slot < kStreamDeftGateSlots; ++slot, at += 3) {
            const int flags = at[0];
            const int w = at[1] | (at[2] << 8);
            if (flags & 0x20) {
                ReportOverflow();
            }
            // A slot either sets the time base or carries an edge. The base counts whole turns of
            // the 16-bit microsecond word: a base word of 3 gives 0.196608 s, and a following edge
            // at 500 lies at 0.197108 s.
            if (flags & 0x10) {
                port.timeBase = w * 0.065536;
            } else if (flags & 0x02) {
                // Bits 2 and 3 hold the input and bit 0 the level: flags 0x0B are an edge of kind
                // 1 on input 2. Edges of counter channels are dropped, since their count bytes
                // already cover them.
                const int position = (flags >> 2) & 3;
                if (!port.channels[size_t(position)].counter)
                    AddEvent(port, position, w / 1000000.0 + port.timeBase, 0, (flags & 1) ? 1 : 2);
            }
        }
    }
}

void TrellisAdapterStream::DecodeDeftGate2055(Port& port, const uchar* bytes, int count)
{
    constexpr int kRecordSize = 3;
    if (port.channels.size() != 4 || count < kRecordSize)
        return;
    if (port.state == -1)
        port.state = (bytes[0] | (bytes[1] << 8)) & 0x0F;
    for (int offset = 0; count - offset >= kRecordSize; offset += kRecordSize) {
        const uchar* record = bytes + offset;
        const int flags = record[0];
        // One full turn of the 16-bit word at 3 microseconds a tick. It is added before the time
        // is computed, so this record already belongs to the new turn: a word of 1000 after a base
        // of 0 gives 0.199608 s.
        if (flags & 0x10)
            port.timeBase += 0.196608;
        const int state = flags & 0x0F;
        const double time = (record[1] | (record[2] << 8)) * 0.000003 + port.timeBase;
        for (int j = 0; j < 4; ++j) {
            if (!(((port.state ^ state) >> j) & 1))
                continue;
            const bool set = (state >> j) & 1;
            ChannelRecord& channel = port.channels[size_t(j)];
            // On a counter channel just the change to set counts, so a full pulse adds one to the
            // sum.
            if (!channel.counter)
                AddEvent(port, j, time, 0, set ? 1 : 2);
            else if (set)
                ++channel.sum;
        }
        port.state = state;
        // The check runs when a record arrives and moves on by one second, not to the record's
        // time. After a gap from 0 to 3.2 s this record flushes and sets 1.0, and the next two
        // flush again until 3.0 is reached.
        if (time - port.lastFlush >= 1.0) {
            for (int j = 0; j < 4; ++j) {
                ChannelRecord& channel = port.channels[size_t(j)];
                // Unlike the count-driven flush, a channel without a sensor keeps its sum.
                if (channel.counter && m_owner.GetChannel(port.firstChannel + j)->GetSensor())
                    FlushCounter(port, channel, j);
            }
            port.lastFlush += 1.0;
        }
    }
}
