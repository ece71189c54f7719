/*
 * Keeps one ring buffer per channel and feeds them from the stream. With a single FIFO,
 * QueueStreamBytes appends the bytes unparsed; otherwise a state machine strips the block headers
 * and passes the data to AppendLocked. The parser's state lives in members, so a block may
 * continue in the next call. Public methods take the mutex and the Locked ones expect it held; the
 * mutex is not recursive, so a Locked method must not call a public one.
 */
#include "Transports/TrellisStreamFifos.h"

#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/TrellisDriver.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr int kBlockSignature = 0xC3;
constexpr int kHardwareOverflowChannel = 0xF0;

} // namespace

// Defined here because destroying the FIFOs needs the complete ZRingBuffer, which the header
// merely declares.
TrellisStreamFifos::TrellisStreamFifos() = default;
TrellisStreamFifos::~TrellisStreamFifos() = default;

void TrellisStreamFifos::SetCount(int count)
{
    count = std::max(0, std::min(count, kMaxFifoCount));
    QMutexLocker lock(&m_mutex);
    // Bytes still waiting in the old FIFOs are discarded. The parser's state is not reset here;
    // Restart does that.
    m_fifos.clear();
    for (int i = 0; i < count; ++i)
        m_fifos.push_back(std::make_unique<ZRingBuffer>(kFifoSize));
}

int TrellisStreamFifos::GetCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_fifos.size());
}

bool TrellisStreamFifos::Restart()
{
    QMutexLocker lock(&m_mutex);
    if (m_fifos.empty())
        return false;
    m_state = 4;
    m_remaining = 0;
    m_currentChannel = 0;
    for (const auto& fifo : m_fifos)
        fifo->Clear();
    return true;
}

int TrellisStreamFifos::QueueStreamBytes(const uchar* bytes, int count)
{
    QMutexLocker lock(&m_mutex);
    if (m_fifos.size() == 1)
        return AppendLocked(0, bytes, count);
    return QueueMultichannelDataLocked(bytes, count);
}

int TrellisStreamFifos::QueueMultichannelData(const uchar* bytes, int count)
{
    QMutexLocker lock(&m_mutex);
    return QueueMultichannelDataLocked(bytes, count);
}

int TrellisStreamFifos::Take(int channel, void* buffer, int length, int granule)
{
    QMutexLocker lock(&m_mutex);
    if (channel < 0 || channel >= int(m_fifos.size()))
        return -1;
    int moved = 0;
    // The granule is passed on to the ring buffer, and moved stays 0 if nothing is taken.
    m_fifos[size_t(channel)]->Read(buffer, length, &moved, granule);
    return moved;
}

int TrellisStreamFifos::GetCurrentChannel() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentChannel;
}

int TrellisStreamFifos::AppendLocked(int channel, const uchar* bytes, int count)
{
    if (channel < 0 || channel >= int(m_fifos.size())) {
        qDebug() << "Bad Trellis stream channel number";
        return TrellisDriver::StreamBadBlock;
    }
    // An empty piece counts as success without touching the FIFO.
    if (count <= 0 || m_fifos[size_t(channel)]->Write(bytes, count))
        return TrellisDriver::StreamOk;
    qDebug() << "Trellis stream fifo overflow";
    return TrellisDriver::StreamFifoOverflow;
}

int TrellisStreamFifos::QueueMultichannelDataLocked(const uchar* bytes, int count)
{
    int at = 0;
    while (bytes && at < count) {
        switch (m_state) {
        case 4: {
            const bool signature = bytes[at++] == kBlockSignature;
            m_state = 3;
            if (!signature) {
                qDebug() << "Bad Trellis stream channel signature";
                return TrellisDriver::StreamBadBlock;
            }
            break;
        }
        case 3: {
            const int channel = bytes[at++];
            if (channel == kHardwareOverflowChannel) {
                qDebug() << "Trellis Hardware FIFO overflow";
                return TrellisDriver::StreamHardwareOverflow;
            }
            if (channel >= int(m_fifos.size())) {
                qDebug() << "Bad Trellis stream channel number";
                return TrellisDriver::StreamBadBlock;
            }
            m_currentChannel = channel;
            m_state = 2;
            break;
        }
        case 2:
            m_remaining = bytes[at++];
            m_state = 1;
            break;
        case 1:
            // The length's high byte completes it: 00 01 means 256 bytes, and the maximum is
            // 65535. An empty block goes straight back to waiting for a signature.
            m_remaining += bytes[at++] * 256;
            m_state = m_remaining == 0 ? 4 : 0;
            break;
        default: {
            // Takes what this read still holds of the block. With 4 bytes due and 3 at hand, 3 are
            // appended, m_remaining becomes 1 and the state stays 0, so the next call begins with
            // the last byte.
            const int n = std::min(m_remaining, count - at);
            const int error = AppendLocked(m_currentChannel, bytes + at, n);
            m_remaining -= n;
            at += n;
            if (m_remaining == 0)
                m_state = 4;
            // Checked after the counters have moved on, so a piece the FIFO refused still counts
            // as consumed from its block.
            if (error != TrellisDriver::StreamOk)
                return error;
            break;
        }
        }
    }
    return TrellisDriver::StreamOk;
}
