/*
 * Emulates a Bluetooth LE sensor in memory. SendData splits the characteristic id into channel and
 * role, records the write and answers commands from a test's handler, the built-in burst memory or
 * the replies set per command, in that order. StreamPayloads sends numbered packets and keeps the
 * latest 32 of a channel, from which ResendRequested repeats those the host's last acknowledgement
 * asked for. One mutex guards the state and is released before anything reaches the host's event
 * handler, since that handler may send again at once. Compress stands apart and turns samples into
 * the packed delta codes a stream carries.
 */
#include "emulators/WirelessSensorEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/IBLEDeviceEvents.h"

#include <QMutexLocker>

namespace {

constexpr quint32 kMakerPrefix = 0x4A000000u;

// The channel goes in the second byte and the role in the lowest, where SendData reads them back:
// channel 2, role 3 gives 0x4A000203. The host writes commands on role 2 and acknowledgements on
// role 5; responses leave on role 3 and stream packets on role 4.
quint32 IdOf(int channel, int role)
{
    return kMakerPrefix | quint32(channel) << 8 | quint32(role);
}

// The delta codes, from the shortest: Delta3 pairs are taken by the caller.
void AppendDelta(QByteArray& out, qint32 delta)
{
    // The top three bits of the first byte tell the code's length, its low five bits are the
    // lowest bits of the delta, and each further byte adds the next eight. The value is two's
    // complement, so 100 becomes 0x84 0x03 and -20 becomes 0x8C 0xFF. The ranges follow from the
    // 5, 13, 21 and 29 bits the shorter forms hold.
    const quint32 bits = quint32(delta);
    if (delta >= -16 && delta <= 15) {
        out.append(char(0xA0 | (bits & 0x1F)));
    } else if (delta >= -4096 && delta <= 4095) {
        out.append(char(0x80 | (bits & 0x1F)));
        out.append(char((bits >> 5) & 0xFF));
    } else if (delta >= -(1 << 20) && delta < (1 << 20)) {
        out.append(char(0x60 | (bits & 0x1F)));
        out.append(char((bits >> 5) & 0xFF));
        out.append(char((bits >> 13) & 0xFF));
    } else if (delta >= -(1 << 28) && delta < (1 << 28)) {
        out.append(char(0x40 | (bits & 0x1F)));
        out.append(char((bits >> 5) & 0xFF));
        out.append(char((bits >> 13) & 0xFF));
        out.append(char((bits >> 21) & 0xFF));
    } else {
        out.append(char(0x20 | (bits & 0x1F)));
        out.append(char((bits >> 5) & 0xFF));
        out.append(char((bits >> 13) & 0xFF));
        out.append(char((bits >> 21) & 0xFF));
        // The shift works on an unsigned value, so this byte carries only bits 29 to 31 and is 0
        // to 7, for negative deltas too.
        out.append(char((bits >> 29) & 0xFF));
    }
}

} // namespace

WirelessSensorEmulator::WirelessSensorEmulator(const QString& name, int deviceTypeId)
    : IBLEDevice(name, deviceTypeId)
{
}

void WirelessSensorEmulator::SetConnectResult(bool ok)
{
    QMutexLocker lock(&m_mutex);
    m_connectResult = ok;
}

void WirelessSensorEmulator::FailNotifyFrom(quint32 id)
{
    QMutexLocker lock(&m_mutex);
    m_failNotifyFrom = id;
}

void WirelessSensorEmulator::SetSendFails(bool fails)
{
    QMutexLocker lock(&m_mutex);
    m_sendFails = fails;
    // Cancels a countdown from FailSendsAfter, which would otherwise turn the failures on again.
    m_sendsLeft = -1;
}

void WirelessSensorEmulator::FailSendsAfter(int writes)
{
    QMutexLocker lock(&m_mutex);
    // With 2, two writes succeed and the third finds the count at 0; from then on writes fail
    // until SetSendFails(false).
    m_sendsLeft = writes;
}

void WirelessSensorEmulator::SetProbe(ProbeResponder probe)
{
    QMutexLocker lock(&m_mutex);
    m_probe = std::move(probe);
}

QByteArray WirelessSensorEmulator::GetProbeWritten() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_probeWritten);
}

QByteArray WirelessSensorEmulator::OdoReply(const QByteArray& registerBytes, int slave, int function)
{
    QByteArray reply;
    reply.append(char(slave));
    reply.append(char(function));
    reply.append(char(registerBytes.size()));
    reply += registerBytes;
    // Modbus RTU CRC: reflected 0x8005, all ones at the start, low byte first.
    quint16 crc = 0xFFFF;
    // Runs over address, function, byte count and registers, so it has to finish before the two
    // CRC bytes are appended.
    for (char c : reply) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint16(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    reply.append(char(crc & 0xFF));
    reply.append(char(crc >> 8));
    return reply;
}

void WirelessSensorEmulator::SetReply(int command, const Reply& reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies[command] = reply;
}

QVector<quint32> WirelessSensorEmulator::GetNotifyIds() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_notifyIds);
}

QVector<WirelessSensorEmulator::Sent> WirelessSensorEmulator::GetSent() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_sent);
}

QVector<WirelessSensorEmulator::Sent> WirelessSensorEmulator::GetSentOn(quint32 id) const
{
    QVector<Sent> on;
    // GetSent takes the lock and returns a copy, so the filtering here needs no lock of its own.
    for (const Sent& sent : GetSent())
        if (sent.id == id)
            on.append(sent);
    return on;
}

QVector<std::pair<quint32, int>> WirelessSensorEmulator::GetAcks(int channel) const
{
    QVector<std::pair<quint32, int>> acks;
    for (const Sent& sent : GetSentOn(IdOf(channel, 5))) {
        const auto* b = reinterpret_cast<const quint8*>(sent.bytes.constData());
        // An acknowledgement is a resend mask, low byte first, and one more byte; writes of
        // another length are left out. The bytes 05 00 00 00 07 give {5, 7}, a request for
        // sequences 0 and 2.
        if (sent.bytes.size() == 5)
            acks.append(
                {quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24, b[4]});
    }
    return acks;
}

int WirelessSensorEmulator::GetConnectCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connectCount;
}

void WirelessSensorEmulator::Deliver(quint32 id, const QByteArray& bytes)
{
    DeliverData(id, reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), 0);
}

void WirelessSensorEmulator::Respond(int channel, const QByteArray& bytes)
{
    Deliver(IdOf(channel, 3), bytes);
}

void WirelessSensorEmulator::ReleaseHeld()
{
    // Takes one response at a time in the order they were held and delivers it unlocked. A
    // response that becomes held during a delivery goes out in the same call, because the loop
    // runs until the queue is empty.
    for (;;) {
        std::pair<int, QByteArray> held;
        {
            QMutexLocker lock(&m_mutex);
            if (m_held.empty())
                return;
            held = m_held.front();
            m_held.pop_front();
        }
        Respond(held.first, held.second);
    }
}

void WirelessSensorEmulator::SendPacket(int channel, const QByteArray& packet)
{
    Deliver(IdOf(channel, 4), packet);
}

void WirelessSensorEmulator::StreamPayloads(int channel, const QVector<QByteArray>& payloads,
                                            const QVector<int>& drop)
{
    for (int i = 0; i < payloads.size(); ++i) {
        QByteArray packet;
        {
            QMutexLocker lock(&m_mutex);
            const int sequence = m_nextSequence[channel];
            // Sequence numbers have five bits and go from 31 back to 0.
            m_nextSequence[channel] = (sequence + 1) & 31;
            packet = char(sequence) + payloads[i];
            // Stored even when the packet is dropped below, or a resend would have nothing to
            // give. It replaces the packet sent 32 earlier under the same number.
            m_history[channel][sequence] = packet;
        }
        // The drop list holds positions in payloads, not sequence numbers: if the stream stands at
        // 30, dropping 1 loses sequence 31.
        if (!drop.contains(i))
            SendPacket(channel, packet);
    }
}

int WirelessSensorEmulator::ResendRequested()
{
    int count = 0;
    for (int channel = 1; channel <= 4; ++channel) {
        QVector<QByteArray> packets;
        {
            QMutexLocker lock(&m_mutex);
            const quint32 mask = m_resendMask[channel];
            // Cleared as it is read, so one acknowledgement leads to one resend at most.
            m_resendMask[channel] = 0;
            // Goes by sequence number, not by age: after a wrap, 30, 31 and 0 are sent again as 0,
            // 30, 31. Numbers with no stored packet are skipped.
            for (int sequence = 0; sequence < 32; ++sequence)
                if ((mask & (1u << sequence)) && !m_history[channel][sequence].isEmpty())
                    packets.append(m_history[channel][sequence]);
        }
        for (QByteArray packet : packets) {
            // The top bit marks a repeated packet, so sequence 5 goes out as 0x85. The loop
            // variable is a copy, which leaves the stored packet unmarked for a later request.
            packet[0] = char(quint8(packet[0]) | 0x80);
            SendPacket(channel, packet);
            ++count;
        }
    }
    return count;
}

// Works in two steps: the samples become codes of one to five bytes, then the codes fill packets
// of at most packetPayload bytes. The argument previous is the value before the first sample,
// which the decoder must start from too.
QVector<QByteArray> WirelessSensorEmulator::Compress(const QVector<qint32>& samples, qint32 previous,
                                                     int packetPayload, bool split)
{
    // Each sample's code bytes, then packed into packets.
    QVector<QByteArray> codes;
    for (int i = 0; i < samples.size();) {
        const qint32 delta = samples[i] - previous;
        if (delta == 0) {
            int run = 1;
            // One byte from 1 to 15 counts samples equal to the previous one, so 20 unchanged
            // samples give 15 and then 5.
            while (run < 15 && i + run < samples.size() && samples[i + run] == previous)
                ++run;
            codes.append(QByteArray(1, char(run)));
            i += run;
            continue;
        }
        if (i + 1 < samples.size()) {
            const qint32 next = samples[i + 1] - samples[i];
            // Two neighbouring deltas of three bits each share a byte: 1 followed by -2 gives
            // 0xCE. The first is not 0 here, as the run above took that case; the second may be.
            if (delta >= -4 && delta <= 3 && next >= -4 && next <= 3) {
                codes.append(QByteArray(1, char(0xC0 | (quint32(delta) & 7) << 3 | (quint32(next) & 7))));
                previous = samples[i + 1];
                i += 2;
                continue;
            }
        }
        QByteArray code;
        AppendDelta(code, delta);
        codes.append(code);
        previous = samples[i];
        ++i;
    }
    QVector<QByteArray> packets(1);
    for (const QByteArray& code : codes) {
        // Without split, a code that does not fit whole opens a new packet: with 3 of 4 bytes
        // used, a two-byte code moves on and one byte stays unused. With split, the loop below
        // puts one byte in each packet.
        if (!split && packets.last().size() + code.size() > packetPayload)
            packets.append(QByteArray());
        for (char b : code) {
            if (packets.last().size() == packetPayload)
                packets.append(QByteArray());
            packets.last().append(b);
        }
    }
    // Happens only when there were no samples; the result is then an empty list, not one empty
    // packet.
    if (packets.last().isEmpty())
        packets.removeLast();
    return packets;
}

bool WirelessSensorEmulator::Connect(int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    QMutexLocker lock(&m_mutex);
    // Failed attempts count as well.
    ++m_connectCount;
    m_connected = m_connectResult;
    SetConnectedMark(m_connected);
    return m_connected;
}

bool WirelessSensorEmulator::Disconnect()
{
    {
        QMutexLocker lock(&m_mutex);
        m_connected = false;
        SetConnectedMark(false);
    }
    // Called after the lock is released, so a handler that asks IsConnected gets its answer, which
    // is already false. The event is sent even if no connection was up.
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnDisconnected(0);
    return true;
}

bool WirelessSensorEmulator::IsConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

bool WirelessSensorEmulator::SetNotify(quint32 characteristicId, bool on)
{
    Q_UNUSED(on);
    QMutexLocker lock(&m_mutex);
    // Once the chosen id is asked for, that call and the later ones fail, whatever their id; ids
    // that fail are not recorded. An id of 0 turns this off.
    if (m_failNotifyFrom != 0 && characteristicId == m_failNotifyFrom)
        m_notifyFailing = true;
    if (m_notifyFailing)
        return false;
    m_notifyIds.append(characteristicId);
    return true;
}

// Returns false only for a planned failure, and such a write is not recorded. Other writes succeed
// even when nothing answers them, and a command's answer is normally delivered before this
// returns.
bool WirelessSensorEmulator::SendData(quint32 characteristicId, const quint8* bytes, int length,
                                      bool responseWanted)
{
    Q_UNUSED(responseWanted);
    const QByteArray data(reinterpret_cast<const char*>(bytes), length);
    const int role = int(characteristicId & 0xFF);
    const int channel = int((characteristicId >> 8) & 0xFF);
    QByteArray response;
    {
        QMutexLocker lock(&m_mutex);
        if (m_sendsLeft == 0)
            m_sendFails = true;
        if (m_sendFails)
            return false;
        if (m_sendsLeft > 0)
            --m_sendsLeft;
        m_sent.append({characteristicId, data});
        if (role == 5 && length == 5 && channel >= 1 && channel <= 4) {
            const quint32 mask = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
                                 quint32(bytes[3]) << 24;
            // Replaces the earlier mask and sends nothing by itself; the packets go out when
            // ResendRequested is called.
            m_resendMask[channel] = mask;
            return true;
        }
        if (role != 2 || length < 1)
            return true;
        // A run's start begins every channel's packets at sequence 0, as the
        // host's decoders expect.
        if (channel == 0 && bytes[0] == 6) {
            for (int stream = 1; stream <= 4; ++stream) {
                m_nextSequence[stream] = 0;
                m_resendMask[stream] = 0;
                // Emptied so that a resend in the new run cannot bring back a packet of the run
                // before.
                for (QByteArray& packet : m_history[stream])
                    packet.clear();
            }
        }
        // A command without a set reply gets a default-built one.
        Reply reply = m_replies.value(bytes[0]);
        QVector<QByteArray> after;
        // The handler runs while m_mutex is held and passes its answer back through reply and
        // after. If it returns false, the code below carries on with whatever it changed in reply,
        // and the frames in after are not sent.
        if (m_commandHandler && m_commandHandler(channel, data, &reply, &after)) {
            if (!reply.silent) {
                response.append(char(192));
                response.append(char(reply.error));
                response.append(char(bytes[0]));
                response.append(reply.payload);
            }
            lock.unlock();
            if (!response.isEmpty())
                Respond(channel, response);
            for (const QByteArray& frame : after)
                Respond(channel, frame);
            return true;
        }
        // A command handler a test set takes precedence over the built-in
        // burst memory.
        QVector<QByteArray> burstAnswers;
        // A reply set for the command switches the burst memory off for it. Burst commands may
        // succeed with no answer at all, as when a packet of a write comes in.
        if (!m_replies.contains(bytes[0]) && HandleBurst(bytes, length, burstAnswers)) {
            lock.unlock();
            for (const QByteArray& answer : burstAnswers)
                Respond(channel, answer);
            return true;
        }
        // The log memory forgets what it holds; a record goes (Delete NVR).
        if (bytes[0] == 33 && !m_replies.contains(33))
            m_logImage.clear();
        if (bytes[0] == 38 && length >= 2 && !m_replies.contains(38))
            m_records.remove(bytes[1]);
        if (bytes[0] == 53 && length >= 2 && !m_replies.contains(53)) {
            // The probe line: writes reach the probe, reads take its answer.
            if (bytes[1] == 0) {
                m_probeInput.append(data.mid(2));
                m_probeWritten.append(data.mid(2));
                // The probe sees all the input gathered since its last answer. An empty result
                // means it waits for more, so a request split over two writes is kept until it is
                // complete.
                const QByteArray answer = m_probe ? m_probe(m_probeInput) : QByteArray();
                if (!answer.isEmpty()) {
                    m_probeOutput += answer;
                    m_probeInput.clear();
                }
            } else if (bytes[1] == 1 && length >= 3) {
                // The third byte is the most the host will take; the rest waits for the next read.
                // With 9 bytes waiting, reads of 5 give 5 and then 4.
                reply.payload = m_probeOutput.left(bytes[2]);
                m_probeOutput.remove(0, reply.payload.size());
            }
        }
        // Only the answer is suppressed; what the command did to the log, the records or the probe
        // above stays done.
        if (reply.silent)
            return true;
        response.append(char(192));
        response.append(char(reply.error));
        response.append(char(bytes[0]));
        response.append(reply.payload);
        // Kept until ReleaseHeld, which lets a test choose when the answer arrives.
        if (reply.held) {
            m_held.push_back({channel, response});
            return true;
        }
    }
    Respond(channel, response);
    return true;
}

void WirelessSensorEmulator::SetCommandHandler(CommandHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_commandHandler = std::move(handler);
}

void WirelessSensorEmulator::SetLogImage(const QByteArray& image)
{
    QMutexLocker lock(&m_mutex);
    m_logImage = image;
}

QByteArray WirelessSensorEmulator::GetLogImage() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_logImage);
}

void WirelessSensorEmulator::SetRecord(int tag, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_records[tag] = bytes;
}

QByteArray WirelessSensorEmulator::GetRecord(int tag) const
{
    QMutexLocker lock(&m_mutex);
    return m_records.value(tag);
}

bool WirelessSensorEmulator::HasRecord(int tag) const
{
    QMutexLocker lock(&m_mutex);
    return m_records.contains(tag);
}

void WirelessSensorEmulator::DropBurstPackets(const QVector<int>& indexes)
{
    QMutexLocker lock(&m_mutex);
    m_burstDrops = indexes;
}

namespace {

// The inverted 16-bit sum of the bytes: 01 02 gives 0xFFFC, and no bytes give 0xFFFF.
quint16 EmulatedChecksum(const QByteArray& bytes)
{
    quint32 sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return quint16(~sum & 0xFFFF);
}

// Ends a burst in seven bytes: 11, the mask of missing packets and the checksum, both low byte
// first.
QByteArray EmulatedDone(quint32 mask, quint16 checksum)
{
    QByteArray done(1, char(11));
    for (int i = 0; i < 4; ++i)
        done.append(char((mask >> (8 * i)) & 0xFF));
    done.append(char(checksum & 0xFF));
    done.append(char(checksum >> 8));
    return done;
}

} // namespace

void WirelessSensorEmulator::AppendBurstRead(QVector<QByteArray>& answers, bool firstSend)
{
    // Cut or filled with zeros to the length the host announced, so 10 stored bytes read as 16 end
    // in six zeros.
    const QByteArray data = m_burstRam.left(m_burstTotal).leftJustified(m_burstTotal, '\0');
    // At least 1, as a packet size of 0 would keep the loop from ever ending.
    const int packet = qMax(m_burstPacket, 1);
    for (int index = 0; index * packet < data.size(); ++index) {
        // Planned losses hit only the first sending; a repeat asked for with command 11 brings
        // every packet.
        if (firstSend && m_burstDrops.contains(index))
            continue;
        QByteArray answer(1, char(10));
        answer.append(char(index));
        answer.append(data.mid(index * packet, packet));
        answers.append(answer);
    }
    // The checksum covers dropped packets too, so the host can tell that its data is incomplete.
    answers.append(EmulatedDone(0, EmulatedChecksum(data)));
}

// Runs under the caller's lock and only collects answers. Command 14 copies between the burst
// buffer and the log or records, 9 opens a transfer, 10 carries one packet of a write, and 11
// closes a write or repeats a read. A write therefore goes 9, 10, 11, 14, and a read 14, then 9.
bool WirelessSensorEmulator::HandleBurst(const quint8* bytes, int length, QVector<QByteArray>& answers)
{
    const int command = bytes[0];
    auto le = [bytes](int at, int count) {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value |= quint32(bytes[at + i]) << (8 * i);
        return value;
    };
    if (command == 14 && length >= 8) {
        const bool read = bytes[1] & 0x80;
        const int location = bytes[1] & 0x0F;
        const quint32 address = le(2, 4);
        const int count = int(le(6, 2));
        int moved = 0;
        int error = 0;
        if (read && location == 4) {
            m_burstRam = m_logImage.mid(int(address), count);
            // Near the end of the log this is less than asked for: 20 bytes from address 90 of a
            // 100-byte image give 10.
            moved = m_burstRam.size();
        } else if (read && location == 3 && m_records.contains(int(address))) {
            m_burstRam = m_records.value(int(address)).left(count);
            // Reports the record's full size, not the bytes copied, so asking for 10 bytes of a
            // 40-byte record answers 40.
            moved = m_records.value(int(address)).size();
        } else if (!read && location == 3) {
            m_records[int(address)] = m_burstRam.left(count);
            moved = count;
        } else {
            error = 1;
        }
        QByteArray answer;
        answer.append(char(192));
        answer.append(char(error));
        answer.append(char(14));
        answer.append(char(moved & 0xFF));
        answer.append(char((moved >> 8) & 0xFF));
        answers.append(answer);
        return true;
    }
    if (command == 9 && length >= 5) {
        m_burstWriting = bytes[1] == 0;
        m_burstTotal = int(le(2, 2));
        m_burstPacket = bytes[4];
        if (m_burstWriting) {
            m_burstIn = QByteArray(m_burstTotal, '\0');
            m_burstReceived = 0;
        } else {
            AppendBurstRead(answers, true);
            // Cleared after use, so the planned losses apply to one read only.
            m_burstDrops.clear();
        }
        return true;
    }
    if (command == 10 && length >= 2) {
        const int index = bytes[1] & 31;
        const int at = index * qMax(m_burstPacket, 1);
        // Trims a packet that runs past the announced total; one that starts beyond it comes out
        // at 0 or less and is ignored.
        const int count = qMin(length - 2, m_burstIn.size() - at);
        if (m_burstWriting && count > 0) {
            memcpy(m_burstIn.data() + at, bytes + 2, size_t(count));
            m_burstReceived |= 1u << index;
        }
        return true;
    }
    if (command == 11) {
        if (m_burstWriting) {
            // Rounded up: 50 bytes in packets of 18 make 3, so all is 7. If packets 0 and 2 came
            // in, the missing mask is 2.
            const int packets = (m_burstTotal + qMax(m_burstPacket, 1) - 1) / qMax(m_burstPacket, 1);
            // Shifting a 32-bit value by 32 is undefined in C++, so a full mask needs its own
            // case.
            const quint32 all = packets >= 32 ? 0xFFFFFFFFu : (1u << packets) - 1;
            const quint32 missing = all & ~m_burstReceived;
            // The buffer command 14 stores from changes only when the write is complete. Until
            // then the transfer stays open, and the host can send the missing packets and close it
            // again.
            if (missing == 0)
                m_burstRam = m_burstIn;
            answers.append(EmulatedDone(missing, EmulatedChecksum(m_burstIn)));
        } else {
            AppendBurstRead(answers, false);
        }
        return true;
    }
    // Unknown or too short commands fall back to the ordinary reply in SendData.
    return false;
}

bool WirelessSensorEmulator::DeliverData(quint32 characteristicId, const quint8* bytes, int length,
                                         int unused)
{
    Q_UNUSED(unused);
    IBLEDeviceEvents* sink = GetEventHandler();
    // With no event handler set, the bytes are lost and the caller gets false.
    if (!sink)
        return false;
    sink->OnRecvData(int(characteristicId), bytes, length);
    return true;
}

void WirelessSensorEmulator::DeliverFailure(int code)
{
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnRequestFailed(code);
}

void WirelessSensorEmulator::DeliverError(int a, int b)
{
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnError(a, b);
}
