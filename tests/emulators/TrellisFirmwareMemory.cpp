/*
 * Plays the memories behind vendor requests 0xA0, 0xA1 and 0xFB of a TrellisEmulator: a sparse
 * RAM, an external flash, a staging buffer and an EEPROM. The constructor installs handlers that
 * hold a plain pointer to this object, so it must outlive their use. Erases and copies don't
 * finish when commanded; they are armed and then move on as the host reads or polls, which lets a
 * test step through them without a clock. Tests preload memory, set faults and timing, and inspect
 * what arrived through the remaining methods, which share one mutex with the handlers.
 */
#include "emulators/TrellisFirmwareMemory.h"

#include "emulators/DetachedCopy.h"

#include "emulators/TrellisEmulator.h"

#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 kCpuResetRegister = 0x7F92;
// What a copy poll answers while the command is accepted but not yet moving.
constexpr quint32 kNotStarted = 0x7FFFFFFF;

QByteArray Word32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// The sum is taken in 64 bits, so an address near the top of the 32-bit range can't wrap round to
// a small one and pass.
bool InRange(quint32 address, int count, int size)
{
    return count >= 0 && qint64(address) + count <= size;
}

} // namespace

TrellisFirmwareMemory::TrellisFirmwareMemory(TrellisEmulator& device)
    : m_extFlash(kExtFlashSize), m_staging(kStagingSize), m_eeprom(kEepromSize, 0xFF)
{
    device.SetRequestHandler(0xA0, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        *ok = HandleMemory(r.in, r.value, r.index, r.data, r.length, answer);
        return true;
    });
    device.SetRequestHandler(0xA1, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        QMutexLocker lock(&m_mutex);
        *ok = r.in;
        *answer = QByteArray(1, m_psocValid ? '\x01' : '\x00');
        return true;
    });
    // Returning false hands the sub-command on to the emulator's built-in table, so this object
    // takes over only part of 0xFB.
    device.SetRequestHandler(0xFB, [this](const EmulatedRequest& r, bool* ok, QByteArray* answer) {
        return HandleExtendedRequest(r, ok, answer);
    });
}

bool TrellisFirmwareMemory::HandleExtendedRequest(const EmulatedRequest& r, bool* ok, QByteArray* answer)
{
    // This list must match the cases of HandleExtended: a sub-command missing here never reaches
    // its case, and one listed without a case fails instead of falling through.
    static const int kSubs[] = {0x01, 0x03, 0x04, 0x05, 0x06, 0x0B, 0x10, 0x11, 0x17, 0x18, 0x19, 0x1B};
    // The high byte of the index is the sub-command and the low byte holds address bits 16 to 23.
    // Index 0x0402 with value 0x1000 is sub-command 0x04 at address 0x021000.
    const int sub = r.index >> 8;
    if (std::find(std::begin(kSubs), std::end(kSubs), sub) == std::end(kSubs))
        return false;
    *ok = HandleExtended(r.in, sub, r.value, r.index & 0xFF, r.data, r.length, answer);
    return true;
}

// Counts the request, then decides whether it fails. Skipped requests are used up first, then the
// failures; a negative count never runs out. With skip 2 and count 1, the third request fails and
// the fourth succeeds. The caller holds the mutex.
bool TrellisFirmwareMemory::TakeFault(int sub)
{
    ++m_subCounts[sub];
    auto fault = m_faults.find(sub);
    if (fault == m_faults.end())
        return false;
    if (fault->skip > 0) {
        --fault->skip;
        return false;
    }
    if (fault->count == 0)
        return false;
    if (fault->count > 0)
        --fault->count;
    return true;
}

// Flips the lowest bit of the middle byte (byte 2 of a 4-byte answer). It works on a copy, so the
// stored memory stays intact and the length doesn't change.
QByteArray TrellisFirmwareMemory::Corrupt(QByteArray bytes) const
{
    if (m_corrupt && !bytes.isEmpty())
        bytes[int(bytes.size()) / 2] = char(bytes[int(bytes.size()) / 2] ^ 0x01);
    return bytes;
}

bool TrellisFirmwareMemory::HandleMemory(bool in, int value, int index, const QByteArray& data, int length,
                                         QByteArray* answer)
{
    QMutexLocker lock(&m_mutex);
    const quint32 address = (quint32(index) << 16) | quint32(value);
    // Plain memory requests have no sub-command, so they use -1 for writes and -2 for reads as
    // their keys in the fault and count tables.
    if (TakeFault(in ? -2 : -1))
        return false;
    if (in) {
        // The flash answers only when the whole range fits in it; a read that crosses its end
        // comes entirely from RAM, where bytes never written read as zero.
        QByteArray bytes;
        // The bridge maps its flash at the bottom of the address space; its
        // RAM (where the unique id lives) stays readable above it.
        if (m_memoryReadsFlash && InRange(address, length, kExtFlashSize)) {
            bytes = QByteArray(reinterpret_cast<const char*>(m_extFlash.data()) + address, length);
        } else {
            bytes.resize(length);
            for (int i = 0; i < length; ++i)
                bytes[i] = char(m_ram.value(address + quint32(i), 0));
        }
        *answer = Corrupt(bytes);
        return true;
    }
    // A one-byte write to the reset register is logged instead of stored. A longer write that
    // covers the address is ordinary RAM data.
    if (address == kCpuResetRegister && data.size() == 1) {
        // Only the write of 0 is refused, and a refused write isn't logged.
        if (data[0] == 0 && m_failRelease)
            return false;
        m_cpuReset.append(int(uchar(data[0])));
        return true;
    }
    for (int i = 0; i < data.size(); ++i)
        m_ram[address + quint32(i)] = uchar(data[i]);
    return true;
}

// Moves an armed chip erase on by one flash read. With a count of 2, two reads still see the old
// contents and the third finds the flash blank. -2 means idle; any negative count leaves the flash
// alone.
void TrellisFirmwareMemory::AdvanceEraseLocked()
{
    if (m_eraseLeft == 0) {
        std::memset(m_extFlash.data(), 0xFF, kExtFlashSize);
        m_eraseLeft = -2;
    } else if (m_eraseLeft > 0) {
        --m_eraseLeft;
    }
}

// Performs the copy at the moment it completes, so it takes the source bytes as they are then, not
// as they were when commanded. The source is chosen byte by byte: addresses below the staging size
// come from staging, the rest from RAM.
void TrellisFirmwareMemory::RunCopyLocked(const CopyCommand& command)
{
    QByteArray bytes(int(command.length), '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        const quint32 from = command.source + quint32(i);
        bytes[i] = char(from < quint32(kStagingSize) ? m_staging[from] : m_ram.value(from, 0));
    }
    // Only 0x11 writes to its destination, in RAM. The other copies just keep their bytes under
    // the sub-command, replacing those of an earlier copy.
    if (command.sub == 0x11) {
        if (m_flashCopyFlip >= 0 && m_flashCopyFlip < bytes.size())
            bytes[m_flashCopyFlip] = char(bytes[m_flashCopyFlip] ^ 0x01);
        for (int i = 0; i < bytes.size(); ++i)
            m_ram[command.destination + quint32(i)] = uchar(bytes[i]);
    } else {
        m_programmed[command.sub] = bytes;
    }
}

bool TrellisFirmwareMemory::HandleExtended(bool in, int sub, int value, int indexLow, const QByteArray& data,
                                           int length, QByteArray* answer)
{
    QMutexLocker lock(&m_mutex);
    // The fault check comes before any state changes, so a request failed this way leaves memory
    // and pending work untouched.
    if (TakeFault(sub))
        return false;
    const quint32 address = (quint32(indexLow) << 16) | quint32(value);
    switch (sub) {
    case 0x01:
        m_display.append(data);
        return !in;
    case 0x03:
        if (!InRange(address, in ? length : int(data.size()), kStagingSize))
            return false;
        if (in)
            *answer = Corrupt(QByteArray(reinterpret_cast<const char*>(m_staging.data()) + address, length));
        else
            std::copy(data.begin(), data.end(), m_staging.begin() + address);
        return true;
    case 0x04:
        if (!in || !InRange(address, length, kExtFlashSize))
            return false;
        // The erase must advance before the bytes are taken, so that the read which completes it
        // already returns 0xFF.
        AdvanceEraseLocked();
        *answer = Corrupt(QByteArray(reinterpret_cast<const char*>(m_extFlash.data()) + address, length));
        return true;
    case 0x05:
        if (in || !InRange(address, int(data.size()), kExtFlashSize))
            return false;
        for (int i = 0; i < data.size(); ++i)
            m_extFlash[address + quint32(i)] &= uchar(data[i]); // programming only clears bits
        return true;
    case 0x06: {
        // Any address inside a 4 KB sector selects it: 0x12345 erases from 0x12000. Unlike the
        // chip erase, this takes effect at once.
        const quint32 sector = address & ~quint32(0xFFF);
        if (in || !InRange(sector, 0x1000, kExtFlashSize))
            return false;
        std::memset(m_extFlash.data() + sector, 0xFF, 0x1000);
        return true;
    }
    case 0x0B:
        // Only arms the chip erase; later 0x04 reads count it down. Bytes programmed in between
        // are wiped when it completes.
        m_eraseLeft = m_eraseReads;
        return in;
    case 0x10:
        // The EEPROM is addressed by the value alone; the low index byte plays no part.
        if (!InRange(quint32(value), in ? length : int(data.size()), kEepromSize))
            return false;
        if (in)
            *answer = QByteArray(reinterpret_cast<const char*>(m_eeprom.data()) + value, length);
        else
            std::copy(data.begin(), data.end(), m_eeprom.begin() + value);
        return true;
    case 0x11:
    case 0x17:
    case 0x1B: {
        if (in || data.size() != 12)
            return false;
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        // The 12 bytes are three little-endian words. Nothing is copied yet: the command waits for
        // 0x19 polls, and a new command replaces one still pending.
        m_pending = {sub, qFromLittleEndian<quint32>(bytes), qFromLittleEndian<quint32>(bytes + 4),
                     qFromLittleEndian<quint32>(bytes + 8)};
        m_copies.append(m_pending);
        m_copyActive = true;
        m_copyStartLeft = m_startReads;
        m_copyLeft = m_pending.length;
        m_copyReported = false;
        return true;
    }
    case 0x18:
        if (in || data.size() != 4)
            return false;
        m_controlWrites.append(qFromLittleEndian<quint32>(data.constData()));
        return true;
    case 0x19: {
        if (!in)
            return false;
        // Zero means finished or idle. With one start poll, a step of 100 and a length of 300,
        // successive polls answer 0x7FFFFFFF, 300, 200, 100 and 0.
        quint32 word = 0;
        if (m_copyActive) {
            // A phase 0 fault hides even the start polls, while phase 1 waits until one remaining
            // length has been reported. Either way the copy stays active and repeats the fault
            // value.
            if (m_faultPhase == 0) {
                word = quint32(m_faultValue);
            } else if (m_copyStartLeft > 0) {
                --m_copyStartLeft;
                word = kNotStarted;
            } else if (m_faultPhase == 1 && m_copyReported) {
                word = quint32(m_faultValue);
            } else if (m_stalls) {
                word = quint32(m_copyLeft);
                m_copyReported = true;
            } else if (m_copyLeft <= 0) {
                // The copy runs before the zero is answered, so a host that sees zero can read the
                // result right away.
                RunCopyLocked(m_pending);
                m_copyActive = false;
            } else {
                word = quint32(m_copyLeft);
                m_copyLeft -= m_copyStep;
                m_copyReported = true;
            }
        }
        *answer = Word32(word);
        return true;
    }
    default:
        return false;
    }
}

QByteArray TrellisFirmwareMemory::ReadRam(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(m_ram.value(address + quint32(i), 0));
    return bytes;
}

// Bypasses the request path: a byte put at the reset register is stored as RAM and not logged, and
// no fault is used up.
void TrellisFirmwareMemory::WriteRam(quint32 address, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < bytes.size(); ++i)
        m_ram[address + quint32(i)] = uchar(bytes[i]);
}

// Doesn't advance a pending erase, so a test can look without disturbing the countdown. The caller
// keeps the range inside the flash.
QByteArray TrellisFirmwareMemory::ReadExtFlash(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_extFlash.data()) + address, count);
}

void TrellisFirmwareMemory::FillExtFlash(char byte)
{
    QMutexLocker lock(&m_mutex);
    std::memset(m_extFlash.data(), uchar(byte), kExtFlashSize);
}

QByteArray TrellisFirmwareMemory::ReadStaging(quint32 address, int count) const
{
    QMutexLocker lock(&m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_staging.data()) + address, count);
}

void TrellisFirmwareMemory::FillStaging(char byte)
{
    QMutexLocker lock(&m_mutex);
    std::memset(m_staging.data(), uchar(byte), kStagingSize);
}

QByteArray TrellisFirmwareMemory::ReadEeprom(int offset, int count) const
{
    QMutexLocker lock(&m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_eeprom.data()) + offset, count);
}

// Empty until a copy of that sub-command has completed.
QByteArray TrellisFirmwareMemory::GetProgrammed(int sub) const
{
    QMutexLocker lock(&m_mutex);
    return m_programmed.value(sub);
}

// Lists accepted commands in order, whether or not their copy ever finished.
QVector<TrellisFirmwareMemory::CopyCommand> TrellisFirmwareMemory::GetCopyCommands() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_copies);
}

QVector<QByteArray> TrellisFirmwareMemory::GetDisplayTexts() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_display);
}

QVector<quint32> TrellisFirmwareMemory::GetControlWordWrites() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_controlWrites);
}

QVector<int> TrellisFirmwareMemory::GetCpuResetWrites() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_cpuReset);
}

// Applies from the next chip erase; a countdown already running keeps its count.
void TrellisFirmwareMemory::SetEraseReads(int reads)
{
    QMutexLocker lock(&m_mutex);
    m_eraseReads = reads;
}

void TrellisFirmwareMemory::SetCopyTiming(int startReads, int step)
{
    QMutexLocker lock(&m_mutex);
    m_startReads = startReads;
    // A step below 1 would keep the remaining length from ever reaching zero, so the copy could
    // not finish.
    m_copyStep = std::max(1, step);
}

void TrellisFirmwareMemory::SetCopyFault(int phase, qint32 value)
{
    QMutexLocker lock(&m_mutex);
    m_faultPhase = phase;
    m_faultValue = value;
}

void TrellisFirmwareMemory::SetCopyStalls(bool stalls)
{
    QMutexLocker lock(&m_mutex);
    m_stalls = stalls;
}

// A negative offset, or one past the end of the copy, flips nothing.
void TrellisFirmwareMemory::SetFlashCopyFlip(int offset)
{
    QMutexLocker lock(&m_mutex);
    m_flashCopyFlip = offset;
}

void TrellisFirmwareMemory::SetPsocImageValid(bool valid)
{
    QMutexLocker lock(&m_mutex);
    m_psocValid = valid;
}

// Redirects reads only; writes through 0xA0 still go to RAM.
void TrellisFirmwareMemory::SetMemoryReadsExtFlash(bool mapped)
{
    QMutexLocker lock(&m_mutex);
    m_memoryReadsFlash = mapped;
}

void TrellisFirmwareMemory::SetCorruptReads(bool corrupt)
{
    QMutexLocker lock(&m_mutex);
    m_corrupt = corrupt;
}

// Replaces any earlier fault for the same key, including what was left of its skip and count.
void TrellisFirmwareMemory::FailSub(int sub, int count, int skip)
{
    QMutexLocker lock(&m_mutex);
    m_faults[sub] = {skip, count};
}

void TrellisFirmwareMemory::FailCpuRelease()
{
    QMutexLocker lock(&m_mutex);
    m_failRelease = true;
}

// Includes requests that were made to fail; a key never seen gives 0.
int TrellisFirmwareMemory::GetSubCount(int sub) const
{
    QMutexLocker lock(&m_mutex);
    return m_subCounts.value(sub);
}
