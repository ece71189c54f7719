/*
 * Plays a microcontroller's bootloader on one channel of an emulated device, over a flash of
 * 14-bit words. The constructor registers Handle for request 0xC6 and the destructor removes it,
 * so the device must outlive this object. An OUT request carries a command and may leave a reply
 * in m_answer, which the next IN request collects. Writing flash takes two OUT transfers, the
 * command and then the data, joined by m_pendingWrite. Setters and getters share this state with
 * Handle under m_mutex.
 */
#include "emulators/SpiPicSensorEmulator.h"

#include "emulators/DetachedCopy.h"

#include "emulators/TrellisEmulator.h"

#include <QMutexLocker>
#include <QPair>
#include <QtEndian>

SpiPicSensorEmulator::SpiPicSensorEmulator(TrellisEmulator& device, int channel, int start)
    : m_device(device), m_channel(channel), m_start(start), m_flash(kFlashWords, 0x3FFF)
{
    m_device.SetRequestHandler(0xC6, [this](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        return Handle(request, ok, answer);
    });
}

SpiPicSensorEmulator::~SpiPicSensorEmulator()
{
    // Removal needs the device's lock, which is held while Handle runs, so a request in progress
    // finishes before the members are destroyed.
    m_device.SetRequestHandler(0xC6, nullptr);
}

void SpiPicSensorEmulator::SetMode(char mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

char SpiPicSensorEmulator::GetMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

void SpiPicSensorEmulator::SetWords(int address, const QVector<quint16>& words)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < words.size() && address + i < m_flash.size(); ++i)
        m_flash[address + i] = words[i] & 0x3FFF;
}

QVector<quint16> SpiPicSensorEmulator::GetWords(int address, int count) const
{
    QMutexLocker lock(&m_mutex);
    return m_flash.mid(address, count);
}

QVector<QByteArray> SpiPicSensorEmulator::GetCommands() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_commands);
}

QVector<QPair<int, QVector<quint16>>> SpiPicSensorEmulator::GetWrites() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_writes);
}

int SpiPicSensorEmulator::GetRebootCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_reboots;
}

void SpiPicSensorEmulator::SetUnerasableWord(int address)
{
    QMutexLocker lock(&m_mutex);
    m_unerasable = address;
}

void SpiPicSensorEmulator::RefuseBootMode()
{
    QMutexLocker lock(&m_mutex);
    m_refuseBoot = true;
}

bool SpiPicSensorEmulator::Handle(const EmulatedRequest& r, bool* ok, QByteArray* answer)
{
    // Returning false hands another channel's request to the device's built-in answer.
    if ((r.index & 0xFF) != m_channel)
        return false;
    // The device calls in with its own lock held; code holding m_mutex must not call the device,
    // or the two locks could deadlock.
    QMutexLocker lock(&m_mutex);
    *ok = true;
    if (r.in) {
        *answer = m_answer.left(r.length);
        m_answer.clear();
        return true;
    }
    const QByteArray& d = r.data;
    if (m_pendingWrite >= 0) {
        const int address = m_pendingWrite;
        // Cleared before the size check, so data of the wrong length drops the write and the next
        // transfer is read as a command.
        m_pendingWrite = -1;
        if (d.size() != m_pendingWords * 2) {
            *ok = false;
            return true;
        }
        QVector<quint16> words;
        for (int i = 0; i < m_pendingWords; ++i) {
            const quint16 word = qFromLittleEndian<quint16>(d.constData() + 2 * i);
            words.append(word);
            // Writing 0x3FF0 over 0x3F0F leaves 0x3F00. Words past the end are not stored, yet
            // m_writes still lists them.
            if (address + i < m_flash.size())
                m_flash[address + i] &= word & 0x3FFF; // programming clears bits only
        }
        m_writes.append(qMakePair(address, words));
        return true;
    }
    if (d.isEmpty()) {
        *ok = false;
        return true;
    }
    m_commands.append(d.left(uchar(d[0]) == 0xB7 ? 2 : 1));
    const uchar command = uchar(d[0]);
    if (command == 0xF2) {
        m_answer = QByteArray(1, m_mode) + QByteArray("\x02\x07", 2);
        return true;
    }
    if (command == 0xF3) {
        // A refusal still reports success; the host learns of it by asking for the mode with 0xF2.
        if (!m_refuseBoot)
            m_mode = 'B';
        return true;
    }
    if (command != 0xB7 || d.size() < 2 || m_mode != 'B') {
        *ok = false;
        return true;
    }
    const uchar sub = uchar(d[1]);
    if (sub == 0x6E) {
        m_answer = QByteArray(1, char(m_start & 0xFF)) + QByteArray(1, char(m_start >> 8));
        return true;
    }
    if (sub == 0xF4) {
        ++m_reboots;
        m_mode = 'F';
        return true;
    }
    if (d.size() < 5) {
        *ok = false;
        return true;
    }
    const int words = uchar(d[2]);
    // B7 A1 10 00 02 means 16 words from word address 0x0200.
    const int address = uchar(d[3]) | uchar(d[4]) << 8;
    if (sub == 0xA1) {
        m_answer.clear();
        for (int i = 0; i < words; ++i) {
            const quint16 word = address + i < m_flash.size() ? m_flash[address + i] : 0x3FFF;
            m_answer += char(word & 0xFF);
            m_answer += char(word >> 8);
        }
    } else if (sub == 0x75) {
        m_pendingWrite = address;
        m_pendingWords = words;
    } else if (sub == 0x38) {
        for (int i = 0; i < words && address + i < m_flash.size(); ++i)
            if (address + i != m_unerasable)
                m_flash[address + i] = 0x3FFF;
    } else {
        *ok = false;
    }
    return true;
}
