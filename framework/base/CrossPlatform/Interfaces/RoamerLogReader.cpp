/*
 * Walks a log held in memory from block to block and turns each payload it understands into a call
 * on the sink, in file order. One cursor takes the headers and steps over whole payloads, while a
 * second, bounded to the current payload, decodes the fields. The first start time, the current
 * time and the sample period carry over between blocks, so values and sample records are reported
 * with whatever the blocks before them set.
 */
#include "Interfaces/RoamerLogReader.h"

#include "Foundation/Bytes/ZByteCursor.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Tested but not stripped from the type: SampleData is matched as 0x8001, which keeps it apart
// from RunName, 1.
constexpr int kLongLengthBit = 0x8000;
// Two 16-bit words, 4 bytes of seconds and 2 of milliseconds: the shape of a whole start-time
// block, with type 2 and length 6 in its header.
constexpr int kEndRecordSize = 10;
constexpr int kEndRecordKindA = 2;
constexpr int kEndRecordKindB = 6;

// Keeps NaN and infinities from the sink. NaN needs its own test because both comparisons below
// are false for it and would let it through.
double Clamp(double value)
{
    const double largest = std::numeric_limits<double>::max();
    if (std::isnan(value))
        return 0.0;
    return value > largest ? largest : (value < -largest ? -largest : value);
}

// The start time of a block: seconds, then milliseconds (a 16-bit value, or
// one byte of hundredths in a 5-byte block).
double ReadStartTime(ZByteCursor& cursor, qint64 length)
{
    // Going through quint32 keeps seconds from 2^31 up positive. In a 5-byte block, 100 seconds
    // and a last byte of 25 give 250 ms, so 100.25.
    const double seconds = double(quint32(cursor.ReadInt32()));
    const double ms = length == 5 ? double(quint8(cursor.ReadInt8())) * 10.0 : double(cursor.ReadUInt16());
    return seconds + ms / 1000.0;
}

} // namespace

int RoamerLogReader::Read(const QByteArray& file, Sink& sink)
{
    // The cursor only reads: the copy keeps the caller's bytes untouched.
    std::vector<uchar> bytes(file.begin(), file.end());
    ZByteCursor cursor(bytes.data(), qint64(bytes.size()));
    bool firstStart = true;
    double firstStartTime = 0.0;
    double currentTime = 0.0;
    double period = 0.0;
    int blocks = 0;
    // Four bytes are the shortest header, a type and a 16-bit length; a smaller rest ends the
    // read.
    while (cursor.GetRemaining() >= 4) {
        const int type = cursor.ReadUInt16();
        qint64 length = 0;
        if (type & kLongLengthBit) {
            if (cursor.GetRemaining() < 4)
                break;
            length = qint64(quint32(cursor.ReadInt32()));
        } else {
            length = cursor.ReadUInt16();
        }
        // A cut block takes all the bytes left, so it is the last one; it is still decoded and
        // counted, with the shortened length.
        if (length > cursor.GetRemaining()) {
            qDebug().noquote() << QStringLiteral("RetrieveLoggedRoamerData: Block count too large.");
            length = cursor.GetRemaining();
        }
        const uchar* payload = cursor.ReadSpan(length);
        if (!payload && length > 0)
            break;
        ++blocks;
        // The block's own bounds: a field that does not fit reads as 0.
        ZByteCursor block(const_cast<uchar*>(payload), length);
        switch (type) {
        case RunName: {
            QString name;
            block.ReadCString(name);
            sink.OnRunName(name);
            break;
        }
        case StartTime: {
            if (length < 5)
                break;
            const double t = ReadStartTime(block, length);
            // Only the first start block reports a run. Later ones just move the current time: a
            // first start at 1000 s and a later one at 1060.5 s put the following values at 60.5
            // s.
            if (firstStart) {
                firstStart = false;
                firstStartTime = t;
                double end = 0.0;
                // Without a plausible end record the end equals the start; for any other block
                // length it stays 0.
                if (length == 6) {
                    end = t;
                    // The file's end record, when the file is long enough to
                    // hold one.
                    if (bytes.size() >= size_t(kEndRecordSize)) {
                        ZByteCursor tail(bytes.data() + bytes.size() - kEndRecordSize, kEndRecordSize);
                        const int a = tail.ReadUInt16();
                        const int b = tail.ReadUInt16();
                        const double endTime = ReadStartTime(tail, 6);
                        if (a == kEndRecordKindA && b == kEndRecordKindB && endTime - t >= 0.0 &&
                            endTime - t <= kMaxRunSeconds)
                            end = endTime;
                    }
                }
                sink.OnRunStart(t, end);
            }
            currentTime = t - firstStartTime;
            break;
        }
        case SelectSensor:
            if (length >= 2)
                sink.OnSelectSensor(block.ReadUInt16());
            break;
        case SamplePeriod:
            // A block too short for a float leaves the earlier period in force; an unusable value
            // resets it to 0.
            if (length >= 4) {
                const double value = block.ReadFloat();
                period = std::isfinite(value) && value > 0.0 ? value : 0.0;
            }
            break;
        case SingleValues: {
            if (length < 1)
                break;
            const int kind = block.ReadInt8();
            const int width = kind == 1 ? 4 : 8;
            // Each entry is a 2-byte id and its value. With length 13, kind 1 gives 12 / 6 = 2
            // entries, another kind 12 / 10 = 1 with two bytes left unread.
            const qint64 count = (length - 1) / (width + 2);
            for (qint64 i = 0; i < count; ++i) {
                const int id = block.ReadUInt16();
                const double value = kind == 1 ? block.ReadFloat() : block.ReadDouble();
                if (block.IsOverflow())
                    break;
                sink.OnValue(id, Clamp(currentTime), Clamp(value));
            }
            break;
        }
        case SampleData:
            // The payload points into this function's own copy of the file, so a sink must copy
            // what it wants to keep after the call.
            if (length > 0)
                sink.OnSampleData(payload, length, period);
            break;
        default:
            if (type >= CalibrationFirst && type <= CalibrationLast && length >= 2) {
                const int id = block.ReadUInt16();
                QVector<double> coefficients;
                // Four bytes per coefficient after the id: length 14 gives 3. Any beyond
                // kMaxCoefficients are dropped.
                const qint64 count = std::min<qint64>((length - 2) / 4, kMaxCoefficients);
                for (qint64 i = 0; i < count; ++i)
                    coefficients.append(block.ReadFixed16_16());
                sink.OnCalibration(id, coefficients);
            }
            // Type 9 and unknown types carry nothing the reader uses.
            break;
        }
    }
    return blocks;
}
