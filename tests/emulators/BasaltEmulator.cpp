#include "emulators/BasaltEmulator.h"

#include "emulators/DetachedCopy.h"

#include <QMutexLocker>

namespace {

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

int BasaltEmulator::ListeningBaudLocked() const
{
    return m_stage == Stage::Boot ? 19200 : m_stageBaud;
}

QByteArray BasaltEmulator::IdentityLocked() const
{
    if (!m_identifyReply.isEmpty())
        return m_identifyReply;
    const QByteArray mode = m_stage == Stage::Ram ? "RAM" : m_stage == Stage::Patched ? "PATCH" : "BOOT";
    QByteArray reply = QByteArray("Basalti ") + m_version.leftJustified(4, ' ', true) + mode;
    return reply.leftJustified(31, ' ', true);
}

void BasaltEmulator::ReceiveSerial(const QByteArray& written)
{
    Sink sink;
    QByteArray reply;
    {
        QMutexLocker lock(&m_mutex);
        const int baud = m_baud ? m_baud() : 19200;
        if (baud != ListeningBaudLocked()) {
            m_lost += written.size();
            return;
        }
        m_pending.append(written);
        reply = ProcessLocked();
        const bool silent = m_silent || (m_silentAfterPatch && m_stage != Stage::Boot);
        if (silent)
            reply.clear();
        sink = m_sink;
    }
    if (sink && !reply.isEmpty())
        sink(reply);
}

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
        if (command == 0x03 && m_framesSinceStage > 0) {
            if (m_stage == Stage::Boot) {
                const char link = m_memory.value(512 + 35, 0);
                m_stage = Stage::Patched;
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
