/*
 * Walks a log image block by block and turns it into callbacks: periods go straight to one
 * handler, while sample bytes are gathered per channel and handed over as whole records. The start
 * time and offset met on the way stay in the object, so the caller reads them after Decode
 * returns. Unfinished record bytes stay too, and a second Decode on the same object would carry on
 * from them.
 */
#include "Interfaces/BLELogImage.h"

#include <QtEndian>

#include <QDebug>

BLELogImage::BLELogImage(const QVector<int>& recordSizes)
    : m_recordSizes(recordSizes), m_pending(recordSizes.size())
{
    // Decode takes a remainder by these sizes, so a zero would divide by zero.
    for (int& size : m_recordSizes)
        size = qMax(size, 1);
}

int BLELogImage::GetPendingBytes(int channel) const
{
    return channel >= 0 && channel < m_pending.size() ? m_pending[channel].size() : 0;
}

void BLELogImage::Decode(const QByteArray& image, bool samples, const PeriodHandler& period,
                         const RecordHandler& records, const std::function<bool()>& stop)
{
    const auto* bytes = reinterpret_cast<const quint8*>(image.constData());
    const int size = image.size();
    int offset = 0;
    while (offset + 2 <= size) {
        if (stop && stop())
            return;
        const int tag = bytes[offset];
        const int length = bytes[offset + 1] == 0 ? 256 : bytes[offset + 1];
        const int start = offset + 2;
        if (start + length > size) {
            qDebug("Log block at addr %06x runs past the end of the log: tag=0x%02x, len=%d", offset, tag,
                   length);
            return;
        }
        const quint8* data = bytes + start;
        if (tag == kStartTimeTag) {
            if (length >= 8) {
                m_startTime = qFromLittleEndian<qint64>(data);
                // A new start time clears the offset, so an offset block counts only when it
                // follows the start time.
                m_offset = 0;
            }
        } else if (tag == kOffsetTag) {
            if (length >= 4)
                m_offset = qFromLittleEndian<quint32>(data);
        } else if (tag == kPeriodTag) {
            if (length >= 5 && period)
                period(data[0], qFromLittleEndian<quint32>(data + 1));
        } else if (tag >= kFirstSampleTag && tag <= kLastSampleTag) {
            const int channel = tag - kFirstSampleTag;
            if (samples && channel < m_recordSizes.size()) {
                QByteArray& pending = m_pending[channel];
                pending.append(reinterpret_cast<const char*>(data), length);
                // With 4-byte records and 10 bytes pending, 10 - 10 % 4 = 8 bytes go out and 2
                // wait for the channel's next block.
                const int whole = pending.size() - pending.size() % m_recordSizes[channel];
                if (whole > 0) {
                    if (records)
                        records(channel, reinterpret_cast<const quint8*>(pending.constData()), whole, offset);
                    // The handler was given a pointer into this array, so the bytes may go only
                    // after it has returned.
                    pending.remove(0, whole);
                }
            }
        } else if (tag != 1 && tag != 3) {
            qDebug("Unknown block at addr %06x: tag=0x%02x, len=%d", offset, tag, length);
        }
        offset = start + length;
    }
}
