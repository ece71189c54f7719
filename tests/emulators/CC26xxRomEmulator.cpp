/*
 * Plays the bootloader for two hosts at once: relayed device requests enter through HandleRequest,
 * terminal bytes through ServeTerminal and FeedUartLocked. Both routes end in TakePacketLocked,
 * which works on one flash, one status and one download position, so a packet sent on one route
 * shows on the other. A host must first reset the chip into the bootloader and then send the
 * auto-baud pattern before packets are taken. Methods ending in Locked expect m_mutex to be held
 * by their caller.
 */
#include "emulators/CC26xxRomEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/TrellisDriver.h"
#include "emulators/TrellisEmulator.h"

#include <QMutexLocker>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kRomSuccess = 0x40;
constexpr int kRomUnknownCommand = 0x41;
constexpr int kRomInvalidCommand = 0x42;
constexpr int kRomInvalidAddress = 0x43;
constexpr int kRomFlashFault = 0x44;

// The caller checks that four bytes exist from at. The uchar casts stop bytes of 0x80 and above
// from sign-extending into the higher ones.
quint32 BigEndian32(const QByteArray& bytes, int at)
{
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
           quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
}

// Sums modulo 256. Packets pass 2 to leave out the length and the checksum itself, so a ping is 03
// 20 20.
uchar RomChecksum(const QByteArray& bytes, int from)
{
    uint sum = 0;
    for (int i = from; i < bytes.size(); ++i)
        sum += uchar(bytes[i]);
    return uchar(sum);
}

} // namespace

CC26xxRomEmulator::CC26xxRomEmulator(TrellisEmulator& device)
    : m_device(device), m_previous(device.GetRequestHandler(0xFB)), m_flash(kFlashSize, 0xFF)
{
    m_device.SetRequestHandler(0xFB, [this](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        if (HandleRequest(request, ok, answer))
            return true;
        // HandleRequest has released m_mutex by now, so the earlier handler runs without it.
        return m_previous && m_previous(request, ok, answer);
    });
}

CC26xxRomEmulator::~CC26xxRomEmulator()
{
    // The installed lambda holds this, so it is taken out before anything else is torn down. The
    // thread is then joined before the descriptors it polls are closed.
    m_device.SetRequestHandler(0xFB, m_previous);
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_terminal >= 0)
        ::close(m_terminal);
}

bool CC26xxRomEmulator::IsInBootloader() const
{
    QMutexLocker lock(&m_mutex);
    return m_bootloader;
}

bool CC26xxRomEmulator::IsRunningFirmware() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

QByteArray CC26xxRomEmulator::ReadFlash(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    if (address >= m_flash.size())
        return QByteArray();
    // A read across the end is shortened: 16 bytes asked at 131071 give one.
    count = std::min(count, int(m_flash.size() - address));
    return QByteArray(reinterpret_cast<const char*>(m_flash.data() + address), count);
}

void CC26xxRomEmulator::FillFlash(char byte)
{
    QMutexLocker lock(&m_mutex);
    std::fill(m_flash.begin(), m_flash.end(), uchar(byte));
}

QVector<QByteArray> CC26xxRomEmulator::GetPackets() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_packets);
}

int CC26xxRomEmulator::GetRestartCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_restarts;
}

void CC26xxRomEmulator::FailAutoBaud(int count)
{
    QMutexLocker lock(&m_mutex);
    m_autoBaudFailures = count;
}

void CC26xxRomEmulator::RejectDataPacket(int index)
{
    QMutexLocker lock(&m_mutex);
    m_rejectedPacket = index;
}

void CC26xxRomEmulator::SetStuckBit(quint32 address)
{
    QMutexLocker lock(&m_mutex);
    m_stuckBit = address;
}

void CC26xxRomEmulator::ReplaceNextAnswer(const QByteArray& answer)
{
    QMutexLocker lock(&m_mutex);
    m_replacement = answer;
    m_replace = true;
}

// Drops the session but keeps the flash, the packet log, the restart count and the pending faults.
// The host has to auto-bau again after each reset.
void CC26xxRomEmulator::ResetLocked(bool bootloader)
{
    m_bootloader = bootloader;
    m_running = !bootloader;
    m_baudLocked = false;
    m_downloadLeft = 0;
    m_status = kRomSuccess;
    m_relayAnswer.clear();
    m_uartIn.clear();
    m_awaitHostAck = false;
}

QByteArray CC26xxRomEmulator::MakeAnswer(const QByteArray& data)
{
    QByteArray answer(2, '\0');
    // The length counts itself and the checksum, so the single status byte 0x40 becomes 03 40 40.
    answer[0] = char(data.size() + 2);
    answer += data;
    answer[1] = char(RomChecksum(answer, 2));
    return answer;
}

bool CC26xxRomEmulator::HandleRequest(const EmulatedRequest& r, bool* ok, QByteArray* answer)
{
    // The sub-command is the high byte of the index: 0x3200 gives 0x32.
    const int sub = (r.index >> 8) & 0xFF;
    // A reset of the sensor itself (value 0) is the controller's, when the
    // device answers it.
    if (sub == TrellisDriver::kModuleReset && r.value == 0 && m_previous)
        return false;
    QMutexLocker lock(&m_mutex);
    if (sub == TrellisDriver::kModuleReset && !r.in) {
        ResetLocked(true);
        *ok = r.value == 1 || r.value == 2;
        return true;
    }
    if (sub == TrellisDriver::kModuleRestart && !r.in) {
        ++m_restarts;
        // Only the first four bytes decide, so an image programmed entirely above them still
        // counts as blank.
        const bool blank =
            std::all_of(m_flash.begin(), m_flash.begin() + 4, [](uchar b) { return b == 0xFF; });
        ResetLocked(blank);
        *ok = true;
        return true;
    }
    if (sub != TrellisDriver::kModuleBootloader)
        return false;
    if (r.in) {
        *answer = m_replace ? m_replacement : m_relayAnswer;
        // An answer can be fetched once; a second read gets nothing until another packet produces
        // one. A replacement is likewise used up here.
        m_replace = false;
        m_relayAnswer.clear();
        *ok = true;
        return true;
    }
    m_relayAnswer.clear();
    // Returning true with ok false refuses the request here, without offering it to the earlier
    // handler.
    if (!m_bootloader) {
        *ok = false;
        return true;
    }
    if (r.data == QByteArray("\x55\x55", 2)) {
        // The relay sees no acknowledgement from a chip that missed the pattern.
        *ok = m_autoBaudFailures == 0;
        if (m_autoBaudFailures > 0)
            --m_autoBaudFailures;
        else
            m_baudLocked = true;
        return true;
    }
    *ok = m_baudLocked && TakePacketLocked(r.data, &m_relayAnswer);
    return true;
}

// False means bad framing only. A command that fails still returns true and leaves its reason in
// m_status, which the host has to fetch with 0x23.
bool CC26xxRomEmulator::TakePacketLocked(const QByteArray& packet, QByteArray* answer)
{
    answer->clear();
    // The shortest packet is length, checksum and command, hence 3.
    const int size = packet.isEmpty() ? 0 : uchar(packet[0]);
    if (size < 3 || size != packet.size() || RomChecksum(packet, 2) != uchar(packet[1]))
        return false;
    // Logged before the command is judged, so refused commands appear in the log and malformed
    // packets do not.
    m_packets.append(packet);
    switch (uchar(packet[2])) {
    case 0x20:
        m_status = kRomSuccess;
        break;
    case 0x21: {
        // 11 is the three leading bytes plus a four-byte address and a four-byte count.
        if (size != 11) {
            m_status = kRomInvalidCommand;
            break;
        }
        const quint32 address = BigEndian32(packet, 3);
        const quint32 count = BigEndian32(packet, 7);
        // Added in 64 bits, because address 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits and
        // pass.
        if (quint64(address) + count > quint64(m_flash.size())) {
            m_status = kRomInvalidAddress;
            m_downloadLeft = 0;
            break;
        }
        m_downloadAddress = address;
        m_downloadLeft = count;
        m_dataPackets = 0;
        m_status = kRomSuccess;
        break;
    }
    // Reading the status leaves it unchanged, so it can be asked for repeatedly.
    case 0x23:
        *answer = MakeAnswer(QByteArray(1, char(m_status)));
        break;
    case 0x24: {
        const QByteArray data = packet.mid(3);
        // Data needs an open download and must fit its remainder; with 4 bytes left, a packet of 5
        // is refused whole.
        if (m_downloadLeft == 0 || quint32(data.size()) > m_downloadLeft) {
            m_status = kRomInvalidCommand;
            break;
        }
        // The counter moves on even for the refused packet, so resending it gives it the next
        // index and it is accepted. Address and remainder have not moved, so it lands in the same
        // place.
        if (m_dataPackets++ == m_rejectedPacket) {
            m_status = kRomFlashFault;
            break;
        }
        // The range was checked when the download began, so at stays inside the flash. Without an
        // erase, 0x12 programmed with 0x21 ends up as 0x00.
        for (int i = 0; i < data.size(); ++i) {
            const quint32 at = m_downloadAddress + quint32(i);
            m_flash[at] &= uchar(data[i]); // programming only clears bits
            if (qint64(at) == m_stuckBit)
                m_flash[at] |= 0x80;
        }
        m_downloadAddress += quint32(data.size());
        m_downloadLeft -= quint32(data.size());
        m_status = kRomSuccess;
        break;
    }
    case 0x2A: {
        // Nine bytes: three leading ones, the address in 3 to 6, byte 7, which is not examined,
        // and the count in byte 8.
        const int count = size == 9 ? uchar(packet[8]) : 0;
        const quint32 address = size == 9 ? BigEndian32(packet, 3) : 0;
        if (count == 0 || quint64(address) + quint64(count) > quint64(m_flash.size())) {
            m_status = size == 9 ? kRomInvalidAddress : kRomInvalidCommand;
            break;
        }
        *answer = MakeAnswer(QByteArray(reinterpret_cast<const char*>(m_flash.data() + address), count));
        m_status = kRomSuccess;
        break;
    }
    case 0x2C:
        std::fill(m_flash.begin(), m_flash.end(), uchar(0xFF));
        m_downloadLeft = 0;
        m_status = kRomSuccess;
        break;
    default:
        m_status = kRomUnknownCommand;
        break;
    }
    return true;
}

QByteArray CC26xxRomEmulator::FeedUartLocked(const QByteArray& bytes)
{
    // The explicit size matters: the leading zero byte would otherwise end the string at once.
    static const QByteArray kAck("\x00\xCC", 2);
    static const QByteArray kNak("\x00\x33", 2);
    QByteArray out;
    // Terminal reads may split or join packets, so an incomplete tail stays in m_uartIn for the
    // next call.
    m_uartIn += bytes;
    if (!m_bootloader) {
        m_uartIn.clear();
        return out;
    }
    while (!m_uartIn.isEmpty()) {
        if (!m_baudLocked) {
            const int at = m_uartIn.indexOf(QByteArray("\x55\x55", 2));
            if (at < 0) {
                // The last byte is kept because it may be the first 0x55 of a pair split between
                // two reads.
                m_uartIn = m_uartIn.right(1);
                break;
            }
            m_uartIn.remove(0, at + 2);
            if (m_autoBaudFailures > 0) {
                --m_autoBaudFailures;
                continue;
            }
            m_baudLocked = true;
            out += kAck;
            continue;
        }
        const uchar first = uchar(m_uartIn[0]);
        // Zeros are skipped as filler, including the one opening the host's acknowledgement. Its
        // second byte must be caught here too, or 0xCC would be taken as the length of a 204-byte
        // packet and stall the stream.
        if (first == 0x00 || (m_awaitHostAck && (first == 0xCC || first == 0x33))) {
            if (first != 0x00)
                m_awaitHostAck = false;
            m_uartIn.remove(0, 1);
            continue;
        }
        if (m_uartIn.size() < first)
            break;
        const QByteArray packet = m_uartIn.left(first);
        m_uartIn.remove(0, first);
        QByteArray answer;
        if (!TakePacketLocked(packet, &answer)) {
            out += kNak;
            continue;
        }
        out += kAck;
        if (!answer.isEmpty()) {
            out += answer;
            m_awaitHostAck = true;
        }
    }
    return out;
}

QString CC26xxRomEmulator::OpenTerminal()
{
    if (m_master >= 0)
        return QString();
    int master = -1;
    int terminal = -1;
    char name[256] = {};
    if (::openpty(&master, &terminal, name, nullptr, nullptr) != 0)
        return QString();
    termios settings{};
    // Raw mode keeps the line discipline from echoing or translating binary bytes.
    if (::tcgetattr(terminal, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(terminal, TCSANOW, &settings);
    }
    m_master = master;
    // Held open so the master never reads a hang-up between two opens.
    m_terminal = terminal;
    m_thread = std::thread([this] { ServeTerminal(); });
    return QString::fromLocal8Bit(name);
}

void CC26xxRomEmulator::ServeTerminal()
{
    while (!m_stop) {
        pollfd waiting{m_master, POLLIN, 0};
        // The 20 ms timeout bounds how long the destructor waits for m_stop to be noticed.
        if (::poll(&waiting, 1, 20) <= 0 || !(waiting.revents & POLLIN))
            continue;
        char chunk[512];
        const ssize_t count = ::read(m_master, chunk, sizeof(chunk));
        if (count <= 0)
            continue;
        QByteArray out;
        {
            // The lock covers only the protocol step, so a blocked write does not hold up the
            // getters or the relay.
            QMutexLocker lock(&m_mutex);
            out = FeedUartLocked(QByteArray(chunk, int(count)));
        }
        // A write may take only part of the answer, so the rest is offered again; on an error it
        // is dropped.
        for (qint64 written = 0; written < out.size();) {
            const ssize_t n = ::write(m_master, out.constData() + written, size_t(out.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
    }
}
