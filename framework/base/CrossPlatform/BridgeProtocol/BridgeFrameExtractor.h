#pragma once

#include <QByteArray>

// Cuts the byte stream of one bridge connection into whole frames (a 32-bit
// big-endian byte count, then that many bytes). A count below 2 (no room for
// the message type) or above 64 KiB can only come from a broken or hostile
// peer: the extractor then goes bad for good, and its owner drops the link.
// Not thread-safe; one connection's thread owns it.
class BridgeFrameExtractor
{
public:
    static constexpr int kMaxPayload = 64 * 1024;
    static constexpr int kReserve = 2048;

    BridgeFrameExtractor();

    void Append(const QByteArray& bytes);
    // The next whole frame (count included) into frame; false when none is
    // complete yet or the stream went bad.
    bool TakeFrame(QByteArray& frame);
    bool IsBad() const { return m_bad; }
    int GetBufferedSize() const { return m_buffer.size() - m_offset; }

private:
    QByteArray m_buffer;
    // Where the next frame starts in the buffer: frames are taken by moving
    // it, and the taken bytes are dropped once per Append.
    int m_offset = 0;
    bool m_bad = false;
};
