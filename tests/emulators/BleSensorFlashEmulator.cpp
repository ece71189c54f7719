/*
 * Answers a wireless sensor's flash, cart and probe commands from memory, so that firmware updates
 * can be tested against it. The sensor passes its commands to Handle through a handler installed
 * for this object's lifetime. An upload is collected packet by packet, moves to the burst buffer
 * once complete, and from there a copy command programs it into the module or chip flash. The cart
 * has its own page-wise protocol, and the probe channel feeds a YMODEM receiver that rebuilds a
 * file. One mutex guards this state, and the methods ending in Locked expect it to be held.
 */
#include "emulators/BleSensorFlashEmulator.h"

#include "emulators/DetachedCopy.h"

#include "emulators/WirelessSensorEmulator.h"

#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr char kYModemAck = 0x06;
constexpr char kYModemNak = 0x15;
constexpr quint32 kCartBase = 0xF000;
constexpr int kCartSize = 0x1000;

// CRC-16 with polynomial 0x1021, start value 0 and the highest bit first, as YMODEM uses it. The
// single byte 01 reaches 0x8000 after seven shifts, and the eighth turns it into 0x1021.
quint16 YModemCrc(const QByteArray& bytes)
{
    quint16 crc = 0;
    for (const char byte : bytes) {
        crc ^= quint16(uchar(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// The caller checks that four bytes are there from at on. The position need not be aligned, and
// Handle does read from offsets 1 and 2.
quint32 Le32At(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

int Le16At(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

// Module and chip start erased, at 0xFF. The cart starts at 0x00, and since its writes can only
// clear bits, a page must be erased before data shows up in it.
BleSensorFlashEmulator::BleSensorFlashEmulator(WirelessSensorEmulator& sensor)
    : m_sensor(sensor), m_module(kModuleFlashSize, 0xFF), m_chip(kChipFlashSize, 0xFF),
      m_burst(kBurstSize, '\0'), m_cart(kCartSize, 0x00)
{
    m_sensor.SetCommandHandler(
        [this](int channel, const QByteArray& command, WirelessSensorEmulator::Reply* reply,
               QVector<QByteArray>* after) { return Handle(channel, command, reply, after); });
}

BleSensorFlashEmulator::~BleSensorFlashEmulator()
{
    // The handler captured this object, so it is removed before the members go.
    m_sensor.SetCommandHandler(nullptr);
}

QByteArray BleSensorFlashEmulator::ReadModuleFlash(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    // The range is not checked: address + count must stay within the module flash.
    return QByteArray(reinterpret_cast<const char*>(m_module.data()) + address, count);
}

QByteArray BleSensorFlashEmulator::ReadChipFlash(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_chip.data()) + address, count);
}

void BleSensorFlashEmulator::WriteChipFlash(quint32 address, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    // Puts the bytes in as they are, without the bit-clearing of a programming command and whether
    // or not the chip is held off. The range must fit the chip flash.
    std::copy(bytes.begin(), bytes.end(), m_chip.begin() + address);
}

QVector<int> BleSensorFlashEmulator::GetBurstWriteSizes() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_burstWrites);
}

QVector<BleSensorFlashEmulator::Transfer> BleSensorFlashEmulator::GetTransfers() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_transfers);
}

QVector<BleSensorFlashEmulator::Erase> BleSensorFlashEmulator::GetErases() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_erases);
}

int BleSensorFlashEmulator::GetRestartCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_restarts;
}

bool BleSensorFlashEmulator::IsChipHeldOff() const
{
    QMutexLocker lock(&m_mutex);
    return m_chipOff;
}

QByteArray BleSensorFlashEmulator::ReadCartFlash(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    // Takes the cart's own addresses, which start at 0xF000: 0xF200 reads from index 0x200.
    return QByteArray(reinterpret_cast<const char*>(m_cart.data()) + (address - kCartBase), count);
}

QVector<quint32> BleSensorFlashEmulator::GetCartWrites() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_cartWrites);
}

bool BleSensorFlashEmulator::IsCartInProgramMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_cartProgram;
}

bool BleSensorFlashEmulator::IsCartRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_cartRunning;
}

// For the given number of writes that cover it, the byte at the address keeps its old value while
// the write still reports success, so only reading back reveals it.
void BleSensorFlashEmulator::SetCartStuckByte(quint32 address, int passes)
{
    QMutexLocker lock(&m_mutex);
    m_stuckAddress = address;
    m_stuckPasses = passes;
}

QByteArray BleSensorFlashEmulator::GetReceivedFile() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_file);
}

QByteArray BleSensorFlashEmulator::GetHeaderBlock() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_header);
}

QVector<int> BleSensorFlashEmulator::GetBlockAttempts() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_attempts);
}

int BleSensorFlashEmulator::GetProbeReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_probeReads;
}

void BleSensorFlashEmulator::NakFirstAttempt(int block)
{
    QMutexLocker lock(&m_mutex);
    // Good for one block: the first arrival of this number is refused and the setting is then
    // cleared, so the repeat goes through.
    m_nakBlock = block;
}

void BleSensorFlashEmulator::AnswerGarbage(bool garbage)
{
    QMutexLocker lock(&m_mutex);
    m_garbage = garbage;
}

void BleSensorFlashEmulator::DropBurstPacket(int index)
{
    QMutexLocker lock(&m_mutex);
    // The packet with this index is lost once per upload; the start command of the next upload
    // arms it again.
    m_drop = index;
}

void BleSensorFlashEmulator::FailErases(int count)
{
    QMutexLocker lock(&m_mutex);
    // The next count erases fail with an error. They still appear in GetErases, because the
    // request is recorded before it is refused.
    m_failErases = count;
}

void BleSensorFlashEmulator::FailFlashCopies(int count)
{
    QMutexLocker lock(&m_mutex);
    m_failCopies = count;
}

// Returns true when the command was dealt with here and false to leave it to the sensor, with the
// reply it had prepared put back. The command must not be empty, as its first byte selects the
// case.
bool BleSensorFlashEmulator::Handle(int channel, const QByteArray& c, void* replyPointer,
                                    QVector<QByteArray>* after)
{
    Q_UNUSED(channel);
    auto* reply = static_cast<WirelessSensorEmulator::Reply*>(replyPointer);
    QMutexLocker lock(&m_mutex);
    // The sensor's prepared reply is set aside and the reply starts blank; the cases that decline
    // a command restore it.
    const WirelessSensorEmulator::Reply scripted = *reply;
    *reply = WirelessSensorEmulator::Reply();
    const int code = uchar(c[0]);
    switch (code) {
    case 9: {
        reply->silent = true;
        if (c.size() < 5)
            return true;
        const int total = Le16At(c, 2);
        // At least 1, since the packet count below divides by it and the sending loop advances by
        // it.
        const int payload = std::max(1, int(uchar(c[4])));
        // A zero second byte starts an upload from the host; any other value asks for the burst
        // buffer to be sent back.
        if (c[1] == 0) {
            m_pending = QByteArray(total, '\0');
            m_received = 0;
            m_total = total;
            m_payload = payload;
            m_dropped = false;
            return true;
        }
        const QByteArray data = m_burst.left(total);
        // Cuts the buffer into numbered packets: 40 bytes at 18 per packet go out as 18, 18 and 4.
        for (int index = 0; index * payload < total; ++index) {
            QByteArray frame(1, char(10));
            frame.append(char(index));
            frame.append(data.mid(index * payload, payload));
            after->append(frame);
        }
        quint32 sum = 0;
        for (const char byte : data)
            sum += uchar(byte);
        QByteArray done(1, char(11));
        done.append(QByteArray(4, '\0'));
        // The closing frame carries the inverted byte sum, low byte first: data 01 02 03 sums to 6
        // and gives F9 FF. The four bytes before it, a mask of missing packets in the upload
        // answer, are zero here.
        done.append(char(~sum & 0xFF));
        done.append(char((~sum >> 8) & 0xFF));
        after->append(done);
        return true;
    }
    case 10: {
        reply->silent = true;
        if (c.size() < 3 || m_total == 0)
            return true;
        // Limited to 0..31 because every packet has one bit in the 32-bit m_received.
        const int index = uchar(c[1]) & 31;
        if (index == m_drop && !m_dropped) {
            m_dropped = true;
            return true;
        }
        const QByteArray data = c.mid(2);
        // Data reaching past the announced total is ignored and its bit stays clear, so the packet
        // is reported as missing. A repeated packet simply overwrites the same place.
        if (index * m_payload + data.size() <= m_pending.size()) {
            m_pending.replace(index * m_payload, data.size(), data);
            m_received |= 1u << index;
        }
        return true;
    }
    case 11: {
        reply->silent = true;
        if (m_total == 0)
            return true;
        // Rounded up: 40 bytes at 18 give (40 + 17) / 18 = 3 packets, so all is 0b111. If packet 1
        // was lost, m_received is 0b101 and missing is 0b010. Shifting a 32-bit value by 32 is
        // undefined, hence the separate case for 32 packets.
        const int packets = (m_total + m_payload - 1) / m_payload;
        const quint32 all = packets >= 32 ? 0xFFFFFFFFu : (1u << packets) - 1;
        const quint32 missing = all & ~m_received;
        quint32 sum = 0;
        for (const char byte : m_pending)
            sum += uchar(byte);
        QByteArray done(1, char(11));
        done.append(char(missing & 0xFF));
        done.append(char((missing >> 8) & 0xFF));
        done.append(char((missing >> 16) & 0xFF));
        done.append(char((missing >> 24) & 0xFF));
        done.append(char(~sum & 0xFF));
        done.append(char((~sum >> 8) & 0xFF));
        after->append(done);
        // With packets missing the upload stays open, so the host can resend those and ask again.
        // Once complete it moves to the burst buffer, and m_total = 0 makes further data and end
        // commands go unanswered until a new start.
        if (missing == 0) {
            m_burst.replace(0, m_pending.size(), m_pending);
            m_burstWrites.append(m_total);
            m_total = 0;
        }
        return true;
    }
    case 13: {
        if (c.size() < 8) {
            reply->error = 2;
            return true;
        }
        const Erase erase{Le32At(c, 1), Le16At(c, 5), uchar(c[7])};
        m_erases.append(erase);
        if (m_failErases > 0) {
            --m_failErases;
            reply->error = 3;
            return true;
        }
        std::vector<uchar>& flash = erase.selector == 1 ? m_chip : m_module;
        // The chip can be erased only while it is held off. The sum is formed in 64 bits, as an
        // address near the 32-bit limit plus the count would otherwise wrap round and pass the
        // test.
        if ((erase.selector == 1 && !m_chipOff) || quint64(erase.address) + erase.count > flash.size()) {
            reply->error = 5;
            return true;
        }
        std::fill(flash.begin() + erase.address, flash.begin() + erase.address + erase.count, uchar(0xFF));
        return true;
    }
    case 14: {
        if (c.size() < 8) {
            reply->error = 2;
            return true;
        }
        // The top bit of the second byte gives the direction, set for flash into the burst buffer;
        // the low four bits choose the memory, 1 for the module and 5 for the chip.
        const Transfer transfer{(uchar(c[1]) & 0x80) != 0, uchar(c[1]) & 0x0F, Le32At(c, 2), Le16At(c, 6)};
        m_transfers.append(transfer);
        std::vector<uchar>* flash = transfer.location == 1   ? &m_module
                                    : transfer.location == 5 ? &m_chip
                                                             : nullptr;
        if (m_failCopies > 0) {
            --m_failCopies;
            reply->error = 3;
            return true;
        }
        // The count must also fit the burst buffer, which is the other end of either direction.
        // Nothing is copied when a check fails, though the transfer has been recorded.
        if (!flash || (transfer.location == 5 && !m_chipOff) || transfer.count > kBurstSize ||
            quint64(transfer.address) + transfer.count > flash->size()) {
            reply->error = 4;
            return true;
        }
        for (int i = 0; i < transfer.count; ++i) {
            uchar& cell = (*flash)[transfer.address + quint32(i)];
            if (transfer.read)
                m_burst[i] = char(cell);
            else
                cell &= uchar(m_burst[i]); // programming clears bits only
        }
        return true;
    }
    case 16:
        // Just counted; the flash contents, the burst buffer and the chip's hold state carry over.
        ++m_restarts;
        return true;
    case 42: {
        reply->payload = CartAnswerLocked(c.mid(1));
        return true;
    }
    case 53:
        reply->payload = ProbeLocked(c);
        return true;
    case 55:
        // Setting 10 holds the chip off when its value is not 0, which erasing and copying the
        // chip flash depend on. Other settings go back to the sensor.
        if (c.size() >= 3 && uchar(c[1]) == 10) {
            m_chipOff = c[2] != 0;
            return true;
        }
        *reply = scripted;
        return false;
    default:
        *reply = scripted;
        return false;
    }
}

QByteArray BleSensorFlashEmulator::CartAnswerLocked(const QByteArray& frame)
{
    // The answer echoes the frame, cut or zero-filled to 17 bytes, and its last byte is the
    // status: 5A for refused, changed to A5 on success.
    QByteArray answer = frame.leftJustified(17, '\0', true);
    const char ok = char(0xA5);
    answer[16] = char(0x5A);
    if (frame.isEmpty())
        return answer;
    const uchar command = uchar(frame[0]);
    auto inCart = [this](quint32 address, int count) {
        // The end may touch the cart's limit: 16 bytes at 0xFFF0 end at 0x10000 and fit, 16 bytes
        // at 0xFFF8 do not.
        return address >= kCartBase && address + quint32(count) <= kCartBase + kCartSize;
    };
    if (command == 0xA7) {
        // All five bytes after the command must match; a shorter or different frame leaves the
        // mode as it was. Until this succeeds the commands below are refused.
        if (frame.mid(1, 5) == QByteArray("\xF0\xA8\xFE\xDE\xCF", 5)) {
            m_cartProgram = true;
            m_cartRunning = false;
            answer[16] = ok;
        }
        return answer;
    }
    if (!m_cartProgram)
        return answer;
    switch (command) {
    case 0xC5:
        answer[1] = 7;
        answer[2] = 1;
        answer[3] = 2;
        answer[16] = ok;
        break;
    case 0xC0:
        // Low byte first: C0 00 F2 sets 0xF200. The range is checked by the commands that use the
        // address, not here.
        m_cartAddress = uchar(frame[1]) | uchar(frame[2]) << 8;
        answer[16] = ok;
        break;
    case 0xC1:
        if (inCart(m_cartAddress, 512)) {
            // Erases 512 bytes from the current address and moves on by as much, so eight erases
            // in a row from 0xF000 clear the whole cart.
            std::fill_n(m_cart.begin() + (m_cartAddress - kCartBase), 512, uchar(0xFF));
            m_cartAddress += 512;
            answer[16] = ok;
        }
        break;
    case 0xC3:
        if (inCart(m_cartAddress, 16)) {
            // The 16 data bytes fill places 1 to 16, so a successful read has data where other
            // answers have the status.
            for (int i = 0; i < 16; ++i)
                answer[1 + i] = char(m_cart[m_cartAddress - kCartBase + quint32(i)]);
            m_cartAddress += 16;
        }
        break;
    case 0xC2:
        if (inCart(m_cartAddress, 16) && frame.size() >= 17) {
            // The start address of each accepted write is noted, so tests can see repeated and
            // skipped rows.
            m_cartWrites.append(m_cartAddress);
            for (int i = 0; i < 16; ++i) {
                const quint32 address = m_cartAddress + quint32(i);
                if (qint64(address) == m_stuckAddress && m_stuckPasses > 0) {
                    --m_stuckPasses;
                    continue;
                }
                // Programming only clears bits: F0 written over 3C leaves 30, and an erased FF
                // takes the value as it is.
                m_cart[address - kCartBase] &= uchar(frame[1 + i]);
            }
            m_cartAddress += 16;
            answer[16] = ok;
        }
        break;
    case 0xC4:
        // Leaving program mode starts the cart; later commands are refused until the mode is
        // entered again.
        m_cartProgram = false;
        m_cartRunning = true;
        answer[16] = ok;
        break;
    default:
        break;
    }
    return answer;
}

QByteArray BleSensorFlashEmulator::ProbeLocked(const QByteArray& command)
{
    if (command.size() < 2)
        return QByteArray();
    switch (uchar(command[1])) {
    case 0:
        // A refusal is repeated on every read until the host writes again, which is why it is a
        // flag and not a byte in m_probeOut.
        m_nakNow = false; // a write starts the next attempt
        if (m_receiving) {
            m_probeIn += command.mid(2);
            TakeYModemLocked();
        }
        return QByteArray();
    case 1: {
        ++m_probeReads;
        // Every answer is cut to the length the host asked for; without a length byte it is empty.
        const int maximum = command.size() >= 3 ? uchar(command[2]) : 0;
        if (m_garbage)
            return QByteArray("\x55\xAA", 2).left(maximum);
        if (m_nakNow)
            return QByteArray(1, kYModemNak).left(maximum);
        if (!m_probeOut.isEmpty()) {
            const QByteArray out = m_probeOut.left(maximum);
            // Only what was handed over is removed, so a short read leaves the rest for the next
            // one.
            m_probeOut.remove(0, out.size());
            return out;
        }
        // While no header block has come, each read finds a C, with which a YMODEM receiver asks
        // the sender to begin in CRC mode.
        if (m_receiving && m_header.isEmpty())
            return QByteArray("C").left(maximum);
        return QByteArray();
    }
    case 2:
        m_probeOut.clear();
        return QByteArray();
    case 5:
        m_probeOn = false;
        m_receiving = false;
        return QByteArray();
    case 6:
        m_probeOn = true;
        m_receiving = true;
        m_probeIn.clear();
        m_probeOut.clear();
        // After a finished transfer the header and the file survive a new start; before the end a
        // new start discards the partial file.
        if (!m_endOfTransfer) {
            m_header.clear();
            m_file.clear();
        }
        return QByteArray();
    default:
        return QByteArray();
    }
}

// Consumes whole blocks from m_probeIn and queues an answer for each. The host may split a block
// over several writes, so an incomplete one stays in the buffer until the next call.
void BleSensorFlashEmulator::TakeYModemLocked()
{
    while (!m_probeIn.isEmpty()) {
        const uchar first = uchar(m_probeIn[0]);
        if (first == 0x04) {
            // An end mark counts as the end of a transfer only after a header was received, but it
            // is acknowledged either way.
            m_endOfTransfer = !m_header.isEmpty();
            m_probeIn.remove(0, 1);
            m_probeOut += kYModemAck;
            continue;
        }
        if (first != 0x01 && first != 0x02) {
            // Bytes that cannot start a block are skipped one at a time until the receiver is in
            // step again.
            m_probeIn.remove(0, 1);
            continue;
        }
        const int size = first == 0x01 ? 128 : 1024;
        // Three bytes of head and two of CRC surround the data, so a block is 133 or 1029 bytes
        // long.
        if (m_probeIn.size() < 3 + size + 2)
            return;
        const int block = uchar(m_probeIn[1]);
        // The number is sent twice, the second time inverted: block 1 comes as 01 FE.
        const bool numbered = uchar(m_probeIn[2]) == uchar(~block & 0xFF);
        const QByteArray data = m_probeIn.mid(3, size);
        const quint16 crc = quint16(uchar(m_probeIn[3 + size]) << 8 | uchar(m_probeIn[4 + size]));
        m_probeIn.remove(0, 3 + size + 2);
        // Noted before any check, so refused blocks and repeats show up in GetBlockAttempts.
        m_attempts.append(block);
        if (block == m_nakBlock) {
            m_nakBlock = -1;
            m_nakNow = true;
            continue;
        }
        if (!numbered || crc != YModemCrc(data)) {
            m_probeOut += kYModemNak;
            continue;
        }
        // Block 0 is the header while there is none. After that the number must follow from the
        // file's size: 2048 bytes expect block 3, and 255 * 1024 bytes expect 0, since the number
        // wraps at 256. A block with another number, such as a repeat, is acknowledged without
        // being added again.
        if (block == 0 && m_header.isEmpty())
            m_header = data;
        else if (block == (m_file.size() / 1024 + 1) % 256)
            m_file += data;
        m_probeOut += kYModemAck;
    }
}
