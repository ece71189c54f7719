/*
 * Plays a serial measuring interface that is first loaded with code and then sampled.
 * ReceiveSerial discards bytes sent at the wrong rate and lets ProcessLocked cut the rest into
 * download frames and commands, which change the stage, the input set-up and the sampling state.
 * Advance moves the run's clock and turns due samples and edges into packets. Both collect their
 * output under m_mutex and call the sink after releasing it; methods ending in Locked expect the
 * caller to hold it.
 */
#include "emulators/BasaltEmulator.h"

#include "emulators/DetachedCopy.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// Whole length in bytes, the command byte included. ApplyCommandLocked indexes its arguments on
// the strength of these lengths. An unlisted byte counts as a command of one byte; 0x02 carries
// its own length and is handled before this is asked.
int BasaltCommandLength(uchar command)
{
    switch (command) {
    case 0x11:
        return 3;
    case 0x12:
        return 12;
    case 0x13:
        return 5;
    case 0x14:
        return 2;
    default:
        return 1;
    }
}

} // namespace

BasaltEmulator::BasaltEmulator() = default;

void BasaltEmulator::SetSerialSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}

void BasaltEmulator::SetBaudSource(BaudSource source)
{
    QMutexLocker lock(&m_mutex);
    m_baud = std::move(source);
}

void BasaltEmulator::SetStage(Stage stage, int baud)
{
    QMutexLocker lock(&m_mutex);
    m_stage = stage;
    m_stageBaud = baud;
    // Frames taken before the change must not let a later 0x03 start the next stage.
    m_framesSinceStage = 0;
}

BasaltEmulator::Stage BasaltEmulator::GetStage() const
{
    QMutexLocker lock(&m_mutex);
    return m_stage;
}

void BasaltEmulator::SetVersion(const QByteArray& version)
{
    QMutexLocker lock(&m_mutex);
    m_version = version;
}

void BasaltEmulator::SetIdentifyReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_identifyReply = reply;
}

void BasaltEmulator::SetSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

void BasaltEmulator::SetSilentAfterPatch(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silentAfterPatch = silent;
}

void BasaltEmulator::SetNeverReachesRam(bool never)
{
    QMutexLocker lock(&m_mutex);
    m_neverRam = never;
}

void BasaltEmulator::CorruptEchoOfFrame(int index)
{
    QMutexLocker lock(&m_mutex);
    // The index counts frames with a bad checksum too; the initial -1 matches none.
    m_corruptFrame = index;
}

QVector<BasaltEmulator::Frame> BasaltEmulator::GetFrames() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_frames);
}

QVector<QByteArray> BasaltEmulator::GetCommands() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_commands);
}

int BasaltEmulator::GetIdentifyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_identifies;
}

int BasaltEmulator::GetLostByteCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_lost;
}

void BasaltEmulator::SetAnalogInput(int input, double volts)
{
    QMutexLocker lock(&m_mutex);
    if (input >= 0 && input < 3)
        m_analog[input] = volts;
}

void BasaltEmulator::SetCounter(int input, qint16 count)
{
    QMutexLocker lock(&m_mutex);
    if (input >= 0 && input < 2)
        m_counts[input] = count;
}

void BasaltEmulator::ScheduleEdge(int input, bool high, double seconds)
{
    QMutexLocker lock(&m_mutex);
    // The time counts from the start of the run. Starting a run drops ping edges but keeps these,
    // so they may be scheduled before 0x21.
    InsertEdgeLocked(input, high, seconds);
}

void BasaltEmulator::SetEchoSource(EchoSource source)
{
    QMutexLocker lock(&m_mutex);
    m_echoSource = std::move(source);
}

void BasaltEmulator::DropPingEdgesLocked()
{
    m_edges.erase(std::remove_if(m_edges.begin(), m_edges.end(), [](const Edge& edge) { return edge.ping; }),
                  m_edges.end());
}

void BasaltEmulator::InsertEdgeLocked(int input, bool high, double seconds, bool ping)
{
    Edge edge;
    edge.ping = ping;
    edge.input = input;
    edge.high = high;
    edge.seconds = seconds;
    // Keeps the list sorted, as Advance looks at its first entry alone. Edges with equal times
    // stay in the order they were inserted.
    auto at = std::upper_bound(m_edges.begin(), m_edges.end(), seconds,
                               [](double time, const Edge& other) { return time < other.seconds; });
    m_edges.insert(at, edge);
}

bool BasaltEmulator::IsSampling() const
{
    QMutexLocker lock(&m_mutex);
    return m_sampling;
}

// Words 100 and 50 give 5 ms, while a first word of 2000 gives 2 ms. Before any timing command the
// result is 0, which Advance takes as no samples.
double BasaltEmulator::SamplePeriodLocked() const
{
    // 100 in the first word: the second counts 100 us steps; else the first
    // is the period in microseconds.
    if (m_timingA == 100)
        return m_timingB * 100e-6;
    return m_timingA * 1e-6;
}

QByteArray BasaltEmulator::DataPacketLocked() const
{
    QByteArray packet(1, char(0x10));
    const auto appendWord = [&packet](qint16 word) {
        packet.append(char(quint16(word) >> 8)).append(char(quint16(word) & 0xFF));
    };
    for (int input = 0; input < 3; ++input) {
        // Each input has two bits, and 00 leaves it out of the packet, so the packet's length
        // follows the set-up. A gain byte of 0x09 sends input 0 plain and input 1 amplified, and
        // skips input 2.
        const int gainBits = (m_gain >> (2 * input)) & 3;
        if (!gainBits)
            continue;
        // The amplified input (bit 2i+1) reads ten times the volts.
        const double scaled = m_analog[input] * 3276.8 * ((gainBits & 2) ? 10.0 : 1.0);
        // 1 V on a plain input becomes 3277; 10 V would be 32768 and is held at 32767 instead of
        // wrapping to a negative word.
        appendWord(qint16(std::clamp(std::lround(scaled), -32768L, 32767L)));
    }
    for (int input = 0; input < 2; ++input) {
        if (m_flags & (16 << input))
            appendWord(m_counts[input]);
    }
    return packet;
}

void BasaltEmulator::ApplyCommandLocked(const QByteArray& bytes, QByteArray& reply)
{
    const auto word = [&bytes](int at, int size) {
        quint32 value = 0;
        // High byte first: 00 00 07 D0 gives 2000. Without the uchar cast, a byte such as D0 could
        // be sign-extended and spoil the higher bits.
        for (int i = 0; i < size; ++i)
            value = (value << 8) | uchar(bytes[at + i]);
        return value;
    };
    switch (uchar(bytes[0])) {
    case 0x11:
        m_gain = uchar(bytes[1]);
        m_flags = uchar(bytes[2]);
        break;
    case 0x12:
        m_timingA = word(1, 4);
        m_timingB = word(5, 4);
        m_echoSteps = word(9, 2);
        break;
    case 0x21:
        m_sampling = true;
        // A new run counts from zero. Pings left from the last run carry its times, so they go as
        // well, while set-up, levels and input values stay.
        m_runSeconds = 0.0;
        m_samplesSent = 0;
        m_pingsScheduled = 0;
        DropPingEdgesLocked();
        break;
    case 0x22:
        m_sampling = false;
        DropPingEdgesLocked();
        break;
    case 0x27:
        reply.append(DataPacketLocked());
        break;
    default:
        break;
    }
}

// Merges two time-ordered sources, the edge list and the sample ticks, up to the new end. With a 2
// ms period, a first call of 5 ms sends samples at 2 and 4 ms; the one at 6 ms waits for a later
// call.
void BasaltEmulator::Advance(double seconds)
{
    Sink sink;
    QByteArray stream;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_sampling || seconds <= 0.0)
            return;
        const double end = m_runSeconds + seconds;
        SchedulePingsLocked(end);
        const double period = SamplePeriodLocked();
        for (;;) {
            // Worked out from the sample count, so rounding errors do not add up over a long run.
            // Without a period the next sample lies past the end and just the edges are sent.
            const double nextSample = period > 0.0 ? (m_samplesSent + 1) * period : end + 1.0;
            // An edge at the same time as a sample goes out first.
            const bool edgeFirst = !m_edges.isEmpty() && m_edges.first().seconds <= nextSample;
            const double next = edgeFirst ? m_edges.first().seconds : nextSample;
            // The small margin keeps a sample due exactly at the end from slipping to the next
            // call through rounding.
            if (next > end + 1e-12)
                break;
            if (edgeFirst) {
                const Edge edge = m_edges.takeFirst();
                const int bit = 1 << edge.input;
                m_levels = edge.high ? (m_levels | bit) : (m_levels & ~bit);
                // A watched input: timed (4 << d) or the motion sensor's lines.
                if ((m_flags & (4 << edge.input)) || (m_flags & 0x80)) {
                    // The stamp counts 100 us steps, high byte first: an edge at 0.0123 s is
                    // stamped 123. The level bits change even for an input that is not watched.
                    const quint32 stamp = quint32(std::lround(edge.seconds * 10000.0));
                    stream.append(char(0x20 | (m_levels & 0x0F)));
                    for (int shift = 24; shift >= 0; shift -= 8)
                        stream.append(char((stamp >> shift) & 0xFF));
                }
            } else {
                ++m_samplesSent;
                stream.append(DataPacketLocked());
            }
        }
        m_runSeconds = end;
        // Silence discards the packets, but the clock, levels and sample count have moved on.
        if (m_silent)
            stream.clear();
        sink = m_sink;
    }
    if (sink && !stream.isEmpty())
        sink(stream);
}

// With 499 echo steps the period is 50 ms: both lines fall at 25 ms, the first ping is at 50 ms,
// and an echo of 5000 us raises input 1 at 55 ms. An echo of 25 ms or more would meet the next
// fall and is left out. m_pingsScheduled carries over between calls, so no ping is scheduled twice
// in a run.
void BasaltEmulator::SchedulePingsLocked(double end)
{
    if (!(m_flags & 0x80) || !m_echoSource)
        return;
    const double period = (m_echoSteps + 1) * 100e-6;
    // Pings are scheduled as their period begins, so that the lines fall
    // before each one.
    for (;;) {
        const qint64 k = m_pingsScheduled + 1;
        const double ping = double(k) * period;
        const double fall = ping - period / 2;
        if (fall > end)
            break;
        InsertEdgeLocked(0, false, fall, true);
        InsertEdgeLocked(1, false, fall, true);
        InsertEdgeLocked(0, true, ping, true);
        const double echo = m_echoSource(ping) * 1e-6;
        if (echo > 0.0 && echo < period / 2)
            InsertEdgeLocked(1, true, ping + echo, true);
        m_pingsScheduled = k;
    }
}

int BasaltEmulator::ListeningBaudLocked() const
{
    return m_stage == Stage::Boot ? 19200 : m_stageBaud;
}

QByteArray BasaltEmulator::IdentityLocked() const
{
    // A chosen reply goes out as it stands, without padding to the usual length.
    if (!m_identifyReply.isEmpty())
        return m_identifyReply;
    const QByteArray mode = m_stage == Stage::Ram ? "RAM" : m_stage == Stage::Patched ? "PATCH" : "BOOT";
    // The version is padded or cut to four characters, so the mode starts at a fixed place: "1.2"
    // gives "Basalti 1.2 BOOT" and then spaces.
    QByteArray reply = QByteArray("Basalti ") + m_version.leftJustified(4, ' ', true) + mode;
    return reply.leftJustified(31, ' ', true);
}

void BasaltEmulator::ReceiveSerial(const QByteArray& written)
{
    Sink sink;
    QByteArray reply;
    {
        QMutexLocker lock(&m_mutex);
        // The rate source is called with the mutex held and must not call the emulator. Without
        // one, the host is taken to run at 19200.
        const int baud = m_baud ? m_baud() : 19200;
        if (baud != ListeningBaudLocked()) {
            m_lost += written.size();
            return;
        }
        m_pending.append(written);
        reply = ProcessLocked();
        // Tested after processing, so commands take effect even when silent, and the write that
        // starts the patch already goes unanswered.
        const bool silent = m_silent || (m_silentAfterPatch && m_stage != Stage::Boot);
        if (silent)
            reply.clear();
        sink = m_sink;
    }
    if (sink && !reply.isEmpty())
        sink(reply);
}

// Whatever is incomplete stays in m_pending for the next call. A frame is 0x02, a count, three
// address bytes, data and a checksum, where the count covers all that follows it. In 02 05 00 02
// 00 AA 4E, count 5 means one data byte for address 512; the bytes from 05 to AA sum to B1, whose
// complement is 4E.
QByteArray BasaltEmulator::ProcessLocked()
{
    QByteArray reply;
    while (!m_pending.isEmpty()) {
        const uchar command = uchar(m_pending[0]);
        if (command == 0x02) {
            if (m_pending.size() < 2)
                break;
            const int count = uchar(m_pending[1]);
            const int total = count + 2;
            // Too short for an address and a checksum: the two header bytes are dropped without a
            // reply and parsing goes on behind them.
            if (count < 4) {
                m_pending.remove(0, 2);
                continue;
            }
            if (m_pending.size() < total)
                break;
            Frame frame;
            frame.address = (quint32(uchar(m_pending[2])) << 16) | (quint32(uchar(m_pending[3])) << 8) |
                            uchar(m_pending[4]);
            frame.data = m_pending.mid(5, count - 4);
            int sum = 0;
            for (int i = 1; i < total - 1; ++i)
                sum += uchar(m_pending[i]);
            const char checksum = char(~sum & 0xFF);
            frame.checksumOk = checksum == m_pending[total - 1];
            m_pending.remove(0, total);
            if (frame.checksumOk) {
                for (int i = 0; i < frame.data.size(); ++i)
                    m_memory[frame.address + quint32(i)] = frame.data[i];
                ++m_framesSinceStage;
            }
            const bool corrupt = m_frames.size() == m_corruptFrame;
            m_frames.append(frame);
            // The echo is the checksum computed here, not the one received, so a host can notice a
            // damaged frame. The XOR always changes the byte.
            reply.append(corrupt ? char(checksum ^ 0x5A) : checksum);
            continue;
        }
        const int length = BasaltCommandLength(command);
        if (m_pending.size() < length)
            break;
        const QByteArray bytes = m_pending.left(length);
        m_pending.remove(0, length);
        if (command == 0x01) {
            ++m_identifies;
            reply.append(IdentityLocked());
            continue;
        }
        m_commands.append(bytes);
        ApplyCommandLocked(bytes, reply);
        // Starting needs at least one good frame since the last stage change, so a repeated 0x03
        // cannot skip the firmware download.
        if (command == 0x03 && m_framesSinceStage > 0) {
            if (m_stage == Stage::Boot) {
                const char link = m_memory.value(512 + 35, 0);
                m_stage = Stage::Patched;
                // An unknown or unwritten link byte gives rate 0, which no ordinary line matches,
                // so what the host sends next is counted as lost.
                m_stageBaud = link == 3 ? 125000 : link == 25 ? 19200 : 0;
                m_framesSinceStage = 0;
            } else if (m_stage == Stage::Patched && !m_neverRam) {
                m_stage = Stage::Ram;
                m_framesSinceStage = 0;
            }
        }
    }
    return reply;
}
