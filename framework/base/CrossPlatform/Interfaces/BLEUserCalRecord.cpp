/*
 * Packs user calibrations into the byte record that the device stores, unpacks them again and
 * checks factory points. An entry is a type byte, an id byte and little-endian floats: 2 + 4 x 4 =
 * 18 bytes for two points, 2 + 4 = 6 for an offset. The record has no count or end mark, so its
 * length alone ends it, and Encode and Decode must keep the same layout.
 */
#include "Interfaces/BLEUserCalRecord.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

void PutFloat(QByteArray& out, float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    quint8 bytes[4];
    qToLittleEndian(bits, bytes);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

float GetFloat(const quint8* bytes)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QByteArray BLEUserCalRecord::Encode(const QVector<Entry>& entries)
{
    QByteArray record;
    for (const Entry& entry : entries) {
        const int size = entry.type == kTwoPointType ? kTwoPointSize : kOffsetSize;
        // An entry that does not fit is skipped without ending the loop: with 10 bytes left, two
        // points are dropped but an offset after them still goes in.
        if (record.size() + size > kMaxRecordSize)
            continue;
        record.append(char(entry.type == kTwoPointType ? kTwoPointType : kOffsetType));
        record.append(char(entry.measurementId));
        if (entry.type == kTwoPointType) {
            PutFloat(record, entry.raw1);
            PutFloat(record, entry.calibrated1);
            PutFloat(record, entry.raw2);
            PutFloat(record, entry.calibrated2);
        } else {
            PutFloat(record, entry.offset);
        }
    }
    return record;
}

BLEUserCalRecord::Status BLEUserCalRecord::Decode(const QByteArray& record, QVector<Entry>& entries)
{
    // The list starts empty, and on an error it keeps the entries read before the bad one.
    entries.clear();
    if (record.isEmpty() || record.size() > kMaxRecordSize)
        return Status::BadLength;
    const auto* bytes = reinterpret_cast<const quint8*>(record.constData());
    const int size = record.size();
    int at = 0;
    while (at < size) {
        Entry entry;
        entry.type = bytes[at];
        if (entry.type != kTwoPointType && entry.type != kOffsetType)
            return Status::UnknownType;
        const int length = entry.type == kTwoPointType ? kTwoPointSize : kOffsetSize;
        // Checked before the id and floats are read. In a record of 20 bytes, a second entry at 18
        // needs at least 24, so the result is Truncated with one entry.
        if (at + length > size)
            return Status::Truncated;
        entry.measurementId = bytes[at + 1];
        if (entry.type == kTwoPointType) {
            entry.raw1 = GetFloat(bytes + at + 2);
            entry.calibrated1 = GetFloat(bytes + at + 6);
            entry.raw2 = GetFloat(bytes + at + 10);
            entry.calibrated2 = GetFloat(bytes + at + 14);
            // Two points of one raw value make no line.
            if (entry.raw1 == entry.raw2 || !std::isfinite(entry.raw1) || !std::isfinite(entry.raw2))
                return Status::EqualPoints;
        } else {
            entry.offset = GetFloat(bytes + at + 2);
        }
        entries.append(entry);
        at += length;
    }
    return Status::Ok;
}

bool BLEUserCalRecord::AreFactoryPointsValid(const QVector<double>& values)
{
    // Goes by groups of four: the first and third values must differ, and so must the second and
    // fourth. 0, 1, 5, 1 fails on the second pair. An incomplete last group is ignored and an
    // empty list passes.
    for (int i = 0; i + 3 < values.size(); i += 4) {
        if (values[i] == values[i + 2] || values[i + 1] == values[i + 3])
            return false;
    }
    return true;
}
