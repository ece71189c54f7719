#include "BridgeProtocol/BridgeFrameExtractor.h"

BridgeFrameExtractor::BridgeFrameExtractor()
{
    m_buffer.reserve(kReserve);
}

void BridgeFrameExtractor::Append(const QByteArray& bytes)
{
    if (m_bad)
        return;
    // The frames taken since the last read go in one move, not one by one.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

bool BridgeFrameExtractor::TakeFrame(QByteArray& frame)
{
    if (m_bad || m_buffer.size() - m_offset < 4)
        return false;
    const auto* b = reinterpret_cast<const uchar*>(m_buffer.constData() + m_offset);
    const qint32 length =
        qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
    if (length < 2 || length > kMaxPayload) {
        m_bad = true;
        m_buffer.clear();
        m_offset = 0;
        return false;
    }
    if (m_buffer.size() - m_offset < length + 4)
        return false;
    frame = m_buffer.mid(m_offset, length + 4);
    m_offset += length + 4;
    if (m_offset == m_buffer.size()) {
        // All taken: the next read starts at the front again.
        m_buffer.resize(0);
        m_offset = 0;
    }
    return true;
}
