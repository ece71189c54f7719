#include "BridgeProtocol/BridgeFrameExtractor.h"

BridgeFrameExtractor::BridgeFrameExtractor()
{
    m_buffer.reserve(kReserve);
}

void BridgeFrameExtractor::Append(const QByteArray& bytes)
{
    if (!m_bad)
        m_buffer.append(bytes);
}

bool BridgeFrameExtractor::TakeFrame(QByteArray& frame)
{
    if (m_bad || m_buffer.size() < 4)
        return false;
    const auto* b = reinterpret_cast<const uchar*>(m_buffer.constData());
    const qint32 length =
        qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
    if (length < 2 || length > kMaxPayload) {
        m_bad = true;
        m_buffer.clear();
        return false;
    }
    if (m_buffer.size() < length + 4)
        return false;
    frame = m_buffer.left(length + 4);
    m_buffer.remove(0, length + 4);
    return true;
}
