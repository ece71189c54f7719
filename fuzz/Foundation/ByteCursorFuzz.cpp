// A byte cursor driven by arbitrary records: the first byte of each step picks
// an operation, the rest of the input is the record. Reads and writes must stay
// inside the buffer and the position may only move forward to the end.
#include "Foundation/Bytes/ZByteCursor.h"
#include "Foundation/Bytes/ZRingBuffer.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t steps = std::min<size_t>(data[0], 64);
    std::vector<uint8_t> record(data + 1, data + size); // a heap copy, so ASan sees its bounds
    ZByteCursor reader(record.data(), qint64(record.size()));
    std::vector<uint8_t> out(record.size() / 2 + 1);
    ZByteCursor writer(out.data(), qint64(out.size()));
    ZRingBuffer ring(int(record.size() % 37));
    qint64 lastOffset = 0;
    QString text;
    char scratch[16];
    for (size_t i = 0; i < steps; ++i) {
        const uint8_t op = record[i % record.size()];
        switch (op % 12) {
        case 0:
            writer.WriteInt8(reader.ReadInt8());
            break;
        case 1:
            writer.WriteInt16(reader.ReadUInt16(), (op & 0x80) ? op % 9 : -1);
            break;
        case 2:
            writer.WriteInt32(reader.ReadInt32(), (op & 0x80) ? op % 9 : -1);
            break;
        case 3:
            writer.WriteFloat(reader.ReadFloat());
            break;
        case 4:
            writer.WriteDouble(reader.ReadDouble());
            break;
        case 5:
            writer.WriteFixed16_16(reader.ReadFixed16_16());
            break;
        case 6:
            reader.ReadCString(text);
            writer.WriteCString(text);
            break;
        case 7:
            reader.ReadWString(text);
            writer.WriteUtf16Text(text);
            break;
        case 8:
            reader.ReadBytes(scratch, op % 17);
            writer.WriteBytes(scratch, op % 17);
            break;
        case 9:
            ring.Write(record.data(), int(record.size()));
            break;
        case 10: {
            int moved = 0;
            ring.Read(scratch, int(sizeof(scratch)), &moved, op % 5);
            break;
        }
        default:
            ring.PutByte(op);
            break;
        }
        if (reader.GetOffset() < lastOffset || reader.GetRemaining() < 0 || writer.GetRemaining() < 0)
            std::abort();
        if (ring.GetCount() < 0 || ring.GetCount() > ring.GetCapacity())
            std::abort();
        lastOffset = reader.GetOffset();
    }
    return 0;
}
